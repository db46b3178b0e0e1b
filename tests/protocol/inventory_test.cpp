// The remembered boxes (their file, its damage, two writers) and the box
// table's model (sort, filter, status line, export): no sockets.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "protocol/document/user_data_folder.h"
#include "protocol/inventory/box_watch.h"
#include "protocol/inventory/inventory_table.h"
#include "protocol/inventory/remembered_boxes.h"
#include "protocol/net/busy_boxes.h"

namespace ostrix::test {
namespace {

namespace fs = std::filesystem;

// An Outcome as an assertion: its text when it failed.
::testing::AssertionResult Succeeded(const Outcome& outcome) {
  if (outcome.Ok()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << outcome.text;
}

class Folder : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    folder_ = fs::temp_directory_path() /
              ("inventory_test_" + std::to_string(::getpid()) + "_" + info->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    file_ = folder_ / "boxes.json";
  }
  void TearDown() override { fs::remove_all(folder_); }
  void Write(const std::string& text) { std::ofstream(file_) << text; }
  std::string Read() {
    std::ostringstream text;
    text << std::ifstream(file_).rdbuf();
    return text.str();
  }
  fs::path folder_, file_;
};

RememberedBox Box(const std::string& mac, uint32_t address, WallSeconds seen,
                  const std::string& name = "", int type = 1, const std::string& fw = "1.0") {
  RememberedBox box;
  box.mac = mac;
  box.address = address;
  box.name = name;
  box.appType = type;
  box.firmware = fw;
  box.firstSeen = box.lastSeen = seen;
  return box;
}

constexpr uint32_t k105 = 0x7F000069;  // 127.0.0.105

TEST(UserDataFolderTest, XdgDataHomeThenHome) {
  const std::string oldData = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
  const std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
  setenv("HOME", "/home/someone", 1);
  setenv("XDG_DATA_HOME", "/data", 1);
  EXPECT_EQ(UserDataFolder(), fs::path("/data/ostrix-editor"));
  setenv("XDG_DATA_HOME", "relative/data", 1);  // not absolute: ignored
  EXPECT_EQ(UserDataFolder(), fs::path("/home/someone/.local/share/ostrix-editor"));
  unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(UserDataFolder(), fs::path("/home/someone/.local/share/ostrix-editor"));
  EXPECT_EQ(RememberedBoxesFile(), fs::path("/home/someone/.local/share/ostrix-editor/boxes.json"));
  setenv("HOME", oldHome.c_str(), 1);
  if (!oldData.empty()) setenv("XDG_DATA_HOME", oldData.c_str(), 1);
}

TEST_F(Folder, SavedBoxesComeBackAndTheFolderIsMade) {
  RememberedBoxes store(folder_ / "new" / "boxes.json");
  store.Remember(Box("00.50.C2.00.00.01", k105, 1000, "Stage left", 3, "2.7"));
  store.Remember(Box("00.50.C2.00.00.01", k105 + 1, 2000, "Stage right", 3, "2.8"));
  ASSERT_TRUE(Succeeded(store.Save()));

  RememberedBoxes again(folder_ / "new" / "boxes.json");
  EXPECT_EQ(again.Load().text, "");
  ASSERT_EQ(again.Boxes().size(), 1u);
  const RememberedBox& box = again.Boxes().begin()->second;
  EXPECT_EQ(box.address, k105 + 1);
  EXPECT_EQ(box.name, "Stage right");
  EXPECT_EQ(box.firmware, "2.8");
  EXPECT_EQ(box.firstSeen, 1000);  // the first sighting is kept
  EXPECT_EQ(box.lastSeen, 2000);
}

// The window and ostrixctl each load, learn something and save: neither's
// boxes are lost, and the newer sighting of a box both saw wins.
TEST_F(Folder, TwoWritersMerge) {
  RememberedBoxes window(file_), command(file_);
  window.Load();
  command.Load();
  window.Remember(Box("00.50.C2.00.00.01", k105, 1000));
  window.Remember(Box("00.50.C2.00.00.03", k105 + 3, 1000, "", 1, "1.0"));
  command.Remember(Box("00.50.C2.00.00.02", k105 + 2, 1500));
  command.Remember(Box("00.50.C2.00.00.03", k105 + 4, 1600, "", 1, "1.1"));
  ASSERT_TRUE(Succeeded(window.Save()));
  ASSERT_TRUE(Succeeded(command.Save()));
  ASSERT_TRUE(Succeeded(window.Save()));

  RememberedBoxes reader(file_);
  EXPECT_EQ(reader.Load().text, "");
  ASSERT_EQ(reader.Boxes().size(), 3u);
  EXPECT_EQ(reader.Boxes().at("00.50.C2.00.00.03").address, k105 + 4);
  EXPECT_EQ(reader.Boxes().at("00.50.C2.00.00.03").firmware, "1.1");
  EXPECT_EQ(reader.Boxes().at("00.50.C2.00.00.03").firstSeen, 1000);
  EXPECT_EQ(window.Boxes().size(), 3u);  // a save also takes in the other writer's boxes
  EXPECT_FALSE(fs::exists(file_.string() + ".part"));
}

TEST_F(Folder, ForgottenBoxesStayForgottenUnlessSeenAgainLater) {
  RememberedBoxes window(file_), other(file_);
  window.Remember(Box("00.50.C2.00.00.01", k105, 1000));
  window.Remember(Box("00.50.C2.00.00.02", k105 + 1, 1000));
  ASSERT_TRUE(Succeeded(window.Save()));
  other.Load();  // still holds both

  window.Forget({"00.50.C2.00.00.01", "00.50.C2.00.00.02"});
  ASSERT_TRUE(Succeeded(window.Save()));
  ASSERT_TRUE(Succeeded(other.Save()));  // its old copies do not bring them back
  RememberedBoxes reader(file_);
  reader.Load();
  EXPECT_TRUE(reader.Boxes().empty());

  // Seen again after the forget: remembered anew.
  window.Remember(Box("00.50.C2.00.00.02", k105 + 1, WallNow() + 10));
  ASSERT_TRUE(Succeeded(window.Save()));
  RememberedBoxes later(file_);
  later.Load();
  EXPECT_EQ(later.Boxes().count("00.50.C2.00.00.02"), 1u);
}

// A damaged file, or one of a newer version: what can be read is taken, the
// rest is left out with one sentence; a newer version's keys are written
// back unchanged.
TEST_F(Folder, DamagedAndNewerFiles) {
  const std::string good =
      R"({"mac": "00.50.C2.00.00.01", "address": "127.0.0.105", "type": 3, "lastSeen": 5})";
  struct Case {
    std::string text;
    size_t boxes;
    std::string said;  // "" for nothing said
  };
  const std::string prefix = "Remembered boxes: " + file_.string() + ": ";
  const Case cases[] = {
      {"", 0, prefix + "it is not JSON; no box of it was read"},
      {"{\"boxes\": [" + good + ", {\"mac\": ", 0,
       prefix + "it is not JSON; no box of it was read"},
      {"[1, 2]", 0, prefix + "it holds no list of boxes; no box of it was read"},
      {"{\"format\": 1, \"boxes\": {}}", 0,
       prefix + "it holds no list of boxes; no box of it was read"},
      {"{\"format\": 1, \"boxes\": [" + good +
           R"(, 7, {"mac": "zz"}, {"mac": "00.50.C2.00.00.02", "address": "nowhere"},
              {"mac": "00.50.C2.00.00.03", "lastSeen": "yesterday"}]})",
       1, prefix + "4 of its 5 boxes could not be read and were left out"},
      {"{\"format\": 9, \"boxes\": [" + good + ", {\"mac\": 12}]}", 1,
       prefix +
           "1 of its 2 boxes could not be read and were left out (the file was written by a newer "
           "version)"},
      {R"({"format": 9, "sites": [], "boxes": [{"mac": "00.50.C2.00.00.01", "rack": "B3"}]})", 1,
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Write(c.text);
    RememberedBoxes store(file_);
    EXPECT_EQ(store.Load().text, c.said);
    EXPECT_EQ(store.Boxes().size(), c.boxes);
  }
  // The last case's unknown key survives a save of this version.
  RememberedBoxes store(file_);
  store.Load();
  store.Remember(Box("00.50.C2.00.00.01", k105, 7));
  ASSERT_TRUE(Succeeded(store.Save()));
  const nlohmann::json saved = nlohmann::json::parse(Read());
  EXPECT_EQ(saved["boxes"][0]["rack"], "B3");
  EXPECT_EQ(saved["boxes"][0]["lastSeen"], 7);
}

// A file that can not be read or written: its cause, and a text that names
// the file (the system's own words after the colon).
TEST_F(Folder, FileFailuresNameTheFile) {
  fs::create_directories(file_);  // a folder where the file should be
  const fs::path plain = folder_ / "plain";
  std::ofstream(plain) << "a file, not a folder";
  const fs::path missing = folder_ / "missing" / "boxes.csv";
  InventoryTable table;
  struct Case {
    Outcome outcome;
    Cause cause;
    std::string text;  // the whole text, or its start up to the system's words
    bool whole;
  };
  const Case cases[] = {
      {RememberedBoxes(file_).Load(), Cause::FileUnreadable,
       "Remembered boxes: can not read " + file_.string() + ": it is a folder, not a file", true},
      {RememberedBoxes(fs::path()).Save(), Cause::FileUnwritable,
       "no folder for the remembered boxes (no home folder)", true},
      {RememberedBoxes(plain / "boxes.json").Save(), Cause::FileUnwritable,
       "can not create the directory " + plain.string() + ": ", false},
      {table.Export(missing.string()), Cause::FileUnwritable,
       "can not write " + missing.string() + ".part: ", false},
      {table.Export((folder_ / "boxes.txt").string()), Cause::Refused,
       "can not export to " + (folder_ / "boxes.txt").string() +
           ": the name must end in .csv or .json",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.outcome.cause, c.cause);
    if (c.whole) {
      EXPECT_EQ(c.outcome.text, c.text);
    } else {
      EXPECT_EQ(c.outcome.text.substr(0, c.text.size()), c.text);
      EXPECT_GT(c.outcome.text.size(), c.text.size());
    }
  }
}

// Rows of a small venue, local time set to UTC so that the texts are fixed.
class TableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
    // 1797195792 is 2026-12-13 21:03:12 UTC.
    rows_ = {
        Row(BoxStatus::kOnline, Box("00.50.C2.00.00.0A", k105 + 10, 1797195792, "", 1, "3.12")),
        Row(BoxStatus::kOffline,
            Box("00.50.C2.00.00.02", k105 + 2, 1797195792, "Stage, left", 3, "3.9")),
        Row(BoxStatus::kNotChecked, Box("00.50.C2.00.00.01", k105, 0, "foyer", 19, "10.0")),
        Row(BoxStatus::kOffline, Box("00.50.C2.00.00.03", k105 + 3, 1797190000, "", 5, "3.9"))};
    rows_[3].box.interfaceName = "eth1";
    table_.SetRows(rows_);
  }
  static InventoryRow Row(BoxStatus status, RememberedBox box) {
    InventoryRow row;
    row.status = status;
    row.box = std::move(box);
    return row;
  }
  // The shown rows' addresses' last octets, in the order shown.
  std::vector<int> Shown() const {
    std::vector<int> octets;
    for (size_t i : table_.Shown()) octets.push_back(table_.Rows()[i].box.address & 0xFF);
    return octets;
  }
  std::vector<InventoryRow> rows_;
  InventoryTable table_;
};

TEST_F(TableTest, CellTexts) {
  const InventoryRow& offline = rows_[1];
  const std::vector<std::string> expected = {
      "offline",           "Stage, left", "Serial Node x4",      "127.0.0.107",
      "00.50.C2.00.00.02", "3.9",         "2026-12-13 21:03:12", "Automatic"};
  for (int c = 0; c < kVenueColumnCount; ++c) {
    EXPECT_EQ(CellText(offline, static_cast<InventoryColumn>(c)), expected[c]);
  }
  EXPECT_EQ(CellText(rows_[0], InventoryColumn::kLastSeen), "now");
  EXPECT_EQ(CellText(rows_[2], InventoryColumn::kLastSeen), "");
  EXPECT_EQ(CellText(rows_[3], InventoryColumn::kInterface), "eth1");
}

TEST_F(TableTest, EveryColumnSortsBothWays) {
  struct Case {
    InventoryColumn column;
    std::vector<int> ascending;
  };
  const Case cases[] = {
      {InventoryColumn::kStatus,
       {115, 107, 108, 105}},                          // online, offline (by address), not checked
      {InventoryColumn::kName, {108, 115, 105, 107}},  // "" first, then case-insensitive
      {InventoryColumn::kType, {115, 108, 105, 107}},  // DMX, I/O Rack 3, Serial Node x2, x4
      {InventoryColumn::kAddress, {105, 107, 108, 115}},    // by number, not by text
      {InventoryColumn::kMac, {105, 107, 108, 115}},        //
      {InventoryColumn::kFirmware, {107, 108, 115, 105}},   // 3.9 < 3.12 < 10.0
      {InventoryColumn::kLastSeen, {105, 108, 107, 115}},   // never, older, newer, now
      {InventoryColumn::kInterface, {105, 107, 115, 108}},  // Automatic before eth1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(InventoryColumnTitle(c.column));
    table_.SortBy(c.column);
    EXPECT_TRUE(table_.SortAscending());
    EXPECT_EQ(Shown(), c.ascending);
    table_.SortBy(c.column);
    EXPECT_FALSE(table_.SortAscending());
    std::vector<int> descending = Shown();
    std::vector<int> reversed(c.ascending.rbegin(), c.ascending.rend());
    if (c.column == InventoryColumn::kStatus) reversed = {105, 107, 108, 115};  // ties by address
    if (c.column == InventoryColumn::kName) reversed = {107, 105, 108, 115};
    if (c.column == InventoryColumn::kFirmware) reversed = {105, 115, 107, 108};
    if (c.column == InventoryColumn::kInterface) reversed = {108, 105, 107, 115};
    EXPECT_EQ(descending, reversed);
  }
}

TEST_F(TableTest, FilterOverEveryColumnAndStatusLine) {
  EXPECT_EQ(table_.StatusLine(), "4 boxes: 1 online, 2 offline");
  struct Case {
    std::string filter;
    std::vector<int> shown;
    std::string status;
  };
  const Case cases[] = {
      {"STAGE", {107}, "1 boxes: 0 online, 1 offline"},         // name, any case
      {"offline", {107, 108}, "2 boxes: 0 online, 2 offline"},  // status
      {"serial node", {105, 107}, "2 boxes: 0 online, 1 offline"},
      {"127.0.0.11", {115}, "1 boxes: 1 online, 0 offline"},   // address
      {"c2.00.00.0a", {115}, "1 boxes: 1 online, 0 offline"},  // MAC
      {"21:03", {107}, "1 boxes: 0 online, 1 offline"},        // last seen
      {"now", {115}, "1 boxes: 1 online, 0 offline"},
      {"ETH1", {108}, "1 boxes: 0 online, 1 offline"},  // interface
      {"nothing like it", {}, "0 boxes: 0 online, 0 offline"},
      {"", {105, 107, 108, 115}, "4 boxes: 1 online, 2 offline"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    table_.SetFilter(c.filter);
    EXPECT_EQ(Shown(), c.shown);
    EXPECT_EQ(table_.StatusLine(), c.status);
  }
}

TEST_F(Folder, ExportWritesTheShownRowsByExtension) {
  setenv("TZ", "UTC", 1);
  tzset();
  InventoryTable table;
  std::vector<InventoryRow> rows(2);
  rows[0].status = BoxStatus::kOffline;
  rows[0].box = Box("00.50.C2.00.00.02", k105 + 2, 1797195792, "Say \"hi\", please", 3, "3.9");
  rows[1].status = BoxStatus::kOnline;
  rows[1].box = Box("00.50.C2.00.00.01", k105, 1797195792, "", 1, "1.0");
  table.SetRows(rows);
  table.SortBy(InventoryColumn::kAddress);  // sorted by address at first: now descending
  const fs::path csv = folder_ / "venue.CSV", json = folder_ / "venue.json";
  ASSERT_TRUE(Succeeded(table.Export(csv.string())));
  ASSERT_TRUE(Succeeded(table.Export(json.string())));
  std::ostringstream csvText;
  csvText << std::ifstream(csv).rdbuf();
  EXPECT_EQ(csvText.str(),
            "Status,Name,Type,Address,MAC address,Firmware,Last seen,Interface\r\n"
            "offline,\"Say \"\"hi\"\", please\",Serial Node x4,127.0.0.107,00.50.C2.00.00.02,3.9,"
            "2026-12-13 21:03:12,Automatic\r\n"
            "online,,DMX Node,127.0.0.105,00.50.C2.00.00.01,1.0,now,Automatic\r\n");
  std::ifstream jsonFile(json);
  const nlohmann::json list = nlohmann::json::parse(jsonFile);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0], nlohmann::json({{"status", "offline"},
                                     {"name", "Say \"hi\", please"},
                                     {"type", "Serial Node x4"},
                                     {"address", "127.0.0.107"},
                                     {"mac", "00.50.C2.00.00.02"},
                                     {"firmware", "3.9"},
                                     {"lastSeen", "2026-12-13 21:03:12"},
                                     {"interface", "Automatic"}}));
  EXPECT_EQ(list[1]["lastSeen"], "now");

  const Outcome refused = table.Export((folder_ / "venue.txt").string());
  EXPECT_FALSE(refused.Ok());
  EXPECT_EQ(refused.text, "can not export to " + (folder_ / "venue.txt").string() +
                              ": the name must end in .csv or .json");
}

// A box is offline after two missed checks in a row, back after one
// answer; each change once; a box the program talks to otherwise (skipped)
// counts as answering.
TEST(BoxWatchTest, TwoMissesOfflineOneAnswerBackEachChangeOnce) {
  setenv("TZ", "UTC", 1);
  tzset();
  const RememberedBox a = Box("00.50.C2.00.00.01", k105, 100);
  const RememberedBox b = Box("00.50.C2.00.00.02", k105 + 1, 100);
  BoxWatch watch;
  watch.Track(a, true);
  watch.Track(b, true);
  const std::vector<std::string> none;
  auto texts = [](const std::vector<WatchChange>& changes) {
    std::vector<std::string> out;
    for (const WatchChange& c : changes) out.push_back(WatchChangeText(c));
    return out;
  };
  const WallSeconds t = 1797195792;                    // 21:03:12
  EXPECT_TRUE(watch.Check({b}, none, t - 5).empty());  // a missed one check: still online
  EXPECT_TRUE(watch.Online(a.mac));
  EXPECT_EQ(
      texts(watch.Check({b}, none, t)),
      std::vector<std::string>{"127.0.0.105 (00.50.C2.00.00.01) stopped answering at 21:03:12"});
  EXPECT_FALSE(watch.Online(a.mac));
  EXPECT_TRUE(watch.Check({b}, none, t + 5).empty());     // no second report
  EXPECT_TRUE(watch.Check({}, {b.mac}, t + 10).empty());  // b skipped: online, a still off
  EXPECT_TRUE(watch.Online(b.mac));
  RememberedBox moved = a;
  moved.address = k105 + 9;  // answers again, from another address
  EXPECT_EQ(texts(watch.Check({moved, b}, none, t + 15)),
            std::vector<std::string>{"127.0.0.114 (00.50.C2.00.00.01) answers again at 21:03:27"});
  EXPECT_TRUE(watch.Check({moved, b}, none, t + 20).empty());
  // A box watched offline from the start comes back on its first answer.
  const RememberedBox c = Box("00.50.C2.00.00.03", k105 + 2, 50);
  watch.Track(c, false);
  EXPECT_EQ(watch.Check({moved, b, c}, none, t + 25).size(), 1u);
}

// A box a backup, comparison or restore talked to (held) is neither an
// answer nor a miss: online it stays online, offline it stays offline.
TEST(BoxWatchTest, HeldBoxesStayAsTheyWere) {
  const RememberedBox a = Box("00.50.C2.00.00.01", k105, 100);
  const RememberedBox b = Box("00.50.C2.00.00.02", k105 + 1, 100);
  BoxWatch watch;
  watch.Track(a, true);
  watch.Track(b, true);
  const std::vector<std::string> none, held{a.mac};
  EXPECT_TRUE(watch.Check({b}, none, 10).empty());  // one miss
  for (WallSeconds t : {15, 20, 25}) EXPECT_TRUE(watch.Check({b}, none, t, held).empty());
  EXPECT_TRUE(watch.Online(a.mac));
  ASSERT_EQ(watch.Check({b}, none, 30).size(), 1u);  // the second miss
  EXPECT_TRUE(watch.Check({b}, none, 35, held).empty());
  EXPECT_FALSE(watch.Online(a.mac));
}

// The busy boxes shared by the loops over boxes and the watch: a round
// leaves out a box a loop works on, and a loop coming to a box a round asks
// waits until the round lets it go.
TEST(BusyBoxesTest, WatchLeavesBusyBoxesOutAndLoopsWaitForTheWatch) {
  const uint32_t a = k105, b = k105 + 1, c = k105 + 2;
  {
    const BusyBox restoring(a);
    EXPECT_TRUE(BoxBusy(a));
    const WatchHold round({a, b, c});
    EXPECT_EQ(round.Busy(), std::vector<uint32_t>{a});
    EXPECT_EQ(round.Asked(), (std::vector<uint32_t>{b, c}));
  }
  EXPECT_FALSE(BoxBusy(a));
  std::atomic<int> begun{0};
  {
    WatchHold round({b, c});
    std::thread loop([&] {
      const BusyBox first(b);
      begun = 1;
      const BusyBox second(c);
      begun = 2;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(begun.load(), 0);  // b is still asked
    round.Release(b);            // b answered; c is still asked until the round ends
    while (begun.load() == 0) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(begun.load(), 1);
    EXPECT_EQ(WatchHold({b}).Busy(), std::vector<uint32_t>{b});  // the loop works on b now
    round.Release(c);
    loop.join();
  }
  EXPECT_EQ(begun.load(), 2);
}

}  // namespace
}  // namespace ostrix::test
