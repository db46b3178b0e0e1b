// ostrixctl watch dmx ADDR [--in] / watch io ADDR SLOT: the monitors' live
// reads, refreshed in the terminal or one JSON line per poll.
#include <unistd.h>
#include <memory>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <limits>
#include <sstream>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "cli/boxes.h"
#include "cli/cli_context.h"
#include "cli/option_checks.h"
#include "protocol/commands/monitor_commands.h"
#include "protocol/document/box_document.h"
#include "protocol/model/app_types.h"
#include "protocol/model/monitor_choice.h"
#include "protocol/net/transport.h"
#include "protocol/wire/codes.h"
#include "protocol/wire/results.h"

namespace ostrix::cli {

namespace {

// The monitors' count for one DMX block read (1 ms steps).
constexpr int kDmxReadSteps = 2500;
// A monitor read returns one 16-byte block, so 32 blocks cover the 512 channels.
constexpr int kDmxBlocks = 32;

// One subcommand's options, filled in by CLI11 during parsing. dmx and io each get their own
// instance.
struct WatchOptions {
  std::string address;
  bool input = false;
  int slot = 0;   // 1-based
  int count = 0;  // 0: until interrupted
  // Pause between polls in ms; the option check keeps it between 10 and 60000.
  unsigned interval = 100;
};

// Polls `poll` until the count is reached or Ctrl-C; shows each result with
// `show` (text frame) or `json` (one line).  The exit code.
template <typename Poll, typename Show, typename Line>
int PollLoop(Context& context, const WatchOptions& options, Poll poll, Show show, Line line) {
  // Cursor-home and clear-screen escapes go only to a terminal. A pipe or file instead gets the
  // frames one after another, with a blank line between them.
  const bool terminal = isatty(STDOUT_FILENO) == 1;
  // StopAsked is checked only before each poll. A stop asked during a poll lets that poll finish
  // and print first.
  const StopSignals signals(StopSignals::Kind::Watch);
  const auto start = std::chrono::steady_clock::now();
  int code = kExitDone;
  // n starts at 1 and is shown in text frames as "poll n".
  for (int n = 1; !StopAsked(); ++n) {
    // A failed poll ends the loop with kExitNoAnswer, even after good polls; frames already
    // printed stay.
    if (!poll()) {
      code = Fail(context, kExitNoAnswer, options.address + ": Communication error with Ostrix");
      break;
    }
    // Seconds since the loop started, truncated to milliseconds: 1.23456 s becomes 1234 / 1000.0 =
    // 1.234.
    const double t =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // In JSON, "t" and "address" come first and the command's own fields follow from line.
    // std::endl flushes each line, so a reader on a pipe sees every poll as it arrives.
    if (context.json) {
      nlohmann::ordered_json j = {{"t", static_cast<long long>(t * 1000) / 1000.0},
                                  {"address", options.address}};
      line(j);
      *context.out << j.dump() << std::endl;
    } else {
      std::ostringstream frame;
      show(frame, n);
      *context.out << (terminal ? "\033[H\033[J" : (n > 1 ? "\n" : "")) << frame.str()
                   << std::flush;
    }
    // With --count 3, polls 1, 2 and 3 run and the loop stops right after printing the third, with
    // no final sleep. A count of 0 never breaks here.
    if (options.count > 0 && n >= options.count) break;
    SleepMs(options.interval);
  }
  return code;
}

// The connection a monitor polls on, in `socket` (closed when it goes).
int Connect(Context& context, const BoxRecord& box, const std::string& address, Socket& socket) {
  int handle = -1;
  // Connects to the address the box was found at; the user's text is only used to label messages.
  if (!ConnectTcp(handle, kCommandPort, box.probedAddress, context.replyTime)) {
    return Fail(context, kExitNoAnswer, address + ": Can not connect to the Ostrix for monitoring");
  }
  // Assigned only after a successful connect, so the caller's Socket holds nothing on failure.
  socket = Socket(handle);
  return kExitDone;
}

int RunWatchDmx(Context& context, const WatchOptions& options) {
  BoxRecord box;
  if (const int code = FindBox(context, options.address, box)) return code;
  // Only boxes for which ChooseMonitor picks the DMX monitor get through, and others fail with a
  // usage error before any connection is opened.
  if (ChooseMonitor(box.appType, -1) != MonitorChoice::DMX) {
    return Fail(context, kExitUsage,
                options.address + " (" + AppTypeName(box.appType) +
                    "): not a DMX box; 'watch dmx' shows the levels of a DMX box");
  }
  Socket connection;
  if (const int code = Connect(context, box, options.address, connection)) return code;
  // levels keeps the last full reading of all 512 channels. A poll overwrites it block by block,
  // and a failing block ends the poll with earlier blocks already replaced.
  uint8_t levels[512] = {};
  auto poll = [&] {
    for (int block = 0; block < kDmxBlocks; ++block) {
      uint8_t sixteen[16];
      if (ReadDMXMonitorBlock(connection.get(), !options.input, block, sixteen, kDmxReadSteps) !=
          kOk) {
        return false;
      }
      // Block b holds channels 16*b+1 to 16*b+16; for example, block 2 fills levels[32..47], which
      // are channels 33 to 48.
      std::copy(sixteen, sixteen + 16, levels + 16 * block);
    }
    return true;
  };
  const char* direction = options.input ? "DMX IN" : "DMX OUT";
  auto show = [&](std::ostream& out, int n) {
    out << direction << " of " << options.address << "   poll " << n << "\n     ";
    char cell[12];  // any int fits
    for (int c = 1; c <= 16; ++c) {
      std::snprintf(cell, sizeof cell, "%4d", c);
      out << cell;
    }
    out << "\n";
    for (int row = 0; row < kDmxBlocks; ++row) {
      // Each row starts with its first channel number: row 0 shows 1 and row 31 shows 497.
      std::snprintf(cell, sizeof cell, "%4d ", 16 * row + 1);
      out << cell;
      for (int c = 0; c < 16; ++c) {
        std::snprintf(cell, sizeof cell, " %3d", levels[16 * row + c]);
        out << cell;
      }
      out << "\n";
    }
  };
  auto line = [&](nlohmann::ordered_json& j) {
    j["direction"] = options.input ? "in" : "out";
    // Levels are widened to int so the JSON gets numbers rather than a byte string.
    j["levels"] = std::vector<int>(levels, levels + 512);
  };
  return PollLoop(context, options, poll, show, line);
}

int RunWatchIo(Context& context, const WatchOptions& options) {
  BoxRecord box;
  if (const int code = FindBox(context, options.address, box)) return code;
  const int type = box.appType;
  if (ChooseMonitor(type, 0) != MonitorChoice::Slot) {
    return Fail(context, kExitUsage,
                options.address + " (" + AppTypeName(type) +
                    "): not an I/O rack; 'watch io' shows the values of a rack's I/O modules");
  }
  const int slots = AppTypeOf(type).slots;
  // Slots are 1-based on the command line: a rack with 4 slots accepts 1 to 4, which become
  // indexes 0 to 3.
  if (options.slot < 1 || options.slot > slots) {
    return Fail(context, kExitUsage,
                options.address + ": this rack has slots 1 to " + std::to_string(slots));
  }
  const int slot = options.slot - 1;
  // The module type is the first byte of the slot's entry in the found box record, so choosing the
  // display takes no request to the box.
  const uint8_t module = box.modules[slot][0];
  const SlotMonitorChoice choice = ChooseSlotMonitor(module);
  // Any choice other than Digital or NotPossible is drawn as analog bars.
  const bool digital = choice == SlotMonitorChoice::Digital;
  const std::string where = options.address + " slot " + std::to_string(options.slot) + " (" +
                            ModuleTypeName(module) + ")";
  if (choice == SlotMonitorChoice::NotPossible) {
    return Fail(context, kExitUsage, where + ": " + kSlotNotMonitorableText);
  }
  Socket connection;
  if (const int code = Connect(context, box, options.address, connection)) return code;
  uint8_t values[8] = {};
  // One request per poll fills all eight values.
  auto poll = [&] { return ReadIOSlotValues(connection.get(), slot, values) == kOk; };
  auto show = [&](std::ostream& out, int n) {
    out << where << "   poll " << n << "\n";
    char text[64];
    if (digital) {
      for (int c = 0; c < 8; ++c) {
        std::snprintf(text, sizeof text, "%5d", c + 1);
        out << text;
      }
      out << "\n";
      // Any nonzero value counts as on.
      for (int c = 0; c < 8; ++c) out << (values[c] ? "  [X]" : "  [ ]");
      out << "\n";
    } else {
      for (int c = 0; c < 8; ++c) {
        // For example, 255 gives 31 '#' and 1 '-', 128 gives 16 of each, and 0 gives 32 '-'.
        const int filled = values[c] / 8;  // 32 characters for 0..255
        std::snprintf(text, sizeof text, "%3d ", c + 1);
        out << text << std::string(filled, '#') << std::string(32 - filled, '-');
        std::snprintf(text, sizeof text, " %3d\n", values[c]);
        out << text;
      }
    }
  };
  auto line = [&](nlohmann::ordered_json& j) {
    j["slot"] = options.slot;
    j["module"] = ModuleTypeName(module);
    j["kind"] = digital ? "digital" : "analog";
    j["values"] = std::vector<int>(values, values + 8);
  };
  return PollLoop(context, options, poll, show, line);
}

// Both subcommands share these two options; CLI11's checks reject values outside the stated ranges
// before any run.
void AddPollOptions(CLI::App& command, WatchOptions& options) {
  command
      .add_option("--count", options.count,
                  "Stop after N polls; 0, the default, polls until Ctrl-C (or SIGTERM)")
      ->check(WholeNumber(0, std::numeric_limits<int>::max(),
                          "a whole number of polls, 0 or more (0: until interrupted)"))
      ->option_text("N");
  command.add_option("--interval", options.interval, "Pause between polls in ms, 10 to 60000")
      ->check(WholeNumber(10, 60000, "a whole number of ms from 10 to 60000"))
      ->option_text("MS (default 100)");
}

}  // namespace

void RegisterWatchCommand(CLI::App& app, Context& context) {
  // Each subcommand gets its own WatchOptions in a shared_ptr held by its callback, so CLI11 can
  // write parsed values into it after this function returns.
  auto dmxOptions = std::make_shared<WatchOptions>();
  auto ioOptions = std::make_shared<WatchOptions>();
  WatchOptions& dmx = *dmxOptions;
  WatchOptions& io = *ioOptions;
  CLI::App* watch = app.add_subcommand("watch", "Watch live DMX levels or I/O values of a box");
  // 'watch' alone does nothing; exactly one of dmx or io must follow.
  watch->require_subcommand(1);
  watch->footer(
      "Polls a box as its monitor window does until Ctrl+C (or SIGTERM), or --count polls.\n"
      "Run 'ostrixctl watch dmx --help' or 'ostrixctl watch io --help' for their options.\n"
      "Example: ostrixctl watch dmx 192.168.1.20 --count 1 --json");

  CLI::App* dmxCommand = watch->add_subcommand("dmx", "The 512 DMX levels of a DMX box, live");
  dmxCommand->add_option("ADDR", dmx.address, "Address of the box")->required();
  dmxCommand->add_flag("--in", dmx.input, "Watch the DMX input instead of the output");
  AddPollOptions(*dmxCommand, dmx);
  AddBoxOptions(*dmxCommand, context);
  dmxCommand->footer(
      "Shows a grid of the 512 channels (16 a row), redrawn after each poll; with --json one\n"
      "line per poll: {\"t\", \"address\", \"direction\", \"levels\": [512 values]}.\n"
      "Runs until Ctrl+C (or SIGTERM) unless --count gives a number of polls; --count 0 is the\n"
      "same as no --count.\n"
      "Exit codes: 0 stopped (Ctrl+C or --count), 1 not a DMX box, 2 no answer.");
  dmxCommand->callback(
      [&context, dmxOptions] { context.exitCode = RunWatchDmx(context, *dmxOptions); });

  CLI::App* ioCommand =
      watch->add_subcommand("io", "The 8 values of one I/O module of a rack, live");
  ioCommand->add_option("ADDR", io.address, "Address of the rack")->required();
  // Only the lower bound is checked here. The upper bound depends on the rack and is checked in
  // RunWatchIo once the box is found.
  ioCommand->add_option("SLOT", io.slot, "Slot of the module, from 1")
      ->check(WholeNumber(1, std::numeric_limits<int>::max(), "a slot number, 1 or more"))
      ->required();
  AddPollOptions(*ioCommand, io);
  AddBoxOptions(*ioCommand, context);
  ioCommand->footer(
      "Digital modules show eight lamps ([X] on, [ ] off), analog modules eight bars with\n"
      "their values 0-255; with --json one line per poll: {\"t\", \"address\", \"slot\",\n"
      "\"module\", \"kind\", \"values\": [8 values]}.  Racks in own-protocol and Modbus mode.\n"
      "Runs until Ctrl+C (or SIGTERM) unless --count gives a number of polls; --count 0 is the\n"
      "same as no --count.\n"
      "Exit codes: 0 stopped (Ctrl+C or --count), 1 nothing to watch there, 2 no answer.");
  ioCommand->callback(
      [&context, ioOptions] { context.exitCode = RunWatchIo(context, *ioOptions); });
}

}  // namespace ostrix::cli
