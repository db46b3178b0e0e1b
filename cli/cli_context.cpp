/*
 * Shared command-line plumbing: the options every box command adds, the history writer's settings,
 * and stderr messages that start on a clean line. It also provides a progress line drawn by its
 * own thread while stderr is a terminal, and signal handlers that only raise a stop flag polled
 * through StopAsked.
 */
#include "cli/cli_context.h"

#include <signal.h>

#include <csignal>
#include <cstdio>
#include <utility>

#include <CLI/CLI.hpp>

#include "cli/option_checks.h"
#include "protocol/document/write_history.h"
#include "protocol/net/transport.h"
#include "protocol/version.h"

namespace ostrix::cli {

void AddBoxOptions(CLI::App& command, Context& context) {
  command
      .add_option("--reply-time", context.replyTime,
                  "Time a box is given to answer, in ms: 250, 500, 1000 or 2000")
      ->check(OneOf({250, 500, 1000, 2000}, kReplyTimesText))
      ->default_val(kDefaultReplyTime)
      ->option_text("MS (default 500)");
  command
      .add_option("--max-pending", context.maxPending,
                  "Addresses asked at once and not yet answered, at most: a range is probed in "
                  "waves so that there are never more (each needs an entry in the system's "
                  "neighbour table, 1024 by default)")
      ->check(WholeNumber(1, kMaxPendingLimit, "a whole number of addresses from 1 to 4096"))
      ->default_val(kDefaultMaxPending)
      ->option_text("N (default 512)");
  command.add_flag("--json", context.json, "Print JSON instead of text for people");
  AddInterfaceOption(command, context);
}

void AddInterfaceOption(CLI::App& command, Context& context) {
  command
      .add_option_function<std::string>(
          "-i,--interface",
          [&context](const std::string& text) {
            // With no interface handler installed the option always fails with the usage code; a
            // handler returning kExitDone lets the parse continue.
            const int code = context.useInterface ? context.useInterface(text) : kExitUsage;
            // Ends the parse before the command runs; main returns the code.
            if (code != kExitDone) throw CLI::RuntimeError(code);
          },
          "Talk to the boxes through this network interface only: its name or its address "
          "('ostrixctl interfaces' lists them); without it the routing table picks")
      ->option_text("NAME|ADDRESS");
}

void AddHistoryOption(CLI::App& command) {
  command.add_flag_callback(
      "--no-history",
      [] {
        // Starts from the current settings so that only `on` changes, keeping the writer and
        // message callback set by StartHistory.
        HistorySettings settings = CurrentHistorySettings();
        settings.on = false;
        SetHistorySettings(std::move(settings));
      },
      "Write without storing the values before in the box's history (nothing to revert to)");
}

void StartHistory(Context& context) {
  HistorySettings settings;
  settings.writer = std::string("ostrixctl ") + kVersionText;
  // The callback holds a reference to the context, which must outlive any use of the history
  // settings.
  settings.say = [&context](const std::string& text) { Warn(context, text); };
  SetHistorySettings(std::move(settings));
}

namespace {

// A progress line may stand on the terminal: a message starts on a clean line.
const char* LineStart(const Context& context) { return context.errIsTerminal ? "\r\033[K" : ""; }

}  // namespace

int Fail(Context& context, int code, const std::string& what) {
  *context.err << LineStart(context) << "ostrixctl: " << what << "\n";
  return code;
}

void Warn(Context& context, const std::string& what) {
  *context.err << LineStart(context) << "ostrixctl: warning: " << what << "\n";
}

Progress::Progress(Context& context, std::string task) : context_(context), task_(std::move(task)) {
  // Without a terminal no thread starts, so Update only stores numbers and the destructor does
  // nothing.
  if (context_.errIsTerminal) thread_ = std::thread([this] { Run(); });
}

Progress::~Progress() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // stop_ is set under the mutex so the waiting thread cannot miss it between its predicate
    // check and its sleep.
    stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void Progress::Update(int done, int total) {
  std::lock_guard<std::mutex> lock(mutex_);
  done_ = done;
  total_ = total;
}

void Progress::Run() {
  using namespace std::chrono;
  const auto start = steady_clock::now();
  std::unique_lock<std::mutex> lock(mutex_);
  // A task that ends within a second never draws a line.
  if (wake_.wait_for(lock, seconds(1), [this] { return stop_; })) return;
  while (true) {
    const auto elapsed = duration_cast<seconds>(steady_clock::now() - start).count();
    *context_.err << "\r\033[K" << task_;
    if (total_ > 0) *context_.err << " " << done_ << "/" << total_;
    *context_.err << " (" << elapsed << " s)" << std::flush;
    if (wake_.wait_for(lock, milliseconds(250), [this] { return stop_; })) break;
  }
  *context_.err << "\r\033[K" << std::flush;
}

namespace {

volatile std::sig_atomic_t gStopAsked = 0;
void AskStop(int) { gStopAsked = 1; }

#ifdef _WIN32
const std::vector<int> kLoopSignals = {SIGINT, SIGTERM, SIGBREAK};
const std::vector<int> kTransferSignals = kLoopSignals;
#else
const std::vector<int> kLoopSignals = {SIGINT, SIGTERM, SIGHUP};
const std::vector<int> kTransferSignals = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
#endif
const std::vector<int> kWatchSignals = {SIGINT, SIGTERM};

}  // namespace

StopSignals::StopSignals(Kind kind) {
  // The flag is cleared at each construction, so a stop asked under an earlier instance does not
  // carry over.
  gStopAsked = 0;
#ifndef _WIN32
  if (kind == Kind::Transfer) {
    // sigaction without SA_RESTART: a wait under way ends at once.
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    for (int signal : kTransferSignals) {
      struct sigaction previous {};
      // SIGPIPE is ignored rather than counted as a stop, so a write to a closed connection fails
      // instead of ending the program.
      action.sa_handler = signal == SIGPIPE ? SIG_IGN : AskStop;
      sigaction(signal, &action, &previous);
      // Each previous disposition is kept and put back by the destructor.
      restore_.push_back([signal, previous] { sigaction(signal, &previous, nullptr); });
    }
    return;
  }
#endif
  const std::vector<int>& signals = kind == Kind::Watch      ? kWatchSignals
                                    : kind == Kind::Transfer ? kTransferSignals
                                                             : kLoopSignals;
  for (int signal : signals) {
    // Every other case, including every kind on Windows, uses std::signal.
    const auto previous = std::signal(signal, AskStop);
    restore_.push_back([signal, previous] { std::signal(signal, previous); });
  }
}

StopSignals::~StopSignals() {
  for (const auto& restore : restore_) restore();
}

bool StopAsked() { return gStopAsked != 0; }

}  // namespace ostrix::cli
