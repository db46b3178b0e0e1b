/*
 * Turns comparison results and backup outcomes into display text: rows of changes or box statuses,
 * a tab-separated table of those rows, a backup summary, and an address range.
 */
#include "protocol/backup_table.h"

#include "protocol/address_text.h"
#include "protocol/backup_folder.h"
#include "protocol/names.h"

namespace ostrix {

namespace {

std::string BoxText(const BoxComparison& c) {
  const std::string& address = c.address.empty() ? c.backupAddress : c.address;
  return address + " (" + c.mac + ")";
}

}  // namespace

// kSame adds no row. Each change of a kChanged box becomes one row, with "what" split at its first
// dot: "dmx.universeIn" gives group "dmx" and field "universeIn", while a name without a dot
// becomes the group with an empty field. Other statuses give one row each, with the message in the
// box or backup column.
std::vector<ChangeRow> ComparisonRows(const std::vector<BoxComparison>& compared) {
  std::vector<ChangeRow> rows;
  for (const BoxComparison& c : compared) {
    switch (c.status) {
      case BoxComparison::kSame: break;
      case BoxComparison::kChanged:
        for (const auto& change : c.changes) {
          const std::string what = change["what"].get<std::string>();
          const size_t dot = what.find('.');
          ChangeRow row{BoxText(c), what.substr(0, dot),
                        dot == std::string::npos ? "" : what.substr(dot + 1),
                        ValueText(change["now"]), ValueText(change["backup"])};
          rows.push_back(std::move(row));
        }
        break;
      case BoxComparison::kNoBackup:
        rows.push_back({BoxText(c), "", "", "", "no backup of this box (" + c.unread + ")"});
        break;
      case BoxComparison::kMissing:
        rows.push_back({BoxText(c), "", "", "no box with this MAC address answered", ""});
        break;
      case BoxComparison::kUnread:
        rows.push_back({BoxText(c), "", "", "not read: " + c.unread, ""});
        break;
      case BoxComparison::kNew:
        rows.push_back({BoxText(c), "", "", AppTypeName(c.type), "not in the backup"});
        break;
      case BoxComparison::kNotCompared:
        rows.push_back({BoxText(c), "", "", "not compared (cancelled)", ""});
        break;
    }
  }
  return rows;
}

std::string RowsText(const std::vector<ChangeRow>& rows) {
  // The header line is followed by one tab-separated, newline-ended line per row.
  std::string text = "Box\tGroup\tField\tValue in box\tValue in backup\n";
  for (const ChangeRow& r : rows) {
    text += r.box + "\t" + r.group + "\t" + r.field + "\t" + r.inBox + "\t" + r.inBackup + "\n";
  }
  return text;
}

// Gives "1 box" or "3 boxes"; only notes flagged as failures are added, one per line.
std::string BackupSummary(size_t backedUp, const std::string& folder,
                          const std::vector<BoxNote>& notes, bool stopped) {
  std::string text = std::to_string(backedUp) + (backedUp == 1 ? " box" : " boxes") +
                     " backed up in " + folder + ".";
  if (stopped) text += "\nCancelled: the boxes not yet read were not backed up.";
  for (const BoxNote& note : notes) {
    if (note.failure) text += "\n" + note.text;
  }
  return text;
}

std::string RangeText(uint32_t first, uint32_t last) {
  // A single address when the range holds one; otherwise "first-last".
  return first == last ? AddressText(first) : AddressText(first) + "-" + AddressText(last);
}

}  // namespace ostrix
