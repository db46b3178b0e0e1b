/*
 * Reads and writes a backup folder: an index.json listing each box by MAC with its address and
 * type, and either a document file or a failure text, plus one settings document per backed-up
 * box. WriteBackupFolder refuses a folder holding unlisted .json files, then writes the box files
 * before the index. LoadBackup reads the index and every listed file, stopping at the first
 * problem. SavedNetwork turns a backup's network section into values for a live box. Changes
 * compares two documents by flattening both into maps from rule-style paths to values.
 */
#include "protocol/backup/backup_folder.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include <system_error>

#include "protocol/document/settings_document.h"
#include "protocol/document/text_files.h"
#include "protocol/model/names.h"
#include "protocol/wire/address_text.h"

namespace ostrix {

using Json = nlohmann::ordered_json;

const char* const kIndexFile = "index.json";

namespace {

using Flat = std::map<std::string, Json>;

// Objects add ".key" and arrays "[i]" to the path; only scalars and nulls become entries, so an
// empty object or array leaves none. {"a":[1]} under "x" gives x.a[0] = 1.
void FlattenValue(const Json& v, const std::string& path, Flat& out) {
  if (v.is_object()) {
    for (const auto& item : v.items()) FlattenValue(item.value(), path + "." + item.key(), out);
  } else if (v.is_array()) {
    for (size_t i = 0; i < v.size(); ++i) {
      FlattenValue(v[i], path + "[" + std::to_string(i) + "]", out);
    }
  } else {
    out[path] = v;
  }
}

// Paths named as the rules name the groups: "box.address", "network.ip",
// "dmx.universeOut", "slot 2.timeoutMs", "midi.midiIn[0]", whatever the
// document's format.
Flat FlattenDocument(const Json& document) {
  Flat out;
  // The "network" member is flattened under "network" instead of "box.network", so its paths read
  // network.ip and the like.
  if (document.contains("box") && document["box"].is_object()) {
    for (const auto& item : document["box"].items()) {
      if (item.key() == "network")
        FlattenValue(item.value(), "network", out);
      else
        FlattenValue(item.value(), "box." + item.key(), out);
    }
    // A box configured over UDP has no ports of its own (null since this
    // release, the reply's values in older backups): nothing to compare.
    const Json& type = document["box"].contains("type") ? document["box"]["type"] : Json();
    // For UDP-configured types the three port paths are dropped, so a null on one side and a
    // number on the other never shows as a change.
    if (type.is_number_integer() && IsUdpConfiguredType(type.get<int>())) {
      for (const char* port : {"network.tcpPort", "network.tcpMirrorPort", "network.udpPort"})
        out.erase(port);
    }
  }
  if (!document.contains("parameters") || !document["parameters"].is_object()) return out;
  const int format = DocumentFormat(document);
  for (const auto& group : document["parameters"].items()) {
    GroupNames names;
    // Unknown group keys keep their own key as path; known ones take the group's name for this
    // document format.
    const bool known = GroupOfKey(group.key(), format, names);
    if (!group.value().is_array()) {
      FlattenValue(group.value(), known ? names.where : group.key(), out);
      continue;
    }
    for (size_t i = 0; i < group.value().size(); ++i) {
      Json element = group.value()[i];
      std::string where = group.key() + "[" + std::to_string(i) + "]";
      // An element holding an integer element key is named by that key rather than its position,
      // and the key is removed so it is not compared itself; key 3 goes through elementWhere(2).
      if (known && names.elementKey && element.is_object() && element.contains(names.elementKey) &&
          element[names.elementKey].is_number_integer()) {
        where = names.elementWhere(element[names.elementKey].get<int>() - 1);
        element.erase(names.elementKey);
      }
      FlattenValue(element, where, out);
    }
  }
  return out;
}

}  // namespace

std::string FileOfMac(const std::string& mac) {
  std::string name = mac;
  // Dots become dashes: "a.b.c" gives "a-b-c.json".
  std::replace(name.begin(), name.end(), '.', '-');
  return name + ".json";
}

Outcome LoadBackup(const std::string& directory, Backup& backup) {
  const std::string indexPath = JoinPath(directory, kIndexFile);
  std::string text;
  // An unreadable index means the folder is no backup; the read's cause is kept.
  if (const Outcome read = ReadTextFile(indexPath, text); !read.Ok()) {
    return Failure(read.cause, directory + " is not a backup of ostrixctl: " + read.text);
  }
  Json index;
  if (const Outcome parsed = ParseDocument(text, index); !parsed.Ok()) {
    return Failure(parsed.cause, indexPath + ": " + parsed.text);
  }
  // "boxes" must be an array; "range" is optional but must be text when present.
  if (!index.contains("boxes") || !index["boxes"].is_array() ||
      (index.contains("range") && !index["range"].is_string())) {
    return Failure(Cause::NotADocument, indexPath + ": no list of \"boxes\"");
  }
  backup.range = index.value("range", "");
  for (const Json& entry : index["boxes"]) {
    SavedBox saved;
    // An entry with a text "failed" needs no "file": it stands for a box that was not backed up.
    const bool failed =
        entry.is_object() && entry.contains("failed") && entry["failed"].is_string();
    if (!entry.is_object() || !entry.contains("mac") || !entry["mac"].is_string() ||
        (!failed && (!entry.contains("file") || !entry["file"].is_string()))) {
      return Failure(Cause::NotADocument, indexPath + ": an entry without \"mac\" and \"file\"");
    }
    saved.mac = entry["mac"].get<std::string>();
    saved.address = entry.value("address", "");
    saved.typeName = entry.value("typeName", "");
    // "type" is taken only when it is an integer; otherwise saved.type keeps its default.
    if (entry.contains("type") && entry["type"].is_number_integer()) saved.type = entry["type"];
    if (failed) {
      saved.failed = entry["failed"].get<std::string>();
      backup.boxes.push_back(std::move(saved));
      continue;
    }
    saved.file = entry["file"].get<std::string>();
    const std::string path = JoinPath(directory, saved.file);
    // Read errors of a box file are returned as ReadTextFile gave them; parse and settings errors
    // get the file's path prefixed.
    Outcome read = ReadTextFile(path, text);
    if (!read.Ok()) return read;
    read = ParseDocument(text, saved.document);
    if (read.Ok()) read = SettingsOfDocument(saved.document, saved.settings);
    if (!read.Ok()) return Failure(read.cause, path + ": " + read.text);
    backup.boxes.push_back(std::move(saved));
  }
  return {};
}

Json IndexEntry(const SavedBox& e) {
  Json j = {
      {"mac", e.mac}, {"address", e.address}, {"type", e.type}, {"typeName", AppTypeName(e.type)}};
  if (e.failed.empty())
    j["file"] = e.file;
  else
    j["failed"] = e.failed;
  return j;
}

std::string StaleBoxFile(const std::string& directory, const std::vector<SavedBox>& entries) {
  // The index and every listed file are expected; the first other .json file the directory yields
  // is returned.
  std::set<std::string> files = {kIndexFile};
  for (const SavedBox& e : entries) files.insert(e.file);
  // With an error_code the iterator throws nothing: a directory that cannot be opened yields no
  // entries and so no stale file.
  std::error_code error;
  for (const auto& item : std::filesystem::directory_iterator(directory, error)) {
    const std::string name = item.path().filename().string();
    if (item.path().extension() == ".json" && !files.count(name)) return name;
  }
  return "";
}

Outcome WriteBackupFolder(const std::string& directory, const std::string& range,
                          const std::vector<SavedBox>& entries, Json& index) {
  // Checked before anything is created or written, so a refusal leaves the folder as it was.
  if (const std::string stale = StaleBoxFile(directory, entries); !stale.empty()) {
    return Failure(Cause::Refused, directory + " holds " + stale +
                                       ", which this backup would not list; give a new or empty "
                                       "directory, or remove the older backup first; nothing was "
                                       "written");
  }
  if (Outcome made = MakeDirectory(directory); !made.Ok()) return made;
  Json list = Json::array();
  std::vector<TextFile> files;
  for (const SavedBox& e : entries) {
    // Failed entries are listed in the index but get no file.
    if (e.failed.empty()) files.push_back({JoinPath(directory, e.file), e.document.dump(2) + "\n"});
    list.push_back(IndexEntry(e));
  }
  // The boxes' files are on the disk before the index that lists them.
  if (Outcome written = WriteTextFiles(files); !written.Ok()) return written;
  // The index is also handed back to the caller through `index`.
  index = {{"format", kDocumentFormat}, {"range", range}, {"boxes", list}};
  return WriteTextFile(JoinPath(directory, kIndexFile), index.dump(2) + "\n");
}

std::string UnreadReason(const BoxRecord& box) {
  // Only appType 0 yields a reason; every other type gives the empty string.
  if (box.appType != 0) return "";
  return "its settings could not be read: it did not answer the application-information "
         "request, so its type is unknown";
}

std::string NoBackupText(const SavedBox& saved) {
  return saved.mac + " (at " + saved.address + " when backed up): no backup of this box (" +
         saved.failed + ")";
}

std::map<std::string, BoxRecord> ByMac(const std::vector<BoxRecord>& boxes) {
  std::map<std::string, BoxRecord> byMac;
  // emplace keeps the first box of each MAC text; later duplicates are dropped.
  for (const BoxRecord& box : boxes) byMac.emplace(MacText(box.mac), box);
  return byMac;
}

bool SavedNetwork(const SavedBox& saved, const BoxRecord& box, NetworkValues& values,
                  std::string& refusal) {
  const Json* network = nullptr;
  if (saved.document.contains("box") && saved.document["box"].is_object() &&
      saved.document["box"].contains("network")) {
    network = &saved.document["box"]["network"];
  }
  // A missing box.network and one that is not an object are refused alike.
  if (!network || !network->is_object()) {
    refusal = "the backup holds no network settings";
    return false;
  }
  NetworkChange change;
  // Each lambda sets its optional only when the key holds the expected JSON type; a wrong type
  // counts as missing.
  auto text = [&](const char* key, std::optional<std::string>& out) {
    if (network->contains(key) && (*network)[key].is_string()) out = (*network)[key];
  };
  auto number = [&](const char* key, std::optional<long long>& out) {
    if (network->contains(key) && (*network)[key].is_number_integer()) out = (*network)[key];
  };
  text("ip", change.ip);
  text("mask", change.mask);
  text("gateway", change.gateway);
  // All three addresses are required; the ports are optional.
  if (!change.ip || !change.mask || !change.gateway) {
    refusal = "the backup's network settings lack ip, mask or gateway";
    return false;
  }
  if (!IsUdpConfiguredType(box.appType)) {  // the others keep the ports they have
    number("tcpPort", change.tcpPort);
    number("tcpMirrorPort", change.mirrorPort);
    number("udpPort", change.udpPort);
  }
  // Range and consistency checks are left to ApplyNetworkChange, which gets the same refusal
  // string to fill.
  return ApplyNetworkChange(box, change, values, refusal);
}

// The values that differ between two documents: [{what, backup, now}], a
// value absent on one side given as null (in the text: "(none)").
Json Changes(const Json& saved, const Json& now) {
  // `paths` is the union of both maps' keys in std::set order, so changes come out sorted by path.
  const Flat before = FlattenDocument(saved);
  const Flat after = FlattenDocument(now);
  Json changes = Json::array();
  std::set<std::string> paths;
  for (const auto& p : before) paths.insert(p.first);
  for (const auto& p : after) paths.insert(p.first);
  for (const std::string& path : paths) {
    const auto b = before.find(path), a = after.find(path);
    const bool hadValue = b != before.end(), hasValue = a != after.end();
    // Skipped when both lack the path or both hold equal values; a path on one side only gives
    // null for the other, as {what: "dmx.universeOut", backup: 1, now: null}.
    if (hadValue == hasValue && (!hadValue || b->second == a->second)) continue;
    changes.push_back({{"what", path},
                       {"backup", hadValue ? b->second : Json()},
                       {"now", hasValue ? a->second : Json()}});
  }
  return changes;
}

// Other values print as JSON text, so strings keep their quotes and 5 prints as 5.
std::string ValueText(const Json& value) { return value.is_null() ? "(none)" : value.dump(); }

}  // namespace ostrix
