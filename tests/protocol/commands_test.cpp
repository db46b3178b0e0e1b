// Network, restart, parameter and monitor commands against emulated boxes:
// the bytes on the wire, the replies taken, and the failure codes.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <deque>
#include <functional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "protocol/commands/monitor_commands.h"
#include "protocol/commands/network_change.h"
#include "protocol/commands/network_commands.h"
#include "protocol/commands/tcp_commands.h"
#include "protocol/commands/udp_commands.h"
#include "protocol/document/write_history.h"
#include "protocol/net/busy_boxes.h"
#include "protocol/net/transport.h"
#include "sim/box_emulator.h"
#include "tests/support/bytes.h"

using namespace ostrix;
using ostrix::test::Bytes;
using ostrix::test::Hex;
using ostrix::test::Loopback;
using ostrix::test::SameBytes;
using sim::FaultKind;

namespace {

// Reply time for every command. The delays below are sized against it in milliseconds.
constexpr unsigned kReplyTime = 250;

// The boxes live in a deque so the references returned by Add stay valid as more boxes are added.
// Tests set faults through that reference, then call Start, which hands every box to the emulator.
class Commands : public ::testing::Test {
 protected:
  sim::BoxState& Add(int n, uint8_t type) {
    boxes_.push_back(sim::MakeBox(Loopback(n), type));
    return boxes_.back();
  }
  void Start() {
    for (const auto& b : boxes_) ASSERT_TRUE(emulator_.AddBox(b));
    ASSERT_TRUE(emulator_.Start());
  }
  // Bytes of the newest request recorded for the address, or empty if none was recorded.
  Bytes Last(uint32_t address) {
    auto requests = emulator_.RequestsTo(address);
    return requests.empty() ? Bytes() : requests.back().bytes;
  }
  std::deque<sim::BoxState> boxes_;
  sim::Emulator emulator_;
};

const uint8_t kIp[4] = {10, 1, 2, 3}, kMask[4] = {255, 255, 255, 0}, kGateway[4] = {10, 1, 2, 254};

}  // namespace

TEST_F(Commands, NetworkParametersOverTcpAndUdp) {
  // Each box's own UDP port is 3991 + 4 * n, here 3991 + 40 = 4031.
  Add(10, 1);  // 127.0.0.10: its own UDP port is 4031
  Start();
  const Bytes request = Hex("10 0A 01 02 03 FF FF FF 00 0A 01 02 FE EE EE EE EF 13 8C 03");
  struct {
    bool viaUdp, port5004;
    uint16_t port;
  } cases[] = {{false, true, kCommandPort}, {true, true, 5004}, {true, false, 4031}};
  for (const auto& c : cases) {
    emulator_.ClearRequests();
    EXPECT_EQ(WriteNetworkParameters(c.viaUdp, c.port5004, false, Loopback(10), kReplyTime, kIp,
                                     kMask, kGateway, 61166, 5004, 61167),
              0);
    auto requests = emulator_.RequestsTo(Loopback(10));
    ASSERT_EQ(requests.size(), 1u);
    Bytes expected = request;
    // Over UDP the same request carries the four-byte prefix.
    if (c.viaUdp) expected.insert(expected.begin(), {0xFF, 0xFF, 0x45, 0x44});
    EXPECT_TRUE(SameBytes(expected, requests[0].bytes));
    EXPECT_EQ(requests[0].localPort, c.port);
  }
  const sim::BoxState box = emulator_.Box(Loopback(10));
  EXPECT_EQ(box.ipAddress, 0x0A010203u);
  // The box takes the new address, and with the restart argument false no restart follows.
  EXPECT_EQ(box.restarts, 0);
}

TEST_F(Commands, NetworkParametersWithRestartAndTheirFailures) {
  Add(11, 1);
  Add(12, 1).faults[0x10] = {FaultKind::NoAnswer, 0};
  Add(13, 1).faults[0x84] = {FaultKind::WrongCode, 0};
  Add(14, 2).faults[0x84] = {FaultKind::NoAnswer, 0};
  Start();
  auto write = [&](int n, bool viaUdp) {
    return WriteNetworkParameters(viaUdp, true, true, Loopback(n), kReplyTime, kIp, kMask, kGateway,
                                  61166, 5004, 61167);
  };
  // Success returns 0, and the request after the write is the restart request 84.
  EXPECT_EQ(write(11, false), 0);
  EXPECT_EQ(emulator_.Box(Loopback(11)).restarts, 1);
  EXPECT_TRUE(SameBytes(Hex("84"), Last(Loopback(11))));
  EXPECT_EQ(write(12, false), -1);
  EXPECT_EQ(emulator_.RequestsTo(Loopback(12)).size(), 1u);  // no restart after a failure
  // -1 comes when the network write gets no answer or nobody is at the address, and -2 when the
  // restart step gets a wrong code or no answer.
  EXPECT_EQ(write(13, false), -2);
  EXPECT_EQ(write(14, true), -2);
  EXPECT_TRUE(SameBytes(Hex("FF FF 45 44 84"), Last(Loopback(14))));
  EXPECT_EQ(write(15, false), -1);  // nobody there
}

TEST_F(Commands, Restart) {
  Add(16, 1);
  Add(17, 2).tcp = false;
  Start();
  EXPECT_TRUE(RestartBox(false, false, Loopback(16), kReplyTime));
  EXPECT_TRUE(RestartBox(true, true, Loopback(17), kReplyTime));
  // 3991 + 4 * 17 = 4059.
  EXPECT_TRUE(RestartBox(true, false, Loopback(17), kReplyTime));  // port 3991 + 4 * 17
  EXPECT_EQ(emulator_.RequestsTo(Loopback(17)).back().localPort, 3991 + 4 * 17);
  EXPECT_EQ(emulator_.Box(Loopback(17)).restarts, 2);
  // This box has TCP turned off, so a TCP restart fails.
  EXPECT_FALSE(RestartBox(false, false, Loopback(17), kReplyTime));  // refuses TCP
  // The UDP port is held by someone else: the exchange fails, nothing is sent.
  int holder = -1;
  ASSERT_TRUE(OpenUdp(holder, kCommandPort, false));
  EXPECT_FALSE(RestartBox(true, true, Loopback(17), kReplyTime));
  CloseSocket(holder);
  // Restarts stays at 2, so the failed attempt never reached the box.
  EXPECT_EQ(emulator_.Box(Loopback(17)).restarts, 2);
}

TEST_F(Commands, TcpParametersReadBackWhatWasWritten) {
  Add(50, 1);
  Add(51, 7);
  Add(52, 6);
  Add(53, 3);
  Start();
  int s = -1;
  auto connect = [&](int n) { ASSERT_TRUE(ConnectTcp(s, kCommandPort, Loopback(n), kReplyTime)); };

  connect(50);
  ASSERT_EQ(WriteDMXParameters(s, 2, 7, 9), 0);
  CloseSocket(s);
  // Lets the emulator record the write after the connection closes, before Last reads it.
  EXPECT_TRUE(emulator_.WaitForRequests(1, 500));
  EXPECT_TRUE(SameBytes(Hex("40 02 07 09"), Last(Loopback(50))));
  connect(50);
  uint8_t protocol = 0, in = 0, out = 0;
  ASSERT_EQ(ReadDMXParameters(s, protocol, in, out, kReplyTime), 0);
  CloseSocket(s);
  EXPECT_EQ(protocol, 2);
  EXPECT_EQ(in, 7);
  EXPECT_EQ(out, 9);

  connect(51);
  // Write and read share one connection here, with no close in between.
  ASSERT_EQ(WriteIOArtNetParameters(s, 300, 2, 3), 0);
  int base = 0, uin = 0, uout = 0;
  ASSERT_EQ(ReadIOArtNetParameters(s, base, uin, uout, kReplyTime), 0);
  CloseSocket(s);
  EXPECT_EQ(base, 300);
  EXPECT_EQ(uout, 3);

  connect(52);
  ASSERT_EQ(WriteIOCPUParameters(s, true, 0xC0A80114, 5000), 0);
  ASSERT_EQ(WriteIOSlotParameters(s, 2, 1234), 0);
  bool udp = false;
  uint32_t address = 0;
  uint16_t port = 0;
  int ms = 0;
  ASSERT_EQ(ReadIOCPUParameters(s, udp, address, port, kReplyTime), 0);
  ASSERT_EQ(ReadIOSlotParameters(s, 2, ms, kReplyTime), 0);
  CloseSocket(s);
  EXPECT_TRUE(udp);
  EXPECT_EQ(address, 0xC0A80114u);
  EXPECT_EQ(port, 5000);
  // 1234 ms reads back as 1230, because the slot time travels in tens of milliseconds.
  EXPECT_EQ(ms, 1230);

  connect(53);
  SerialMasterParameters m;
  m.profile = 4;
  m.targetAddress[0] = 10;
  m.targetPort = 502;
  m.redundantAddress[3] = 9;
  SerialPortParameters p{1, 48, 7, 2, 2, 30};
  ASSERT_EQ(WriteSerialMasterParameters(s, m), 0);
  ASSERT_EQ(WriteSerialPortParameters(s, 1, p), 0);
  SerialMasterParameters m2;
  SerialPortParameters p2;
  ASSERT_EQ(ReadSerialMasterParameters(s, m2, kReplyTime), 0);
  ASSERT_EQ(ReadSerialPortParameters(s, 1, p2, kReplyTime), 0);
  CloseSocket(s);
  EXPECT_EQ(m2.profile, 4);
  EXPECT_EQ(m2.targetPort, 502);
  EXPECT_EQ(m2.redundantAddress[3], 9);
  EXPECT_EQ(p2.baudDivisor, 48);
  EXPECT_EQ(p2.interCharacterTime, 30);
}

TEST_F(Commands, TcpReadFailures) {
  // clang-format off
  struct Case { const char* what; FaultKind fault; int value; } cases[] = {
      {"no answer", FaultKind::NoAnswer, 0},
      {"wrong code", FaultKind::WrongCode, 0},
      {"3 of 4 bytes", FaultKind::Truncated, 3},
      {"connection closed", FaultKind::CloseConnection, 0},
      {"stray bytes first", FaultKind::StrayFirst, 0},
      // Well after the reply time, with room for its 1 ms steps to stretch on a busy machine.
      {"answer after the reply time", FaultKind::Delay, 4 * static_cast<int>(kReplyTime) + 200},
  };
  // clang-format on
  int n = 54;
  // Boxes 54 to 59 each carry one fault on 0x41, the request used by ReadDMXParameters, in table
  // order.
  for (const auto& c : cases) Add(n++, 1).faults[0x41] = {c.fault, c.value};
  Start();
  n = 54;
  for (const auto& c : cases) {
    int s = -1;
    ASSERT_TRUE(ConnectTcp(s, kCommandPort, Loopback(n++), kReplyTime));
    uint8_t protocol = 77, in = 77, out = 77;
    // Every fault ends in -2, and the outputs keep their 77.
    EXPECT_EQ(ReadDMXParameters(s, protocol, in, out, kReplyTime), -2) << c.what;
    EXPECT_EQ(protocol, 77) << c.what;  // outputs untouched
    CloseSocket(s);
  }
  // No socket: nothing sent.
  uint8_t a, b, c;
  // A socket of -1 gives -1 for both reads and writes.
  EXPECT_EQ(ReadDMXParameters(-1, a, b, c, kReplyTime), -1);
  EXPECT_EQ(WriteDMXParameters(-1, 0, 0, 0), -1);
  SerialPortParameters p;
  EXPECT_EQ(WriteSerialPortParameters(-1, 0, p), -1);
}

TEST_F(Commands, UdpConfigurationOfTimecodeAndMidiBoxes) {
  Add(61, 4);
  Add(62, 2);
  Start();
  int s = -1;
  ASSERT_TRUE(OpenUdp(s, kCommandPort, false));
  for (auto [n, kind] :
       {std::pair{61, MidiDeviceKind::Timecode}, std::pair{62, MidiDeviceKind::Midi}}) {
    UDPMIDIParameters p;
    const auto read =
        kind == MidiDeviceKind::Timecode ? ReadTimecodeParameters : ReadMIDIParameters;
    const auto write =
        kind == MidiDeviceKind::Timecode ? WriteTimecodeParameters : WriteMIDIParameters;
    // The configuration is read first, so the write starts from the box's own values.
    ASSERT_EQ(read(s, p, Loopback(n), kReplyTime, true), 0) << n;
    p.profile = 3;
    p.entry[0].port = 6000;
    p.entry[0].flag = 1;
    std::strcpy(p.name, "ABCDEFGHIJKLMNOP");
    emulator_.ClearRequests();
    ASSERT_EQ(write(s, p, Loopback(n), kReplyTime, true), 0) << n;
    auto requests = emulator_.RequestsTo(Loopback(n));
    // A write sends two requests, the 28-byte configuration and then the 22-byte name.
    ASSERT_EQ(requests.size(), 2u);
    ASSERT_EQ(requests[0].bytes.size(), 28u);
    // Entry 1 is the first column's MIDI OUT port on the timecode box and
    // its MIDI IN port on the MIDI box.
    const size_t at = kind == MidiDeviceKind::Timecode ? 18 : 12;
    EXPECT_EQ(requests[0].bytes[at], 0x17);
    EXPECT_EQ(requests[0].bytes[at + 1], 0x70);
    EXPECT_EQ(requests[0].bytes[14], 1);
    EXPECT_EQ(requests[1].bytes.size(), 22u);
    UDPMIDIParameters back;
    ASSERT_EQ(read(s, back, Loopback(n), kReplyTime, true), 0);
    EXPECT_EQ(back.entry[0].port, 6000);
    EXPECT_STREQ(back.name, "ABCDEFGHIJKLMNOP");

    // A 17-character name: the configuration goes, the name does not.
    std::strcpy(p.name, "ABCDEFGHIJKLMNOPQ");
    p.profile = 0;
    emulator_.ClearRequests();
    // The 17-character name fails in packing, so the write returns -1 after sending only the
    // configuration.
    EXPECT_EQ(write(s, p, Loopback(n), kReplyTime, true), -1);
    EXPECT_EQ(emulator_.RequestsTo(Loopback(n)).size(), 1u);
  }
  CloseSocket(s);
}

TEST_F(Commands, UdpConfigurationFailures) {
  Add(63, 4).faults['I'] = {FaultKind::NoAnswer, 0};
  Add(64, 2).faults['1'] = {FaultKind::Truncated, 25};
  Add(65, 2).faults['0'] = {FaultKind::OtherSender, 0};
  Add(66, 2).faults['H'] = {FaultKind::WrongCode, 0};
  Start();
  int s = -1;
  ASSERT_TRUE(OpenUdp(s, kCommandPort, false));
  UDPMIDIParameters p;
  // A fault on the step after the configuration gives -3 and leaves the configuration filled. A
  // 25-byte configuration reply (neither 24 nor 28) or an answer from another sender gives -2, and
  // a wrong code on 'H', the name request's code byte 48, gives -3.
  EXPECT_EQ(ReadTimecodeParameters(s, p, Loopback(63), kReplyTime, true), -3);
  EXPECT_NE(p.controlPort, 0);  // the configuration stays filled
  EXPECT_EQ(ReadMIDIParameters(s, p, Loopback(64), kReplyTime, true), -2);
  EXPECT_EQ(WriteMIDIParameters(s, p, Loopback(65), kReplyTime, true), -2);
  EXPECT_EQ(WriteMIDIParameters(s, p, Loopback(66), kReplyTime, true), -3);
  EXPECT_EQ(ReadMIDIParameters(-1, p, Loopback(64), kReplyTime, true), -1);
  CloseSocket(s);
}

TEST_F(Commands, RtpMidiPortsAndUmpEndpoints) {
  Add(67, 20);
  Add(68, 23);
  Start();
  int s = -1;
  ASSERT_TRUE(OpenUdp(s, kCommandPort, false));
  RTPMIDIParameters rtp;
  rtp.remoteAddress = 0x0A000005;
  rtp.remotePort = 5008;
  std::strcpy(rtp.sessionName, "Session");
  ASSERT_EQ(WriteRTPMIDIParameters(s, 1, rtp, Loopback(67), kReplyTime), 0);
  // The port 5008 is 13 90, and the length byte 07 counts "Session".
  EXPECT_TRUE(SameBytes(Hex("FF FF 45 44 55 01 0A 00 00 05 13 90 01 07 53 65 73 73 69 6F 6E"),
                        Last(Loopback(67))));
  RTPMIDIParameters back;
  ASSERT_EQ(ReadRTPMIDIParameters(s, 1, back, Loopback(67), kReplyTime), 0);
  EXPECT_EQ(back.remoteAddress, 0x0A000005u);
  EXPECT_STREQ(back.sessionName, "Session");
  // The read request is six bytes: prefix, code 56 and the index.
  EXPECT_TRUE(SameBytes(Hex("FF FF 45 44 56 01"), Last(Loopback(67))));

  UMPParameters ump;
  std::strcpy(ump.endpointName, "Keys");
  ASSERT_EQ(WriteUMPParameters(s, 0, ump, Loopback(68), kReplyTime), 0);
  UMPParameters umpBack;
  ASSERT_EQ(ReadUMPParameters(s, 0, umpBack, Loopback(68), kReplyTime), 0);
  EXPECT_STREQ(umpBack.endpointName, "Keys");
  // The UMP write request is the fixed 41 bytes.
  EXPECT_EQ(emulator_.RequestsTo(Loopback(68)).front().bytes.size(), 41u);

  RTPMIDIParameters cleared;
  std::strcpy(cleared.sessionName, "x");
  EXPECT_EQ(ReadRTPMIDIParameters(-1, 0, cleared, Loopback(67), kReplyTime), -1);
  // The session name is cleared before the socket is checked.
  EXPECT_STREQ(cleared.sessionName, "");  // zeroed also without a socket
  CloseSocket(s);
}

TEST_F(Commands, DmxMonitorBlocks) {
  Add(69, 1);
  Add(70, 1).faults[0x3C] = {FaultKind::Truncated, 16};
  Start();
  int s = -1;
  uint8_t levels[16];
  ASSERT_TRUE(ConnectTcp(s, kCommandPort, Loopback(69), kReplyTime));
  EXPECT_EQ(ReadDMXMonitorBlock(s, false, 2, levels, 250), 0);
  // Block 2 with the flag false goes as 35 02.
  EXPECT_TRUE(SameBytes(Hex("35 02"), Last(Loopback(69))));
  CloseSocket(s);
  ASSERT_TRUE(ConnectTcp(s, kCommandPort, Loopback(70), kReplyTime));
  // The box truncates its reply to 0x3C at 16 bytes, one short of the 17 needed.
  EXPECT_EQ(ReadDMXMonitorBlock(s, true, 0, levels, 250), -2);  // 16 bytes are not enough
  CloseSocket(s);
  EXPECT_EQ(ReadDMXMonitorBlock(-1, true, 0, levels, 250), -1);
}

TEST(SlotValues, RepliesForAnotherSlotOrTooShortAreDropped) {
  // A plain listener on an ephemeral port at loopback 71, with a thread playing the box, controls
  // exactly how the bytes arrive.
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(Loopback(71));
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
  socklen_t len = sizeof sa;
  getsockname(listener, reinterpret_cast<sockaddr*>(&sa), &len);
  listen(listener, 1);
  int s = -1;
  ASSERT_TRUE(ConnectTcp(s, ntohs(sa.sin_port), Loopback(71), kReplyTime));
  int box = accept(listener, nullptr, nullptr);
  std::thread answer([box] {
    uint8_t request[2];
    recv(box, request, sizeof request, 0);
    // A reply for slot 3, a short one for slot 2, then the right one, in
    // one piece of the stream: the reader finds the reply among them.
    const Bytes stream =
        Hex("34 03 01 01 01 01 01 01 01 01"
            "34 02 01"
            "34 02 01 00 00 00 00 00 00 FF");
    send(box, stream.data(), stream.size(), 0);
  });
  uint8_t values[8] = {};
  EXPECT_EQ(ReadIOSlotValues(s, 2, values, 51, 5), 0);
  EXPECT_EQ(values[0], 1);
  EXPECT_EQ(values[7], 0xFF);
  answer.join();
  // With no more bytes coming, the read times out with -2.
  EXPECT_EQ(ReadIOSlotValues(s, 2, values, 3, 5), -2);  // nothing more comes

  // A reply that comes in two pieces of the stream is one reply.
  std::thread split([box] {
    uint8_t request[2];
    recv(box, request, sizeof request, 0);
    // Four bytes, then six: the reader joins them into one 10-byte reply.
    const Bytes first = Hex("34 02 07 07"), second = Hex("07 07 07 07 07 07");
    send(box, first.data(), first.size(), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));  // two receives, as a rule
    send(box, second.data(), second.size(), 0);
  });
  EXPECT_EQ(ReadIOSlotValues(s, 2, values, 51, 5), 0);
  EXPECT_EQ(values[0], 7);
  EXPECT_EQ(values[7], 7);
  split.join();
  CloseSocket(s);
  close(box);
  close(listener);
}

// A watch round leaves out a box while a write or a restart talks to it, for
// every writer (the window's, the command line's, a loop's): the write paths
// mark the box busy themselves.
TEST_F(Commands, WritesAndRestartsHoldTheirBoxBusyForTheWatch) {
  // History is turned off for this test, so the writes run without recording anything.
  HistorySettings off = CurrentHistorySettings();
  off.on = false;
  off.say = nullptr;
  SetHistorySettings(off);
  sim::BoxState& box = Add(18, 1);
  // 250 / 2 = 125 ms keeps each request outstanding long enough to observe, while the write still
  // succeeds within its reply time.
  const int lateMs = static_cast<int>(kReplyTime) / 2;  // late, within the reply time
  box.faults[0x10] = {FaultKind::Delay, lateMs};
  box.faults[0x84] = {FaultKind::Delay, lateMs};
  Start();
  BoxRecord record;
  record.probedAddress = Loopback(18);
  record.appType = 1;
  const NetworkValues values{Loopback(18), 0xFF000000, 0, 61166, 61167, 5004};  // as they are
  const struct {
    const char* what;
    std::function<Outcome()> write;
  } writers[] = {
      {"network write", [&] { return WriteNetwork(record, kReplyTime, values, false); }},
      {"restart", [&] { return RestartBoxAt(record, kReplyTime); }},
  };
  for (const auto& w : writers) {
    SCOPED_TRACE(w.what);
    emulator_.ClearRequests();
    Outcome result = Failure(Cause::NoAnswer, "not run");
    std::thread writer([&] { result = w.write(); });
    // Waits up to about 5000 one-millisecond steps for the writer's first request to reach the
    // box.
    for (int i = 0; i < 5000 && emulator_.RequestsTo(Loopback(18)).empty(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The request is out and its reply not yet in: the box is busy.
    EXPECT_TRUE(BoxBusy(Loopback(18)));
    // WatchHold reports the same box as busy, so a watch round would leave it out.
    EXPECT_EQ(WatchHold({Loopback(18)}).Busy(), std::vector<uint32_t>{Loopback(18)});
    writer.join();
    EXPECT_TRUE(result.Ok()) << result.text;
    // The busy mark is gone once the write returns.
    EXPECT_FALSE(BoxBusy(Loopback(18)));
  }
}
