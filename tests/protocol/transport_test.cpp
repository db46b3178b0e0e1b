// Sockets, reply matching and the UDP port rule, against real loopback
// sockets.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "protocol/net/transport.h"
#include "sim/box_emulator.h"
#include "tests/support/bytes.h"

using namespace ostrix;
using ostrix::test::Bytes;
using ostrix::test::Hex;
using ostrix::test::Loopback;

namespace {

// A plain UDP socket on a loopback address, playing a box or a stranger.
struct UdpPeer {
  int fd = -1;
  // The port stays 0, so the kernel picks one; only the bound address tells the socket under test
  // who sent a datagram.
  explicit UdpPeer(uint32_t address) {
    fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(address);
    bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
  }
  ~UdpPeer() { close(fd); }
  void SendToCommandPort(const Bytes& bytes) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(Loopback(1));
    to.sin_port = htons(kCommandPort);
    sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  }
};

struct UdpSocket {
  int handle = -1;
  // A failed open is only reported, so the test goes on with whatever handle OpenUdp left.
  UdpSocket() { EXPECT_TRUE(OpenUdp(handle, kCommandPort, false)); }
  ~UdpSocket() { CloseSocket(handle); }
};

// Elapsed time in milliseconds as a double, so fractions of a millisecond count toward the lower
// and upper limits the tests check.
double MillisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

}  // namespace

// In these cases the expected port grows by 4 for each step of the address's last byte: 3991 at
// .0, 4031 at .10 and 5011 at .255. The port5004 flag gives 5004 at .10 instead.
TEST(Transport, DeviceUdpPort) {
  struct {
    uint32_t address;
    bool port5004;
    uint16_t port;
  } cases[] = {{0xC0A80000, false, 3991},
               {0xC0A8000A, false, 4031},
               {0xC0A800FD, false, 5003},
               {0xC0A800FF, false, 5011},
               {0xC0A8000A, true, 5004}};
  for (const auto& c : cases) EXPECT_EQ(DeviceUdpPort(c.address, c.port5004), c.port);
}

// Closing an absent socket leaves the handle at -1, and waiting on -1 reports nothing readable.
TEST(Transport, CloseSocketOnNoSocketDoesNothing) {
  int handle = -1;
  CloseSocket(handle);
  EXPECT_EQ(handle, -1);
  EXPECT_FALSE(WaitReadable(-1, 100));
}

TEST(Transport, ConnectTcpNeedsTwoPollingSteps) {
  sim::Emulator emulator;
  ASSERT_TRUE(emulator.AddBox(sim::MakeBox(Loopback(20), 1)));
  ASSERT_TRUE(emulator.Start());
  int handle = -1;
  // With a count of 19, the connect to the running emulated box is expected to fail and leave the
  // handle at -1; a count of 250 is enough to connect.
  EXPECT_FALSE(ConnectTcp(handle, kCommandPort, Loopback(20), 19));
  EXPECT_EQ(handle, -1);
  ASSERT_TRUE(ConnectTcp(handle, kCommandPort, Loopback(20), 250));
  EXPECT_NE(handle, -1);
  CloseSocket(handle);
  EXPECT_EQ(handle, -1);
}

TEST(Transport, RefusedConnectionPollsUntilTheStepsAreUsed) {
  // The handle starts at a made-up value, so the check below shows that a failed connect writes -1
  // rather than leaving the old value.
  int handle = 123;
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(ConnectTcp(handle, kCommandPort, Loopback(21), 250));  // nobody listens
  EXPECT_EQ(handle, -1);
  EXPECT_GE(MillisecondsSince(start), 25.0);  // 25 steps of at least 1 ms
}

TEST(Transport, UdpReplyMatching) {
  // A datagram counts only with the FF FF 45 44 header and the awaited code at index 4, so five
  // bytes are enough and four are not.
  struct Case {
    const char* datagram;
    bool ok;
  } cases[] = {
      {"FF FF 45 44 14 01 02", true}, {"FF FF 45 44 14", true}, {"FF FF 45 44", false},  // 4 bytes
      {"FF FE 45 44 14 00", false},  // another header
      {"FF FF 45 44 16 00", false},  // another code
  };
  UdpSocket s;
  UdpPeer box(Loopback(22));
  for (const auto& c : cases) {
    box.SendToCommandPort(Hex(c.datagram));
    uint8_t buffer[256];
    // Starts at -7, so each case shows that WaitReply writes the received length, even for a
    // datagram it rejects.
    int received = -7;
    auto start = std::chrono::steady_clock::now();
    // The arguments are UDP mode, the socket, code 0x14, the buffer, a count of 250 and the sender
    // the reply must come from.
    EXPECT_EQ(WaitReply(true, s.handle, 0x14, sizeof buffer, buffer, received, 250, Loopback(22)),
              c.ok)
        << c.datagram;
    EXPECT_EQ(received, static_cast<int>(Hex(c.datagram).size()));
    EXPECT_LT(MillisecondsSince(start), 150.0) << "a wrong reply ends the wait at once";
  }
}

TEST(Transport, UdpReplyFromAnotherSenderIsDropped) {
  UdpSocket s;
  UdpPeer box(Loopback(23)), stranger(Loopback(24));
  // Both of the stranger's datagrams are queued before the box's. WaitReply must read past them,
  // including one with the awaited code, and keep waiting for the sender it was given.
  stranger.SendToCommandPort(Hex("FF FF 45 44 14 66"));
  stranger.SendToCommandPort(Hex("FF FF 45 44 99"));  // not even a matching code
  std::thread later([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    box.SendToCommandPort(Hex("FF FF 45 44 14 01"));
  });
  uint8_t buffer[256];
  int received = 0;
  EXPECT_TRUE(WaitReply(true, s.handle, 0x14, sizeof buffer, buffer, received, 500, Loopback(23)));
  EXPECT_EQ(received, 6);
  EXPECT_EQ(buffer[5], 0x01);
  later.join();

  // Only strangers: the wait runs out with nothing received.
  stranger.SendToCommandPort(Hex("FF FF 45 44 14 66"));
  EXPECT_FALSE(WaitReply(true, s.handle, 0x14, sizeof buffer, buffer, received, 50, Loopback(23)));
  // A wait that runs out leaves received at 0.
  EXPECT_EQ(received, 0);
}

TEST(Transport, WaitReplyCountZeroStillWaits) {
  UdpSocket s;
  uint8_t buffer[16];
  int received = 1;
  // A count of 0 still makes a wait on a real socket, ending false with received 0.
  EXPECT_FALSE(WaitReply(true, s.handle, 0x14, sizeof buffer, buffer, received, 0, Loopback(22)));
  EXPECT_EQ(received, 0);
  // No socket: the steps run without waiting.
  auto start = std::chrono::steady_clock::now();
  // Without a socket, a count of 1000 finishes well under 500 ms.
  EXPECT_FALSE(WaitReply(false, -1, 0x14, sizeof buffer, buffer, received, 1000, 0));
  EXPECT_LT(MillisecondsSince(start), 500.0);
}

TEST(Transport, TcpReplyMatchingAndClosedConnection) {
  sim::Emulator emulator;
  ASSERT_TRUE(emulator.AddBox(sim::MakeBox(Loopback(25), 1)));
  // The box is set to close the connection on request 0x41 instead of answering it.
  emulator.SetFault(Loopback(25), 0x41, {sim::FaultKind::CloseConnection, 0});
  ASSERT_TRUE(emulator.Start());
  int s = -1;
  ASSERT_TRUE(ConnectTcp(s, kCommandPort, Loopback(25), 250));
  const uint8_t identify = 0x13;
  SendTcp(s, &identify, 1);
  uint8_t buffer[256];
  int received = 0;
  // In TCP mode with sender 0, the identify request 0x13 is expected to bring back code 0x14 in 25
  // bytes.
  EXPECT_TRUE(WaitReply(false, s, 0x14, sizeof buffer, buffer, received, 250, 0));
  EXPECT_EQ(received, 25);
  const uint8_t read = 0x41;
  SendTcp(s, &read, 1);  // the box closes instead of answering
  // The closed connection ends the wait false, with nothing received, within the count of 100.
  EXPECT_FALSE(WaitReply(false, s, 0x42, sizeof buffer, buffer, received, 100, 0));
  EXPECT_EQ(received, 0);
  CloseSocket(s);
}

TEST(Transport, SendToAResetConnectionDoesNotRaiseSigpipe) {
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(Loopback(26));
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
  socklen_t len = sizeof sa;
  getsockname(listener, reinterpret_cast<sockaddr*>(&sa), &len);
  listen(listener, 1);
  int s = -1;
  ASSERT_TRUE(ConnectTcp(s, ntohs(sa.sin_port), Loopback(26), 250));
  int peer = accept(listener, nullptr, nullptr);
  // SO_LINGER on with a zero timeout makes close() abort the connection with a reset instead of an
  // orderly shutdown.
  linger reset{1, 0};
  setsockopt(peer, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
  close(peer);  // sends a reset
  pollfd arrived{s, POLLIN, 0};
  // Waiting until the reset is readable on s makes sure the sends below go to a connection that is
  // already reset.
  ASSERT_EQ(poll(&arrived, 1, 2000), 1) << "the reset never arrived";
  const uint8_t data[4] = {1, 2, 3, 4};
  // Two sends are made because the first may still be accepted locally; the test only gets past
  // here if neither raised SIGPIPE, which would end the process.
  long first = SendTcp(s, data, sizeof data);
  long second = SendTcp(s, data, sizeof data);
  EXPECT_TRUE(first == -1 || second == -1);  // still alive to see it
  CloseSocket(s);
  close(listener);
}
