// What a fault makes of a reply.  The set file's names of the faults and
// their parser are declared with the emulator (FaultName, ParseFault).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "sim/box_emulator.h"

namespace ostrix::sim {

// A byte no reply of the protocol starts with: stray chunks are made of it.
inline constexpr uint8_t kStray = 0xEE;

// One send of a delivery.
struct Send {
  int delayMs = -1;        // -1: at once; otherwise on the timer queue, that many ms late
  bool fromOther = false;  // UDP: from another loopback address
  std::vector<uint8_t> bytes;
};

struct Delivery {
  bool close = false;  // TCP: close the connection (nothing is sent)
  std::vector<Send> sends;
};

// The fault set for `code`, or none.
Fault FaultFor(const std::map<uint8_t, Fault>& faults, uint8_t code);

// How `reply` goes out under `fault`.  `reply` may be empty (the request
// needs no answer): then only closing the connection is left of a fault.
// `codeAt` is the index of the reply code (after the header, if any).
Delivery PlanDelivery(std::vector<uint8_t> reply, size_t codeAt, const Fault& fault, bool tcp);

}  // namespace ostrix::sim
