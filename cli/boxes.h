// Finding boxes for a command: discovery of a range or of one address, with
// progress and the failure messages every command gives.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/address_range.h"
#include "cli/cli_context.h"
#include "protocol/backup/backup_table.h"
#include "protocol/commands/box_table.h"

namespace ostrix::cli {

// Every box that answers in [first, last], in address order.  Says on stderr
// when the local UDP port could not be bound (boxes reached only over UDP
// are then missed).  `askMasterInfo` as DiscoveryOptions::askMasterInfo.
std::vector<BoxRecord> FindBoxes(Context& context, uint32_t first, uint32_t last,
                                 bool askMasterInfo = true);

// The same for the addresses of a RANGE argument (ParseAddressRanges), probed
// in waves of at most context.maxPending unanswered addresses.  When the run
// had to stop for want of sockets, says so on stderr with how many addresses
// were not looked at.
std::vector<BoxRecord> FindBoxes(Context& context, const AddressRanges& ranges,
                                 bool askMasterInfo = true);

// The box at `addressText` (a dotted quad).  0 when it answered; otherwise
// the exit code, with the failure said on stderr.
int FindBox(Context& context, const std::string& addressText, BoxRecord& box);

}  // namespace ostrix::cli
