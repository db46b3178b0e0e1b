// Number options checked as the command line says it: a value that is not
// allowed is refused with the option, the value as typed and what is allowed
// ("--count: '-1' is not allowed: a whole number of polls, 0 or more").
#pragma once

#include <string>
#include <vector>

namespace CLI {
class App;
class Error;
class Validator;
}  // namespace CLI

namespace ostrix::cli {

// The refusal of `text` for a whole number from `lowest` to `highest`, or ""
// when it is one.  Only decimal digits, with a leading '-' for a negative.
std::string WholeNumberRefusal(const std::string& text, long long lowest, long long highest,
                               const std::string& allowed);
// The refusal of `text` for one of `values`, or "".
std::string OneOfRefusal(const std::string& text, const std::vector<long long>& values,
                         const std::string& allowed);

// The same as checks on an option; `allowed` is said after "is not allowed: ".
CLI::Validator WholeNumber(long long lowest, long long highest, const std::string& allowed);
CLI::Validator OneOf(const std::vector<long long>& values, const std::string& allowed);

// How the parser's failures are printed: "ostrixctl: <what>" and where the
// command's help is.  Set on the top command before its subcommands are
// added (they take it over).
std::string ParseFailureText(const CLI::App* command, const CLI::Error& error);

}  // namespace ostrix::cli
