/*
 * Runs a program, normally the ostrixctl binary, as a child process with its standard input fed
 * from a temporary file and its standard output and error captured into two more. The child's
 * environment is the test's own, with the sanitizer exit codes added, and the parent polls it
 * until it exits or a deadline passes, killing it then. The captured text, exit code and timeout
 * flag come back in an Outcome, and every run is checked for a sanitizer report on standard error.
 */
#include "tests/cli/run_ostrixctl.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>
#include <utility>

namespace ostrix::test {

namespace {

// A temporary file, removed when the object goes.
struct TempFile {
  // Stays "/tmp/ostrixctl-test-XXXXXX" with fd -1 when mkstemp fails, so RunProgram checks fd
  // before any use.
  std::string path;
  int fd = -1;
  TempFile() {
    char name[] = "/tmp/ostrixctl-test-XXXXXX";
    fd = mkstemp(name);
    path = name;
  }
  ~TempFile() {
    if (fd >= 0) close(fd);
    unlink(path.c_str());
  }
  std::string Read() const {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
};

}  // namespace

nlohmann::ordered_json Outcome::Json() const {
  // Parses without exceptions: output that is not JSON gives a discarded value for the caller to
  // test, not a throw.
  return nlohmann::ordered_json::parse(out, nullptr, false);
}

// The child gets a copy of this process's environment with exitcode=N appended to ASAN_OPTIONS and
// UBSAN_OPTIONS, each created when absent; "ASAN_OPTIONS=detect_leaks=1" becomes
// "ASAN_OPTIONS=detect_leaks=1:exitcode=N", while a missing one becomes "ASAN_OPTIONS=exitcode=N".
std::vector<std::string> ChildEnvironment() {
  const std::pair<std::string, int> codes[] = {{"ASAN_OPTIONS=", kAsanExitCode},
                                               {"UBSAN_OPTIONS=", kUbsanExitCode}};
  std::vector<std::string> out;
  for (char** e = environ; e && *e; ++e) out.emplace_back(*e);
  for (const auto& [prefix, code] : codes) {
    auto held = std::find_if(out.begin(), out.end(),
                             [&](const std::string& v) { return v.rfind(prefix, 0) == 0; });
    if (held == out.end()) held = out.insert(out.end(), prefix);
    // A colon is added only when the variable already holds options, so an empty value gets no
    // leading separator.
    if (held->size() > prefix.size()) *held += ":";
    *held += "exitcode=" + std::to_string(code);
  }
  return out;
}

// Returns the whole line holding the earliest of the marks, or "" when none appears; on a last
// line with no newline, the npos length takes the rest of the text.
std::string SanitizerReport(const std::string& output) {
  static const char* const kMarks[] = {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer",
                                       "runtime error:", "WARNING: ThreadSanitizer",
                                       "ERROR: ThreadSanitizer"};
  size_t first = std::string::npos;
  for (const char* mark : kMarks) first = std::min(first, output.find(mark));
  if (first == std::string::npos) return "";
  const size_t begin = output.rfind('\n', first);
  const size_t from = begin == std::string::npos ? 0 : begin + 1;
  return output.substr(from, output.find('\n', first) - from);
}

void ExpectNoSanitizerReport(const std::string& output) {
  const std::string report = SanitizerReport(output);
  EXPECT_EQ(report, "") << "the child printed a sanitizer report:\n" << output;
}

Outcome RunOstrixctl(const std::vector<std::string>& arguments, const std::string& input,
                     int limitSeconds, const WhileRunning& whileRunning) {
  return RunProgram(OSTRIXCTL_PATH, arguments, input, limitSeconds, whileRunning);
}

Outcome RunProgram(const std::string& programPath, const std::vector<std::string>& arguments,
                   const std::string& input, int limitSeconds, const WhileRunning& whileRunning) {
  Outcome outcome;
  TempFile in, out, err;
  // A temporary file that could not be made, or input that was not written in full, gives the
  // default Outcome with nothing run.
  if (in.fd < 0 || out.fd < 0 || err.fd < 0) return outcome;
  if (write(in.fd, input.data(), input.size()) != static_cast<ssize_t>(input.size())) {
    return outcome;
  }
  // The child shares this file offset through dup2, so without the rewind it would read from the
  // end and see no input.
  lseek(in.fd, 0, SEEK_SET);

  std::vector<char*> argv;
  std::string program = programPath;
  argv.push_back(program.data());
  // execve takes non-const char pointers, so the arguments, the program path and the environment
  // are held in local strings that outlive the exec.
  std::vector<std::string> copies = arguments;
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment = ChildEnvironment();
  std::vector<char*> envp;
  for (std::string& v : environment) envp.push_back(v.data());
  envp.push_back(nullptr);

  const pid_t pid = fork();
  if (pid < 0) return outcome;
  if (pid == 0) {
    dup2(in.fd, STDIN_FILENO);
    dup2(out.fd, STDOUT_FILENO);
    dup2(err.fd, STDERR_FILENO);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  // The deadline starts before the callback, so time spent in whileRunning counts against
  // limitSeconds.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limitSeconds);
  if (whileRunning) whileRunning(pid);
  int status = 0;
  // Polls every 5 ms; on timeout the child is killed and reaped so no zombie remains.
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);  // our own child, by its PID
      waitpid(pid, &status, 0);
      outcome.timedOut = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  outcome.out = out.Read();
  outcome.err = err.Read();
  // A child ended by a signal, or killed at the deadline, leaves exitCode at its default.
  if (!outcome.timedOut && WIFEXITED(status)) outcome.exitCode = WEXITSTATUS(status);
  ExpectNoSanitizerReport(outcome.err);
  return outcome;
}

std::string Describe(const Outcome& o) {
  return "exit " + std::to_string(o.exitCode) + (o.timedOut ? " (killed: took too long)" : "") +
         "\n--- stdout\n" + o.out + "--- stderr\n" + o.err;
}

}  // namespace ostrix::test
