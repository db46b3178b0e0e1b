/*
 * Shows an InventoryTable's rows in a virtual report list. BoxTableList asks ShownCellText for
 * each visible cell and maps the cell's position through the table's Shown indices to a row.
 * BoxTableFrame owns the table. Filter edits, column clicks and new rows change the table, and
 * then Refill resizes the list and rewrites the status line. Double-clicks and Forget turn shown
 * positions into MAC addresses for the frame's callbacks, and Export writes through the table.
 */
#include "app/box_table_window.h"

#include <set>

#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/sizer.h>

#include "ui/message_box.h"
#include "ui/wx_text.h"

namespace ostrix {

namespace {

// Positions of the selected rows, top down.
std::vector<long> SelectedRows(const wxListCtrl* list) {
  std::vector<long> rows;
  // GetNextItem starts before the first row when given -1, and returns -1 when no selected row is
  // left.
  for (long i = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); i != -1;
       i = list->GetNextItem(i, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) {
    rows.push_back(i);
  }
  return rows;
}

// The cell as the list shows it: the status, "now" as last seen and
// "Automatic" as interface are the protocol's English words, in the
// window's language.
wxString ShownCellText(const InventoryRow& row, InventoryColumn column) {
  // Only these cells hold fixed protocol words: every status, the last-seen cell of an online box,
  // and the interface cell of a box whose interface name is empty. All other cells are converted
  // from narrow text as they are.
  const bool word = column == InventoryColumn::kStatus ||
                    (column == InventoryColumn::kLastSeen && row.status == BoxStatus::kOnline) ||
                    (column == InventoryColumn::kInterface && row.box.interfaceName.empty());
  const std::string text = CellText(row, column);
  return word ? TranslatedText(text) : FromNarrow(text.c_str());
}

}  // namespace

// A virtual list: it asks for the texts of the rows it draws, so that a
// thousand rows cost nothing until they are shown.
class BoxTableList : public wxListCtrl {
 public:
  BoxTableList(wxWindow* parent, const InventoryTable& table)
      : wxListCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                   wxLC_REPORT | wxLC_VIRTUAL | wxLC_HRULES),
        table_(table) {
    // clang-format off
    const int widths[kVenueColumnCount] = {80, 140, 185, 100, 130, 70, 150, 90};
    // clang-format on
    for (int c = 0; c < kVenueColumnCount; ++c) {
      // One column for each InventoryColumn value, in enum order, with a translated title and a
      // width scaled to DIPs.
      AppendColumn(wxGetTranslation(InventoryColumnTitle(static_cast<InventoryColumn>(c))),
                   wxLIST_FORMAT_LEFT, FromDIP(widths[c]));
    }
    // Offline rows are drawn in grey through this one attribute, which OnGetItemAttr hands out.
    offline_.SetTextColour(wxColour(128, 128, 128));
  }

  // Item is a position in the shown list; Shown() maps it to an index into Rows().
  const InventoryRow& RowAt(long item) const { return table_.Rows()[table_.Shown()[item]]; }

 protected:
  wxString OnGetItemText(long item, long column) const override {
    return ShownCellText(RowAt(item), static_cast<InventoryColumn>(column));
  }
  wxItemAttr* OnGetItemAttr(long item) const override {
    return RowAt(item).status == BoxStatus::kOffline ? &offline_ : nullptr;
  }

 private:
  const InventoryTable& table_;
  // Mutable because OnGetItemAttr is const yet must return a non-const pointer.
  mutable wxItemAttr offline_;
};

BoxTableFrame::BoxTableFrame(wxWindow* parent, std::function<void(const std::string&)> select,
                             std::function<void(const std::vector<std::string>&)> forget)
    : wxFrame(parent, wxID_ANY, _("Box table"), wxDefaultPosition, wxDefaultSize,
              wxDEFAULT_FRAME_STYLE | wxFRAME_FLOAT_ON_PARENT),
      select_(std::move(select)),
      forget_(std::move(forget)) {
  auto* panel = new wxPanel(this);
  filter_ = new wxTextCtrl(panel, wxID_ANY);
  filter_->SetHint(_("Filter"));
  // The list keeps a reference to table_, which as a member is already constructed before the
  // constructor body runs.
  list_ = new BoxTableList(panel, table_);
  status_ = new wxStaticText(panel, wxID_ANY, "");
  auto* exportButton = new wxButton(panel, wxID_ANY, _(L"Export\u2026"));
  auto* forgetButton = new wxButton(panel, wxID_ANY, _("Forget"));

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->Add(status_, 1, wxALIGN_CENTER_VERTICAL);
  buttons->Add(forgetButton, 0, wxLEFT, FromDIP(8));
  buttons->Add(exportButton, 0, wxLEFT, FromDIP(8));
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(filter_, 0, wxEXPAND | wxALL, FromDIP(8));
  sizer->Add(list_, 1, wxEXPAND | wxLEFT | wxRIGHT, FromDIP(8));
  sizer->Add(buttons, 0, wxEXPAND | wxALL, FromDIP(8));
  panel->SetSizer(sizer);
  SetClientSize(FromDIP(wxSize(990, 420)));

  // The filter matches the cells as shown here, and their English too.
  table_.SetShownCell([](const InventoryRow& row, InventoryColumn column) {
    return Utf8(ShownCellText(row, column).Lower());
  });
  filter_->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
    // The filter is lowercased just as the shown cells are, so matching ignores case; every
    // keystroke filters again and refills the list.
    table_.SetFilter(Utf8(filter_->GetValue().Lower()));
    Refill();
  });
  list_->Bind(wxEVT_LIST_COL_CLICK, [this](wxListEvent& event) {
    // A negative column index is ignored rather than cast to an InventoryColumn.
    if (event.GetColumn() < 0) return;
    table_.SortBy(static_cast<InventoryColumn>(event.GetColumn()));
    Refill();
  });
  list_->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent& event) {
    const InventoryRow& row = list_->RowAt(event.GetIndex());
    // Rows not in the tree are ignored; only rows in the tree pass their MAC to select_.
    if (row.inTree) select_(row.box.mac);
  });
  exportButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnExport(); });
  forgetButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ForgetShown(SelectedRows(list_)); });
  Refill();
}

wxListCtrl* BoxTableFrame::List() const { return list_; }

void BoxTableFrame::SetRows(std::vector<InventoryRow> rows) {
  std::set<std::string> selected;
  // The selection is saved by MAC because new rows can move each box's shown position. After
  // Refill, each shown row is selected exactly when its MAC was selected before.
  for (long i : SelectedRows(list_)) selected.insert(list_->RowAt(i).box.mac);
  table_.SetRows(std::move(rows));
  Refill();
  for (size_t i = 0; i < table_.Shown().size(); ++i) {
    const bool on = selected.count(table_.Rows()[table_.Shown()[i]].box.mac) != 0;
    list_->SetItemState(static_cast<long>(i), on ? wxLIST_STATE_SELECTED : 0,
                        wxLIST_STATE_SELECTED);
  }
}

void BoxTableFrame::Refill() {
  // A virtual list holds no items of its own, so its count is reset and Refresh makes it ask for
  // the texts again.
  list_->SetItemCount(static_cast<long>(table_.Shown().size()));
  list_->Refresh();
  // UTF-8 both ways: the counts are digits, and a translation may hold
  // characters the narrow code page has not.
  status_->SetLabel(
      FromUtf8(table_.StatusLine(Utf8(TranslatedText(kStatusLineFormat)).c_str()).c_str()));
}

std::vector<std::vector<std::string>> BoxTableFrame::ShownTexts() const {
  std::vector<std::vector<std::string>> texts;
  // Reads through the list, so the texts are exactly what OnGetItemText shows, translations
  // included, converted to narrow strings.
  for (long i = 0; i < list_->GetItemCount(); ++i) {
    std::vector<std::string> row;
    for (int c = 0; c < kVenueColumnCount; ++c) row.push_back(Narrow(list_->GetItemText(i, c)));
    texts.push_back(std::move(row));
  }
  return texts;
}

void BoxTableFrame::ForgetShown(const std::vector<long>& positions) {
  std::vector<std::string> macs;
  for (long i : positions) {
    // Positions outside the shown range are skipped, and forget_ is not called when none remain.
    if (i >= 0 && static_cast<size_t>(i) < table_.Shown().size()) {
      macs.push_back(list_->RowAt(i).box.mac);
    }
  }
  if (!macs.empty()) forget_(macs);
}

bool BoxTableFrame::ExportTo(const wxString& path) {
  // The path is converted to a narrow string first. On failure the Outcome's text appears in an
  // error message box and false is returned.
  const Outcome exported = table_.Export(Narrow(path));
  if (exported.Ok()) return true;
  ShowMessage(FromNarrow(exported.text.c_str()), _("Export"), MessageIcon::Error, this);
  return false;
}

void BoxTableFrame::OnExport() {
  wxFileDialog dialog(this, _("Export the rows shown"), "", "boxes.csv",
                      _("CSV (*.csv)|*.csv|JSON (*.json)|*.json"),
                      wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
  if (dialog.ShowModal() == wxID_OK) ExportTo(dialog.GetPath());
}

}  // namespace ostrix
