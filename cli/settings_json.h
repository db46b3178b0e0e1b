// The parameter document as JSON: a box's identity and settings, versioned
// with "format": 1 (see docs/ostrixctl-json.md), and back.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "protocol/box_table.h"
#include "protocol/parameters.h"

namespace ostrix::cli {

constexpr int kDocumentFormat = 1;

// {"dmx": {...}, "slots": [...], ...}: the groups present in `settings`.
nlohmann::ordered_json SettingsJson(const BoxRecord& box, const BoxSettings& settings);

// {"format": 1, "box": identity and network, "parameters": SettingsJson}.
nlohmann::ordered_json DocumentJson(const BoxRecord& box, const BoxSettings& settings);

// What is wrong with a document: where ("parameters.dmx.universeIn") and what.
struct DocumentError {
  std::string where;
  std::string what;
  std::string Text() const { return where.empty() ? what : where + ": " + what; }
};

// Parses a document's text and checks its "format".
bool ParseDocument(const std::string& text, nlohmann::ordered_json& document, DocumentError& error);

// The settings of a document's "parameters" (absent: no group).  Every key
// of a group is required (a group's "module" and a serial port's
// "baudDivisor" excepted); unknown keys and wrong kinds of value are errors.
// Values are taken as they stand: their ranges are the rules' business.
bool SettingsOfDocument(const nlohmann::ordered_json& document, BoxSettings& settings,
                        DocumentError& error);

}  // namespace ostrix::cli
