// The firmware upload wizard: instructions, discovery of a boot loader,
// choice of the firmware file and a transfer that the main window's timer
// advances one block per tick.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <wx/button.h>
#include <wx/frame.h>
#include <wx/textctrl.h>

#include "firmware/wizard_pages.h"
#include "protocol/boot_loader.h"
#include "protocol/firmware_image.h"

namespace ostrix {

// Layout of the wizard: the text area and the two buttons.  Its handlers
// only let the events pass.
class COXEditorUploadWizardFrame : public wxFrame {
 public:
  explicit COXEditorUploadWizardFrame(wxWindow* parent);

  wxTextCtrl* TextArea() const { return text_; }
  wxButton* BackButton() const { return back_; }
  wxButton* NextButton() const { return next_; }

 protected:
  virtual void OnClose(wxCloseEvent& event) { event.Skip(); }
  virtual void OnBack(wxCommandEvent& event) { event.Skip(); }
  virtual void OnNext(wxCommandEvent& event) { event.Skip(); }

  wxTextCtrl* text_ = nullptr;
  wxButton* back_ = nullptr;
  wxButton* next_ = nullptr;
};

class CUploadWizardFrame : public COXEditorUploadWizardFrame {
 public:
  CUploadWizardFrame(wxWindow* parent, uint32_t bootAddress = kBootLoaderAddress,
                     uint16_t bootPort = kCommandPort);

  // One step of a running transfer: one block, the abort or the finish.
  // Called on every tick of the main window's timer while no scan runs.
  void TransferStep();
  // The main window calls this on a wizard that a new one replaces: a
  // running transfer is stopped and its socket closed, and the window is
  // hidden, since nothing steps it any more.
  void AbortTransfer();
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

  int32_t step_ = kStepWelcome;
  BootLoaderLink link_;
  BootLoaderInfo info_;
  std::function<void()> transferStarted_;
  std::unique_ptr<FirmwareImage> image_;  // 128 KiB: kept off the stack and out of the frame
};

}  // namespace ostrix
