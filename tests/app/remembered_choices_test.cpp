// What the main window and the firmware wizard remember between sessions:
// the choices come back after a restart, a first start shows the presets,
// and a damaged configuration gives the defaults, value by value.  Every
// test has an empty configuration folder of its own (tests/support).
#include <dlfcn.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>

#include <wx/config.h>
#include <wx/dirdlg.h>
#include <wx/display.h>
#include <wx/fileconf.h>
#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/sstream.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include "app/main_frame.h"
#include "firmware/upload_wizard.h"
#include "protocol/commands/box_table.h"
#include "sim/box_emulator.h"
#include "tests/app/main_window_session.h"
#include "tests/firmware/test_files.h"
#include "tests/support/bytes.h"
#include "tests/support/gui_test.h"
#include "ui/chooser_folder.h"
#include "ui/settings_store.h"

using namespace ostrix;
using namespace ostrix::test;

namespace {

std::string ConfigFile() {
  wxString folder;
  wxGetEnv("XDG_CONFIG_HOME", &folder);
  return std::string(folder.utf8_str()) + "/Ostrix Editor.conf";
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Restart(): the configuration is read again from the disk.
class RememberedChoices : public MainWindowSession {
 protected:
  void TearDown() override {
    CloseFrame();
    emulator.Stop();
    MainWindowSession::TearDown();
  }
  static void SetOctets(wxTextCtrl* const (&boxes)[4], const char* a, const char* b, const char* c,
                        const char* d) {
    const char* v[4] = {a, b, c, d};
    for (int i = 0; i < 4; ++i) boxes[i]->SetValue(v[i]);
  }
  void ExpectPresets() {
    EXPECT_EQ(frame->ReplyTime(), 500);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(frame->m_replyTimeItems[i]->IsChecked(), i == 1);
    ExpectScanPresets();
    EXPECT_EQ(Address(frame->m_manual), "192.168.0.253");
  }
  void ExpectScanPresets() {
    EXPECT_EQ(Address(frame->m_start), "192.168.0.100");
    EXPECT_EQ(Address(frame->m_end), "192.168.0.200");
  }

  sim::Emulator emulator;
};

TEST_F(RememberedChoices, FirstStartShowsThePresetsCentred) {
  Restart();
  ExpectPresets();
  const wxRect screen = wxDisplay(0u).GetGeometry();
  const wxPoint centre = frame->GetRect().GetPosition() + frame->GetSize() / 2;
  EXPECT_NEAR(centre.x, screen.x + screen.width / 2, 2);
  EXPECT_NEAR(centre.y, screen.y + screen.height / 2, 2);
}

TEST_F(RememberedChoices, ChoicesSurviveARestart) {
  Restart();
  const wxRect fresh = frame->GetRect();
  Menu(frame->m_replyTimeItems[3]->GetId());  // 2 s
  SetOctets(frame->m_start, "127", "0", "19", "5");
  frame->m_end[3]->SetValue("40");
  SetOctets(frame->m_manual, "127", "0", "19", "7");
  const wxRect moved(37, 41, fresh.width + 30, fresh.height + 20);
  frame->SetSize(moved);
  Pump(50);
  ASSERT_EQ(frame->GetRect(), moved);

  Restart();
  EXPECT_EQ(frame->ReplyTime(), 2000);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(frame->m_replyTimeItems[i]->IsChecked(), i == 3);
  EXPECT_EQ(Address(frame->m_start), "127.0.19.5");
  EXPECT_EQ(Address(frame->m_end), "127.0.19.40");
  EXPECT_EQ(Address(frame->m_manual), "127.0.19.7");
  EXPECT_EQ(frame->GetRect(), moved);

  CloseFrame();
  const std::string stored = ReadFile(ConfigFile());
  EXPECT_NE(stored.find("ReplyTime=2000"), std::string::npos) << stored;
  EXPECT_NE(stored.find("ScanStart=127.0.19.5"), std::string::npos) << stored;
}

// Each case spoils some values; those are replaced by their presets, and
// the valid ones beside them are still taken.
TEST_F(RememberedChoices, DamagedConfigurationGivesTheDefaults) {
  Restart();
  const wxRect fresh = frame->GetRect();
  const std::string window = "[Window]\nX=" + std::to_string(fresh.x) +
                             "\nY=" + std::to_string(fresh.y) +
                             "\nWidth=" + std::to_string(fresh.width);
  struct Case {
    const char* name;
    std::string text;
    int replyTime;
    const char* manual;
    // clang-format off
  } cases[] = {
      {"garbage", std::string("\x01\xFF[[[=\n\0\n]]]garbage\n[Network\n", 25), 500, "192.168.0.253"},
      {"out of range",
       "[Network]\nReplyTime=300\nScanStart=256.1.1.1\nScanEnd=192.168.0.255\n"
       "AddBoxAddress=garbage\n", 500, "192.168.0.253"},
      {"not numbers", "[Network]\nReplyTime=fast\nScanStart=\nAddBoxAddress=1.2.3.4.5\n",
       500, "192.168.0.253"},
      {"valid beside damaged",
       "junk line\n[Network]\nReplyTime=1000\nScanStart=300.0.0.1\nAddBoxAddress=127.0.19.9\n",
       1000, "127.0.19.9"},
      {"window smaller than the minimum", window + "\nHeight=" + std::to_string(fresh.height - 1) + "\n",
       500, "192.168.0.253"},
      {"window off every display", "[Window]\nX=100000\nY=100000\nWidth=" +
       std::to_string(fresh.width) + "\nHeight=" + std::to_string(fresh.height) + "\n",
       500, "192.168.0.253"},
      {"window size not a number", window + "\nHeight=tall\n", 500, "192.168.0.253"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CloseFrame();
    delete wxConfigBase::Set(nullptr);
    std::ofstream(ConfigFile(), std::ios::binary | std::ios::trunc) << c.text;
    Restart();
    EXPECT_EQ(frame->ReplyTime(), c.replyTime);
    ExpectScanPresets();
    EXPECT_EQ(Address(frame->m_manual), c.manual);
    EXPECT_EQ(frame->GetRect(), fresh) << "centred as at a first start";
  }
}

// The place is taken when its top-left corner and its centre lie on a
// display, and the window is no smaller than its minimum.
TEST_F(RememberedChoices, WindowPlaceMustLieOnADisplay) {
  const std::vector<wxRect> displays = {wxRect(0, 0, 1600, 1200), wxRect(1600, 0, 1280, 1024)};
  const wxSize minimum(748, 633);
  struct Case {
    int x, y, width, height;
    bool taken;
    // clang-format off
  } cases[] = {
      {10, 20, 748, 633, true},
      {1700, 100, 800, 700, true},     // on the second display
      {1200, 100, 748, 633, true},     // across both: corner on one, centre on the other
      {1600, 800, 748, 633, false},    // centre below the second display's bottom
      {-5, 10, 748, 633, false},       // corner left of every display
      {10, 20, 747, 633, false},       // narrower than the minimum
      {10, 20, 748, 632, false},       // lower than the minimum
      {3000, 10, 748, 633, false},     // right of every display
      {10, 2147483000, 748, 633, false},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.width << "x" << c.height);
    wxStringInputStream text(wxString::Format("[Window]\nX=%d\nY=%d\nWidth=%d\nHeight=%d\n", c.x,
                                              c.y, c.width, c.height));
    wxFileConfig config(text);
    wxRect rect;
    EXPECT_EQ(ReadWindowRect(config, minimum, displays, rect), c.taken);
    if (c.taken) {
      EXPECT_EQ(rect, wxRect(c.x, c.y, c.width, c.height));
    }
  }
}

// The question; `onAnswer` runs as it is answered.
class ExpectTransferQuestion : public wxExpectModalBase<wxMessageDialog, ExpectTransferQuestion> {
 public:
  explicit ExpectTransferQuestion(int answer, std::function<void()> onAnswer = {})
      : answer_(answer), onAnswer_(std::move(onAnswer)) {}

 protected:
  int OnInvoked(wxMessageDialog* dialog) const override {
    EXPECT_EQ(dialog->GetMessage(),
              "A firmware transfer is still running. Stopping it now can leave the Ostrix with a "
              "half-written firmware that no longer starts.\n\nExit anyway?");
    EXPECT_EQ(dialog->GetCaption(), "Firmware transfer running");
    if (onAnswer_) onAnswer_();
    return answer_;
  }

 private:
  int answer_;
  std::function<void()> onAnswer_;
};

// Keeps the folder chooser the window shows, while it shows.
class ChooserHook : public wxModalDialogHook {
 public:
  wxDirDialog* chooser = nullptr;

 protected:
  int Enter(wxDialog* dialog) override {
    chooser = dynamic_cast<wxDirDialog*>(dialog);
    return wxID_NONE;
  }
  void Exit(wxDialog*) override { chooser = nullptr; }
};

// Opens the backup's folder chooser for real (a GTK chooser shows its folder
// only once it is up), notes the folder it shows once GTK has loaded it (none
// in its "Recent" view) and cancels it.
std::string FolderTheChooserOpens(COXEditorBaseFrame* frame, int menuItem) {
  using CurrentFolder = char* (*)(void*);
  using Free = void (*)(void*);
  using Respond = void (*)(void*, int);
  const auto current =
      reinterpret_cast<CurrentFolder>(dlsym(RTLD_DEFAULT, "gtk_file_chooser_get_current_folder"));
  const auto release = reinterpret_cast<Free>(dlsym(RTLD_DEFAULT, "g_free"));
  const auto respond = reinterpret_cast<Respond>(dlsym(RTLD_DEFAULT, "gtk_dialog_response"));
  EXPECT_TRUE(current && release && respond);
  if (!current || !release || !respond) return "";
  std::string opened;
  int polls = 0;
  ChooserHook hook;
  hook.Register();
  wxTimer timer;
  timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    if (!hook.chooser || !hook.chooser->IsShown()) return;
    char* folder = current(hook.chooser->GetHandle());
    opened = folder ? folder : "";
    release(folder);
    if (!opened.empty() || ++polls > 40) respond(hook.chooser->GetHandle(), -6);  // Cancel
  });
  timer.Start(50);
  RealDialogs real;
  wxCommandEvent event(wxEVT_MENU, menuItem);
  frame->GetEventHandler()->ProcessEvent(event);
  timer.Stop();
  hook.Unregister();
  return opened;
}

// The home folder of the test, restored after it.
class ScratchHome {
 public:
  ScratchHome() {
    wxGetEnv("HOME", &saved_);
    wxSetEnv("HOME", wxString::FromUTF8(home_.Path()));
  }
  ~ScratchHome() { wxSetEnv("HOME", saved_); }
  const std::string& Path() const { return home_.Path(); }

 private:
  ScratchFolder home_;
  wxString saved_;
};

// Where the choosers open: the remembered folder while it exists, else
// Documents (the desktop's own name for it first), else the home folder;
// never without a folder (GTK's "Recent" view, where none can be chosen).
TEST(ChooserFolder, RememberedElseDocumentsElseHome) {
  ScratchHome home;
  const std::string h = home.Path(), config = h + "/config";
  std::filesystem::create_directories(config);
  wxString savedConfig;
  wxGetEnv("XDG_CONFIG_HOME", &savedConfig);
  wxSetEnv("XDG_CONFIG_HOME", wxString::FromUTF8(config));
  // clang-format off
  struct Case { const char* make; const char* userDirs; const char* remembered; const char* opens; }
      cases[] = {
      {"",                    nullptr,                            nullptr,   ""},
      {"/Documents",          nullptr,                            nullptr,   "/Documents"},
      {"/Documents",          nullptr,                            "/gone",   "/Documents"},
      {"/Documents/shows",    nullptr,                            "/Documents/shows",
                                                                             "/Documents/shows"},
      {"/Dokumente",          "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n", nullptr, "/Dokumente"},
      {"/Documents",          "XDG_DOCUMENTS_DIR=\"$HOME/\"\n",  nullptr,   "/Documents"},
  };
  // clang-format on
  for (const Case& c : cases) {
    std::filesystem::remove_all(h + "/Documents");
    std::filesystem::remove_all(h + "/Dokumente");
    std::filesystem::remove(config + "/user-dirs.dirs");
    if (*c.make) std::filesystem::create_directories(h + c.make);
    if (c.userDirs) std::ofstream(config + "/user-dirs.dirs") << c.userDirs;
    wxStringInputStream nothing(wxEmptyString);
    wxFileConfig settings(nothing);
    if (c.remembered) settings.Write(kKeyBackupFolder, wxString::FromUTF8(h + c.remembered));
    EXPECT_EQ(std::string(ChooserFolder(settings, kKeyBackupFolder).utf8_str()), h + c.opens)
        << "made " << c.make << ", remembered " << (c.remembered ? c.remembered : "nothing");
  }
  wxSetEnv("XDG_CONFIG_HOME", savedConfig);
}

// "Back up boxes…", "Restore boxes…" and "Compare with backup…" share the
// backup folder: each chooser opens at Documents, then at the folder
// remembered.
TEST_F(RememberedChoices, TheBackupChoosersOpenAtDocumentsThenAtTheRememberedFolder) {
  ScratchHome home;
  std::filesystem::create_directories(home.Path() + "/Documents/shows");
  // Asked of each new window: the items' ids are made with it.
  using Item = int (COXEditorBaseFrame::*)() const;
  const std::pair<const char*, Item> items[] = {
      {"Back up boxes", &COXEditorBaseFrame::BackupMenuId},
      {"Restore boxes", &COXEditorBaseFrame::RestoreMenuId},
      {"Compare with backup", &COXEditorBaseFrame::CompareMenuId}};
  Restart();
  for (const auto& [name, id] : items) {
    EXPECT_EQ(FolderTheChooserOpens(frame, (frame->*id)()), home.Path() + "/Documents") << name;
  }
  ProgramSettings().Write(kKeyBackupFolder, wxString::FromUTF8(home.Path() + "/Documents/shows"));
  Restart();
  for (const auto& [name, id] : items) {
    EXPECT_EQ(FolderTheChooserOpens(frame, (frame->*id)()), home.Path() + "/Documents/shows")
        << name;
  }
}

// A paced transfer runs on the wizard's timer, a fast one on its thread:
// closing the program asks first either way, "No" keeps the transfer going,
// and "Yes" stops it after the block under way.  300 ms of the event loop
// after "Yes" the boot loader has received one block more at most (a block
// takes about 20 ms, so a transfer that went on would send a dozen), and it
// is never told to start.
TEST_F(RememberedChoices, ClosingDuringATransferAsksFirstAndYesStopsItAtOnce) {
  ASSERT_TRUE(emulator.Start());
  for (const bool fast : {false, true}) {
    SCOPED_TRACE(fast ? "fast transfer" : "paced transfer");
    sim::BootLoaderConfig bootLoader;
    bootLoader.address = Loopback(0, 19, 253);
    bootLoader.port = 61170;
    bootLoader.faults[0x22] = {sim::FaultKind::Delay, 20};  // 512 blocks: about 10 s
    ASSERT_TRUE(emulator.AddBootLoader(bootLoader));        // a new one: nothing received
    auto blocks = [&] { return emulator.BootLoader().blocks.size(); };
    Restart();
    frame->SetBootLoader(bootLoader.address, bootLoader.port);
    Menu(ID_MENU_FIRMWARE_UPLOADER);
    CUploadWizardFrame* wizard = frame->Wizard();
    ASSERT_NE(wizard, nullptr);
    wizard->Link().SetTiming(250, 20);
    for (int page = 0; page < 3; ++page) Click(wizard->NextButton());
    ASSERT_EQ(wizard->WizardStep(), 3);
    wizard->FastTransferBox()->SetValue(fast);
    ScratchFolder folder;
    const wxString path = wxString::FromUTF8(folder.Write("fw.ox5", Pattern(131072)));
    wxTEST_DIALOG(Click(wizard->NextButton()), wxExpectModal<wxFileDialog>(path));
    EXPECT_EQ(wizard->FastTransferRunning(), fast);
    ASSERT_TRUE(PumpUntil([&] { return blocks() >= 3; }, 2000));

    wxTEST_DIALOG(frame->Close(), ExpectTransferQuestion(wxID_NO));
    EXPECT_FALSE(frame->IsBeingDeleted());
    EXPECT_EQ(wizard->FastTransferRunning(), fast);
    EXPECT_EQ(wizard->WizardStep(), 4);
    const size_t afterNo = blocks();
    EXPECT_TRUE(PumpUntil([&] { return blocks() > afterNo + 2; }, 2000)) << "goes on";

    size_t atYes = 0;
    wxTEST_DIALOG(frame->Close(), ExpectTransferQuestion(wxID_YES, [&] { atYes = blocks(); }));
    wxWindow* closed = frame;
    frame = nullptr;
    Pump(300);
    EXPECT_EQ(wxTopLevelWindows.Find(closed), nullptr);
    EXPECT_GE(atYes, 3u);
    EXPECT_LE(blocks(), atYes + 1);
    EXPECT_FALSE(emulator.BootLoader().started);
  }
}

}  // namespace
