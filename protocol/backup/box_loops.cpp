/*
 * Runs backups, comparisons and restores over many boxes by giving each box to SideBySide.
 * SideBySide spreads the per-box work over a small pool of threads, and each result lands in a
 * slot indexed by the box's position, so results keep the input order. ReadOne is the shared read
 * step: it first asks whether the box's settings can be read at all, then reads them.
 * ReadForBackup, CompareWithBackup and ReadSettingsOfBoxes build the list of boxes to read, run
 * ReadOne on it, then use SideBySide's started flags to tell the boxes the stop left out from the
 * boxes read. RestoreBoxes does the same with RestoreBox, which writes the settings first and then
 * the network values.
 */
#include "protocol/backup/box_loops.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <thread>

#include "protocol/commands/box_settings_io.h"
#include "protocol/commands/network_commands.h"
#include "protocol/document/box_document.h"
#include "protocol/document/settings_document.h"
#include "protocol/document/text_files.h"
#include "protocol/model/names.h"
#include "protocol/net/box_exchange.h"
#include "protocol/net/busy_boxes.h"
#include "protocol/wire/address_text.h"
#include "protocol/wire/results.h"

namespace ostrix {

using Json = nlohmann::ordered_json;

namespace {

// work(i) for each box of `boxes` on up to `threads` threads; false for a
// box the stop left out.
std::vector<bool> SideBySide(const std::vector<const BoxRecord*>& boxes, size_t threads,
                             const LoopControl& control, const std::function<void(size_t)>& work) {
  // Each thread writes its own elements at the same time. vector<bool> packs elements into shared
  // bits, so neighbouring writes would race; a vector of char does not.
  std::vector<char> started(boxes.size(), 0);
  // Each fetch-and-increment hands an index to exactly one worker.
  std::atomic<size_t> next{0};
  size_t begun = 0;
  std::mutex progressLock;
  auto worker = [&] {
    for (size_t i = next++; i < boxes.size(); i = next++) {
      {
        // The stop and the start of a box are one step: a stop asked for
        // after the n-th box started lets no other box start.
        std::lock_guard<std::mutex> hold(progressLock);
        // Once stop returns true, the workers still draw the remaining indices but skip them, so
        // every later box stays unstarted. stop is asked again for each box, under the lock.
        if (control.stop && control.stop()) continue;
        if (control.progress) control.progress(*boxes[i], begun, boxes.size());
        ++begun;
      }
      // Written outside the lock, and read only after every thread has joined.
      started[i] = 1;
      const BusyBox busy(boxes[i]->probedAddress);  // a watch round leaves it out meanwhile
      work(i);
    }
  };
  std::vector<std::thread> pool;
  // atOnce 0 means `threads`. The count is capped at the number of boxes: 3 boxes with
  // kReadThreads give 3 threads, and no boxes give no threads and an empty result.
  const size_t count = std::min(boxes.size(), control.atOnce ? control.atOnce : threads);
  for (size_t t = 0; t < count; ++t) pool.emplace_back(worker);
  for (std::thread& t : pool) t.join();
  return std::vector<bool>(started.begin(), started.end());
}

struct BoxRead {
  std::string failed;
  BoxSettings settings;
  std::vector<std::string> warnings;
};

// `failed` empty means the settings were read, and warnings may come with a success. UnreadReason
// comes first so that no request goes to a box whose type is unknown.
BoxRead ReadOne(const BoxRecord& box, unsigned replyTime) {
  BoxRead r;
  r.failed = UnreadReason(box);
  if (r.failed.empty()) {
    const Outcome read = ReadBoxSettings(box, replyTime, r.settings, r.warnings);
    if (!read.Ok()) r.failed = OneLine(read.text);
  }
  return r;
}

}  // namespace

std::vector<SavedBox> ReadForBackup(const std::vector<BoxRecord>& boxes, unsigned replyTime,
                                    const LoopControl& control, std::vector<BoxNote>& notes) {
  std::vector<const BoxRecord*> toRead;
  std::vector<bool> duplicate(boxes.size(), false);
  std::set<std::string> macs;
  for (size_t i = 0; i < boxes.size(); ++i) {
    // The first box of each MAC is read; every later box with that MAC is marked.
    duplicate[i] = !macs.insert(MacText(boxes[i].mac)).second;
    if (!duplicate[i]) toRead.push_back(&boxes[i]);
  }
  std::vector<BoxRead> reads(toRead.size());
  const std::vector<bool> started = SideBySide(
      toRead, kReadThreads, control, [&](size_t i) { reads[i] = ReadOne(*toRead[i], replyTime); });
  std::vector<SavedBox> entries;
  size_t read = 0;
  for (size_t i = 0; i < boxes.size(); ++i) {
    const BoxRecord& box = boxes[i];
    SavedBox e;
    e.mac = MacText(box.mac);
    e.address = AddressText(box.probedAddress);
    e.type = box.appType;
    if (duplicate[i]) {
      notes.push_back({true, e.address + ": another box of this range has the MAC address " +
                                 e.mac +
                                 "; it is not backed up (a restore finds boxes by MAC address)"});
      continue;
    }
    // `k` counts the boxes that are not duplicates, in order, which matches their positions in
    // toRead and so in `reads` and `started`.
    const size_t k = read++;
    // A box the stop left out gets neither an entry nor a note.
    if (!started[k]) continue;
    for (const std::string& w : reads[k].warnings) {
      notes.push_back({false, e.address + " " + OneLine(w)});
    }
    e.failed = reads[k].failed;
    // A box that could not be read still gets an entry (with no file) so the index records why.
    if (e.failed.empty()) {
      e.file = FileOfMac(e.mac);
      e.document = DocumentJson(box, reads[k].settings);
    } else {
      notes.push_back({true, e.address + " " + e.failed + "; not backed up"});
    }
    entries.push_back(std::move(e));
  }
  return entries;
}

std::vector<BoxComparison> CompareWithBackup(const Backup& backup,
                                             const std::vector<BoxRecord>& found,
                                             unsigned replyTime, const LoopControl& control) {
  const std::map<std::string, BoxRecord> byMac = ByMac(found);
  std::vector<BoxComparison> results(backup.boxes.size());
  std::vector<const BoxRecord*> toRead;
  // Runs parallel to toRead. The pointers point into byMac, which is not changed afterwards.
  std::vector<size_t> readFor;  // the result each read is for
  for (size_t i = 0; i < backup.boxes.size(); ++i) {
    const SavedBox& saved = backup.boxes[i];
    BoxComparison& c = results[i];
    c.mac = saved.mac;
    c.backupAddress = saved.address;
    if (!saved.failed.empty()) {
      c.status = BoxComparison::kNoBackup;
      c.unread = saved.failed;
      continue;
    }
    const auto it = byMac.find(saved.mac);
    if (it == byMac.end()) {
      c.status = BoxComparison::kMissing;
      continue;
    }
    c.address = AddressText(it->second.probedAddress);
    c.type = it->second.appType;
    toRead.push_back(&it->second);
    readFor.push_back(i);
  }
  std::vector<BoxRead> reads(toRead.size());
  const std::vector<bool> started = SideBySide(
      toRead, kReadThreads, control, [&](size_t i) { reads[i] = ReadOne(*toRead[i], replyTime); });
  for (size_t k = 0; k < toRead.size(); ++k) {
    // A result whose box was not started keeps the default status kNotCompared.
    if (!started[k]) continue;
    BoxComparison& c = results[readFor[k]];
    c.warnings = reads[k].warnings;
    if (!reads[k].failed.empty()) {
      c.status = BoxComparison::kUnread;
      c.unread = reads[k].failed;
      continue;
    }
    c.changes =
        Changes(backup.boxes[readFor[k]].document, DocumentJson(*toRead[k], reads[k].settings));
    c.status = c.changes.empty() ? BoxComparison::kSame : BoxComparison::kChanged;
  }
  // The boxes the backup lacks are appended after every saved box's result.
  std::set<std::string> saved;
  for (const SavedBox& box : backup.boxes) saved.insert(box.mac);
  for (const BoxRecord& box : found) {
    const std::string mac = MacText(box.mac);
    if (saved.count(mac)) continue;
    BoxComparison c;
    c.status = BoxComparison::kNew;
    c.mac = mac;
    c.address = AddressText(box.probedAddress);
    c.type = box.appType;
    results.push_back(std::move(c));
  }
  return results;
}

std::vector<SettingsRead> ReadSettingsOfBoxes(const std::vector<BoxRecord>& boxes,
                                              unsigned replyTime, const LoopControl& control) {
  std::vector<const BoxRecord*> toRead;
  for (const BoxRecord& box : boxes) toRead.push_back(&box);
  std::vector<BoxRead> reads(toRead.size());
  const std::vector<bool> started = SideBySide(
      toRead, kReadThreads, control, [&](size_t i) { reads[i] = ReadOne(*toRead[i], replyTime); });
  std::vector<SettingsRead> out(boxes.size());
  for (size_t i = 0; i < boxes.size(); ++i) {
    // A box the stop left out keeps default-constructed settings.
    out[i].failed = started[i] ? reads[i].failed : "not read";
    out[i].settings = std::move(reads[i].settings);
  }
  return out;
}

RestoreResult RestoreBox(const RestoreJob& job, unsigned replyTime, bool network) {
  RestoreResult r;
  // Without `everything`, only the groups that differ from the box's are sent, and the others are
  // listed in r.unchanged.
  r.outcome = WriteBoxSettings(job.box, replyTime, job.saved->settings, r.written, {},
                               !job.everything, &r.unchanged);
  // Equal network values count as unchanged, and nothing is sent.
  if (r.outcome.Ok() && network && !job.everything && SameNetwork(job.box, job.network)) {
    r.unchanged.push_back("network");
  } else if (r.outcome.Ok() && network) {
    std::unique_lock<std::mutex> udp(UdpPortLock(), std::defer_lock);
    // The UDP lock is taken only for boxes reached over UDP or of a UDP-configured type, so those
    // network writes are serialised with the other holders of UdpPortLock while TCP boxes proceed
    // side by side.
    if (job.box.viaUdp || IsUdpConfiguredType(job.box.appType)) udp.lock();
    const Outcome sent = WriteNetwork(job.box, replyTime, job.network, false);
    if (sent.Ok()) {
      r.written.push_back("network");
    } else {
      // The failure replaces the outcome, but r.written keeps the groups already written, which
      // RestoreSummary shows as "written before".
      r.outcome = Failure(sent.cause, "network: " + sent.text);
    }
  }
  r.started = true;
  return r;
}

std::vector<RestoreResult> RestoreBoxes(const std::vector<RestoreJob>& jobs, unsigned replyTime,
                                        bool network, const LoopControl& control) {
  std::vector<RestoreResult> results(jobs.size());
  std::vector<const BoxRecord*> boxes;
  for (const RestoreJob& job : jobs) boxes.push_back(&job.box);
  // The started flags are not needed here: a job that was not run keeps a default result with
  // started false, which RestoreSummary shows as cancelled.
  SideBySide(boxes, kRestoreThreads, control,
             [&](size_t i) { results[i] = RestoreBox(jobs[i], replyTime, network); });
  return results;
}

}  // namespace ostrix
