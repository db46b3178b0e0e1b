// The history of writes to boxes: before a write goes out, the values it is
// about to replace are stored as an entry of the box, and the write's result
// is added to that entry once it is known.  An entry is a parameter document
// (settings_document.h) whose "parameters" and "box.network" are the values
// before the write, so that Load settings and 'ostrixctl set' accept it as
// it is; its "history" object says when, which program, which groups, what
// was written and how that went.
//
// Entries live in HistoryFolder()/<MAC>/, one file per entry, named by the
// time, the process and a counter, so that the window and ostrixctl writing
// at once never share a name; each is written through a temporary file,
// flushed and renamed.  The last `keep` entries of a box are kept.
//
// No socket here: the reads of a snapshot are made by the write paths
// (box_settings_io, network_change).
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "protocol/model/identity_codec.h"
#include "protocol/model/parameters.h"
#include "protocol/wire/results.h"

namespace ostrix {

constexpr size_t kHistoryKeep = 200;

// Set once at start by the program (window or ostrixctl); every write of
// the process follows them.
struct HistorySettings {
  bool on = true;
  std::string writer = "unknown";  // "ostrixctl 1.4", "window 1.4"
  size_t keep = kHistoryKeep;      // entries kept per box
  std::filesystem::path folder;    // empty: UserDataFolder() / "history"
  // Told, once per process, that a write goes out without an entry (history
  // off).  May be empty.
  std::function<void(const std::string&)> say;
};
void SetHistorySettings(HistorySettings settings);
HistorySettings CurrentHistorySettings();
std::filesystem::path HistoryFolder();

// With history on: true.  With it off: false, and the first time the
// settings' `say` is told so.
bool HistoryWanted();

// "00-11-22-33-44-55" for a MAC written with dots, colons or dashes (either
// case); "" for a text that is no MAC address.
std::string MacFolderName(const std::string& mac);

// What a write is about to change.  `box` is the box as found before the
// write (its network values are the values before); `written.network` tells
// whether network values are written, `networkAfter` holds them.
struct Snapshot {
  BoxRecord box;
  BoxSettings before, written;
  bool network = false;
  BoxRecord networkAfter;
};

// An entry stored before its write; its result is recorded after.
struct PendingEntry {
  std::filesystem::path file;
  nlohmann::ordered_json document;
};

// Stores the snapshot as a new entry of its box, then removes the box's
// oldest entries beyond the kept count (never the new one).
// Cause::FileUnwritable, the text naming the folder or file, when it could
// not be stored.
Outcome StoreEntry(const Snapshot& snapshot, PendingEntry& entry);

// The result of the entry's write: "written", "refused" or "failed", and
// why.  Best effort: the entry written before the write stays as it is when
// this cannot be stored ("result": "unknown").
void RecordResult(PendingEntry& entry, const std::string& result, const std::string& reason);

struct HistoryEntry {
  std::string id;  // the file's name without ".json"
  std::filesystem::path file;
  nlohmann::ordered_json document;
};

// The entries of the box, newest first.  A file of the box's folder that is
// no entry, and a folder that cannot be read, are left out with one line in
// `skipped` naming it and why.
std::vector<HistoryEntry> LoadHistory(const std::string& mac, std::vector<std::string>& skipped);

// The entry's groups as one text ("dmx, slot 2, network").
std::string EntryGroupsText(const nlohmann::ordered_json& document);

}  // namespace ostrix
