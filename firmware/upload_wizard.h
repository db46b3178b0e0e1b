// The firmware upload wizard: instructions, discovery of a boot loader,
// choice of the firmware file and a transfer that the main window's timer
// advances one block per tick.  With "Fast transfer" checked, a thread of
// the wizard sends each block as soon as the one before it is acknowledged,
// and the timer's ticks show its progress and its end.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/textctrl.h>

#include "firmware/wizard_pages.h"
#include "protocol/boot/boot_loader.h"
#include "protocol/boot/firmware_image.h"
#include "protocol/boot/firmware_transfer.h"
#include "ui/gui_worker.h"

namespace ostrix {

// Layout of the wizard: the text area and the two buttons.  Its handlers
// only let the events pass.
class COXEditorUploadWizardFrame : public wxFrame {
 public:
  explicit COXEditorUploadWizardFrame(wxWindow* parent);

  wxTextCtrl* TextArea() const { return text_; }
  wxButton* BackButton() const { return back_; }
  wxButton* NextButton() const { return next_; }
  wxCheckBox* FastTransferBox() const { return fast_; }

 protected:
  virtual void OnClose(wxCloseEvent& event) { event.Skip(); }
  virtual void OnBack(wxCommandEvent& event) { event.Skip(); }
  virtual void OnNext(wxCommandEvent& event) { event.Skip(); }

  wxTextCtrl* text_ = nullptr;
  wxButton* back_ = nullptr;
  wxButton* next_ = nullptr;
  wxCheckBox* fast_ = nullptr;  // below the buttons, shown on the file page
};

class CUploadWizardFrame : public COXEditorUploadWizardFrame {
 public:
  CUploadWizardFrame(wxWindow* parent, uint32_t bootAddress = kBootLoaderAddress,
                     uint16_t bootPort = kCommandPort);
  // A fast transfer still running is stopped after its current block.
  ~CUploadWizardFrame() override;

  // One step of a running transfer: one block, the abort or the finish.
  // Called on every tick of the main window's timer while no scan runs.
  void TransferStep();
  // The main window calls this on a wizard that a new one replaces: a
  // running transfer is stopped and its socket closed, and the window is
  // hidden, since nothing steps it any more.
  void AbortTransfer();
  // True while the thread of a fast transfer runs (its end not yet shown).
  bool FastTransferRunning() const { return fastWorker_.Running(); }
  // `started` runs each time a transfer starts (the main window then steps
  // it from its timer).
  void OnTransferStart(std::function<void()> started) { transferStarted_ = std::move(started); }

  int32_t WizardStep() const { return step_; }
  BootLoaderLink& Link() { return link_; }
  const FirmwareImage& Image() const { return *image_; }
  const BootLoaderInfo& FoundBootLoader() const { return info_; }

 protected:
  void OnClose(wxCloseEvent& event) override;
  void OnBack(wxCommandEvent& event) override;
  void OnNext(wxCommandEvent& event) override;

 private:
  void ShowPage(const std::vector<std::string>& lines, bool focusNext);
  void Append(const std::vector<std::string>& lines);
  void Append(const std::string& line);
  void ShowWizardMessage(const WizardMessage& message);
  void Discover();
  void ChooseFileAndStart();
  void Finish();
  // "Fast transfer" is shown on the file page and during the transfer, and
  // can be changed on the file page alone.
  void ShowFastTransferBox();
  void StartFastTransfer();
  // A tick of a fast transfer: the blocks acknowledged since the last one,
  // then, once the thread has ended, its result.
  void FastTransferStep();
  void ShowBlockLines(int32_t blocksDone);
  void EndFastTransfer(const TransferOutcome& outcome);
  void StopFastTransfer();

  int32_t step_ = kStepWelcome;
  BootLoaderLink link_;
  BootLoaderInfo info_;
  std::function<void()> transferStarted_;
  std::unique_ptr<FirmwareImage> image_;    // 128 KiB: kept off the stack and out of the frame
  std::atomic<int32_t> fastBlocksDone_{0};  // blocks acknowledged, as the transfer reports
  int32_t blocksShown_ = 0;                 // "Transferring block" lines shown by a fast transfer
  // The fast transfer; it alone uses link_ and image_ while it runs.
  GuiWorker<TransferOutcome> fastWorker_;
};

}  // namespace ostrix
