// Network settings of a box: what 'net' and 'restore --network' write.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "protocol/commands/box_table.h"
#include "protocol/model/parameter_rules.h"
#include "protocol/wire/results.h"

namespace ostrix {

// The one check and the one write of a box's network settings: the main
// window's "Upload" of its network fields, `ostrixctl net`, and the restore
// of a backup's network all go through these two.  NetworkChange and
// NetworkValues are in parameter_rules.h.

// The box's values with `change` applied and checked as the main window
// checks its network fields (the same texts).  False with `refusal` set;
// the fields accepted before the refused one are in `values` all the same.
bool ApplyNetworkChange(const BoxRecord& box, const NetworkChange& change, NetworkValues& values,
                        std::string& refusal);

// Which way the write goes for a box of a type configured over TCP that
// answered only over UDP: the main window writes over TCP as for any box of
// its type; the command line and the loops over UDP, since the box's TCP
// command port is closed.
enum class NetworkRoute { ByType, UdpWhenOnlyUdpAnswered };

// WriteNetworkParameters over UDP for the types configured over UDP (and as
// `route` says).  Ok; Cause::ParametersNotAcknowledged with
// kNetworkWriteFailedText; Cause::RestartNotAcknowledged with
// kRestartFailedText.  With history on (write_history.h) the box's values as
// `box` holds them (as identified before the write) are stored as an entry
// first, and the outcome added to it after; when the entry cannot be stored
// nothing is sent: Cause::SnapshotNotStored with the text saying why.
Outcome WriteNetwork(const BoxRecord& box, unsigned replyTime, const NetworkValues& values,
                     bool restart, NetworkRoute route = NetworkRoute::UdpWhenOnlyUdpAnswered);

// Restarts the box over the transport it answered the identification on.
// Ok, or Cause::NoAnswer with kRestartRefusedText.  A watch round leaves the
// box out meanwhile, as it does during every write (busy_boxes.h).
Outcome RestartBoxAt(const BoxRecord& box, unsigned replyTime);
extern const char* const kRestartRefusedText;  // "The Ostrix can not be restarted!"

// The texts of a failed network write.
extern const char* const kNetworkWriteFailedText;  // "An error occured while writing network ..."
extern const char* const kRestartFailedText;       // "network parameters written, but the ..."

// `box` with the network values of `values`.
BoxRecord WithNetwork(const BoxRecord& box, const NetworkValues& values);

// True when `values` are the box's own.
bool SameNetwork(const BoxRecord& box, const NetworkValues& values);

}  // namespace ostrix
