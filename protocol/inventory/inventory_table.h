// The box table of a venue as a model without a window: its rows (the boxes
// of the tree and the remembered ones), the columns' texts, sorting, the
// filter, the status line and the export of the rows shown.  The window and
// `ostrixctl inventory` show the same texts.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "protocol/inventory/remembered_boxes.h"
#include "protocol/wire/results.h"

namespace ostrix {

enum class BoxStatus { kNotChecked, kOnline, kOffline };

// clang-format off
enum class InventoryColumn { kStatus, kName, kType, kAddress, kMac, kFirmware, kLastSeen, kInterface };
// clang-format on
constexpr int kVenueColumnCount = 8;

// The status line's format: the counts of the rows shown, of those online and
// of those offline, "%d boxes: %d online, %d offline".  A window passes it to
// StatusLine in its own language.
extern const char* const kStatusLineFormat;

struct InventoryRow {
  BoxStatus status = BoxStatus::kNotChecked;
  RememberedBox box;    // the box's last known facts; lastSeen 0: never
  bool inTree = false;  // a node of the main window's tree shows it
};

// "online", "offline", "not checked" (marked for the windows' catalogs, as is
// "now" of CellText).
const char* StatusText(BoxStatus status);
// The column's title ("Status", "Name", "Type", "Address", "MAC address",
// "Firmware", "Last seen", "Interface").
const char* InventoryColumnTitle(InventoryColumn column);
// A wall time as local time, "2026-12-13 21:03:12"; "" for 0.
std::string LocalTimeText(WallSeconds when);
// The row's text in the column ("now" as last seen while online).
std::string CellText(const InventoryRow& row, InventoryColumn column);

class InventoryTable {
 public:
  // Replaces every row; the sort and the filter stay.
  void SetRows(std::vector<InventoryRow> rows);
  const std::vector<InventoryRow>& Rows() const { return rows_; }
  // Sorts by the column, ascending; the same column again reverses it.
  void SortBy(InventoryColumn column);
  InventoryColumn SortColumn() const { return sortColumn_; }
  bool SortAscending() const { return ascending_; }
  // Rows in which some column contains `text` (case-insensitive); "" for all.
  void SetFilter(const std::string& text);
  // A row's cell as a window shows it, in lower case (its language's words
  // for the status, "now" and "Automatic"): the filter matches these too,
  // besides the English texts.  Set before SetRows.
  using ShownCell = std::function<std::string(const InventoryRow&, InventoryColumn)>;
  void SetShownCell(ShownCell shown) { shownCell_ = std::move(shown); }
  // Indexes into Rows() of the rows shown, in the order shown.
  const std::vector<size_t>& Shown() const { return shown_; }
  // "N boxes: N online, N offline" of the rows shown, or `format` (the
  // placeholders of kStatusLineFormat, in its order) with the counts.
  std::string StatusLine(const char* format = kStatusLineFormat) const;
  // The rows shown as CSV (a title line first) or as a JSON array of objects.
  std::string ShownCsv() const;
  std::string ShownJson() const;
  // Writes ShownCsv or ShownJson by the file name's extension (.csv, .json;
  // any case).  Cause::Refused for another extension (nothing written),
  // Cause::FileUnwritable for a failed write.
  Outcome Export(const std::string& path) const;

 private:
  void Update();
  std::vector<InventoryRow> rows_;
  ShownCell shownCell_;
  std::vector<std::string> lowered_;  // every cell's text of a row, lower case
  std::vector<size_t> shown_;
  std::string filter_;
  InventoryColumn sortColumn_ = InventoryColumn::kAddress;
  bool ascending_ = true;
};

}  // namespace ostrix
