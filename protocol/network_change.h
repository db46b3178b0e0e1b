// Network settings of a box: what 'net' and 'restore --network' write.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "protocol/box_table.h"

namespace ostrix {

// Values to change; those not given keep the box's.
struct NetworkChange {
  std::optional<std::string> ip, mask, gateway;
  std::optional<long long> tcpPort, mirrorPort, udpPort;
};

struct NetworkValues {
  uint32_t ip = 0, mask = 0, gateway = 0;
  uint16_t tcpPort = 0, mirrorPort = 0, udpPort = 0;
};

// The box's values with `change` applied and checked as the main window
// checks its network fields (the same texts).  False with `refusal` set.
bool ApplyNetworkChange(const BoxRecord& box, const NetworkChange& change, NetworkValues& values,
                        std::string& refusal);

// WriteNetworkParameters as the main window calls it, but over UDP also for
// a box that answered only over UDP; its result (0, -1, -2).  With history on
// (write_history.h) the box's values as `box` holds them (as identified
// before the write) are stored as an entry first, and the result added to
// it after; when the entry cannot be stored nothing is sent, the result is
// kSnapshotNotStored and `why` (when given) says why.
int WriteNetwork(const BoxRecord& box, unsigned replyTime, const NetworkValues& values,
                 bool restart, std::string* why = nullptr);

// `box` with the network values of `values`.
BoxRecord WithNetwork(const BoxRecord& box, const NetworkValues& values);

// True when `values` are the box's own.
bool SameNetwork(const BoxRecord& box, const NetworkValues& values);

}  // namespace ostrix
