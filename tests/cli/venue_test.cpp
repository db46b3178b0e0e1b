// A large venue in one command: 1,000 emulated boxes on four /24s
// (127.0.4.0/22, two partner masters and four silent addresses per /24),
// found by one scan, probed in waves within the bound on unanswered
// addresses, and found whole under a low limit of open files.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "protocol/commands/discovery.h"
#include "protocol/net/transport.h"
#include "protocol/wire/codes.h"
#include "sim/box_emulator.h"
#include "tests/cli/run_ostrixctl.h"
#include "tests/support/bytes.h"

namespace ostrix::test {
namespace {

constexpr unsigned kFirstSubnet = 4, kSubnets = 4;
constexpr unsigned kBoxesPerSubnet = 250;  // .1 to .250; .251 to .254 silent
// One emulator thread serves all 1,000 boxes and shares the machine with the
// program under test: a reply time of 1 s keeps a loaded machine from costing
// boxes their answers.  Speed is the venue benchmark's (bench/venue_bench.sh).
constexpr unsigned kReplyTime = 1000;

uint32_t VenueAddress(unsigned subnet, unsigned host) {
  return Loopback(0, static_cast<uint8_t>(kFirstSubnet + subnet), static_cast<uint8_t>(host));
}

// Every address of 127.0.4.0/22 but .0 and .255, as a RANGE of it gives.
std::vector<uint32_t> VenueRange() {
  std::vector<uint32_t> addresses;
  for (unsigned s = 0; s < kSubnets; ++s) {
    for (unsigned h = 1; h <= 254; ++h) addresses.push_back(VenueAddress(s, h));
  }
  return addresses;
}

std::string Dotted(uint32_t a) {
  return std::to_string(a >> 24) + "." + std::to_string(a >> 16 & 0xFF) + "." +
         std::to_string(a >> 8 & 0xFF) + "." + std::to_string(a & 0xFF);
}

class Venue : public ::testing::Test {
 protected:
  // The boxes of every kind in turn, a UDP-only timecode box among them, and
  // the partner masters on .249 and .250 of each /24.
  static void SetUpTestSuite() {
    static const uint8_t kKinds[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 17, 18, 19, 20, 21, 22, 23, 4};
    emulator_ = new sim::Emulator;
    for (unsigned s = 0; s < kSubnets; ++s) {
      for (unsigned h = 1; h <= kBoxesPerSubnet; ++h) {
        const size_t kind = (s * kBoxesPerSubnet + h) % std::size(kKinds);
        sim::BoxState box = sim::MakeBox(VenueAddress(s, h), h >= 249 ? 13 : kKinds[kind]);
        box.tcp = h >= 249 || kind != std::size(kKinds) - 1;
        box.animate = false;
        ASSERT_TRUE(emulator_->AddBox(box)) << Dotted(box.address);
      }
      for (unsigned h = kBoxesPerSubnet + 1; h <= 254; ++h) {
        ASSERT_TRUE(emulator_->AddBox(sim::SilentBox(VenueAddress(s, h))));
      }
    }
    ASSERT_TRUE(emulator_->Start());
  }
  static void TearDownTestSuite() {
    delete emulator_;
    emulator_ = nullptr;
  }

  // The addresses of a `scan --json` run's boxes.
  static std::set<std::string> Found(const Outcome& run) {
    std::set<std::string> found;
    const auto list = run.Json();
    if (!list.is_array()) return found;
    for (const auto& box : list) found.insert(box["address"].get<std::string>());
    return found;
  }

  static std::set<std::string> Expected() {
    std::set<std::string> expected;
    for (unsigned s = 0; s < kSubnets; ++s) {
      for (unsigned h = 1; h <= kBoxesPerSubnet; ++h) expected.insert(Dotted(VenueAddress(s, h)));
    }
    return expected;
  }

  // The boxes of the venue that `found` lacks, and what it holds besides.
  static std::string Difference(const std::set<std::string>& found) {
    std::string text;
    for (const std::string& a : Expected()) {
      if (!found.count(a)) text += " missing " + a;
    }
    const std::set<std::string> expected = Expected();
    for (const std::string& a : found) {
      if (!expected.count(a)) text += " extra " + a;
    }
    return text;
  }

  static sim::Emulator* emulator_;
};

sim::Emulator* Venue::emulator_ = nullptr;

TEST_F(Venue, OneScanFindsEveryBoxOfFourSubnets) {
  const Outcome run =
      RunOstrixctl({"scan", "127.0.4.0/22", "--json", "--reply-time", std::to_string(kReplyTime)});
  ASSERT_EQ(run.exitCode, 0) << Describe(run);
  EXPECT_EQ(Difference(Found(run)), "");
  // The partner masters of all four /24s, in the one run.
  size_t masters = 0;
  for (const auto& box : run.Json()) masters += box["type"].get<int>() == 13;
  EXPECT_EQ(masters, 2 * kSubnets);
}

// The engine counts the addresses probed and not yet answered: never more
// than the bound, and the bound reached (the range is larger), whatever it is.
TEST_F(Venue, WavesNeverHoldMoreUnansweredAddressesThanTheBound) {
  for (int bound : {kDefaultMaxPending, 64, 7}) {
    SCOPED_TRACE("bound " + std::to_string(bound));
    DiscoveryOptions options;
    options.replyTime = kReplyTime;
    options.maxInFlight = bound;
    const DiscoveryResult result = DiscoverBoxes(VenueRange(), options);
    EXPECT_EQ(result.peakPending, static_cast<size_t>(bound));
    EXPECT_EQ(result.notProbed, 0u);
    std::set<std::string> found;
    for (const BoxRecord& box : result.boxes) found.insert(Dotted(box.probedAddress));
    EXPECT_EQ(Difference(found), "");
  }
}

// Boxes whose identity reply comes after the reply time are given up; every
// other box keeps its result, however many answer at once.
TEST_F(Venue, LateBoxesCostNoOtherBoxItsResult) {
  const uint32_t late[] = {VenueAddress(0, 3), VenueAddress(2, 100), VenueAddress(3, 249)};
  for (uint32_t a : late)
    emulator_->SetFault(a, kIdentifyRequest, {sim::FaultKind::Delay, 3 * kReplyTime / 2});
  DiscoveryOptions options;
  options.replyTime = kReplyTime;
  const DiscoveryResult result = DiscoverBoxes(VenueRange(), options);
  for (uint32_t a : late) emulator_->ClearFaults(a);
  std::set<std::string> expected = Expected();
  for (uint32_t a : late) expected.erase(Dotted(a));
  std::set<std::string> found;
  for (const BoxRecord& box : result.boxes) found.insert(Dotted(box.probedAddress));
  EXPECT_EQ(found, expected);
}

// With 40 open files at most (so about 20 sockets for the probes), the scan
// waits for sockets to close and finds every box, more slowly.
TEST_F(Venue, LowDescriptorLimitFindsEveryBoxMoreSlowly) {
  const Outcome run =
      RunProgram("/bin/sh",
                 {"-c", "ulimit -n 40 && exec \"$0\" scan 127.0.4.0/22 --json --reply-time 1000",
                  OSTRIXCTL_PATH},
                 "", 240);
  ASSERT_EQ(run.exitCode, 0) << Describe(run);
  EXPECT_EQ(Difference(Found(run)), "") << run.err;
  EXPECT_EQ(run.err.find("not looked at"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace ostrix::test
