#include "cli/option_checks.h"

#include <algorithm>

#include <CLI/CLI.hpp>

namespace ostrix::cli {

namespace {

std::string Refusal(const std::string& text, const std::string& allowed) {
  return "'" + text + "' is not allowed: " + allowed;
}

// The value of a whole number written in decimal; false for anything else,
// a number out of long long's range included.
bool ParseWholeNumber(const std::string& text, long long& value) {
  const bool negative = !text.empty() && text[0] == '-';
  const std::string digits = negative ? text.substr(1) : text;
  if (digits.empty() || digits.size() > 18 ||
      digits.find_first_not_of("0123456789") != std::string::npos)
    return false;
  value = std::stoll(digits);
  if (negative) value = -value;
  return true;
}

// The command a user typed, down to its last subcommand: "ostrixctl watch
// dmx".  `command` is the top one, which reports every failure.
std::string CommandPath(const CLI::App* command) {
  std::string path = command->get_name();
  for (std::vector<CLI::App*> parsed = command->get_subcommands(); !parsed.empty();
       parsed = parsed.back()->get_subcommands()) {
    path += " " + parsed.back()->get_name();
  }
  return path;
}

}  // namespace

std::string WholeNumberRefusal(const std::string& text, long long lowest, long long highest,
                               const std::string& allowed) {
  long long value = 0;
  if (!ParseWholeNumber(text, value) || value < lowest || value > highest)
    return Refusal(text, allowed);
  return "";
}

std::string OneOfRefusal(const std::string& text, const std::vector<long long>& values,
                         const std::string& allowed) {
  long long value = 0;
  if (!ParseWholeNumber(text, value) ||
      std::find(values.begin(), values.end(), value) == values.end())
    return Refusal(text, allowed);
  return "";
}

CLI::Validator WholeNumber(long long lowest, long long highest, const std::string& allowed) {
  return CLI::Validator(
      [lowest, highest, allowed](std::string& text) {
        return WholeNumberRefusal(text, lowest, highest, allowed);
      },
      "");
}

CLI::Validator OneOf(const std::vector<long long>& values, const std::string& allowed) {
  return CLI::Validator(
      [values, allowed](std::string& text) { return OneOfRefusal(text, values, allowed); }, "");
}

std::string ParseFailureText(const CLI::App* command, const CLI::Error& error) {
  return "ostrixctl: " + std::string(error.what()) + "\n'" + CommandPath(command) +
         " --help' describes its arguments and options.\n";
}

}  // namespace ostrix::cli
