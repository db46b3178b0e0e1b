// Runs the ostrixctl program as a user would: a child process with its
// arguments, standard input from a text, and its exit code, standard output
// and standard error collected.  A run that outlives its time limit is
// killed and reported as a failure instead of hanging the test.  A child
// that printed a sanitizer report fails the test whatever its exit code, and
// the sanitizers exit with codes of their own (kAsanExitCode,
// kUbsanExitCode) rather than the 1 a usage error also gives.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace ostrix::test {

struct Outcome {
  int exitCode = -1;  // -1 when killed or not started
  std::string out, err;
  bool timedOut = false;
  // Standard output as JSON (null when it is not JSON).
  nlohmann::ordered_json Json() const;
};

// Exit codes the sanitizers are given in a child.
constexpr int kAsanExitCode = 86;
constexpr int kUbsanExitCode = 87;

// Called in the test once the child runs, with its PID (to signal it); it
// returns before the child is waited for.
using WhileRunning = std::function<void(int pid)>;

Outcome RunOstrixctl(const std::vector<std::string>& arguments, const std::string& input = "",
                     int limitSeconds = 120, const WhileRunning& whileRunning = {});
// The same for any program.
Outcome RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                   const std::string& input = "", int limitSeconds = 120,
                   const WhileRunning& whileRunning = {});

// This process's environment for a child, with the exit codes above added
// to ASAN_OPTIONS and UBSAN_OPTIONS (after what they held, so that they
// win).  Built before the fork: the child only passes it to execve.
std::vector<std::string> ChildEnvironment();
// The first line of a sanitizer report in a child's output (AddressSanitizer,
// LeakSanitizer, UndefinedBehaviorSanitizer, ThreadSanitizer), or "".
std::string SanitizerReport(const std::string& output);
// Fails the running test when `output` holds a sanitizer report.
void ExpectNoSanitizerReport(const std::string& output);

// Everything a failing check should show about a run.
std::string Describe(const Outcome& outcome);

}  // namespace ostrix::test
