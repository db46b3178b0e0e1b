// Runs the ostrixctl program as a user would: a child process with its
// arguments, standard input from a text, and its exit code, standard output
// and standard error collected.  A run that outlives its time limit is
// killed and reported as a failure instead of hanging the test.
#pragma once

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

Outcome RunOstrixctl(const std::vector<std::string>& arguments, const std::string& input = "",
                     int limitSeconds = 120);

// Everything a failing check should show about a run.
std::string Describe(const Outcome& outcome);

}  // namespace ostrix::test
