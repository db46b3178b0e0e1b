// The loops over many boxes that a backup, a comparison and a restore run,
// for both front ends: a few boxes side by side on a fixed number of
// threads, results in the boxes' order, a progress call as each box starts
// and a stop asked for between boxes (the boxes under way are finished).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "protocol/backup/backup_folder.h"
#include "protocol/commands/box_table.h"
#include "protocol/commands/network_change.h"
#include "protocol/model/parameters.h"
#include "protocol/wire/results.h"

namespace ostrix {

// Boxes read at once by a backup or a comparison, and written at once by a
// restore (each TCP write is followed by the editors' pauses, which would
// otherwise add up box after box).  A restore writes every box of the largest
// range (a /24) at once.
constexpr size_t kReadThreads = 8;
constexpr size_t kRestoreThreads = 254;

struct LoopControl {
  // Called on a worker thread as a box starts: the box, how many started
  // before it, how many in all.  May be empty.
  std::function<void(const BoxRecord& box, size_t started, size_t total)> progress;
  // Asked before each box: true stops the loop after the boxes under way.
  std::function<bool()> stop;
  // Boxes under way at once at most; 0: the loop's own number (kReadThreads,
  // kRestoreThreads).  A caller with a bound on what the network is asked at
  // once (ostrixctl's --max-pending) gives it here.
  size_t atOnce = 0;
};

// What a backup says about a box besides its entry, in the boxes' order.
struct BoxNote {
  bool failure = true;  // false: a warning
  std::string text;     // "127.0.0.100 ..."
};

// Reads every box for a backup.  A second box with a MAC address already
// seen is left out with a failure note (a restore finds boxes by MAC
// address); a box that cannot be read is an entry with the reason.  Boxes the
// stop left out have no entry.
std::vector<SavedBox> ReadForBackup(const std::vector<BoxRecord>& boxes, unsigned replyTime,
                                    const LoopControl& control, std::vector<BoxNote>& notes);

// One saved box compared with the box found now.
struct BoxComparison {
  enum Status { kNoBackup, kMissing, kUnread, kSame, kChanged, kNew, kNotCompared };
  Status status = kNotCompared;
  std::string mac, address, backupAddress;
  int type = 0;                    // of the box found
  std::string unread;              // kUnread, kNoBackup: why
  nlohmann::ordered_json changes;  // kSame, kChanged: [{what, backup, now}]
  std::vector<std::string> warnings;
};

// Compares each saved box with the box of its MAC address among `found`
// (read side by side), then lists the boxes found that the backup lacks
// (kNew).  Boxes the stop left out are kNotCompared.
std::vector<BoxComparison> CompareWithBackup(const Backup& backup,
                                             const std::vector<BoxRecord>& found,
                                             unsigned replyTime, const LoopControl& control);

// The settings of each box, read side by side for the venue checks: in the
// boxes' order, `failed` saying why a box's settings are unknown (a box the
// stop left out: "not read").
struct SettingsRead {
  std::string failed;
  BoxSettings settings;
};
std::vector<SettingsRead> ReadSettingsOfBoxes(const std::vector<BoxRecord>& boxes,
                                              unsigned replyTime, const LoopControl& control);

// One box of a restore: its saved document, the box found, and its network
// values (when the network settings are restored too).  `everything`: every
// group is written, also those whose values the box already holds.
struct RestoreJob {
  const SavedBox* saved = nullptr;
  BoxRecord box;
  NetworkValues network;
  bool everything = false;
};

struct RestoreResult {
  std::vector<std::string> written;
  std::vector<std::string> unchanged;  // not sent: the box holds these values already
  Outcome outcome;       // of a box started: its failure ("network: ..." for the network)
  bool started = false;  // false: a stop was asked for before this box
  // Nothing was sent: every value was the box's already.
  bool Unchanged() const { return outcome.Ok() && written.empty() && !unchanged.empty(); }
};

// Writes one box: its settings, then (with `network`) its network values;
// unless the job says `everything`, only the groups (and network values)
// that differ from the box's.
RestoreResult RestoreBox(const RestoreJob& job, unsigned replyTime, bool network);

// Writes the boxes side by side.
std::vector<RestoreResult> RestoreBoxes(const std::vector<RestoreJob>& jobs, unsigned replyTime,
                                        bool network, const LoopControl& control);

}  // namespace ostrix
