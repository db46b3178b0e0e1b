/*
 * Shows a box's write history in a modal dialog and turns a chosen entry back into a restore. Each
 * entry is a JSON document of the box's values before a write, plus a "history" object holding
 * time, writer, result, reason and what was written. EntryRows rebuilds the after-state by laying
 * "written" over the before-values and diffs the two. BoxHistoryDialog gets its entries from a
 * load callback, hands the chosen one to a revert callback and then reloads. ShowBoxHistory wires
 * these callbacks to LoadHistory and RevertBox.
 */
#include "app/history_window.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/config.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "app/backup_window.h"
#include "app/main_frame.h"
#include "protocol/backup/backup_folder.h"
#include "protocol/document/settings_document.h"
#include "protocol/version.h"
#include "protocol/wire/address_text.h"
#include "ui/message_box.h"
#include "ui/settings_store.h"
#include "ui/wx_text.h"

namespace ostrix {

using Json = nlohmann::ordered_json;

namespace {

// Configuration key of the on/off choice; when the key is absent, history is on.
const char* const kKeyHistoryOn = "HistoryOfWrites";
// Only marked for translation here; the error box and the restore translate it with _() when
// shown.
const char* const kRevertCaption = wxTRANSLATE("Revert");

// A missing key and a value that is not a string both give an empty text.
std::string HistoryText(const Json& entry, const char* key) {
  const Json& history = entry["history"];  // every entry has one (LoadHistory)
  const auto it = history.find(key);
  return it != history.end() && it->is_string() ? it->get<std::string>() : "";
}

// The results an entry records, in the window's language.
const char* const kResultWords[] = {wxTRANSLATE("written"), wxTRANSLATE("refused"),
                                    wxTRANSLATE("failed"), wxTRANSLATE("unknown")};

// The entry's groups ("dmx, slot 2") under their editors' names, and its
// result and reason, in the window's language (UTF-8).
std::string GroupsShown(const Json& entry) {
  const std::string groups = EntryGroupsText(entry);
  std::string shown;
  // Splits on ", ". A `find` that returns npos is clamped to the size, so the last group runs to
  // the end, and `from = comma + 2` then passes the size and ends the loop. For "dmx, slot 2" the
  // pieces are "dmx" and "slot 2"; empty text gives an empty result.
  for (size_t from = 0; from < groups.size();) {
    const size_t comma = std::min(groups.find(", ", from), groups.size());
    shown +=
        (shown.empty() ? "" : ", ") + WhereShown(groups.substr(from, comma - from), TranslatedUtf8);
    from = comma + 2;
  }
  return shown;
}

std::string ResultShown(const Json& entry) {
  std::string result = HistoryText(entry, "result");
  const std::string reason = HistoryText(entry, "reason");
  // Only the four known result words are translated; any other result is shown as stored, followed
  // by the reason through FailureShown.
  for (const char* word : kResultWords) {
    if (result == word) result = TranslatedUtf8(word);
  }
  return result + (reason.empty() ? "" : ": " + FailureShown(reason));
}

// The entry as it was after its write: the values before with what was
// written put in their place.
Json AfterOf(const Json& before, const Json& written) {
  // Each group named under written "parameters" replaces the before-group whole, not field by
  // field; groups that were not written keep their before-values. A written "network" object goes
  // in as the box's network.
  Json after = before;
  if (written.contains("parameters") && written["parameters"].is_object()) {
    for (const auto& group : written["parameters"].items()) {
      after["parameters"][group.key()] = group.value();
    }
  }
  if (written.contains("network") && written["network"].is_object()) {
    after["box"]["network"] = written["network"];
  }
  return after;
}

// The columns share `width` evenly: 800 across four columns gives 200 each, in DIPs. Single
// selection means at most one entry is chosen at a time.
wxListCtrl* ReportList(wxWindow* parent, const std::vector<wxString>& columns, int width) {
  auto* list = new wxListCtrl(parent, wxID_ANY, wxDefaultPosition,
                              parent->FromDIP(wxSize(width, 200)), wxLC_REPORT | wxLC_SINGLE_SEL);
  for (size_t i = 0; i < columns.size(); ++i) {
    list->AppendColumn(columns[i], wxLIST_FORMAT_LEFT,
                       parent->FromDIP(width / static_cast<int>(columns.size())));
  }
  return list;
}

}  // namespace

std::vector<HistoryRow> EntryRows(const Json& entry, const LabelLookup& lookup) {
  // The before-values are the entry without its "history" object, so the bookkeeping never shows
  // up as a changed field.
  Json before = entry;
  before.erase("history");
  const auto written = entry["history"].find("written");
  // An entry without "written" is compared with itself and gives no rows.
  const Json after = written != entry["history"].end() ? AfterOf(before, *written) : before;
  std::vector<HistoryRow> rows;
  // Each change carries a "what" path and "backup"/"now" values; the path becomes a group and
  // field name through `lookup`.
  for (const Json& c : Changes(before, after)) {
    ShownPath shown = ShowPath(c["what"].get<std::string>(), lookup);
    rows.push_back({std::move(shown.group), std::move(shown.field), ValueText(c["backup"]),
                    ValueText(c["now"])});
  }
  return rows;
}

std::string EntryTimeText(const Json& entry) {
  std::string time = HistoryText(entry, "time");  // 2026-12-13T22:45:01.123Z
  // Keeps the date (the first 10 characters) and the time of day (characters 11 to 18), joined by
  // a space and followed by " UTC"; fractions of a second and the trailing Z are dropped. A text
  // shorter than 19 characters is shown as it is.
  if (time.size() >= 19) time = time.substr(0, 10) + " " + time.substr(11, 8) + " UTC";
  return time;
}

BoxHistoryDialog::BoxHistoryDialog(wxWindow* parent, const wxString& title,
                                   std::function<std::vector<HistoryEntry>()> load,
                                   std::function<void(const HistoryEntry&)> revert)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      load_(std::move(load)),
      revert_(std::move(revert)) {
  // The widths are in DIPs, so the lists scale with the display.
  entries_ = ReportList(this, {_("Time"), _("Written by"), _("Groups"), _("Result")}, 800);
  values_ = ReportList(this, {_("Group"), _("Field"), _("Before"), _("After")}, 800);
  revertButton_ = new wxButton(this, wxID_ANY, _("Revert to before this change"));
  heading_ = new wxStaticText(this, wxID_ANY, _("Writes to this box, newest first:"));
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(heading_, 0, wxLEFT | wxRIGHT | wxTOP, FromDIP(8));
  sizer->Add(entries_, 1, wxEXPAND | wxALL, FromDIP(8));
  sizer->Add(new wxStaticText(this, wxID_ANY, _("Values before and after the write:")), 0,
             wxLEFT | wxRIGHT, FromDIP(8));
  sizer->Add(values_, 1, wxEXPAND | wxALL, FromDIP(8));
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->Add(revertButton_, 0, wxRIGHT, FromDIP(8));
  buttons->AddStretchSpacer();
  buttons->Add(new wxButton(this, wxID_CANCEL, _("Close")));
  sizer->Add(buttons, 0, wxEXPAND | wxALL, FromDIP(8));
  // Filled before SetSizerAndFit, so the heading's final text and the list contents count when the
  // dialog's size is computed.
  Reload();
  SetSizerAndFit(sizer);
  // Only selection is bound; taking the selection off leaves the values and the Revert button as
  // they were.
  entries_->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent& e) { Select(e.GetIndex()); });
  revertButton_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    // The button acts on the list's current selection, not on the row last passed to Select.
    const long row = entries_->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    if (row < 0 || row >= static_cast<long>(history_.size()) || !revert_) return;
    const HistoryEntry chosen = history_[row];  // Reload replaces history_
    revert_(chosen);
    Reload();
  });
}

void BoxHistoryDialog::Reload() {
  // Without a load function the list is empty and the heading says that no write is recorded.
  history_ = load_ ? load_() : std::vector<HistoryEntry>{};
  values_->DeleteAllItems();
  entries_->DeleteAllItems();
  // Rows go in the order load_ returns them, so a row index equals an index into history_; Select
  // and the Revert button depend on this.
  for (size_t i = 0; i < history_.size(); ++i) {
    const Json& e = history_[i].document;
    const long row =
        entries_->InsertItem(static_cast<long>(i), FromNarrow(EntryTimeText(e).c_str()));
    entries_->SetItem(row, 1, FromNarrow(HistoryText(e, "writer").c_str()));
    entries_->SetItem(row, 2, FromUtf8(GroupsShown(e).c_str()));
    entries_->SetItem(row, 3, FromUtf8(ResultShown(e).c_str()));
  }
  heading_->SetLabel(history_.empty() ? _("No write to this box is recorded.")
                                      : _("Writes to this box, newest first:"));
  // A reload leaves nothing selected, so Revert stays off until an entry is chosen again.
  revertButton_->Enable(false);
}

void BoxHistoryDialog::Select(long row) {
  if (selecting_) return;  // the selection event of SetItemState below
  selecting_ = true;
  ShowValues(row);
  selecting_ = false;
}

void BoxHistoryDialog::ShowValues(long row) {
  values_->DeleteAllItems();
  // The button's state also serves as the range check: a row outside history_ disables it and
  // returns here with the values list cleared.
  revertButton_->Enable(row >= 0 && row < static_cast<long>(history_.size()));
  if (!revertButton_->IsEnabled()) return;
  // When Select is called from code rather than from a click, the row is highlighted too; the
  // event this raises is dropped by the guard in Select.
  if (entries_->GetItemState(row, wxLIST_STATE_SELECTED) == 0) {
    entries_->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  }
  // The rows are built from the entry each time, with group and field names translated.
  const std::vector<HistoryRow> rows = EntryRows(history_[row].document, TranslatedUtf8);
  for (size_t i = 0; i < rows.size(); ++i) {
    const long item = values_->InsertItem(static_cast<long>(i), FromUtf8(rows[i].group.c_str()));
    values_->SetItem(item, 1, FromUtf8(rows[i].field.c_str()));
    values_->SetItem(item, 2, FromNarrow(rows[i].before.c_str()));
    values_->SetItem(item, 3, FromNarrow(rows[i].after.c_str()));
  }
}

void StartWindowHistory() {
  HistorySettings settings;
  // The writer name recorded in each entry: "window " followed by the version text.
  settings.writer = std::string("window ") + kVersionText;
  // History is on unless the setting was stored as false.
  settings.on = ProgramSettings().ReadBool(kKeyHistoryOn, true);
  SetHistorySettings(std::move(settings));
}

void COXEditorBaseFrame::AddHistoryMenuItem() {
  HistorySettings settings = CurrentHistorySettings();
  // CallAfter runs the log append later on the GUI thread's event loop, so `say` can be called
  // from any thread.
  settings.say = [this](const std::string& text) {
    CallAfter([this, text] { AppendLog(text.c_str()); });
  };
  // The settings are read, changed and written back whole, so the writer and on/off values set at
  // start-up are kept.
  SetHistorySettings(settings);
  wxMenuBar* bar = GetMenuBar();
  // "Tools" is found by its translated title, which must match the menu bar's label.
  wxMenu* tools = bar->GetMenu(bar->FindMenu(_("Tools")));
  wxMenuItem* item =
      tools->AppendCheckItem(wxID_ANY, _("Keep a history of writes"),
                             _("Store a box's values before every write to it, to revert to"));
  item->Check(settings.on);
  historyMenuId = item->GetId();
  // A toggle takes effect at once and is written to disk right away, not only at exit.
  Bind(
      wxEVT_MENU,
      [this](wxCommandEvent& event) {
        HistorySettings s = CurrentHistorySettings();
        s.on = event.IsChecked();
        SetHistorySettings(s);
        ProgramSettings().Write(kKeyHistoryOn, s.on);
        SaveProgramSettings();
      },
      historyMenuId);
}

void COXEditorBaseFrame::ShowBoxHistory(int index) {
  BoxRecord box;
  if (!BoxTableGet(index, box)) return;
  // The history is looked up by the box's MAC text, not by its address.
  const std::string mac = MacText(box.mac);
  // A damaged entry is named in the log once, not again after a revert.
  const auto load = [this, mac, said = false]() mutable {
    std::vector<std::string> skipped;
    std::vector<HistoryEntry> entries = LoadHistory(mac, skipped);
    for (const std::string& line : skipped) {
      if (!said) AppendLog(line.c_str());
    }
    // `said` belongs to the lambda; the dialog keeps the lambda in load_, so the flag lasts across
    // its reloads.
    said = true;
    return entries;
  };
  const wxString title =
      wxString::Format(_("History of %s (%s)"), AddressText(box.probedAddress), mac);
  // The dialog is modal and lives on the stack; revert calls RevertBox on this frame while the
  // dialog stays open.
  BoxHistoryDialog dialog(this, title, load,
                          [this, index](const HistoryEntry& entry) { RevertBox(index, entry); });
  dialog.ShowModal();
}

void COXEditorBaseFrame::RevertBox(int index, const HistoryEntry& entry) {
  BoxRecord box;
  // Returns silently when the record is gone; an unusable interface has already been reported by
  // InterfaceUsable.
  if (!BoxTableGet(index, box) || !InterfaceUsable()) return;
  Backup one;
  SavedBox saved;
  saved.document = entry.document;
  // The history bookkeeping is removed, so the document reads as a plain saved box.
  saved.document.erase("history");
  // A document that no longer reads as settings is reported with its file name, and nothing is
  // written.
  if (const Outcome read = SettingsOfDocument(saved.document, saved.settings); !read.Ok()) {
    ShowMessage(FromNarrow((entry.file.string() + ": " + read.text).c_str()), _(kRevertCaption),
                MessageIcon::Error, this);
    return;
  }
  saved.mac = MacText(box.mac);
  saved.address = AddressText(box.probedAddress);
  saved.file = entry.file.string();
  one.boxes.push_back(std::move(saved));
  // The entry goes to RestoreFromBackup as a backup of one box, with this box's record as its only
  // target.
  RestoreFromBackup(one, _(kRevertCaption), {box}, true);
}

}  // namespace ostrix
