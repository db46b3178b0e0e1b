// ostrixctl flash over UDP through a link that loses datagrams.  The test
// moves itself into a network namespace of its own before anything else
// runs (root only): its loopback, its UDP port 61166 and its nftables rules
// are nobody else's.  An nftables rule drops datagrams to and from the boot
// loader's port at random, or all of them.  Where namespaces or nftables are
// refused, every test is skipped (failed with OSTRIX_REQUIRE_ISOLATION=1) and
// says what was refused: tests/support/isolation.h.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/resource.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "protocol/wire/codes.h"
#include "sim/box_emulator.h"
#include "tests/cli/run_ostrixctl.h"
#include "tests/firmware/boot_loader_fixture.h"
#include "tests/firmware/test_files.h"
#include "tests/support/bytes.h"
#include "tests/support/isolation.h"

using namespace ostrix;
using ostrix::test::Bytes;
using ostrix::test::Loopback;

namespace {

constexpr uint32_t kBootAddress = Loopback(0, 18, 1);
constexpr uint16_t kBootPort = 61173;  // ostrixctl itself binds UDP 61166
const std::string kEndpoint = "127.0.18.1:61173";
// The shortest reply time ostrixctl takes: a resent block's duplicate
// acknowledgement is waited out for up to one reply time.
constexpr int kReplyMs = 250;
constexpr int kResends = 5;

std::string gWhyNot;  // what was refused; empty when isolated

bool Shell(const std::string& command) { return std::system(command.c_str()) == 0; }

// The boot loader's port in the input hook (datagrams both ways cross it
// once on loopback); `rules` are the statements that follow the table.
bool Filter(const std::vector<std::string>& rules) {
  if (!Shell("nft add table inet ostrixloss && nft flush table inet ostrixloss && "
             "nft add chain inet ostrixloss in '{ type filter hook input priority 0; }'"))
    return false;
  for (const std::string& rule : rules)
    if (!Shell("nft add rule inet ostrixloss in '" + rule + "'")) return false;
  return true;
}

const std::string kToBoot = "udp dport " + std::to_string(kBootPort);
const std::string kFromBoot = "udp sport " + std::to_string(kBootPort);
// The request or reply code: the byte after the UDP header and FF FF 45 44.
const std::string kCode = "@th,96,8";

class LossyLink : public ::testing::Test {
 protected:
  void SetUp() override {
    OSTRIX_NEEDS(gWhyNot);
    ASSERT_TRUE(test::StartBootLoaderOver(true, emulator, kBootAddress, kBootPort));
    path = folder.Write("new.ox5", file);
  }
  void TearDown() override {
    if (gWhyNot.empty()) Shell("nft delete table inet ostrixloss 2>/dev/null");
  }
  test::Outcome Flash() { return Flash(path); }
  test::Outcome Flash(const std::string& image) {
    emulator.ClearRequests();
    return test::RunOstrixctl({"flash", image, "--bootloader", kEndpoint, "--yes", "--json",
                               "--reply-time", std::to_string(kReplyMs)});
  }
  // (code, offset) of every transfer request that reached the boot loader.
  std::vector<std::pair<uint8_t, uint32_t>> Received() {
    std::vector<std::pair<uint8_t, uint32_t>> out;
    for (const Bytes& r : test::BootRequests(emulator, kBootAddress)) {
      if (r[0] == kBootDiscoverCode) continue;
      const uint32_t offset =
          r.size() >= 5 ? (uint32_t(r[1]) << 24) | (r[2] << 16) | (r[3] << 8) | r[4] : 0;
      out.emplace_back(r[0], offset);
    }
    return out;
  }

  sim::Emulator emulator;
  test::ScratchFolder folder;
  const Bytes file = test::Pattern(131072, 11);  // 512 blocks
  std::string path;
};

// 5 % of the datagrams lost each way, at random: every transfer ends byte
// for byte and started.  The discovery probe and its answer, and the start
// command, pass untouched: they are no part of the resend rule (nothing
// acknowledges the start command).
TEST_F(LossyLink, FivePercentLostEachWay) {
  ASSERT_TRUE(Filter({kToBoot + " " + kCode + " != { 0x04, 0x08 } numgen random mod 100 < 5 drop",
                      kFromBoot + " " + kCode + " != 0x05 numgen random mod 100 < 5 drop"}));
  // 32 KiB (128 blocks) a run keeps twenty runs within a few minutes on a
  // slow machine; each block faces the same loss whatever the image's size.
  const Bytes image = test::Pattern(32768, 12);
  const std::string imagePath = folder.Write("lossy.ox5", image);
  constexpr int kRuns = 20;
  int done = 0;
  long resends = 0;
  const auto begin = std::chrono::steady_clock::now();
  for (int run = 0; run < kRuns; ++run) {
    SCOPED_TRACE("run " + std::to_string(run + 1));
    const test::Outcome outcome = Flash(imagePath);
    const auto state = emulator.BootLoader();
    const bool exact = state.Image() == image;
    EXPECT_EQ(outcome.exitCode, 0) << test::Describe(outcome);
    EXPECT_TRUE(exact) << "image differs";
    EXPECT_TRUE(state.started);
    if (outcome.exitCode == 0 && exact && state.started) ++done;
    const size_t at = outcome.out.find("\"resends\":");
    if (at != std::string::npos) resends += std::atol(outcome.out.c_str() + at + 10);
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  std::cout << done << " of " << kRuns << " transfers of 32 KiB byte-exact and started in "
            << seconds << " s (" << seconds / kRuns << " s each, " << resends
            << " resends in all)\n";
  EXPECT_EQ(done, kRuns);
}

// Every datagram of the transfer lost, or every block acknowledgement: the
// request goes six times, then ostrixctl gives up with exit 4 within six
// reply times, and no start command goes.
TEST_F(LossyLink, EverythingLostGivesUp) {
  struct Case {
    const char* name;
    std::vector<std::string> rules;
    std::string text;
    std::vector<std::pair<uint8_t, uint32_t>> received;
  } cases[] = {
      {"every datagram after discovery",
       {kToBoot + " " + kCode + " != 0x04 drop", kFromBoot + " " + kCode + " != 0x05 drop"},
       "ostrixctl: Communication occured with the Ostrix while trying to upload the firmware\n",
       {}},
      {"every block acknowledgement",
       {kFromBoot + " " + kCode + " 0x23 drop"},
       "(block #1 at offset 0 was not acknowledged; 0 of 512 blocks written)",
       {{kBootLengthCode, 131072}}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.received.empty()) c.received.insert(c.received.end(), 1 + kResends, {kBootBlockCode, 0});
    ASSERT_TRUE(Filter(c.rules));
    const auto begin = std::chrono::steady_clock::now();
    const test::Outcome outcome = Flash();
    const auto took = std::chrono::steady_clock::now() - begin;
    EXPECT_EQ(outcome.exitCode, 4) << test::Describe(outcome);
    EXPECT_NE(outcome.err.find(c.text), std::string::npos) << outcome.err;
    // Discovery (a reply time at most), then six waits of at most one reply
    // time each; a second of room for the start-up of a slow machine.
    EXPECT_LT(took, std::chrono::milliseconds((2 + kResends) * kReplyMs + 1000));
    EXPECT_EQ(Received(), c.received);
    EXPECT_FALSE(emulator.BootLoader().started);
  }
}

}  // namespace

// Into a network namespace of our own before any thread starts; a link of
// our own needs its loopback up.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // The resend waits are tens of milliseconds: ahead of the builds and tests
  // the test command runs beside it, so that a starved emulator thread or
  // ostrixctl is not taken for lost datagrams.  Where not allowed, it runs as it is.
  (void)setpriority(PRIO_PROCESS, 0, -5);
  gWhyNot = test::EnterOwnNetwork();
  if (gWhyNot.empty()) gWhyNot = test::NftablesRefusal();
  return test::ExitCode(RUN_ALL_TESTS());
}
