// A main window that a test closes and opens again as a user restarts the
// program: the configuration is read afresh each time.  For tests of what
// the window keeps between sessions.
#pragma once

#include <string>

#include <gtest/gtest.h>
#include <wx/config.h>
#include <wx/textctrl.h>

#include "app/main_frame.h"
#include "protocol/commands/box_table.h"
#include "tests/support/gui_test.h"

namespace ostrix::test {

inline std::string Value(wxTextCtrl* t) { return std::string(t->GetValue().utf8_str()); }

// The four octet boxes as a dotted address.
inline std::string Address(wxTextCtrl* const (&boxes)[4]) {
  return Value(boxes[0]) + "." + Value(boxes[1]) + "." + Value(boxes[2]) + "." + Value(boxes[3]);
}

class MainWindowSession : public ::testing::Test {
 protected:
  void SetUp() override { BoxTableCreate(); }
  void TearDown() override {
    CloseFrame();
    BoxTableDestroy();
  }
  // A new program: the configuration is read again.
  void Restart() {
    CloseFrame();
    delete wxConfigBase::Set(nullptr);
    frame = new COXEditorBaseFrame(nullptr);
    frame->Show();
    Pump(50);
  }
  void CloseFrame() {
    if (frame) frame->Close(true);
    frame = nullptr;
    Pump(50);
  }
  void Menu(int id) {
    wxCommandEvent event(wxEVT_MENU, id);
    frame->GetEventHandler()->ProcessEvent(event);
  }

  COXEditorBaseFrame* frame = nullptr;
};

}  // namespace ostrix::test
