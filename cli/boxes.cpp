#include "cli/boxes.h"

#include "cli/address_range.h"
#include "protocol/discovery.h"
#include "protocol/transport.h"

namespace ostrix::cli {

std::vector<BoxRecord> FindBoxes(Context& context, uint32_t first, uint32_t last,
                                 bool askMasterInfo) {
  Progress progress(context, "looking for boxes in " + RangeText(first, last));
  DiscoveryOptions options;
  options.replyTime = context.replyTime;
  options.askMasterInfo = askMasterInfo;
  DiscoveryResult result = DiscoverBoxes(first, last, options);
  if (!result.udpAvailable) {
    *context.err << "ostrixctl: warning: the local UDP port " << kCommandPort
                 << " is in use (is the editor running?); boxes that answer only over UDP were "
                    "not looked for\n";
  }
  return std::move(result.boxes);
}

int FindBox(Context& context, const std::string& addressText, BoxRecord& box) {
  uint32_t address = 0;
  if (!ParseAddress(addressText, address)) {
    return Fail(context, kExitUsage,
                "'" + addressText + "' is not an address such as 192.168.1.20");
  }
  std::vector<BoxRecord> found = FindBoxes(context, address, address);
  if (found.empty()) {
    return Fail(context, kExitNoAnswer, "no box answered at " + addressText);
  }
  box = found.front();
  return kExitDone;
}

}  // namespace ostrix::cli
