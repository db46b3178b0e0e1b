// What every ostrixctl command shares: the options of commands that talk to a
// box, the exit codes, failure messages and progress on stderr.
//
// How a command registers: a file cli/<name>_command.cpp defines
//   void Register<Name>Command(CLI::App& app, Context& context);
// which adds its subcommand with app.add_subcommand(name, description), its
// own arguments, AddBoxOptions() when it talks to a box, and a callback that
// runs the command and stores the exit code in context.exitCode.  Declare the
// function at the end of this header and call it from main.cpp's list; add
// the file to ostrix_cli in cli/CMakeLists.txt.  Results go to context.out,
// failures and progress to context.err.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "protocol/document/text_files.h"
#include "protocol/wire/address_text.h"

namespace CLI {
class App;
}

namespace ostrix::cli {

enum ExitCode : int {
  kExitDone = 0,
  kExitUsage = 1,          // the command line or a document could not be understood
  kExitNoAnswer = 2,       // no box answered, or a read failed
  kExitRefused = 3,        // a value was refused; nothing was sent
  kExitWriteFailed = 4,    // a write was not acknowledged
  kExitDiffers = 5,        // diff: something differs (as git diff --exit-code)
  kExitPartly = 6,         // partly done: some boxes were, others not (each named)
  kExitProblem = 7,        // check, apply: the venue checks found (or would make) a problem
  kExitInterrupted = 130,  // stopped by Ctrl+C, SIGTERM or SIGHUP
};

// Reply times a box may be given, in ms, as in the editor's menu.
constexpr unsigned kReplyTimes[] = {250, 500, 1000, 2000};
constexpr unsigned kDefaultReplyTime = 500;
constexpr const char* kReplyTimesText = "250, 500, 1000 or 2000 (ms)";

// --max-pending: addresses probed and not yet answered at once (see
// DiscoveryOptions::maxInFlight); at most kMaxPendingLimit.
constexpr unsigned kDefaultMaxPending = 512;
constexpr unsigned kMaxPendingLimit = 4096;

struct Context {
  unsigned replyTime = kDefaultReplyTime;
  unsigned maxPending = kDefaultMaxPending;
  bool json = false;
  std::ostream* out = &std::cout;
  std::ostream* err = &std::cerr;
  bool errIsTerminal = false;  // progress is only shown on a terminal
  int exitCode = kExitDone;
  // -i/--interface: resolves the text and makes that interface every
  // socket's (UseInterface, set by main); an exit code, kExitDone when taken.
  std::function<int(const std::string& nameOrAddress)> useInterface;
};

// --reply-time MS, --max-pending N, --json and -i/--interface.
void AddBoxOptions(CLI::App& command, Context& context);
// -i/--interface NAME|ADDRESS alone (for a command with options of its own).
// A refused interface ends the program with the exit code UseInterface gave.
void AddInterfaceOption(CLI::App& command, Context& context);

// --no-history, for a command that writes to boxes: its writes make no
// entry in the write history (protocol/document/write_history.h).
void AddHistoryOption(CLI::App& command);

// The history settings of ostrixctl (its name and version as the writer;
// the notice of writes without history as a warning): set once by main.
void StartHistory(Context& context);

// Chooses the interface named by `nameOrAddress` (its name, Windows' friendly
// name or its address) for every socket; one that is missing, down or cannot
// be bound is refused with a message and kExitNoAnswer.
int UseInterface(Context& context, const std::string& nameOrAddress);

// "ostrixctl: <what>" on stderr; returns `code` for `return Fail(...)`.
int Fail(Context& context, int code, const std::string& what);

// A progress line on stderr while a task runs, shown only when stderr is a
// terminal and the task has been running for more than a second; a thread of
// its own redraws it, so that a long blocking call shows its time too.
// Erased when the object goes.
class Progress {
 public:
  Progress(Context& context, std::string task);
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;
  // `done` of `total` steps, shown beside the task.
  void Update(int done, int total);

 private:
  void Run();
  Context& context_;
  std::string task_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  int done_ = 0, total_ = 0;
  std::thread thread_;
};

// The one place the command line handles signals.  While one lives, the
// kind's signals do not end the program but make StopAsked() true, so that
// a command stops after the box (poll, block) it is at and says what it did.
// The earlier handlers come back when it goes.
//   Loop      Ctrl+C, SIGTERM and SIGHUP (Ctrl+C and Ctrl+Break on Windows):
//             backup, restore.
//   Watch     Ctrl+C and SIGTERM: the monitors' poll loops.
//   Transfer  as Loop, without restarting an interrupted wait, and a reader
//             of stdout that went away (SIGPIPE) ends neither the transfer
//             nor the report of its result: flash.  On Windows (no such
//             signals) as Loop; a second Ctrl+C ends the program there.
class StopSignals {
 public:
  enum class Kind { Loop, Watch, Transfer };
  explicit StopSignals(Kind kind = Kind::Loop);
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

 private:
  std::vector<std::function<void()>> restore_;
};
bool StopAsked();

// "ostrixctl: warning: <what>" on stderr.
void Warn(Context& context, const std::string& what);

// Text helpers shared by the commands.

// The commands.
void RegisterScanCommand(CLI::App& app, Context& context);
void RegisterInfoCommand(CLI::App& app, Context& context);
void RegisterParamsCommands(CLI::App& app, Context& context);  // get, set
void RegisterNetCommands(CLI::App& app, Context& context);     // net, restart
void RegisterBackupCommands(CLI::App& app, Context& context);  // backup, restore, diff
void RegisterWatchCommand(CLI::App& app, Context& context);
void RegisterFlashCommand(CLI::App& app, Context& context);
void RegisterInterfacesCommand(CLI::App& app, Context& context);
void RegisterHistoryCommands(CLI::App& app, Context& context);  // history, revert
void RegisterVenueCommands(CLI::App& app, Context& context);    // check, apply
void RegisterApplyCommand(CLI::App& app, Context& context);
void RegisterStatusCommands(CLI::App& app, Context& context);  // status, inventory

}  // namespace ostrix::cli
