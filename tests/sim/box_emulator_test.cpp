// The emulated boxes seen from a raw loopback client.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "protocol/wire/bytes.h"
#include "sim/box_emulator.h"
#include "tests/sim/sim_test_util.h"

using namespace ostrix;
using namespace ostrix::sim;
using test::Bytes;
using test::Framed;

namespace {

// Checks the emulated boxes byte by byte from raw loopback clients over TCP and UDP. Each test
// builds an Emulator, adds boxes made by MakeBox, optionally tweaks their BoxState before or after
// Start, then sends requests and compares replies. UDP requests and replies carry the 4-byte
// header that Framed adds, so a UDP reply is 4 bytes longer than the same reply on TCP, as 29
// against 25 for the identity. State that the boxes keep between requests is read back with Box(),
// Requests() and RequestsTo(), and changed while running through WithBox, SetFault and
// ClearFaults. The last tests cover starting, stopping and rebinding the emulator and the demo set
// of boxes.
const uint32_t kA = MakeAddress(127, 0, 77, 10);
const uint32_t kB = MakeAddress(127, 0, 77, 11);
constexpr uint16_t kCmd = 61166;

uint16_t Legacy(uint32_t a) { return static_cast<uint16_t>(3991 + 4 * (a & 0xFF)); }

// One box of the given type on kA (and optionally another on kB), started.
struct Fixture {
  Emulator emu;
  explicit Fixture(uint8_t type, bool tcp = true) {
    BoxState b = MakeBox(kA, type);
    b.tcp = tcp;
    EXPECT_TRUE(emu.AddBox(b));
    EXPECT_TRUE(emu.Start());
  }
};

TEST(BoxEmulator, IdentityAndModulesOverTcpByteForByte) {
  Emulator emu;
  BoxState b = MakeBox(kA, 6);
  const uint8_t mac[6] = {0x00, 0x50, 0xC2, 0xAB, 0xCD, 0xEF};
  std::copy(mac, mac + 6, b.mac);
  b.ipAddress = MakeAddress(10, 1, 2, 3);
  b.subnetMask = 0xFFFF0000;
  b.gateway = MakeAddress(10, 1, 0, 1);
  b.tcpPort = 61166;
  b.tcpMirrorPort = 0x1234;
  b.udpPort = 5004;
  b.fwMajor = 5;
  b.fwMinor = 7;
  b.appInfoExtra = 9;
  ASSERT_TRUE(emu.AddBox(b));
  ASSERT_TRUE(emu.Start());

  test::Tcp c(kA, kCmd);
  ASSERT_TRUE(c.ok());
  // The reply is the code, the MAC, address, mask and gateway, then the TCP port 0xEEEE, the
  // mirror port 0x1234 and the UDP port 5004 as 0x138C, the ports big-endian.
  EXPECT_EQ(c.Ask({0x13}),
            (Bytes{0x14, 0x00, 0x50, 0xC2, 0xAB, 0xCD, 0xEF, 10,   1,    2,    3,    0xFF, 0xFF,
                   0,    0,    10,   1,    0,    1,    0xEE, 0xEE, 0x12, 0x34, 0x13, 0x8C}));
  Bytes info = c.Ask({0x15});
  ASSERT_EQ(info.size(), 21u);
  // The head is the code, the type, the firmware version and appInfoExtra; the 16 bytes after it
  // are the first 16 bytes of the module table.
  EXPECT_EQ(Bytes(info.begin(), info.begin() + 5), (Bytes{0x16, 6, 5, 7, 9}));
  EXPECT_EQ(Bytes(info.begin() + 5, info.end()), Bytes(&b.modules[0][0], &b.modules[0][0] + 16));
  // The rack holds digital and analog modules and an empty slot.
  bool digital = false, analog = false, empty = false;
  for (auto& m : b.modules) {
    digital |= m[0] >= 0x80 && m[0] <= 0x9F;
    analog |= m[0] >= 0xA0 && m[0] <= 0xBF;
    empty |= m[0] == 0xFF;
  }
  EXPECT_TRUE(digital && analog && empty);

  // Each receive is recorded with where it came from and where it went.
  ASSERT_TRUE(emu.WaitForRequests(2, 500));
  auto reqs = emu.RequestsTo(kA);
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[0].transport, Transport::Tcp);
  EXPECT_EQ(reqs[0].localPort, kCmd);
  // The client connects from loopback, so the top byte of the source address is 127.
  EXPECT_EQ(reqs[0].from >> 24, 127u);
  EXPECT_NE(reqs[0].fromPort, 0);
  EXPECT_EQ(reqs[1].bytes, Bytes{0x15});
  EXPECT_TRUE(emu.RequestsTo(kB).empty());
}

TEST(BoxEmulator, UdpOnlyBoxAnswersOnBothPortsAndRefusesTcp) {
  Fixture f(4, /*tcp=*/false);
  EXPECT_FALSE(test::Tcp(kA, kCmd).ok());

  for (uint16_t port : {uint16_t{5004}, Legacy(kA)}) {
    test::Udp u;
    u.SendTo(kA, port, Framed({0x13}));
    uint32_t from = 0;
    uint16_t fromPort = 0;
    Bytes r = u.Recv(500, &from, &fromPort);
    // The reply is framed, 4 bytes longer than the 25-byte TCP identity.
    ASSERT_EQ(r.size(), 29u) << port;
    EXPECT_EQ(Bytes(r.begin(), r.begin() + 5), Framed({0x14}));
    EXPECT_EQ(from, kA);
    // The answer comes back from the very address and port the request was sent to.
    EXPECT_EQ(fromPort, port);
    auto reqs = f.emu.Requests();
    ASSERT_FALSE(reqs.empty());
    EXPECT_EQ(reqs.back().transport, Transport::Udp);
    EXPECT_EQ(reqs.back().localPort, port);
    EXPECT_EQ(reqs.back().fromPort, u.LocalPort());
  }

  // No answer without the header, to an unknown code, or to 'p'.
  test::Udp u;
  EXPECT_TRUE(u.Ask(kA, 5004, {0x13}, 60).empty());
  EXPECT_TRUE(u.Ask(kA, 5004, Framed({0x99}), 60).empty());
  // Each case waits only 60 ms, as no answer is expected.
  EXPECT_TRUE(u.Ask(kA, 5004, Framed({'p'}), 60).empty());
}

TEST(BoxEmulator, NamedTypesAnswerNameOrTheShortForm) {
  struct Case {
    uint8_t type;
    bool shortInfo;
  };
  for (Case k : {Case{20, false}, Case{23, false}, Case{20, true}, Case{23, true}}) {
    SCOPED_TRACE(std::to_string(k.type) + (k.shortInfo ? " short" : " long"));
    Emulator emu;
    BoxState b = MakeBox(kA, k.type);
    b.shortAppInfo = k.shortInfo;
    b.deviceName = "Stage left";
    b.portCount = 17;
    ASSERT_TRUE(emu.AddBox(b));
    emu.Start();
    test::Tcp c(kA, kCmd);
    test::Udp u;
    Bytes tcp = c.Ask({0x15});
    Bytes udp = u.Ask(kA, 5004, Framed({0x15}));
    // The short form is 10 bytes on TCP, while the UDP reply is 10 bytes header included, with the
    // code at byte 4.
    if (k.shortInfo) {
      // Below the 11 bytes a name needs, on either transport.
      EXPECT_EQ(tcp.size(), 10u);
      EXPECT_EQ(udp.size(), 10u);
      EXPECT_EQ(udp[4], 0x16);
    } else {
      // The long form is code, type, firmware version, a zero, the port count, the name length 10
      // and the name's bytes.
      Bytes body = {0x16, k.type, b.fwMajor, b.fwMinor, 0, 17, 10};
      for (char ch : std::string("Stage left")) body.push_back(static_cast<uint8_t>(ch));
      EXPECT_EQ(tcp, body);
      EXPECT_EQ(udp, Framed(body));
    }
  }
}

TEST(BoxEmulator, MasterBlockIsFramedEvenOnTcp) {
  Fixture f(13);
  test::Tcp c(kA, kCmd);
  // A prepare request is framed on TCP too and gets no answer.
  EXPECT_TRUE(c.Ask(Framed({'p'}), 60).empty());
  Bytes t = c.Ask(Framed({'q'}));
  // The framed 't' reply is 4 header bytes, the code and the 56 bytes of masterInfo.
  ASSERT_EQ(t.size(), 61u);
  EXPECT_EQ(Bytes(t.begin(), t.begin() + 5), Framed({'t'}));
  BoxState b = f.emu.Box(kA);
  EXPECT_EQ(Bytes(t.begin() + 5, t.end()), Bytes(b.masterInfo, b.masterInfo + 56));
}

// A write followed by the read that must report it.
struct RoundTrip {
  const char* what;
  uint8_t type;
  bool udp;
  Bytes write;
  // Each read reply repeats the write's payload under the read's reply code.
  Bytes writeReply;  // UDP writes are acknowledged, TCP parameter writes not
  Bytes read;
  Bytes readReply;
};

TEST(BoxEmulator, WritesAreReadBack) {
  // clang-format off
  const RoundTrip cases[] = {
      {"dmx", 1, false, {0x40, 0x02, 0x05, 0x06}, {}, {0x41}, {0x42, 0x02, 0x05, 0x06}},
      {"artnet rack", 8, false, {0x40, 0x01, 0x02, 0x03, 0x01, 0x2C}, {}, {0x41},
       {0x42, 0x01, 0x02, 0x03, 0x01, 0x2C}},
      {"rack cpu", 5, false, {0x20, 0x01, 0xC0, 0xA8, 0x01, 0x14, 0x13, 0x88}, {}, {0x21},
       {0x22, 0x01, 0xC0, 0xA8, 0x01, 0x14, 0x13, 0x88}},
      {"slot", 6, false, {0x30, 0x02, 0x00, 0x7B}, {}, {0x31, 0x02}, {0x32, 0x02, 0x00, 0x7B}},
      {"serial master", 3, false, {0xA4, 3, 10, 0, 0, 9, 0x17, 0x70, 0, 0, 10, 0, 0, 8}, {}, {0xA0},
       {0xA1, 3, 10, 0, 0, 9, 0x17, 0x70, 0, 0, 10, 0, 0, 8}},
      {"serial port", 19, false, {0xA5, 1, 2, 0x00, 0x0C, 7, 2, 2, 0x01, 0x00}, {}, {0xA2, 1},
       {0xA3, 1, 2, 0x00, 0x0C, 7, 2, 2, 0x01, 0x00}},
      {"udp config", 2, true,
       Framed({'0', 1, 127, 0, 0, 9, 0x13, 0x8C, 0x13, 0x90, 1, 0x13, 0x92, 0, 0x13, 0x94, 0, 0x13, 0x96, 0, 127,
               0, 0, 3}),
       Framed({0x11}), Framed({'1'}),
       Framed({'2', 1, 127, 0, 0, 9, 0x13, 0x8C, 0x13, 0x90, 1, 0x13, 0x92, 0, 0x13, 0x94, 0, 0x13, 0x96, 0, 127,
               0, 0, 3})},
      {"node name", 4, true, Framed({'H', 'L', 'T', 'C', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
       Framed({0x11}), Framed({'I'}),
       Framed({'J', 'L', 'T', 'C', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
      {"izor port", 20, true, Framed({'U', 1, 127, 0, 0, 5, 0x13, 0x8C, 1, 2, 'S', '2'}), Framed({0x11}),
       Framed({'V', 1}), Framed({'W', 1, 127, 0, 0, 5, 0x13, 0x8C, 1, 2, 'S', '2'})},
  };
  // clang-format on
  for (const RoundTrip& k : cases) {
    SCOPED_TRACE(k.what);
    Fixture f(k.type);
    if (k.udp) {
      test::Udp u;
      // An acknowledged write waits up to 500 ms; an empty expected reply only waits 60 ms for
      // silence.
      EXPECT_EQ(u.Ask(kA, 5004, k.write, k.writeReply.empty() ? 60 : 500), k.writeReply);
      EXPECT_EQ(u.Ask(kA, 5004, k.read), k.readReply);
    } else {
      test::Tcp c(kA, kCmd);
      // No TCP case expects a reply, so this checks that nothing arrives within 60 ms.
      EXPECT_EQ(c.Ask(k.write, 60), k.writeReply);
      EXPECT_EQ(c.Ask(k.read), k.readReply);
    }
  }
}

TEST(BoxEmulator, RequestsSharingOneReceiveAreSplit) {
  Fixture f(1);
  test::Tcp c(kA, kCmd);
  // Two writes, which await no answer, and a read in a single send.
  EXPECT_EQ(c.Ask({0x40, 0x00, 0x03, 0x04, 0x30, 0x01, 0x00, 0x09, 0x41}),
            (Bytes{0x42, 0x00, 0x03, 0x04}));
  EXPECT_EQ(c.Ask({0x31, 0x01}), (Bytes{0x32, 0x01, 0x00, 0x09}));
  // The two writes of 4 bytes each, the one-byte read and the separate slot read give four
  // requests.
  auto reqs = f.emu.RequestsTo(kA);
  ASSERT_EQ(reqs.size(), 4u);
  EXPECT_EQ(reqs[1].bytes, (Bytes{0x30, 0x01, 0x00, 0x09}));
  // A request shorter than its command is still the whole receive.
  EXPECT_TRUE(c.Ask({0x30, 0x01}, 60).empty());
  EXPECT_EQ(f.emu.Requests().back().bytes, (Bytes{0x30, 0x01}));
}

TEST(BoxEmulator, ShortFormsAndUmpEndpoint) {
  {
    Fixture f(3);
    f.emu.WithBox(kA, [](BoxState& b) { b.serialMaster.longForm = false; });
    test::Tcp c(kA, kCmd);
    // The short serial-master answer is 10 bytes, while the long one in WritesAreReadBack is 14.
    EXPECT_EQ(c.Ask({0xA0}).size(), 10u);
  }
  {
    Fixture f(2);
    f.emu.WithBox(kA, [](BoxState& b) { b.reportRedundant = false; });
    test::Udp u;
    // Without the redundant part the UDP configuration answer is 24 bytes, 4 fewer than the 28 of
    // the full one.
    EXPECT_EQ(u.Ask(kA, 5004, Framed({'1'})).size(), 24u);
  }
  {
    Fixture f(23);
    test::Udp u;
    // The byte after 'U' is the endpoint index, 0 here, and the request is padded to 41 bytes
    // header included.
    Bytes write = Framed({'U', 0, 0, 0, 4, 'M', 'a', 'i', 'n'});
    write.resize(41, 0);
    EXPECT_EQ(u.Ask(kA, 5004, write), Framed({0x11}));
    Bytes w = u.Ask(kA, 5004, Framed({'V', 0}));
    ASSERT_EQ(w.size(), 41u);
    EXPECT_EQ(w[4], 'W');
    // Byte 8 is the name length, with the name following at byte 9.
    EXPECT_EQ(w[8], 4);
    EXPECT_EQ(std::string(w.begin() + 9, w.begin() + 13), "Main");
    EXPECT_EQ(f.emu.Box(kA).umpEndpoints[0].name, "Main");
  }
}

TEST(BoxEmulator, NetworkWriteAndRestartAreStoredAndCounted) {
  Fixture f(1);
  const Bytes write = {0x10, 10, 1,   2,    3,    255,  255,  255,  0,    10,
                       1,    2,  254, 0xEE, 0xEE, 0xEE, 0xEF, 0x13, 0x8C, 3};
  test::Tcp c(kA, kCmd);
  // Unlike the parameter writes, the network write and the restart are acknowledged on TCP.
  EXPECT_EQ(c.Ask(write), Bytes{0x11});
  EXPECT_EQ(c.Ask({0x84}), Bytes{0x11});
  test::Udp u;
  // The same write on the legacy UDP port is acknowledged too, so each counter reaches 2.
  EXPECT_EQ(u.Ask(kA, Legacy(kA), Framed(write)), Framed({0x11}));
  EXPECT_EQ(u.Ask(kA, 5004, Framed({0x84})), Framed({0x11}));
  BoxState b = f.emu.Box(kA);
  EXPECT_EQ(b.networkWrites, 2);
  EXPECT_EQ(b.restarts, 2);
  EXPECT_EQ(b.ipAddress, MakeAddress(10, 1, 2, 3));
  EXPECT_EQ(b.gateway, MakeAddress(10, 1, 2, 254));
  EXPECT_EQ(b.tcpMirrorPort, 0xEEEF);
  Bytes id = c.Ask({0x13});
  ASSERT_EQ(id.size(), 25u);
  // Bytes 7 to 10 follow the code and the 6-byte MAC, so the identity reports the written address.
  EXPECT_EQ(Bytes(id.begin() + 7, id.begin() + 11), (Bytes{10, 1, 2, 3}));
}

TEST(BoxEmulator, MonitorReadsReportStateAndMoveWhenAnimated) {
  Fixture f(6);
  f.emu.WithBox(kA, [](BoxState& b) {
    // Animation is off so the values set here stay put while they are read.
    b.animate = false;
    for (int i = 0; i < 16; ++i) {
      b.dmxOut[32 + i] = static_cast<uint8_t>(i + 1);
      b.dmxIn[496 + i] = static_cast<uint8_t>(200 + i);
    }
    b.slotValues[2][0] = 1;
    b.slotValues[2][7] = 0xFF;
  });
  test::Tcp c(kA, kCmd);
  // Each DMX block is 16 channels, so block 2 starts at channel 32: out[1] is 1 and out[16] is 16.
  Bytes out = c.Ask({0x3C, 2});
  ASSERT_EQ(out.size(), 17u);
  EXPECT_EQ(out[0], 0x3D);
  EXPECT_EQ(out[1], 1);
  EXPECT_EQ(out[16], 16);
  // Input block 31 starts at channel 31 * 16 = 496, so its last value is 200 + 15 = 215.
  Bytes in = c.Ask({0x35, 31});
  ASSERT_EQ(in.size(), 17u);
  EXPECT_EQ(in[0], 0x36);
  EXPECT_EQ(in[16], 215);
  EXPECT_EQ(c.Ask({0x33, 2}), (Bytes{0x34, 2, 1, 0, 0, 0, 0, 0, 0, 0xFF}));

  // Animated, both the levels and the analog slot values move.
  f.emu.WithBox(kA, [](BoxState& b) { b.animate = true; });
  const Bytes dmx1 = c.Ask({0x3C, 0}), slot1 = c.Ask({0x33, 2});
  bool dmxMoved = false, slotMoved = false;  // slot 2 of the 8-slot rack holds an analog input
  // Polls every 10 ms for up to about 2 s and stops early once both have changed.
  for (int i = 0; i < 200 && !(dmxMoved && slotMoved); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    dmxMoved = dmxMoved || c.Ask({0x3C, 0}) != dmx1;
    slotMoved = slotMoved || c.Ask({0x33, 2}) != slot1;
  }
  EXPECT_TRUE(dmxMoved);
  EXPECT_TRUE(slotMoved);
}

struct FaultCase {
  const char* what;
  FaultKind kind;
  int value;
};

TEST(BoxEmulator, FaultsOverTcp) {
  for (FaultCase k : {FaultCase{"noanswer", FaultKind::NoAnswer, 0},
                      FaultCase{"wrongcode", FaultKind::WrongCode, 0},
                      FaultCase{"truncated", FaultKind::Truncated, 3},
                      FaultCase{"close", FaultKind::CloseConnection, 0},
                      FaultCase{"stray", FaultKind::StrayFirst, 0}}) {
    SCOPED_TRACE(k.what);
    Fixture f(1);
    f.emu.SetFault(kA, 0x13, Fault{k.kind, k.value});
    test::Tcp c(kA, kCmd);
    c.Send({0x13});
    bool closed = false;
    // Only the no-answer case expects silence, so it waits 80 ms; the others wait up to 500 ms.
    Bytes first = c.Recv(k.kind == FaultKind::NoAnswer ? 80 : 500, &closed);
    switch (k.kind) {
      case FaultKind::NoAnswer:
        EXPECT_TRUE(first.empty());
        EXPECT_FALSE(closed);
        // Other codes still answer.
        EXPECT_EQ(c.Ask({0x15}).at(0), 0x16);
        break;
      case FaultKind::WrongCode:
        ASSERT_EQ(first.size(), 25u);
        // The wrong code is the right one with its top bit set, 0x94 for 0x14.
        EXPECT_EQ(first[0], 0x14 ^ 0x80);
        break;
      case FaultKind::Truncated:
        EXPECT_EQ(first.size(), 3u);
        EXPECT_EQ(first[0], 0x14);
        break;
      case FaultKind::CloseConnection:
        EXPECT_TRUE(first.empty());
        EXPECT_TRUE(closed);
        break;
      case FaultKind::StrayFirst: {
        // The stray chunk and the reply arrive as two receives.
        ASSERT_FALSE(first.empty());
        EXPECT_NE(first[0], 0x14);
        Bytes second = c.Recv();
        ASSERT_EQ(second.size(), 25u);
        EXPECT_EQ(second[0], 0x14);
        break;
      }
      default: break;
    }
    // Clearing the fault restores the normal answer on a new connection.
    f.emu.ClearFaults(kA);
    // The close case has no second connection check.
    if (k.kind != FaultKind::CloseConnection) {
      test::Tcp d(kA, kCmd);
      EXPECT_EQ(d.Ask({0x13}).size(), 25u);
    }
  }
}

TEST(BoxEmulator, FaultsOverUdp) {
  Fixture f(2);
  test::Udp u;
  uint32_t from = 0;

  f.emu.SetFault(kA, 0x13, Fault{FaultKind::OtherSender, 0});
  u.SendTo(kA, 5004, Framed({0x13}));
  Bytes r = u.Recv(500, &from);
  EXPECT_EQ(r.size(), 29u);
  // The reply comes from another loopback address, not from the box.
  EXPECT_EQ(from >> 24, 127u);
  EXPECT_NE(from, kA);

  f.emu.SetFault(kA, 0x13, Fault{FaultKind::StrayFirst, 0});
  u.SendTo(kA, 5004, Framed({0x13}));
  Bytes stray = u.Recv();
  // The stray datagram is the 4-byte header and one byte that is not the identity code.
  ASSERT_EQ(stray.size(), 5u);
  EXPECT_NE(stray[4], 0x14);
  EXPECT_EQ(u.Recv().size(), 29u);

  f.emu.SetFault(kA, 0x13, Fault{FaultKind::WrongCode, 0});
  r = u.Ask(kA, 5004, Framed({0x13}));
  ASSERT_EQ(r.size(), 29u);
  EXPECT_EQ(Bytes(r.begin(), r.begin() + 4), Framed({}));
  EXPECT_EQ(r[4], 0x94);
}

TEST(BoxEmulator, DelayedReplyDoesNotHoldBackOtherBoxes) {
  Emulator emu;
  ASSERT_TRUE(emu.AddBox(MakeBox(kA, 1)));
  ASSERT_TRUE(emu.AddBox(MakeBox(kB, 1)));
  // Held back, the other box would answer after the delay: the delay is the bound.
  constexpr int kDelayMs = 1000;
  emu.SetFault(kA, 0x13, Fault{FaultKind::Delay, kDelayMs});
  ASSERT_TRUE(emu.Start());
  test::Tcp slow(kA, kCmd), fast(kB, kCmd);
  auto t0 = std::chrono::steady_clock::now();
  slow.Send({0x13});
  EXPECT_EQ(fast.Ask({0x13}, kDelayMs).size(), 25u);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(kDelayMs));
  EXPECT_EQ(slow.Recv(4 * kDelayMs).size(), 25u);
  // The slow reply comes no sooner than the delay, with 10 ms of slack for timing.
  EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(kDelayMs - 10));
}

TEST(BoxEmulator, LifecycleAndBinding) {
  Emulator emu;
  ASSERT_TRUE(emu.AddBox(MakeBox(kA, 1)));
  // A second box on the same address is refused.
  EXPECT_FALSE(emu.AddBox(MakeBox(kA, 2)));  // same address twice
  {
    Emulator other;  // the ports are taken by the first emulator
    EXPECT_FALSE(other.AddBox(MakeBox(kA, 1)));
  }
  EXPECT_TRUE(emu.Start());
  // Starting a running emulator again still succeeds.
  EXPECT_TRUE(emu.Start());
  ASSERT_TRUE(emu.AddBox(MakeBox(kB, 1)));  // served at once while running
  EXPECT_EQ(test::Tcp(kB, kCmd).Ask({0x13}).size(), 25u);

  // Stop wakes the loop: without the wake-up it would sit out the loop's
  // idle wait of 1 s, which half of it still tells apart.
  auto t0 = std::chrono::steady_clock::now();
  emu.Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(500));
  // Stopping twice is accepted, and afterwards nothing listens on the port.
  emu.Stop();
  EXPECT_FALSE(test::Tcp(kA, kCmd).ok());

  EXPECT_TRUE(emu.Start());  // binds again
  EXPECT_EQ(test::Tcp(kA, kCmd).Ask({0x13}).size(), 25u);
  // WithBox on an address that has no box returns false.
  EXPECT_FALSE(emu.WithBox(MakeAddress(127, 0, 77, 99), nullptr));
}

TEST(BoxEmulator, DemoSetCoversEveryTypeOnce) {
  auto boxes = DemoBoxes();
  ASSERT_EQ(boxes.size(), 20u);
  std::vector<int> types;
  for (size_t i = 0; i < boxes.size(); ++i) {
    // The demo boxes sit on consecutive addresses from 127.0.0.100.
    EXPECT_EQ(boxes[i].address, MakeAddress(127, 0, 0, 100 + static_cast<unsigned>(i)));
    if (i < 18) types.push_back(boxes[i].appType);
  }
  EXPECT_EQ(types,
            (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 13, 17, 18, 19, 20, 21, 22, 23}));
  // Box 18 never answers 0x15, and box 19 is reachable only over UDP on port 5004.
  EXPECT_EQ(boxes[18].faults.at(0x15).kind, FaultKind::NoAnswer);
  EXPECT_FALSE(boxes[19].tcp);
  EXPECT_TRUE(boxes[19].udp5004);
}

}  // namespace
