#include "firmware/upload_wizard.h"

#include <algorithm>

#include <wx/config.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/settings.h>
#include <wx/sizer.h>

#include "ui/chooser_folder.h"
#include "ui/settings_store.h"
#include "ui/window_layout.h"
#include "ui/wx_text.h"

namespace ostrix {

COXEditorUploadWizardFrame::COXEditorUploadWizardFrame(wxWindow* parent)
    : wxFrame(parent, wxID_ANY, _("Firmware upload wizard"), wxDefaultPosition, wxSize(707, 283),
              wxCAPTION | wxCLOSE_BOX | wxSYSTEM_MENU | wxSTAY_ON_TOP | wxTAB_TRAVERSAL) {
  auto* column = new wxBoxSizer(wxVERTICAL);
  text_ = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                         wxTE_MULTILINE | wxTE_READONLY, wxDefaultValidator, "text");
  text_->SetMinSize(wxSize(500, 200));
  text_->SetForegroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_CAPTIONTEXT));
  text_->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_APPWORKSPACE));
  column->Add(text_, 1, wxEXPAND | wxALL, 5);

  auto* row = new wxBoxSizer(wxHORIZONTAL);
  back_ = new wxButton(this, wxID_ANY, _("Back"));
  next_ = new wxButton(this, wxID_ANY, _("Next"));
  row->Add(back_, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
  row->AddStretchSpacer();
  row->Add(next_, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
  column->Add(row, 0, wxEXPAND);
  FinishWindowLayout(this, this, column);

  // Below the buttons; the window grows by its row, so that the text area
  // and the buttons keep their places and sizes.
  const wxSize client = GetClientSize();
  fast_ = new wxCheckBox(this, wxID_ANY,
                         _("Fast transfer (send each block as soon as the boot loader "
                           "acknowledges the previous one)"),
                         wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "fastTransfer");
  column->Add(fast_,
              wxSizerFlags().Border(wxLEFT | wxRIGHT | wxBOTTOM, 5).ReserveSpaceEvenIfHidden());
  const wxSize box = fast_->GetBestSize();
  SetClientSize(std::max(client.x, box.x + 10), client.y + box.y + 5);
  Layout();
  if (GetParent()) CentreOnParent(wxBOTH);

  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& e) { OnClose(e); });
  back_->Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) { OnBack(e); });
  next_->Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) { OnNext(e); });
}

CUploadWizardFrame::CUploadWizardFrame(wxWindow* parent, uint32_t bootAddress, uint16_t bootPort)
    : COXEditorUploadWizardFrame(parent),
      link_(bootAddress, bootPort),
      image_(std::make_unique<FirmwareImage>()) {
  ShowPage(WelcomePageLines(), true);
  fast_->SetValue(ReadFastTransfer(ProgramSettings()));
  fast_->Hide();
  fast_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
    ProgramSettings().Write(kKeyFastTransfer, fast_->GetValue());
    SaveProgramSettings();
  });
}

CUploadWizardFrame::~CUploadWizardFrame() { StopFastTransfer(); }

void CUploadWizardFrame::ShowFastTransferBox() {
  fast_->Show(step_ == kStepFile || step_ == kStepTransfer);
  fast_->Enable(step_ == kStepFile);
}

void CUploadWizardFrame::OnClose(wxCloseEvent& event) {
  // Closing only hides the wizard; a running transfer goes on.  A close
  // that cannot be vetoed hides it too: the main window steps the wizard
  // from its timer, and the wizard goes away with the main window.
  if (event.CanVeto()) event.Veto();
  Hide();
}

namespace {

// A text of the wizard's pages (UTF-8) in the window's language: the English
// looked up in the catalog; a text filled in from a format is translated
// already, and an empty one stays empty (a catalog's empty id is its header).
wxString PageText(const std::string& text) {
  return text.empty() ? wxString() : wxGetTranslation(FromUtf8(text.c_str()));
}

}  // namespace

void CUploadWizardFrame::Append(const std::string& line) { text_->AppendText(PageText(line)); }

void CUploadWizardFrame::Append(const std::vector<std::string>& lines) {
  for (const auto& line : lines) Append(line);
}

void CUploadWizardFrame::ShowPage(const std::vector<std::string>& lines, bool focusNext) {
  text_->Clear();
  Append(lines);
  if (focusNext) next_->SetFocus();
}

void CUploadWizardFrame::ShowWizardMessage(const WizardMessage& message) {
  ShowMessage(PageText(message.text), PageText(message.caption), message.icon, this);
}

void CUploadWizardFrame::OnBack(wxCommandEvent&) {
  const int32_t target = BackTarget(step_);
  if (target < 0) {
    ShowWizardMessage(CannotGoBackMessage());
    return;
  }
  step_ = target;
  ShowPage(target == kStepNetwork ? NetworkPageLines() : BootLoaderPageLines(), true);
  ShowFastTransferBox();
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
  ShowFastTransferBox();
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
  wxFileDialog dialog(this, _("Choose firmware file"),
                      ChooserFolder(ProgramSettings(), kKeyFirmwareFolder), wxEmptyString,
                      wxGetTranslation(kFirmwareFileFilter), wxFD_OPEN | wxFD_FILE_MUST_EXIST);
  if (dialog.ShowModal() != wxID_OK) return;
  wxString chosen = dialog.GetPath();
  // The toolkit's chooser can report no path for a name it was handed but
  // has not listed yet; its folder and file name still name the file.
  if (chosen.empty() && !dialog.GetFilename().empty())
    chosen = wxFileName(dialog.GetDirectory(), dialog.GetFilename()).GetFullPath();
  const wxString chosenFolder = wxFileName(chosen).GetPath();
  if (!chosenFolder.empty()) ProgramSettings().Write(kKeyFirmwareFolder, chosenFolder);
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
  if (fast_->GetValue()) {
    StartFastTransfer();
    return;
  }
  if (!link_.BootAnnounceLength(image_->length)) {
    ShowWizardMessage(AnnounceFailedMessage());
    return;
  }
  step_ = kStepTransfer;
  if (transferStarted_) transferStarted_();
}

void CUploadWizardFrame::TransferStep() {
  if (step_ == kStepTransfer && FastTransferRunning()) {
    FastTransferStep();
    return;
  }
  if (step_ != kStepTransfer || !link_.CanUpload()) return;
  if (!link_.TransferOpen()) {
    // The step changes before the message: ticks that come while the box
    // is open must find nothing to do.
    step_ = kStepWelcome;
    ShowFastTransferBox();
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
  ShowFastTransferBox();
  Append(kSuccessLine);
  const bool started = link_.BootStartFirmware();
  if (!started) ShowWizardMessage(StartFailedMessage());
  Append(ClosingLines());
  link_.CloseTransfer();
}

void CUploadWizardFrame::AbortTransfer() {
  const bool transferring = step_ == kStepTransfer;
  StopFastTransfer();
  link_.CloseTransfer();
  if (transferring) {
    step_ = kStepWelcome;
    Append(kReplacedLine);
  }
  ShowFastTransferBox();
  Hide();
}

// --- Fast transfer ----------------------------------------------------------

void CUploadWizardFrame::StartFastTransfer() {
  fastBlocksDone_ = 0;
  blocksShown_ = 0;
  step_ = kStepTransfer;
  fastWorker_.Start([this](const CancelFlag& cancel) {
    TransferOptions options;
    options.resend = true;  // over UDP an unacknowledged block goes again
    options.stopRequested = [&cancel] { return cancel.Cancelled(); };
    options.progress = [this](const TransferProgress& p) { fastBlocksDone_ = p.blocksDone; };
    return RunFirmwareTransfer(link_, *image_, options);
  });
  if (transferStarted_) transferStarted_();
}

void CUploadWizardFrame::FastTransferStep() {
  // Every block reported before the end is shown before the end.
  const bool ended = fastWorker_.Ended();
  ShowBlockLines(fastBlocksDone_.load());
  TransferOutcome outcome;
  if (!ended || !fastWorker_.Take(outcome)) return;
  EndFastTransfer(outcome);
}

// The lines the paced transfer shows as it sends each block, for the
// blocks acknowledged since the last tick.
void CUploadWizardFrame::ShowBlockLines(int32_t blocksDone) {
  std::string lines;
  for (; blocksShown_ < blocksDone; ++blocksShown_)
    lines += BlockLine(blocksShown_ * kFirmwareBlockSize);
  if (!lines.empty()) Append(lines);
}

// What the paced transfer shows at the same end: its texts, messages and
// the step it leaves the wizard at.
void CUploadWizardFrame::EndFastTransfer(const TransferOutcome& outcome) {
  switch (outcome.result) {
    case TransferResult::Done:
    case TransferResult::StartFailed:
      step_ = kStepWelcome;
      ShowFastTransferBox();
      Append("\n");
      Append(kSuccessLine);
      if (outcome.result == TransferResult::StartFailed) ShowWizardMessage(StartFailedMessage());
      Append(ClosingLines());
      return;
    case TransferResult::AnnounceFailed:
      step_ = kStepFile;
      ShowFastTransferBox();
      ShowWizardMessage(AnnounceFailedMessage());
      return;
    case TransferResult::BlockFailed:
      Append(BlockLine(outcome.failedOffset));  // the block sent, never acknowledged
      [[fallthrough]];
    default:
      step_ = kStepWelcome;
      ShowFastTransferBox();
      if (outcome.result != TransferResult::Stopped) ShowWizardMessage(TransferAbortedMessage());
      return;
  }
}

// Stops a running fast transfer after its current block and waits for its
// thread; the link is closed by then.
void CUploadWizardFrame::StopFastTransfer() { fastWorker_.Stop(); }

}  // namespace ostrix
