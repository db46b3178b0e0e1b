// Support for tests that drive real windows: a wxWidgets application
// started around the test run, event pumping, clicks, and expectations on
// modal message boxes.
#pragma once

#include <functional>
#include <string>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>

#include "ui/message_box.h"

namespace ostrix::test {

// Runs the event loop (timers included) for about `ms` milliseconds.
void Pump(int ms = 0);
// Runs the event loop until `done` returns true or `ms` passed; the result of `done`.
bool PumpUntil(const std::function<bool()>& done, int ms);

// Sends a button click to the control's handlers, as a user's click does.
void Click(wxButton* button);
// Types text into a text box (a text-change event follows).
void Type(wxTextCtrl* box, const wxString& text);

// A window keeps at least the size it was given and grows where its
// content needs more room: every control fits in its client area.
void ExpectSizeAtLeastAndContentFits(wxTopLevelWindow* window, const wxSize& given);

// While one lives, a modal dialog that no expectation takes is shown for
// real instead of failing the test: for tests that look at the real window
// (where the window manager puts it).  The test must close it itself.
class RealDialogs {
 public:
  RealDialogs();
  ~RealDialogs();
  RealDialogs(const RealDialogs&) = delete;
  RealDialogs& operator=(const RealDialogs&) = delete;
  static bool Active() { return count_ > 0; }

 private:
  static inline int count_ = 0;
};

// Expects a modal message box with exactly this text, caption and icon;
// answers it with OK.
class ExpectMessage : public wxExpectModalBase<wxMessageDialog, ExpectMessage> {
 public:
  ExpectMessage(const wxString& text, const wxString& caption, MessageIcon icon)
      : text_(text), caption_(caption), style_(MessageStyle(icon)) {}

 protected:
  int OnInvoked(wxMessageDialog* dialog) const override {
    EXPECT_EQ(std::string(dialog->GetMessage().utf8_str()), std::string(text_.utf8_str()));
    EXPECT_EQ(std::string(dialog->GetCaption().utf8_str()), std::string(caption_.utf8_str()));
    EXPECT_EQ(dialog->GetMessageDialogStyle() & (wxOK | wxICON_MASK), style_)
        << "message: " << text_.utf8_str();
    return wxID_OK;
  }

 private:
  wxString text_, caption_;
  long style_;
};

}  // namespace ostrix::test
