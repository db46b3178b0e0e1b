// The shared UDP port: datagrams handed to the exchange waiting on their
// sender, exchanges with different boxes side by side, with one box in turn.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <condition_variable>
#include <cstdio>
#include <future>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "protocol/commands/udp_commands.h"
#include "protocol/net/box_exchange.h"
#include "protocol/net/transport.h"
#include "protocol/net/udp_demux.h"
#include "protocol/wire/codes.h"
#include "sim/box_emulator.h"
#include "tests/support/bytes.h"

using namespace ostrix;
using ostrix::test::Bytes;
using ostrix::test::Frame;
using ostrix::test::Loopback;
using ostrix::test::SameBytes;

namespace {

// The demultiplexer under test listens here; the boxes on 127.0.20.x.
constexpr uint16_t kTestPort = 61190;
// Each fake box binds this port on its own loopback address, and Ask sends its requests to it.
constexpr uint16_t kBoxPort = 5004;
constexpr uint8_t kReply = 'W';
constexpr int kLongWait = 3000;  // ms: a reply that should come always does long before

// A box played by the test: a UDP socket on address:5004.
class FakeBox {
 public:
  // The socket from OpenUdp is bound by hand to address:5004, so the datagrams this box sends
  // carry that address as their sender, which is what the demultiplexer sorts by.
  explicit FakeBox(uint32_t address) : address_(address) {
    int handle = -1;
    EXPECT_TRUE(OpenUdp(handle, 0, false));
    socket_ = Socket(handle);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(address);
    sa.sin_port = htons(kBoxPort);
    EXPECT_EQ(bind(handle, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
  }
  // The next datagram it receives (empty when none came within kLongWait).
  Bytes Request() {
    Bytes b(512);
    if (!WaitReadable(socket_.get(), kLongWait)) return {};
    const long n = Receive(socket_.get(), b.data(), b.size());
    // A failed Receive gives an empty result rather than a negative size.
    b.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return b;
  }
  // By default sends to Loopback(1) on kTestPort, where the demultiplexer under test receives.
  void Send(const Bytes& datagram, uint16_t port = kTestPort) {
    SendUdp(socket_.get(), Loopback(1), port, datagram.data(), datagram.size());
  }
  uint32_t address() const { return address_; }

 private:
  uint32_t address_;
  Socket socket_;
};

// What one Ask saw: Await's result and the bytes it left in the buffer.
struct Reply {
  bool matched = false;
  Bytes bytes;
};

// One exchange through `demux`: `request` to the box, then its reply.
Reply Ask(UdpDemux& demux, const FakeBox& box, const Bytes& request, int count = kLongWait) {
  // Sent from the demultiplexer's own socket, so the box's reply returns to the shared port and
  // must be handed to this Await by its sender address.
  SendUdp(demux.socket(), box.address(), kBoxPort, request.data(), request.size());
  uint8_t buffer[256];
  int received = 0;
  Reply r;
  r.matched = demux.Await(box.address(), kReply, sizeof buffer, buffer, received, count);
  // A negative received count gives no bytes.
  r.bytes.assign(buffer, buffer + (received > 0 ? received : 0));
  return r;
}

// The demultiplexer opens on kTestPort and listens for boxes A and B; the stray box has no
// listener, so its datagrams have nobody to go to.
class Demux : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(demux_.open());
    ASSERT_TRUE(demux_.Listen(a_.address()));
    ASSERT_TRUE(demux_.Listen(b_.address()));
  }
  UdpDemux demux_{kTestPort};
  FakeBox a_{Loopback(0, 20, 1)}, b_{Loopback(0, 20, 2)}, stray_{Loopback(0, 20, 9)};
};

}  // namespace

TEST_F(Demux, TwoExchangesAtOnceEachGetTheirBoxsReply) {
  auto first = std::async(std::launch::async, [&] { return Ask(demux_, a_, Frame('V', {1})); });
  auto second = std::async(std::launch::async, [&] { return Ask(demux_, b_, Frame('V', {2})); });
  // Both requests must reach their boxes before any reply is sent, so both Awaits are waiting at
  // the same time.
  ASSERT_TRUE(SameBytes(Frame('V', {1}), a_.Request()));
  ASSERT_TRUE(SameBytes(Frame('V', {2}), b_.Request()));
  // Answered in the other order, a stray sender's reply-shaped datagram between.
  b_.Send(Frame(kReply, {0xB0}));
  // Sent between the two replies, this datagram must not be handed to either wait nor keep A's
  // reply after it from arriving.
  stray_.Send(Frame(kReply, {0x99}));
  a_.Send(Frame(kReply, {0xA0}));
  const Reply ra = first.get(), rb = second.get();
  EXPECT_TRUE(ra.matched);
  EXPECT_TRUE(SameBytes(Frame(kReply, {0xA0}), ra.bytes));
  EXPECT_TRUE(rb.matched);
  EXPECT_TRUE(SameBytes(Frame(kReply, {0xB0}), rb.bytes));
}

TEST_F(Demux, ASenderNobodyListensOnIsDropped) {
  // Forget drops A's listener, so A's datagram below arrives with no wait to take it.
  demux_.Forget(a_.address());
  a_.Send(Frame(kReply, {0xA0}));
  stray_.Send(Frame(kReply, {0x99}));
  // Taken in order: once B's datagram is handed over, A's and the stray's
  // were looked at and dropped.
  b_.Send(Frame(kReply, {0xB0}));
  uint8_t buffer[256];
  int received = 0;
  EXPECT_TRUE(demux_.Await(b_.address(), kReply, sizeof buffer, buffer, received, kLongWait));
  ASSERT_TRUE(demux_.Listen(a_.address()));
  // After A is listened for again, nothing of its earlier datagram is left: dropped datagrams are
  // not kept for a later listener.
  EXPECT_FALSE(demux_.Await(a_.address(), kReply, sizeof buffer, buffer, received, 50));
  EXPECT_EQ(received, 0);
  ASSERT_TRUE(demux_.Listen(stray_.address()));
  EXPECT_FALSE(demux_.Await(stray_.address(), kReply, sizeof buffer, buffer, received, 50));
  EXPECT_FALSE(demux_.Listen(a_.address())) << "one listener per sender";
}

TEST_F(Demux, TheFirstDatagramFromTheBoxDecidesAsOnASocketOfItsOwn) {
  // Frame adds five bytes to its payload here, so two payload bytes give 7. An eight-byte buffer
  // cuts the eleven-byte frame to 8 yet still matches. Three bytes without the frame mark do not
  // match.
  struct {
    const char* what;
    Bytes sent;
    bool matched;
    size_t received;  // bytes taken, at most the buffer's 8
  } cases[] = {
      {"the reply", Frame(kReply, {1, 2}), true, 7},
      {"another code", Frame('2', {1, 2}), false, 7},
      {"longer than the buffer", Frame(kReply, {1, 2, 3, 4, 5, 6}), true, 8},
      {"no frame mark", Bytes{kReply, 0, 0}, false, 3},
  };
  for (const auto& c : cases) {
    a_.Send(c.sent);
    // Only the first datagram decides the wait; the second stays queued and is what the next Await
    // returns, whatever the first was.
    a_.Send(Frame(kReply, {0xEE}));  // after the first: left for the next wait
    uint8_t buffer[8];
    int received = 0;
    EXPECT_EQ(demux_.Await(a_.address(), kReply, sizeof buffer, buffer, received, kLongWait),
              c.matched)
        << c.what;
    EXPECT_EQ(received, static_cast<int>(c.received)) << c.what;
    EXPECT_TRUE(demux_.Await(a_.address(), kReply, sizeof buffer, buffer, received, kLongWait));
    EXPECT_TRUE(SameBytes(Frame(kReply, {0xEE}), Bytes(buffer, buffer + received))) << c.what;
  }
}

TEST_F(Demux, ATimeoutOnOneBoxDoesNotHoldUpAnother) {
  // A never answers; its wait is long, and B's exchanges run meanwhile.
  std::atomic<bool> aDone{false};
  auto silent = std::async(std::launch::async, [&] {
    // A's wait has a count of 2500, and B's three exchanges must all finish while it runs.
    Reply r = Ask(demux_, a_, Frame('V', {1}), 2500);
    aDone = true;
    return r;
  });
  // A's request has reached its box, so A's wait has started before B's first exchange.
  ASSERT_FALSE(a_.Request().empty());
  for (uint8_t i = 0; i < 3; ++i) {
    // Plays B for round i: it checks the request and then answers it. The get() below waits for it
    // before i changes.
    auto answer = std::async(std::launch::async, [&] {
      ASSERT_TRUE(SameBytes(Frame('V', {i}), b_.Request()));
      b_.Send(Frame(kReply, {i}));
    });
    const Reply r = Ask(demux_, b_, Frame('V', {i}));
    answer.get();
    EXPECT_TRUE(r.matched);
    EXPECT_TRUE(SameBytes(Frame(kReply, {i}), r.bytes));
  }
  EXPECT_FALSE(aDone) << "B's three exchanges waited for A's timeout";
  const Reply r = silent.get();
  EXPECT_FALSE(r.matched);
  EXPECT_TRUE(r.bytes.empty());
}

// Through UdpExchange on the command port, against emulated boxes.
class SharedCommandPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (uint8_t n : {11, 12}) ASSERT_TRUE(emulator_.AddBox(sim::MakeBox(Loopback(0, 20, n), 2)));
    ASSERT_TRUE(emulator_.Start());
  }
  // Reads the box's MIDI parameters inside UdpExchange; the only result is whether the exchange
  // came back Ok.
  static bool ReadMidi(uint32_t box, unsigned replyTime) {
    UDPMIDIParameters p;
    return UdpExchange(
               box, [&](int s) { return ReadMIDIParameters(s, p, box, replyTime, true); }, "failed")
        .Ok();
  }
  sim::Emulator emulator_;
  const uint32_t slow_ = Loopback(0, 20, 11), quick_ = Loopback(0, 20, 12);
};

TEST_F(SharedCommandPortTest, ExchangesWithTwoBoxesRunSideBySide) {
  // The slow box answers its first request 600 ms late, within the reply time.
  emulator_.SetFault(slow_, kUdpReadConfig, {sim::FaultKind::Delay, 600});
  std::atomic<bool> slowDone{false};
  auto slow = std::async(std::launch::async, [&] {
    const bool read = ReadMidi(slow_, 1000);
    slowDone = true;
    return read;
  });
  // Waits until the emulator has seen the slow box's request, so the quick read below starts while
  // the slow exchange is in its delay.
  ASSERT_TRUE(emulator_.WaitForRequests(1, kLongWait));
  EXPECT_TRUE(ReadMidi(quick_, 1000));
  EXPECT_FALSE(slowDone) << "the quick box's exchange waited for the slow one";
  EXPECT_TRUE(slow.get());
}

TEST_F(SharedCommandPortTest, ExchangesWithOneBoxTakeTurns) {
  std::mutex m;
  std::condition_variable changed;
  bool firstInside = false, release = false, secondInside = false;
  // The first exchange with the slow box signals that it is inside, then holds there until release
  // is set.
  auto first = std::async(std::launch::async, [&] {
    return UdpExchange(
        slow_,
        [&](int) {
          std::unique_lock<std::mutex> lock(m);
          firstInside = true;
          changed.notify_all();
          changed.wait(lock, [&] { return release; });
          return kOk;
        },
        "failed");
  });
  {
    std::unique_lock<std::mutex> lock(m);
    ASSERT_TRUE(
        changed.wait_for(lock, std::chrono::milliseconds(kLongWait), [&] { return firstInside; }));
  }
  // A second exchange with the same box, started while the first is held.
  auto second = std::async(std::launch::async, [&] {
    return UdpExchange(
        slow_,
        [&](int) {
          std::lock_guard<std::mutex> lock(m);
          secondInside = true;
          changed.notify_all();
          return kOk;
        },
        "failed");
  });
  // Another box meanwhile: not held up.
  EXPECT_TRUE(ReadMidi(quick_, 250));
  {
    std::unique_lock<std::mutex> lock(m);
    // For 200 ms the second exchange must not have entered. After release, both finish Ok and the
    // second has run.
    EXPECT_FALSE(changed.wait_for(lock, std::chrono::milliseconds(200), [&] {
      return secondInside;
    })) << "the second exchange with the box ran inside the first";
    release = true;
    changed.notify_all();
  }
  EXPECT_TRUE(first.get().Ok());
  EXPECT_TRUE(second.get().Ok());
  EXPECT_TRUE(secondInside);
}

// What a command's code comes to through UdpExchange: the cause the command's
// family gives it, with the exchange's text.
TEST_F(SharedCommandPortTest, ACommandsCodeBecomesItsCauseWithTheExchangesText) {
  // The write names are 16 and 17 characters long; only the 17-character one, with no fault set,
  // is expected to give NameTooLong.
  struct Case {
    const char* what;
    uint8_t silent;  // the request the box leaves unanswered (0: none)
    bool write;
    const char* name;
    Cause cause;
  } cases[] = {
      {"read", 0, false, "", Cause::None},
      {"read, no config reply", kUdpReadConfig, false, "", Cause::FirstExchangeFailed},
      {"read, no name reply", kUdpReadName, false, "", Cause::NameExchangeFailed},
      {"write", 0, true, "sixteen chars ok", Cause::None},
      {"write, no config ack", kUdpWriteConfig, true, "x", Cause::FirstExchangeFailed},
      {"write, no name ack", kUdpWriteName, true, "x", Cause::NameExchangeFailed},
      {"write, name of 17", 0, true, "seventeen chars!!", Cause::NameTooLong},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Faults from the previous case are cleared, so each case has at most the one silent request
    // it names.
    emulator_.ClearFaults(quick_);
    if (c.silent) emulator_.SetFault(quick_, c.silent, {sim::FaultKind::NoAnswer, 0});
    UDPMIDIParameters p;
    std::snprintf(p.name, sizeof p.name, "%s", c.name);
    // Writes also pass CommandCodes::UdpConfigWrite to UdpExchange, while reads pass only the
    // text.
    const Outcome o =
        c.write ? UdpExchange(
                      quick_, [&](int s) { return WriteMIDIParameters(s, p, quick_, 200, true); },
                      "write failed", CommandCodes::UdpConfigWrite)
                : UdpExchange(
                      quick_, [&](int s) { return ReadMIDIParameters(s, p, quick_, 200, true); },
                      "read failed");
    EXPECT_EQ(int(o.cause), int(c.cause));
    // On success the text is empty; otherwise it is the text given to UdpExchange.
    EXPECT_EQ(o.text, c.cause == Cause::None ? "" : c.write ? "write failed" : "read failed");
  }
}
