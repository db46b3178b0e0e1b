// The boot-loader link against the emulated boot loader: request bytes,
// reply decoding, discovery and its version rules, whole transfers.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "protocol/boot/boot_loader.h"
#include "protocol/boot/firmware_image.h"
#include "protocol/net/transport.h"
#include "sim/box_emulator.h"
#include "tests/firmware/boot_loader_fixture.h"
#include "tests/firmware/test_files.h"
#include "tests/support/bytes.h"

using namespace ostrix;
using ostrix::test::Bytes;
using ostrix::test::Loopback;

namespace {

constexpr uint32_t kBootAddress = Loopback(231);
constexpr uint16_t kBootPort = 61170;

// The builders fill `out` and return the count written; this keeps only those bytes.
Bytes Built(size_t n, const uint8_t (&out)[kBootMaxRequest]) { return Bytes(out, out + n); }

TEST(BootRequests, LengthAndBlocksOnTheWire) {
  uint8_t out[kBootMaxRequest];
  // 1000 is 0x3E8, so the code is followed by the length as four big-endian bytes, 00 00 03 E8;
  // the TCP form has no header.
  EXPECT_EQ(Built(BuildAnnounceLength(false, 1000, out), out),
            (Bytes{0x20, 0x00, 0x00, 0x03, 0xE8}));
  // Over UDP the same request gets the four-byte header first; 131072 is 0x00020000, giving 00 02
  // 00 00.
  EXPECT_EQ(Built(BuildAnnounceLength(true, 131072, out), out),
            (Bytes{0xFF, 0xFF, 0x45, 0x44, 0x20, 0x00, 0x02, 0x00, 0x00}));
  // Requests without data are the code alone: after the UDP header for discovery, a single byte
  // for start over TCP.
  EXPECT_EQ(Built(BuildBootRequest(true, kBootDiscoverCode, nullptr, 0, out), out),
            (Bytes{0xFF, 0xFF, 0x45, 0x44, 0x04}));
  EXPECT_EQ(Built(BuildBootRequest(false, kBootStartCode, nullptr, 0, out), out), (Bytes{0x08}));

  const auto block = test::Pattern(256);
  struct Case {
    bool udp;
    uint32_t offset;
    Bytes head;
  } cases[] = {
      {true, 0, {0xFF, 0xFF, 0x45, 0x44, 0x22, 0, 0, 0, 0}},
      {true, 256, {0xFF, 0xFF, 0x45, 0x44, 0x22, 0, 0, 1, 0}},
      {false, 0x1FF00, {0x22, 0x00, 0x01, 0xFF, 0x00}},
  };
  // The offset follows the code as four big-endian bytes (256 gives 0 0 1 0, 0x1FF00 gives 00 01
  // FF 00); the sizes are 4 header + 1 code + 4 offset + 256 = 265 over UDP and 261 without the
  // header.
  for (const auto& c : cases) {
    const Bytes sent = Built(BuildWriteBlock(c.udp, c.offset, block.data(), out), out);
    ASSERT_EQ(sent.size(), c.udp ? 265u : 261u);
    EXPECT_EQ(Bytes(sent.begin(), sent.begin() + c.head.size()), c.head);
    EXPECT_EQ(Bytes(sent.end() - 256, sent.end()), block);
  }
}

TEST(BootReplies, RecordsAndTheirMac) {
  // A 14-byte record; the last six bytes are the MAC, and AppType and VendorId read the 20 and the
  // 7 from their places in it.
  const Bytes full = {0x05, 4, 1, 20, 5, 3, 7, 0, 0xDE, 0xAD, 0xBE, 0xEF, 0x00, 0x01};
  Bytes udp = {0xFF, 0xFF, 0x45, 0x44};
  udp.insert(udp.end(), full.begin(), full.end());
  BootLoaderInfo info;

  // 18 bytes are the 4-byte UDP header plus the record; recordLength counts the record alone.
  ASSERT_TRUE(ParseBootLoaderInfo(udp.data(), 18, true, info));
  EXPECT_EQ(info.recordLength, 14);
  EXPECT_TRUE(info.HasMac());
  EXPECT_EQ(info.AppType(), 20);
  EXPECT_EQ(info.VendorId(), 7);
  EXPECT_EQ(Bytes(info.Mac(), info.Mac() + 6), (Bytes{0xDE, 0xAD, 0xBE, 0xEF, 0x00, 0x01}));

  // Over TCP the record starts at the first byte; with only 10 bytes the MAC never arrived, and
  // record[10] onward reads as zero.
  ASSERT_TRUE(ParseBootLoaderInfo(full.data(), 10, false, info));  // short TCP record
  EXPECT_EQ(info.recordLength, 10);
  EXPECT_FALSE(info.HasMac());
  EXPECT_EQ(info.record[9], 0xAD);
  EXPECT_EQ(info.record[10], 0) << "bytes not received read as 0";
  // A 15-byte record has no MAC either, so HasMac is not a plain at-least-14 check.
  ASSERT_TRUE(ParseBootLoaderInfo(udp.data(), 19, true, info));  // one byte too many
  EXPECT_FALSE(info.HasMac());

  // Not a record: too short, wrong header, wrong code.
  Bytes wrongHeader = udp;
  wrongHeader[3] = 0x45;
  // Four bytes hold the header and no code.
  EXPECT_FALSE(ParseBootLoaderInfo(udp.data(), 4, true, info));
  EXPECT_FALSE(ParseBootLoaderInfo(wrongHeader.data(), 18, true, info));
  // Parsed as TCP, the UDP buffer starts with a header byte instead of the record code, so it is
  // refused.
  EXPECT_FALSE(ParseBootLoaderInfo(udp.data(), 14, false, info));
  EXPECT_FALSE(ParseBootLoaderInfo(full.data(), 0, false, info));
  // A refused reply resets recordLength, so nothing of the earlier good parse lingers.
  EXPECT_EQ(info.recordLength, 0);
}

// From the cases: over UDP only majors 2 to 5 are kept and others give 0; over TCP an out-of-range
// major, or a record of the code alone, gives 1 instead of 0.
TEST(BootReplies, VersionRules) {
  struct Case {
    int recordLength;
    uint8_t major;
    bool udp;
    int version;
  } cases[] = {
      {14, 2, true, 2},  {14, 5, true, 5},  {14, 6, true, 0},  {14, 1, true, 0}, {14, 0, true, 0},
      {14, 3, false, 3}, {14, 9, false, 1}, {14, 1, false, 1}, {1, 0, false, 1}, {1, 0, true, 0},
  };
  for (const auto& c : cases) {
    BootLoaderInfo info;
    info.recordLength = c.recordLength;
    info.record[0] = kBootInfoCode;
    info.record[1] = c.major;
    EXPECT_EQ(BootVersionFromRecord(info, c.udp), c.version)
        << "major " << int(c.major) << (c.udp ? " udp" : " tcp");
  }
  // Of the versions tried, 1 and 2 refuse an upload while 3 and 5 allow it.
  EXPECT_FALSE(BootVersionCanUpload(2));
  EXPECT_TRUE(BootVersionCanUpload(3));
  EXPECT_TRUE(BootVersionCanUpload(5));
  EXPECT_FALSE(BootVersionCanUpload(1));
}

// A boot loader on loopback and a link pointed at it, with short waits.
class BootLink : public ::testing::Test {
 protected:
  // ASSERT_TRUE inside a void helper leaves only the helper, so a test calling it goes on after a
  // failed start.
  void StartBootLoader(const std::function<void(sim::BootLoaderConfig&)>& adjust = nullptr) {
    ASSERT_TRUE(test::StartBootLoader(emulator, kBootAddress, kBootPort, adjust));
  }
  // Requests that reached the boot loader, as (code, bytes after the code).
  std::vector<Bytes> Received() { return test::BootRequests(emulator, kBootAddress); }
  // Announces and sends the whole image; true when every block was acknowledged.
  bool Upload(const FirmwareImage& image) {
    // Offsets step by kFirmwareBlockSize below the length; BlockAt supplies the zero-padded last
    // block.
    if (!link.BootAnnounceLength(image.length)) return false;
    for (int32_t o = 0; o < image.length; o += kFirmwareBlockSize)
      if (!link.BootWriteBlock(o, image.BlockAt(o))) return false;
    return true;
  }

  sim::Emulator emulator;
  BootLoaderLink link{kBootAddress, kBootPort};
  BootLoaderInfo info;

  void SetUp() override { link.SetTiming(250, 0); }
};

TEST_F(BootLink, DiscoveryOverUdp) {
  StartBootLoader();
  ASSERT_EQ(link.BootDiscover(info), BootDiscoverResult::Found);
  EXPECT_TRUE(link.ViaUdp());
  EXPECT_EQ(link.Version(), 4);
  EXPECT_TRUE(info.HasMac());
  EXPECT_EQ(Bytes(info.Mac(), info.Mac() + 6), (Bytes{0x00, 0x50, 0xC2, 0x12, 0x34, 0x56}));
  // Discovery alone leaves no transfer open.
  EXPECT_FALSE(link.TransferOpen());
  const auto requests = emulator.RequestsTo(kBootAddress);
  // One request shows the usable UDP answer stopped discovery before any TCP attempt.
  ASSERT_EQ(requests.size(), 1u) << "no TCP probe after a usable UDP answer";
  EXPECT_EQ(requests[0].bytes, (Bytes{0xFF, 0xFF, 0x45, 0x44, 0x04}));
  // The probe leaves from kCommandPort, the port BusyUdpPortLeavesOnlyTcp holds to force TCP.
  EXPECT_EQ(requests[0].fromPort, kCommandPort);
}

TEST_F(BootLink, DiscoveryVersionRules) {
  struct Case {
    const char* name;
    bool udp, tcp;
    uint8_t major;
    int recordLength;
    BootDiscoverResult result;
    bool viaUdp;
    int version;
    bool mac;
  } cases[] = {
      {"udp v2 is found, upload refused later", true, true, 2, 14, BootDiscoverResult::Found, true,
       2, true},
      {"udp v6 falls through to tcp", true, true, 6, 14, BootDiscoverResult::Found, false, 1, true},
      {"udp v6 without tcp is not found", true, false, 6, 14, BootDiscoverResult::NotFound, false,
       0, true},
      {"tcp v9 is version 1", false, true, 9, 14, BootDiscoverResult::Found, false, 1, true},
      {"tcp v5 with a 10-byte record", false, true, 5, 10, BootDiscoverResult::Found, false, 5,
       false},
      {"nothing answers", false, false, 4, 14, BootDiscoverResult::NotFound, false, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Stopping first lets each case's configuration replace the last boot loader; the link is
    // reused, so every case also shows that discovery resets ViaUdp and Version.
    emulator.Stop();
    StartBootLoader([&](sim::BootLoaderConfig& b) {
      b.udp = c.udp;
      b.tcp = c.tcp;
      b.versionMajor = c.major;
      b.recordLength = c.recordLength;
    });
    // Trace for major 6: the UDP answer gives version 0, so TCP is tried and reports 1; with TCP
    // off the result is NotFound, yet info still holds the UDP record, MAC included.
    EXPECT_EQ(link.BootDiscover(info), c.result);
    EXPECT_EQ(link.ViaUdp(), c.viaUdp);
    EXPECT_EQ(link.Version(), c.version);
    EXPECT_EQ(info.HasMac(), c.mac);
    // With nothing answering, info's contents are not checked.
    if (c.udp || c.tcp) {
      EXPECT_EQ(info.BootMajor(), c.major) << "record of the last answer";
    }
  }
}

// Both probes at once: TCP is taken whenever it answers, UDP when it alone
// gives a usable version.
TEST_F(BootLink, DiscoveryOverBothTransportsAtOnce) {
  struct Case {
    const char* name;
    bool udp, tcp;
    uint8_t major;
    BootDiscoverResult result;
    bool viaUdp;
    int version;
  } cases[] = {
      {"both answer: tcp", true, true, 4, BootDiscoverResult::Found, false, 4},
      {"udp alone", true, false, 4, BootDiscoverResult::Found, true, 4},
      {"tcp alone", false, true, 5, BootDiscoverResult::Found, false, 5},
      {"udp v6 and tcp: tcp's version 1", true, true, 6, BootDiscoverResult::Found, false, 1},
      {"udp v6 alone is not found", true, false, 6, BootDiscoverResult::NotFound, false, 0},
      {"nothing answers", false, false, 4, BootDiscoverResult::NotFound, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    emulator.Stop();
    StartBootLoader([&](sim::BootLoaderConfig& b) {
      b.udp = c.udp;
      b.tcp = c.tcp;
      b.versionMajor = c.major;
    });
    EXPECT_EQ(link.BootDiscoverBoth(info), c.result);
    EXPECT_EQ(link.ViaUdp(), c.viaUdp);
    EXPECT_EQ(link.Version(), c.version);
    if (c.result == BootDiscoverResult::Found) {
      EXPECT_EQ(info.BootMajor(), c.major);
    }
  }
}

// A refused TCP probe is "not found", not a failed send: the connect must
// not report a refused connection as made.
TEST(BootTransport, RefusedConnectionIsNotMade) {
  int handle = -1;
  // A refused connect leaves the handle at -1, so the caller has nothing to close.
  EXPECT_FALSE(ConnectTcp(handle, kBootPort, kBootAddress, 1000));  // nobody listens
  EXPECT_EQ(handle, -1);
}

TEST_F(BootLink, UdpAnswersOnlyFromTheBootLoaderCount) {
  StartBootLoader([](sim::BootLoaderConfig& b) {
    b.tcp = false;
    // The discover reply comes from another sender; the link ignores it, and with TCP off nothing
    // else can answer.
    b.faults[kBootDiscoverCode] = {sim::FaultKind::OtherSender, 0};
  });
  EXPECT_EQ(link.BootDiscover(info), BootDiscoverResult::NotFound);
}

TEST_F(BootLink, BusyUdpPortLeavesOnlyTcp) {
  StartBootLoader();
  int holder = -1;
  // Holding the command port keeps the link from using UDP, so discovery goes over TCP and still
  // gets version 4.
  ASSERT_TRUE(OpenUdp(holder, kCommandPort, false));
  EXPECT_EQ(link.BootDiscover(info), BootDiscoverResult::Found);
  EXPECT_FALSE(link.ViaUdp());
  EXPECT_EQ(link.Version(), 4);
  // Released so that later tests can bind the port.
  CloseSocket(holder);
}

TEST_F(BootLink, WholeUploadIsReassembled) {
  test::ScratchFolder folder;
  auto image = std::make_unique<FirmwareImage>();
  const auto file = test::Pattern(1000, 5);
  ASSERT_EQ(LoadFirmwareImage(*image, folder.Write("fw.ox5", file)), 1000);
  for (bool udp : {true, false}) {
    SCOPED_TRACE(udp ? "udp" : "tcp");
    emulator.Stop();
    StartBootLoader([&](sim::BootLoaderConfig& b) { b.udp = udp; });
    ASSERT_EQ(link.BootDiscover(info), BootDiscoverResult::Found);
    ASSERT_EQ(link.ViaUdp(), udp);
    // Dropping the discovery requests leaves Received with the upload alone.
    emulator.ClearRequests();

    ASSERT_TRUE(Upload(*image));
    EXPECT_TRUE(link.BootStartFirmware());
    link.CloseTransfer();
    // Six requests: the length, four blocks and the start.
    ASSERT_TRUE(emulator.WaitForRequests(6, 1000));
    const auto state = emulator.BootLoader();
    EXPECT_EQ(state.announcedLength, 1000u);
    EXPECT_EQ(state.Image(), file);
    EXPECT_TRUE(state.started);
    ASSERT_EQ(state.blocks.count(768), 1u);
    // The block at 768 holds 1000 - 768 = 232 file bytes and 24 bytes of zero padding.
    EXPECT_EQ(Bytes(state.blocks.at(768).end() - 24, state.blocks.at(768).end()), Bytes(24, 0));

    const auto got = Received();
    ASSERT_EQ(got.size(), 6u);
    EXPECT_EQ(got[0], (Bytes{0x20, 0x00, 0x00, 0x03, 0xE8}));
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(got[1 + i][0], kBootBlockCode);
      // Offset i*256 is sent as 0 0 i 0 after the code, so byte 3 equals i.
      EXPECT_EQ(got[1 + i][3], i) << "offset byte of block " << i;
    }
    EXPECT_EQ(got[5], Bytes{0x08});
  }
}

TEST_F(BootLink, UnansweredBlockClosesTheTransfer) {
  for (bool udp : {true, false}) {
    SCOPED_TRACE(udp ? "udp" : "tcp");
    emulator.Stop();
    StartBootLoader([&](sim::BootLoaderConfig& b) {
      b.udp = udp;
      // The third block gets no answer: offsets 0 and 256 are acknowledged, 512 is not.
      b.silentAtBlock = 2;
    });
    ASSERT_EQ(link.BootDiscover(info), BootDiscoverResult::Found);
    const auto block = test::Pattern(256);
    ASSERT_TRUE(link.BootAnnounceLength(1000));
    EXPECT_TRUE(link.BootWriteBlock(0, block.data()));
    EXPECT_TRUE(link.BootWriteBlock(256, block.data()));
    EXPECT_FALSE(link.BootWriteBlock(512, block.data()));
    EXPECT_FALSE(link.TransferOpen());
    emulator.ClearRequests();
    EXPECT_FALSE(link.BootWriteBlock(768, block.data())) << "nothing goes on a closed transfer";
    // Waiting 200 ms with no request shows the closed link sent nothing.
    EXPECT_FALSE(emulator.WaitForRequests(1, 200));
  }
}

TEST_F(BootLink, UnansweredLengthClosesTheSocket) {
  for (bool udp : {true, false}) {
    SCOPED_TRACE(udp ? "udp" : "tcp");
    emulator.Stop();
    StartBootLoader([&](sim::BootLoaderConfig& b) {
      b.udp = udp;
      b.answerLength = false;
    });
    ASSERT_EQ(link.BootDiscover(info), BootDiscoverResult::Found);
    EXPECT_FALSE(link.BootAnnounceLength(300));
    EXPECT_FALSE(link.TransferOpen());
    // Binding the command port again works only once the link has released its socket after the
    // unanswered length.
    if (udp) {  // the port is free again
      int s = -1;
      EXPECT_TRUE(OpenUdp(s, kCommandPort, false));
      CloseSocket(s);
    }
  }
}

}  // namespace
