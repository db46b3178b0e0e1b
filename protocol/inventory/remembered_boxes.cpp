/*
 * Keeps the remembered boxes as a JSON document keyed by MAC address, along with a map of
 * forgotten MACs and the time each was forgotten. ParseRememberedBoxes reads entries through
 * ReadEntry and folds them in with Merge, the same step that Remember and Save use to fold in this
 * process's own sightings. DropForgotten runs after every Load and Save, so a forgotten box stays
 * gone unless it was seen after it was forgotten. Save rereads the file, merges its own content
 * over it, replaces content_ with the result and writes that through a temporary file of this
 * process, renamed into place.
 */
#include "protocol/inventory/remembered_boxes.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <cctype>
#include <chrono>
#include <system_error>

#include "protocol/document/box_document.h"
#include "protocol/document/text_files.h"
#include "protocol/document/user_data_folder.h"
#include "protocol/model/names.h"
#include "protocol/wire/address_text.h"

namespace ostrix {

namespace {

// The format number written into the file; a file's own format is compared with it only to add the
// newer-version note when entries were skipped.
constexpr int kFormat = 1;

unsigned long ProcessId() {
#ifdef _WIN32
  return GetCurrentProcessId();
#else
  return static_cast<unsigned long>(getpid());
#endif
}

// Accepts exactly six two-digit hex pairs joined by dots, 17 characters in all: positions 2, 5, 8,
// 11 and 14 (i % 3 == 2) must be '.', and every other position a hex digit of either case.
bool LooksLikeMac(const std::string& text) {
  if (text.size() != 17) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (i % 3 == 2 ? c != '.' : !std::isxdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// Reads the entry's known keys into `box` and keeps the others; false when
// one of them has the wrong kind of value.
bool ReadEntry(const nlohmann::json& entry, RememberedBox& box) {
  // An entry without a readable MAC is rejected whole, since the MAC is the key Merge stores it
  // under.
  if (!entry.is_object()) return false;
  const auto mac = entry.find("mac");
  if (mac == entry.end() || !mac->is_string() || !LooksLikeMac(mac->get<std::string>())) {
    return false;
  }
  box.mac = mac->get<std::string>();
  for (auto it = entry.begin(); it != entry.end(); ++it) {
    const std::string& key = it.key();
    const nlohmann::json& value = it.value();
    if (key == "mac") continue;
    if (key == "address") {
      if (!value.is_string() || !InetAddr(value.get<std::string>().c_str(), box.address)) {
        return false;
      }
    } else if (key == "name" || key == "firmware" || key == "interface") {
      if (!value.is_string()) return false;
      (key == "name"       ? box.name
       : key == "firmware" ? box.firmware
                           : box.interfaceName) = value.get<std::string>();
    } else if (key == "type") {
      // The type must be a non-negative integer no larger than 255; a negative or fractional value
      // rejects the whole entry.
      if (!value.is_number_unsigned() || value.get<unsigned>() > 255) return false;
      box.appType = value.get<int>();
    } else if (key == "firstSeen" || key == "lastSeen") {
      // firstSeen and lastSeen accept any integer, signed or not.
      if (!value.is_number_integer()) return false;
      (key == "firstSeen" ? box.firstSeen : box.lastSeen) = value.get<WallSeconds>();
    } else if (key != "typeName") {
      box.unknown[key] = value;
    }
  }
  return true;
}

// Adds `seen` under its MAC, or combines it with the box already there. The sighting with the
// later or equal lastSeen supplies every field, the unknown keys of both are united with the newer
// one's values winning a clash, and firstSeen becomes the earlier nonzero of the two, 0 meaning
// unknown. Example: kept firstSeen 300, lastSeen 900 and seen firstSeen 500, lastSeen 950 give
// seen's facts with firstSeen 300.
void Merge(std::map<std::string, RememberedBox>& into, const RememberedBox& seen) {
  auto [it, added] = into.emplace(seen.mac, seen);
  if (added) return;
  RememberedBox& kept = it->second;
  const WallSeconds firstSeen = kept.firstSeen == 0   ? seen.firstSeen
                                : seen.firstSeen == 0 ? kept.firstSeen
                                                      : std::min(kept.firstSeen, seen.firstSeen);
  if (seen.lastSeen >= kept.lastSeen) {
    nlohmann::json unknown = kept.unknown;
    unknown.update(seen.unknown);
    kept = seen;
    kept.unknown = std::move(unknown);
  }
  kept.firstSeen = firstSeen;
}

// Boxes forgotten after they were last seen are dropped.
void DropForgotten(RememberedContent& content) {
  // A box goes when its lastSeen is not later than its forget time: lastSeen 1000 forgotten at
  // 1005 is dropped, while one seen again at 1010 stays. The forgotten entry itself is kept, so
  // later merges drop older copies too.
  for (const auto& [mac, when] : content.forgotten) {
    const auto it = content.boxes.find(mac);
    if (it != content.boxes.end() && it->second.lastSeen <= when) content.boxes.erase(it);
  }
}

}  // namespace

// Whole seconds since the system clock's epoch, truncated.
WallSeconds WallNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Both times are `now`; Merge keeps the earlier firstSeen when the MAC is already known. The
// firmware is "major.minor" in decimal, so 2 and 14 give "2.14".
RememberedBox SeenBox(const BoxRecord& box, const std::string& interfaceName, WallSeconds now) {
  RememberedBox seen;
  seen.mac = MacText(box.mac);
  seen.address = box.probedAddress;
  seen.name = DeviceName(box);
  seen.appType = box.appType;
  seen.firmware = std::to_string(box.fwMajor) + "." + std::to_string(box.fwMinor);
  seen.interfaceName = interfaceName;
  seen.firstSeen = now;
  seen.lastSeen = now;
  return seen;
}

// An empty path when there is no user data folder; Load then reads nothing and Save refuses.
std::filesystem::path RememberedBoxesFile() {
  const std::filesystem::path folder = UserDataFolder();
  return folder.empty() ? std::filesystem::path() : folder / "boxes.json";
}

// Boxes come out in MAC order, since the map is sorted, with the known keys in a fixed order
// followed by the unknown ones; two-space indentation and a final newline.
std::string RememberedBoxesJson(const RememberedContent& content) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const auto& [mac, box] : content.boxes) {
    nlohmann::ordered_json entry = {{"mac", mac},
                                    {"address", AddressText(box.address)},
                                    {"name", box.name},
                                    {"type", box.appType},
                                    {"typeName", AppTypeName(box.appType)},
                                    {"firmware", box.firmware},
                                    {"interface", box.interfaceName},
                                    {"firstSeen", box.firstSeen},
                                    {"lastSeen", box.lastSeen}};
    for (auto it = box.unknown.begin(); it != box.unknown.end(); ++it) entry[it.key()] = *it;
    list.push_back(std::move(entry));
  }
  nlohmann::ordered_json forgotten = nlohmann::ordered_json::object();
  for (const auto& [mac, when] : content.forgotten) forgotten[mac] = when;
  nlohmann::ordered_json document = {
      {"format", kFormat}, {"boxes", std::move(list)}, {"forgotten", std::move(forgotten)}};
  return document.dump(2) + "\n";
}

Outcome ParseRememberedBoxes(const std::string& text, RememberedContent& out) {
  // Parsing without exceptions: malformed text yields a discarded value instead of throwing.
  const nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
  if (document.is_discarded()) {
    return Failure(Cause::NotADocument, "it is not JSON; no box of it was read");
  }
  // A document that is not an object, or has no array under "boxes", adds nothing, not even its
  // forgotten MACs.
  const auto boxes = document.is_object() ? document.find("boxes") : document.end();
  if (boxes == document.end() || !boxes->is_array()) {
    return Failure(Cause::NotADocument, "it holds no list of boxes; no box of it was read");
  }
  size_t skipped = 0;
  // Entries are merged one by one, so duplicate MACs in one file combine as sightings would; an
  // unreadable entry is only counted.
  for (const nlohmann::json& entry : *boxes) {
    RememberedBox box;
    if (ReadEntry(entry, box)) {
      Merge(out.boxes, box);
    } else {
      ++skipped;
    }
  }
  const auto forgotten = document.find("forgotten");
  if (forgotten != document.end() && forgotten->is_object()) {
    for (auto it = forgotten->begin(); it != forgotten->end(); ++it) {
      // A forgotten time that is not an integer is skipped without being counted; for a MAC
      // forgotten both here and in `out`, the later time is kept.
      if (!it->is_number_integer()) continue;
      WallSeconds& when = out.forgotten[it.key()];
      when = std::max(when, it->get<WallSeconds>());
    }
  }
  // Otherwise the message reads like "2 of its 7 boxes could not be read and were left out", plus
  // the note when the file's format number exceeds kFormat.
  if (skipped == 0) return {};
  const auto format = document.find("format");
  const bool newer =
      format != document.end() && format->is_number_integer() && format->get<int>() > kFormat;
  return Failure(Cause::NotADocument,
                 std::to_string(skipped) + " of its " + std::to_string(boxes->size()) +
                     " boxes could not be read and were left out" +
                     (newer ? " (the file was written by a newer version)" : ""));
}

RememberedBoxes::RememberedBoxes(std::filesystem::path file) : file_(std::move(file)) {}

Outcome RememberedBoxes::Load() {
  std::error_code code;
  // A missing file or an empty path is an empty store and Ok; an error while checking existence
  // also counts as missing.
  if (file_.empty() || !std::filesystem::exists(file_, code)) return {};
  std::string text;
  if (const Outcome read = ReadTextFile(file_.string(), text); !read.Ok()) {
    return Failure(read.cause, "Remembered boxes: " + read.text);
  }
  // Parsing adds to content_, so sightings recorded before Load merge with the file's, and
  // forgotten boxes are dropped even when part of the file was left out.
  const Outcome parsed = ParseRememberedBoxes(text, content_);
  DropForgotten(content_);
  if (parsed.Ok()) return {};
  return Failure(parsed.cause, "Remembered boxes: " + file_.string() + ": " + parsed.text);
}

void RememberedBoxes::Remember(const RememberedBox& seen) { Merge(content_.boxes, seen); }

void RememberedBoxes::Forget(const std::vector<std::string>& macs) {
  const WallSeconds now = WallNow();
  for (const std::string& mac : macs) {
    const auto it = content_.boxes.find(mac);
    // Forgotten as of its last sighting at least, should the clock lag it.
    WallSeconds& when = content_.forgotten[mac];
    // A MAC not in the store is still recorded as forgotten, so another writer's older copy of it
    // is dropped at the next Save.
    when = std::max({when, now, it == content_.boxes.end() ? now : it->second.lastSeen});
    if (it != content_.boxes.end()) content_.boxes.erase(it);
  }
}

Outcome RememberedBoxes::Save() {
  if (file_.empty()) {
    return Failure(Cause::FileUnwritable, "no folder for the remembered boxes (no home folder)");
  }
  // The file as it is now is the base; when it cannot be read it counts as empty here, and a
  // partly damaged one contributes what could be parsed.
  RememberedContent merged;
  std::string text;
  std::error_code code;
  if (std::filesystem::exists(file_, code) && ReadTextFile(file_.string(), text).Ok()) {
    ParseRememberedBoxes(text, merged);
  }
  for (const auto& [mac, box] : content_.boxes) Merge(merged.boxes, box);
  for (const auto& [mac, when] : content_.forgotten) {
    merged.forgotten[mac] = std::max(merged.forgotten[mac], when);
  }
  DropForgotten(merged);
  // content_ takes the merged result, so after a Save Boxes() also lists boxes that other writers
  // saved.
  content_ = std::move(merged);
  // The folder is created first; its failure is returned as it is.
  if (Outcome made = MakeDirectory(file_.parent_path().string()); !made.Ok()) return made;
  // A temporary name of this process's own, so that the window and
  // ostrixctl saving at once never write into one temporary file.
  const std::string own = file_.string() + "." + std::to_string(ProcessId());
  if (Outcome written = WriteTextFile(own, RememberedBoxesJson(content_)); !written.Ok()) {
    return written;
  }
  // The temporary file replaces the old one by rename; when the rename fails, the temporary file
  // is removed and the rename's message is returned.
  std::filesystem::rename(own, file_, code);
  if (code) {
    Outcome failed =
        Failure(Cause::FileUnwritable, "can not write " + file_.string() + ": " + code.message());
    std::filesystem::remove(own, code);
    return failed;
  }
  return {};
}

}  // namespace ostrix
