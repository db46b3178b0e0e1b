// ostrixctl flash as a user runs it, as a separate process, against the
// emulated boot loader on loopback: the image byte for byte over both
// transports, TCP taken when both answer, the abort at an unacknowledged
// block (after its resends over UDP), the refusals and their exit codes, the
// question on a terminal and Ctrl+C.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "protocol/boot/boot_loader.h"
#include "protocol/boot/firmware_transfer.h"
#include "protocol/net/transport.h"
#include "sim/box_emulator.h"
#include "tests/cli/run_ostrixctl.h"
#include "tests/firmware/boot_loader_fixture.h"
#include "tests/firmware/test_files.h"
#include "tests/support/bytes.h"

using namespace ostrix;
using ostrix::test::Bytes;
using ostrix::test::Loopback;

namespace {

constexpr uint32_t kBootAddress = Loopback(0, 16, 1);
constexpr const char* kBootHost = "127.0.16.1";
constexpr uint16_t kTcpPort = 61166;
constexpr uint16_t kUdpPort = 61173;  // the program itself binds UDP 61166
// Far above anything a run needs (a few reply waits of 1 s and the 500 ms
// pause after the start command); only there so that a hang fails.
constexpr int kWatchdogMs = 60000;

struct Outcome {
  int exitCode = -1;
  std::string out, err;  // on a terminal both arrive in `out`
};

// Called with the output so far (stdout, or the terminal) whenever more
// arrives; may write to `input` (the terminal) or signal `pid`.  True
// closes that output, as a reader that goes away does.
using Watch = std::function<bool(const std::string& out, int input, pid_t pid)>;

// The program, its arguments and its environment (the sanitizers' exit
// codes in it), made before the fork: the child only calls execve.
class Command {
 public:
  explicit Command(const std::vector<std::string>& args)
      : args_(args), environment_(test::ChildEnvironment()) {
    args_.insert(args_.begin(), OSTRIXCTL_PATH);
    for (auto& a : args_) argv_.push_back(a.data());
    argv_.push_back(nullptr);
    for (auto& v : environment_) envp_.push_back(v.data());
    envp_.push_back(nullptr);
  }
  [[noreturn]] void Exec() {
    execve(argv_[0], argv_.data(), envp_.data());
    _exit(127);
  }

 private:
  std::vector<std::string> args_, environment_;
  std::vector<char*> argv_, envp_;
};

// Reads the descriptors until each reports its end, then reaps the child.
Outcome Collect(pid_t pid, std::vector<std::pair<int, std::string*>> streams, int input,
                const Watch& watch) {
  Outcome run;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWatchdogMs);
  size_t open = streams.size();
  while (open > 0) {
    std::vector<pollfd> fds;
    for (auto& s : streams) fds.push_back({s.first, POLLIN, 0});
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "ostrixctl did not end; killed";
      kill(pid, SIGKILL);
      break;
    }
    if (poll(fds.data(), fds.size(), 100) < 0) continue;
    for (size_t i = 0; i < fds.size(); ++i) {
      if (streams[i].first < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = read(streams[i].first, buffer, sizeof buffer);
      if (n > 0) {
        streams[i].second->append(buffer, static_cast<size_t>(n));
        if (watch && i == 0 && watch(*streams[i].second, input, pid)) {
          close(streams[i].first);
          streams[i].first = -1;
          --open;
        }
      } else if (n == 0 || errno != EINTR) {  // a terminal ends with EIO
        close(streams[i].first);
        streams[i].first = -1;
        --open;
      }
    }
  }
  for (auto& s : streams)
    if (s.first >= 0) close(s.first);
  int status = 0;
  waitpid(pid, &status, 0);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  for (auto& s : streams) test::ExpectNoSanitizerReport(*s.second);
  return run;
}

// ostrixctl with pipes: stdin empty (not a terminal).
Outcome RunPiped(const std::vector<std::string>& args, const Watch& watch = nullptr) {
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) return {};
  Command command(args);
  const pid_t pid = fork();
  if (pid == 0) {
    const int devNull = open("/dev/null", O_RDONLY);
    dup2(devNull, 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    close(out[0]);
    close(err[0]);
    command.Exec();
  }
  close(out[1]);
  close(err[1]);
  Outcome result;
  Outcome run = Collect(pid, {{out[0], &result.out}, {err[0], &result.err}}, -1, watch);
  run.out = std::move(result.out);
  run.err = std::move(result.err);
  return run;
}

// ostrixctl on a pseudo-terminal: stdin, stdout and stderr are all on it,
// or stderr on a pipe (`run.err`) when `errorPiped`.
Outcome RunOnTerminal(const std::vector<std::string>& args, const Watch& watch,
                      bool errorPiped = false) {
  int err[2] = {-1, -1};
  if (errorPiped && pipe(err) != 0) return {};
  int master = -1;
  Command command(args);
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) {
    if (errorPiped) {
      dup2(err[1], 2);
      close(err[0]);
    }
    command.Exec();
  }
  if (pid < 0) return {};
  Outcome result;
  std::vector<std::pair<int, std::string*>> streams = {{master, &result.out}};
  if (errorPiped) {
    close(err[1]);
    streams.push_back({err[0], &result.err});
  }
  Outcome run = Collect(pid, streams, master, watch);
  run.out = std::move(result.out);
  run.err = std::move(result.err);
  return run;
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class Flash : public ::testing::Test {
 protected:
  void Serve(bool udp, const std::function<void(sim::BootLoaderConfig&)>& adjust = nullptr) {
    emulator.Stop();
    const uint16_t port = udp ? kUdpPort : kTcpPort;
    ASSERT_TRUE(test::StartBootLoaderOver(udp, emulator, kBootAddress, port, adjust));
    endpoint = std::string(kBootHost) + ":" + std::to_string(port);
    emulator.ClearRequests();
  }
  // Request codes that reached the boot loader, discovery left out.
  std::vector<uint8_t> TransferCodes() {
    std::vector<uint8_t> codes;
    for (const Bytes& r : test::BootRequests(emulator, kBootAddress)) {
      if (r[0] != kBootDiscoverCode) codes.push_back(r[0]);
    }
    return codes;
  }

  sim::Emulator emulator;
  test::ScratchFolder folder;
  std::string endpoint;
};

TEST_F(Flash, ImageArrivesByteForByte) {
  const Bytes file = test::Pattern(130000, 3);  // 508 blocks, the last one cut short
  const std::string path = folder.Write("new.ox5", file);
  for (bool udp : {false, true}) {
    for (bool json : {false, true}) {
      SCOPED_TRACE(std::string(udp ? "udp" : "tcp") + (json ? " json" : " text"));
      Serve(udp);
      std::vector<std::string> args = {"flash", path, "--bootloader", endpoint, "--yes"};
      if (json) args.push_back("--json");
      const Outcome run = RunPiped(args);
      EXPECT_EQ(run.exitCode, 0) << run.err;

      const auto state = emulator.BootLoader();
      EXPECT_EQ(state.announcedLength, 130000u);
      EXPECT_TRUE(state.Image() == file) << "image differs";
      EXPECT_TRUE(state.started);
      const auto codes = TransferCodes();
      ASSERT_EQ(codes.size(), 510u);
      EXPECT_EQ(codes.back(), kBootStartCode);

      if (json) {
        EXPECT_NE(run.out.find(std::string("\"transport\":\"") + (udp ? "udp" : "tcp")),
                  std::string::npos)
            << run.out;
        EXPECT_NE(run.out.find("\"size\":130000,\"blocks\":508"), std::string::npos);
        EXPECT_EQ(Count(run.out, "\"event\":\"progress\""), 10u);
        EXPECT_NE(run.out.find("\"percent\":100,\"blocks\":508"), std::string::npos);
        EXPECT_NE(run.out.find("\"result\":\"done\",\"blocks\":508"), std::string::npos);
      } else {
        EXPECT_NE(run.out.find(std::string("Boot loader found at ") + endpoint + " over " +
                               (udp ? "UDP" : "TCP")),
                  std::string::npos)
            << run.out;
        EXPECT_NE(run.out.find("  Bootloader V4.1\n  Application firmware V4.2\n"),
                  std::string::npos);
        EXPECT_NE(run.out.find("  MAC address 00.50.C2.12.34.56\n"), std::string::npos);
        EXPECT_NE(run.out.find("Size:    130000 bytes (508 blocks of 256)\n"), std::string::npos);
        EXPECT_NE(
            run.out.find("The firmware has been updated successfully. Starting new firmware...\n"),
            std::string::npos);
      }
      EXPECT_NE(run.err.find("WARNING : DO NOT UPLOAD A V4 FIRMWARE (*.ox4) INTO A V5 OSTRIX!"),
                std::string::npos);
      EXPECT_EQ(run.err.find("\033["), std::string::npos) << "no progress bar off a terminal";
    }
  }
}

// The third block is never acknowledged: nothing is sent after it, no start
// command, exit 4, and no claim of success.  Over TCP, and over UDP with
// --no-retry, it goes once; over UDP it is otherwise sent six times in all.
TEST_F(Flash, UnacknowledgedBlockAborts) {
  const std::string path = folder.Write("new.ox5", test::Pattern(5000));
  const std::vector<uint8_t> once = {kBootLengthCode, kBootBlockCode, kBootBlockCode,
                                     kBootBlockCode};
  std::vector<uint8_t> sixTimes = once;
  sixTimes.insert(sixTimes.end(), 5, kBootBlockCode);
  struct Case {
    const char* name;
    bool udp;
    bool noRetry;
    std::vector<uint8_t> codes;
  } cases[] = {
      {"tcp", false, false, once},
      {"udp --no-retry", true, true, once},
      {"udp, resent five times", true, false, sixTimes},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Serve(c.udp, [](sim::BootLoaderConfig& b) { b.silentAtOffset = 512; });
    std::vector<std::string> args = {"flash", path, "--bootloader", endpoint, "--yes", "--json"};
    if (c.noRetry) args.push_back("--no-retry");
    const Outcome run = RunPiped(args);
    EXPECT_EQ(run.exitCode, 4);
    EXPECT_NE(run.err.find("File transfer aborted: Communication error during transfer (block #3 "
                           "at offset 512 was not acknowledged; 2 of 20 blocks written)"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("partial image"), std::string::npos);
    EXPECT_NE(run.out.find("\"result\":\"block-failed\",\"blocks\":2,\"blockCount\":20"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("\"resends\":" + std::to_string(c.codes.size() - once.size()) +
                           ",\"failedBlock\":3,\"failedOffset\":512}"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(run.out.find("successfully"), std::string::npos);
    EXPECT_EQ(TransferCodes(), c.codes);
    EXPECT_FALSE(emulator.BootLoader().started);
  }
}

// A boot loader that answers over both transports is flashed over TCP.
TEST_F(Flash, BothTransportsAnsweringMeansTcp) {
  const Bytes file = test::Pattern(1000, 5);
  const std::string path = folder.Write("new.ox5", file);
  emulator.Stop();
  ASSERT_TRUE(test::StartBootLoader(emulator, kBootAddress, kTcpPort));
  emulator.ClearRequests();
  const Outcome run =
      RunPiped({"flash", path, "--bootloader",
                std::string(kBootHost) + ":" + std::to_string(kTcpPort), "--yes", "--json"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("\"transport\":\"tcp\""), std::string::npos) << run.out;
  for (const auto& r : emulator.RequestsTo(kBootAddress)) {
    if (r.transport == sim::Transport::Udp) {
      const Bytes probe = {0xFF, 0xFF, 0x45, 0x44, kBootDiscoverCode};
      EXPECT_TRUE(r.bytes == probe) << "over UDP only the discovery probe";
    }
  }
  EXPECT_TRUE(emulator.BootLoader().Image() == file);
  EXPECT_TRUE(emulator.BootLoader().started);
}

// Refusals: each ends with its exit code and its text, and no transfer
// request reaches the boot loader.  With --json the last line on stdout is
// the result, failures included.  The file is checked before the boot loader
// is looked for: a wrong file is said as such even where none answers.
TEST_F(Flash, RefusalsSendNothing) {
  const std::string good = folder.Write("good.ox5", test::Pattern(300));
  const std::string empty = folder.Write("empty.ox5", {});
  const std::string large = folder.Write("large.ox5", Bytes(131073, 1));
  const std::string missing = folder.Path() + "/missing.ox5";
  const std::string directory = folder.Path();
  const auto version2 = [](sim::BootLoaderConfig& b) { b.versionMajor = 2; };
  const auto silent = [](sim::BootLoaderConfig& b) { b.udp = b.tcp = false; };
  struct Case {
    const char* name;
    bool udp;
    std::function<void(sim::BootLoaderConfig&)> adjust;
    std::vector<std::string> args;  // after FILE and --bootloader
    std::string file;
    std::string endpoint;  // empty: the boot loader's
    int exitCode;
    std::string text;
    const char* result;  // the --json result line's
    bool asked;          // a request reached the boot loader
    // clang-format off
  } cases[] = {
      {"version 2 over udp", true, version2, {"--yes"}, good, "", 3,
       "Ostrix V1 / V2 found\nThis version of Ostrix Editor only supports V4 or V5 models\n"
       "Firmware can not be updated with this version of Ostrix Editor", "not-uploadable", true},
      {"version 1 over tcp", false, [](sim::BootLoaderConfig& b) { b.versionMajor = 9; }, {"--yes"},
       good, "", 3, "Ostrix V1 / V2 found", "not-uploadable", true},
      {"missing file", true, nullptr, {"--yes"}, missing, "", 3, "missing.ox5: File not found",
       "file-refused", false},
      {"missing file, no boot loader", true, silent, {"--yes"}, missing, "", 3,
       "missing.ox5: File not found", "file-refused", false},
      {"a folder", true, silent, {"--yes"}, directory, "", 3,
       directory + ": it is a folder, not a file", "file-refused", false},
      {"empty file", true, nullptr, {"--yes"}, empty, "", 3,
       "File is empty. No data to load in the Ostrix", "file-refused", false},
      {"file too large", true, silent, {"--yes"}, large, "", 3,
       "large.ox5: File size exceeds Editor capabilities: 131073 bytes, and an image holds at most "
       "131072", "file-refused", false},
      {"no terminal and no --yes", true, nullptr, {}, good, "", 3, "add --yes", "not-confirmed", true},
      {"nothing answers", true, silent, {"--yes"}, good, "", 2,
       "No Ostrix found in 'Bootloader' mode on the network.\n", "no-boot-loader", false},
      {"a colon and no port", true, nullptr, {"--yes"}, good, "127.0.16.1:", 1, "is not an address",
       "usage", false},
      {"an address out of range", true, nullptr, {"--yes"}, good, "127.0.16.256", 1,
       "is not an address", "usage", false},
  };
  // clang-format on
  for (const auto& c : cases) {
    for (const bool json : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (json ? " --json" : ""));
      Serve(c.udp, c.adjust);
      std::vector<std::string> args = {"flash", c.file, "--bootloader",
                                       c.endpoint.empty() ? endpoint : c.endpoint};
      args.insert(args.end(), c.args.begin(), c.args.end());
      if (json) args.push_back("--json");
      const Outcome run = RunPiped(args);
      EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
      EXPECT_NE(run.err.find(c.text), std::string::npos) << run.err;
      EXPECT_TRUE(TransferCodes().empty());
      EXPECT_EQ(!test::BootRequests(emulator, kBootAddress).empty(), c.asked);
      if (!json) continue;
      ASSERT_FALSE(run.out.empty());
      const size_t lastLine = run.out.rfind('\n', run.out.size() - 2);
      const auto result = nlohmann::json::parse(
          run.out.substr(lastLine == std::string::npos ? 0 : lastLine + 1), nullptr, false);
      EXPECT_EQ(result.value("event", ""), "result") << run.out;
      EXPECT_EQ(result.value("result", ""), c.result) << run.out;
      EXPECT_EQ(result.value("blocks", -1), 0) << run.out;
      EXPECT_NE(run.err.find(result.value("message", "?")), std::string::npos) << run.out;
    }
  }
}

// Standard input on a terminal but standard error not: the question would go
// where nobody sees it, so it is not asked and nothing is sent.
TEST_F(Flash, NoQuestionWhereNobodySeesIt) {
  const std::string path = folder.Write("abc.ox5", {'a', 'b', 'c'});
  Serve(true);
  const Outcome run = RunOnTerminal({"flash", path, "--bootloader", endpoint}, nullptr, true);
  EXPECT_EQ(run.exitCode, 3) << run.out << run.err;
  EXPECT_NE(run.err.find("nothing was sent: add --yes to write without a question when the input "
                         "or the error output is not a terminal"),
            std::string::npos)
      << run.err;
  EXPECT_EQ((run.out + run.err).find("[y/N]"), std::string::npos);
  EXPECT_TRUE(TransferCodes().empty());
}

// On a terminal the command names the file, its size and SHA-256, then asks;
// only a yes sends anything, and the progress bar is drawn.
TEST_F(Flash, AsksOnATerminal) {
  const std::string path = folder.Write("abc.ox5", {'a', 'b', 'c'});
  for (const char* answer : {"n\n", "y\n"}) {
    SCOPED_TRACE(answer);
    Serve(true);
    bool asked = false;
    const Outcome run = RunOnTerminal({"flash", path, "--bootloader", endpoint},
                                      [&](const std::string& out, int terminal, pid_t) {
                                        if (asked || out.find("[y/N] ") == std::string::npos)
                                          return false;
                                        asked = true;
                                        EXPECT_EQ(write(terminal, answer, 2), 2);
                                        return false;
                                      });
    EXPECT_TRUE(asked) << run.out;
    const size_t question = run.out.find("Write this image to the Ostrix at 127.0.16.1:61173?");
    const size_t sha =
        run.out.find("SHA-256: ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    ASSERT_NE(sha, std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Size:    3 bytes (1 block of 256)"), std::string::npos);
    EXPECT_LT(sha, question);
    if (answer[0] == 'n') {
      EXPECT_EQ(run.exitCode, 3);
      EXPECT_NE(run.out.find("nothing was sent"), std::string::npos);
      EXPECT_TRUE(TransferCodes().empty());
    } else {
      EXPECT_EQ(run.exitCode, 0) << run.out;
      EXPECT_NE(run.out.find("] 100%  1/1 blocks  3/3 bytes"), std::string::npos) << run.out;
      EXPECT_TRUE(emulator.BootLoader().Image() == Bytes({'a', 'b', 'c'}));
      EXPECT_TRUE(emulator.BootLoader().started);
    }
  }
}

// Ctrl+C during a paced transfer: the block being sent is finished, nothing
// follows it, the link is closed and the user is told the box holds a
// partial image.  The stop comes within one block's time: at most the block
// under way reaches the box after the signal, and the program ends within a
// block period and a reply time (room for a slow machine).
TEST_F(Flash, InterruptStopsAfterTheCurrentBlock) {
  const std::string path = folder.Write("new.ox5", test::Pattern(40 * 256));
  Serve(false);
  bool interrupted = false;
  int blocksAtSignal = -1;
  std::chrono::steady_clock::time_point signalled;
  const Outcome run =
      RunPiped({"flash", path, "--bootloader", endpoint, "--yes", "--paced", "--json"},
               [&](const std::string& out, int, pid_t pid) {
                 if (interrupted || out.find("\"percent\":10,") == std::string::npos) return false;
                 interrupted = true;
                 blocksAtSignal = emulator.BootLoader().blocksReceived;
                 signalled = std::chrono::steady_clock::now();
                 kill(pid, SIGINT);
                 return false;
               });
  const auto stopTook = std::chrono::steady_clock::now() - signalled;
  ASSERT_TRUE(interrupted);
  EXPECT_EQ(run.exitCode, 4);
  EXPECT_NE(run.err.find("File transfer stopped"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("The Ostrix holds a partial image"), std::string::npos);
  EXPECT_NE(run.out.find("\"result\":\"stopped\""), std::string::npos);

  const auto state = emulator.BootLoader();
  EXPECT_FALSE(state.started);
  EXPECT_GE(state.blocksReceived, 4);
  EXPECT_LE(state.blocksReceived, blocksAtSignal + 1) << "blocks went after the stop";
  EXPECT_LT(stopTook, std::chrono::milliseconds(kPacedBlockMs + kBootReplyCount))
      << "the stop came late";
  EXPECT_EQ(static_cast<int>(state.blocks.size()), state.blocksReceived)
      << "every block sent was acknowledged";
  const auto codes = TransferCodes();
  EXPECT_EQ(codes.back(), kBootBlockCode);
}

// A reader of the JSON lines that goes away mid-transfer does not cut the
// transfer short: the whole image still goes and is started.
TEST_F(Flash, ClosedOutputDoesNotCutTheTransfer) {
  const Bytes file = test::Pattern(20 * 256, 7);
  const std::string path = folder.Write("new.ox5", file);
  Serve(true);
  bool closed = false;
  const Outcome run =
      RunPiped({"flash", path, "--bootloader", endpoint, "--yes", "--paced", "--json"},
               [&](const std::string& out, int, pid_t) {
                 closed = out.find("\"percent\":10,") != std::string::npos;
                 return closed;
               });
  ASSERT_TRUE(closed);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(emulator.BootLoader().Image() == file);
  EXPECT_TRUE(emulator.BootLoader().started);
}

// A child's sanitizer report fails the test, whatever its exit code (a
// usage error exits 1, as a sanitizer does by default), and the children
// are given exit codes of the sanitizers' own.
TEST(ChildRuns, SanitizerReportFailsTheTest) {
  struct Case {
    const char* name;
    std::string output;
    std::string report;
  } cases[] = {
      {"address", "==12==ERROR: AddressSanitizer: heap-use-after-free on 0x6\n#0 main\n",
       "==12==ERROR: AddressSanitizer: heap-use-after-free on 0x6"},
      {"undefined", "ostrixctl: usage\ncli/a.cpp:3:5: runtime error: signed integer overflow\n",
       "cli/a.cpp:3:5: runtime error: signed integer overflow"},
      {"leak", "==9==ERROR: LeakSanitizer: detected memory leaks",
       "==9==ERROR: LeakSanitizer: "
       "detected memory leaks"},
      {"thread", "WARNING: ThreadSanitizer: data race (pid=4)\n",
       "WARNING: ThreadSanitizer: data race (pid=4)"},
      {"an ordinary failure", "ostrixctl: 'x' is not an address\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(test::SanitizerReport(c.output), c.report);
  }
  // A child that reports and exits 1, as a usage error does: the run fails.
  EXPECT_NONFATAL_FAILURE(
      test::RunProgram("/bin/sh",
                       {"-c", "echo 'x.cpp:1:2: runtime error: null pointer' >&2; exit 1"}),
      "the child printed a sanitizer report");
  const test::Outcome env =
      test::RunProgram("/bin/sh", {"-c", "echo \"$ASAN_OPTIONS|$UBSAN_OPTIONS\""});
  EXPECT_NE(env.out.find("exitcode=86|"), std::string::npos) << env.out;
  EXPECT_NE(env.out.find("exitcode=87\n"), std::string::npos) << env.out;
}

}  // namespace
