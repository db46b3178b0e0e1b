// The socket layer end to end against boxes served by a separate emulator
// process (tests/windows/boxes.set): built for Windows and run under wine,
// it drives the Winsock code path (start-up, non-blocking connect, select,
// closesocket, error codes) against real loopback sockets; built natively,
// the same checks run on the POSIX path.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "protocol/boot/boot_loader.h"
#include "protocol/boot/firmware_image.h"
#include "protocol/boot/firmware_transfer.h"
#include "protocol/commands/box_table.h"
#include "protocol/commands/discovery.h"
#include "protocol/commands/tcp_commands.h"
#include "protocol/commands/udp_commands.h"
#include "protocol/net/local_interface.h"
#include "protocol/net/socket_platform.h"
#include "protocol/net/transport.h"

using namespace ostrix;

namespace {

constexpr uint32_t Box(int n) { return 0x7F001200u | static_cast<uint32_t>(n); }  // 127.0.18.n
constexpr uint32_t kDmxBox = Box(10), kRackBox = Box(11), kUdpBox = Box(12);
constexpr uint32_t kSilentBox = Box(13), kOtherSenderBox = Box(14), kNobody = Box(30);
constexpr uint16_t kBootPort = 61170;
constexpr unsigned kReplyTime = 500;

// The sockets are started once for the whole program, as the programs do.
class SocketLayer : public ::testing::Environment {
 public:
  void SetUp() override { ASSERT_TRUE(StartSocketLayer()); }
  void TearDown() override { StopSocketLayer(); }
};
const auto* const kSocketLayer = ::testing::AddGlobalTestEnvironment(new SocketLayer);

std::string Dotted(uint32_t address) { return AddressText(address); }

TEST(SocketSmoke, IdentifiesOverTcpAndOverUdp) {
  struct Case {
    uint32_t address;
    uint8_t appType;
    uint8_t viaUdp;
    uint8_t macLast;
  } cases[] = {{kDmxBox, 1, 0, 0x0a}, {kUdpBox, 4, 1, 0x0c}};
  for (const Case& c : cases) {
    BoxRecord record;
    IdentifyBox(record, c.address, kReplyTime);
    EXPECT_EQ(record.answered, 1) << Dotted(c.address);
    EXPECT_EQ(record.appType, c.appType) << Dotted(c.address);
    EXPECT_EQ(record.viaUdp, c.viaUdp) << Dotted(c.address);
    EXPECT_EQ(record.mac[5], c.macLast) << Dotted(c.address);
    EXPECT_EQ(record.ipAddress, c.address) << Dotted(c.address);
  }
}

// The system's interface list (printed for whoever reads the log), and
// 127.0.0.1 chosen by its address: every socket is bound there and still
// reaches the boxes.
TEST(SocketSmoke, ListsInterfacesAndBindsTheChosenOne) {
  const std::vector<NetInterface> list = ListInterfaces();
  for (const NetInterface& net : list) {
    std::printf("interface: %s [%s]%s%s\n", InterfaceLabel(net).c_str(), net.name.c_str(),
                net.up ? " up" : " down", net.loopback ? " loopback" : "");
  }
  const NetInterface* loopback = FindInterface(list, "127.0.0.1");
  ASSERT_NE(loopback, nullptr) << "127.0.0.1 is not in the list";
  ChooseLocalInterface(LocalInterfaceOf(*loopback));
  const Outcome usable = CheckLocalInterface();
  EXPECT_TRUE(usable.Ok()) << usable.text;
  int udp = -1;
  ASSERT_TRUE(OpenUdp(udp, 0, false));
  Socket owner(udp);
  sockaddr_in local{};
  platform::SockLen length = sizeof local;
  ASSERT_EQ(getsockname(udp, reinterpret_cast<sockaddr*>(&local), &length), 0);
  EXPECT_EQ(Dotted(ntohl(local.sin_addr.s_addr)), "127.0.0.1");
  for (uint32_t address : {kDmxBox, kUdpBox}) {  // over TCP, and over UDP
    BoxRecord record;
    IdentifyBox(record, address, kReplyTime);
    EXPECT_EQ(record.answered, 1) << Dotted(address);
  }
  ChooseLocalInterface(LocalInterface{});
}

// Silence, a refused connection with nobody on UDP, and a UDP reply from
// another address than the one asked: nothing is found, nothing hangs.
TEST(SocketSmoke, NoAnswerIsNoBox) {
  for (uint32_t address : {kSilentBox, kOtherSenderBox, kNobody}) {
    BoxRecord record;
    IdentifyBox(record, address, kReplyTime);
    EXPECT_EQ(record.answered, 0) << Dotted(address);
  }
}

TEST(SocketSmoke, DiscoveryOfARangeFindsEveryBoxOnce) {
  DiscoveryOptions options;
  options.replyTime = kReplyTime;
  std::vector<uint32_t> seen;
  const DiscoveryResult result = DiscoverBoxes(
      Box(1), Box(40), options, [&](const BoxRecord& r) { seen.push_back(r.probedAddress); });
  EXPECT_TRUE(result.udpAvailable);
  EXPECT_FALSE(result.cancelled);
  std::vector<std::string> found;
  for (const BoxRecord& r : result.boxes) found.push_back(Dotted(r.probedAddress));
  EXPECT_EQ(found, (std::vector<std::string>{"127.0.18.10", "127.0.18.11", "127.0.18.12"}));
  EXPECT_EQ(seen.size(), 3u);
  ASSERT_EQ(result.boxes.size(), 3u);
  EXPECT_EQ(result.boxes[2].viaUdp, 1);
}

TEST(SocketSmoke, TcpCommandsReadBackWhatWasWritten) {
  int s = -1;
  ASSERT_TRUE(ConnectTcp(s, kCommandPort, kDmxBox, kReplyTime));
  ASSERT_EQ(WriteDMXParameters(s, 2, 7, 9), 0);
  uint8_t protocol = 0, in = 0, out = 0;
  ASSERT_EQ(ReadDMXParameters(s, protocol, in, out, kReplyTime), 0);
  EXPECT_EQ(protocol, 2);
  EXPECT_EQ(in, 7);
  EXPECT_EQ(out, 9);
  CloseSocket(s);
  EXPECT_EQ(s, -1);

  ASSERT_TRUE(ConnectTcp(s, kCommandPort, kRackBox, kReplyTime));
  ASSERT_EQ(WriteIOSlotParameters(s, 2, 1234), 0);
  int ms = 0;
  ASSERT_EQ(ReadIOSlotParameters(s, 2, ms, kReplyTime), 0);
  EXPECT_EQ(ms, 1230);  // kept in 10 ms steps
  CloseSocket(s);

  // Nobody listens: the connect fails within its budget and leaves no socket.
  EXPECT_FALSE(ConnectTcp(s, kCommandPort, kUdpBox, kReplyTime));
  EXPECT_EQ(s, -1);
}

TEST(SocketSmoke, UdpCommandsReadBackWhatWasWritten) {
  int s = -1;
  ASSERT_TRUE(OpenUdp(s, kCommandPort, false));
  // The local command port is held: a second socket cannot bind it.
  int second = -1;
  EXPECT_FALSE(OpenUdp(second, kCommandPort, false));
  EXPECT_EQ(second, -1);

  UDPMIDIParameters p;
  ASSERT_EQ(ReadTimecodeParameters(s, p, kUdpBox, kReplyTime, true), 0);
  p.profile = 3;
  p.entry[0].port = 6000;
  std::strcpy(p.name, "Smoke test");
  ASSERT_EQ(WriteTimecodeParameters(s, p, kUdpBox, kReplyTime, true), 0);
  UDPMIDIParameters back;
  ASSERT_EQ(ReadTimecodeParameters(s, back, kUdpBox, kReplyTime, true), 0);
  EXPECT_EQ(back.entry[0].port, 6000);
  EXPECT_STREQ(back.name, "Smoke test");
  CloseSocket(s);
}

// A datagram to a port where nobody listens does not spoil the socket: the
// reply of the box asked afterwards is taken.  (Windows itself would report
// the first datagram as "port unreachable" on the next receive, which the
// socket layer skips; wine, like POSIX, reports nothing, so that path cannot
// run here and this test does not claim it.)
TEST(SocketSmoke, ReplyAfterADatagramToNobodyIsTaken) {
  int s = -1;
  ASSERT_TRUE(OpenUdp(s, kCommandPort, false));
  const uint8_t probe[] = {0xFF, 0xFF, 0x45, 0x44, kIdentifyRequest};
  ASSERT_EQ(SendUdp(s, kNobody, kUdpPort5004, probe, sizeof probe), 5);
  SleepMs(50);
  ASSERT_EQ(SendUdp(s, kUdpBox, kUdpPort5004, probe, sizeof probe), 5);
  uint8_t reply[kIdentifyReplyBuffer];
  int received = 0;
  EXPECT_TRUE(WaitReply(true, s, kIdentifyReply, sizeof reply, reply, received,
                        static_cast<int>(kReplyTime), kUdpBox));
  EXPECT_GT(received, 5);
  CloseSocket(s);
}

// A reply longer than the buffer: its first bytes, as POSIX gives them
// (Winsock reports the rest as lost with an error).
TEST(SocketSmoke, LongDatagramGivesItsFirstBytes) {
  int s = -1;
  ASSERT_TRUE(OpenUdp(s, kCommandPort, false));
  const uint8_t probe[] = {0xFF, 0xFF, 0x45, 0x44, kIdentifyRequest};
  ASSERT_EQ(SendUdp(s, kUdpBox, kUdpPort5004, probe, sizeof probe), 5);
  uint8_t reply[8];
  int received = 0;
  EXPECT_TRUE(WaitReply(true, s, kIdentifyReply, sizeof reply, reply, received,
                        static_cast<int>(kReplyTime), kUdpBox));
  EXPECT_EQ(received, 8);
  CloseSocket(s);
}

TEST(SocketSmoke, FirmwareGoesToTheBootLoader) {
  BootLoaderLink link(Box(253), kBootPort);
  link.SetTiming(kReplyTime, 0);
  BootLoaderInfo info;
  ASSERT_EQ(link.BootDiscover(info), BootDiscoverResult::Found);
  EXPECT_EQ(link.Version(), 4);
  ASSERT_TRUE(link.CanUpload());

  auto image = std::make_unique<FirmwareImage>();
  image->length = 3 * kFirmwareBlockSize + 17;
  for (int32_t i = 0; i < image->length; ++i) image->bytes[i] = static_cast<uint8_t>(i * 7 + 1);
  int32_t lastDone = -1;
  TransferOptions options;
  options.progress = [&](const TransferProgress& p) { lastDone = p.blocksDone; };
  const TransferOutcome outcome = RunFirmwareTransfer(link, *image, options);
  EXPECT_EQ(outcome.result, TransferResult::Done);
  EXPECT_EQ(outcome.blocksDone, 4);
  EXPECT_EQ(lastDone, 4);
  EXPECT_FALSE(link.TransferOpen());
}

}  // namespace
