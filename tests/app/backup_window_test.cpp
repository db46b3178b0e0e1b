// "Tools" -> "Back up boxes..." and "Compare with backup..." against emulated
// boxes on 127.0.20.x, and the comparison's table without a window.
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <wx/config.h>
#include <nlohmann/json.hpp>

#include "app/backup_window.h"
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

class BackupWindowTest : public MainWindowTest {
 protected:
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
};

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
  EXPECT_EQ(rows[0].group, "dmx");
  EXPECT_EQ(rows[0].field, "universeOut");
  EXPECT_EQ(rows[0].inBox, "7");
  EXPECT_EQ(rows[0].inBackup, "1");
  EXPECT_EQ(frame->TableDialog()->List()->GetItemCount(), 1);
  EXPECT_EQ(frame->TableDialog()->List()->GetItemText(0, 3), "7");
  // The folder is remembered for the next chooser.
  wxString remembered;
  EXPECT_TRUE(ProgramSettings().Read(kKeyBackupFolder, &remembered));
  EXPECT_EQ(remembered, folder.path);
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
  EXPECT_EQ(RowsText(rows),
            "Box\tGroup\tField\tValue in box\tValue in backup\n"
            "127.0.20.9 (00.50.C2.00.00.01)\tslot 2\ttimeoutMs\t250\t100\n"
            "127.0.20.9 (00.50.C2.00.00.01)\tnetwork\tip\t\"127.0.20.9\"\t\"127.0.20.8\"\n"
            "127.0.20.9 (00.50.C2.00.00.01)\tbox\tname\t(none)\t\"A\"\n"
            "127.0.20.10 (00.50.C2.00.00.02)\t\t\tno box with this MAC address answered\t\n");
}

}  // namespace
}  // namespace ostrix::test
