// The progress dialog of the box loops (RunBoxLoop: the generic
// wxProgressDialog on GTK), cancelled as a user does it.
#pragma once

#include <string>

#include <wx/button.h>
#include <wx/progdlg.h>
#include <wx/timer.h>
#include <wx/toplevel.h>

namespace ostrix::test {

// Once the progress dialog shows that `boxes` boxes have started (its text
// "Box ..." naming the last, its bar at `boxes` - 1), presses the dialog's
// own Cancel button and keeps what the dialog said then.  The dialog's Update() lets
// the timer run while the loop works.  For a cancel that finds the boxes
// under way still at work, the test makes them slow on the emulator's side.
class CancelProgressAfter : public wxTimer {
 public:
  explicit CancelProgressAfter(int boxes) : boxes_(boxes) { Start(10); }
  void Notify() override {
    for (wxWindow* window : wxTopLevelWindows) {
      auto* progress = dynamic_cast<wxGenericProgressDialog*>(window);
      wxWindow* cancel = progress ? progress->FindWindow(wxID_CANCEL) : nullptr;
      if (!cancel || !progress->IsShown()) continue;
      const wxString shown = progress->GetMessage();
      if (!shown.StartsWith("Box ") || progress->GetValue() < boxes_ - 1) return;
      wxCommandEvent press(wxEVT_BUTTON, wxID_CANCEL);
      press.SetEventObject(cancel);
      cancel->GetEventHandler()->ProcessEvent(press);
      message = std::string(shown.utf8_str());
      pressed = true;
      Stop();
      return;
    }
  }
  bool pressed = false;
  std::string message;  // the dialog's text as Cancel was pressed

 private:
  int boxes_;
};

}  // namespace ostrix::test
