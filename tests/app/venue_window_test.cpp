// "Tools" -> "Check venue…" and "Apply settings to boxes…", and the checks
// after a fast scan, against emulated boxes on 127.0.23.31-36.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include <wx/msgdlg.h>

#include "app/backup_window.h"
#include "app/venue_window.h"
#include "editors/dmx_editor.h"
#include "protocol/wire/codes.h"
#include "tests/app/main_window_fixture.h"
#include "tests/app/progress_cancel.h"

namespace ostrix::test {
namespace {

// Answers a modal dialog of type D for wxTEST_DIALOG. It runs `act` on the dialog, so the test can
// check or fill in its controls, and then returns `answer` as the dialog's result code.
template <typename D>
class Expect : public wxExpectModalBase<D, Expect<D>> {
 public:
  Expect(int answer, std::function<void(D*)> act) : answer_(answer), act_(std::move(act)) {}

 protected:
  // The callback runs before the answer is returned, so any edit it makes to the dialog is what
  // the code under test reads once the modal call ends.
  int OnInvoked(D* dialog) const override {
    act_(dialog);
    return answer_;
  }

 private:
  int answer_;
  std::function<void(D*)> act_;
};

// A message box (or question) whose text is kept; `answer` closes it.
class Capture : public wxExpectModalBase<wxMessageDialog, Capture> {
 public:
  // The text is held by reference, so the caller's string must outlive the wxTEST_DIALOG that uses
  // this expectation.
  Capture(std::string& text, int answer = wxID_OK) : text_(text), answer_(answer) {}

 protected:
  int OnInvoked(wxMessageDialog* dialog) const override {
    text_ = std::string(dialog->GetMessage().utf8_str());
    return answer_;
  }

 private:
  std::string& text_;
  int answer_;
};

// Runs the main-window fixture with every emulated box at 127.0.23.n; At(31) gives 127.0.23.31.
class VenueWindowTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    subnet = 23;
  }
  uint32_t At(int n) const { return Loopback(0, 23, static_cast<uint8_t>(n)); }
  // DMX nodes on .31-.33 (universes IN 0, 1, 2) and MIDI nodes on .34-.35.
  void ScanVenue() {
    // The three type 1 boxes get universes IN 0, 1 and 2, so no two of them share a universe
    // before a test changes one.
    for (int n = 31; n <= 33; ++n) Add(n, 1).universeIn = static_cast<uint8_t>(n - 31);
    for (int n = 34; n <= 35; ++n) Add(n, 2).udpConfig[0] = 1;  // standard profile
    StartBoxes();
    Scan(31, 35);
  }
  std::string Document(const std::string& text) {
    // The file name carries the process id, so parallel runs do not share a document. Each call
    // overwrites the file.
    path = std::filesystem::temp_directory_path() / ("venue-window-" + std::to_string(getpid()));
    // The temporary stream is flushed and closed at the end of this statement, before the path is
    // returned.
    std::ofstream(path) << text;
    return path;
  }
  std::vector<int> UniversesIn() {
    std::vector<int> in;
    // The values are read straight from the emulator's state, so they show what the window really
    // wrote to each box.
    for (int n = 31; n <= 33; ++n) in.push_back(emulator.Box(At(n)).universeIn);
    return in;
  }
  std::string path;
};

TEST_F(VenueWindowTest, ToolsMenuHoldsTheTwoItemsAfterTheBackupOnes) {
  wxMenuBar* bar = frame->GetMenuBar();
  wxMenu* tools = bar->GetMenu(bar->FindMenu("Tools"));
  std::vector<std::string> labels;
  for (wxMenuItem* item : tools->GetMenuItems())
    labels.push_back(std::string(item->GetItemLabelText().utf8_str()));
  ASSERT_GE(labels.size(), 3u);
  // The items end in U+2026, and the labels are compared as UTF-8.
  const auto compare = std::find(labels.begin(), labels.end(), "Compare with backup\u2026");
  ASSERT_NE(compare, labels.end());
  // The box table's item comes first after the backup items, then these two.
  EXPECT_EQ(*(compare + 1), "Box table\u2026");
  EXPECT_EQ(*(compare + 2), "Check venue\u2026");
  EXPECT_EQ(*(compare + 3), "Apply settings to boxes\u2026");
}

TEST_F(VenueWindowTest, FindingsListProblemsFirstAndDoubleClickOpensTheSettingsEditor) {
  Add(31, 1).universeIn = 0;
  Add(33, 1).universeIn = 0;
  Add(35, 2).gateway = 0x0A000001;  // outside its subnet (never reached: a value only)
  boxes.back().udpConfig[0] = 1;
  StartBoxes();
  Scan(31, 35);
  frame->CheckVenueOfTree();
  VenueFindingsDialog* dialog = frame->VenueDialog();
  ASSERT_NE(dialog, nullptr);
  // Two findings are expected: the shared universe of .31 and .33, and a warning that is listed
  // after it.
  ASSERT_EQ(dialog->List()->GetItemCount(), 2);
  EXPECT_EQ(dialog->List()->GetItemText(0, 0), "problem");
  EXPECT_EQ(dialog->List()->GetItemText(0, 1), "shared-universe");
  EXPECT_EQ(dialog->List()->GetItemText(0, 2), "127.0.23.31, 127.0.23.33");
  EXPECT_EQ(dialog->List()->GetItemText(1, 0), "warning");
  // Acts as a double-click on the first row. Pump lets the window handle the events that follow
  // before the editor is checked.
  dialog->activated(0);
  Pump(50);
  ASSERT_NE(frame->Editor(EditorChoice::DMX), nullptr);
  EXPECT_TRUE(frame->Editor(EditorChoice::DMX)->IsShown());
  BoxRecord selected;
  // The editor opens on the first box that the finding names, so .31 becomes the selected record.
  ASSERT_TRUE(BoxTableGet(frame->SelectedBox(), selected));
  EXPECT_EQ(selected.probedAddress, At(31));
}

TEST_F(VenueWindowTest, FastScanLogsOneLineWhenTheChecksFindSomething) {
  for (int n = 31; n <= 32; ++n) Add(n, 1);  // both into universe 0
  StartBoxes();
  SetScanRange(31, 32);
  Menu(frame->FastScanMenuId());
  // A fast scan is followed by the venue check, and both flags must clear before the log is read.
  // The wait is at most 60 s.
  ASSERT_TRUE(
      PumpUntil([&] { return !frame->FastScanning() && !frame->VenueCheckRunning(); }, 60000));
  // The log line is waited for on its own, since it may be written after the flags have cleared.
  ASSERT_TRUE(PumpUntil([&] { return Log().find("Venue check:") != std::string::npos; }, 5000))
      << Log();
  EXPECT_NE(Log().find("Venue check: 1 problem (Tools \u2192 Check venue\u2026)\n"),
            std::string::npos)
      << Log();
}

TEST_F(VenueWindowTest, ApplyNumbersEachBoxAndNothingElse) {
  ScanVenue();
  const std::string file = Document(
      R"({"format": 2, "box": {"type": 1}, "parameters": {"dmx": {"protocol": "Art-Net"}}})");
  std::string summary;
  wxTEST_DIALOG(frame->ApplySettingsToBoxes(file),
                Expect<ApplyChoiceDialog>(wxID_OK,
                                          [](ApplyChoiceDialog* d) {
                                            EXPECT_EQ(d->Fields()->GetCount(), 1u);
                                            // The first box gets 5 and each next box 5 more, so
                                            // .31 to .33 get 5, 10 and 15, as checked below.
                                            d->Numbering()->SetValue("dmx.universeIn=5+5");
                                          }),
                Expect<RestorePreviewDialog>(wxID_OK,
                                             [](RestorePreviewDialog* d) {
                                               // One row per box of type 1; the MIDI boxes at .34
                                               // and .35 are not listed.
                                               EXPECT_EQ(d->List()->GetItemCount(), 3);
                                               EXPECT_EQ(d->List()->GetItemText(0, 2),
                                                         "Universe IN");
                                               EXPECT_EQ(d->List()->GetItemText(0, 4), "5");
                                               // The column heading is read through a wxListItem
                                               // that asks for the text only.
                                               wxListItem heading;
                                               heading.SetMask(wxLIST_MASK_TEXT);
                                               d->List()->GetColumn(4, heading);
                                               EXPECT_EQ(heading.GetText(), "Value in document");
                                             }),
                Capture(summary));
  // rfind from position 0 checks that the summary starts with this line.
  EXPECT_EQ(summary.rfind("3 of 3 boxes written.\n", 0), 0u) << summary;
  EXPECT_EQ(UniversesIn(), (std::vector<int>{5, 10, 15}));
  // universeOut, which the document does not name, still holds 1 on every box.
  for (int n = 31; n <= 33; ++n) EXPECT_EQ(emulator.Box(At(n)).universeOut, 1);
}

TEST_F(VenueWindowTest, ApplyIntoOneUniverseAsksFirstAndNoWritesNothing) {
  ScanVenue();
  const std::string file =
      Document(R"({"format": 2, "box": {"type": 1}, "parameters": {"dmx": {"universeIn": 9}}})");
  std::string question;
  wxTEST_DIALOG(frame->ApplySettingsToBoxes(file),
                Expect<ApplyChoiceDialog>(wxID_OK, [](ApplyChoiceDialog*) {}),
                Expect<RestorePreviewDialog>(wxID_OK, [](RestorePreviewDialog*) {}),
                Capture(question, wxID_NO));
  // universeIn 9 on all three DMX boxes would make them share one universe, so the window asks
  // first. Answering No leaves the universes at 0, 1 and 2.
  EXPECT_EQ(question.rfind("The write would make 1 problem between boxes:\n", 0), 0u) << question;
  EXPECT_EQ(UniversesIn(), (std::vector<int>{0, 1, 2}));
}

// Cancel while an apply reads the boxes it plans from: no preview, and no
// box is written.  (A stop between the writes is the loop's own test, in
// tests/cli/check_apply_test.cpp.)
TEST_F(VenueWindowTest, CancelWhileAnApplyReadsTheBoxesWritesNothing) {
  ScanVenue();
  // Every DMX read is held back by 1000 ms, so the reads are still running when the progress
  // dialog is cancelled.
  for (int n = 31; n <= 33; ++n)
    emulator.SetFault(At(n), kReadDMXCode, {sim::FaultKind::Delay, 1000});
  Menu(frame->m_replyTimeItems[3]->GetId());  // 2 s: a read takes its second in full
  const std::string file =
      Document(R"({"format": 2, "box": {"type": 1}, "parameters": {"dmx": {"universeOut": 4}}})");
  CancelProgressAfter cancel(5);  // the five boxes are read side by side
  wxTEST_DIALOG(frame->ApplySettingsToBoxes(file),
                Expect<ApplyChoiceDialog>(wxID_OK, [](ApplyChoiceDialog*) {}));
  EXPECT_TRUE(cancel.pressed);
  // The message shown at the cancel names one of .31 to .33, and each of these starts with this
  // text.
  EXPECT_EQ(cancel.message.rfind("Box 127.0.23.3", 0), 0u) << cancel.message;
  // universeOut keeps its 1, which shows that no box was written.
  for (int n = 31; n <= 33; ++n) EXPECT_EQ(emulator.Box(At(n)).universeOut, 1) << n;
}

}  // namespace
}  // namespace ostrix::test
