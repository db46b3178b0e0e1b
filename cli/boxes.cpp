/*
 * Turns an address range or a single address into discovered boxes, wrapping DiscoverBoxes with a
 * progress line and with stderr warnings when the UDP port is taken or sockets ran out.
 */
#include "cli/boxes.h"

#include "cli/address_range.h"
#include "protocol/commands/discovery.h"
#include "protocol/net/transport.h"

namespace ostrix::cli {

namespace {

std::vector<BoxRecord> Discover(Context& context, const std::vector<uint32_t>& addresses,
                                const std::string& text, bool askMasterInfo) {
  // The progress line lives for the discovery call and, when shown, is cleared as Discover
  // returns.
  Progress progress(context, "looking for boxes in " + text);
  DiscoveryOptions options;
  options.replyTime = context.replyTime;
  options.askMasterInfo = askMasterInfo;
  options.maxInFlight = static_cast<int>(context.maxPending);
  DiscoveryResult result = DiscoverBoxes(addresses, options);
  if (!result.udpAvailable) {
    *context.err << "ostrixctl: warning: the local UDP port " << kCommandPort
                 << " is in use (is the editor running?); boxes that answer only over UDP were "
                    "not looked for\n";
  }
  if (result.notProbed > 0) {
    Warn(context,
         "no socket could be opened (the limit of open files is reached; see 'ulimit "
         "-n'): " +
             std::to_string(result.notProbed) + " of " + std::to_string(addresses.size()) +
             " addresses were not looked at");
  }
  return std::move(result.boxes);
}

}  // namespace

std::vector<BoxRecord> FindBoxes(Context& context, uint32_t first, uint32_t last,
                                 bool askMasterInfo) {
  std::vector<uint32_t> addresses;
  for (uint64_t a = first; a <= last; ++a) addresses.push_back(static_cast<uint32_t>(a));
  return Discover(context, addresses, RangeText(first, last), askMasterInfo);
}

std::vector<BoxRecord> FindBoxes(Context& context, const AddressRanges& ranges,
                                 bool askMasterInfo) {
  return Discover(context, ranges.addresses, ranges.text, askMasterInfo);
}

int FindBox(Context& context, const std::string& addressText, BoxRecord& box) {
  uint32_t address = 0;
  if (!ParseAddress(addressText, address)) {
    return Fail(context, kExitUsage,
                "'" + addressText + "' is not an address such as 192.168.1.20");
  }
  // This is a one-address range; the first record returned is taken.
  std::vector<BoxRecord> found = FindBoxes(context, address, address);
  if (found.empty()) {
    return Fail(context, kExitNoAnswer, "no box answered at " + addressText);
  }
  box = found.front();
  return kExitDone;
}

}  // namespace ostrix::cli
