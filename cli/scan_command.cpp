// ostrixctl scan RANGE: every box of an address range, one line each.
#include <iomanip>
#include <memory>
#include <sstream>
#include <vector>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "cli/address_range.h"
#include "cli/boxes.h"
#include "cli/cli_context.h"
#include "cli/text_table.h"
#include "protocol/document/box_document.h"
#include "protocol/net/local_interface.h"

namespace ostrix::cli {

namespace {

// Takes its addresses from RANGE, or from the chosen interface's subnet when RANGE is empty. It
// asks them all through FindBoxes, prints the boxes that answered as JSON or as a table, and
// returns kExitNoAnswer when none answered.
int RunScan(Context& context, const std::string& rangeText) {
  AddressRanges ranges;
  std::string error;
  const LocalInterface chosen = ChosenLocalInterface();
  if (rangeText.empty()) {
    // Without a range: the chosen interface's /24; under Automatic a range
    // is needed, as it always was.
    if (chosen.Automatic()) throw CLI::RequiredError("RANGE");
    const ScanRange range = SubnetScanRange(chosen.address, chosen.mask);
    // The 64-bit counter stops `a <= range.last` from looping forever when last is 4294967295,
    // where a 32-bit counter would wrap back to 0.
    for (uint64_t a = range.first; a <= range.last; ++a) {
      ranges.addresses.push_back(static_cast<uint32_t>(a));
    }
    ranges.text = RangeText(range.first, range.last);
  } else if (!ParseAddressRanges(rangeText, ranges, error)) {
    // A range that does not parse ends the command with kExitUsage and the parser's message,
    // before any address is asked.
    return Fail(context, kExitUsage, error);
  }
  const std::vector<BoxRecord> boxes = FindBoxes(context, ranges);
  if (context.json) {
    // The JSON array is printed even when it is empty, so a script gets "[]" before the no-answer
    // failure below.
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const BoxRecord& box : boxes) list.push_back(IdentityJson(box));
    *context.out << list.dump(2) << "\n";
  } else {
    TextTable table({"ADDRESS", "TYPE", "FIRMWARE", "MAC", "NAME"});
    for (const BoxRecord& box : boxes) {
      table.Add({AddressText(box.probedAddress), AppTypeName(box.appType),
                 std::to_string(box.fwMajor) + "." + std::to_string(box.fwMinor), MacText(box.mac),
                 DeviceName(box)});
    }
    // The table is printed only when a box answered, so an empty scan shows only the failure
    // message.
    if (!boxes.empty()) table.Print(*context.out);
  }
  // No answer is a failure even after the JSON "[]" has been written, which gives exit code 2 for
  // an empty scan in both output modes.
  if (boxes.empty()) {
    return Fail(context, kExitNoAnswer, "no box answered in " + ranges.text);
  }
  return kExitDone;
}

}  // namespace

void RegisterScanCommand(CLI::App& app, Context& context) {
  CLI::App* scan = app.add_subcommand(
      "scan",
      "Find every box in an address range and list it (address, type, firmware, MAC, name)");
  struct ScanOptions {
    std::string range;
  };
  // The options sit behind a shared_ptr so the callback lambda, which outlives this function,
  // keeps alive the string that CLI11 writes RANGE into.
  auto options = std::make_shared<ScanOptions>();
  scan->add_option("RANGE", options->range,
                   "Addresses to look at: a.b.c.d, a.b.c.d-e, a.b.c.d-a.b.e.f or a.b.c.d/16 to "
                   "/32, or several separated by commas (at most 65,536 addresses, a /16); "
                   "without it, the /24 of the interface given with -i");
  AddBoxOptions(*scan, context);
  scan->footer(
      "The addresses are asked side by side, at most --max-pending (512) unanswered at once,\n"
      "so a /24 takes about one reply time and a /16 about 128 of them.\n"
      "Every address of a range is taken, except one whose last octet is 0 or 255 (no box\n"
      "has one): 10.0.0.96/28 is 10.0.0.96 to 10.0.0.111, 10.0.0.0/22 is 1,016 addresses.\n"
      "Several ranges go in one argument: 10.0.1.0/24,10.0.7.0/24.\n"
      "Without RANGE, -i NAME|ADDRESS scans .1 to .254 of that interface's /24.\n"
      "Exit codes: 0 boxes found, 1 bad range, 2 no box answered or a bad interface.\n"
      "Example: ostrixctl scan 192.168.1.1-254 --json");
  // Runs after parsing, with `context` taken by reference, so the Context must outlive the app.
  // The result reaches the caller only through context.exitCode.
  scan->callback([&context, options] { context.exitCode = RunScan(context, options->range); });
}

}  // namespace ostrix::cli
