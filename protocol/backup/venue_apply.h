// One settings document applied to many boxes: the fields chosen from it,
// numbering for the fields that must differ from box to box, and per box the
// settings to write (only the elements that change) with the changes to show
// first.  Pure functions: the front ends read the boxes, run the venue
// checks on the result and write through the loops of box_loops.h.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "protocol/commands/box_table.h"
#include "protocol/document/settings_document.h"
#include "protocol/model/parameters.h"
#include "protocol/wire/results.h"

namespace ostrix {

// A field numbered from box to box, in address order: a text from a pattern
// ("Stage {n:02}" gives Stage 01, Stage 02, ...; {p} is the element's number
// in a list group), or a number from a start and a step ("1+1").
struct Numbering {
  std::string group, field;  // document keys: "midiDevice", "nodeName"
  bool pattern = false;
  std::string text;  // the pattern
  long long start = 0, step = 1;
};

// "GROUP.FIELD=PATTERN|START[+STEP]".  False with `error` when refused.
bool ParseNumbering(const std::string& text, Numbering& numbering, std::string& error);

// The value of numbering `n` for the box of ordinal `box` (0-based) and the
// element of number `element` (1-based).
nlohmann::ordered_json NumberedValue(const Numbering& numbering, long long box, int element);

// The fields a document applies, under the current group keys (a document of
// format 1 translated): {"dmx": {"universeIn": 3}, "rtpPorts": [{"port": 1,
// "sessionName": "A"}]}.  `only` ("dmx.universeIn", "rtpPorts.sessionName",
// or a whole group "dmx") keeps those alone; empty keeps every field.
// Cause::NotADocument when the document's parameters are malformed,
// Cause::Refused when `only` names a field the document does not hold; the
// text says where ("parameters.dmx: an object is expected", "--only: ...").
Outcome FieldsToApply(const nlohmann::ordered_json& document, const std::vector<std::string>& only,
                      nlohmann::ordered_json& fields);

// Why the fields and numbering cannot go into a box of this type, naming the
// first field it does not have ("parameters.midiDevice.fullMtc: a MIDI Node
// (UDP) (type 2) has no such field"); "" when they can.
std::string FieldsRefusal(const BoxRecord& box, const nlohmann::ordered_json& fields,
                          const std::vector<Numbering>& numbering);

// The boxes an apply goes to, as indices into `boxes` in their order: those of
// the document's application type ("box"."type"), or, when it names none,
// every box whose type has all the fields.  `refusal` is set ("ADDRESS:
// FieldsRefusal") when a box of the document's type lacks a field; `targets`
// is empty when no box fits.
void ChooseApplyTargets(const std::vector<BoxRecord>& boxes, const nlohmann::ordered_json& document,
                        const nlohmann::ordered_json& fields,
                        const std::vector<Numbering>& numbering, std::vector<size_t>& targets,
                        std::string& refusal);

// "no box of type 1 (DMX Node) answered", or "no box has every field of
// the document".
std::string NoTargetText(const nlohmann::ordered_json& document);

// One box of an apply: its settings now and after, the elements that change
// (the settings to write), and the changes [{what, backup: new, now: old}] as
// Changes() gives them.
struct ApplyPlan {
  BoxSettings after, toWrite;
  nlohmann::ordered_json changes = nlohmann::ordered_json::array();
};

// The fields and the box's `ordinal` numbering over its current settings.
// Cause::NotADocument when a value is of the wrong kind (SettingsOfDocument's
// text), Cause::Refused when the box lacks an element of the fields or the
// editors' rules refuse a value ("where: " and their text).
Outcome PlanApply(const BoxRecord& box, const BoxSettings& current,
                  const nlohmann::ordered_json& fields, const std::vector<Numbering>& numbering,
                  long long ordinal, ApplyPlan& plan);

}  // namespace ostrix
