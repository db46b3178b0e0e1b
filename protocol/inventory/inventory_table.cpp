/*
 * Builds the inventory of boxes as a table with cell texts, sorting, filtering, a status line and
 * exports. SetRows stores the rows and precomputes one search text per row. SetFilter and SortBy
 * change the filter or the order, and Update rebuilds shown_, the indexes of the matching rows in
 * order. StatusLine, ShownCsv, ShownJson and Export read only shown_, so they follow the current
 * filter and sort.
 */
#include "protocol/inventory/inventory_table.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <tuple>

#include <nlohmann/json.hpp>

#include "protocol/document/text_files.h"
#include "protocol/model/names.h"
#include "protocol/wire/address_text.h"
#include "protocol/wire/window_text.h"

namespace ostrix {

namespace {

// clang-format off
constexpr InventoryColumn kColumns[kVenueColumnCount] = {
    InventoryColumn::kStatus, InventoryColumn::kName,     InventoryColumn::kType,     InventoryColumn::kAddress,
    InventoryColumn::kMac,    InventoryColumn::kFirmware, InventoryColumn::kLastSeen, InventoryColumn::kInterface};
// The export's keys, in the columns' order.
constexpr const char* kJsonKeys[kVenueColumnCount] = {
    "status", "name", "type", "address", "mac", "firmware", "lastSeen", "interface"};
// clang-format on

std::string Lower(std::string text) {
  // Uses the C library's tolower, so bytes beyond ASCII follow its locale. It serves the sort keys
  // and the export's extension.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The filter's lower case: A to Z alone, so that the bytes of a UTF-8 text
// (a window's shown cells and typed filter) stay as they are whatever the
// C library's locale.
std::string LowerAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// Online first, then offline, then the boxes not checked.
int StatusOrder(BoxStatus status) {
  return status == BoxStatus::kOnline ? 0 : status == BoxStatus::kOffline ? 1 : 2;
}

// "3.12" as (3, 12), so that 3.9 comes before 3.12; text that is no version
// after every version.
std::pair<long, long> FirmwareKey(const std::string& text) {
  long major = 0, minor = 0;
  char dot = 0;
  // All three fields must match: "3.12" gives (3, 12) and "3.12.4" also gives (3, 12). "3" or
  // "3-1" gives (-1, -1), which compares below any pair of nonnegative numbers.
  if (std::sscanf(text.c_str(), "%ld%c%ld", &major, &dot, &minor) != 3 || dot != '.') {
    return {-1, -1};
  }
  return {major, minor};
}

// While online a box is seen "now", after every time.
WallSeconds SeenKey(const InventoryRow& row) {
  // INT64_MAX places online boxes after every recorded time when ascending.
  return row.status == BoxStatus::kOnline ? INT64_MAX : row.box.lastSeen;
}

// Negative, 0 or positive as `a` comes before, with or after `b`.
int Compare(const InventoryRow& a, const InventoryRow& b, InventoryColumn column) {
  // Gives -1, 1 or 0 using only <, so it works for ints, addresses, the FirmwareKey pairs and
  // strings alike.
  auto order = [](const auto& x, const auto& y) { return x < y ? -1 : y < x ? 1 : 0; };
  switch (column) {
    case InventoryColumn::kStatus: return order(StatusOrder(a.status), StatusOrder(b.status));
    case InventoryColumn::kAddress: return order(a.box.address, b.box.address);
    case InventoryColumn::kFirmware:
      return order(FirmwareKey(a.box.firmware), FirmwareKey(b.box.firmware));
    case InventoryColumn::kLastSeen: return order(SeenKey(a), SeenKey(b));
    // Other columns compare their cell texts lowered, e.g. names and MAC addresses.
    default: return order(Lower(CellText(a, column)), Lower(CellText(b, column)));
  }
}

std::string CsvField(const std::string& text) {
  // Fields without a comma, quote or line break stay as they are. Others are quoted with inner
  // quotes doubled: a"b becomes "a""b".
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

}  // namespace

const char* StatusText(BoxStatus status) {
  switch (status) {
    case BoxStatus::kOnline: return OSTRIX_TEXT("online");
    case BoxStatus::kOffline: return OSTRIX_TEXT("offline");
    default: return OSTRIX_TEXT("not checked");
  }
}

const char* InventoryColumnTitle(InventoryColumn column) {
  // clang-format off
  static const char* const kTitles[kVenueColumnCount] = {
      OSTRIX_TEXT("Status"), OSTRIX_TEXT("Name"),     OSTRIX_TEXT("Type"),      OSTRIX_TEXT("Address"),
      OSTRIX_TEXT("MAC address"), OSTRIX_TEXT("Firmware"), OSTRIX_TEXT("Last seen"), OSTRIX_TEXT("Interface")};
  // clang-format on
  return kTitles[static_cast<int>(column)];
}

std::string LocalTimeText(WallSeconds when) {
  // Time 0 gives an empty cell.
  if (when == 0) return "";
  const std::time_t time = static_cast<std::time_t>(when);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &time);
#else
  localtime_r(&time, &local);
#endif
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

std::string CellText(const InventoryRow& row, InventoryColumn column) {
  switch (column) {
    case InventoryColumn::kStatus: return StatusText(row.status);
    case InventoryColumn::kName: return row.box.name;
    case InventoryColumn::kType: return AppTypeName(row.box.appType);
    case InventoryColumn::kAddress: return AddressText(row.box.address);
    case InventoryColumn::kMac: return row.box.mac;
    case InventoryColumn::kFirmware: return row.box.firmware;
    case InventoryColumn::kLastSeen:
      // An online box shows "now" instead of its last answer time, matching SeenKey's order.
      return row.status == BoxStatus::kOnline ? OSTRIX_TEXT("now")
                                              : LocalTimeText(row.box.lastSeen);
    case InventoryColumn::kInterface:
      // An empty interface name shows as "Automatic".
      return row.box.interfaceName.empty() ? OSTRIX_TEXT("Automatic") : row.box.interfaceName;
  }
  return "";
}

void InventoryTable::SetRows(std::vector<InventoryRow> rows) {
  rows_ = std::move(rows);
  lowered_.clear();
  lowered_.reserve(rows_.size());
  for (const InventoryRow& row : rows_) {
    std::string cells;
    for (InventoryColumn column : kColumns) {
      // Each column adds its cell lowered over A to Z. When shownCell_ is set and its text
      // differs, that shown text is added as it is. Each part ends in a line break, so a filter
      // can match either text.
      const std::string english = LowerAscii(CellText(row, column));
      cells += english + '\n';
      if (!shownCell_) continue;
      const std::string shown = shownCell_(row, column);
      if (shown != english) cells += shown + '\n';
    }
    lowered_.push_back(std::move(cells));
  }
  Update();
}

void InventoryTable::SortBy(InventoryColumn column) {
  // Choosing the sorted column again flips the direction; another column starts ascending.
  ascending_ = column == sortColumn_ ? !ascending_ : true;
  sortColumn_ = column;
  Update();
}

void InventoryTable::SetFilter(const std::string& text) {
  // Lowered like the search texts, so matching ignores case for A to Z only.
  filter_ = LowerAscii(text);
  Update();
}

void InventoryTable::Update() {
  shown_.clear();
  for (size_t i = 0; i < rows_.size(); ++i) {
    // The cells are joined by line breaks, which no typed filter holds.
    if (filter_.empty() || lowered_[i].find(filter_) != std::string::npos) shown_.push_back(i);
  }
  // Equal keys keep the address order, whichever the direction.
  std::stable_sort(shown_.begin(), shown_.end(), [this](size_t a, size_t b) {
    const int c = Compare(rows_[a], rows_[b], sortColumn_);
    if (c != 0) return ascending_ ? c < 0 : c > 0;
    return Compare(rows_[a], rows_[b], InventoryColumn::kAddress) < 0;
  });
}

const char* const kStatusLineFormat = OSTRIX_TEXT("%d boxes: %d online, %d offline");

std::string InventoryTable::StatusLine(const char* format) const {
  size_t online = 0, offline = 0;
  for (size_t i : shown_) {
    // Each bool adds 0 or 1. Boxes not checked count only toward the total.
    online += rows_[i].status == BoxStatus::kOnline;
    offline += rows_[i].status == BoxStatus::kOffline;
  }
  char line[256];
  // The format must take three ints in this order; a longer result is cut to 255 characters.
  std::snprintf(line, sizeof line, format, static_cast<int>(shown_.size()),
                static_cast<int>(online), static_cast<int>(offline));
  return line;
}

std::string InventoryTable::ShownCsv() const {
  std::string csv;
  for (InventoryColumn column : kColumns) {
    // The header row holds the titles. Only the first column has no comma before it, and rows end
    // in CRLF.
    csv += (column == kColumns[0] ? "" : ",") + CsvField(InventoryColumnTitle(column));
  }
  csv += "\r\n";
  for (size_t i : shown_) {
    for (InventoryColumn column : kColumns) {
      csv += (column == kColumns[0] ? "" : ",") + CsvField(CellText(rows_[i], column));
    }
    csv += "\r\n";
  }
  return csv;
}

std::string InventoryTable::ShownJson() const {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (size_t i : shown_) {
    nlohmann::ordered_json row;
    // Keys come from kJsonKeys at the column's index, and the values are the cells the table
    // shows, e.g. "now" as an online box's lastSeen.
    for (int c = 0; c < kVenueColumnCount; ++c) row[kJsonKeys[c]] = CellText(rows_[i], kColumns[c]);
    list.push_back(std::move(row));
  }
  return list.dump(2) + "\n";
}

Outcome InventoryTable::Export(const std::string& path) const {
  // The extension is compared lowered, so "list.CSV" is written as CSV.
  const std::string extension = Lower(std::filesystem::path(path).extension().string());
  if (extension != ".csv" && extension != ".json") {
    return Failure(Cause::Refused,
                   "can not export to " + path + ": the name must end in .csv or .json");
  }
  // Written through WriteTextFile, so an existing file is only ever replaced whole.
  return WriteTextFile(path, extension == ".csv" ? ShownCsv() : ShownJson());
}

}  // namespace ostrix
