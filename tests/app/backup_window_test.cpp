// "Tools" -> "Back up boxes…" and "Compare with backup…" against emulated
// boxes on 127.0.20.x, and the comparison's table without a window.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/config.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <nlohmann/json.hpp>

#include "app/backup_window.h"
#include "app/history_window.h"
#include "protocol/backup/backup_folder.h"
#include "protocol/backup/backup_table.h"
#include "protocol/wire/address_text.h"
#include "protocol/wire/codes.h"
#include "tests/app/context_menu.h"
#include "tests/app/main_window_fixture.h"
#include "tests/app/progress_cancel.h"
#include "ui/settings_store.h"

namespace ostrix::test {
namespace {

// A new empty folder, removed with what it holds.
struct TempFolder {
  TempFolder() {
    char name[] = "/tmp/ostrix-backup-XXXXXX";
    path = mkdtemp(name);
  }
  ~TempFolder() { std::filesystem::remove_all(path); }
  std::string path;
};

// The preview of a restore: what it showed, then `answer` (and whatever
// `act` does first: uncheck a box, ask for a stop).
class ExpectPreview : public wxExpectModalBase<RestorePreviewDialog, ExpectPreview> {
 public:
  ExpectPreview(int answer, std::function<void(RestorePreviewDialog*)> act)
      : answer_(answer), act_(std::move(act)) {}

 protected:
  int OnInvoked(RestorePreviewDialog* dialog) const override {
    act_(dialog);
    return answer_;
  }

 private:
  int answer_;
  std::function<void(RestorePreviewDialog*)> act_;
};

// A box's history window: what it showed, then closed.
class ExpectHistory : public wxExpectModalBase<BoxHistoryDialog, ExpectHistory> {
 public:
  explicit ExpectHistory(std::function<void(BoxHistoryDialog*)> look) : look_(std::move(look)) {}

 protected:
  int OnInvoked(BoxHistoryDialog* dialog) const override {
    look_(dialog);
    return wxID_CANCEL;
  }

 private:
  std::function<void(BoxHistoryDialog*)> look_;
};

// A message box whose text is kept for the test to look at.
class CaptureMessage : public wxExpectModalBase<wxMessageDialog, CaptureMessage> {
 public:
  explicit CaptureMessage(std::string& text) : text_(text) {}

 protected:
  int OnInvoked(wxMessageDialog* dialog) const override {
    text_ = std::string(dialog->GetMessage().utf8_str());
    return wxID_OK;
  }

 private:
  std::string& text_;
};

// The folder chooser of a "Tools" item, answered with `folder`.  GTK's chooser
// keeps the chosen path only when its own OK is pressed; this stands in for
// that, through a pointer to the member the dialog's base class keeps it in.
class ExpectFolder : public wxExpectModalBase<wxDirDialog, ExpectFolder> {
 public:
  explicit ExpectFolder(std::string folder) : folder_(std::move(folder)) {}

 protected:
  int OnInvoked(wxDirDialog* dialog) const override {
    dialog->SetPath(wxString::FromUTF8(folder_));
    dialog->*ChosenPath::Member() = wxString::FromUTF8(folder_);
    return wxID_OK;
  }

 private:
  struct ChosenPath : wxDirDialog {
    static wxString wxDirDialogBase::*Member() { return &ChosenPath::m_path; }
  };
  std::string folder_;
};

// A file chooser of a box's context menu: the folder it opened at and the
// name it proposed, then answered with `file`.
class ExpectFile : public wxExpectModalBase<wxFileDialog, ExpectFile> {
 public:
  ExpectFile(std::string opensAt, std::string proposes, std::string file)
      : opensAt_(std::move(opensAt)), proposes_(std::move(proposes)), file_(std::move(file)) {}

 protected:
  int OnInvoked(wxFileDialog* dialog) const override {
    EXPECT_EQ(std::string(dialog->GetDirectory().utf8_str()), opensAt_);
    EXPECT_EQ(std::string(dialog->GetFilename().utf8_str()), proposes_);
    dialog->SetPath(wxString::FromUTF8(file_));
    // GTK's chooser takes the path once it has looked at the folder.
    EXPECT_TRUE(PumpUntil([&] { return !dialog->GetPath().empty(); }, 5000));
    return wxID_OK;
  }

 private:
  std::string opensAt_, proposes_, file_;
};

class BackupWindowTest : public MainWindowTest {
 protected:
  std::string MacOf(uint32_t address) {
    for (const BoxRecord& b : TreeBoxes()) {
      if (b.probedAddress == address) return MacText(b.mac);
    }
    return "";
  }
  void SetUp() override {
    MainWindowTest::SetUp();
    subnet = 20;
  }
  // Three DMX boxes and an I/O rack on 127.0.20.1-4, scanned.
  void ScanFour() {
    for (int n = 1; n <= 3; ++n) Add(n, 1);
    Add(4, 3);
    StartBoxes();
    Scan(1, 4);
  }
  uint32_t At(int n) const { return Loopback(0, 20, static_cast<uint8_t>(n)); }
  // Backs up the four boxes into `folder`, then changes the three DMX boxes'
  // output universe to 7.
  void BackUpAndChange(const std::string& folder) {
    ScanFour();
    wxTEST_DIALOG(frame->BackUpBoxes(folder),
                  ExpectMessage("4 boxes backed up in " + folder + ".", "Back up boxes",
                                MessageIcon::Information));
    for (int n = 1; n <= 3; ++n) {
      ASSERT_TRUE(emulator.WithBox(At(n), [](sim::BoxState& b) { b.universeOut = 7; }));
    }
  }
  std::vector<int> UniversesOut() {
    std::vector<int> out;
    for (int n = 1; n <= 3; ++n) out.push_back(emulator.Box(At(n)).universeOut);
    return out;
  }
};

TEST_F(BackupWindowTest, RestorePreviewsTheChangesThenBringsBackTheBackup) {
  TempFolder folder;
  BackUpAndChange(folder.path);
  std::string summary;
  wxTEST_DIALOG(frame->RestoreBoxes(folder.path),
                ExpectPreview(wxID_OK,
                              [](RestorePreviewDialog* d) {
                                EXPECT_EQ(d->List()->GetItemCount(), 3);
                                EXPECT_EQ(d->List()->GetItemText(0, 2), "Universe OUT");
                                EXPECT_EQ(d->List()->GetItemText(0, 3), "7");
                                EXPECT_EQ(d->List()->GetItemText(0, 4), "1");
                                // The rack has no value to change: left out.
                                EXPECT_EQ(d->CheckedMacs().size(), 3u);
                                EXPECT_FALSE(d->Boxes()->IsChecked(3));
                                EXPECT_NE(d->Boxes()->GetString(3).Find("no value changes: "
                                                                        "unchanged, not written"),
                                          wxNOT_FOUND);
                                EXPECT_FALSE(d->RestoreNetwork());
                              }),
                CaptureMessage(summary));
  EXPECT_EQ(summary.rfind("3 of 4 boxes written, 1 unchanged.\n", 0), 0u) << summary;
  EXPECT_EQ(UniversesOut(), (std::vector<int>{1, 1, 1}));
  // Each box written has one entry with its values before; the rack, not
  // written, none.
  std::vector<std::string> skipped;
  for (int n = 1; n <= 3; ++n) {
    const std::vector<HistoryEntry> entries = LoadHistory(MacOf(At(n)), skipped);
    ASSERT_EQ(entries.size(), 1u) << n;
    EXPECT_EQ(entries[0].document["parameters"]["dmx"]["universeOut"], 7);
    EXPECT_EQ(entries[0].document["history"]["result"], "written");
  }
  EXPECT_TRUE(LoadHistory(MacOf(At(4)), skipped).empty());
  EXPECT_TRUE(skipped.empty());
}

// "Restore network settings" on: each box written gets its network settings
// too; a document with a value the rules refuse is named in the summary and
// its box left as it is.
TEST_F(BackupWindowTest, RestoreWithNetworkSettingsAndARefusedValueInTheSummary) {
  TempFolder folder;
  BackUpAndChange(folder.path);
  const std::string mac1 = MacOf(At(1)), mac2 = MacOf(At(2));
  const std::string path = folder.path + "/" + FileOfMac(mac1);
  nlohmann::ordered_json document =
      nlohmann::ordered_json::parse(std::ifstream(path), nullptr, false);
  std::function<bool(nlohmann::ordered_json&)> refuse = [&](nlohmann::ordered_json& j) {
    if (!j.is_object()) return false;
    if (j.contains("universeOut")) {
      j["universeOut"] = 256;  // one past the last universe
      return true;
    }
    for (auto& item : j.items())
      if (refuse(item.value())) return true;
    return false;
  };
  ASSERT_TRUE(refuse(document)) << document.dump(2);
  std::ofstream(path) << document.dump(2) << "\n";
  // Box 2's backup holds another gateway: its network settings differ, so
  // they are written (a box whose values are its own is left unwritten).
  const std::string path2 = folder.path + "/" + FileOfMac(mac2);
  nlohmann::ordered_json second =
      nlohmann::ordered_json::parse(std::ifstream(path2), nullptr, false);
  ASSERT_TRUE(second["box"]["network"].is_object()) << second.dump(2);
  second["box"]["network"]["gateway"] = "127.0.20.254";
  std::ofstream(path2) << second.dump(2) << "\n";
  std::string summary;
  wxTEST_DIALOG(
      frame->RestoreBoxes(folder.path),
      ExpectPreview(wxID_OK, [](RestorePreviewDialog* d) { d->Network()->SetValue(true); }),
      CaptureMessage(summary));
  EXPECT_EQ(summary.rfind("2 of 4 boxes written, 1 unchanged.\n", 0), 0u) << summary;
  EXPECT_NE(summary.find("\n127.0.20.2 (" + mac2 + "): written: DMX, Network\n"), std::string::npos)
      << summary;
  EXPECT_NE(summary.find("\n127.0.20.1 (" + mac1 + "): refused: DMX"), std::string::npos)
      << summary;
  EXPECT_EQ(UniversesOut(), (std::vector<int>{7, 1, 1}));
}

TEST_F(BackupWindowTest, CancelInThePreviewWritesNothing) {
  TempFolder folder;
  BackUpAndChange(folder.path);
  wxTEST_DIALOG(frame->RestoreBoxes(folder.path),
                ExpectPreview(wxID_CANCEL, [](RestorePreviewDialog*) {}));
  EXPECT_EQ(UniversesOut(), (std::vector<int>{7, 7, 7}));
}

// Cancel while a restore reads the boxes for its preview: no preview, and
// nothing is written.
TEST_F(BackupWindowTest, CancelWhileARestoreReadsTheBoxesWritesNothing) {
  TempFolder folder;
  BackUpAndChange(folder.path);
  for (int n = 1; n <= 3; ++n)
    emulator.SetFault(At(n), kReadDMXCode, {sim::FaultKind::Delay, 1000});
  Menu(frame->m_replyTimeItems[3]->GetId());  // 2 s: a read takes its second in full
  CancelProgressAfter cancel(4);              // the four boxes are read side by side
  frame->RestoreBoxes(folder.path);           // a preview would fail the test here
  EXPECT_TRUE(cancel.pressed);
  EXPECT_EQ(cancel.message.rfind("Box 127.0.20.", 0), 0u) << cancel.message;
  EXPECT_EQ(UniversesOut(), (std::vector<int>{7, 7, 7}));
  std::vector<std::string> skipped;
  for (int n = 1; n <= 4; ++n) EXPECT_TRUE(LoadHistory(MacOf(At(n)), skipped).empty()) << n;
}

TEST_F(BackupWindowTest, ADocumentOfAnotherTypeIsRefusedNamingBothTypes) {
  TempFolder folder;
  BackUpAndChange(folder.path);
  Backup backup;
  const Outcome loaded = LoadBackup(folder.path, backup);
  ASSERT_TRUE(loaded.Ok()) << loaded.text;
  const std::string file = folder.path + "/" + backup.boxes[0].file;
  nlohmann::ordered_json document = nlohmann::ordered_json::parse(std::ifstream(file));
  document["box"]["type"] = 3;
  std::ofstream(file) << document.dump(2);
  std::string summary;
  wxTEST_DIALOG(frame->RestoreBoxes(folder.path),
                ExpectPreview(wxID_OK, [](RestorePreviewDialog*) {}), CaptureMessage(summary));
  EXPECT_NE(
      summary.find("127.0.20.1 (" + backup.boxes[0].mac + "): refused: the document is for a '"),
      std::string::npos)
      << summary;
  EXPECT_NE(summary.find("(type 3), the box is a '"), std::string::npos) << summary;
  EXPECT_NE(summary.find("' (type 1)"), std::string::npos) << summary;
  EXPECT_EQ(UniversesOut(), (std::vector<int>{7, 1, 1}));
}

TEST_F(BackupWindowTest, BackupThenCompareShowsExactlyTheChangedFields) {
  ScanFour();
  TempFolder folder;
  wxTEST_DIALOG(frame->BackUpBoxes(folder.path),
                ExpectMessage("4 boxes backed up in " + folder.path + ".", "Back up boxes",
                              MessageIcon::Information));
  // The folder is the command line's: its index, one document per box.
  Backup backup;
  const Outcome loaded = LoadBackup(folder.path, backup);
  ASSERT_TRUE(loaded.Ok()) << loaded.text;
  ASSERT_EQ(backup.boxes.size(), 4u);
  EXPECT_EQ(backup.range, "127.0.20.1-127.0.20.4");
  for (const SavedBox& b : backup.boxes) {
    EXPECT_EQ(b.file, FileOfMac(b.mac));
    EXPECT_TRUE(b.failed.empty()) << b.failed;
  }

  ASSERT_TRUE(emulator.WithBox(At(2), [](sim::BoxState& b) { b.universeOut = 7; }));
  frame->CompareBoxesWithBackup(folder.path);
  ASSERT_NE(frame->TableDialog(), nullptr);
  const std::vector<ChangeRow>& rows = frame->TableDialog()->Rows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].box, "127.0.20.2 (" + backup.boxes[1].mac + ")");
  EXPECT_EQ(rows[0].group, "DMX");
  EXPECT_EQ(rows[0].field, "Universe OUT");
  EXPECT_EQ(rows[0].inBox, "7");
  EXPECT_EQ(rows[0].inBackup, "1");
  EXPECT_EQ(frame->TableDialog()->List()->GetItemCount(), 1);
  EXPECT_EQ(frame->TableDialog()->List()->GetItemText(0, 3), "7");
  // The folder is remembered for the next chooser.
  wxString remembered;
  EXPECT_TRUE(ProgramSettings().Read(kKeyBackupFolder, &remembered));
  EXPECT_EQ(remembered, folder.path);
}

// Through "Tools" and the folder chooser: with no box in the tree a backup
// says so and writes nothing; the comparison's "Copy as text" puts the table
// on the clipboard, tab-separated.
TEST_F(BackupWindowTest, AnEmptyTreeAndCopyAsText) {
  TempFolder folder;
  const std::string target = folder.path + "/backup";
  {
    wxTEST_DIALOG(Menu(frame->BackupMenuId()), ExpectFolder(target),
                  ExpectMessage("There is no box in the tree to back up: scan the network first.",
                                "Back up boxes", MessageIcon::Warning));
  }
  EXPECT_FALSE(std::filesystem::exists(target));
  ScanFour();
  {
    wxTEST_DIALOG(Menu(frame->BackupMenuId()), ExpectFolder(target),
                  ExpectMessage("4 boxes backed up in " + target + ".", "Back up boxes",
                                MessageIcon::Information));
  }
  ASSERT_TRUE(emulator.WithBox(At(2), [](sim::BoxState& b) { b.universeOut = 7; }));
  { wxTEST_DIALOG(Menu(frame->CompareMenuId()), ExpectFolder(target)); }
  ASSERT_NE(frame->TableDialog(), nullptr);
  Click(frame->TableDialog()->CopyButton());
  wxTextDataObject copied;
  ASSERT_TRUE(wxTheClipboard->Open());
  EXPECT_TRUE(wxTheClipboard->GetData(copied));
  wxTheClipboard->Close();
  EXPECT_EQ(std::string(copied.GetText().utf8_str()),
            "Box\tGroup\tField\tValue in box\tValue in backup\n127.0.20.2 (" + MacOf(At(2)) +
                ")\tDMX\tUniverse OUT\t7\t1\n");
}

// The progress dialog's own Cancel button, pressed while the first eight of
// twelve boxes are read side by side (each takes a second): the backup
// keeps those eight, reads none of the other four, and says so.
TEST_F(BackupWindowTest, TheProgressDialogsCancelStopsABackupAfterTheBoxesUnderWay) {
  for (int n = 10; n < 22; ++n) Add(n, 1).faults[kReadDMXCode] = {sim::FaultKind::Delay, 1000};
  StartBoxes();
  Scan(10, 21);
  Menu(frame->m_replyTimeItems[3]->GetId());  // 2 s: a read takes its second in full
  TempFolder folder;
  CancelProgressAfter cancel(8);
  wxTEST_DIALOG(frame->BackUpBoxes(folder.path),
                ExpectMessage("8 boxes backed up in " + folder.path +
                                  ".\nCancelled: the boxes not yet read were not backed up.",
                              "Back up boxes", MessageIcon::Warning));
  EXPECT_TRUE(cancel.pressed);
  Backup backup;
  const Outcome loaded = LoadBackup(folder.path, backup);
  ASSERT_TRUE(loaded.Ok()) << loaded.text;
  ASSERT_EQ(backup.boxes.size(), 8u);
  for (int n = 10; n < 18; ++n) EXPECT_EQ(backup.boxes[n - 10].address, AddressText(At(n)));
}

// The three items follow "Firmware uploader" in "Tools".
TEST_F(BackupWindowTest, TheMenuItemsFollowTheFirmwareUploader) {
  wxMenuBar* bar = frame->GetMenuBar();
  wxMenu* tools = bar->GetMenu(bar->FindMenu("Tools"));
  size_t at = 0;
  ASSERT_NE(tools->FindChildItem(ID_MENU_FIRMWARE_UPLOADER, &at), nullptr);
  const int ids[] = {frame->BackupMenuId(), frame->RestoreMenuId(), frame->CompareMenuId()};
  const wchar_t* labels[] = {L"Back up boxes\u2026", L"Restore boxes\u2026",
                             L"Compare with backup\u2026"};
  for (int i = 0; i < 3; ++i) {
    size_t position = 0;
    wxMenuItem* item = tools->FindChildItem(ids[i], &position);
    ASSERT_NE(item, nullptr) << labels[i];
    EXPECT_EQ(item->GetItemLabelText(), labels[i]);
    EXPECT_EQ(position, at + 1 + i) << labels[i];
  }
}

TEST_F(BackupWindowTest, AFolderThatIsNoBackupIsSaid) {
  TempFolder folder;
  wxTEST_DIALOG(frame->CompareBoxesWithBackup(folder.path),
                ExpectMessage(folder.path + " is not a backup of ostrixctl: can not read " +
                                  folder.path + "/index.json: No such file or directory",
                              "Compare with backup", MessageIcon::Error));
  EXPECT_EQ(frame->TableDialog(), nullptr);
}

// The folders are one format: the command line restores the window's, and
// the window restores the command line's.
TEST_F(BackupWindowTest, FoldersOfTheWindowAndOfTheCommandLineRestoreWithTheOther) {
  TempFolder windowFolder, cliFolder;
  BackUpAndChange(windowFolder.path);
  const std::string ostrixctl = OSTRIXCTL_PATH;
  const std::string quiet = " --reply-time 250 >/dev/null 2>&1";
  EXPECT_EQ(std::system((ostrixctl + " restore " + windowFolder.path + quiet).c_str()), 0);
  EXPECT_EQ(UniversesOut(), (std::vector<int>{1, 1, 1}));

  const std::string backup = ostrixctl + " backup 127.0.20.1-4 " + cliFolder.path + "/b" + quiet;
  ASSERT_EQ(std::system(backup.c_str()), 0);
  for (int n = 1; n <= 3; ++n) {
    ASSERT_TRUE(emulator.WithBox(At(n), [](sim::BoxState& b) { b.universeOut = 9; }));
  }
  std::string summary;
  wxTEST_DIALOG(frame->RestoreBoxes(cliFolder.path + "/b"),
                ExpectPreview(wxID_OK, [](RestorePreviewDialog*) {}), CaptureMessage(summary));
  EXPECT_EQ(summary.rfind("3 of 4 boxes written, 1 unchanged.", 0), 0u) << summary;
  EXPECT_EQ(UniversesOut(), (std::vector<int>{1, 1, 1}));
}

// A box node's "Save settings…" writes the box's document; "Load
// settings…" writes one back into the box, and refuses a document of
// another type naming both.
TEST_F(BackupWindowTest, SaveAndLoadOneBoxsSettings) {
  ScanFour();
  TempFolder folder;
  const std::string file = folder.path + "/one.json";
  int index = -1;
  for (int i = 0; i < kBoxTableSize && index < 0; ++i) {
    BoxRecord r;
    if (BoxTableGet(i, r) && r.answered == 1 && r.probedAddress == At(1)) index = i;
  }
  ASSERT_GE(index, 0);
  frame->SaveBoxSettings(index, file);
  nlohmann::ordered_json document = nlohmann::ordered_json::parse(std::ifstream(file));
  EXPECT_EQ(document["parameters"]["dmx"]["universeOut"], 1);

  ASSERT_TRUE(emulator.WithBox(At(1), [](sim::BoxState& b) { b.universeOut = 7; }));
  std::string summary;
  wxTEST_DIALOG(frame->LoadBoxSettings(index, file),
                ExpectPreview(wxID_OK,
                              [](RestorePreviewDialog* d) {
                                EXPECT_EQ(d->List()->GetItemCount(), 1);
                                EXPECT_EQ(d->CheckedMacs().size(), 1u);
                              }),
                CaptureMessage(summary));
  EXPECT_EQ(emulator.Box(At(1)).universeOut, 1) << summary;

  document["box"]["type"] = 3;
  std::ofstream(file) << document.dump(2);
  ASSERT_TRUE(emulator.WithBox(At(1), [](sim::BoxState& b) { b.universeOut = 7; }));
  wxTEST_DIALOG(frame->LoadBoxSettings(index, file),
                ExpectPreview(wxID_OK, [](RestorePreviewDialog*) {}), CaptureMessage(summary));
  EXPECT_NE(summary.find("refused: the document is for a '"), std::string::npos) << summary;
  EXPECT_NE(summary.find("(type 3), the box is a '"), std::string::npos) << summary;
  EXPECT_EQ(emulator.Box(At(1)).universeOut, 7);
}

// "Load settings…" stores the box's values before in its history; "History…"
// lists the entry and its values before and after; reverting it shows the
// preview and brings the box back, itself an entry.
TEST_F(BackupWindowTest, LoadSettingsMakesAnEntryTheHistoryShowsAndRevertsThroughThePreview) {
  StartWindowHistory();
  ScanFour();
  TempFolder folder;
  const std::string file = folder.path + "/one.json";
  int index = -1;
  for (int i = 0; i < kBoxTableSize && index < 0; ++i) {
    BoxRecord r;
    if (BoxTableGet(i, r) && r.answered == 1 && r.probedAddress == At(1)) index = i;
  }
  ASSERT_GE(index, 0);
  frame->SaveBoxSettings(index, file);
  ASSERT_TRUE(emulator.WithBox(At(1), [](sim::BoxState& b) { b.universeOut = 7; }));
  std::string summary;
  wxTEST_DIALOG(frame->LoadBoxSettings(index, file),
                ExpectPreview(wxID_OK, [](RestorePreviewDialog*) {}), CaptureMessage(summary));
  ASSERT_EQ(emulator.Box(At(1)).universeOut, 1) << summary;

  std::vector<std::string> skipped;
  const std::vector<HistoryEntry> entries = LoadHistory(MacOf(At(1)), skipped);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_TRUE(skipped.empty());
  wxTEST_DIALOG(frame->ShowBoxHistory(index), ExpectHistory([](BoxHistoryDialog* d) {
                  ASSERT_EQ(d->Entries()->GetItemCount(), 1);
                  EXPECT_TRUE(d->Entries()->GetItemText(0, 1).StartsWith("window "));
                  EXPECT_EQ(d->Entries()->GetItemText(0, 2), "DMX");
                  EXPECT_EQ(d->Entries()->GetItemText(0, 3), "written");
                  EXPECT_FALSE(d->RevertButton()->IsEnabled());
                  d->Select(0);
                  ASSERT_EQ(d->Values()->GetItemCount(), 1);
                  EXPECT_EQ(d->Values()->GetItemText(0, 0), "DMX");
                  EXPECT_EQ(d->Values()->GetItemText(0, 1), "Universe OUT");
                  EXPECT_EQ(d->Values()->GetItemText(0, 2), "7");
                  EXPECT_EQ(d->Values()->GetItemText(0, 3), "1");
                  EXPECT_TRUE(d->RevertButton()->IsEnabled());
                }));

  // "Revert to before this change" in the window: the preview, the summary,
  // and the revert's own entry on top of the list without reopening it.
  wxTEST_DIALOG(frame->ShowBoxHistory(index), ExpectHistory([](BoxHistoryDialog* d) {
                  d->Select(0);
                  Click(d->RevertButton());
                  ASSERT_EQ(d->Entries()->GetItemCount(), 2);
                  EXPECT_EQ(d->Entries()->GetItemText(0, 2), "DMX");
                  EXPECT_EQ(d->Entries()->GetItemText(0, 3), "written");
                  EXPECT_FALSE(d->RevertButton()->IsEnabled());
                  d->Select(0);
                  ASSERT_EQ(d->Values()->GetItemCount(), 1);
                  EXPECT_EQ(d->Values()->GetItemText(0, 2), "1");
                  EXPECT_EQ(d->Values()->GetItemText(0, 3), "7");
                }),
                ExpectPreview(wxID_OK,
                              [](RestorePreviewDialog* d) {
                                // Only the entry's group is compared, and it differs.
                                EXPECT_EQ(d->List()->GetItemCount(), 1);
                                EXPECT_EQ(d->CheckedMacs().size(), 1u);
                              }),
                CaptureMessage(summary));
  EXPECT_EQ(summary.rfind("1 of 1 box written.", 0), 0u) << summary;
  EXPECT_EQ(emulator.Box(At(1)).universeOut, 7);
  EXPECT_EQ(LoadHistory(MacOf(At(1)), skipped).size(), 2u);
}

// "Restore boxes…" through its chooser, with one backed-up box no longer in
// the tree: the preview says it did not answer, and the summary names it
// not found beside the boxes written.
TEST_F(BackupWindowTest, RestoreThroughTheMenuNamesABoxNotFound) {
  for (int n = 1; n <= 3; ++n) Add(n, 1);
  Add(4, 3);
  Add(5, 1);
  StartBoxes();
  Scan(1, 4);  // .5 is backed up by the command line, but never in the tree
  TempFolder folder;
  ASSERT_EQ(std::system((std::string(OSTRIXCTL_PATH) + " backup 127.0.20.1-5 " + folder.path +
                         "/b --reply-time 250 >/dev/null 2>&1")
                            .c_str()),
            0);
  for (int n = 1; n <= 3; ++n) {
    ASSERT_TRUE(emulator.WithBox(At(n), [](sim::BoxState& b) { b.universeOut = 7; }));
  }
  const std::string mac5 = MacText(boxes.back().mac);
  std::string summary;
  wxTEST_DIALOG(Menu(frame->RestoreMenuId()), ExpectFolder(folder.path + "/b"),
                ExpectPreview(wxID_OK,
                              [](RestorePreviewDialog* d) {
                                ASSERT_EQ(d->List()->GetItemCount(), 4);
                                EXPECT_EQ(d->List()->GetItemText(3, 3),
                                          "no box with this MAC address answered");
                                EXPECT_EQ(d->CheckedMacs().size(), 3u);
                              }),
                CaptureMessage(summary));
  EXPECT_EQ(summary, "3 of 5 boxes written, 1 unchanged.\n127.0.20.1 (" + MacOf(At(1)) +
                         "): written: DMX\n127.0.20.2 (" + MacOf(At(2)) +
                         "): written: DMX\n127.0.20.3 (" + MacOf(At(3)) + "): written: DMX\n" +
                         mac5 +
                         " (backed up at 127.0.20.5): not found: no box with this MAC address is "
                         "in the tree");
  EXPECT_EQ(UniversesOut(), (std::vector<int>{1, 1, 1}));
}

// A box node's context menu, opened by the keyboard's menu key: "Save
// settings…" and "Load settings…" open their file choosers at the remembered
// folder (the save proposing the box's own file name); opened by a right
// click, "History…" lists what the load wrote.
TEST_F(BackupWindowTest, TheContextMenusItemsThroughTheirChoosers) {
  StartWindowHistory();
  ScanFour();
  TempFolder folder;
  const std::string target = folder.path + "/backup";
  {
    wxTEST_DIALOG(Menu(frame->BackupMenuId()), ExpectFolder(target),
                  ExpectMessage("4 boxes backed up in " + target + ".", "Back up boxes",
                                MessageIcon::Information));
  }
  const wxTreeItemId node = Find("DMX Node @127.0.20.1");
  ASSERT_TRUE(node.IsOk());
  const std::string mac = MacOf(At(1)), file = folder.path + "/one.json";
  {
    ContextMenuChoice save(frame->m_tree, L"Save settings\u2026");
    wxTEST_DIALOG(EXPECT_TRUE(save.Choose(node)), ExpectFile(target, mac + ".json", file));
  }
  nlohmann::ordered_json document = nlohmann::ordered_json::parse(std::ifstream(file));
  EXPECT_EQ(document["parameters"]["dmx"]["universeOut"], 1);

  ASSERT_TRUE(emulator.WithBox(At(1), [](sim::BoxState& b) { b.universeOut = 7; }));
  std::string summary;
  {
    ContextMenuChoice load(frame->m_tree, L"Load settings\u2026");
    wxTEST_DIALOG(EXPECT_TRUE(load.Choose(node)), ExpectFile(target, "", file),
                  ExpectPreview(wxID_OK,
                                [](RestorePreviewDialog* d) {
                                  EXPECT_EQ(d->List()->GetItemCount(), 1);
                                  EXPECT_EQ(d->CheckedMacs().size(), 1u);
                                }),
                  CaptureMessage(summary));
  }
  EXPECT_EQ(summary, "1 of 1 box written.\n127.0.20.1 (" + mac + "): written: DMX");
  EXPECT_EQ(emulator.Box(At(1)).universeOut, 1);
  {
    ContextMenuChoice history(frame->m_tree, L"History\u2026");
    wxTEST_DIALOG(EXPECT_TRUE(history.ChooseByRightClick(node)),
                  ExpectHistory([](BoxHistoryDialog* d) {
                    ASSERT_EQ(d->Entries()->GetItemCount(), 1);
                    EXPECT_EQ(d->Entries()->GetItemText(0, 2), "DMX");
                  }));
  }
}

// The table's rows and text, from comparisons made by hand.
TEST(BackupTable, RowsPerChangedValueAndPerBoxNotCompared) {
  BoxComparison changed;
  changed.status = BoxComparison::kChanged;
  changed.mac = "00.50.C2.00.00.01";
  changed.address = "127.0.20.9";
  changed.changes = nlohmann::ordered_json::parse(
      R"([{"what": "slot 2.timeoutMs", "backup": 100, "now": 250},
          {"what": "network.ip", "backup": "127.0.20.8", "now": "127.0.20.9"},
          {"what": "box.name", "backup": "A", "now": null}])");
  BoxComparison same = changed;
  same.status = BoxComparison::kSame;
  BoxComparison missing;
  missing.status = BoxComparison::kMissing;
  missing.mac = "00.50.C2.00.00.02";
  missing.backupAddress = "127.0.20.10";
  const std::vector<ChangeRow> rows = ComparisonRows({changed, same, missing});
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(
      RowsText(rows),
      "Box\tGroup\tField\tValue in box\tValue in backup\n"
      "127.0.20.9 (00.50.C2.00.00.01)\tSlot 2\tTime-out value (ms)\t250\t100\n"
      "127.0.20.9 (00.50.C2.00.00.01)\tNetwork\tOstrix Address\t\"127.0.20.9\"\t\"127.0.20.8\"\n"
      "127.0.20.9 (00.50.C2.00.00.01)\tBox\tName\t(none)\t\"A\"\n"
      "127.0.20.10 (00.50.C2.00.00.02)\t\t\tno box with this MAC address answered\t\n");
}

// The summary of a restore or an apply stopped after its first box started:
// that box's result, each box not started named as such, and the count with
// the unchanged boxes the preview left out.
TEST(BackupTable, RestoreSummaryOfALoopStoppedAfterItsFirstBox) {
  std::vector<SavedBox> saved(3);
  std::vector<RestoreJob> jobs(3);
  for (size_t k = 0; k < 3; ++k) {
    saved[k].mac = "00.50.C2.00.00.0" + std::to_string(k + 1);
    jobs[k].saved = &saved[k];
    jobs[k].box.probedAddress = Loopback(0, 20, static_cast<uint8_t>(k + 1));
  }
  std::vector<RestoreResult> results(3);
  results[0].started = true;
  results[0].written = {"dmx"};
  const std::string first = "\n127.0.20.1 (00.50.C2.00.00.01): written: dmx";
  const std::string second =
      "\n127.0.20.2 (00.50.C2.00.00.02): not written (cancelled before this box)";
  const std::string third =
      "\n127.0.20.3 (00.50.C2.00.00.03): not written (cancelled before this box)";
  struct Case {
    size_t jobs, leftOut;
    std::string summary;
  };
  const Case cases[] = {
      {2, 1, "1 of 3 boxes written, 1 unchanged." + first + second},
      {3, 0, "1 of 3 boxes written." + first + second + third},
  };
  for (const Case& c : cases) {
    const std::vector<RestoreJob> some(jobs.begin(), jobs.begin() + c.jobs);
    const std::vector<RestoreResult> theirs(results.begin(), results.begin() + c.jobs);
    EXPECT_EQ(RestoreSummary(some, theirs, {}, c.leftOut), c.summary);
  }
}

}  // namespace
}  // namespace ostrix::test
