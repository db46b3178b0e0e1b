// What the window shows of a comparison with a backup, and of a backup run:
// a table of the values that differ (box, group, field, value in the box,
// value in the backup), as rows and as text, and the summary of a backup.
#pragma once

#include <string>
#include <vector>

#include "protocol/backup/box_loops.h"
#include "protocol/model/field_labels.h"
#include "protocol/wire/window_text.h"

namespace ostrix {

struct ChangeRow {
  std::string box, group, field, inBox, inBackup;
};

// One row per changed value; one per box that could not be compared (group
// and field empty, the reason in "value in the box").  Boxes that are the
// same give no row.  `lookup` gives the names and texts in a window's
// language.
std::vector<ChangeRow> ComparisonRows(const std::vector<BoxComparison>& compared,
                                      const LabelLookup& lookup = {});

// The rows as tab-separated text, a heading line first, one line a row.
std::string RowsText(const std::vector<ChangeRow>& rows);

// "3 boxes backed up in FOLDER." and then one line per failure note.
std::string BackupSummary(size_t backedUp, const std::string& folder,
                          const std::vector<BoxNote>& notes, bool stopped);

// The boxes of a restore chosen in the preview (by MAC address), checked
// before anything is sent: the jobs to run, and a line for each box that
// will not be written (refused with the rules' text, not found, no backup),
// in a window's language through `lookup` (the groups under their editors'
// names there).
std::vector<RestoreJob> PlanRestore(Backup& backup, const std::vector<BoxRecord>& found,
                                    const std::vector<std::string>& macs, bool network,
                                    std::vector<std::string>& notWritten,
                                    const LabelLookup& lookup = {});

// The texts of RestoreSummary, English by default and marked for the
// windows' catalogs; a window passes them in its own language.
struct RestoreSummaryTexts {
  std::string ofOneBox = OSTRIX_TEXT("%d of %d box written");   // written, total
  std::string ofBoxes = OSTRIX_TEXT("%d of %d boxes written");  // written, total
  std::string unchangedCount = OSTRIX_TEXT(", %d unchanged.");  // after either
  std::string cancelled = OSTRIX_TEXT("not written (cancelled before this box)");
  std::string failed = OSTRIX_TEXT("failed: %s");                   // the cause
  std::string writtenBefore = OSTRIX_TEXT("; written before: %s");  // after "failed"
  std::string unchanged = OSTRIX_TEXT("unchanged (its values are the backup's; nothing was sent)");
  std::string written = OSTRIX_TEXT("written: %s");  // the list
  std::string writtenNothing = OSTRIX_TEXT("written (no settings)");
  // The written groups ("dmx", "slot 2") and a failure's text as shown; none:
  // as they are.
  LabelLookup where, failure;
  // Every text through `translate` (a window's catalog lookup).
  template <typename Translate>
  RestoreSummaryTexts& TranslatedBy(Translate translate) {
    for (std::string* text : {&ofOneBox, &ofBoxes, &unchangedCount, &cancelled, &failed,
                              &writtenBefore, &unchanged, &written, &writtenNothing}) {
      *text = translate(*text);
    }
    return *this;
  }
};

// "2 of 3 boxes written." then a line per box: what was written, or why not.
// A box whose values were all the box's already is "unchanged" (nothing
// sent), counted after the written ones ("1 of 3 boxes written, 2
// unchanged."), with `unchangedLeftOut` boxes the preview left unchecked
// because they had no value to change.
std::string RestoreSummary(const std::vector<RestoreJob>& jobs,
                           const std::vector<RestoreResult>& results,
                           const std::vector<std::string>& notWritten, size_t unchangedLeftOut = 0,
                           const RestoreSummaryTexts& texts = {});

// The comparison without the values the saved document does not hold (a
// document of some groups only, such as a history entry): they would not be
// written.  A box left without a change is kSame.
void KeepSavedValues(std::vector<BoxComparison>& compared);

// "127.0.0.1" or "127.0.0.1-127.0.0.9".
std::string RangeText(uint32_t first, uint32_t last);

}  // namespace ostrix
