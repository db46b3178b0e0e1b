// Whole transfers over the boot-loader link against the emulated boot
// loader: the image arrives byte for byte over both transports, nothing
// goes past an unacknowledged block, a stop ends the transfer between
// blocks, and a paced transfer keeps its period.  With resends: a lost block
// is sent again over UDP (never over TCP), a late acknowledgement is not
// taken for the next block, and the waits before a resend follow the round
// trips.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "protocol/boot/boot_loader.h"
#include "protocol/boot/boot_loader_resend.h"
#include "protocol/boot/firmware_image.h"
#include "protocol/boot/firmware_transfer.h"
#include "protocol/net/transport.h"
#include "sim/box_emulator.h"
#include "tests/firmware/boot_loader_fixture.h"
#include "tests/firmware/test_files.h"
#include "tests/support/bytes.h"

using namespace ostrix;
using ostrix::test::Bytes;
using ostrix::test::Loopback;

namespace {

constexpr uint32_t kBootAddress = Loopback(0, 16, 1);
// Over TCP the boot loader answers on the command port; its UDP socket sits
// on another port, since the link itself binds local UDP port 61166.
constexpr uint16_t kTcpPort = 61166;
constexpr uint16_t kUdpPort = 61171;

struct Transport {
  const char* name;
  bool udp;
};
const Transport kTransports[] = {{"udp", true}, {"tcp", false}};

class Transfer : public ::testing::Test {
 protected:
  // Starts the boot loader for one transport, discovers it and clears the
  // request log.
  void Connect(bool udp, const std::function<void(sim::BootLoaderConfig&)>& adjust = nullptr) {
    emulator.Stop();
    const uint16_t port = udp ? kUdpPort : kTcpPort;
    ASSERT_TRUE(test::StartBootLoaderOver(udp, emulator, kBootAddress, port, adjust));
    link = std::make_unique<BootLoaderLink>(kBootAddress, port);
    // The program's own reply count: the emulator may answer late on a loaded machine.
    link->SetTiming(kBootReplyCount, 0);
    BootLoaderInfo info;
    ASSERT_EQ(link->BootDiscover(info), BootDiscoverResult::Found);
    ASSERT_EQ(link->ViaUdp(), udp);
    emulator.ClearRequests();
  }
  void Load(size_t size) {
    file = test::Pattern(size, 9);
    ASSERT_EQ(LoadFirmwareImage(*image, folder.Write("fw.ox5", file)), static_cast<int32_t>(size));
  }
  // (code, offset) of every request that reached the boot loader.
  std::vector<std::pair<uint8_t, uint32_t>> Received() {
    std::vector<std::pair<uint8_t, uint32_t>> out;
    for (const Bytes& p : test::BootRequests(emulator, kBootAddress)) {
      const uint32_t offset =
          p.size() >= 5 ? (uint32_t(p[1]) << 24) | (p[2] << 16) | (p[3] << 8) | p[4] : 0;
      out.emplace_back(p[0], offset);
    }
    return out;
  }

  sim::Emulator emulator;
  std::unique_ptr<BootLoaderLink> link;
  test::ScratchFolder folder;
  std::unique_ptr<FirmwareImage> image = std::make_unique<FirmwareImage>();
  Bytes file;
  std::vector<TransferProgress> seen;
  TransferOptions options{false, [this](const TransferProgress& p) { seen.push_back(p); }, nullptr};
};

TEST_F(Transfer, ImageArrivesByteForByte) {
  for (const auto& t : kTransports) {
    SCOPED_TRACE(t.name);
    Connect(t.udp);
    Load(kFirmwareCapacity - 100);  // 512 blocks, the last one cut short
    seen.clear();

    const TransferOutcome outcome = RunFirmwareTransfer(*link, *image, options);
    EXPECT_EQ(outcome.result, TransferResult::Done);
    EXPECT_EQ(outcome.blocksDone, 512);
    EXPECT_FALSE(link->TransferOpen());

    ASSERT_TRUE(emulator.WaitForRequests(514, 2000));
    const auto state = emulator.BootLoader();
    EXPECT_EQ(state.announcedLength, static_cast<uint32_t>(file.size()));
    EXPECT_TRUE(state.Image() == file) << "image differs";
    EXPECT_TRUE(state.started);
    const auto got = Received();
    ASSERT_EQ(got.size(), 514u);
    EXPECT_EQ(got.front().first, kBootLengthCode);
    for (size_t i = 1; i <= 512; ++i) {
      ASSERT_EQ(got[i], std::make_pair(kBootBlockCode, uint32_t((i - 1) * 256))) << "request " << i;
    }
    EXPECT_EQ(got.back().first, kBootStartCode);

    ASSERT_EQ(seen.size(), 513u) << "once before the first block, then once per block";
    for (size_t i = 0; i < seen.size(); ++i) {
      EXPECT_EQ(seen[i].blocksDone, static_cast<int32_t>(i));
      EXPECT_EQ(seen[i].blockCount, 512);
    }
    EXPECT_EQ(seen[1].bytesDone, 256);
    EXPECT_EQ(seen.back().bytesDone, static_cast<int32_t>(file.size())) << "never past the length";
  }
}

// The third block is never acknowledged: the transfer ends there, with no
// further block and no start command, and the UDP port is free again.
TEST_F(Transfer, UnacknowledgedBlockEndsTheTransfer) {
  for (const auto& t : kTransports) {
    SCOPED_TRACE(t.name);
    Connect(t.udp, [](sim::BootLoaderConfig& b) { b.silentAtBlock = 2; });
    Load(1000);
    seen.clear();

    const TransferOutcome outcome = RunFirmwareTransfer(*link, *image, options);
    EXPECT_EQ(outcome.result, TransferResult::BlockFailed);
    EXPECT_EQ(outcome.failedOffset, 512);
    EXPECT_EQ(outcome.blocksDone, 2);
    EXPECT_FALSE(AllBlocksAcknowledged(outcome.result));
    EXPECT_FALSE(link->TransferOpen());
    EXPECT_EQ(seen.back().blocksDone, 2);

    EXPECT_FALSE(emulator.WaitForRequests(5, 300)) << "a request went after the silent block";
    const auto got = Received();
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got.back(), std::make_pair(kBootBlockCode, 512u));
    EXPECT_FALSE(emulator.BootLoader().started);
    int s = -1;
    EXPECT_TRUE(OpenUdp(s, kCommandPort, false));
    CloseSocket(s);
  }
}

// What goes to the box when the transfer cannot start or is stopped.
TEST_F(Transfer, RefusalsAndStops) {
  struct Case {
    const char* name;
    std::function<void(sim::BootLoaderConfig&)> adjust;
    size_t size;
    int stopAfterBlocks;  // -1: never
    TransferResult result;
    size_t requests;
    int32_t blocksDone;
  } cases[] = {
      {"version 2 is refused", [](sim::BootLoaderConfig& b) { b.versionMajor = 2; }, 1000, -1,
       TransferResult::NotUploadable, 0, 0},
      {"no image", nullptr, 0, -1, TransferResult::EmptyImage, 0, 0},
      {"unanswered announcement", [](sim::BootLoaderConfig& b) { b.answerLength = false; }, 1000,
       -1, TransferResult::AnnounceFailed, 1, 0},
      {"stop before anything", nullptr, 1000, 0, TransferResult::Stopped, 0, 0},
      {"stop after two blocks", nullptr, 1000, 2, TransferResult::Stopped, 3, 2},
      {"a stop after the last block still starts", nullptr, 1000, 4, TransferResult::Done, 6, 4},
  };
  // The decisions do not depend on the transport: UDP alone spares a TCP
  // row's unanswered UDP probe.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Connect(true, c.adjust);
    image->Clear();
    image->length = 0;
    if (c.size) Load(c.size);
    TransferOptions o = options;
    o.stopRequested = [&] {
      return c.stopAfterBlocks >= 0 && !seen.empty() && seen.back().blocksDone >= c.stopAfterBlocks;
    };
    seen.clear();
    if (c.stopAfterBlocks == 0) seen.push_back({});  // asked before the announcement

    const TransferOutcome outcome = RunFirmwareTransfer(*link, *image, o);
    EXPECT_EQ(outcome.result, c.result);
    EXPECT_EQ(outcome.blocksDone, c.blocksDone);
    EXPECT_FALSE(link->TransferOpen());
    EXPECT_FALSE(emulator.WaitForRequests(c.requests + 1, 150));
    EXPECT_EQ(Received().size(), c.requests);
    EXPECT_EQ(emulator.BootLoader().started, c.result == TransferResult::Done);
  }
}

// Paced: one block per 100 ms, the start command one period after the
// last block; a stop during the pause ends it at once.
TEST_F(Transfer, PacedBlocksKeepTheirPeriod) {
  Connect(true);
  Load(600);  // 3 blocks
  options.paced = true;
  const auto begin = std::chrono::steady_clock::now();
  const TransferOutcome outcome = RunFirmwareTransfer(*link, *image, options);
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - begin);
  EXPECT_EQ(outcome.result, TransferResult::Done);
  EXPECT_GE(took.count(), 3 * kPacedBlockMs) << "three blocks and the start, 100 ms apart";
  EXPECT_TRUE(emulator.BootLoader().Image() == file);

  Connect(true);
  seen.clear();
  options.stopRequested = [&] { return !seen.empty() && seen.back().blocksDone >= 1; };
  const TransferOutcome stopped = RunFirmwareTransfer(*link, *image, options);
  EXPECT_EQ(stopped.result, TransferResult::Stopped);
  EXPECT_EQ(stopped.blocksDone, 1);
  EXPECT_EQ(Received().size(), 2u);
}

// The wait before a resend: the reply time until a round trip was seen, then
// the smoothed round trip and four times its variation, at least 20 ms,
// doubled per resend, at most the reply time; the last copy waits the whole
// reply time.
TEST(ResendTimer, WaitFollowsTheRoundTrips) {
  struct Case {
    const char* name;
    std::vector<double> samples;
    int resend;
    double waitMs;
  } cases[] = {
      {"no round trip yet: the reply time", {}, 0, 250},
      {"no round trip yet, a resend: still the reply time", {}, 3, 250},
      {"a fast link: never under 20 ms", {0.2, 0.3}, 0, 20},
      {"a fast link, the second resend: doubled from the floor", {0.2, 0.3}, 2, 80},
      {"a fast link, the last copy: the reply time", {0.2, 0.3}, 5, 250},
      {"one round trip of 10 ms: 10 + 4 * 5", {10}, 0, 30},
      {"the first resend doubles it", {10}, 1, 60},
      {"the second doubles it again", {10}, 2, 120},
      {"never over the reply time", {10}, 4, 250},
      {"a steady 40 ms: 40 + 4 * 20 * 0.75", {40, 40}, 0, 100},
      {"a slow link: the reply time", {300}, 0, 250},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ResendTimer timer(250);
    for (double ms : c.samples) timer.Sample(ms);
    EXPECT_DOUBLE_EQ(timer.WaitMs(c.resend), c.waitMs);
  }
}

// With resends, a block lost once is sent again over UDP, same offset, and
// the transfer ends byte for byte; over TCP, which cannot lose a reply, it
// still gets one try.
TEST_F(Transfer, LostBlockIsResentOverUdpOnly) {
  for (const auto& t : kTransports) {
    SCOPED_TRACE(t.name);
    Connect(t.udp, [](sim::BootLoaderConfig& b) { b.silentAtBlock = 2; });
    Load(1000);
    options.resend = true;
    const TransferOutcome outcome = RunFirmwareTransfer(*link, *image, options);
    if (!t.udp) {
      EXPECT_EQ(outcome.result, TransferResult::BlockFailed);
      EXPECT_EQ(outcome.resends, 0);
      EXPECT_EQ(Received().size(), 4u);
      continue;
    }
    EXPECT_EQ(outcome.result, TransferResult::Done);
    EXPECT_EQ(outcome.resends, 1);
    const std::vector<std::pair<uint8_t, uint32_t>> expected = {
        {kBootLengthCode, 1000}, {kBootBlockCode, 0},   {kBootBlockCode, 256},
        {kBootBlockCode, 512},   {kBootBlockCode, 512}, {kBootBlockCode, 768},
        {kBootStartCode, 0}};
    ASSERT_TRUE(emulator.WaitForRequests(expected.size(), 2000));
    EXPECT_EQ(Received(), expected);
    EXPECT_TRUE(emulator.BootLoader().Image() == file);
    EXPECT_TRUE(emulator.BootLoader().started);
  }
}

// The fourth block's acknowledgement comes late, right after that of its
// resend, and the first copy of the fifth block is lost.  Taken for the
// fifth block, the late acknowledgement would leave a hole in the image;
// waited out, the fifth block is resent and the image is whole.
TEST_F(Transfer, LateAcknowledgementIsNotTakenForTheNextBlock) {
  Connect(true, [](sim::BootLoaderConfig& b) {
    b.lateAckAtBlock = 3;  // ordinals: blocks 0-2, block 3, its resend (4)
    b.silentAtBlock = 5;   // the first copy of block 4
  });
  Load(6 * 256);
  options.resend = true;
  const TransferOutcome outcome = RunFirmwareTransfer(*link, *image, options);
  EXPECT_EQ(outcome.result, TransferResult::Done);
  EXPECT_EQ(outcome.resends, 2);
  const std::vector<std::pair<uint8_t, uint32_t>> expected = {
      {kBootLengthCode, 6 * 256}, {kBootBlockCode, 0},    {kBootBlockCode, 256},
      {kBootBlockCode, 512},      {kBootBlockCode, 768},  {kBootBlockCode, 768},
      {kBootBlockCode, 1024},     {kBootBlockCode, 1024}, {kBootBlockCode, 1280},
      {kBootStartCode, 0}};
  ASSERT_TRUE(emulator.WaitForRequests(expected.size(), 2000));
  EXPECT_EQ(Received(), expected);
  EXPECT_TRUE(emulator.BootLoader().Image() == file) << "image differs";
  EXPECT_TRUE(emulator.BootLoader().started);
}

// A boot loader busy for 400 ms at one block (a sector being erased), well
// within the reply time, after round trips of a fraction of a millisecond:
// the resends back off and the transfer waits for it instead of giving up.
TEST_F(Transfer, BusyBootLoaderIsWaitedFor) {
  Connect(true, [](sim::BootLoaderConfig& b) {
    b.busyAtOffset = 8 * 256;
    b.busyMs = 400;
  });
  Load(12 * 256);
  options.resend = true;
  const TransferOutcome outcome = RunFirmwareTransfer(*link, *image, options);
  EXPECT_EQ(outcome.result, TransferResult::Done) << outcome.resends << " resends";
  EXPECT_LT(outcome.resends, 5);
  // The start command is not acknowledged: it reaches the box a moment later.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (!emulator.BootLoader().started && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(emulator.BootLoader().Image() == file) << "image differs";
  EXPECT_TRUE(emulator.BootLoader().started);
}

// A block never acknowledged is sent six times in all, then the transfer
// gives up as without resends: no further block, no start command, within
// six reply times.
TEST_F(Transfer, ResendsEndAfterFive) {
  Connect(true, [](sim::BootLoaderConfig& b) { b.silentAtOffset = 512; });
  Load(1000);
  options.resend = true;
  const auto begin = std::chrono::steady_clock::now();
  const TransferOutcome outcome = RunFirmwareTransfer(*link, *image, options);
  const auto took = std::chrono::steady_clock::now() - begin;
  EXPECT_EQ(outcome.result, TransferResult::BlockFailed);
  EXPECT_EQ(outcome.failedOffset, 512);
  EXPECT_EQ(outcome.resends, 5);
  EXPECT_LT(took, std::chrono::milliseconds(6 * kBootReplyCount + 2000));
  EXPECT_FALSE(emulator.WaitForRequests(10, 300)) << "a request went after the silent block";
  std::vector<std::pair<uint8_t, uint32_t>> expected = {
      {kBootLengthCode, 1000}, {kBootBlockCode, 0}, {kBootBlockCode, 256}};
  expected.insert(expected.end(), 6, {kBootBlockCode, 512});
  EXPECT_EQ(Received(), expected);
  EXPECT_FALSE(emulator.BootLoader().started);
}

}  // namespace
