// "Tools" -> "Back up boxes…" and "Compare with backup…" against emulated
// boxes on 127.0.20.x, and the comparison's table without a window.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include <wx/config.h>
#include <wx/msgdlg.h>
#include <nlohmann/json.hpp>

#include "app/backup_window.h"
#include "protocol/address_text.h"
#include "protocol/backup_folder.h"
#include "protocol/backup_table.h"
#include "tests/app/main_window_fixture.h"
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
  void TearDown() override {
    StopBoxLoopsAfter(0);
    MainWindowTest::TearDown();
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
                                EXPECT_EQ(d->CheckedMacs().size(), 4u);
                                EXPECT_FALSE(d->RestoreNetwork());
                              }),
                CaptureMessage(summary));
  EXPECT_EQ(summary.rfind("4 of 4 boxes written.\n", 0), 0u) << summary;
  EXPECT_EQ(UniversesOut(), (std::vector<int>{1, 1, 1}));
}

TEST_F(BackupWindowTest, CancelInThePreviewWritesNothing) {
  TempFolder folder;
  BackUpAndChange(folder.path);
  wxTEST_DIALOG(frame->RestoreBoxes(folder.path),
                ExpectPreview(wxID_CANCEL, [](RestorePreviewDialog*) {}));
  EXPECT_EQ(UniversesOut(), (std::vector<int>{7, 7, 7}));
}

TEST_F(BackupWindowTest, CancelMidRestoreLeavesTheRestAndNamesTheWrittenBox) {
  TempFolder folder;
  BackUpAndChange(folder.path);
  std::string summary;
  wxTEST_DIALOG(frame->RestoreBoxes(folder.path),
                ExpectPreview(wxID_OK,
                              [this](RestorePreviewDialog* d) {
                                d->Boxes()->Check(3, false);  // the rack stays as it is
                                StopBoxLoopsAfter(1);
                              }),
                CaptureMessage(summary));
  EXPECT_EQ(UniversesOut(), (std::vector<int>{1, 7, 7}));
  const std::string mac1 = MacOf(At(1)), mac2 = MacOf(At(2)), mac3 = MacOf(At(3));
  EXPECT_EQ(summary, "1 of 3 boxes written.\n127.0.20.1 (" + mac1 +
                         "): written: dmx\n127.0.20.2 (" + mac2 +
                         "): not written (cancelled before this box)\n127.0.20.3 (" + mac3 +
                         "): not written (cancelled before this box)");
}

TEST_F(BackupWindowTest, ADocumentOfAnotherTypeIsRefusedNamingBothTypes) {
  TempFolder folder;
  BackUpAndChange(folder.path);
  Backup backup;
  std::string error;
  ASSERT_TRUE(LoadBackup(folder.path, backup, error)) << error;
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
  std::string error;
  ASSERT_TRUE(LoadBackup(folder.path, backup, error)) << error;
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

TEST_F(BackupWindowTest, CancelStopsAfterTheBoxUnderWay) {
  ScanFour();
  TempFolder folder;
  StopBoxLoopsAfter(1);
  wxTEST_DIALOG(frame->BackUpBoxes(folder.path),
                ExpectMessage("1 box backed up in " + folder.path +
                                  ".\nCancelled: the boxes not yet read were not backed up.",
                              "Back up boxes", MessageIcon::Warning));
  Backup backup;
  std::string error;
  ASSERT_TRUE(LoadBackup(folder.path, backup, error)) << error;
  EXPECT_EQ(backup.boxes.size(), 1u);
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
  EXPECT_EQ(summary.rfind("4 of 4 boxes written.", 0), 0u) << summary;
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

}  // namespace
}  // namespace ostrix::test
