// The network scan and "Add Box" in the real main window, against emulated
// boxes on loopback.  These tests also run under ThreadSanitizer.
#include <chrono>

#include "tests/app/main_window_fixture.h"

using namespace ostrix;
using namespace ostrix::test;

TEST_F(MainWindowTest, ScanFindsBoxesOfSeveralTypes) {
  Add(150, 1);
  auto& rack = Add(151, 6);
  const uint8_t modules[8] = {0x81, 0x90, 0xA0, 0xB0, 0xFF, 0xC0, 0x9E, 0x00};
  for (int i = 0; i < 8; ++i) rack.modules[i][0] = modules[i];
  auto& izor = Add(153, 20);
  izor.deviceName = "";  // over UDP even an empty name leaves 11 bytes
  izor.portCount = 3;
  izor.tcp = false;
  Add(155, 2).tcp = false;  // found over UDP
  Add(156, 21).faults[0x15] = {sim::FaultKind::NoAnswer, 0};
  StartBoxes();

  Scan(150, 157);

  std::vector<std::string> expected;
  for (int n = 150; n <= 157; ++n) {
    expected.push_back("Trying to connect to Ostrix 127.0.0." + std::to_string(n) + "...");
    const bool there = n == 150 || n == 151 || n == 153 || n == 155 || n == 156;
    expected.push_back(there ? "Ostrix at 127.0.0." + std::to_string(n) + " found"
                             : "Ostrix not found!");
  }
  EXPECT_EQ(Lines(Log()), expected);

  const Node root = Tree();
  EXPECT_EQ(root.label, "Network");
  EXPECT_EQ(root.image, 10);
  ASSERT_EQ(root.children.size(), 5u);
  const Node& dmx = root.children[0];
  EXPECT_EQ(dmx.label, "DMX Node @127.0.0.150");
  EXPECT_EQ(dmx.image, 0);
  ASSERT_EQ(dmx.children.size(), 1u);
  EXPECT_EQ(dmx.children[0].label, "DMX Node Setup");
  EXPECT_EQ(dmx.children[0].image, 2);

  const Node& rackNode = root.children[1];
  EXPECT_EQ(rackNode.label, "I/O Rack 8 - OX mode @127.0.0.151");
  ASSERT_EQ(rackNode.children.size(), 1u);
  EXPECT_EQ(rackNode.children[0].image, 4);
  const char* names[8] = {"IN8-A", "OUT4-A",       "ADC8-A",        "DAC8-A",
                          "Empty", "Audio Player", "Mains Board 4", "Unknown I/O module type"};
  const int images[8] = {6, 7, 8, 9, 5, -1, 7, -1};
  ASSERT_EQ(rackNode.children[0].children.size(), 8u);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(rackNode.children[0].children[i].label,
              "Slot " + std::to_string(i + 1) + " : " + names[i]);
    EXPECT_EQ(rackNode.children[0].children[i].image, images[i]) << i;
  }

  const Node& izorNode = root.children[2];
  EXPECT_EQ(izorNode.label, "RUD-AZER Izor @127.0.0.153");
  ASSERT_EQ(izorNode.children.size(), 2u);  // port nodes straight under the box
  EXPECT_EQ(izorNode.children[0].label, "MIDI IN/OUT 1 (Port 5004)");
  EXPECT_EQ(izorNode.children[1].label, "MIDI IN/OUT 2 (Port 5006)");
  EXPECT_EQ(izorNode.children[1].image, 1);

  EXPECT_EQ(root.children[3].label, "MIDI Node (UDP) @127.0.0.155");
  EXPECT_EQ(root.children[3].children[0].label, "MIDI Node Setup");
  EXPECT_EQ(root.children[4].label, "Unknown Ostrix type @127.0.0.156");
  EXPECT_TRUE(root.children[4].children.empty());

  // The UDP box was reached over UDP, the others over TCP.
  BoxRecord r;
  ASSERT_TRUE(BoxTableGet(3, r));
  EXPECT_EQ(r.viaUdp, 1);
}

namespace {

// The boxes under the root with their children, one line each:
// "label (image)", children indented, and the number of grandchildren
// after a '+'.
std::string Outline(const Node& root) {
  std::string text;
  for (const Node& box : root.children) {
    text += box.label + " (" + std::to_string(box.image) + ")\n";
    for (const Node& child : box.children) {
      text += "  " + child.label + " (" + std::to_string(child.image) + ")";
      if (!child.children.empty()) text += " +" + std::to_string(child.children.size());
      text += "\n";
    }
  }
  return text;
}

}  // namespace

TEST_F(MainWindowTest, DemoSetTreeGivesEveryTypeItsNodes) {
  subnet = 10;
  for (sim::BoxState box : sim::DemoBoxes()) {
    box.address = Loopback10(box.address & 0xFF);
    boxes.push_back(box);
  }
  StartBoxes();
  Scan(100, 119);
  EXPECT_EQ(Outline(Tree()),
            "DMX Node @127.0.10.100 (0)\n"
            "  DMX Node Setup (2)\n"
            "MIDI Node (UDP) @127.0.10.101 (0)\n"
            "  MIDI Node Setup (1)\n"
            "Serial Node x4 @127.0.10.102 (0)\n"
            "  Serial Node x4 Setup (-1) +4\n"
            "Timecode Node @127.0.10.103 (0)\n"
            "  Timecode Node Setup (1)\n"
            "I/O Rack 3 - OX mode @127.0.10.104 (0)\n"
            "  I/O Rack Setup (4) +3\n"
            "I/O Rack 8 - OX mode @127.0.10.105 (0)\n"
            "  I/O Rack Setup (4) +8\n"
            "I/O Rack 3 - Art-Net mode @127.0.10.106 (0)\n"
            "  I/O Rack Art-Net Setup (2) +3\n"
            "I/O Rack 8 - Art-Net mode @127.0.10.107 (0)\n"
            "  I/O Rack Art-Net Setup (2) +8\n"
            "I/O Rack 3 - MIDI mode @127.0.10.108 (0)\n"
            "  MIDI Node Setup (1) +3\n"
            "I/O Rack 8 - MIDI mode @127.0.10.109 (0)\n"
            "  MIDI Node Setup (1) +8\n"
            "Partner Master C @127.0.10.110 (0)\n"
            "  MIDI Node Setup (-1)\n"
            "Relay Node 4 @127.0.10.111 (0)\n"
            "  I/O Rack Setup (-1) +1\n"
            "Relay Node 6 @127.0.10.112 (0)\n"
            "  I/O Rack Setup (-1) +1\n"
            "Serial Node x2 @127.0.10.113 (0)\n"
            "  Serial Node x2 Setup (4) +2\n"
            "Izor Studio 114 @127.0.10.114 (0)\n"
            "  MIDI IN/OUT 1 (Port 5004) (1)\n"
            "  MIDI IN/OUT 2 (Port 5006) (1)\n"
            "I/O Rack 3 - Modbus mode @127.0.10.115 (0)\n"
            "  I/O Rack Setup (-1) +3\n"
            "I/O Rack 8 - Modbus mode @127.0.10.116 (0)\n"
            "  I/O Rack Setup (-1) +8\n"
            "UMP Node 117 @127.0.10.117 (0)\n"
            "  Endpoint 1 (Port 5004) (1)\n"
            "  Endpoint 2 (Port 5005) (1)\n"
            "Unknown Ostrix type @127.0.10.118 (0)\n"
            "Timecode Node @127.0.10.119 (0)\n"
            "  Timecode Node Setup (1)\n");

  // The type-13 CPU node is found as that box's CPU node, and has no editor.
  const wxTreeItemId master = Child(Find("Partner Master C @127.0.10.110"), 0);
  wxTEST_DIALOG(Activate(master), ExpectMessage("Editor not available for this Ostrix CPU",
                                                "Information", MessageIcon::Information));
  BoxRecord r;
  ASSERT_TRUE(BoxTableGet(frame->SelectedBox(), r));
  EXPECT_EQ(r.probedAddress, Loopback10(110));
  EXPECT_EQ(frame->SelectedElement(), -1);
}

TEST_F(MainWindowTest, AbortEndsThePassAndRebuildsTheTree) {
  Add(160, 1);
  StartBoxes();
  SetOctets(frame->m_start, "127", "0", "0", "160");
  frame->m_end[3]->SetValue("200");
  Click(frame->m_scanButton);
  ASSERT_TRUE(PumpUntil([&] { return Log().find("127.0.0.161...") != std::string::npos; }, 20000));
  Click(frame->m_abortButton);
  EXPECT_FALSE(frame->Scanning());
  // The thread leaves the pass at its next hand-off, after the probe under way.
  ASSERT_TRUE(PumpUntil([&] { return Tree().children.size() == 1; }, 5000));
  Pump(300);
  EXPECT_EQ(Log().find("127.0.0.163"), std::string::npos);
  EXPECT_EQ(Tree().children.size(), 1u);
  EXPECT_EQ(Tree().children[0].label, "DMX Node @127.0.0.160");

  // A second scan starts afresh from its own start address.
  frame->m_log->Clear();
  Scan(160, 160);
  EXPECT_EQ(Lines(Log()).size(), 2u);
}

namespace {

using Clock = std::chrono::steady_clock;

long MsSince(Clock::time_point start) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// The probe of `box` is under way: it has sent `requests` requests and now
// waits (a type-13 box after its third, the master block's first request,
// sits in a 2 s pause).
bool ProbeWaits(sim::Emulator& emulator, uint32_t box, size_t requests) {
  return PumpUntil([&] { return emulator.RequestsTo(box).size() >= requests; }, 5000);
}

}  // namespace

// "Abort scan" ends the probe under way, however long it would still wait
// (a type-13 box's pause, or an empty address at a 2 s reply time):
// "Scan network" pressed 0.1 s later starts the new pass, and the aborted
// probe stores nothing.
TEST_F(MainWindowTest, ScanRightAfterAnAbortStartsTheNewPass) {
  subnet = 10;
  Add(20, 13);
  boxes.push_back(sim::SilentBox(Loopback10(21)));
  Add(30, 1);
  Add(31, 4);
  StartBoxes();
  struct Case {
    int replyTimeItem;  // 0.25 s or 2 s
    int aborted;        // the address probed when "Abort scan" comes
    size_t requests;    // what it has been sent by then
  };
  for (const Case& c : {Case{0, 20, 3}, Case{3, 21, 1}}) {
    SCOPED_TRACE(c.aborted);
    Menu(frame->m_replyTimeItems[c.replyTimeItem]->GetId());
    emulator.ClearRequests();
    SetScanRange(c.aborted, 25);
    Click(frame->m_scanButton);
    ASSERT_TRUE(ProbeWaits(emulator, Loopback10(static_cast<uint8_t>(c.aborted)), c.requests));
    Click(frame->m_abortButton);
    Pump(100);  // the user's next press
    frame->m_log->Clear();
    SetScanRange(30, 31);
    const auto pressed = Clock::now();
    Click(frame->m_scanButton);
    EXPECT_TRUE(frame->Scanning());
    // A press held up by the aborted probe would wait 2 s; half of that.
    EXPECT_TRUE(PumpUntil([&] { return !Log().empty(); }, 1000));
    EXPECT_LT(MsSince(pressed), 1000);
    ASSERT_TRUE(
        PumpUntil([&] { return !frame->Scanning() && !frame->TreeRefreshPending(); }, 20000));
    EXPECT_EQ(Lines(Log()), (std::vector<std::string>{
                                "Trying to connect to Ostrix 127.0.10.30...",
                                "Ostrix at 127.0.10.30 found",
                                "Trying to connect to Ostrix 127.0.10.31...",
                                "Ostrix at 127.0.10.31 found",
                            }));
    // The aborted probe stored nothing.
    const Node tree = Tree();
    ASSERT_EQ(tree.children.size(), 2u);
    EXPECT_EQ(tree.children[0].label, "DMX Node @127.0.10.30");
    EXPECT_EQ(tree.children[1].label, "Timecode Node @127.0.10.31");
  }
}

// The window's timer runs only while something needs its ticks: a pass, the
// rebuilding of the tree after it, an aborted pass being left.
TEST_F(MainWindowTest, TheTimerRunsOnlyWhileAPassNeedsIt) {
  subnet = 10;
  Add(40, 1);
  StartBoxes();
  EXPECT_FALSE(frame->TimerRunning());
  SetScanRange(40, 41);
  Click(frame->m_scanButton);
  EXPECT_TRUE(frame->TimerRunning());
  ASSERT_TRUE(PumpUntil([&] { return !frame->Scanning() && !frame->TreeRefreshPending(); }, 20000));
  EXPECT_FALSE(frame->TimerRunning());
  EXPECT_EQ(Tree().children.size(), 1u);

  SetScanRange(40, 45);
  Click(frame->m_scanButton);
  ASSERT_TRUE(PumpUntil([&] { return Log().find("127.0.10.41...") != std::string::npos; }, 5000));
  Click(frame->m_abortButton);
  EXPECT_TRUE(frame->TimerRunning());
  // One reply time (0.25 s), with room for a slow machine.
  ASSERT_TRUE(PumpUntil([&] { return !frame->TimerRunning(); }, 2500));
  EXPECT_FALSE(frame->ProbeRunning());
  EXPECT_FALSE(frame->TreeRefreshPending());
}

// The same race with the window's refusal out of the way: a pass started
// while the thread still probes for an aborted one takes none of its lines,
// starts at its own first address, and the aborted probe stores nothing.
TEST(ScanThread, APassNeverTakesALineOrAnAddressOfAnEarlierOne) {
  BoxTableCreate();
  sim::Emulator emulator;
  ASSERT_TRUE(emulator.AddBox(sim::MakeBox(Loopback10(50), 13)));  // a probe of over 2 s
  ASSERT_TRUE(emulator.AddBox(sim::MakeBox(Loopback10(60), 1)));
  ASSERT_TRUE(emulator.Start());
  std::vector<std::string> log;
  {
    ScanThread scan;
    auto tick = [&] {  // the window's timer during a pass
      std::string line;
      if (scan.TakeLine(line)) log.push_back(line);
    };
    EXPECT_TRUE(scan.Idle());
    scan.StartPass(Loopback10(50), Loopback10(55), 250);
    ASSERT_TRUE(PumpUntil(
        [&] {
          tick();
          return emulator.RequestsTo(Loopback10(50)).size() >= 3;  // in the 2 s pause
        },
        5000));
    scan.Abort();
    EXPECT_FALSE(scan.Scanning());
    scan.StartPass(Loopback10(60), Loopback10(60), 250);
    EXPECT_TRUE(PumpUntil(
        [&] {
          tick();
          return scan.Idle();
        },
        20000));
    EXPECT_TRUE(scan.TakeTreeRefresh());
    EXPECT_FALSE(scan.TreeRefreshPending());
    EXPECT_EQ(scan.NextAddress(), Loopback10(61));
    EXPECT_TRUE(scan.Stop(2000));
  }
  EXPECT_EQ(log, (std::vector<std::string>{
                     "Trying to connect to Ostrix 127.0.10.50...\n",
                     "Trying to connect to Ostrix 127.0.10.60...\n",
                     "Ostrix at 127.0.10.60 found\n",
                 }));
  for (int i = 0; i < kBoxTableSize; ++i) {
    BoxRecord r;
    if (BoxTableGet(i, r) && r.answered == 1) {
      EXPECT_EQ(r.probedAddress, Loopback10(60)) << i;
    }
  }
  emulator.Stop();
  BoxTableDestroy();
}

TEST_F(MainWindowTest, ScanAndAddBoxAreIgnoredDuringAPass) {
  Add(165, 1);
  StartBoxes();
  SetOctets(frame->m_start, "127", "0", "0", "166");
  frame->m_end[3]->SetValue("170");
  Click(frame->m_scanButton);
  AddBox(165);  // nothing happens while a pass runs
  Click(frame->m_scanButton);
  EXPECT_EQ(Log().find("127.0.0.165"), std::string::npos);
  ASSERT_TRUE(PumpUntil([&] { return !frame->Scanning() && !frame->TreeRefreshPending(); }, 30000));
  EXPECT_EQ(Lines(Log()).size(), 10u);

  AddBox(165);
  EXPECT_EQ(Lines(Log()).back(), "Ostrix at 127.0.0.165 found");
  EXPECT_EQ(Tree().children.at(0).label, "DMX Node @127.0.0.165");
}

TEST_F(MainWindowTest, EndValueBelowTheStartProbesTheStartOnly) {
  Add(170, 4);
  StartBoxes();
  Scan(170, 20);
  EXPECT_EQ(Lines(Log()).size(), 2u);
  EXPECT_EQ(Tree().children.at(0).label, "Timecode Node @127.0.0.170");
}

TEST_F(MainWindowTest, ClosingDuringAPassEndsTheThreadInTime) {
  StartBoxes();
  SetOctets(frame->m_start, "127", "0", "0", "171");
  frame->m_end[3]->SetValue("254");
  Click(frame->m_scanButton);
  ASSERT_TRUE(PumpUntil([&] { return Log().find("127.0.0.172...") != std::string::npos; }, 20000));
  const auto start = std::chrono::steady_clock::now();
  frame->Close(true);  // no "can not stop" message may appear
  frame = nullptr;
  Pump(50);
  // The thread ends after the probe under way: one reply time (500 ms by
  // default) at most.  A thread that does not end holds closing for the 2 s
  // it waits for it: the bound sits at half of that, two reply times.
  constexpr int kReplyTimeMs = 500;
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2 * kReplyTimeMs));
}

// At 2 s a probe's reply wait alone outlasts the 2 s that closing waits for
// the thread: the probe itself has to end on the stop request.
TEST_F(MainWindowTest, ClosingDuringAProbeAtTwoSecondsIsPrompt) {
  for (int n : {70, 71}) boxes.push_back(sim::SilentBox(Loopback10(n)));
  StartBoxes();
  subnet = 10;
  Menu(frame->m_replyTimeItems[3]->GetId());
  SetScanRange(70, 71);
  // The clock starts before the probe's request goes: a probe that sat out
  // its wait would take the whole reply time from there; the bound is half.
  const auto start = std::chrono::steady_clock::now();
  Click(frame->m_scanButton);
  ASSERT_TRUE(PumpUntil([&] { return !emulator.RequestsTo(Loopback10(70)).empty(); }, 5000));
  frame->Close(true);  // no "can not stop" message may appear
  frame = nullptr;
  Pump(50);
  constexpr int kReplyTimeMs = 2000;
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(kReplyTimeMs / 2));
}
