// The box table and "Watch boxes" in the real main window, against emulated
// boxes on 127.0.22.101-103, with the remembered boxes in the test's own
// data folder: a silent box goes grey and offline within two intervals and
// a reply time, once, and comes back; the table sorts, filters and exports
// the rows it shows; a box of an earlier start is offline until forgotten;
// a box a restore talks to is left out of the watch rounds meanwhile.
#include <atomic>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include <wx/filename.h>
#include <wx/listctrl.h>

#include "app/box_table_window.h"
#include "protocol/backup/box_loops.h"
#include "protocol/commands/box_settings_io.h"
#include "protocol/wire/codes.h"
#include "tests/app/main_window_fixture.h"

using namespace ostrix;
using namespace ostrix::test;

namespace {

const char* const kMac[] = {"", "00.50.C2.00.16.01", "00.50.C2.00.16.02", "00.50.C2.00.16.03"};

// Occurrences of `what` in `text`.
size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class BoxTableWindowTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    subnet = 22;
    const uint8_t types[] = {1, 5, 3};
    for (int i = 1; i <= 3; ++i) {
      sim::BoxState& box = Add(100 + i, types[i - 1]);
      const uint8_t mac[6] = {0x00, 0x50, 0xC2, 0x00, 0x16, static_cast<uint8_t>(i)};
      std::memcpy(box.mac, mac, sizeof mac);
    }
    StartBoxes();
  }
  void Silence(int n, bool silent) {
    emulator.WithBox(Loopback(0, 22, static_cast<uint8_t>(100 + n)),
                     [silent](sim::BoxState& box) { box.silent = silent; });
  }
  // A new main window, as at the next start.
  void Restart() {
    frame->Close(true);
    Pump(50);
    frame = new COXEditorBaseFrame(nullptr);
    frame->Show();
    Pump(50);
  }
  BoxTableFrame* Table() {
    Menu(frame->BoxTableMenuId());
    return frame->BoxTableWindow();
  }
  static void ClickHeader(BoxTableFrame* window, int column) {
    wxListEvent event(wxEVT_LIST_COL_CLICK, window->List()->GetId());
    event.SetEventObject(window->List());
    event.m_col = column;
    window->List()->GetEventHandler()->ProcessEvent(event);
  }
  static std::vector<std::string> Column(BoxTableFrame* window, int column) {
    std::vector<std::string> texts;
    for (const auto& row : window->ShownTexts()) texts.push_back(row[column]);
    return texts;
  }
  std::string TempFile(const std::string& name) {
    return (wxFileName::GetTempDir() + "/venue-window-" + std::to_string(getpid()) + name)
        .ToStdString();
  }
};

TEST_F(BoxTableWindowTest, SilentBoxGoesOfflineOnceAndComesBack) {
  Scan(101, 103);
  ASSERT_EQ(Tree().children.size(), 3u);
  const std::string label = Tree().children[1].label;
  BoxTableFrame* table = Table();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(Column(table, 0),
            (std::vector<std::string>{"not checked", "not checked", "not checked"}));
  const std::vector<std::string> types = Column(table, 2), firmware = Column(table, 5);
  frame->SetWatchInterval(2);
  Menu(frame->WatchMenuId());  // on
  ASSERT_TRUE(frame->Watching());
  ASSERT_TRUE(PumpUntil([&] { return Column(table, 0)[0] == "online"; }, 10000));

  Silence(2, true);
  // Two intervals and a reply time, with an interval of room.
  ASSERT_TRUE(PumpUntil([&] { return frame->BoxShownOffline(kMac[2]); }, 3 * 2000 + 250));
  EXPECT_EQ(Tree().children[1].label, label);  // the text stays
  EXPECT_EQ(Column(table, 0), (std::vector<std::string>{"online", "offline", "online"}));
  EXPECT_NE(table->ShownTexts()[1][6], "now");
  EXPECT_EQ(table->StatusLine()->GetLabel(), "3 boxes: 2 online, 1 offline");
  std::regex stopped(
      "127\\.0\\.22\\.102 \\(00\\.50\\.C2\\.00\\.16\\.02\\) stopped answering at "
      "\\d\\d:\\d\\d:\\d\\d\n");
  EXPECT_TRUE(std::regex_search(Log(), stopped)) << Log();

  Silence(2, false);
  ASSERT_TRUE(PumpUntil([&] { return !frame->BoxShownOffline(kMac[2]); }, 2 * 2000 + 250));
  EXPECT_EQ(Column(table, 0)[1], "online");
  // Two more rounds (one request to a box each, its identity): still one
  // line of each, and no other box reported.
  emulator.ClearRequests();
  ASSERT_TRUE(PumpUntil([&] { return emulator.RequestsTo(Loopback(0, 22, 101)).size() >= 2; },
                        3 * 2000 + 250));
  for (const sim::Request& r : emulator.RequestsTo(Loopback(0, 22, 101))) {
    EXPECT_EQ(r.bytes, std::vector<uint8_t>{kIdentifyRequest});
  }
  ASSERT_TRUE(PumpUntil([&] { return !frame->WatchRoundRunning(); }, 2000));
  EXPECT_EQ(Count(Log(), "stopped answering"), 1u) << Log();
  EXPECT_EQ(Count(Log(), "127.0.22.102 (00.50.C2.00.16.02) answers again at "), 1u) << Log();
  EXPECT_EQ(Count(Log(), "answers again"), 1u) << Log();
  // The rounds ask the identity alone: type and firmware stay as the scan found them.
  EXPECT_EQ(Column(table, 2), types);
  EXPECT_EQ(Column(table, 5), firmware);

  Menu(frame->WatchMenuId());  // off: nothing more is sent
  ASSERT_FALSE(frame->Watching());
  emulator.ClearRequests();
  Pump(2 * 2000 + 500);
  EXPECT_TRUE(emulator.Requests().empty());
  EXPECT_EQ(Column(table, 0)[0], "not checked");
}

TEST_F(BoxTableWindowTest, SortFilterAndExportShowTheSameRows) {
  Scan(101, 103);
  BoxTableFrame* table = Table();
  ASSERT_EQ(table->ShownTexts().size(), 3u);
  ClickHeader(table, 2);  // Type
  EXPECT_EQ(Column(table, 2),
            (std::vector<std::string>{"DMX Node", "I/O Rack 3 - OX mode", "Serial Node x4"}));
  ClickHeader(table, 2);  // again: reversed
  EXPECT_EQ(Column(table, 3),
            (std::vector<std::string>{"127.0.22.103", "127.0.22.102", "127.0.22.101"}));
  Type(table->Filter(), "00.16.0");
  EXPECT_EQ(table->ShownTexts().size(), 3u);
  Type(table->Filter(), "serial NODE");
  EXPECT_EQ(Column(table, 4), std::vector<std::string>{kMac[3]});
  EXPECT_EQ(table->StatusLine()->GetLabel(), "1 boxes: 0 online, 0 offline");
  Type(table->Filter(), "");

  // A double click on a row selects its box's node in the tree.
  wxListEvent activate(wxEVT_LIST_ITEM_ACTIVATED, table->List()->GetId());
  activate.SetEventObject(table->List());
  activate.m_itemIndex = 0;  // 127.0.22.103, the order being reversed
  table->List()->GetEventHandler()->ProcessEvent(activate);
  const wxTreeItemId selected = frame->m_tree->GetSelection();
  ASSERT_TRUE(selected.IsOk());
  EXPECT_NE(frame->m_tree->GetItemText(selected).Find("@127.0.22.103"), wxNOT_FOUND)
      << frame->m_tree->GetItemText(selected);

  const std::string csv = TempFile(".csv"), json = TempFile(".json");
  ASSERT_TRUE(table->ExportTo(csv));
  ASSERT_TRUE(table->ExportTo(json));
  std::ifstream csvFile(csv);
  std::string line;
  std::getline(csvFile, line);
  EXPECT_EQ(line, "Status,Name,Type,Address,MAC address,Firmware,Last seen,Interface\r");
  for (const auto& row : table->ShownTexts()) {
    std::getline(csvFile, line);
    std::string joined;
    for (const std::string& cell : row) joined += (joined.empty() ? "" : ",") + cell;
    EXPECT_EQ(line, joined + "\r");
  }
  std::ifstream jsonFile(json);
  const nlohmann::json list = nlohmann::json::parse(jsonFile);
  ASSERT_EQ(list.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(list[i]["address"], table->ShownTexts()[i][3]);
    EXPECT_EQ(list[i]["mac"], table->ShownTexts()[i][4]);
    EXPECT_EQ(list[i]["status"], "not checked");
  }
  std::remove(csv.c_str());
  std::remove(json.c_str());
}

TEST_F(BoxTableWindowTest, BoxOfAnEarlierStartIsOfflineUntilForgotten) {
  AddBox(101);
  ASSERT_EQ(Tree().children.size(), 1u);
  Restart();  // the tree is empty; the box is remembered
  BoxTableFrame* table = Table();
  ASSERT_EQ(table->ShownTexts().size(), 1u);
  const std::vector<std::string> row = table->ShownTexts()[0];
  EXPECT_EQ(row[0], "offline");
  EXPECT_EQ(row[3], "127.0.22.101");
  EXPECT_EQ(row[4], kMac[1]);
  EXPECT_TRUE(std::regex_match(row[6], std::regex("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d")))
      << row[6];
  EXPECT_EQ(table->StatusLine()->GetLabel(), "1 boxes: 0 online, 1 offline");
  table->ForgetShown({0});
  EXPECT_TRUE(table->ShownTexts().empty());
  Restart();
  EXPECT_TRUE(Table()->ShownTexts().empty());  // for good
}

// A restore under way while watching (protocol/backup/box_loops.h, as "Restore
// boxes..." runs it): the rounds that come meanwhile ask the other boxes and
// send nothing to the box restored, which the table shows as it was.
TEST_F(BoxTableWindowTest, WatchSendsNothingToABoxARestoreTalksTo) {
  Scan(101, 103);
  BoxTableFrame* table = Table();
  ASSERT_NE(table, nullptr);
  frame->SetWatchInterval(2);
  Menu(frame->WatchMenuId());  // on
  ASSERT_TRUE(PumpUntil([&] { return Column(table, 0)[0] == "online"; }, 10000));
  const uint32_t dmx = Loopback(0, 22, 101);
  BoxRecord box;
  for (int i = 0; i < kBoxTableSize; ++i) {
    if (BoxTableGet(i, box) && box.answered && box.probedAddress == dmx) break;
  }
  ASSERT_EQ(box.probedAddress, dmx);
  constexpr unsigned kSlowReply = 2000;
  SavedBox saved;
  std::vector<std::string> warnings;
  ASSERT_TRUE(ReadBoxSettings(box, kSlowReply, saved.settings, warnings).Ok());
  ASSERT_TRUE(saved.settings.dmx.has_value());
  saved.settings.dmx->universeOut = 5;
  RestoreJob job;
  job.saved = &saved;
  job.box = box;
  // The restore's read of the values before and its write each answer after
  // 1.5 s: it talks to the box for longer than the 2 s between two rounds.
  ASSERT_TRUE(emulator.WithBox(dmx, [](sim::BoxState& b) {
    b.faults[kReadDMXCode] = {sim::FaultKind::Delay, 1500};
    b.faults[kWriteDMXCode] = {sim::FaultKind::Delay, 1500};
  }));
  ASSERT_TRUE(PumpUntil([&] { return !frame->WatchRoundRunning(); }, 2000));
  emulator.ClearRequests();
  std::atomic<bool> done{false};
  std::vector<RestoreResult> results;
  std::vector<sim::Request> during;  // the requests while the restore ran
  std::thread restore([&] {
    results = RestoreBoxes({job}, kSlowReply, false, {});
    during = emulator.Requests();
    done = true;
  });
  EXPECT_TRUE(PumpUntil([&] { return done.load(); }, 10000));
  restore.join();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_TRUE(results[0].outcome.Ok()) << results[0].outcome.text;
  EXPECT_EQ(emulator.Box(dmx).universeOut, 5);
  size_t toDmx = 0, identified = 0;
  for (const sim::Request& r : during) {
    const bool identify = !r.bytes.empty() && r.bytes[0] == kIdentifyRequest;
    if (r.box == dmx) {
      ++toDmx;
      EXPECT_FALSE(identify) << "the watch asked the box the restore talks to";
    } else if (identify) {
      ++identified;
    }
  }
  EXPECT_GE(toDmx, 2u);       // the restore's read and write
  EXPECT_GE(identified, 2u);  // a round came meanwhile, to both other boxes
  ASSERT_TRUE(PumpUntil([&] { return !frame->WatchRoundRunning(); }, 2000));
  EXPECT_EQ(Column(table, 0), (std::vector<std::string>{"online", "online", "online"}));
  EXPECT_EQ(Count(Log(), "stopped answering"), 0u) << Log();
}

}  // namespace
