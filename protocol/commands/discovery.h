// Concurrent discovery of the boxes of an address range: every address is
// identified with the same exchanges and decoding as IdentifyBox, all at
// once, so that a whole range costs about one reply time.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "protocol/commands/box_table.h"

namespace ostrix {

// Addresses probed and not yet answered at most, by default: half the
// default size of the kernel's neighbour table (1024 entries, gc_thresh3 on
// Linux), since every address probed on the local link needs an ARP entry
// first, and a full table makes connects fail.
constexpr int kDefaultMaxPending = 512;

struct DiscoveryOptions {
  unsigned replyTime = 500;  // ms, as IdentifyBox's replyTime
  // Addresses probed and not yet answered at once; the addresses are taken
  // in waves so that there are never more.  A box that has answered and
  // waits for its later replies (its master block) does not count.
  int maxInFlight = kDefaultMaxPending;
  uint16_t localUdpPort = 61166;  // local port of the one UDP socket
  // The record an address's identification starts from, as IdentifyBox's
  // `record` argument: fields the exchange does not write keep its content.
  // A zeroed record when empty.
  std::function<BoxRecord(uint32_t address)> startRecord;
  // False: a box of a type that has a master block is finished without it
  // (its request comes only after a pause of 2 s), for callers that neither
  // show nor check that block, such as a restore.
  bool askMasterInfo = true;
  // False: a box is finished on its identity reply, without its application
  // information (type, firmware, modules: left as `startRecord` gives them),
  // for callers that only need to know it answers, such as a watch round.
  bool askAppInfo = true;
  // False: TCP alone, no UDP socket bound (an address that takes no
  // connection is finished unanswered), for callers that know the box
  // answers over TCP and leave the local UDP port to others.
  bool useUdp = true;
};

struct DiscoveryResult {
  std::vector<BoxRecord> boxes;  // every box that answered, in address order
  bool udpAvailable = true;      // false when the local UDP port could not be bound
  bool cancelled = false;        // `cancel` was seen set before the end
  // The most addresses that were probed and not yet answered at once.
  size_t peakPending = 0;
  // Addresses never probed because no socket could be opened while none was
  // in use by the run (the descriptor limit was reached by others); the run
  // ended there.  0 normally: while the run holds sockets, an address that
  // finds no free descriptor waits for one of them to close.
  size_t notProbed = 0;
};

// Identifies every address of [first, last] (host order, inclusive).
// `onFound` runs on the calling thread for each box as soon as its record is
// complete, in any order.  `cancel`, when given, is polled; once it reads
// true the call returns promptly with what it has.  Nothing stays open after
// the call returns.
DiscoveryResult DiscoverBoxes(uint32_t first, uint32_t last, const DiscoveryOptions& options,
                              const std::function<void(const BoxRecord&)>& onFound = {},
                              const std::atomic<bool>* cancel = nullptr);

// The same for a list of addresses (host order, each once), probed in the
// list's order.
DiscoveryResult DiscoverBoxes(const std::vector<uint32_t>& addresses,
                              const DiscoveryOptions& options,
                              const std::function<void(const BoxRecord&)>& onFound = {},
                              const std::atomic<bool>* cancel = nullptr);

// The same for a list of addresses (each once, host order), such as the
// boxes of a tree checked again while they are watched.
DiscoveryResult DiscoverAddresses(const std::vector<uint32_t>& addresses,
                                  const DiscoveryOptions& options,
                                  const std::function<void(const BoxRecord&)>& onFound = {},
                                  const std::atomic<bool>* cancel = nullptr);

}  // namespace ostrix
