/*
 * Turns the results of a comparison, a backup run and a restore into what a window shows: table
 * rows, their tab-separated text and one-paragraph summaries. PlanRestore runs before a restore:
 * it takes the chosen boxes of a Backup, matches them by MAC to the boxes found, checks each
 * document and its network values, and returns only the jobs that pass, with a line in notWritten
 * for each of the rest. RestoreSummary then takes those jobs, the results of running them in the
 * same order, and the same notWritten lines. Each text goes through the LabelLookup when one is
 * given and stays English otherwise.
 */
#include "protocol/backup/backup_table.h"

#include "protocol/backup/backup_folder.h"
#include "protocol/document/settings_document.h"
#include "protocol/document/text_files.h"
#include "protocol/model/field_labels.h"
#include "protocol/model/names.h"
#include "protocol/wire/address_text.h"

#include <algorithm>
#include <cstdio>

namespace ostrix {

namespace {

// The address the box answered at now, else the one in the backup (kMissing and kNoBackup results
// hold only that one), then the MAC in parentheses.
std::string BoxText(const BoxComparison& c) {
  const std::string& address = c.address.empty() ? c.backupAddress : c.address;
  return address + " (" + c.mac + ")";
}

// `format` (its placeholders %d and %s) with the values.
template <typename... Values>
std::string Formatted(const std::string& format, Values... values) {
  // The first snprintf, with no buffer, only measures the result. The string gets one more byte
  // for the terminator snprintf writes and is then cut back to the measured length. A zero or
  // negative size gives "". Only ints and C strings may be passed, since they go straight to
  // snprintf.
  const int size = std::snprintf(nullptr, 0, format.c_str(), values...);
  if (size <= 0) return "";
  std::string text(static_cast<size_t>(size) + 1, '\0');
  std::snprintf(text.data(), text.size(), format.c_str(), values...);
  text.resize(static_cast<size_t>(size));
  return text;
}

}  // namespace

std::vector<ChangeRow> ComparisonRows(const std::vector<BoxComparison>& compared,
                                      const LabelLookup& lookup) {
  const auto text = [&lookup](const char* english) {
    return lookup ? lookup(english) : std::string(english);
  };
  std::vector<ChangeRow> rows;
  for (const BoxComparison& c : compared) {
    switch (c.status) {
      case BoxComparison::kSame: break;
      case BoxComparison::kChanged:
        // One row for each entry of `changes`. The entry's "what" path is split into the group and
        // the field under the editors' names.
        for (const auto& change : c.changes) {
          // Under the names the editors show, not the document's keys.
          ShownPath shown = ShowPath(change["what"].get<std::string>(), lookup);
          // The column order matters: "now" fills the box's column and "backup" fills the backup's
          // column.
          ChangeRow row{BoxText(c), std::move(shown.group), std::move(shown.field),
                        ValueText(change["now"]), ValueText(change["backup"])};
          rows.push_back(std::move(row));
        }
        break;
      case BoxComparison::kNoBackup:
        // The reason the backup holds no document goes in the backup's column; kUnread below puts
        // its read failure in the box's column.
        rows.push_back(
            {BoxText(c), "", "", "",
             Formatted(text(OSTRIX_TEXT("no backup of this box (%s)")), c.unread.c_str())});
        break;
      case BoxComparison::kMissing:
        rows.push_back(
            {BoxText(c), "", "", text(OSTRIX_TEXT("no box with this MAC address answered")), ""});
        break;
      case BoxComparison::kUnread:
        rows.push_back({BoxText(c), "", "",
                        Formatted(text(OSTRIX_TEXT("not read: %s")), c.unread.c_str()), ""});
        break;
      case BoxComparison::kNew:
        // The box's column names the application type found now.
        rows.push_back(
            {BoxText(c), "", "", AppTypeName(c.type), text(OSTRIX_TEXT("not in the backup"))});
        break;
      case BoxComparison::kNotCompared:
        rows.push_back({BoxText(c), "", "", text(OSTRIX_TEXT("not compared (cancelled)")), ""});
        break;
    }
  }
  return rows;
}

std::string RowsText(const std::vector<ChangeRow>& rows) {
  // The heading follows the field order of ChangeRow. With no rows the text is the heading line
  // alone.
  std::string text = "Box\tGroup\tField\tValue in box\tValue in backup\n";
  for (const ChangeRow& r : rows) {
    text += r.box + "\t" + r.group + "\t" + r.field + "\t" + r.inBox + "\t" + r.inBackup + "\n";
  }
  return text;
}

std::string BackupSummary(size_t backedUp, const std::string& folder,
                          const std::vector<BoxNote>& notes, bool stopped) {
  // Only exactly 1 reads "box"; 0 reads "0 boxes".
  std::string text = std::to_string(backedUp) + (backedUp == 1 ? " box" : " boxes") +
                     " backed up in " + folder + ".";
  if (stopped) text += "\nCancelled: the boxes not yet read were not backed up.";
  for (const BoxNote& note : notes) {
    // Warning notes (failure false) are left out of the summary.
    if (note.failure) text += "\n" + note.text;
  }
  return text;
}

namespace {

// Why the job's box will not take its document; empty when it will.
std::string RefusalOf(SavedBox& saved, RestoreJob& job, bool network, const LabelLookup& lookup) {
  const auto text = [&lookup](const std::string& english) {
    return lookup ? lookup(english) : english;
  };
  // The type refusal, if any, comes first. Every refused rule notice is then appended as "where:
  // text", joined by "; ".
  const DocumentCheck check = CheckDocumentForBox(saved.document, job.box, saved.settings);
  std::string refusal = check.typeRefusal;
  for (const RuleNotice& n : check.notices) {
    if (n.refused) {
      refusal += (refusal.empty() ? "" : "; ") + WhereShown(n.where, lookup) + ": " +
                 OneLine(text(n.text));
    }
  }
  std::string networkRefusal;
  // The network is checked only when the document passed and the network is restored. SavedNetwork
  // fills job.network, the values RestoreBox later sends, which is why the job is taken by
  // reference.
  if (refusal.empty() && network && !SavedNetwork(saved, job.box, job.network, networkRefusal)) {
    refusal = WhereShown("network", lookup) + ": " + text(networkRefusal);
  }
  return refusal;
}

}  // namespace

std::vector<RestoreJob> PlanRestore(Backup& backup, const std::vector<BoxRecord>& found,
                                    const std::vector<std::string>& macs, bool network,
                                    std::vector<std::string>& notWritten,
                                    const LabelLookup& lookup) {
  const auto text = [&lookup](const char* english) {
    return lookup ? lookup(english) : std::string(english);
  };
  const std::map<std::string, BoxRecord> byMac = ByMac(found);
  std::vector<RestoreJob> jobs;
  // Jobs follow the backup's order, not the order of `macs`. A MAC in `macs` that the backup lacks
  // gives neither a job nor a line.
  for (SavedBox& saved : backup.boxes) {
    if (std::find(macs.begin(), macs.end(), saved.mac) == macs.end()) continue;
    if (!saved.failed.empty()) {
      notWritten.push_back(
          Formatted(text(OSTRIX_TEXT("%s (at %s when backed up): no backup of this box (%s)")),
                    saved.mac.c_str(), saved.address.c_str(), saved.failed.c_str()));
      continue;
    }
    const auto it = byMac.find(saved.mac);
    if (it == byMac.end()) {
      notWritten.push_back(Formatted(
          text(OSTRIX_TEXT(
              "%s (backed up at %s): not found: no box with this MAC address is in the tree")),
          saved.mac.c_str(), saved.address.c_str()));
      continue;
    }
    // The job points into backup.boxes, so the Backup must outlive the jobs and its vector must
    // not be resized while they are in use. `everything` stays false.
    RestoreJob job{&saved, it->second, {}};
    const std::string refusal = RefusalOf(saved, job, network, lookup);
    if (!refusal.empty()) {
      notWritten.push_back(Formatted(text(OSTRIX_TEXT("%s (%s): refused: %s")),
                                     AddressText(job.box.probedAddress).c_str(), saved.mac.c_str(),
                                     refusal.c_str()));
      continue;
    }
    jobs.push_back(job);
  }
  return jobs;
}

std::string RestoreSummary(const std::vector<RestoreJob>& jobs,
                           const std::vector<RestoreResult>& results,
                           const std::vector<std::string>& notWritten, size_t unchangedLeftOut,
                           const RestoreSummaryTexts& texts) {
  size_t written = 0, unchanged = unchangedLeftOut;
  std::string lines;
  // `results` must hold at least one entry for each job, in the jobs' order, as RestoreBoxes
  // returns them.
  for (size_t i = 0; i < jobs.size(); ++i) {
    const RestoreResult& r = results[i];
    std::string list;
    // The list of written groups is built before the cases because both a failure ("written
    // before") and a success use it.
    for (const std::string& w : r.written) {
      list += (list.empty() ? "" : ", ") + WhereShown(w, texts.where);
    }
    lines += "\n" + AddressText(jobs[i].box.probedAddress) + " (" + jobs[i].saved->mac + "): ";
    if (!r.started) {
      lines += texts.cancelled;
    } else if (!r.outcome.Ok()) {
      lines +=
          Formatted(
              texts.failed,
              OneLine(texts.failure ? texts.failure(r.outcome.text) : r.outcome.text).c_str()) +
          (list.empty() ? "" : Formatted(texts.writtenBefore, list.c_str()));
    } else if (r.Unchanged()) {
      ++unchanged;
      lines += texts.unchanged;
    } else {
      ++written;
      lines += list.empty() ? texts.writtenNothing : Formatted(texts.written, list.c_str());
    }
  }
  for (const std::string& line : notWritten) lines += "\n" + line;
  // Example: two jobs (one written, one unchanged), one notWritten line and unchangedLeftOut 1
  // give total 4 and unchanged 2, so the text is "1 of 4 boxes written, 2 unchanged." followed by
  // the per-box lines. With no unchanged box, "." ends the sentence.
  const size_t total = jobs.size() + notWritten.size() + unchangedLeftOut;
  return Formatted(total == 1 ? texts.ofOneBox : texts.ofBoxes, static_cast<int>(written),
                   static_cast<int>(total)) +
         (unchanged ? Formatted(texts.unchangedCount, static_cast<int>(unchanged))
                    : std::string(".")) +
         lines;
}

void KeepSavedValues(std::vector<BoxComparison>& compared) {
  for (BoxComparison& c : compared) {
    // Only compared boxes are filtered; the other statuses have no changes.
    if (c.status != BoxComparison::kChanged && c.status != BoxComparison::kSame) continue;
    nlohmann::ordered_json kept = nlohmann::ordered_json::array();
    for (const auto& change : c.changes) {
      if (!change["backup"].is_null()) kept.push_back(change);
    }
    c.changes = std::move(kept);
    c.status = c.changes.empty() ? BoxComparison::kSame : BoxComparison::kChanged;
  }
}

std::string RangeText(uint32_t first, uint32_t last) {
  return first == last ? AddressText(first) : AddressText(first) + "-" + AddressText(last);
}

}  // namespace ostrix
