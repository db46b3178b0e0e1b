// A backup folder: one parameter document per box, named by its MAC address,
// and index.json listing the boxes (with the reason for each that could not
// be read) and the range they were found in.  Both front ends read and write
// it with these functions, and compare a backup with the boxes as they are.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "protocol/commands/box_table.h"
#include "protocol/commands/network_change.h"
#include "protocol/model/parameters.h"
#include "protocol/wire/results.h"

namespace ostrix {

extern const char* const kIndexFile;

// "00-11-22-33-44-55.json" for "00.11.22.33.44.55".
std::string FileOfMac(const std::string& mac);

// One box of a backup, as a backup writes it and as a restore reads it: its
// index entry and its document.
struct SavedBox {
  std::string mac, address, file;
  int type = 0;          // the application type (0 in a backup that does not say)
  std::string typeName;  // as the index names it (a backup writes the type's name)
  std::string failed;    // why the backup holds no document of this box ("": it does)
  nlohmann::ordered_json document;
  BoxSettings settings;  // of the document, when read back
};

struct Backup {
  std::string range;
  std::vector<SavedBox> boxes;
};

// Reads the index and every document it names.  A failure says what is wrong
// and where: Cause::FileUnreadable (the index or a document could not be
// read) or Cause::NotADocument (either is malformed).
Outcome LoadBackup(const std::string& directory, Backup& backup);

// The entry of index.json for one box.
nlohmann::ordered_json IndexEntry(const SavedBox& entry);

// A box file of an older backup in `directory` that the new index would not
// list (it would seem part of the new backup), or "".
std::string StaleBoxFile(const std::string& directory, const std::vector<SavedBox>& entries);

// Writes the documents and index.json (returned in `index`).
// Cause::Refused when the folder holds an older backup's box file (nothing
// written), Cause::FileUnwritable when a file could not be written; the text
// says which.
Outcome WriteBackupFolder(const std::string& directory, const std::string& range,
                          const std::vector<SavedBox>& entries, nlohmann::ordered_json& index);

// Why a box's settings cannot be read although it answered, or "": a box
// that did not answer the application-information request has no known
// type, and so no known settings.
std::string UnreadReason(const BoxRecord& box);

// "MAC (at ADDR when backed up): no backup of this box (why)".
std::string NoBackupText(const SavedBox& saved);

// The boxes by their MAC text.
std::map<std::string, BoxRecord> ByMac(const std::vector<BoxRecord>& boxes);

// The network values of a saved document, checked as the main window checks
// its network fields.  False with `refusal` set.
bool SavedNetwork(const SavedBox& saved, const BoxRecord& box, NetworkValues& values,
                  std::string& refusal);

// The values that differ between two documents: [{what, backup, now}], a
// value absent on one side given as null.  Paths are named as the rules name
// the groups: "box.address", "network.ip", "dmx.universeOut", "slot
// 2.timeoutMs", "midi.midiIn[0]", whatever the document's format.
nlohmann::ordered_json Changes(const nlohmann::ordered_json& saved,
                               const nlohmann::ordered_json& now);

// A value of Changes as text: its JSON, "(none)" for null.
std::string ValueText(const nlohmann::ordered_json& value);

}  // namespace ostrix
