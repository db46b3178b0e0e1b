// Request packers, reply decoders and the name tables, without sockets.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "protocol/model/identity_codec.h"
#include "protocol/model/names.h"
#include "protocol/wire/monitor_codec.h"
#include "protocol/wire/network_codec.h"
#include "protocol/wire/tcp_codec.h"
#include "protocol/wire/udp_codec.h"
#include "tests/support/bytes.h"

using namespace ostrix;
using ostrix::test::Bytes;
using ostrix::test::Hex;
using ostrix::test::SameBytes;

// Copies the first n elements of a fixed-size array into Bytes, so record fields and packed output
// buffers can be compared with SameBytes; n defaults to the whole array, and B(out, 14) compares
// only a 14-byte header.
template <size_t N>
Bytes B(const uint8_t (&a)[N], size_t n = N) {
  return Bytes(a, a + n);
}

// Each row pins all three lookups for one type number. Type 0 and the unlisted types 26 and 255
// fall back to the same unknown strings. Several types share a setup label, as 10 and 13 both give
// "MIDI Node Setup".
TEST(Names, ApplicationTypes) {
  // clang-format off
  struct { int type; const char* name; const char* cpu; bool udp; } cases[] = {
      {0, "Unknown Ostrix type", "Unknown CPU module", false},
      {1, "DMX Node", "DMX Node Setup", false},
      {2, "MIDI Node (UDP)", "MIDI Node Setup", true},
      {3, "Serial Node x4", "Serial Node x4 Setup", false},
      {4, "Timecode Node", "Timecode Node Setup", true},
      {5, "I/O Rack 3 - OX mode", "I/O Rack Setup", false},
      {8, "I/O Rack 8 - Art-Net mode", "I/O Rack Art-Net Setup", false},
      {10, "I/O Rack 8 - MIDI mode", "MIDI Node Setup", true},
      {12, "Partner MIDI B", "MIDI Service Setup", false},
      {13, "Partner Master C", "MIDI Node Setup", true},
      {15, "DMX Node x2", "DMX Node Setup", false},
      {19, "Serial Node x2", "Serial Node x2 Setup", false},
      {20, "RUD-AZER Izor", "RUD-AZER Izor Setup", true},
      {22, "I/O Rack 8 - Modbus mode", "I/O Rack Setup", false},
      {23, "UMP Node", "UMP Node Setup", true},
      {24, "DALI Node x2", "Unknown CPU module", false},
      {25, "CAN Node", "Unknown CPU module", false},
      {26, "Unknown Ostrix type", "Unknown CPU module", false},
      {255, "Unknown Ostrix type", "Unknown CPU module", false},
  };
  // clang-format on
  for (const auto& c : cases) {
    EXPECT_STREQ(AppTypeName(c.type), c.name) << c.type;
    EXPECT_STREQ(CpuSetupLabel(c.type), c.cpu) << c.type;
    EXPECT_EQ(IsUdpConfiguredType(c.type), c.udp) << c.type;
  }
  // Types 9, 11 and 14 are checked only for being UDP-configured; their names are not pinned here.
  for (int t : {9, 11, 14}) EXPECT_TRUE(IsUdpConfiguredType(t)) << t;
}

// Unlisted codes inside the ranges checked here get a range-specific fallback name (0x80 and 0x8F,
// 0x98, 0xA3, 0xBF). 0x00 and 0xC1 get the generic one. 0x94 and 0x95 share a name, and 0x9E and
// 0x9F have names of their own inside the output range.
TEST(Names, ModuleTypes) {
  // clang-format off
  struct { uint8_t code; const char* name; } cases[] = {
      {0x81, "IN8-A"}, {0x82, "IN4-B"}, {0x83, "IN4-C"},
      {0x80, "Unknown digital input module type"}, {0x8F, "Unknown digital input module type"},
      {0x90, "OUT4-A"}, {0x93, "OUT8-D"}, {0x94, "OUT4-E"}, {0x95, "OUT4-E"}, {0x97, "OUT4-G"},
      {0x98, "Unknown digital output module type"}, {0x9E, "Mains Board 4"},
      {0x9F, "Mains Board 6"}, {0xA0, "ADC8-A"}, {0xA2, "ADC4-C"},
      {0xA3, "Unknown analog input module type"}, {0xB1, "DAC4-B"},
      {0xBF, "Unknown analog output module type"}, {0xC0, "Audio Player"},
      {0xD0, "Stage Unit"}, {0xFF, "Empty"}, {0x00, "Unknown I/O module type"},
      {0xC1, "Unknown I/O module type"},
  };
  // clang-format on
  for (const auto& c : cases) EXPECT_STREQ(ModuleTypeName(c.code), c.name) << int(c.code);
}

// Payload order, as the expectations show: six MAC bytes, then address, mask and gateway, then
// three big-endian 16-bit ports. EE EE is 61166 and EE EF is 61167 (the TCP and mirror ports), and
// 13 8C is 5004 (the UDP port).
TEST(IdentityReply, FieldsOverTcpAndUdp) {
  const Bytes payload =
      Hex("00 50 C2 01 02 03  0A 01 02 03  FF FF FF 00  0A 01 02 FE  EE EE EE EF 13 8C");
  // Over TCP one byte precedes the payload; over UDP four prefix bytes come before that same byte.
  // The viaUdp flag tells the decoder which offset to read from.
  Bytes tcp = Hex("14");
  tcp.insert(tcp.end(), payload.begin(), payload.end());
  Bytes udp = Hex("FF FF 45 44 14");
  udp.insert(udp.end(), payload.begin(), payload.end());
  for (bool viaUdp : {false, true}) {
    const Bytes& reply = viaUdp ? udp : tcp;
    BoxRecord r;
    DecodeIdentityReply(reply.data(), static_cast<int>(reply.size()), viaUdp, r);
    EXPECT_TRUE(SameBytes(Hex("00 50 C2 01 02 03"), B(r.mac)));
    EXPECT_EQ(r.ipAddress, 0x0A010203u);
    EXPECT_EQ(r.subnetMask, 0xFFFFFF00u);
    EXPECT_EQ(r.gatewayAddress, 0x0A0102FEu);
    EXPECT_EQ(r.tcpPort, 61166);
    EXPECT_EQ(r.tcpMirrorPort, 61167);
    EXPECT_EQ(r.udpPort, 5004);
  }
}

TEST(IdentityReply, BytesNotReceivedReadAsZero) {
  // The cut leaves only the first two address bytes, 0A 01, so the address decodes as 0x0A010000.
  // The earlier 0xDEADBEEF and the port 77 are overwritten with zero rather than kept.
  const Bytes reply = Hex("14 00 50 C2 01 02 03 0A 01");  // cut inside the address
  BoxRecord r;
  r.ipAddress = 0xDEADBEEF;
  r.udpPort = 77;
  DecodeIdentityReply(reply.data(), static_cast<int>(reply.size()), false, r);
  EXPECT_EQ(r.ipAddress, 0x0A010000u);
  EXPECT_EQ(r.udpPort, 0);
}

TEST(AppInfoReply, RackModulesAndFixedModules) {
  // After the leading byte come the type, firmware major and minor, one byte this test does not
  // check, then eight pairs of module code and a second byte. Slot 3 is B0 04, which gives
  // modules[3][1] == 4.
  const Bytes rack = Hex("16 06 04 02 00  81 01 90 02 A0 03 B0 04 FF 00 C0 00 9E 00 00 00");
  BoxRecord r;
  DecodeAppInfoReply(rack.data(), static_cast<int>(rack.size()), false, r);
  EXPECT_EQ(r.appType, 6);
  EXPECT_EQ(r.fwMajor, 4);
  EXPECT_EQ(r.fwMinor, 2);
  const uint8_t codes[8] = {0x81, 0x90, 0xA0, 0xB0, 0xFF, 0xC0, 0x9E, 0x00};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(r.modules[i][0], codes[i]) << i;
  EXPECT_EQ(r.modules[3][1], 4);

  // Types 17 and 18 send only five bytes and no module pairs. The decoder puts 0x9E or 0x9F in
  // slot 0, the Mains Board codes of the name table, and clears the slot's second byte, which was
  // set to 9 to show that.
  for (auto [type, code] : {std::pair{17, 0x9E}, std::pair{18, 0x9F}}) {
    Bytes relay = Hex("16 00 04 02 00");
    relay[1] = static_cast<uint8_t>(type);
    BoxRecord relayRecord;
    relayRecord.modules[0][1] = 9;
    DecodeAppInfoReply(relay.data(), 5, false, relayRecord);
    EXPECT_EQ(relayRecord.modules[0][0], code);
    EXPECT_EQ(relayRecord.modules[0][1], 0);
  }

  // A serial box clears the pairs of slots 0 to 3 and keeps the rest.
  BoxRecord serial = r;
  const Bytes serialReply = Hex("16 03 04 02 00");
  // The reply carries only the header, so slots 4 to 7 keep the 0xFF and other codes copied from
  // the rack record.
  DecodeAppInfoReply(serialReply.data(), 5, false, serial);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(serial.modules[i][0], 0) << i;
  EXPECT_EQ(serial.modules[4][0], 0xFF);
}

TEST(AppInfoReply, NamesAndPortCounts) {
  // Over UDP, byte 9 is the port count and byte 10 the name length N, followed by N name bytes. A
  // count of 17 (0x11) becomes 8 while 16 stays 16. When byte 10 is missing, the count is not
  // taken even if byte 9 arrived, so the 10-byte case gives 0. Without a name, type 23 gets "UMP
  // Node device" and type 20 an empty name.
  struct Case {
    const char* reply;  // over UDP
    uint8_t portCount;
    const char* name;
    // clang-format off
  } cases[] = {
      {"FF FF 45 44 16 14 01 00 00 02 04 41 42 43 44", 2, "ABCD"},
      {"FF FF 45 44 16 17 01 00 00 11 03 41 42 43", 8, "ABC"},     // 17 ports -> 8
      {"FF FF 45 44 16 17 01 00 00 10 03 41 42 43", 16, "ABC"},    // 16 stays
      {"FF FF 45 44 16 17 01 00 00", 0, "UMP Node device"},         // 9 bytes, type 23
      {"FF FF 45 44 16 17 01 00 00 02", 0, "UMP Node device"},      // 10 bytes
      {"FF FF 45 44 16 14 01 00 00 02", 0, ""},                      // type 20 stays empty
      {"FF FF 45 44 16 14 01 00 00 02 00", 2, ""},                   // 11 bytes, N = 0
      {"FF FF 45 44 16 14 01 00 00 02 08 41 42", 2, "AB"},           // N beyond the datagram
  };
  // clang-format on
  for (const auto& c : cases) {
    const Bytes reply = Hex(c.reply);
    BoxRecord r;
    // Non-empty starting values show that both fields are always overwritten, even when the reply
    // is too short to hold them.
    std::strcpy(r.deviceName, "old");
    r.portCount = 5;
    DecodeAppInfoReply(reply.data(), static_cast<int>(reply.size()), true, r);
    EXPECT_EQ(r.portCount, c.portCount) << c.reply;
    EXPECT_STREQ(r.deviceName, c.name) << c.reply;
  }
}

TEST(AppInfoReply, LongNameIsCutToTheField) {
  // Forty letters arrive, but only 23 ("a" to "w") are kept, which is kDeviceNameSize - 1, leaving
  // room for the terminator.
  Bytes reply = Hex("16 17 01 00 00 01 28");  // TCP, type 23, one endpoint, N = 40
  for (int i = 0; i < 40; ++i) reply.push_back(static_cast<uint8_t>('a' + i % 26));
  BoxRecord r;
  DecodeAppInfoReply(reply.data(), static_cast<int>(reply.size()), false, r);
  EXPECT_EQ(std::strlen(r.deviceName), kDeviceNameSize - 1);
  EXPECT_EQ(std::string(r.deviceName), std::string("abcdefghijklmnopqrstuvw"));
}

// Bytes 5 to 64 land in masterInfo[0..59]. The filler is i + 1, so masterInfo[k] holds k + 1. With
// a length of 10 only masterInfo[0..4] arrive, and masterInfo[5] reads 0 although the buffer holds
// 6 there, so the decoder keeps to the given length.
TEST(MasterInfo, BytesFiveToSixty) {
  Bytes reply = Hex("FF FF 45 44 74");
  for (int i = 0; i < 60; ++i) reply.push_back(static_cast<uint8_t>(i + 1));
  BoxRecord r;
  DecodeMasterInfoReply(reply.data(), static_cast<int>(reply.size()), r);
  EXPECT_EQ(r.masterInfo[0], 1);
  EXPECT_EQ(r.masterInfo[55], 56);
  DecodeMasterInfoReply(reply.data(), 10, r);  // short: the rest reads as 0
  EXPECT_EQ(r.masterInfo[4], 5);
  EXPECT_EQ(r.masterInfo[5], 0);
}

TEST(NetworkRequest, Layout) {
  uint8_t out[kNetworkRequestSize];
  const uint8_t ip[4] = {10, 1, 2, 3}, mask[4] = {255, 255, 255, 0}, gw[4] = {10, 1, 2, 254};
  // The ports are passed as TCP, UDP, mirror (61166, 5004, 61167) but go on the wire as TCP,
  // mirror, UDP.
  PackNetworkParameters(out, ip, mask, gw, 61166, 5004, 61167);
  EXPECT_TRUE(SameBytes(Hex("10 0A 01 02 03 FF FF FF 00 0A 01 02 FE"
                            " EE EE"  // TCP port
                            " EE EF"  // TCP mirror port
                            " 13 8C"  // UDP port
                            " 03"),   // last octet of the address again
                        B(out)));
}

TEST(TcpCommands, WriteRequests) {
  uint8_t dmx[4], artnet[6], cpu[8], slot[4], master[14], port[10];
  // 300 is 256 + 44, so its low byte is 0x2C.
  PackWriteDMX(dmx, 2, 5, 300);  // integer arguments take their low 8 bits
  EXPECT_TRUE(SameBytes(Hex("40 02 05 2C"), B(dmx)));
  // The 16-bit base goes last and big-endian, 01 2C for 300, after the two universe numbers.
  PackWriteIOArtNet(artnet, 300, 2, 3);
  EXPECT_TRUE(SameBytes(Hex("40 01 02 03 01 2C"), B(artnet)));
  // The flag goes as 01, then the address and the port 5000 (0x1388), both big-endian.
  PackWriteIOCPU(cpu, true, 0xC0A80114, 5000);
  EXPECT_TRUE(SameBytes(Hex("20 01 C0 A8 01 14 13 88"), B(cpu)));
  struct {
    unsigned ms;
    const char* bytes;
  } slots[] = {{1234, "30 02 00 7B"}, {5, "30 02 00 00"}, {655350, "30 02 FF FF"}};
  for (const auto& c : slots) {
    PackWriteIOSlot(slot, 2, c.ms);
    EXPECT_TRUE(SameBytes(Hex(c.bytes), B(slot))) << c.ms;
  }
  SerialMasterParameters m;
  m.profile = 3;
  const uint8_t target[4] = {192, 168, 1, 5}, redundant[4] = {192, 168, 1, 6};
  std::memcpy(m.targetAddress, target, 4);
  std::memcpy(m.redundantAddress, redundant, 4);
  m.targetPort = 502;
  m.further[0] = m.further[1] = 0xAA;  // never sent
  // The two bytes between the target port (502 = 01 F6) and the redundant address go as zeros,
  // whatever further holds.
  PackWriteSerialMaster(master, m);
  EXPECT_TRUE(SameBytes(Hex("A4 03 C0 A8 01 05 01 F6 00 00 C0 A8 01 06"), B(master)));
  // Fields go in aggregate order after the code and the port index 1. The 16-bit fields 0x0180 and
  // 0x0102 go big-endian.
  SerialPortParameters p{2, 0x0180, 7, 2, 1, 0x0102};
  PackWriteSerialPort(port, 1, p);
  EXPECT_TRUE(SameBytes(Hex("A5 01 02 01 80 07 02 01 01 02"), B(port)));
}

TEST(TcpCommands, ReplyDecoding) {
  const Bytes dmx = Hex("42 01 05 06");
  uint8_t protocol = 9, in = 9, out = 9;
  ASSERT_TRUE(ParseDMXReply(dmx.data(), 4, protocol, in, out));
  EXPECT_EQ(protocol, 1);
  EXPECT_EQ(in, 5);
  EXPECT_EQ(out, 6);
  int base = -1, uin = -1, uout = -1;
  // A 4-byte buffer is below the Art-Net reply's 6-byte minimum, so the decoder refuses it and
  // leaves base at -1.
  EXPECT_FALSE(ParseIOArtNetReply(dmx.data(), 4, base, uin, uout));  // needs 6 bytes
  EXPECT_EQ(base, -1);
  const Bytes artnet = Hex("42 00 02 03 01 2C");
  ASSERT_TRUE(ParseIOArtNetReply(artnet.data(), 6, base, uin, uout));
  EXPECT_EQ(base, 300);

  bool udp = false;
  uint32_t address = 0;
  uint16_t port = 0;
  const Bytes cpu = Hex("22 07 C0 A8 01 14 13 88");
  // A flag byte of 07 reads as true, not only 01.
  ASSERT_TRUE(ParseIOCPUReply(cpu.data(), 8, udp, address, port));
  EXPECT_TRUE(udp);
  EXPECT_EQ(address, 0xC0A80114u);
  EXPECT_EQ(port, 5000);

  int ms = 0;
  const Bytes slot = Hex("32 00 00 7B");
  ASSERT_TRUE(ParseIOSlotReply(slot.data(), 4, ms));
  // 0x7B is 123, times ten gives 1230, the reverse of the packer's division. The 4 ms lost from
  // 1234 do not come back.
  EXPECT_EQ(ms, 1230);

  const Bytes serialPort = Hex("A3 00 01 00 18 08 00 01 00 0A");
  SerialPortParameters sp;
  // physicalLayer comes from byte 2, baudDivisor from bytes 3 and 4 (0x0018 = 24), and
  // interCharacterTime from the last two bytes (0x000A = 10).
  ASSERT_TRUE(ParseSerialPortReply(serialPort.data(), 10, sp));
  EXPECT_EQ(sp.physicalLayer, 1);
  EXPECT_EQ(sp.baudDivisor, 24);
  EXPECT_EQ(sp.interCharacterTime, 10);
}

TEST(TcpCommands, SerialMasterShortAndLongForms) {
  Bytes reply = Hex("A1 02 0A 00 00 01 01 F6 00 00 0A 00 00 02 EE");
  struct {
    int length;
    bool ok;
    uint8_t redundantLast;
  } cases[] = {{14, true, 2}, {10, true, 0}, {15, true, 0}, {9, false, 0xAB}};
  for (const auto& c : cases) {
    SerialMasterParameters p;
    p.redundantAddress[3] = 0xAB;
    EXPECT_EQ(ParseSerialMasterReply(reply.data(), c.length, p), c.ok) << c.length;
    EXPECT_EQ(p.redundantAddress[3], c.redundantLast) << c.length;
    if (c.ok) {
      // 01 F6 at bytes 6 and 7 is 502 in every accepted form.
      EXPECT_EQ(p.targetPort, 502);
    }
  }
}

// Every decoder refuses a reply cut below its minimum and one with another
// code, and never looks past what it was given.
TEST(TcpCommands, TruncatedAndWrongCodeRepliesAreRefused) {
  // clang-format off
  struct Case { const char* good; size_t minimum; int which; } cases[] = {
      {"42 01 05 06", 4, 0}, {"42 00 02 03 01 2C", 6, 1}, {"22 01 C0 A8 01 14 13 88", 8, 2},
      {"32 00 00 7B", 4, 3}, {"A1 02 0A 00 00 01 01 F6 00 00", 10, 4},
      {"A3 00 01 00 18 08 00 01 00 0A", 10, 5},
  };
  // clang-format on
  auto parse = [](int which, const uint8_t* p, int n) {
    uint8_t a, b, c;
    int x, y, z;
    bool f;
    uint32_t u;
    uint16_t s;
    SerialMasterParameters m;
    SerialPortParameters sp;
    switch (which) {
      case 0: return ParseDMXReply(p, n, a, b, c);
      case 1: return ParseIOArtNetReply(p, n, x, y, z);
      case 2: return ParseIOCPUReply(p, n, f, u, s);
      case 3: return ParseIOSlotReply(p, n, x);
      case 4: return ParseSerialMasterReply(p, n, m);
      default: return ParseSerialPortReply(p, n, sp);
    }
  };
  for (const auto& c : cases) {
    Bytes good = Hex(c.good);
    for (size_t n = 0; n <= good.size(); ++n) {
      Bytes cut(good.begin(), good.begin() + n);  // exactly n bytes: ASan sees any overread
      // Every n below the minimum must fail and every n from the minimum up must pass, so each
      // minimum in the table is exact.
      EXPECT_EQ(parse(c.which, cut.data(), static_cast<int>(n)), n >= c.minimum)
          << c.good << " cut to " << n;
    }
    // Flipping the top bit of the first byte gives another code, which must be refused even at
    // full length.
    good[0] ^= 0x80;
    EXPECT_FALSE(parse(c.which, good.data(), static_cast<int>(good.size()))) << c.good;
  }
}

namespace {
// After the prefix come the code, the profile, an address, and the control port 13 8C (5004). Four
// groups of port and flag follow: 5006 with flag 01, then 5008, 5010 and 5012. The redundant
// address C0 A8 00 0B ends the reply.
const char* kConfigReply28 =
    "FF FF 45 44 32  01  C0 A8 00 0A  13 8C"
    "  13 8E 01   13 90 00   13 92 00   13 94 00   C0 A8 00 0B";
}

TEST(UdpCommands, ConfigurationPlacementDiffersAndRoundTrips) {
  const Bytes reply = Hex(kConfigReply28);
  UDPMIDIParameters timecode, midi;
  ASSERT_TRUE(ParseConfigReply(MidiDeviceKind::Timecode, reply.data(), 28, timecode));
  ASSERT_TRUE(ParseConfigReply(MidiDeviceKind::Midi, reply.data(), 28, midi));
  EXPECT_EQ(timecode.profile, 1);
  EXPECT_EQ(timecode.controlPort, 5004);
  // Timecode: entries 1..4 hold groups 3, 4, 1, 2; MIDI: groups 1..4.
  const uint16_t timecodePorts[4] = {5010, 5012, 5006, 5008};
  const uint16_t midiPorts[4] = {5006, 5008, 5010, 5012};
  for (int e = 0; e < 4; ++e) {
    EXPECT_EQ(timecode.entry[e].port, timecodePorts[e]) << e;
    EXPECT_EQ(midi.entry[e].port, midiPorts[e]) << e;
  }
  // entry[0] takes its port from group 3 on the timecode box, yet still takes its flag from group
  // 1.
  EXPECT_EQ(timecode.entry[0].flag, 1);  // the Full MTC flag stays with entry 1
  EXPECT_EQ(midi.entry[0].flag, 1);
  EXPECT_EQ(timecode.redundantAddress[3], 0x0B);

  Bytes expected = reply;
  // A request differs from the reply only in byte 4, the code. Packing both kinds to the same
  // bytes shows that each kind's placement reverses its parsing.
  expected[4] = '0';
  uint8_t out[kConfigRequestSize];
  PackConfigRequest(MidiDeviceKind::Timecode, timecode, out);
  EXPECT_TRUE(SameBytes(expected, B(out)));
  PackConfigRequest(MidiDeviceKind::Midi, midi, out);
  EXPECT_TRUE(SameBytes(expected, B(out)));
}

TEST(UdpCommands, ConfigurationReplyLengths) {
  Bytes reply = Hex(kConfigReply28);
  reply.push_back(0);
  // Only the exact lengths 24 and 28 are accepted, so a trailing byte (29) is refused as well.
  for (int length : {0, 5, 23, 24, 25, 26, 27, 28, 29}) {
    UDPMIDIParameters p;
    p.redundantAddress[0] = 0x77;
    Bytes cut(reply.begin(), reply.begin() + length);
    const bool ok = ParseConfigReply(MidiDeviceKind::Midi, cut.data(), length, p);
    EXPECT_EQ(ok, length == 24 || length == 28) << length;
    if (length == 24) {
      // The 24-byte form has no redundant address, so the parser clears the 0x77 left in it.
      EXPECT_EQ(p.redundantAddress[0], 0);
    }
  }
  // A wrong code byte is refused even at a valid length.
  reply[4] = 'W';
  UDPMIDIParameters p;
  EXPECT_FALSE(ParseConfigReply(MidiDeviceKind::Midi, reply.data(), 28, p));
}

TEST(UdpCommands, NodeNames) {
  uint8_t out[kNameRequestSize];
  ASSERT_TRUE(PackNameRequest("ABCDEFGHIJKLMNOP", out));  // 16 characters
  // The 16 characters follow the prefix and the code byte 48, and a zero ends the 22 bytes.
  EXPECT_TRUE(
      SameBytes(Hex("FF FF 45 44 48 41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50 00"), B(out)));
  EXPECT_FALSE(PackNameRequest("ABCDEFGHIJKLMNOPQ", out));  // 17

  char name[32];
  Bytes reply = Hex("FF FF 45 44 4A 53 74 61 67 65 00");
  reply.resize(22, 0);
  ASSERT_TRUE(ParseNameReply(reply.data(), 22, name));
  EXPECT_STREQ(name, "Stage");
  // A name reply needs all 22 bytes.
  EXPECT_FALSE(ParseNameReply(reply.data(), 21, name));
  // No terminator in a long datagram: cut to what the field holds.
  Bytes unterminated = Hex("FF FF 45 44 4A");
  unterminated.resize(60, 'x');
  ASSERT_TRUE(ParseNameReply(unterminated.data(), 60, name));
  // The name is cut to 31 characters plus a terminator, which fills the 32-byte buffer.
  EXPECT_EQ(std::strlen(name), 31u);
}

TEST(UdpCommands, RtpMidiPorts) {
  // Bytes 6 to 9 hold the address, 10 and 11 the port (5004), and byte 13 the name length, 0x1E =
  // 30. The name holds 24 characters, so 6 of the 30 are dropped.
  Bytes reply = Hex("FF FF 45 44 57 00 0A 00 00 05 13 8C 00 1E");
  reply.resize(14 + 30, 's');
  RTPMIDIParameters p;
  ASSERT_TRUE(ParseRTPReply(reply.data(), static_cast<int>(reply.size()), p));
  EXPECT_EQ(p.remoteAddress, 0x0A000005u);
  EXPECT_EQ(p.remotePort, 5004);
  EXPECT_EQ(std::string(p.sessionName), std::string(24, 's'));
  // With 20 bytes only 6 name bytes arrived, so 6 are kept although the length byte says 30.
  ASSERT_TRUE(ParseRTPReply(reply.data(), 20, p));  // N beyond what was received
  EXPECT_EQ(std::string(p.sessionName), std::string(6, 's'));
  // A reply needs at least the 14-byte header.
  EXPECT_FALSE(ParseRTPReply(reply.data(), 13, p));
  Bytes empty = Hex("FF FF 45 44 57 00 00 00 00 00 00 00 00 00");
  ASSERT_TRUE(ParseRTPReply(empty.data(), 14, p));
  EXPECT_STREQ(p.sessionName, "");

  RTPMIDIParameters w;
  w.remoteAddress = 0x0A000005;
  w.remotePort = 5004;
  std::memset(w.sessionName, 'n', 24);  // longest the record holds
  uint8_t out[kRTPRequestMax];
  // The 24 unterminated bytes are packed as 23, after the 14-byte header, and the length byte 17
  // is 23.
  size_t n = PackRTPRequest(1, w, out);
  ASSERT_EQ(n, 14u + 23u);
  EXPECT_TRUE(SameBytes(Hex("FF FF 45 44 55 01 0A 00 00 05 13 8C 01 17"), B(out, 14)));
}

TEST(UdpCommands, UmpEndpoints) {
  // The length byte 0x28 (40) matches the total length, and the 32 'e' bytes after the 9-byte
  // header fill the endpoint name.
  Bytes reply = Hex("FF FF 45 44 57 00 00 00 28");
  reply.resize(41, 'e');
  UMPParameters p;
  ASSERT_TRUE(ParseUMPReply(reply.data(), 41, p));
  EXPECT_EQ(std::string(p.endpointName), std::string(32, 'e'));
  // A UMP reply must be the full 41 bytes.
  EXPECT_FALSE(ParseUMPReply(reply.data(), 40, p));

  UMPParameters w;
  std::strcpy(w.endpointName, "Keys");
  uint8_t out[kUMPRequestSize];
  PackUMPRequest(1, w, out);
  // The request is always 41 bytes: the header, the length byte 04, "Keys", then zero padding.
  Bytes expected = Hex("FF FF 45 44 55 01 00 00 04 4B 65 79 73");
  expected.resize(41, 0);
  EXPECT_TRUE(SameBytes(expected, B(out)));
}

TEST(MonitorReplies, DmxBlocksAndSlotValues) {
  Bytes dmx = Hex("3D");
  for (int i = 0; i < 16; ++i) dmx.push_back(static_cast<uint8_t>(i * 16));
  uint8_t levels[16] = {};
  // The reply is the code byte plus 16 levels, 17 bytes in all. The flag selects which code is
  // accepted, 0x3D for true and 0x36 for false.
  EXPECT_FALSE(ParseDMXMonitorReply(dmx.data(), 16, true, levels));
  EXPECT_FALSE(ParseDMXMonitorReply(dmx.data(), 17, false, levels));  // 0x36 expected
  ASSERT_TRUE(ParseDMXMonitorReply(dmx.data(), 17, true, levels));
  // The filler is i * 16, so level 15 is 240.
  EXPECT_EQ(levels[15], 240);

  // After 34 come the slot number and eight values, 10 bytes in all.
  const Bytes values = Hex("34 02 01 00 00 00 00 00 00 FF");
  uint8_t v[8] = {};
  EXPECT_FALSE(ParseIOSlotValuesReply(values.data(), 10, 3, v));  // another slot
  EXPECT_FALSE(ParseIOSlotValuesReply(values.data(), 9, 2, v));   // short
  ASSERT_TRUE(ParseIOSlotValuesReply(values.data(), 10, 2, v));
  EXPECT_EQ(v[0], 1);
  EXPECT_EQ(v[7], 0xFF);
}

// One receive on the stream may hold more than the reply: the reply for the
// slot is found wherever it starts, and of two the later one is taken.
TEST(MonitorReplies, SlotValuesFoundInWhatOneReceiveHolds) {
  struct Case {
    const char* name;
    const char* data;
    int first, last;  // value bytes 0 and 7; -1: no reply found
    // clang-format off
  } cases[] = {
      {"reply alone", "34 02 01 00 00 00 00 00 00 FF", 1, 0xFF},
      {"stray bytes first", "EE EE EE 34 02 01 00 00 00 00 00 00 FF", 1, 0xFF},
      {"stray bytes after", "34 02 01 00 00 00 00 00 00 FF EE", 1, 0xFF},
      {"short reply first", "34 02 07 34 02 01 00 00 00 00 00 00 FF", 1, 0xFF},
      {"stale reply first", "34 02 09 09 09 09 09 09 09 09 34 02 01 00 00 00 00 00 00 FF", 1, 0xFF},
      {"another slot", "EE 34 03 01 00 00 00 00 00 00 FF", -1, -1},
      {"cut short", "EE EE 34 02 01 00 00 00 00 00 00", -1, -1},
      {"nothing", "", -1, -1},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes data = Hex(c.data);
    // 0xAA at both ends shows whether a search wrote into v; the stale reply's 09 values must not
    // survive when the later reply is found.
    uint8_t v[8] = {0xAA, 0, 0, 0, 0, 0, 0, 0xAA};
    const bool found = FindIOSlotValuesReply(data.data(), static_cast<int>(data.size()), 2, v);
    // "short reply first" is passed over because a full 10-byte reply starts later. "cut short"
    // has only 9 bytes after its start, so nothing is found.
    EXPECT_EQ(found, c.first >= 0);
    EXPECT_EQ(v[0], c.first >= 0 ? c.first : 0xAA);  // untouched when not found
    EXPECT_EQ(v[7], c.last >= 0 ? c.last : 0xAA);
  }
}
