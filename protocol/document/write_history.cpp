/*
 * Stores and reads back the history entries of writes to boxes. StoreEntry builds an entry
 * document from a Snapshot and writes it under HistoryFolder() in a folder named by the box's MAC.
 * The file name is the UTC time, the process id and a counter. It then prunes older entries.
 * RecordResult later rewrites the same file from the PendingEntry. The settings are one
 * process-wide object guarded by settingsLock and copied out on each use. LoadHistory lists,
 * parses and checks a box's files and sorts them newest first by name.
 */
#include "protocol/document/write_history.h"

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <system_error>

#include "protocol/document/box_document.h"
#include "protocol/document/settings_document.h"
#include "protocol/document/text_files.h"
#include "protocol/document/user_data_folder.h"
#include "protocol/wire/address_text.h"

namespace ostrix {

using Json = nlohmann::ordered_json;

namespace {

// Guards Settings(). Both users copy or assign the whole object under it, so no reference to it
// leaves this file.
std::mutex settingsLock;
HistorySettings& Settings() {
  static HistorySettings settings;
  return settings;
}
// Whether the history-off notice has been given since the settings were last set;
// SetHistorySettings clears it.
std::atomic<bool> offSaid{false};
// Counts the entries made by this process, so two entries in the same millisecond still get
// distinct names.
std::atomic<unsigned> entriesMade{0};

int ProcessId() {
#ifdef _WIN32
  return _getpid();
#else
  return static_cast<int>(getpid());
#endif
}

// "2026-12-13T22:45:01.123Z" and, for the file name, "20261213T224501.123Z".
void TimeTexts(std::string& iso, std::string& name) {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  // Milliseconds within the second, taken from the same time point as the seconds above so both
  // texts agree.
  const int ms = static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
  std::tm utc{};
#ifdef _WIN32
  gmtime_s(&utc, &seconds);
#else
  gmtime_r(&seconds, &utc);
#endif
  char text[96];  // room for any int in every field
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, ms);
  iso = text;
  std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d%02d.%03dZ", utc.tm_year + 1900,
                utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, ms);
  name = text;
}

// The groups of a settings object in a document ("dmx", "slot 2", ...).
void AddGroups(const Json& parameters, int format, Json& groups) {
  // Keys that GroupOfKey does not name are skipped. An array value whose names have elementWhere
  // gives one group per element, built from the element's integer at elementKey, or the plain
  // group when that integer is missing. Any other value gives one group.
  for (const auto& item : parameters.items()) {
    GroupNames names;
    if (!GroupOfKey(item.key(), format, names)) continue;
    if (!item.value().is_array() || !names.elementWhere) {
      groups.push_back(names.where);
      continue;
    }
    for (const Json& element : item.value()) {
      const auto number = element.find(names.elementKey);
      if (number != element.end() && number->is_number_integer()) {
        groups.push_back(names.elementWhere(number->get<int>()));
      } else {
        groups.push_back(names.where);
      }
    }
  }
}

Json EntryJson(const Snapshot& s, const std::string& time, const std::string& writer) {
  // The entry is the document of the values before the write. An empty "parameters" object is
  // added when there is none, so the key is always present.
  Json document = DocumentJson(s.box, s.before);
  if (!document.contains("parameters")) document["parameters"] = Json::object();
  Json written = {{"parameters", SettingsJson(s.box, s.written)}};
  Json groups = Json::array();
  AddGroups(written["parameters"], kDocumentFormat, groups);
  // Network values are recorded only when the snapshot says they are written, and their group
  // comes after the settings' groups.
  if (s.network) {
    written["network"] = NetworkJson(s.networkAfter);
    groups.push_back("network");
  }
  // The result starts as "unknown" with an empty reason; RecordResult replaces both once the write
  // is done.
  document["history"] = {{"time", time},       {"writer", writer},    {"groups", groups},
                         {"written", written}, {"result", "unknown"}, {"reason", ""}};
  return document;
}

// The box's entry files (our names only: a time first), oldest first.
std::vector<std::filesystem::path> EntryFiles(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  std::error_code code;
  // A folder that cannot be listed, or an error while listing, ends the list with what was found
  // so far.
  for (std::filesystem::directory_iterator it(folder, code), end; !code && it != end;
       it.increment(code)) {
    const std::filesystem::path& p = it->path();
    const std::string name = p.filename().string();
    // Only ".json" names longer than eight characters that start with a digit count, so ".part"
    // files are left out. Each name starts with the time, so sorting puts the oldest first.
    if (p.extension() == ".json" && name.size() > 8 && std::isdigit(uint8_t(name[0]))) {
      files.push_back(p);
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

void Prune(const std::filesystem::path& folder, const std::filesystem::path& keep, size_t count) {
  std::vector<std::filesystem::path> files = EntryFiles(folder);
  files.erase(std::remove(files.begin(), files.end(), keep), files.end());
  // With count 200, 199 other files stay; the new entry was taken out of the list above, so it is
  // never removed. Oldest go first: 205 other files remove the first 6.
  const size_t others = count > 0 ? count - 1 : 0;  // the new entry is one of those kept
  for (size_t i = 0; i + others < files.size(); ++i) {
    std::error_code ignored;  // another program may have removed it first
    std::filesystem::remove(files[i], ignored);
  }
}

// Why a parsed file is no entry, or "".
std::string NotAnEntry(const Json& document) {
  const auto history = document.find("history");
  // A file is an entry only when it has a "history" object with a string "time" and settings that
  // SettingsOfDocument accepts; that call's failure text becomes the reason.
  if (history == document.end() || !history->is_object()) return "it holds no \"history\"";
  const auto time = history->find("time");
  if (time == history->end() || !time->is_string()) return "its \"history\" has no \"time\"";
  BoxSettings settings;
  return SettingsOfDocument(document, settings).text;
}

}  // namespace

void SetHistorySettings(HistorySettings settings) {
  std::lock_guard<std::mutex> hold(settingsLock);
  Settings() = std::move(settings);
  // New settings allow the history-off notice to be given again.
  offSaid = false;
}

HistorySettings CurrentHistorySettings() {
  std::lock_guard<std::mutex> hold(settingsLock);
  return Settings();
}

std::filesystem::path HistoryFolder() {
  const HistorySettings s = CurrentHistorySettings();
  return s.folder.empty() ? UserDataFolder() / "history" : s.folder;
}

bool HistoryWanted() {
  const HistorySettings s = CurrentHistorySettings();
  if (s.on) return true;
  // exchange lets only one caller, even across threads, see the flag unset, so the notice goes out
  // at most once per setting. The flag is set even when say is empty.
  if (!offSaid.exchange(true) && s.say) {
    s.say("history is off: writes to boxes are not recorded, and can not be reverted");
  }
  return false;
}

std::string MacFolderName(const std::string& mac) {
  std::string name;
  int digits = 0;
  // Each group needs exactly two hex digits, and separators may mix, e.g. "00:50:c2:12.34-56"
  // gives "00-50-C2-12-34-56". A one-digit group, a third digit, a leading or doubled separator,
  // or a sixth separator gives "".
  for (size_t i = 0; i < mac.size(); ++i) {
    const char c = mac[i];
    if (std::isxdigit(uint8_t(c))) {
      if (++digits > 2) return "";
      name += static_cast<char>(std::toupper(uint8_t(c)));
    } else if ((c == '.' || c == ':' || c == '-') && digits == 2 && name.size() < 17) {
      name += '-';
      digits = 0;
    } else {
      return "";
    }
  }
  return name.size() == 17 && digits == 2 ? name : "";
}

Outcome StoreEntry(const Snapshot& snapshot, PendingEntry& entry) {
  const HistorySettings s = CurrentHistorySettings();
  const std::filesystem::path folder = HistoryFolder() / MacFolderName(MacText(snapshot.box.mac));
  if (Outcome made = MakeDirectory(folder.string()); !made.Ok()) return made;
  std::string time, name;
  TimeTexts(time, name);
  char unique[40];
  // %06u pads the counter, so names made within one millisecond by one process sort in the order
  // they were made.
  std::snprintf(unique, sizeof unique, "-%d-%06u.json", ProcessId(), ++entriesMade);
  name += unique;
  entry.file = folder / name;
  entry.document = EntryJson(snapshot, time, s.writer);
  Outcome written = WriteTextFile(entry.file.string(), entry.document.dump(2) + "\n");
  // Pruning follows only a stored entry, and keep is at least 1, so the new entry always stays.
  if (written.Ok()) Prune(folder, entry.file, std::max<size_t>(s.keep, 1));
  return written;
}

void RecordResult(PendingEntry& entry, const std::string& result, const std::string& reason) {
  // A PendingEntry with no file name was never stored, and nothing is written.
  if (entry.file.empty()) return;
  entry.document["history"]["result"] = result;
  entry.document["history"]["reason"] = reason;
  // The outcome is dropped. If this write fails, WriteTextFile's rename has not happened, so the
  // earlier file with result "unknown" stays whole.
  WriteTextFile(entry.file.string(), entry.document.dump(2) + "\n");
}

std::vector<HistoryEntry> LoadHistory(const std::string& mac, std::vector<std::string>& skipped) {
  std::vector<HistoryEntry> entries;
  const std::filesystem::path folder = HistoryFolder() / MacFolderName(mac);
  std::error_code code;
  // A box with no folder yet has no history, and nothing is reported as skipped.
  if (!std::filesystem::exists(folder, code)) return entries;
  std::filesystem::directory_iterator it(folder, code), end;
  if (code) skipped.push_back("history: skipped " + folder.string() + ": " + code.message());
  for (; !code && it != end; it.increment(code)) {
    const std::filesystem::path& p = it->path();
    const std::string name = p.filename().string();
    // Temporary files of a write still in progress, by this or another process, are passed over
    // without a report.
    if (name.size() > 5 && name.compare(name.size() - 5, 5, ".part") == 0)
      continue;  // being written
    std::string text;
    Json document;
    Outcome parsed;
    if (const Outcome read = ReadTextFile(p.string(), text); !read.Ok()) {
      skipped.push_back("history: skipped " + p.string() + ": " + read.text);
    } else if (parsed = ParseDocument(text, document); !parsed.Ok()) {
      skipped.push_back("history: skipped " + p.string() + ": " + parsed.text);
    } else if (const std::string why = NotAnEntry(document); !why.empty()) {
      skipped.push_back("history: skipped " + p.string() + ": " + why);
    } else {
      // The id is the file name without ".json". Because names start with the time, sorting ids in
      // descending order puts the newest first.
      entries.push_back({p.stem().string(), p, std::move(document)});
    }
  }
  std::sort(entries.begin(), entries.end(),
            [](const HistoryEntry& a, const HistoryEntry& b) { return a.id > b.id; });
  return entries;
}

// Groups that are not strings are left out; a document without a history object or a groups array
// gives "".
std::string EntryGroupsText(const Json& document) {
  std::string text;
  const auto history = document.find("history");
  if (history == document.end() || !history->is_object()) return text;
  const auto groups = history->find("groups");
  if (groups == history->end() || !groups->is_array()) return text;
  for (const Json& g : *groups) {
    if (g.is_string()) text += (text.empty() ? "" : ", ") + g.get<std::string>();
  }
  return text;
}

}  // namespace ostrix
