// The emulated boot loader: discovery record, a whole transfer over either
// transport, and its own faults.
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

// Drives the emulated boot loader from loopback test clients and checks both its replies and the
// state it records. Every test starts from a fresh Emulator, adds the loader from Config() and
// starts it before any client talks to it. A transfer is always an announcement built by Announce,
// then blocks built by Block at offsets 256 apart, then the one-byte start request.
// BootLoaderState, read back with BootLoader(), holds the announced length, the blocks keyed by
// offset and the rebuilt image. The last two tests reconfigure the running loader through
// WithBootLoader, SetFault and a second AddBootLoader.
const uint32_t kBoot = MakeAddress(127, 0, 77, 253);
constexpr uint16_t kPort = 61171;

BootLoaderConfig Config() {
  BootLoaderConfig c;
  c.address = kBoot;
  c.port = kPort;
  return c;
}

// Five bytes: code 0x20, then the length as a big-endian 32-bit value.
Bytes Announce(uint32_t length) {
  Bytes b = {0x20, 0, 0, 0, 0};
  PutBE32(&b[1], length);
  return b;
}

// Always 261 bytes: code 0x22, the big-endian offset, then 256 image bytes, with zeros past the
// image's end; for a 1000-byte image the block at 768 carries 232 image bytes and 24 zeros.
Bytes Block(uint32_t offset, const Bytes& image) {
  Bytes b = {0x22, 0, 0, 0, 0};
  PutBE32(&b[1], offset);
  for (uint32_t i = 0; i < 256; ++i) b.push_back(offset + i < image.size() ? image[offset + i] : 0);
  return b;
}

// Byte i is (i * 7 + 3) modulo 256, so byte 40 is 283 - 256 = 27; a shifted or misplaced block
// cannot rebuild the same image.
Bytes Image(size_t n) {
  Bytes img(n);
  for (size_t i = 0; i < n; ++i) img[i] = static_cast<uint8_t>(i * 7 + 3);
  return img;
}

TEST(BootLoader, UdpTransferRebuildsTheImage) {
  Emulator emu;
  ASSERT_TRUE(emu.AddBootLoader(Config()));
  ASSERT_TRUE(emu.Start());
  test::Udp u;
  EXPECT_EQ(u.Ask(kBoot, kPort, Framed({0x04})),
            Framed({0x05, 4, 1, 1, 4, 2, 1, 0, 0x00, 0x50, 0xC2, 0x12, 0x34, 0x56}));

  const Bytes image = Image(1000);
  EXPECT_EQ(u.Ask(kBoot, kPort, Framed(Announce(1000))), Framed({0x21}));
  // Offsets 0, 256, 512 and 768 give the four blocks that are checked below.
  for (uint32_t off = 0; off < 1000; off += 256)
    EXPECT_EQ(u.Ask(kBoot, kPort, Framed(Block(off, image))), Framed({0x23}));
  // The start request gets no answer, so the test only waits 60 ms for silence.
  EXPECT_TRUE(u.Ask(kBoot, kPort, Framed({0x08}), 60).empty());

  BootLoaderState s = emu.BootLoader();
  EXPECT_TRUE(s.lengthAnnounced);
  EXPECT_EQ(s.announcedLength, 1000u);
  EXPECT_EQ(s.blocks.size(), 4u);
  EXPECT_TRUE(s.started);
  // The rebuilt image is expected to be exactly the 1000 announced bytes, without the zero padding
  // of the last block.
  EXPECT_EQ(s.Image(), image);
}

TEST(BootLoader, TcpBlocksSplitAcrossReceivesAreReassembled) {
  Emulator emu;
  BootLoaderConfig c = Config();
  // With a record length of 10 the TCP discovery answer is the first 10 bytes of the 14-byte
  // record that the UDP answer carries after its 4-byte header.
  c.recordLength = 10;
  ASSERT_TRUE(emu.AddBootLoader(c));
  ASSERT_TRUE(emu.Start());
  {
    test::Tcp probe(kBoot, kPort);
    ASSERT_TRUE(probe.ok());
    EXPECT_EQ(probe.Ask({0x04}), (Bytes{0x05, 4, 1, 1, 4, 2, 1, 0, 0x00, 0x50}));
  }
  const Bytes image = Image(600);
  test::Tcp t(kBoot, kPort);
  EXPECT_EQ(t.Ask(Announce(600)), Bytes{0x21});
  for (uint32_t off = 0; off < 600; off += 256) {
    Bytes b = Block(off, image);
    // Three pieces with pauses, so that they arrive as separate receives.
    t.Send(Bytes(b.begin(), b.begin() + 3));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    t.Send(Bytes(b.begin() + 3, b.begin() + 100));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    t.Send(Bytes(b.begin() + 100, b.end()));
    EXPECT_EQ(t.Recv(), Bytes{0x23}) << off;
  }
  t.Send({0x08});
  ASSERT_TRUE(emu.WaitForRequests(6, 500));  // probe, announce, 3 blocks, start
  EXPECT_EQ(emu.BootLoader().Image(), image);
  EXPECT_TRUE(emu.BootLoader().started);
  // Each block is recorded once, whole.
  int blocks = 0;
  for (const Request& r : emu.RequestsTo(kBoot)) {
    if (r.bytes[0] != 0x22) continue;
    ++blocks;
    EXPECT_EQ(r.bytes.size(), 261u);
  }
  EXPECT_EQ(blocks, 3);
}

TEST(BootLoader, SilentBlockAndUnansweredLength) {
  Emulator emu;
  BootLoaderConfig c = Config();
  // Blocks count from 0, so block 1 is the one at offset 256.
  c.silentAtBlock = 1;
  c.tcp = false;
  ASSERT_TRUE(emu.AddBootLoader(c));
  ASSERT_TRUE(emu.Start());
  EXPECT_FALSE(test::Tcp(kBoot, kPort).ok());

  const Bytes image = Image(768);
  test::Udp u;
  EXPECT_EQ(u.Ask(kBoot, kPort, Framed(Announce(768))), Framed({0x21}));
  EXPECT_EQ(u.Ask(kBoot, kPort, Framed(Block(0, image))), Framed({0x23}));
  EXPECT_TRUE(u.Ask(kBoot, kPort, Framed(Block(256, image)), 80).empty());
  BootLoaderState s = emu.BootLoader();
  // Both blocks are counted, the unanswered one included.
  EXPECT_EQ(s.blocksReceived, 2);
  EXPECT_EQ(s.blocks.count(256), 0u);  // recorded as a request, not acknowledged
  // The announcement and the two blocks.
  EXPECT_EQ(emu.RequestsTo(kBoot).size(), 3u);

  emu.WithBootLoader([](BootLoaderConfig& cfg, BootLoaderState&) { cfg.answerLength = false; });
  EXPECT_TRUE(u.Ask(kBoot, kPort, Framed(Announce(768)), 80).empty());
  EXPECT_TRUE(emu.BootLoader().blocks.empty());  // a new announcement starts over

  emu.SetFault(kBoot, 0x04, Fault{FaultKind::Truncated, 7});
  // The truncation to 7 bytes includes the 4-byte header, which leaves 3 bytes of the record.
  EXPECT_EQ(u.Ask(kBoot, kPort, Framed({0x04})), Framed({0x05, 4, 1}));
}

TEST(BootLoader, ReplacedWhileRunningMovesToTheNewPort) {
  Emulator emu;
  ASSERT_TRUE(emu.AddBootLoader(Config()));
  ASSERT_TRUE(emu.Start());
  test::Udp u;
  ASSERT_EQ(u.Ask(kBoot, kPort, Framed({0x04})).size(), 18u);

  BootLoaderConfig moved = Config();
  moved.port = kPort + 1;
  moved.versionMajor = 3;
  ASSERT_TRUE(emu.AddBootLoader(moved));
  // Adding a loader while running replaces the old one, which stops answering on its port.
  EXPECT_TRUE(u.Ask(kBoot, kPort, Framed({0x04}), 80).empty());
  Bytes r = u.Ask(kBoot, kPort + 1, Framed({0x04}));
  ASSERT_EQ(r.size(), 18u);
  // Byte 4 is the reply code, so byte 5 is the first record byte, which carries versionMajor.
  EXPECT_EQ(r[5], 3);
  // The old port is free again.
  EXPECT_TRUE(emu.AddBootLoader(Config()));
  EXPECT_EQ(test::Tcp(kBoot, kPort).Ask({0x04}).size(), 14u);
}

}  // namespace
