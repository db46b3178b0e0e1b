#include "firmware/upload_wizard.h"

#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/settings.h>
#include <wx/sizer.h>

#include "ui/window_layout.h"
#include "ui/wx_text.h"

namespace ostrix {

COXEditorUploadWizardFrame::COXEditorUploadWizardFrame(wxWindow* parent)
    : wxFrame(parent, wxID_ANY, "Firmware upload wizard", wxDefaultPosition, wxSize(707, 283),
              wxCAPTION | wxCLOSE_BOX | wxSYSTEM_MENU | wxSTAY_ON_TOP | wxTAB_TRAVERSAL) {
  auto* column = new wxBoxSizer(wxVERTICAL);
  text_ = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                         wxTE_MULTILINE | wxTE_READONLY, wxDefaultValidator, "text");
  text_->SetMinSize(wxSize(500, 200));
  text_->SetForegroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_CAPTIONTEXT));
  text_->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_APPWORKSPACE));
  column->Add(text_, 1, wxEXPAND | wxALL, 5);

  auto* row = new wxBoxSizer(wxHORIZONTAL);
  back_ = new wxButton(this, wxID_ANY, "Back");
  next_ = new wxButton(this, wxID_ANY, "Next");
  row->Add(back_, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
  row->AddStretchSpacer();
  row->Add(next_, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
  column->Add(row, 0, wxEXPAND);
  FinishWindowLayout(this, this, column);

  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& e) { OnClose(e); });
  back_->Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) { OnBack(e); });
  next_->Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) { OnNext(e); });
}

CUploadWizardFrame::CUploadWizardFrame(wxWindow* parent, uint32_t bootAddress, uint16_t bootPort)
    : COXEditorUploadWizardFrame(parent),
      link_(bootAddress, bootPort),
      image_(std::make_unique<FirmwareImage>()) {
  ShowPage(WelcomePageLines(), true);
}

void CUploadWizardFrame::OnClose(wxCloseEvent& event) {
  // Closing only hides the wizard; a running transfer goes on.  A close
  // that cannot be vetoed hides it too: the main window steps the wizard
  // from its timer, and the wizard goes away with the main window.
  if (event.CanVeto()) event.Veto();
  Hide();
}

void CUploadWizardFrame::Append(const std::string& line) {
  text_->AppendText(FromNarrow(line.c_str()));
}

void CUploadWizardFrame::Append(const std::vector<std::string>& lines) {
  for (const auto& line : lines) Append(line);
}

void CUploadWizardFrame::ShowPage(const std::vector<std::string>& lines, bool focusNext) {
  text_->Clear();
  Append(lines);
  if (focusNext) next_->SetFocus();
}

void CUploadWizardFrame::ShowWizardMessage(const WizardMessage& message) {
  ShowMessage(FromNarrow(message.text.c_str()), FromNarrow(message.caption.c_str()), message.icon,
              this);
}

void CUploadWizardFrame::OnBack(wxCommandEvent&) {
  const int32_t target = BackTarget(step_);
  if (target < 0) {
    ShowWizardMessage(CannotGoBackMessage());
    return;
  }
  step_ = target;
  ShowPage(target == kStepNetwork ? NetworkPageLines() : BootLoaderPageLines(), true);
}

void CUploadWizardFrame::OnNext(wxCommandEvent&) {
  switch (step_) {
    case kStepWelcome:
      step_ = kStepNetwork;
      ShowPage(NetworkPageLines(), true);
      break;
    case kStepNetwork:
      step_ = kStepBootLoader;
      ShowPage(BootLoaderPageLines(), true);
      break;
    case kStepBootLoader: Discover(); break;
    case kStepFile: ChooseFileAndStart(); break;
    default:  // a transfer runs: "Next" does nothing
      break;
  }
}

void CUploadWizardFrame::Discover() {
  text_->Clear();
  BootLoaderInfo found;
  const BootDiscoverResult result = link_.BootDiscover(found);
  if (result == BootDiscoverResult::Failed) {
    ShowWizardMessage(DiscoverySendFailedMessage());
    return;
  }
  if (result == BootDiscoverResult::NotFound) {
    Append(NotFoundLines());
    return;
  }
  info_ = found;
  text_->Clear();
  Append(FoundBoxLines(info_));
  step_ = kStepFile;
}

void CUploadWizardFrame::ChooseFileAndStart() {
  text_->Clear();
  Append(FileChoiceLines());
  wxFileDialog dialog(this, "Choose firmware file", wxEmptyString, wxEmptyString,
                      kFirmwareFileFilter, wxFD_OPEN | wxFD_FILE_MUST_EXIST);
  if (dialog.ShowModal() != wxID_OK) return;
  wxString chosen = dialog.GetPath();
  // The toolkit's chooser can report no path for a name it was handed but
  // has not listed yet; its folder and file name still name the file.
  if (chosen.empty() && !dialog.GetFilename().empty())
    chosen = wxFileName(dialog.GetDirectory(), dialog.GetFilename()).GetFullPath();
  const std::wstring wide = chosen.ToStdWstring();
  const std::string path = NarrowAsciiPath(std::u32string(wide.begin(), wide.end()));
  image_->Clear();
  if (link_.Version() < 3) {
    ShowWizardMessage(OldBootLoaderMessage());
    return;
  }
  const int32_t result = LoadFirmwareImage(*image_, path);
  WizardMessage message;
  if (LoadResultMessage(result, message)) {
    ShowWizardMessage(message);
    return;
  }
  Append(kStartingTransferLine);
  if (!link_.BootAnnounceLength(image_->length)) {
    ShowWizardMessage(AnnounceFailedMessage());
    return;
  }
  step_ = kStepTransfer;
  if (transferStarted_) transferStarted_();
}

void CUploadWizardFrame::TransferStep() {
  if (step_ != kStepTransfer || !link_.CanUpload()) return;
  if (!link_.TransferOpen()) {
    // The step changes before the message: ticks that come while the box
    // is open must find nothing to do.
    step_ = kStepWelcome;
    ShowWizardMessage(TransferAbortedMessage());
    return;
  }
  if (image_->HasNextBlock()) {
    const int32_t offset = image_->nextOffset;
    Append(BlockLine(offset));
    // On failure the link has closed the socket; the next tick aborts.
    if (link_.BootWriteBlock(offset, image_->BlockAt(offset)))
      image_->nextOffset += kFirmwareBlockSize;
    return;
  }
  image_->nextOffset = 0;
  Append("\n");
  Finish();
}

void CUploadWizardFrame::Finish() {
  step_ = kStepWelcome;
  Append(kSuccessLine);
  const bool started = link_.BootStartFirmware();
  if (!started) ShowWizardMessage(StartFailedMessage());
  Append(ClosingLines());
  link_.CloseTransfer();
}

void CUploadWizardFrame::AbortTransfer() {
  const bool transferring = step_ == kStepTransfer;
  link_.CloseTransfer();
  if (transferring) {
    step_ = kStepWelcome;
    Append(kReplacedLine);
  }
  Hide();
}

}  // namespace ostrix
