// Concurrent discovery of an address range against emulated boxes: every
// record and every request must be what identifying the addresses one by
// one gives.
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <map>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "protocol/commands/discovery.h"
#include "protocol/net/transport.h"
#include "protocol/wire/bytes.h"
#include "sim/box_emulator.h"
#include "tests/protocol/same_record.h"
#include "tests/support/bytes.h"

using namespace ostrix;
using ostrix::test::SameRecord;
using sim::Fault;
using sim::FaultKind;

namespace {

constexpr uint32_t At(unsigned n) { return ostrix::test::Loopback(0, 12, static_cast<uint8_t>(n)); }
constexpr unsigned kReplyTime = 100;
// Hang guard of one discovery: the type-13 pause and many reply times.
constexpr auto kGuard = std::chrono::milliseconds(kMasterPauseMs + 30 * kReplyTime);

// What a box received, without the client's ephemeral TCP port.
std::string Exchanges(const std::vector<sim::Request>& requests) {
  std::ostringstream out;
  for (const auto& q : requests) {
    out << (q.transport == sim::Transport::Tcp ? "tcp" : "udp") << ":" << q.localPort;
    if (q.transport == sim::Transport::Udp) out << "<" << q.fromPort;
    for (uint8_t b : q.bytes) out << " " << +b;
    out << "\n";
  }
  return out.str();
}

size_t OpenDescriptors() {
  size_t n = 0;
  if (DIR* d = opendir("/proc/self/fd")) {
    while (readdir(d)) ++n;
    closedir(d);
  }
  return n;
}

class Discovery : public ::testing::Test {
 protected:
  void Serve(const sim::BoxState& box) { ASSERT_TRUE(emulator_.AddBox(box)) << box.address; }
  void Start() { ASSERT_TRUE(emulator_.Start()); }

  // DiscoverBoxes under a watchdog that cancels it after the hang guard.
  DiscoveryResult Discover(uint32_t first, uint32_t last, DiscoveryOptions options,
                           std::vector<BoxRecord>* reported = nullptr) {
    options.replyTime = kReplyTime;
    std::atomic<bool> cancel{false};
    std::promise<void> done;
    std::thread watchdog([&cancel, finished = done.get_future()] {
      if (finished.wait_for(kGuard) != std::future_status::ready) cancel = true;
    });
    DiscoveryResult result = DiscoverBoxes(
        first, last, options,
        [reported](const BoxRecord& r) {
          if (reported) reported->push_back(r);
        },
        &cancel);
    done.set_value();
    watchdog.join();
    EXPECT_FALSE(result.cancelled) << "discovery hung";
    return result;
  }

  // Discovers [first, last] with each bound of addresses in flight, then
  // identifies every address one by one: the same boxes, records and requests.
  void ExpectSameAsOneByOne(uint32_t first, uint32_t last, std::vector<int> maxInFlight) {
    struct Run {
      DiscoveryResult result;
      std::vector<BoxRecord> reported;
      std::map<uint32_t, std::string> exchanges;
    };
    std::vector<Run> runs(maxInFlight.size());
    for (size_t i = 0; i < runs.size(); ++i) {
      emulator_.ClearRequests();
      DiscoveryOptions options;
      options.maxInFlight = maxInFlight[i];
      runs[i].result = Discover(first, last, options, &runs[i].reported);
      EXPECT_TRUE(runs[i].result.udpAvailable);
      for (uint32_t a = first; a <= last; ++a)
        runs[i].exchanges[a] = Exchanges(emulator_.RequestsTo(a));
    }

    std::vector<BoxRecord> expected;
    std::map<uint32_t, std::string> exchanges;
    for (uint32_t a = first; a <= last; ++a) {
      emulator_.ClearRequests();
      BoxRecord r;
      IdentifyBox(r, a, kReplyTime);
      if (r.answered == 1) expected.push_back(r);
      exchanges[a] = Exchanges(emulator_.RequestsTo(a));
    }
    for (size_t i = 0; i < runs.size(); ++i) {
      SCOPED_TRACE("at most " + std::to_string(maxInFlight[i]) + " in flight");
      const Run& run = runs[i];
      for (uint32_t a = first; a <= last; ++a)
        EXPECT_EQ(run.exchanges.at(a), exchanges[a]) << std::hex << a;
      ASSERT_EQ(run.result.boxes.size(), expected.size());
      for (size_t k = 0; k < expected.size(); ++k)
        EXPECT_TRUE(SameRecord(run.result.boxes[k], expected[k]));
      // Each box reported once, as its record was complete.
      ASSERT_EQ(run.reported.size(), expected.size());
      std::map<uint32_t, BoxRecord> byAddress;
      for (const auto& r : run.reported) byAddress[r.probedAddress] = r;
      for (const auto& r : expected) EXPECT_TRUE(SameRecord(byAddress[r.probedAddress], r));
    }
  }

  sim::Emulator emulator_;
};

}  // namespace

// The demo set (every type, a box without application information, a
// UDP-only box, the type-13 master block) among silent addresses and
// addresses where nothing listens.
TEST_F(Discovery, FindsWhatIdentifyingOneByOneFinds) {
  for (sim::BoxState box : sim::DemoBoxes()) {
    box.address = At(10 + (box.address & 0xFF) - 100);  // 127.0.12.10 upward
    Serve(box);
  }
  for (unsigned n = 40; n < 50; ++n) Serve(sim::SilentBox(At(n)));
  Start();
  ExpectSameAsOneByOne(At(5), At(55), {256, 3});
  // The UDP-only box of the set was reached on port 5004.
  DiscoveryResult result = Discover(At(29), At(29), {});
  ASSERT_EQ(result.boxes.size(), 1u);
  EXPECT_EQ(result.boxes[0].viaUdp, 1);
  EXPECT_EQ(result.boxes[0].usePort5004, 1);
}

TEST_F(Discovery, FaultyBoxesGiveWhatIdentifyGives) {
  struct Case {
    const char* what;
    uint8_t type;
    bool tcp;
    uint8_t code;
    Fault fault;
  } cases[] = {
      {"no application information (TCP)", 6, true, 0x15, {FaultKind::NoAnswer, 0}},
      {"no application information (UDP)", 4, false, 0x15, {FaultKind::NoAnswer, 0}},
      {"identity answered with another code", 1, true, 0x13, {FaultKind::WrongCode, 0}},
      {"identity cut to 10 bytes", 1, true, 0x13, {FaultKind::Truncated, 10}},
      {"connection closed instead of the identity", 1, true, 0x13, {FaultKind::CloseConnection, 0}},
      {"stray TCP bytes before the application information",
       6,
       true,
       0x15,
       {FaultKind::StrayFirst, 0}},
      {"stray datagram before the application information",
       4,
       false,
       0x15,
       {FaultKind::StrayFirst, 0}},
      {"identity from another sender", 2, false, 0x13, {FaultKind::OtherSender, 0}},
      {"application information from another sender", 2, false, 0x15, {FaultKind::OtherSender, 0}},
      {"application information late", 20, true, 0x15, {FaultKind::Delay, 3 * kReplyTime}},
      {"application information a little late",
       23,
       false,
       0x15,
       {FaultKind::Delay, kReplyTime / 5}},
      {"type 13 without its master block (TCP)", 13, true, 0x71, {FaultKind::NoAnswer, 0}},
      {"type 13 master block with another code (UDP)", 13, false, 0x71, {FaultKind::WrongCode, 0}},
      {"type 13 over UDP", 13, false, 0x00, {}},
  };
  unsigned n = 60;
  for (const Case& c : cases) {
    sim::BoxState box = sim::MakeBox(At(n++), c.type);
    box.tcp = c.tcp;
    if (c.fault.kind != FaultKind::None) box.faults[c.code] = c.fault;
    Serve(box);
  }
  Start();
  ExpectSameAsOneByOne(At(60), At(n - 1), {256});
}

TEST_F(Discovery, WithoutTheLocalUdpPortOnlyTcpBoxesAreFound) {
  Serve(sim::MakeBox(At(100), 1));
  sim::BoxState udpOnly = sim::MakeBox(At(101), 2);
  udpOnly.tcp = false;
  Serve(udpOnly);
  Start();
  int taken = -1;
  ASSERT_TRUE(OpenUdp(taken, kCommandPort, false));
  DiscoveryResult result = Discover(At(100), At(101), {});
  CloseSocket(taken);
  EXPECT_FALSE(result.udpAvailable);
  ASSERT_EQ(result.boxes.size(), 1u);
  EXPECT_EQ(result.boxes[0].probedAddress, At(100));
}

// Without the application information (a watch round): one identity request
// per box, on the channel it answers on, and the box is found on its
// identity reply, its type unknown; a box that would never answer the
// application information is not asked it.
TEST_F(Discovery, IdentityAloneAsksNothingMore) {
  sim::BoxState slow = sim::MakeBox(At(110), 1);
  slow.faults[kAppInfoRequest] = Fault{FaultKind::NoAnswer, 0};
  Serve(slow);
  sim::BoxState udpOnly = sim::MakeBox(At(111), 4);
  udpOnly.tcp = false;
  Serve(udpOnly);
  Start();
  DiscoveryOptions options;
  options.askAppInfo = false;
  DiscoveryResult result = Discover(At(110), At(111), options);
  ASSERT_EQ(result.boxes.size(), 2u);
  for (const BoxRecord& r : result.boxes) {
    EXPECT_EQ(r.answered, 1);
    EXPECT_EQ(r.appType, 0);
    EXPECT_EQ(emulator_.RequestsTo(r.probedAddress).size(), 1u) << std::hex << r.probedAddress;
  }
  EXPECT_EQ(Exchanges(emulator_.RequestsTo(At(110))), "tcp:61166 19\n");
  EXPECT_EQ(result.boxes[1].viaUdp, 1);
}

TEST_F(Discovery, CancelReturnsPromptlyAndClosesEverything) {
  for (unsigned n = 110; n < 200; ++n) Serve(sim::SilentBox(At(n)));
  Serve(sim::MakeBox(At(200), 13));  // would hold the discovery for 2 s
  Start();
  const size_t before = OpenDescriptors();

  std::atomic<bool> cancel{true};
  DiscoveryResult result = DiscoverBoxes(At(110), At(200), {}, {}, &cancel);
  EXPECT_TRUE(result.cancelled);
  EXPECT_TRUE(result.boxes.empty());
  EXPECT_TRUE(emulator_.Requests().empty());

  cancel = false;
  DiscoveryOptions options;
  options.replyTime = kReplyTime;
  auto running = std::async(std::launch::async,
                            [&] { return DiscoverBoxes(At(110), At(200), options, {}, &cancel); });
  // Cancel while the type-13 box waits out its pause and the silent ones
  // hold their connections.
  ASSERT_TRUE(emulator_.WaitForRequests(93, static_cast<int>(kGuard.count())));
  cancel = true;
  ASSERT_EQ(running.wait_for(std::chrono::milliseconds(5 * kReplyTime)), std::future_status::ready)
      << "cancel not seen";
  result = running.get();
  EXPECT_TRUE(result.cancelled);
  // The emulator closes its side of each connection as it sees ours go.
  size_t after = OpenDescriptors();
  for (auto start = std::chrono::steady_clock::now();
       after != before && std::chrono::steady_clock::now() - start < kGuard;
       after = OpenDescriptors()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(after, before);
  int probe = -1;
  EXPECT_TRUE(OpenUdp(probe, kCommandPort, false)) << "the local UDP port is still held";
  CloseSocket(probe);
}

TEST_F(Discovery, EmptyAndSingleAddressRanges) {
  Serve(sim::MakeBox(At(210), 5));
  Start();
  EXPECT_TRUE(Discover(At(211), At(210), {}).boxes.empty());
  DiscoveryResult one = Discover(At(210), At(210), {});
  ASSERT_EQ(one.boxes.size(), 1u);
  EXPECT_EQ(one.boxes[0].appType, 5);
}
