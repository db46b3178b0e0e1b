// The parameter document as JSON: a box's identity and settings, versioned
// with "format": 2 (see docs/ostrixctl-json.md), and back.  Documents of
// format 1 (the same groups under their former keys) still read.  Both ways
// are loops over the group table (protocol/model/parameter_groups.h).
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "protocol/model/app_types.h"
#include "protocol/model/identity_codec.h"
#include "protocol/model/names.h"
#include "protocol/model/parameter_rules.h"
#include "protocol/model/parameters.h"
#include "protocol/wire/codes.h"
#include "protocol/wire/results.h"

namespace ostrix {

constexpr int kDocumentFormat = 2;
// The format of the documents and backups of earlier releases: the groups'
// former keys ("readback", "artnet", "slots", "serial", "midi", "endpoints").
constexpr int kFormerDocumentFormat = 1;

// {"dmx": {...}, "ioSlots": [...], ...}: the groups present in `settings`.
nlohmann::ordered_json SettingsJson(const BoxRecord& box, const BoxSettings& settings);

// {"format": 2, "box": identity and network, "parameters": SettingsJson}.
nlohmann::ordered_json DocumentJson(const BoxRecord& box, const BoxSettings& settings);

// What is wrong with a document is an Outcome of Cause::NotADocument whose
// text says where and what ("parameters.dmx.universeIn: ...", or what alone
// for the document as a whole).

// Parses a document's text and checks its "format" (1 or 2).
// Cause::NotADocument when it fails.
Outcome ParseDocument(const std::string& text, nlohmann::ordered_json& document);

// The "format" of a parsed document; kDocumentFormat when it has none.
int DocumentFormat(const nlohmann::ordered_json& document);

// The settings of a document's "parameters" (absent: no group), under the
// keys of the document's format.  Every key of a group is required (a
// group's "module" and a serial port's "baudDivisor" excepted); unknown keys
// and wrong kinds of value are errors.  Values are taken as they stand: their
// ranges are the rules' business.  Cause::NotADocument
// ("parameters.dmx.universeIn: ...") when it fails.
Outcome SettingsOfDocument(const nlohmann::ordered_json& document, BoxSettings& settings);

// How a document's group is named in messages: the group ("readback"), and
// for a list the key of an element's number ("slot") and the name of an
// element ("slot 2").  False for a key that is no group of `format`.
struct GroupNames {
  std::string where;
  const char* elementKey = nullptr;
  std::string (*elementWhere)(int index) = nullptr;
};
bool GroupOfKey(const std::string& key, int format, GroupNames& names);

// Why a document cannot go into `box`: "the document is for a 'A' (type 1),
// the box is a 'B' (type 2)"; "" when the document names the box's type or
// none.
std::string DocumentTypeRefusal(const nlohmann::ordered_json& document, const BoxRecord& box);

// A document checked against the box it is to be written into: refused
// outright when it is for another application type, else its settings
// checked with the editors' rules (repairs applied to `settings`).
struct DocumentCheck {
  std::string typeRefusal;          // DocumentTypeRefusal, or ""
  std::vector<RuleNotice> notices;  // the rules' refusals and warnings
  bool accepted = false;
};
DocumentCheck CheckDocumentForBox(const nlohmann::ordered_json& document, const BoxRecord& box,
                                  BoxSettings& settings);

}  // namespace ostrix
