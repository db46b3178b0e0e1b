// The venue as one system: checks across the boxes of a network that no
// single editor can make (two boxes sending into one universe, a peer that
// points elsewhere, a gateway outside its subnet, ...).  Pure functions over
// the boxes' identities and settings, whether read from the boxes or from a
// backup folder; nothing here reads or writes a box.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "protocol/model/field_labels.h"
#include "protocol/model/identity_codec.h"
#include "protocol/model/parameters.h"

namespace ostrix {

// One box of a venue: its identity and network settings, and its settings
// when they could be read (a box whose settings are unknown still takes part
// in the checks of identities and network settings).
struct VenueBox {
  BoxRecord box;
  bool read = false;
  BoxSettings settings;
};

enum class Severity { kProblem, kWarning, kNote };

// "problem", "warning", "note".
const char* SeverityName(Severity severity);

// A box a finding concerns, and the value in question: `group` is a settings
// group's document key ("dmx", "midiDevice", "rtpPorts", ...), or "network"
// and "box" for the network settings and the identity; `element` the 0-based
// element of a list group (-1 otherwise); `field` the document's key.
struct FindingPlace {
  size_t box = 0;  // index into the venue
  std::string group, field;
  int element = -1;
};

// A text built from parts, to be shown whole in a window's language: `format`
// (marked for the windows' catalogs) with a %s for each part, in order; a part
// is a phrase of its own, or a name, an address or a number (`words` false),
// shown as it is.
struct Phrase {
  std::string format;
  std::vector<Phrase> parts;
  bool words = true;
};
// A name, an address or a number as a part.
Phrase Verbatim(std::string text);
// The phrase's text: English without `lookup`, through it in a window's
// language (each format looked up before its parts go in).
std::string PhraseText(const Phrase& phrase, const LabelLookup& lookup = {});

struct Finding {
  Severity severity = Severity::kNote;
  std::string rule;  // "shared-universe", ...
  std::vector<FindingPlace> places;
  std::string text;  // what is wrong and what would fix it (PhraseText(phrase))
  Phrase phrase;     // the same, for a window's language
};

// Every finding over the venue: problems first, then warnings, then notes;
// within a severity by rule, then by the first box concerned.
std::vector<Finding> CheckVenue(const std::vector<VenueBox>& venue);

// The problems of `after` that `before` does not have (the same venue, some
// boxes' settings changed): what a write would make.  A problem of `before`
// by the same rule on the same places, or on more of them, is not made.
std::vector<Finding> ProblemsMadeBy(const std::vector<VenueBox>& before,
                                    const std::vector<VenueBox>& after);

// The rules' names, in the order of their findings within a severity.
std::vector<std::string> VenueRuleNames();

struct FindingCounts {
  size_t problems = 0, warnings = 0, notes = 0;
  size_t Total() const { return problems + warnings + notes; }
};
FindingCounts CountFindings(const std::vector<Finding>& findings);

// "2 problems, 1 warning" (kinds with none left out; "no findings" for none).
std::string CountsText(const FindingCounts& counts);

// How a box is named in the findings: its address as found, "127.0.0.100".
std::string VenueBoxName(const VenueBox& box);

// "dmx.universeIn", "port 1.sessionName", "network.gateway", as the rules
// and `diff` name values.
std::string PlaceText(const FindingPlace& place);

}  // namespace ostrix
