#include "app/backup_window.h"

#include <atomic>
#include <mutex>
#include <thread>

#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/progdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "protocol/address_text.h"
#include "protocol/names.h"
#include "ui/wx_text.h"

namespace ostrix {

namespace {
std::atomic<size_t> gStopAfter{0};
}  // namespace

void StopBoxLoopsAfter(size_t boxes) { gStopAfter = boxes; }

std::vector<BoxRecord> TreeBoxes() {
  std::vector<BoxRecord> boxes;
  for (int i = 0; i < kBoxTableSize; ++i) {
    BoxRecord r;
    if (BoxTableGet(i, r) && r.answered == 1) boxes.push_back(r);
  }
  return boxes;
}

bool RunBoxLoop(wxWindow* parent, const wxString& title, size_t total,
                const std::function<void(const LoopControl&)>& work) {
  std::atomic<bool> cancelled{false}, done{false};
  std::mutex lock;
  std::string current;
  size_t started = 0;
  LoopControl control;
  control.progress = [&](const BoxRecord& box, size_t before, size_t) {
    std::lock_guard<std::mutex> hold(lock);
    current = AddressText(box.probedAddress) + " (" + AppTypeName(box.appType) + ")";
    started = before + 1;
  };
  control.stop = [&] {
    const size_t after = gStopAfter;
    if (after) {
      std::lock_guard<std::mutex> hold(lock);
      if (started >= after) cancelled = true;
    }
    return cancelled.load();
  };
  std::thread worker([&] {
    work(control);
    done = true;
  });
  {
    const int range = static_cast<int>(total > 0 ? total : 1);
    wxProgressDialog dialog(title, "Looking at the boxes...", range, parent,
                            wxPD_APP_MODAL | wxPD_CAN_ABORT | wxPD_AUTO_HIDE);
    while (!done) {
      wxString text;
      int value = 0;
      {
        std::lock_guard<std::mutex> hold(lock);
        text = FromNarrow(current.c_str());
        value = static_cast<int>(started > 0 ? started - 1 : 0);
      }
      if (cancelled) {
        dialog.Update(value, "Stopping after " + text + "...");
      } else if (!dialog.Update(
                     value, text.empty() ? wxString("Looking at the boxes...") : "Box " + text)) {
        cancelled = true;
      }
      wxMilliSleep(20);
    }
  }
  worker.join();
  return cancelled;
}

BackupTableDialog::BackupTableDialog(wxWindow* parent, const wxString& title,
                                     std::vector<ChangeRow> rows)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      rows_(std::move(rows)) {
  list_ = new wxListCtrl(this, wxID_ANY, wxDefaultPosition, FromDIP(wxSize(720, 300)),
                         wxLC_REPORT | wxLC_SINGLE_SEL);
  const char* headings[] = {"Box", "Group", "Field", "Value in box", "Value in backup"};
  const int widths[] = {200, 90, 130, 150, 150};
  for (int c = 0; c < 5; ++c)
    list_->AppendColumn(headings[c], wxLIST_FORMAT_LEFT, FromDIP(widths[c]));
  for (size_t i = 0; i < rows_.size(); ++i) {
    const ChangeRow& r = rows_[i];
    const long row = list_->InsertItem(static_cast<long>(i), FromNarrow(r.box.c_str()));
    list_->SetItem(row, 1, FromNarrow(r.group.c_str()));
    list_->SetItem(row, 2, FromNarrow(r.field.c_str()));
    list_->SetItem(row, 3, FromNarrow(r.inBox.c_str()));
    list_->SetItem(row, 4, FromNarrow(r.inBackup.c_str()));
  }
  copy_ = new wxButton(this, wxID_ANY, "Copy as text");
  auto* close = new wxButton(this, wxID_CLOSE, "Close");
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->Add(copy_, 0, wxRIGHT, FromDIP(8));
  buttons->AddStretchSpacer();
  buttons->Add(close);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  if (rows_.empty()) {
    sizer->Add(new wxStaticText(this, wxID_ANY, "The boxes hold the values of the backup."), 0,
               wxALL, FromDIP(8));
  }
  sizer->Add(list_, 1, wxEXPAND | wxALL, FromDIP(8));
  sizer->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(8));
  SetSizerAndFit(sizer);
  copy_->Bind(wxEVT_BUTTON, &BackupTableDialog::OnCopy, this);
  close->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Close(); });
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Destroy(); });
}

void BackupTableDialog::OnCopy(wxCommandEvent&) {
  if (wxTheClipboard->Open()) {
    wxTheClipboard->SetData(new wxTextDataObject(FromNarrow(RowsText(rows_).c_str())));
    wxTheClipboard->Close();
  }
}

}  // namespace ostrix
