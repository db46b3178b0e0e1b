#include "tests/support/gui_test.h"

#include <chrono>

#include <wx/app.h>
#include <wx/config.h>
#include <wx/evtloop.h>
#include <wx/filename.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/modalhook.h>
#include <wx/sizer.h>
#include <wx/utils.h>

#include "tests/support/isolation.h"

namespace ostrix::test {

void Pump(int ms) {
  PumpUntil([] { return false; }, ms);
}

bool PumpUntil(const std::function<bool()>& done, int ms) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    wxTheApp->ProcessPendingEvents();
    wxYield();
    wxTheApp->ProcessIdle();  // deletes windows that were destroyed
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= end) return done();
    wxMilliSleep(2);
  }
}

void Click(wxButton* button) {
  wxCommandEvent event(wxEVT_BUTTON, button->GetId());
  event.SetEventObject(button);
  button->GetEventHandler()->ProcessEvent(event);
}

void Type(wxTextCtrl* box, const wxString& text) { box->SetValue(text); }

void ExpectSizeAtLeastAndContentFits(wxTopLevelWindow* window, const wxSize& given) {
  EXPECT_GE(window->GetSize().x, given.x);
  EXPECT_GE(window->GetSize().y, given.y);
  wxSizer* sizer = window->GetSizer();
  if (!sizer && window->GetChildren().GetCount() == 1) {
    sizer = window->GetChildren().front()->GetSizer();
  }
  ASSERT_NE(sizer, nullptr);
  const wxSize needed = sizer->GetMinSize(), client = window->GetClientSize();
  EXPECT_LE(needed.x, client.x);
  EXPECT_LE(needed.y, client.y);
}

RealDialogs::RealDialogs() { ++count_; }
RealDialogs::~RealDialogs() { --count_; }

}  // namespace ostrix::test

namespace {

// A modal dialog that no test expected fails the test and is dismissed at
// once, instead of waiting for a user who is not there.
class UnexpectedDialogHook : public wxModalDialogHook {
 protected:
  int Enter(wxDialog* dialog) override {
    if (ostrix::test::RealDialogs::Active()) return wxID_NONE;
    wxString text = dialog->GetTitle();
    if (auto* box = dynamic_cast<wxMessageDialog*>(dialog)) text << ": " << box->GetMessage();
    ADD_FAILURE() << "unexpected modal dialog " << text.utf8_str();
    return wxID_CANCEL;
  }
  void Exit(wxDialog*) override {}
};

// Every test starts with an empty configuration (and data) folder of its own, so that
// no test sees the choices another one left: the configuration in use is
// dropped, and the next ProgramSettings() opens one in the new folder.
class EmptyConfigPerTest : public testing::EmptyTestEventListener {
 public:
  void OnTestStart(const testing::TestInfo&) override {
    DropConfig();
    folder_ = wxFileName::CreateTempFileName("ostrix-config-");
    wxRemoveFile(folder_);
    wxFileName::Mkdir(folder_, 0700);
    wxSetEnv("XDG_CONFIG_HOME", folder_);
    // The history of writes and the remembered boxes (protocol/document/write_history.h,
    // protocol/inventory/remembered_boxes.h): in the test's folder, never in the user's.
    wxSetEnv("XDG_DATA_HOME", folder_ + "/data");
  }
  void OnTestEnd(const testing::TestInfo&) override {
    DropConfig();
    if (!folder_.empty()) wxFileName::Rmdir(folder_, wxPATH_RMDIR_RECURSIVE);
    folder_.clear();
  }

 private:
  static void DropConfig() {
    wxLogNull quiet;  // a folder a test removed is no reason for a message
    delete wxConfigBase::Set(nullptr);
  }
  wxString folder_;
};

class TestApp : public wxApp {
 public:
  bool OnInit() override { return true; }
};

void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                  const wxString& msg) {
  ADD_FAILURE() << "wxWidgets assert: " << cond.utf8_str() << " " << msg.utf8_str() << " at "
                << file.utf8_str() << ":" << line << " in " << func.utf8_str();
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  testing::UnitTest::GetInstance()->listeners().Append(new EmptyConfigPerTest);
  wxApp::SetInstance(new TestApp);
  if (!wxEntryStart(argc, argv)) {
    fprintf(stderr, "cannot start wxWidgets (no display?)\n");
    return 1;
  }
  wxTheApp->CallOnInit();
  wxSetAssertHandler(FailOnAssert);
  UnexpectedDialogHook unexpected;
  unexpected.Register();
  int result = RUN_ALL_TESTS();
  unexpected.Unregister();
  wxTheApp->OnExit();
  wxEntryCleanup();
  return ostrix::test::ExitCode(result);
}
