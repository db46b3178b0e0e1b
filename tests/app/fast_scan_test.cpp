// "Fast scan" in the real main window, against emulated boxes on
// 127.0.12.x: the same box table as the scan, its log, its refusals, abort
// and closing the window during it.
#include <chrono>
#include <regex>

#include "protocol/net/transport.h"
#include "tests/app/main_window_fixture.h"
#include "tests/protocol/same_record.h"
#include "tests/support/bytes.h"

using namespace ostrix;
using namespace ostrix::test;

namespace {

constexpr uint32_t At(unsigned n) { return ostrix::test::Loopback(0, 12, static_cast<uint8_t>(n)); }

struct Table {
  BoxRecord records[kBoxTableSize];
};

Table Snapshot() {
  Table t;
  for (int i = 0; i < kBoxTableSize; ++i) BoxTableGet(i, t.records[i]);
  return t;
}

void Restore(const Table& t) {
  for (int i = 0; i < kBoxTableSize; ++i) BoxTableSet(i, t.records[i]);
}

void ExpectSameTable(const Table& a, const Table& b) {
  for (int i = 0; i < kBoxTableSize; ++i) {
    EXPECT_TRUE(SameRecord(a.records[i], b.records[i])) << "record " << i;
  }
}

class FastScanTest : public MainWindowTest {
 protected:
  sim::BoxState& AddAt(unsigned n, uint8_t type) {
    boxes.push_back(sim::MakeBox(At(n), type));
    return boxes.back();
  }
  void SetRange(unsigned first, unsigned last) {
    SetOctets(frame->m_start, "127", "0", "12", std::to_string(first).c_str());
    frame->m_end[3]->SetValue(std::to_string(last));
  }
  void StartFastScan() { Menu(frame->FastScanMenuId()); }
  // Hang guard of a pass: many reply times of 0.25 s each.
  static constexpr int kGuardMs = 60000;
  void FastScan(unsigned first, unsigned last) {
    SetRange(first, last);
    StartFastScan();
    ASSERT_TRUE(frame->FastScanning());
    ASSERT_TRUE(PumpUntil([&] { return !frame->FastScanning(); }, kGuardMs));
  }
  void Scan(unsigned first, unsigned last) {
    SetRange(first, last);
    Click(frame->m_scanButton);
    ASSERT_TRUE(
        PumpUntil([&] { return !frame->Scanning() && !frame->TreeRefreshPending(); }, kGuardMs));
  }
  // Both with the same table to start from: the tables and trees they leave.
  void ExpectFastScanAsScan(unsigned first, unsigned last) {
    const Table before = Snapshot();
    Scan(first, last);
    const Table scanned = Snapshot();
    const Node scannedTree = Tree();
    Restore(before);
    frame->FillTree();
    frame->m_log->Clear();
    FastScan(first, last);
    ExpectSameTable(Snapshot(), scanned);
    const Node fastTree = Tree();
    ASSERT_EQ(fastTree.children.size(), scannedTree.children.size());
    for (size_t i = 0; i < fastTree.children.size(); ++i)
      EXPECT_EQ(fastTree.children[i].label, scannedTree.children[i].label);
  }
};

}  // namespace

TEST_F(FastScanTest, FillsTheTableAsTheScanDoes) {
  AddAt(20, 1);
  AddAt(22, 6);
  AddAt(23, 20).tcp = false;
  AddAt(25, 21).faults[0x15] = {sim::FaultKind::NoAnswer, 0};
  AddAt(27, 23);
  boxes.push_back(sim::SilentBox(At(24)));
  boxes.push_back(sim::SilentBox(At(26)));
  StartBoxes();
  ExpectFastScanAsScan(18, 28);
  const std::vector<std::string> lines = Lines(Log());
  ASSERT_EQ(lines.size(), 6u);
  for (size_t i = 0; i < 5; ++i) {
    const unsigned n[5] = {20, 22, 23, 25, 27};
    EXPECT_EQ(lines[i], "Ostrix at 127.0.12." + std::to_string(n[i]) + " found");
  }
  EXPECT_TRUE(std::regex_match(lines[5], std::regex(R"(Fast scan: 5 Ostrix found in \d+\.\d s)")))
      << lines[5];

  // Known boxes keep their records, one that stopped answering frees its
  // record, and a new one takes the lowest free record.  (The new box is of
  // the freed record's type: a box of another type would differ in the
  // fields of the old type that the scan leaves in the record, which the
  // fast scan starts afresh.)
  emulator.SetFault(At(22), 0x13, {sim::FaultKind::NoAnswer, 0});
  ASSERT_TRUE(emulator.AddBox(sim::MakeBox(At(28), 6)));
  ExpectFastScanAsScan(18, 28);
  EXPECT_EQ(Lines(Log()).back().rfind("Fast scan: 5 Ostrix found in ", 0), 0u);
}

TEST_F(FastScanTest, RefusalsAndInvalidAddresses) {
  for (unsigned n = 40; n < 60; ++n) boxes.push_back(sim::SilentBox(At(n)));
  AddAt(60, 1);
  StartBoxes();

  // While a scan runs, a fast scan does nothing.
  SetRange(40, 60);
  Click(frame->m_scanButton);
  ASSERT_TRUE(frame->Scanning());
  StartFastScan();
  EXPECT_FALSE(frame->FastScanning());
  Click(frame->m_abortButton);
  ASSERT_TRUE(PumpUntil([&] { return !frame->TreeRefreshPending(); }, kGuardMs));
  frame->m_log->Clear();

  // While a fast scan runs, neither the scan, a second fast scan nor "Add Box".
  StartFastScan();
  ASSERT_TRUE(frame->FastScanning());
  StartFastScan();
  Click(frame->m_scanButton);
  EXPECT_FALSE(frame->Scanning());
  SetOctets(frame->m_manual, "127", "0", "12", "60");
  Click(frame->m_addBoxButton);
  ASSERT_TRUE(PumpUntil([&] { return !frame->FastScanning(); }, kGuardMs));
  ASSERT_EQ(Lines(Log()).size(), 2u) << Log();
  EXPECT_EQ(Lines(Log())[0], "Ostrix at 127.0.12.60 found");

  // The checks of the scan, with its messages.
  frame->m_end[3]->SetValue("255");
  {
    wxTEST_DIALOG(StartFastScan(),
                  ExpectMessage("Invalid value entered for IP address in End Address",
                                "IP address error", MessageIcon::Warning));
  }
  SetOctets(frame->m_start, "127", "0", "12", "255");
  frame->m_end[3]->SetValue("60");
  {
    wxTEST_DIALOG(StartFastScan(),
                  ExpectMessage("Invalid value entered for IP address in Start Address",
                                "IP address error", MessageIcon::Warning));
  }
  EXPECT_FALSE(frame->FastScanning());
}

TEST_F(FastScanTest, AbortEndsItAndKeepsWhatWasFound) {
  AddAt(70, 1);
  AddAt(71, 13);  // its master block holds the discovery for 2 s
  for (unsigned n = 72; n < 90; ++n) boxes.push_back(sim::SilentBox(At(n)));
  StartBoxes();
  SetRange(70, 90);
  StartFastScan();
  ASSERT_TRUE(emulator.WaitForRequests(23, kGuardMs));  // every box asked
  Click(frame->m_abortButton);
  ASSERT_TRUE(PumpUntil([&] { return !frame->FastScanning(); }, kGuardMs));
  const std::vector<std::string> lines = Lines(Log());
  ASSERT_EQ(lines.size(), 2u) << Log();
  EXPECT_EQ(lines[0], "Ostrix at 127.0.12.70 found");
  EXPECT_EQ(lines[1].rfind("Fast scan aborted: 1 Ostrix found in ", 0), 0u) << lines[1];
  EXPECT_EQ(Tree().children.size(), 1u);
}

// After "Abort scan" the next press starts at once: "Fast scan" 0.1 s after
// a pass was aborted while it probed a type-13 box (which would hold it for
// 2 s more), and "Scan network" 0.1 s after a fast scan was aborted in that
// box's pause.
TEST_F(FastScanTest, APressRightAfterAnAbortStartsTheNextScan) {
  using Clock = std::chrono::steady_clock;
  AddAt(130, 13);
  AddAt(131, 1);
  AddAt(132, 4);
  StartBoxes();
  // The new scan's first log line comes at once (its probes of answering
  // boxes take milliseconds); a press held up by the aborted probe would wait
  // out the 2 s pause, so the bound sits at half of that.
  auto lineSoon = [&](const std::string& line, Clock::time_point pressed) {
    EXPECT_TRUE(PumpUntil([&] { return Log().find(line) != std::string::npos; }, 1000)) << Log();
    EXPECT_LT(Clock::now() - pressed, std::chrono::milliseconds(1000));
  };

  SetRange(130, 132);
  Click(frame->m_scanButton);
  // Identity, application information, the master block's first request:
  // the probe sits in its 2 s pause.
  ASSERT_TRUE(PumpUntil([&] { return emulator.RequestsTo(At(130)).size() >= 3; }, kGuardMs));
  Click(frame->m_abortButton);
  Pump(100);
  frame->m_log->Clear();
  SetRange(131, 132);
  auto pressed = Clock::now();
  StartFastScan();
  EXPECT_TRUE(frame->FastScanning());
  lineSoon("Ostrix at 127.0.12.131 found\n", pressed);
  ASSERT_TRUE(PumpUntil([&] { return !frame->FastScanning(); }, kGuardMs));
  EXPECT_EQ(Lines(Log()).at(0), "Ostrix at 127.0.12.131 found");
  EXPECT_EQ(Tree().children.size(), 2u);  // the aborted probe stored nothing

  emulator.ClearRequests();
  SetRange(130, 132);
  StartFastScan();
  ASSERT_TRUE(PumpUntil([&] { return emulator.RequestsTo(At(130)).size() >= 3; }, kGuardMs));
  frame->m_log->Clear();
  Click(frame->m_abortButton);
  Pump(100);
  SetRange(131, 131);
  pressed = Clock::now();
  Click(frame->m_scanButton);
  EXPECT_TRUE(frame->Scanning());
  lineSoon("Trying to connect to Ostrix 127.0.12.131...\n", pressed);
  ASSERT_TRUE(
      PumpUntil([&] { return !frame->Scanning() && !frame->TreeRefreshPending(); }, kGuardMs));
  std::vector<std::string> lines = Lines(Log());
  ASSERT_EQ(lines.size(), 5u) << Log();
  EXPECT_EQ(lines[2].rfind("Fast scan aborted: 2 Ostrix found in ", 0), 0u) << lines[2];
  lines.erase(lines.begin() + 2);
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "Ostrix at 127.0.12.131 found",
                       "Ostrix at 127.0.12.132 found",
                       "Trying to connect to Ostrix 127.0.12.131...",
                       "Ostrix at 127.0.12.131 found",
                   }));
}

TEST_F(FastScanTest, ClosingTheWindowDuringItIsClean) {
  for (unsigned n = 100; n < 120; ++n) boxes.push_back(sim::SilentBox(At(n)));
  StartBoxes();
  SetRange(100, 120);
  StartFastScan();
  ASSERT_TRUE(emulator.WaitForRequests(20, kGuardMs));
  frame->Close(true);  // no message may appear
  frame = nullptr;
  Pump(50);
  int port = -1;
  EXPECT_TRUE(OpenUdp(port, kCommandPort, false)) << "the fast scan still holds the UDP port";
  CloseSocket(port);
}
