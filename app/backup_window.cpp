/*
 * Runs the window's loops over boxes and shows what they found. TreeBoxes picks the answered
 * box-table entries. RunBoxLoop runs a loop's work through a GuiWorker while a progress dialog
 * polls the box started last, and two dialogs show ChangeRow tables built by ChangeList. The
 * work's progress callback and the dialog share a LoopProgress under its mutex, and a cancel from
 * the dialog reaches the work only through LoopControl::stop. RestorableBoxes builds the preview's
 * choices, and RestorePreviewDialog uses their order to map checked entries back to MAC addresses.
 */
#include "app/backup_window.h"

#include <mutex>

#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/progdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "protocol/model/field_labels.h"
#include "protocol/model/names.h"
#include "protocol/wire/address_text.h"
#include "ui/gui_worker.h"
#include "ui/wx_text.h"

namespace ostrix {

std::vector<BoxRecord> TreeBoxes() {
  std::vector<BoxRecord> boxes;
  // Walks every slot index from 0 to kBoxTableSize - 1. A slot counts only when BoxTableGet fills
  // it and its answered field is exactly 1, so the result keeps the table's order.
  for (int i = 0; i < kBoxTableSize; ++i) {
    BoxRecord r;
    if (BoxTableGet(i, r) && r.answered == 1) boxes.push_back(r);
  }
  return boxes;
}

namespace {

// What the loop's worker tells the progress dialog: the box started last.
struct LoopProgress {
  std::mutex lock;
  std::string current;  // guarded by lock
  // Number of boxes started, set to `before + 1` by the last progress call; it stays 0 until the
  // first box starts.
  size_t started = 0;   // guarded by lock
};

// The dialog's text and value for the box started last.
void ShowLoopProgress(wxProgressDialog& dialog, LoopProgress& progress, GuiWorker<bool>& worker) {
  wxString text;
  int value = 0;
  {
    std::lock_guard<std::mutex> hold(progress.lock);
    text = FromNarrow(progress.current.c_str());
    // The bar shows boxes finished, not boxes started: with the third box under way, started is 3
    // and the value is 2; before any box starts, the value is 0.
    value = static_cast<int>(progress.started > 0 ? progress.started - 1 : 0);
  }
  // Once cancelled, the text names the box being waited on, and Update's result is no longer
  // checked.
  if (worker.Cancelled()) {
    dialog.Update(value, wxString::Format(_("Stopping after %s..."), text));
  } else if (!dialog.Update(value, text.empty() ? _("Looking at the boxes...")
                                                : wxString::Format(_("Box %s"), text))) {
    // wxProgressDialog::Update returns false once its abort button has been pressed. This turns
    // that into a cancel of the worker, which the work sees only through LoopControl::stop.
    worker.Cancel();
  }
}

}  // namespace

bool RunBoxLoop(wxWindow* parent, const wxString& title, size_t total,
                const std::function<void(const LoopControl&)>& work) {
  LoopProgress progress;
  GuiWorker<bool> worker;
  // The lambda captures progress by reference. The reference stays valid because this function
  // returns only after the polling loop below has seen the worker end.
  worker.Start([&](const CancelFlag& cancel) {
    LoopControl control;
    control.progress = [&](const BoxRecord& box, size_t before, size_t) {
      std::lock_guard<std::mutex> hold(progress.lock);
      progress.current = AddressText(box.probedAddress) + " (" + AppTypeName(box.appType) + ")";
      progress.started = before + 1;
    };
    control.stop = [&] { return cancel.Cancelled(); };
    work(control);
    return true;
  });
  {
    // A total of 0 would give the dialog an empty range, so the range is at least 1.
    const int range = static_cast<int>(total > 0 ? total : 1);
    wxProgressDialog dialog(title, _("Looking at the boxes..."), range, parent,
                            wxPD_APP_MODAL | wxPD_CAN_ABORT | wxPD_AUTO_HIDE);
    // Polls every 20 ms and refreshes the dialog from the shared progress until the worker reports
    // it has ended; the dialog's scope closes before the result is taken.
    while (!worker.Ended()) {
      ShowLoopProgress(dialog, progress, worker);
      wxMilliSleep(20);
    }
  }
  bool ended = false;
  worker.Take(ended);
  // Reports whether a cancel was requested, not whether the work got through every box.
  return worker.Cancelled();
}

namespace {

wxListCtrl* ChangeList(wxWindow* parent, const std::vector<ChangeRow>& rows) {
  auto* list = new wxListCtrl(parent, wxID_ANY, wxDefaultPosition,
                              parent->FromDIP(wxSize(800, 300)), wxLC_REPORT | wxLC_SINGLE_SEL);
  const wxString headings[] = {_("Box"), _("Group"), _("Field"), _("Value in box"),
                               _("Value in backup")};
  const int widths[] = {230, 110, 180, 120, 220};
  for (int c = 0; c < 5; ++c) {
    list->AppendColumn(headings[c], wxLIST_FORMAT_LEFT, parent->FromDIP(widths[c]));
  }
  for (size_t i = 0; i < rows.size(); ++i) {
    const ChangeRow& r = rows[i];
    // The rows' names and texts are the window's (ComparisonRows with its
    // lookup), in UTF-8 as the documents' values are.
    const long row = list->InsertItem(static_cast<long>(i), FromUtf8(r.box.c_str()));
    list->SetItem(row, 1, FromUtf8(r.group.c_str()));
    list->SetItem(row, 2, FromUtf8(r.field.c_str()));
    list->SetItem(row, 3, FromUtf8(r.inBox.c_str()));
    list->SetItem(row, 4, FromUtf8(r.inBackup.c_str()));
  }
  return list;
}

}  // namespace

BackupTableDialog::BackupTableDialog(wxWindow* parent, const wxString& title,
                                     std::vector<ChangeRow> rows)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      rows_(std::move(rows)) {
  // Built from rows_, the moved-in copy that OnCopy also reads, so the table and the copied text
  // always agree.
  list_ = ChangeList(this, rows_);
  copy_ = new wxButton(this, wxID_ANY, _("Copy as text"));
  auto* close = new wxButton(this, wxID_CLOSE, _("Close"));
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->Add(copy_, 0, wxRIGHT, FromDIP(8));
  buttons->AddStretchSpacer();
  buttons->Add(close);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  if (rows_.empty()) {
    sizer->Add(new wxStaticText(this, wxID_ANY, _("The boxes hold the values of the backup.")), 0,
               wxALL, FromDIP(8));
  }
  sizer->Add(list_, 1, wxEXPAND | wxALL, FromDIP(8));
  sizer->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(8));
  SetSizerAndFit(sizer);
  copy_->Bind(wxEVT_BUTTON, &BackupTableDialog::OnCopy, this);
  close->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Close(); });
  // Every close, from the button or the frame, destroys the window instead of hiding it.
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Destroy(); });
}

void BackupTableDialog::OnCopy(wxCommandEvent&) {
  // If the clipboard cannot be opened, nothing is copied and nothing is reported.
  if (wxTheClipboard->Open()) {
    wxTheClipboard->SetData(new wxTextDataObject(FromUtf8(RowsText(rows_).c_str())));
    wxTheClipboard->Close();
  }
}

std::string FailureShown(const std::string& text) {
  std::string shown;
  // Splits the text at each ": " and keeps the separators: "slot 2: no answer" gives the parts
  // "slot 2" and "no answer", which are joined again as translated parts with ": " between them.
  size_t from = 0;
  while (true) {
    const size_t colon = text.find(": ", from);
    // When no separator is left, npos as the length takes the rest of the text. A trailing ": "
    // gives a final empty part.
    const std::string part = text.substr(from, colon == std::string::npos ? colon : colon - from);
    const std::string where = WhereShown(part, TranslatedUtf8);
    // WhereShown is tried first; the part is translated as plain text only when WhereShown leaves
    // it unchanged.
    shown += where != part ? where : TranslatedUtf8(part);
    if (colon == std::string::npos) return shown;
    shown += ": ";
    from = colon + 2;
  }
}

RestoreSummaryTexts WindowSummaryTexts() {
  RestoreSummaryTexts texts;
  texts.TranslatedBy(TranslatedUtf8);
  texts.where = TranslatedUtf8;
  texts.failure = FailureShown;
  return texts;
}

std::vector<RestoreChoice> RestorableBoxes(const std::vector<BoxComparison>& compared) {
  std::vector<RestoreChoice> choices;
  for (const BoxComparison& c : compared) {
    // Only boxes compared as the same or changed can be restored; every other status is dropped.
    if (c.status != BoxComparison::kSame && c.status != BoxComparison::kChanged) continue;
    const bool changed = c.status == BoxComparison::kChanged;
    choices.push_back({c.address + " (" + c.mac + ", " + AppTypeName(c.type) +
                           (changed ? ")" : Utf8(_(", no value changes: unchanged, not written)"))),
                       c.mac, changed});
  }
  return choices;
}

RestorePreviewDialog::RestorePreviewDialog(wxWindow* parent, const wxString& title,
                                           std::vector<ChangeRow> rows,
                                           std::vector<RestoreChoice> choices)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      choices_(std::move(choices)) {
  list_ = ChangeList(this, rows);
  boxes_ = new wxCheckListBox(this, wxID_ANY, wxDefaultPosition, FromDIP(wxSize(800, 110)));
  // Checklist entry i is choices_[i], and CheckedMacs depends on this order. An entry starts
  // checked only when its box has a change.
  for (size_t i = 0; i < choices_.size(); ++i) {
    boxes_->Append(FromUtf8(choices_[i].label.c_str()));
    boxes_->Check(static_cast<unsigned>(i), choices_[i].changed);
  }
  network_ = new wxCheckBox(this, wxID_ANY, _("Restore network settings"));
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(new wxStaticText(this, wxID_ANY, _("Values that will change:")), 0,
             wxLEFT | wxRIGHT | wxTOP, FromDIP(8));
  sizer->Add(list_, 1, wxEXPAND | wxALL, FromDIP(8));
  sizer->Add(new wxStaticText(this, wxID_ANY, _("Boxes to restore:")), 0, wxLEFT | wxRIGHT,
             FromDIP(8));
  sizer->Add(boxes_, 0, wxEXPAND | wxALL, FromDIP(8));
  sizer->Add(network_, 0, wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(8));
  auto* buttons = new wxStdDialogButtonSizer();
  buttons->AddButton(new wxButton(this, wxID_OK, _("Restore")));
  buttons->AddButton(new wxButton(this, wxID_CANCEL, _("Cancel")));
  buttons->Realize();
  sizer->Add(buttons, 0, wxEXPAND | wxALL, FromDIP(8));
  SetSizerAndFit(sizer);
}

std::vector<std::string> RestorePreviewDialog::CheckedMacs() const {
  std::vector<std::string> macs;
  for (size_t i = 0; i < choices_.size(); ++i) {
    if (boxes_->IsChecked(static_cast<unsigned>(i))) macs.push_back(choices_[i].mac);
  }
  return macs;
}

}  // namespace ostrix
