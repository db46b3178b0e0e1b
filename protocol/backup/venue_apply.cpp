/*
 * Turns one settings document into per-box writes. FieldsToApply reads the document's
 * "parameters", maps each group key to its current key through FindGroup and trims the groups by
 * --only. FieldsRefusal and ChooseApplyTargets test those fields against each box's layout.
 * PlanApply lays the fields and any numbering over the box's current settings JSON, reads the
 * result back into settings, keeps only the groups or elements whose JSON changed and runs the
 * rules on them. What is known of a group comes from ForEachGroup, with a KeyCollector walking
 * that group's Fields on default settings.
 */
#include "protocol/backup/venue_apply.h"

#include <algorithm>
#include <cstdio>
#include <regex>

#include "protocol/backup/backup_folder.h"
#include "protocol/model/names.h"
#include "protocol/model/parameter_groups.h"
#include "protocol/model/parameter_rules.h"
#include "protocol/wire/address_text.h"

namespace ostrix {

namespace {

using Json = nlohmann::ordered_json;

// The document keys of a group's fields, as a type's layout has them.
struct KeyCollector {
  // When false, TimecodeFlag fields stay out of `keys`, so Has reports them missing; FindGroup
  // sets this from the layout before Fields runs.
  bool timecode = false;
  // The element-number key of a list group; it is kept apart from `keys`, so Has never finds it
  // and callers test it on its own.
  std::string indexKey;
  std::vector<std::string> keys;
  void Index(const char* k, const int&) { indexKey = k; }
  // Module adds no key; FieldsToApply erases "module" from the document first, since FieldsRefusal
  // would otherwise refuse it as an unknown field.
  void Module(const char*, int) {}
  template <typename T>
  void Choice(const char* k, const T&, const ChoiceList&) {
    keys.push_back(k);
  }
  void Number(const char* k, const long long&) { keys.push_back(k); }
  void OptionalNumber(const char* k, const long long&) { keys.push_back(k); }
  void Text(const char* k, const std::string&) { keys.push_back(k); }
  void TimecodeFlag(const char* k, const bool&) {
    if (timecode) keys.push_back(k);
  }
  void Pair(const char* k, const long long (&)[2]) { keys.push_back(k); }
  bool Has(const std::string& key) const {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
  }
};

// What the apply needs of a group, found by its key.
struct GroupInfo {
  std::string key;  // the current key
  bool list = false;
  int count = 0;  // in the layout
  KeyCollector fields;
  // Gives the text naming the element at a 0-based index; FieldsRefusal uses it in its messages.
  std::string (*where)(int index) = nullptr;
};

// Tries every group type and fills `info` from the first whose key matches. Documents of
// kFormerDocumentFormat are matched by kFormat1Key, all others by kKey, and `info.key` is always
// the current kKey, which is how old documents get translated. Returns false when no group
// matches.
bool FindGroup(const std::string& key, int format, const SettingsLayout& layout, GroupInfo& info) {
  bool found = false;
  ForEachGroup([&](auto g) {
    using G = decltype(g);
    const std::string named = format == kFormerDocumentFormat ? G::kFormat1Key : G::kKey;
    if (found || key != named) return;
    found = true;
    info.key = G::kKey;
    info.list = G::kList;
    info.count = G::Count(layout);
    info.fields.timecode = layout.midiKind == MidiDeviceKind::Timecode;
    // Only the keys that Fields reports matter here; the default values are never read.
    const typename G::Settings defaults{};
    G::Fields(info.fields, defaults);
    info.where = &WhereOfIndex<G>;
  });
  return found;
}

// For example "a MIDI Node (UDP) (type 2)", the form used in the refusal texts.
std::string TypeText(const BoxRecord& box) {
  return "a " + std::string(AppTypeName(box.appType)) + " (type " + std::to_string(box.appType) +
         ")";
}

// Keeps the members of `group` that `only` names ("g" keeps all of them).
bool KeepOnly(const std::string& key, Json& group, const std::vector<std::string>& only,
              const std::string& indexKey) {
  // Returns true with the group untouched when `only` is empty or names the whole group. Otherwise
  // each object is cut down to the index key and the fields named as "key.field". The return value
  // says whether any entry names a field of this group. With only = {"dmx.universeIn"}, "dmx"
  // shrinks to {"universeIn": 3} and is kept, while "rtpPorts" elements shrink to {"port": 1} and
  // the false return drops the group.
  if (only.empty() || std::count(only.begin(), only.end(), key)) return true;
  const auto keep = [&](Json& object) {
    Json kept = Json::object();
    for (auto& [k, v] : object.items()) {
      // The index key survives so that Overlay can still match each list element to the box's
      // element.
      if (k == indexKey || std::count(only.begin(), only.end(), key + "." + k)) kept[k] = v;
    }
    object = kept;
  };
  if (group.is_array()) {
    for (Json& element : group) keep(element);
  } else {
    keep(group);
  }
  return std::any_of(only.begin(), only.end(),
                     [&key](const std::string& o) { return o.rfind(key + ".", 0) == 0; });
}

// "where: what" (`what` alone without a where).
Outcome Refuse(Cause cause, const std::string& where, const std::string& what) {
  return Failure(cause, where.empty() ? what : where + ": " + what);
}

Outcome Malformed(const std::string& where, const std::string& what) {
  return Refuse(Cause::NotADocument, where, what);
}

// Each --only entry must name a group or a field the fields hold.
Outcome OnlyFound(const Json& fields, const std::vector<std::string>& only) {
  // Runs on the trimmed fields. The group is the text before the first dot and the field is the
  // rest. A field of a list group counts as found when any element holds it, so
  // "rtpPorts.sessionName" passes if one port has a sessionName.
  for (const std::string& o : only) {
    const std::string group = o.substr(0, o.find('.'));
    bool found = fields.contains(group);
    if (found && group != o) {
      const std::string field = o.substr(group.size() + 1);
      const Json& g = fields[group];
      found = g.is_array() ? std::any_of(g.begin(), g.end(),
                                         [&field](const Json& e) { return e.contains(field); })
                           : g.contains(field);
    }
    if (!found) return Refuse(Cause::Refused, "--only", o + " is not in the document");
  }
  return {};
}

}  // namespace

// The dot must come before the first '='. The group is what precedes the dot, and the field is
// what lies between the dot and the '='. The value is tried first as numbers: "10" gives start 10
// and step 1, and "1+-2" gives start 1 and step -2. Nine digits at most keeps stoll within range.
// Anything else is a pattern, and each {...} in it must be {n}, {n:0D} with D from 1 to 9, or {p}.
bool ParseNumbering(const std::string& text, Numbering& numbering, std::string& error) {
  static const std::regex kNumbers(R"((-?\d{1,9})(?:\+(-?\d{1,9}))?)");
  static const std::regex kPlaceholder(R"(\{[^}]*\})");
  static const std::regex kKnown(R"(\{(n(:0[1-9])?|p)\})");
  const size_t equals = text.find('=');
  const size_t dot = text.find('.');
  if (equals == std::string::npos || dot == std::string::npos || dot > equals) {
    error = "'" + text + "': GROUP.FIELD=PATTERN or GROUP.FIELD=START[+STEP] is expected";
    return false;
  }
  // Resets the fields so nothing from an earlier parse lingers in `numbering`.
  numbering = {};
  numbering.group = text.substr(0, dot);
  numbering.field = text.substr(dot + 1, equals - dot - 1);
  const std::string value = text.substr(equals + 1);
  std::smatch m;
  if (std::regex_match(value, m, kNumbers)) {
    numbering.start = std::stoll(m[1]);
    numbering.step = m[2].matched ? std::stoll(m[2]) : 1;
    return true;
  }
  numbering.pattern = true;
  numbering.text = value;
  for (std::sregex_iterator it(value.begin(), value.end(), kPlaceholder), end; it != end; ++it) {
    const std::string placeholder = it->str();
    if (!std::regex_match(placeholder, kKnown)) {
      error = "'" + text + "': " + placeholder + " is none of {n}, {n:02} (digits) or {p}";
      return false;
    }
  }
  // {p} alone varies only within a list, never from box to box.
  if (value.find("{n") == std::string::npos) {
    error = "'" + text + "': the pattern has no {n}, so every box would get the same value";
    return false;
  }
  return true;
}

// A number form gives start + step * box: with start 1, step 1 and box 2, the result is 3. A
// pattern has each placeholder replaced and the text around it copied: "Stage {n:02}" gives "Stage
// 01" for box 0 and "Stage 12" for box 11, and {p} gives `element`.
Json NumberedValue(const Numbering& numbering, long long box, int element) {
  if (!numbering.pattern) return numbering.start + numbering.step * box;
  static const std::regex kPlaceholder(R"(\{(n(?::0([1-9]))?|p)\})");
  std::string out;
  auto from = numbering.text.cbegin();
  for (std::sregex_iterator it(numbering.text.begin(), numbering.text.end(), kPlaceholder), end;
       it != end; ++it) {
    out.append(from, (*it)[0].first);
    char digits[32];
    if ((*it)[1] == "p") {
      std::snprintf(digits, sizeof digits, "%d", element);
    } else {
      const int width = (*it)[2].matched ? std::stoi((*it)[2]) : 0;
      // A width of 0 means no padding; {n} is the 1-based box number.
      std::snprintf(digits, sizeof digits, "%0*lld", width, box + 1);
    }
    out += digits;
    from = (*it)[0].second;
  }
  // Copies the text after the last placeholder.
  out.append(from, numbering.text.cend());
  return out;
}

// A missing "parameters" gives empty fields, and OnlyFound then refuses any --only entry. The
// default layout serves only to learn list-ness and the index key here; a box's own layout is
// checked later by FieldsRefusal. Unknown groups, wrong kinds and list elements without an integer
// index are NotADocument.
Outcome FieldsToApply(const Json& document, const std::vector<std::string>& only, Json& fields) {
  fields = Json::object();
  const Json parameters = document.value("parameters", Json::object());
  if (!parameters.is_object()) return Malformed("parameters", "an object is expected");
  const int format = DocumentFormat(document);
  for (const auto& [key, value] : parameters.items()) {
    GroupInfo info;
    if (!FindGroup(key, format, SettingsLayout{}, info))
      return Malformed("parameters." + key, "unknown group");
    const std::string where = "parameters." + key;
    if (info.list ? !value.is_array() : !value.is_object())
      return Malformed(where, info.list ? "a list is expected" : "an object is expected");
    Json group = value;
    if (info.list) {
      for (Json& element : group) {
        if (!element.is_object() || !element.contains(info.fields.indexKey) ||
            !element[info.fields.indexKey].is_number_integer())
          return Malformed(where, "every element needs its \"" + info.fields.indexKey + "\"");
        element.erase("module");  // shown only
      }
    } else {
      group.erase("module");
    }
    // A group that KeepOnly rejects is left out of `fields` entirely.
    if (KeepOnly(info.key, group, only, info.fields.indexKey)) fields[info.key] = group;
  }
  return OnlyFound(fields, only);
}

// Uses the layout of the box's type and port count. A count of 0 means the type has no such group.
// List indices are 1-based and must lie from 1 to count: index 5 with a count of 4 is refused with
// where(4). Every field except the index must pass Has, and the first problem found is returned.
std::string FieldsRefusal(const BoxRecord& box, const Json& fields,
                          const std::vector<Numbering>& numbering) {
  const SettingsLayout layout = LayoutOfType(box.appType, box.portCount);
  const std::string type = TypeText(box);
  for (const auto& [key, group] : fields.items()) {
    GroupInfo info;
    if (!FindGroup(key, kDocumentFormat, layout, info) || info.count == 0)
      return "parameters." + key + ": " + type + " has no such group";
    // A lone group is wrapped in a one-element array so that a single loop serves both kinds.
    for (const Json& element : info.list ? group : Json::array({group})) {
      std::string where = "parameters." + key;
      if (info.list) {
        const int index = element[info.fields.indexKey].get<int>();
        if (index < 1 || index > info.count)
          return where + ": " + type + " has no " + info.where(index - 1);
        where += " (" + info.where(index - 1) + ")";
      }
      for (const auto& [field, value] : element.items()) {
        if (field != info.fields.indexKey && !info.fields.Has(field))
          return where + "." + field + ": " + type + " has no such field";
      }
    }
  }
  // A numbering needs only its group and field in the type; the group need not be among the
  // fields.
  for (const Numbering& n : numbering) {
    GroupInfo info;
    if (!FindGroup(n.group, kDocumentFormat, layout, info) || info.count == 0)
      return "--number " + n.group + ": " + type + " has no such group";
    if (!info.fields.Has(n.field))
      return "--number " + n.group + "." + n.field + ": " + type + " has no such field";
  }
  return "";
}

namespace {

// Returns -1 when "box" is not an object or has no integer "type".
int DocumentType(const Json& document) {
  const Json box = document.value("box", Json::object());
  if (!box.is_object() || !box.contains("type") || !box["type"].is_number_integer()) return -1;
  return box["type"].get<int>();
}

}  // namespace

// With a document type, only boxes of that type are considered, and the first of them that lacks a
// field stops the search with `refusal` set; `targets` then holds the boxes accepted before it.
// Without a type, boxes that lack a field are skipped silently.
void ChooseApplyTargets(const std::vector<BoxRecord>& boxes, const Json& document,
                        const Json& fields, const std::vector<Numbering>& numbering,
                        std::vector<size_t>& targets, std::string& refusal) {
  const int type = DocumentType(document);
  targets.clear();
  refusal.clear();
  for (size_t i = 0; i < boxes.size(); ++i) {
    if (type >= 0 && boxes[i].appType != type) continue;
    const std::string lacks = FieldsRefusal(boxes[i], fields, numbering);
    if (!lacks.empty() && type >= 0) {
      refusal = AddressText(boxes[i].probedAddress) + ": " + lacks;
      return;
    }
    if (lacks.empty()) targets.push_back(i);
  }
}

std::string NoTargetText(const Json& document) {
  const int type = DocumentType(document);
  if (type < 0) return "no box has every field of the document";
  return "no box of type " + std::to_string(type) + " (" + AppTypeName(type) + ") answered";
}

namespace {

// The fields over the box's settings as they are: Cause::Refused when the box
// has no such element.
Outcome Overlay(const Json& fields, Json& merged) {
  // `merged` starts as the box's current settings JSON. A plain group has its fields copied over
  // member by member. A list element replaces the fields of the box element with an equal index
  // value. A group or element the box JSON lacks is refused.
  for (const auto& [key, group] : fields.items()) {
    GroupInfo info;
    FindGroup(key, kDocumentFormat, SettingsLayout{}, info);
    if (!merged.contains(key))
      return Refuse(Cause::Refused, "parameters." + key, "the box has none");
    if (!info.list) {
      for (const auto& [field, value] : group.items()) merged[key][field] = value;
      continue;
    }
    for (const Json& element : group) {
      const Json& index = element[info.fields.indexKey];
      Json* target = nullptr;
      for (Json& e : merged[key]) {
        // The loop does not stop at a match, so the last element with that index wins.
        if (e[info.fields.indexKey] == index) target = &e;
      }
      if (!target)
        return Refuse(Cause::Refused, "parameters." + key,
                      "the box has no element " + index.dump());
      for (const auto& [field, value] : element.items()) (*target)[field] = value;
    }
  }
  return {};
}

// Runs after Overlay, so numbered values override the document's values. Groups absent from
// `merged` are skipped. Each list element is numbered by its 1-based position in the array, not by
// its index key: "{n}.{p}" gives "1.2" for box 0, second element.
void Number(const std::vector<Numbering>& numbering, long long ordinal, Json& merged) {
  for (const Numbering& n : numbering) {
    if (!merged.contains(n.group)) continue;
    Json& group = merged[n.group];
    if (!group.is_array()) {
      group[n.field] = NumberedValue(n, ordinal, 1);
      continue;
    }
    int element = 0;
    for (Json& e : group) e[n.field] = NumberedValue(n, ordinal, ++element);
  }
}

// The elements of `after` whose JSON differs from the box's now.
BoxSettings Changed(const BoxSettings& after, const Json& merged, const Json& now) {
  BoxSettings out;
  ForEachGroup([&](auto g) {
    using G = decltype(g);
    if (!merged.contains(G::kKey) || !now.contains(G::kKey)) return;
    const Json& m = merged[G::kKey];
    const Json& n = now[G::kKey];
    if constexpr (G::kList) {
      const auto& elements = G::Member(after);
      for (size_t i = 0; i < elements.size() && i < m.size() && i < n.size(); ++i) {
        if (m[i] != n[i]) G::Member(out).push_back(elements[i]);
      }
    } else {
      if (m != n) G::Member(out) = G::Member(after);
    }
  });
  return out;
}

}  // namespace

// Works in order: current JSON, overlay, numbering, a read-back as a current-format document that
// checks value kinds, the changed elements, and the rules on those elements alone. `plan` is left
// untouched when the overlay fails.
Outcome PlanApply(const BoxRecord& box, const BoxSettings& current, const Json& fields,
                  const std::vector<Numbering>& numbering, long long ordinal, ApplyPlan& plan) {
  const Json now = SettingsJson(box, current);
  Json merged = now;
  if (Outcome overlaid = Overlay(fields, merged); !overlaid.Ok()) return overlaid;
  Number(numbering, ordinal, merged);
  plan = ApplyPlan{};
  const Outcome read =
      SettingsOfDocument(Json{{"format", kDocumentFormat}, {"parameters", merged}}, plan.after);
  if (!read.Ok()) return read;
  plan.toWrite = Changed(plan.after, merged, now);
  std::vector<RuleNotice> notices;
  // Only a notice marked refused stops the plan; other notices let it go on.
  if (!CheckSettings(LayoutOfType(box.appType, box.portCount), plan.toWrite, notices)) {
    for (const RuleNotice& n : notices) {
      if (n.refused) return Refuse(Cause::Refused, n.where, n.text);
    }
  }
  plan.changes = Changes(DocumentJson(box, plan.after), DocumentJson(box, current));
  return {};
}

}  // namespace ostrix
