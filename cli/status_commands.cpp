// ostrixctl status RANGE and ostrixctl inventory RANGE: the boxes of a range
// as the window's box table shows them, the boxes remembered from earlier
// runs (the window's too) included; `status --watch` reports each box that
// stops answering or answers again.
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "cli/address_range.h"
#include "cli/cli_context.h"
#include "cli/option_checks.h"
#include "cli/text_table.h"
#include "protocol/backup/backup_table.h"
#include "protocol/commands/discovery.h"
#include "protocol/inventory/box_watch.h"
#include "protocol/inventory/inventory_table.h"
#include "protocol/inventory/remembered_boxes.h"
#include "protocol/net/local_interface.h"
#include "protocol/net/transport.h"

namespace ostrix::cli {

namespace {

// status and inventory share these options. interval and count matter only with --watch, and
// format only for inventory.
struct VenueOptions {
  std::string range;
  bool watch = false;
  int interval = 5;  // s
  int count = 0;     // checks with --watch; 0: until interrupted
  std::string format = "table";
};

// One check of the range: every box that answered, remembered (and saved).
std::vector<RememberedBox> CheckRange(Context& context, RememberedBoxes& store,
                                      const std::vector<uint32_t>& addresses, bool save = true) {
  DiscoveryOptions options;
  options.replyTime = context.replyTime;
  options.askMasterInfo = false;  // neither shown nor checked
  const DiscoveryResult result = DiscoverAddresses(addresses, options);
  // A busy UDP port only warns. The check goes on with the boxes that answered in other ways.
  if (!result.udpAvailable) {
    Warn(context, "the local UDP port " + std::to_string(kCommandPort) +
                      " is in use (is the editor running?); boxes that answer only over UDP were "
                      "not looked for");
  }
  // Each answered box is tagged with the chosen interface's name and with one timestamp for the
  // whole check.
  const std::string interfaceName = ChosenLocalInterface().name;
  const WallSeconds now = WallNow();
  std::vector<RememberedBox> answered;
  for (const BoxRecord& box : result.boxes) {
    answered.push_back(SeenBox(box, interfaceName, now));
    // The store is updated even when `save` is false, so Watch's later save includes every box
    // seen since the last write.
    store.Remember(answered.back());
  }
  // The file is written only when something answered and the caller asked for it. Watch passes
  // false and saves only on changes.
  if (save && !answered.empty()) {
    if (const Outcome saved = store.Save(); !saved.Ok()) Warn(context, saved.text);
  }
  return answered;
}

// The table's rows: the boxes that answered, then the remembered boxes of
// the range that did not, offline.
std::vector<InventoryRow> Rows(const RememberedBoxes& store,
                               const std::vector<RememberedBox>& answered, uint32_t first,
                               uint32_t last) {
  std::vector<InventoryRow> rows;
  // Answered boxes have already been remembered in the store, so the MAC check below keeps them
  // from being listed twice, once online and once offline.
  for (const RememberedBox& box : answered) rows.push_back({BoxStatus::kOnline, box, false});
  for (const auto& [mac, box] : store.Boxes()) {
    const bool seen = std::any_of(answered.begin(), answered.end(),
                                  [&](const RememberedBox& a) { return a.mac == mac; });
    // The range test uses the remembered address, so a box that has moved out of the range is no
    // longer listed.
    if (!seen && box.address >= first && box.address <= last) {
      rows.push_back({BoxStatus::kOffline, box, false});
    }
  }
  return rows;
}

std::vector<uint32_t> Addresses(uint32_t first, uint32_t last) {
  std::vector<uint32_t> addresses;
  // The 64-bit counter stops the loop from wrapping when last is 255.255.255.255.
  for (uint64_t a = first; a <= last; ++a) addresses.push_back(static_cast<uint32_t>(a));
  return addresses;
}

void PrintTable(Context& context, const InventoryTable& table,
                const std::vector<InventoryColumn>& columns) {
  std::vector<std::string> header;
  for (InventoryColumn column : columns) {
    std::string title = InventoryColumnTitle(column);
    // Column titles are upper-cased for the text header. toupper is given unsigned char values, so
    // bytes above 127 are handled as the C library requires.
    for (char& c : title) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    header.push_back(title);
  }
  TextTable text(header);
  // Shown() gives indices into Rows(), so only the rows the table shows are printed.
  for (size_t i : table.Shown()) {
    std::vector<std::string> cells;
    for (InventoryColumn column : columns) cells.push_back(CellText(table.Rows()[i], column));
    text.Add(cells);
  }
  text.Print(*context.out);
}

// Loads the remembered boxes, saying once what could not be read.
void LoadStore(Context& context, RememberedBoxes& store) {
  if (const Outcome loaded = store.Load(); !loaded.Ok()) Warn(context, loaded.text);
}

// Returns a nonzero code only for a bad range. The callers' `if (const int code = ...)` relies on
// that.
int Prepare(Context& context, const VenueOptions& options, uint32_t& first, uint32_t& last) {
  std::string error;
  if (!ParseRange(options.range, first, last, error)) return Fail(context, kExitUsage, error);
  return kExitDone;
}

int RunInventory(Context& context, const VenueOptions& options) {
  uint32_t first = 0, last = 0;
  if (const int code = Prepare(context, options, first, last)) return code;
  RememberedBoxes store;
  LoadStore(context, store);
  const std::vector<RememberedBox> answered = CheckRange(context, store, Addresses(first, last));
  InventoryTable table;
  table.SetRows(Rows(store, answered, first, last));
  // --format csv wins over --json. JSON is printed for --format json or for the global --json
  // flag.
  if (options.format == "csv") {
    *context.out << table.ShownCsv();
  } else if (options.format == "json" || context.json) {
    *context.out << table.ShownJson();
  } else if (!table.Shown().empty()) {
    std::vector<InventoryColumn> columns;
    // Every venue column is printed, in enum order from 0 to kVenueColumnCount - 1.
    for (int c = 0; c < kVenueColumnCount; ++c) columns.push_back(static_cast<InventoryColumn>(c));
    PrintTable(context, table, columns);
  }
  if (table.Shown().empty()) {
    return Fail(context, kExitNoAnswer,
                "no box answered or is remembered in " + RangeText(first, last));
  }
  return kExitDone;
}

// One line (or JSON line) per change.
void PrintChange(Context& context, const WatchChange& change) {
  if (context.json) {
    // One JSON object per line, flushed by endl, so a reader can follow changes as they happen.
    nlohmann::ordered_json line = {{"event", change.online ? "online" : "offline"},
                                   {"address", AddressText(change.box.address)},
                                   {"mac", change.box.mac},
                                   {"time", LocalTimeText(change.at)},
                                   {"lastSeen", LocalTimeText(change.box.lastSeen)}};
    *context.out << line.dump() << std::endl;
  } else {
    *context.out << WatchChangeText(change) << std::endl;
  }
}

// Waits `seconds` or until Ctrl+C; false when interrupted.
bool Pause(int seconds) {
  // Polls every 50 ms, so Ctrl+C is noticed within about that time. A stop asked during the last
  // sleep also returns false.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (StopAsked()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return !StopAsked();
}

// Prints each box's starting state, then checks again every interval. The first check counts as
// check 1: with --count 3 the loop runs twice, so there are 3 checks in all, while 0 loops until
// interrupted.
int Watch(Context& context, const VenueOptions& options, RememberedBoxes& store,
          const std::vector<InventoryRow>& start, uint32_t first, uint32_t last) {
  BoxWatch watch;
  for (const InventoryRow& row : start) {
    // Tracking starts from the first check's state, so only later differences are reported as
    // changes.
    watch.Track(row.box, row.status == BoxStatus::kOnline);
    // The state at the start, as a change of the first check.
    PrintChange(context, {row.box, row.status == BoxStatus::kOnline, WallNow()});
  }
  const std::vector<uint32_t> addresses = Addresses(first, last);
  for (int checks = 1; options.count == 0 || checks < options.count; ++checks) {
    if (!Pause(options.interval)) return kExitInterrupted;
    // Saved when a box changed state, not at every check.
    const std::vector<RememberedBox> answered = CheckRange(context, store, addresses, false);
    const std::vector<WatchChange> changes = watch.Check(answered, {}, WallNow());
    for (const WatchChange& change : changes) PrintChange(context, change);
    // Saved only when a box changed state, which also writes any newly remembered boxes at that
    // moment.
    if (!changes.empty()) {
      if (const Outcome saved = store.Save(); !saved.Ok()) Warn(context, saved.text);
    }
    // Checked again after the check, so Ctrl+C pressed during discovery ends the loop without
    // another pause.
    if (StopAsked()) return kExitInterrupted;
  }
  return kExitDone;
}

int RunStatus(Context& context, const VenueOptions& options) {
  uint32_t first = 0, last = 0;
  if (const int code = Prepare(context, options, first, last)) return code;
  // Kept alive for the whole run, watch loop included, while StopAsked is polled.
  StopSignals signals;
  RememberedBoxes store;
  LoadStore(context, store);
  const std::vector<RememberedBox> answered = CheckRange(context, store, Addresses(first, last));
  InventoryTable table;
  table.SetRows(Rows(store, answered, first, last));
  // Watch starts from every row, offline ones included, not only the shown rows, and prints no
  // table.
  if (options.watch) return Watch(context, options, store, table.Rows(), first, last);
  if (context.json) {
    *context.out << table.ShownJson();
  } else if (!table.Shown().empty()) {
    PrintTable(context, table,
               {InventoryColumn::kStatus, InventoryColumn::kAddress, InventoryColumn::kMac,
                InventoryColumn::kType, InventoryColumn::kName, InventoryColumn::kLastSeen});
  }
  if (table.Shown().empty()) {
    return Fail(context, kExitNoAnswer,
                "no box answered or is remembered in " + RangeText(first, last));
  }
  // Any row beyond the answered boxes is an offline remembered box, which makes the run partial
  // (exit code 6).
  return table.Rows().size() > answered.size() ? kExitPartly : kExitDone;
}

constexpr const char* kRangeHelp =
    "Addresses to look at: a.b.c.d, a.b.c.d-e, a.b.c.d-a.b.c.e or a.b.c.d/24 (at most 256 "
    "addresses)";

}  // namespace

void RegisterStatusCommands(CLI::App& app, Context& context) {
  // Each subcommand has its own options object, shared with its callback so it outlives this
  // function.
  auto statusOptions = std::make_shared<VenueOptions>();
  CLI::App* status = app.add_subcommand(
      "status", "Which boxes of a range answer, the boxes seen there before included");
  status->add_option("RANGE", statusOptions->range, kRangeHelp)->required();
  status->add_flag("--watch", statusOptions->watch,
                   "Check again every interval and say when a box stops answering (two checks "
                   "missed in a row) or answers again, until Ctrl-C");
  // The check limits --interval to 2..60 seconds, and Pause waits for it in whole seconds.
  status->add_option("--interval", statusOptions->interval, "Seconds between checks, 2 to 60")
      ->check(WholeNumber(2, 60, "a whole number of seconds from 2 to 60"))
      ->option_text("S (default 5)");
  status->add_option("--count", statusOptions->count, "With --watch: stop after N checks")
      ->check(WholeNumber(0, 1000000, "a whole number of checks, 0 or more (0: until interrupted)"))
      ->option_text("N");
  AddBoxOptions(*status, context);
  status->footer(
      "Boxes are remembered by MAC address in the user's data folder (shared with the window):\n"
      "a box seen in the range before that does not answer now is listed as offline with the\n"
      "time it was last seen.  With --watch a line per box says its state at the start, then\n"
      "one line per change (JSON lines with --json).\n"
      "Exit codes: 0 every box answered, 1 bad range or option, 2 no box answered or is\n"
      "remembered in the range, 6 a box remembered in the range did not answer, 130 --watch\n"
      "ended by Ctrl-C.\n"
      "Example: ostrixctl status 192.168.1.1-254 --watch --json");
  status->callback(
      [&context, statusOptions] { context.exitCode = RunStatus(context, *statusOptions); });

  auto inventoryOptions = std::make_shared<VenueOptions>();
  CLI::App* inventory = app.add_subcommand(
      "inventory", "Every box of a range with the box table's columns, remembered boxes included");
  inventory->add_option("RANGE", inventoryOptions->range, kRangeHelp)->required();
  inventory->add_option("--format", inventoryOptions->format, "table (default), csv or json")
      ->check(CLI::IsMember({"table", "csv", "json"}));
  AddBoxOptions(*inventory, context);
  inventory->footer(
      "Columns: status, name, type, address, MAC address, firmware, last seen, interface.\n"
      "Exit codes: 0 listed, 1 bad range or option, 2 no box answered or is remembered.\n"
      "Example: ostrixctl inventory 192.168.1.1-254 --format csv > venue.csv");
  inventory->callback([&context, inventoryOptions] {
    context.exitCode = RunInventory(context, *inventoryOptions);
  });
}

}  // namespace ostrix::cli
