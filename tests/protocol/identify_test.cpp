// Identification of boxes into the box table, against emulated boxes.
#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <thread>

#include <gtest/gtest.h>

#include "protocol/commands/box_table.h"
#include "protocol/net/transport.h"
#include "sim/box_emulator.h"
#include "tests/support/bytes.h"

using namespace ostrix;
using ostrix::test::Hex;
using ostrix::test::Loopback;
using ostrix::test::SameBytes;
using sim::FaultKind;

namespace {

constexpr unsigned kReplyTime = 250;

// Each test gets a fresh box table from SetUp, torn down in TearDown. Boxes must be added before
// Start, which hands every added box to the emulator and starts it.
class Identify : public ::testing::Test {
 protected:
  void SetUp() override { BoxTableCreate(); }
  void TearDown() override { BoxTableDestroy(); }

  // boxes_ is a deque, so the reference returned here stays valid while later Adds push more
  // boxes. The MIDI test relies on this when it holds izor and ump across further Adds.
  sim::BoxState& Add(int n, uint8_t type) {
    boxes_.push_back(sim::MakeBox(Loopback(n), type));
    return boxes_.back();
  }
  void Start() {
    for (const auto& b : boxes_) ASSERT_TRUE(emulator_.AddBox(b));
    ASSERT_TRUE(emulator_.Start());
  }
  // Only records with answered == 1 and a matching probedAddress count. A cleared or never-filled
  // slot gives -1, which the tests use to show that nothing was published for an address.
  int IndexOf(uint32_t address) {
    for (int i = 0; i < kBoxTableSize; ++i) {
      BoxRecord r;
      if (BoxTableGet(i, r) && r.answered == 1 && r.probedAddress == address) return i;
    }
    return -1;
  }
  // Callers first assert that ProbeBox returned 1, so IndexOf has a record to find.
  BoxRecord Record(uint32_t address) {
    BoxRecord r;
    BoxTableGet(IndexOf(address), r);
    return r;
  }

  std::deque<sim::BoxState> boxes_;
  sim::Emulator emulator_;
};

}  // namespace

TEST_F(Identify, TcpBoxFillsItsRecord) {
  Add(30, 6);
  Start();
  // This copy of the emulator's state is what each field of the probed record is checked against.
  const sim::BoxState box = emulator_.Box(Loopback(30));
  ASSERT_EQ(ProbeBox(Loopback(30), kReplyTime), 1);
  BoxRecord r = Record(Loopback(30));
  EXPECT_EQ(r.viaUdp, 0);
  EXPECT_EQ(r.appType, 6);
  EXPECT_EQ(r.fwMajor, box.fwMajor);
  EXPECT_EQ(r.fwMinor, box.fwMinor);
  EXPECT_EQ(0, std::memcmp(r.mac, box.mac, 6));
  EXPECT_EQ(r.ipAddress, box.ipAddress);
  EXPECT_EQ(r.subnetMask, box.subnetMask);
  EXPECT_EQ(r.gatewayAddress, box.gateway);
  EXPECT_EQ(r.tcpPort, box.tcpPort);
  EXPECT_EQ(r.tcpMirrorPort, box.tcpMirrorPort);
  EXPECT_EQ(r.udpPort, box.udpPort);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(r.modules[i][0], box.modules[i][0]) << i;

  // Over TCP the probe sends the bare command bytes: 0x13, then 0x15. UDP requests carry the FF FF
  // 45 44 prefix instead.
  const auto requests = emulator_.RequestsTo(Loopback(30));
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_TRUE(SameBytes(Hex("13"), requests[0].bytes));
  EXPECT_TRUE(SameBytes(Hex("15"), requests[1].bytes));
}

TEST_F(Identify, UdpOnlyBoxIsReachedOnPort5004) {
  // With tcp off, the probe must fall back to UDP, sent from kCommandPort to the box's port 5004.
  // The record then shows viaUdp and usePort5004.
  Add(31, 2).tcp = false;
  Start();
  ASSERT_EQ(ProbeBox(Loopback(31), kReplyTime), 1);
  BoxRecord r = Record(Loopback(31));
  EXPECT_EQ(r.viaUdp, 1);
  EXPECT_EQ(r.usePort5004, 1);
  EXPECT_EQ(r.appType, 2);
  const auto requests = emulator_.RequestsTo(Loopback(31));
  ASSERT_EQ(requests.size(), 2u);
  for (const auto& q : requests) {
    EXPECT_EQ(q.transport, sim::Transport::Udp);
    EXPECT_EQ(q.localPort, 5004);
    EXPECT_EQ(q.fromPort, kCommandPort);
  }
  EXPECT_TRUE(SameBytes(Hex("FF FF 45 44 13"), requests[0].bytes));
  EXPECT_TRUE(SameBytes(Hex("FF FF 45 44 15"), requests[1].bytes));
}

TEST_F(Identify, FailuresThatLeaveTheBoxNotFound) {
  struct Case {
    const char* what;
    bool tcp;
    uint8_t code;
    FaultKind fault;
  } cases[] = {
      {"TCP box silent on 0x13 (no UDP attempt)", true, 0x13, FaultKind::NoAnswer},
      {"TCP box answering another code", true, 0x13, FaultKind::WrongCode},
      {"UDP reply from another address", false, 0x13, FaultKind::OtherSender},
      {"UDP stray datagram before the reply", false, 0x13, FaultKind::StrayFirst},
  };
  // Each case gets its own box at addresses 32 to 35, with its fault on command 0x13. The second
  // loop resets n to 32 so it reaches the same boxes in the same order.
  int n = 32;
  for (const auto& c : cases) {
    auto& box = Add(n++, 1);
    box.tcp = c.tcp;
    box.faults[c.code] = {c.fault, 0};
  }
  Start();
  n = 32;
  for (const auto& c : cases) {
    const uint32_t address = Loopback(n++);
    EXPECT_EQ(ProbeBox(address, kReplyTime), 0) << c.what;
    EXPECT_EQ(IndexOf(address), -1) << c.what;
    // A TCP box that fails must see no UDP traffic. A UDP box must see no TCP traffic.
    for (const auto& q : emulator_.RequestsTo(address)) {
      EXPECT_EQ(q.transport, c.tcp ? sim::Transport::Tcp : sim::Transport::Udp) << c.what;
    }
  }
}

TEST_F(Identify, NoApplicationInformationLeavesTypeZero) {
  // The box answers 0x13 but not 0x15. The probe still succeeds and the record is published, but
  // appType stays 0, which names the unknown type.
  Add(36, 6).faults[0x15] = {FaultKind::NoAnswer, 0};
  Start();
  ASSERT_EQ(ProbeBox(Loopback(36), kReplyTime), 1);
  BoxRecord r = Record(Loopback(36));
  EXPECT_EQ(r.answered, 1);
  EXPECT_EQ(r.appType, 0);
  EXPECT_STREQ(AppTypeName(r.appType), "Unknown Ostrix type");
}

TEST_F(Identify, NamesAndPortCountsOfMidiBoxes) {
  auto& izor = Add(37, 20);
  izor.deviceName = "Front of house";
  izor.portCount = 2;
  auto& ump = Add(38, 23);
  ump.deviceName = "A name far longer than the field holds";
  ump.portCount = 17;
  // With short application info, a type-23 box gets the default name "UMP Node device", while a
  // type-20 box gets an empty name.
  Add(39, 23).shortAppInfo = true;
  Add(40, 20).shortAppInfo = true;
  Start();
  for (int n = 37; n <= 40; ++n) ASSERT_EQ(ProbeBox(Loopback(n), kReplyTime), 1) << n;
  EXPECT_STREQ(Record(Loopback(37)).deviceName, "Front of house");
  EXPECT_EQ(Record(Loopback(37)).portCount, 2);
  // The long name is cut to its first 23 characters, trailing blank included. The asked-for 17
  // ports are recorded as 8.
  EXPECT_STREQ(Record(Loopback(38)).deviceName, "A name far longer than ");
  EXPECT_EQ(Record(Loopback(38)).portCount, 8);
  EXPECT_STREQ(Record(Loopback(39)).deviceName, "UMP Node device");
  EXPECT_STREQ(Record(Loopback(40)).deviceName, "");
}

TEST_F(Identify, MasterInfoOfType13) {
  auto& box = Add(41, 13);
  // Values 100 to 155 make the first and last of the 56 master-info bytes distinguishable, so a
  // shifted or short copy would fail.
  for (int i = 0; i < 56; ++i) box.masterInfo[i] = static_cast<uint8_t>(100 + i);
  Start();
  ASSERT_EQ(ProbeBox(Loopback(41), kReplyTime), 1);  // includes the 2 s pause
  BoxRecord r = Record(Loopback(41));
  EXPECT_EQ(r.masterInfo[0], 100);
  EXPECT_EQ(r.masterInfo[55], 155);
  const auto requests = emulator_.RequestsTo(Loopback(41));
  // Type 13 adds two requests, 0x70 and 0x71, after the usual 0x13 and 0x15.
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_TRUE(SameBytes(Hex("FF FF 45 44 70"), requests[2].bytes));
  EXPECT_TRUE(SameBytes(Hex("FF FF 45 44 71"), requests[3].bytes));
}

TEST_F(Identify, RecordsAreReusedAndFreed) {
  Add(42, 1);
  Add(43, 4);
  Add(44, 6);
  Start();
  for (int n : {42, 43, 44}) ASSERT_EQ(ProbeBox(Loopback(n), kReplyTime), 1);
  // Records are taken in probe order, so 42 gets slot 0 and 44 gets slot 2.
  EXPECT_EQ(IndexOf(Loopback(42)), 0);
  EXPECT_EQ(IndexOf(Loopback(44)), 2);

  // A box that stops answering frees its record ...
  emulator_.SetFault(Loopback(42), 0x13, {FaultKind::NoAnswer, 0});
  EXPECT_EQ(ProbeBox(Loopback(42), kReplyTime), 0);
  BoxRecord r;
  // The freed slot can still be read; only its answered flag is cleared.
  ASSERT_TRUE(BoxTableGet(0, r));
  EXPECT_EQ(r.answered, 0);
  // ... and a box probed again keeps its own record although 0 is free.
  EXPECT_EQ(ProbeBox(Loopback(44), kReplyTime), 1);
  EXPECT_EQ(IndexOf(Loopback(44)), 2);
}

// A scan's probe and "Add Box" at once, say: each keeps the record it chose.
TEST_F(Identify, ProbesAtOnceNeverShareAFreeRecord) {
  for (int n : {50, 51}) {
    boxes_.push_back(sim::MakeBox(Loopback(0, 10, n), 1));
    // The 150 delay on 0x13 keeps both probes waiting after each has chosen a free slot and before
    // either publishes. Distinct indices show that the two probes did not take the same free slot.
    boxes_.back().faults[0x13] = {FaultKind::Delay, 150};  // both choose before either publishes
  }
  Start();
  int other = 0;
  std::thread thread([&] { other = ProbeBox(Loopback(0, 10, 51), kReplyTime); });
  EXPECT_EQ(ProbeBox(Loopback(0, 10, 50), kReplyTime), 1);
  thread.join();
  EXPECT_EQ(other, 1);
  const int a = IndexOf(Loopback(0, 10, 50)), b = IndexOf(Loopback(0, 10, 51));
  EXPECT_NE(a, -1);
  EXPECT_NE(b, -1);
  EXPECT_NE(a, b);
}

// A cancel ends whichever wait the probe is in, long before the reply time,
// and the table keeps no half-identified box.
TEST_F(Identify, CancelEndsEveryWaitAndPublishesNothing) {
  // Box 52 holds the probe in its TCP reply wait. Box 53 holds it in the type-13 pause. Address 54
  // has no box, so the probe waits for a UDP reply.
  boxes_.push_back(sim::SilentBox(Loopback(0, 10, 52)));    // connects, never answers
  boxes_.push_back(sim::MakeBox(Loopback(0, 10, 53), 13));  // answers, then the 2 s pause
  Start();
  struct {
    uint32_t address;
    const char* wait;
  } cases[] = {
      {Loopback(0, 10, 52), "TCP reply"},
      {Loopback(0, 10, 53), "type-13 pause"},
      {Loopback(0, 10, 54), "UDP reply (nothing there)"},
  };
  for (const auto& c : cases) {
    std::atomic<bool> cancel{false};
    std::thread canceller([&] {
      // The cancel fires at 300 ms. With a reply time of 2000, finishing under 2000 ms shows that
      // the cancel, not the timeout, ended the wait.
      SleepMs(300);
      cancel.store(true);
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ProbeBox(c.address, 2000, &cancel), 0) << c.wait;
    const auto took = std::chrono::steady_clock::now() - start;
    canceller.join();
    EXPECT_LT(took, std::chrono::milliseconds(2000)) << c.wait;
    EXPECT_EQ(IndexOf(c.address), -1) << c.wait;
  }
  // Box 53 was really contacted, so its cancel landed during the pause after it answered, and even
  // so nothing was published.
  EXPECT_FALSE(emulator_.RequestsTo(Loopback(0, 10, 53)).empty());
}

TEST_F(Identify, FullTableRefusesANewBox) {
  Add(45, 1);
  Start();
  // Every slot is filled directly with an answered record at 0x0A000000 + i, so no slot is free.
  for (int i = 0; i < kBoxTableSize; ++i) {
    BoxRecord r;
    r.answered = 1;
    r.probedAddress = 0x0A000000u + static_cast<uint32_t>(i);
    BoxTableSet(i, r);
  }
  // A full table gives -1 before anything is sent. The later loop checks that no record was
  // overwritten.
  EXPECT_EQ(ProbeBox(Loopback(45), kReplyTime), -1);
  EXPECT_TRUE(emulator_.RequestsTo(Loopback(45)).empty());
  for (int i = 0; i < kBoxTableSize; ++i) {
    BoxRecord r;
    BoxTableGet(i, r);
    EXPECT_EQ(r.probedAddress, 0x0A000000u + static_cast<uint32_t>(i));
  }
}
