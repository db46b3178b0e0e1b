/*
 * Converts a box's settings to the versioned JSON parameter document and back. Each group's Fields
 * function is the single description of its keys: SettingsJson runs it with FieldWriter to write,
 * and SettingsOfDocument runs it with Reader to read and check, in both cases looping through
 * ForEachGroup over the group table. Reading goes in order: ParseDocument checks the JSON and its
 * format, then SettingsOfDocument checks the keys outside the groups, refuses unknown group keys,
 * and reads group after group, keeping the first error as DocumentError. CheckDocumentForBox
 * refuses a document for another application type before applying the editors' rules.
 */
#include "protocol/document/settings_document.h"

#include <climits>
#include <set>

#include "protocol/document/box_document.h"
#include "protocol/model/app_types.h"
#include "protocol/model/parameter_groups.h"

namespace ostrix {

using Json = nlohmann::ordered_json;

namespace {

// The code a ChoiceList names: codes outside an int have no name.
int ChoiceCode(long long code) {
  // Codes outside int become -1: for example, 3000000000 gives -1 instead of a truncated value.
  return code < INT_MIN || code > INT_MAX ? -1 : static_cast<int>(code);
}

// Writes one element's fields into a JSON object.
class FieldWriter {
 public:
  FieldWriter(const BoxRecord& box, Json& out) : box_(box), out_(out) {}

  // Indexes are 0-based in memory and 1-based in the document, so index 0 is written as 1;
  // Reader::Index reverses this.
  void Index(const char* key, int index) { out_[key] = index + 1; }
  void Module(const char* key, int slot) {
    // A slot outside 0..kMaxElements-1 writes no key; the module name is output only, and
    // Reader::Module just marks the key as seen.
    if (slot >= 0 && slot < kMaxElements) out_[key] = ModuleTypeName(box_.modules[slot][0]);
  }
  template <typename T>
  void Choice(const char* key, T code, const ChoiceList& choices) {
    const char* name = choices.nameOf(ChoiceCode(static_cast<long long>(code)));
    // A code the list cannot name is written as JSON null, which Reader::Choice, expecting text,
    // would refuse.
    out_[key] = name ? Json(name) : Json();
  }
  void Number(const char* key, long long value) { out_[key] = value; }
  void OptionalNumber(const char* key, long long value) {
    // Negative values are left out, and Reader::OptionalNumber accepts that absence.
    if (value >= 0) out_[key] = value;
  }
  void Text(const char* key, const std::string& value) { out_[key] = value; }
  void TimecodeFlag(const char* key, bool value) {
    // Written only for boxes with Timecode CPU settings; Reader::TimecodeFlag reads it only when
    // present.
    if (AppTypeOf(box_.appType).cpuSettings == CpuSettings::Timecode) out_[key] = value;
  }
  void Pair(const char* key, const long long (&value)[2]) {
    out_[key] = Json::array({value[0], value[1]});
  }

 private:
  const BoxRecord& box_;
  Json& out_;
};

template <typename G>
Json ElementJson(const BoxRecord& box, const typename G::Settings& element) {
  Json j = Json::object();
  FieldWriter writer(box, j);
  G::Fields(writer, element);
  return j;
}

}  // namespace

Json SettingsJson(const BoxRecord& box, const BoxSettings& s) {
  Json j = Json::object();
  ForEachGroup([&](auto group) {
    using G = decltype(group);
    // A group with no elements is left out of the document entirely.
    if (ElementCount<G>(s) == 0) return;
    // List groups become arrays of elements, and a single group becomes the object of its one
    // element.
    if constexpr (G::kList) {
      Json list = Json::array();
      for (const auto& element : G::Member(s)) list.push_back(ElementJson<G>(box, element));
      j[G::kKey] = list;
    } else {
      j[G::kKey] = ElementJson<G>(box, *G::Member(s));
    }
  });
  return j;
}

Json DocumentJson(const BoxRecord& box, const BoxSettings& settings) {
  // Always written as the current format, so the groups go under G::kKey, never their format-1
  // keys.
  return {{"format", kDocumentFormat},
          {"box", IdentityJson(box)},
          {"parameters", SettingsJson(box, settings)}};
}

namespace {

// What is wrong with a document while it is read: where
// ("parameters.dmx.universeIn") and what.
struct DocumentError {
  std::string where;
  std::string what;
  // Document-wide errors have no `where` and show `what` alone.
  std::string Text() const { return where.empty() ? what : where + ": " + what; }
};

bool IsReadFormat(long long format) {
  return format == kDocumentFormat || format == kFormerDocumentFormat;
}

// Must name the same formats that IsReadFormat accepts.
const char* const kFormatsRead = "1, 2";

Outcome NotADocument(const DocumentError& error) {
  return Failure(Cause::NotADocument, error.Text());
}

bool ParseInto(const std::string& text, Json& document, DocumentError& error) {
  // Parsing without exceptions turns malformed text into a discarded value instead of throwing.
  document = Json::parse(text, nullptr, false);
  if (document.is_discarded()) {
    error = {"", "not a JSON document"};
    return false;
  }
  if (!document.is_object()) {
    error = {"", "the document is not a JSON object"};
    return false;
  }
  const auto format = document.find("format");
  if (format == document.end()) {
    error = {"format", "missing; this program writes format " + std::to_string(kDocumentFormat) +
                           " and reads formats " + kFormatsRead};
    return false;
  }
  // Only an integer 1 or 2 passes: 2.0 and "2" are refused, with the offending value dumped into
  // the message.
  if (!format->is_number_integer() || !IsReadFormat(format->get<long long>())) {
    error = {"format",
             format->dump() + " is not a format this program reads (" + kFormatsRead + ")"};
    return false;
  }
  return true;
}

}  // namespace

Outcome ParseDocument(const std::string& text, Json& document) {
  DocumentError error;
  return ParseInto(text, document, error) ? Outcome{} : NotADocument(error);
}

int DocumentFormat(const Json& document) {
  const auto format = document.find("format");
  if (format == document.end() || !format->is_number_integer() ||
      !IsReadFormat(format->get<long long>())) {
    // An absent or unreadable format counts as the current one, so the current keys are used.
    return kDocumentFormat;
  }
  return static_cast<int>(format->get<long long>());
}

namespace {

template <typename G>
const char* KeyOf(int format) {
  // Format-1 documents name groups by their former keys.
  return format == kFormerDocumentFormat ? G::kFormat1Key : G::kKey;
}

// Reads the members of one JSON object, each once, and says what is wrong:
// the visitor of a group's Fields.
class Reader {
 public:
  Reader(const Json& object, std::string where, DocumentError& error)
      : object_(object), where_(std::move(where)), error_(error) {
    // A non-object fails at construction, so every later Member returns null and Finish returns
    // false.
    if (!object_.is_object()) Fail(where_, "an object {...} is expected");
  }

  void Index(const char* key, int& out) {  // 1-based in the document
    long long n = 0;
    Number(key, n);
    if (!ok_) return;
    // The document's 1..1000 become 0..999, and anything else becomes -1 without an error: 0 gives
    // -1, 5 gives 4.
    out = n < 1 || n > 1000 ? -1 : static_cast<int>(n - 1);
  }
  // Marking the key as seen keeps a written "module" from failing Finish as unknown; its value is
  // neither required nor read.
  void Module(const char* key, int) { seen_.insert(key); }  // shown only
  template <typename T>
  void Choice(const char* key, T& code, const ChoiceList& choices) {
    std::string text;
    Text(key, text);
    if (!ok_) return;
    // Text matches a choice by name, and codeOf's negative result means that no choice has that
    // name.
    const int c = choices.codeOf(text);
    if (c < 0) {
      Fail(Path(key), "\"" + text + "\" is not one of " + choices.choices);
      return;
    }
    code = static_cast<T>(c);
  }
  void Number(const char* key, long long& out) {
    const Json* v = Member(key);
    if (!v) return;
    if (v->is_number_unsigned()) {
      const unsigned long long u = v->get<unsigned long long>();
      // Unsigned values above LLONG_MAX clamp to it, so 18446744073709551615 reads as
      // 9223372036854775807.
      out = u > static_cast<unsigned long long>(LLONG_MAX) ? LLONG_MAX : static_cast<long long>(u);
    } else if (v->is_number_integer()) {
      out = v->get<long long>();
    } else {
      // Floats, strings and every other kind fail, so 1.5 is refused instead of rounded.
      Fail(Path(key), "a whole number is expected, not " + v->dump());
    }
  }
  void OptionalNumber(const char* key, long long& out) {
    // When the key is absent it is marked as seen and `out` keeps its value, with no error.
    if (Has(key))
      Number(key, out);
    else
      seen_.insert(key);
  }
  void Text(const char* key, std::string& out) {
    const Json* v = Member(key);
    if (!v) return;
    if (v->is_string())
      out = v->get<std::string>();
    else
      Fail(Path(key), "a text \"...\" is expected, not " + v->dump());
  }
  void TimecodeFlag(const char* key, bool& out) {
    // An absent flag is no error and leaves `out` as it was.
    if (!Has(key)) return;
    const Json* v = Member(key);
    if (!v) return;
    if (v->is_boolean())
      out = v->get<bool>();
    else
      Fail(Path(key), "true or false is expected, not " + v->dump());
  }
  void Pair(const char* key, long long (&out)[2]) {
    const Json* v = Member(key);
    if (!v) return;
    // Exactly two integers are required: [1], [1, 2, 3] and [1.0, 2] all fail.
    if (!v->is_array() || v->size() != 2 || !(*v)[0].is_number_integer() ||
        !(*v)[1].is_number_integer()) {
      Fail(Path(key), "two whole numbers [first, second] are expected, not " + v->dump());
      return;
    }
    out[0] = (*v)[0].get<long long>();
    out[1] = (*v)[1].get<long long>();
  }

  // Fails on a member nobody asked for: a misspelt key would otherwise be
  // silently left out of what is written.  An unknown key is named before a
  // missing one, which is often the same key spelt right.
  bool Finish() {
    if (!object_.is_object()) return false;
    // Any unread key fails and overwrites the first error, so an unknown key is always what is
    // reported.
    for (const auto& item : object_.items()) {
      if (seen_.count(item.key())) continue;
      std::string what = "unknown key";
      // The first missing key is added, for example "x.chanel: unknown key (x.channel is
      // missing)".
      if (!missing_.empty()) what += " (" + Path(missing_) + " is missing)";
      error_ = {Path(item.key()), what};
      return false;
    }
    return ok_;
  }

 private:
  bool Has(const char* key) const { return object_.is_object() && object_.contains(key); }
  const Json* Member(const char* key) {
    // Keys are marked as seen even after a failure, so keys asked for later are not reported as
    // unknown.
    seen_.insert(key);
    // After the first failure no more values are read, which also keeps missing_ at the first
    // missing key.
    if (!ok_) return nullptr;
    const auto it = object_.find(key);
    if (it == object_.end()) {
      missing_ = key;
      Fail(Path(key), "missing");
      return nullptr;
    }
    return &*it;
  }
  std::string Path(const std::string& key) const { return where_ + "." + key; }
  void Fail(const std::string& where, const std::string& what) {
    // Only the first failure is kept in the error.
    if (ok_) error_ = {where, what};
    ok_ = false;
  }

  const Json& object_;
  std::string where_;
  DocumentError& error_;
  std::set<std::string> seen_;
  std::string missing_;  // the first key found missing
  bool ok_ = true;
};

template <typename G>
bool ReadElement(const Json& object, const std::string& where, BoxSettings& s,
                 DocumentError& error) {
  typename G::Settings element;
  Reader reader(object, where, error);
  G::Fields(reader, element);
  if (!reader.Finish()) return false;
  // The element is added only after its every key was read and none was left over.
  AddElement<G>(s, std::move(element));
  return true;
}

// Group G under its key in `parameters`, when present.
template <typename G>
bool ReadGroup(const Json& parameters, int format, BoxSettings& s, DocumentError& error) {
  const char* key = KeyOf<G>(format);
  const auto it = parameters.find(key);
  if (it == parameters.end()) return true;
  const std::string where = std::string("parameters.") + key;
  if constexpr (!G::kList) {
    return ReadElement<G>(*it, where, s, error);
  } else {
    // A present list group must be an array; a single element given bare is refused.
    if (!it->is_array()) {
      error = {where, "a list [...] is expected"};
      return false;
    }
    for (size_t i = 0; i < it->size(); ++i) {
      // Each element's path carries its position, "[2]" for the third, and the first failing
      // element stops the group.
      if (!ReadElement<G>((*it)[i], where + "[" + std::to_string(i) + "]", s, error)) return false;
    }
    return true;
  }
}

}  // namespace

// Finds the first group whose key under `format` matches, so a format-1 key is not found under
// format 2; list groups get their element key and naming function, single groups only kWhere.
bool GroupOfKey(const std::string& key, int format, GroupNames& names) {
  bool found = false;
  ForEachGroup([&](auto group) {
    using G = decltype(group);
    if (found || key != KeyOf<G>(format)) return;
    found = true;
    names = GroupNames{};
    if constexpr (G::kList) {
      names.where = key;
      names.elementKey = G::kElementKey;
      names.elementWhere = &G::Where;
    } else {
      names.where = G::kWhere;
    }
  });
  return found;
}

namespace {

// The keys a document may hold besides its groups, as 'get' and 'backup'
// write them (formats 1 and 2 alike); "history" is what an entry of the
// write history (write_history.h) says about its write, not read here.
// clang-format off
const std::set<std::string> kDocumentKeys = {"format", "box", "parameters", "history"};
// The identity keys that IdentityJson writes.
const std::set<std::string> kBoxKeys = {"address", "transport", "type", "typeName", "firmware",
                                        "mac", "name", "ports", "network"};
const std::set<std::string> kNetworkKeys = {"ip", "mask", "gateway", "tcpPort", "tcpMirrorPort",
                                            "udpPort"};
// clang-format on

bool KnownKeys(const Json& object, const std::string& where, const std::set<std::string>& keys,
               DocumentError& error) {
  if (!object.is_object()) {
    error = {where, "an object {...} is expected"};
    return false;
  }
  for (const auto& item : object.items()) {
    if (keys.count(item.key())) continue;
    // Top-level keys are named without a leading dot.
    error = {where.empty() ? item.key() : where + "." + item.key(), "unknown key"};
    return false;
  }
  return true;
}

// Everything of a document outside its groups: known keys, and a type that
// is a number (it is compared with the box's).
bool CheckDocumentFrame(const Json& document, DocumentError& error) {
  if (!KnownKeys(document, "", kDocumentKeys, error)) return false;
  const auto box = document.find("box");
  if (box == document.end()) return true;
  if (!KnownKeys(*box, "box", kBoxKeys, error)) return false;
  const auto type = box->find("type");
  // A type that is present must be an integer, since DocumentTypeRefusal compares it with the
  // box's type.
  if (type != box->end() && !type->is_number_integer()) {
    error = {"box.type", "a whole number is expected, not " + type->dump()};
    return false;
  }
  const auto network = box->find("network");
  return network == box->end() || KnownKeys(*network, "box.network", kNetworkKeys, error);
}

bool SettingsInto(const Json& document, BoxSettings& s, DocumentError& error) {
  // Starts from empty settings, so groups absent from the document stay absent.
  s = BoxSettings{};
  if (!CheckDocumentFrame(document, error)) return false;
  const auto found = document.find("parameters");
  if (found == document.end()) return true;
  const Json& parameters = *found;
  if (!parameters.is_object()) {
    error = {"parameters", "an object {...} is expected"};
    return false;
  }
  const int format = DocumentFormat(document);
  GroupNames names;
  // Every key is checked for being a group before any group is read, so an unknown group is
  // reported ahead of value errors.
  for (const auto& item : parameters.items()) {
    if (!GroupOfKey(item.key(), format, names)) {
      error = {"parameters." + item.key(), "unknown group"};
      return false;
    }
  }
  bool ok = true;
  ForEachGroup([&](auto group) {
    // Reading stops after the first group that fails.
    if (ok) ok = ReadGroup<decltype(group)>(parameters, format, s, error);
  });
  return ok;
}

}  // namespace

Outcome SettingsOfDocument(const Json& document, BoxSettings& settings) {
  DocumentError error;
  return SettingsInto(document, settings, error) ? Outcome{} : NotADocument(error);
}

std::string DocumentTypeRefusal(const Json& document, const BoxRecord& box) {
  const Json* type = nullptr;
  // Each const lookup is preceded by a contains check, since a const operator[] needs the key to
  // exist.
  if (document.contains("box") && document["box"].is_object() && document["box"].contains("type")) {
    type = &document["box"]["type"];
  }
  // No type, a non-integer type or a matching type means no refusal.
  if (!type || !type->is_number_integer() || type->get<long long>() == box.appType) return "";
  const int documentType = static_cast<int>(type->get<long long>());
  return std::string("the document is for a '") + AppTypeName(documentType) + "' (type " +
         std::to_string(documentType) + "), the box is a '" + AppTypeName(box.appType) +
         "' (type " + std::to_string(box.appType) + ")";
}

DocumentCheck CheckDocumentForBox(const Json& document, const BoxRecord& box,
                                  BoxSettings& settings) {
  DocumentCheck check;
  check.typeRefusal = DocumentTypeRefusal(document, box);
  // A type refusal returns with accepted false, without running the rules.
  if (!check.typeRefusal.empty()) return check;
  // The layout comes from the box's type and port count, and the rules may repair `settings` in
  // place.
  check.accepted = CheckSettings(LayoutOfType(box.appType, box.portCount), settings, check.notices);
  return check;
}

}  // namespace ostrix
