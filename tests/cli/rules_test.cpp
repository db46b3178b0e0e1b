// The pieces of ostrixctl that need no box: address ranges, the editors'
// rules on a whole settings record, the requests they give, and the JSON
// document's reading.
#include <algorithm>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cli/address_range.h"
#include "cli/option_checks.h"
#include "cli/sha256.h"
#include "protocol/document/settings_document.h"
#include "protocol/model/parameter_rules.h"
#include "protocol/model/parameters.h"
#include "tests/support/bytes.h"

namespace ostrix {
namespace {

using Json = nlohmann::ordered_json;

std::string Hex(const std::vector<uint8_t>& bytes) { return test::Dump(bytes); }

TEST(AddressRange, FormsAndLimits) {
  struct Case {
    const char* text;
    bool ok;
    const char* first;
    const char* last;
    // clang-format off
  } cases[] = {
      {"10.0.0.7", true, "10.0.0.7", "10.0.0.7"},
      {"10.0.0.1-254", true, "10.0.0.1", "10.0.0.254"},
      {"10.0.0.250-10.0.1.5", true, "10.0.0.250", "10.0.1.5"},
      {"10.0.0.77/24", true, "10.0.0.1", "10.0.0.254"},  // network and broadcast left out
      {"10.0.0.9/31", true, "10.0.0.8", "10.0.0.9"},
      {"10.0.0.9/32", true, "10.0.0.9", "10.0.0.9"},
      {"10.0.0.96/28", true, "10.0.0.96", "10.0.0.111"},  // every address of the prefix
      {"10.0.0.2/30", true, "10.0.0.1", "10.0.0.3"},      // but a last octet of 0
      {"10.0.0.250/30", true, "10.0.0.248", "10.0.0.251"},
      {"10.0.0.254/31", true, "10.0.0.254", "10.0.0.254"},  // or 255
      {"10.0.0.0/32", false, "", ""},
      {"10.0.0.255/32", false, "", ""},
      {"10.0.0.0-10.0.0.255", true, "10.0.0.0", "10.0.0.255"},
      {"10.0.0.0/23", true, "10.0.0.1", "10.0.1.254"},
      {"10.0.0.0-10.0.1.0", true, "10.0.0.0", "10.0.1.0"},
      {"10.0.77.1/16", true, "10.0.0.1", "10.0.255.254"},
      {"10.0.0.0-10.0.255.255", true, "10.0.0.0", "10.0.255.255"},  // 65,536 addresses
      {"10.0.0.0/15", false, "", ""},              // larger than /16
      {"10.0.0.0-10.1.0.0", false, "", ""},        // 65,537 addresses
      {"10.0.0.9-3", false, "", ""},               // ends before it starts
      {"10.0.0.1-256", false, "", ""},
      {"10.0.0/24", false, "", ""},
      {"10.0.0.1/", false, "", ""},
      {"box", false, "", ""},
  };
  // clang-format on
  for (const Case& c : cases) {
    uint32_t first = 0, last = 0, a = 0, b = 0;
    std::string error;
    EXPECT_EQ(cli::ParseRange(c.text, first, last, error), c.ok) << c.text << ": " << error;
    if (!c.ok) {
      EXPECT_NE(error.find(c.text), std::string::npos) << error;
      continue;
    }
    ASSERT_TRUE(cli::ParseAddress(c.first, a) && cli::ParseAddress(c.last, b));
    EXPECT_EQ(first, a) << c.text;
    EXPECT_EQ(last, b) << c.text;
  }
  std::string error;
  uint32_t first = 0, last = 0;
  cli::ParseRange("10.0.0.0/15", first, last, error);
  EXPECT_EQ(error,
            "the range '10.0.0.0/15' is larger than /16 (65,536 addresses); scan it in parts");
  cli::ParseRange("10.0.0.1-10.1.0.1", first, last, error);
  EXPECT_EQ(error,
            "the range '10.0.0.1-10.1.0.1' holds more than 65,536 addresses (a /16); scan it in "
            "parts");
  cli::ParseRange("10.0.0.255/32", first, last, error);
  EXPECT_EQ(error,
            "the range '10.0.0.255/32' holds no address a box can have (a last octet of 0 or 255 "
            "is left out)");
}

// A RANGE argument: lists, sizes, the .0 and .255 of every range left out,
// and the limit of a /16 over the whole list.
TEST(AddressRange, ListsOfRanges) {
  struct Case {
    const char* text;
    size_t size;  // 0: refused
    const char* first;
    const char* last;
    const char* spans;  // the text messages and index.json use
    // clang-format off
  } cases[] = {
      {"10.0.0.7",                  1,     "10.0.0.7", "10.0.0.7",     "10.0.0.7"},
      {"10.0.0.0",                  1,     "10.0.0.0", "10.0.0.0",     "10.0.0.0"},  // as typed
      {"10.0.0.1-254",              254,   "10.0.0.1", "10.0.0.254",   "10.0.0.1-10.0.0.254"},
      {"10.0.0.0-10.0.0.255",       254,   "10.0.0.1", "10.0.0.254",   "10.0.0.0-10.0.0.255"},
      {"10.0.4.0/22",               1016,  "10.0.4.1", "10.0.7.254",   "10.0.4.1-10.0.7.254"},
      {"10.0.0.250-10.0.1.5",       10,     "10.0.0.250", "10.0.1.5",   "10.0.0.250-10.0.1.5"},
      {"10.0.0.0/16",               65024, "10.0.0.1", "10.0.255.254", "10.0.0.1-10.0.255.254"},
      {"10.0.1.0/24,10.0.7.0/24",   508,   "10.0.1.1", "10.0.7.254",
       "10.0.1.1-10.0.1.254,10.0.7.1-10.0.7.254"},
      {"10.0.7.9,10.0.1.0/30",      4,     "10.0.1.1", "10.0.7.9",     "10.0.7.9,10.0.1.1-10.0.1.3"},
      {"10.0.1.1-20,10.0.1.11-30",  30,    "10.0.1.1", "10.0.1.30",
       "10.0.1.1-10.0.1.20,10.0.1.11-10.0.1.30"},  // overlap taken once
      {"10.0.0.0/16,10.1.0.0/16",   0, "", "", ""},  // 130,048 addresses in all
      {"10.0.0.0/15",               0, "", "", ""},
      {"10.0.1.0/24,",              0, "", "", ""},
      {",10.0.1.0/24",              0, "", "", ""},
      {"10.0.1.0/24,,10.0.2.0/24",  0, "", "", ""},
      {"10.0.1.0/24, 10.0.2.0/24",  0, "", "", ""},
      {"10.0.1.255-10.0.2.0",       0, "", "", ""},  // only a .255 and a .0
      {"10.0.1.0/24,box",           0, "", "", ""},
  };
  // clang-format on
  for (const Case& c : cases) {
    cli::AddressRanges ranges;
    std::string error;
    ASSERT_EQ(cli::ParseAddressRanges(c.text, ranges, error), c.size > 0)
        << c.text << ": " << error;
    if (c.size == 0) {
      EXPECT_FALSE(error.empty()) << c.text;
      continue;
    }
    uint32_t first = 0, last = 0;
    ASSERT_TRUE(cli::ParseAddress(c.first, first) && cli::ParseAddress(c.last, last));
    EXPECT_EQ(ranges.addresses.size(), c.size) << c.text;
    EXPECT_EQ(ranges.addresses.front(), first) << c.text;
    EXPECT_EQ(ranges.addresses.back(), last) << c.text;
    EXPECT_TRUE(std::is_sorted(ranges.addresses.begin(), ranges.addresses.end())) << c.text;
    EXPECT_EQ(std::adjacent_find(ranges.addresses.begin(), ranges.addresses.end()),
              ranges.addresses.end())
        << c.text;
    EXPECT_EQ(ranges.text, c.spans);
    if (c.size == 1) continue;
    for (uint32_t a : ranges.addresses) {
      ASSERT_NE(a & 0xFFu, 0u) << c.text;
      ASSERT_NE(a & 0xFFu, 0xFFu) << c.text;
    }
  }
  cli::AddressRanges ranges;
  std::string error;
  cli::ParseAddressRanges("10.0.0.0/16,10.1.0.0/16", ranges, error);
  EXPECT_EQ(error,
            "the ranges '10.0.0.0/16,10.1.0.0/16' hold more than 65,536 addresses in all (a /16); "
            "scan them in parts");
  cli::ParseAddressRanges("10.0.0.0/15", ranges, error);
  EXPECT_EQ(error,
            "the range '10.0.0.0/15' is larger than /16 (65,536 addresses); scan it in parts");
  cli::ParseAddressRanges("10.0.1.0/24,,10.0.2.0/24", ranges, error);
  EXPECT_EQ(error,
            "the range list '10.0.1.0/24,,10.0.2.0/24' has an empty item (ranges are separated by "
            "one comma)");
}

// One address: four decimal octets and nothing else, on every system.
TEST(AddressRange, SingleAddress) {
  struct Case {
    const char* text;
    uint32_t address;  // 0: refused
    // clang-format off
  } cases[] = {
      {"10.0.0.7", 0x0A000007},   {"0.0.0.1", 0x00000001},   {"255.255.255.255", 0xFFFFFFFF},
      {"127.0.18.200", 0x7F0012C8}, {"10.0.0.07", 0},        {"010.0.0.7", 0},
      {"10.0.0", 0},              {"10.0.0.7.1", 0},         {"10.0.0.7.", 0},
      {".10.0.0.7", 0},           {"10..0.7", 0},            {"10.0.0.256", 0},
      {"10.0.0.1000", 0},         {"0x0A.0.0.7", 0},         {" 10.0.0.7", 0},
      {"10.0.0.7 ", 0},           {"167772167", 0},          {"", 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    uint32_t address = 0;
    EXPECT_EQ(cli::ParseAddress(c.text, address), c.address != 0) << "'" << c.text << "'";
    if (c.address) {
      EXPECT_EQ(address, c.address) << c.text;
    }
  }
}

// The image summary of ostrixctl flash: the published test vectors, and
// lengths on both sides of where the padding needs a second block.
// Only a whole number written in decimal passes, within its bounds; a value
// too long for any number is refused like any other text.
TEST(OptionChecks, WholeNumbersAndMembers) {
  struct Case {
    const char* text;
    bool accepted;
    // clang-format off
  } cases[] = {
      {"0", true}, {"-5", true}, {"10", true}, {"007", true},
      {"11", false}, {"-6", false}, {"", false}, {"-", false}, {"+3", false}, {" 3", false},
      {"3 ", false}, {"1e1", false}, {"0x5", false}, {"2.0", false},
      {"99999999999999999999999", false}, {"-99999999999999999999999", false},
  };
  // clang-format on
  for (const Case& c : cases) {
    const std::string refusal = cli::WholeNumberRefusal(c.text, -5, 10, "a number from -5 to 10");
    EXPECT_EQ(refusal.empty(), c.accepted) << "'" << c.text << "': " << refusal;
    if (!c.accepted) {
      EXPECT_EQ(refusal, "'" + std::string(c.text) + "' is not allowed: a number from -5 to 10");
    }
  }
  EXPECT_EQ(cli::OneOfRefusal("500", {250, 500}, "250 or 500"), "");
  EXPECT_EQ(cli::OneOfRefusal("0500", {250, 500}, "250 or 500"), "");
  EXPECT_EQ(cli::OneOfRefusal("300", {250, 500}, "250 or 500"), "'300' is not allowed: 250 or 500");
}

TEST(Sha256, KnownDigests) {
  struct Case {
    std::string data;
    const char* digest;
    // clang-format off
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
      {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
      {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(cli::Sha256Hex(reinterpret_cast<const uint8_t*>(c.data.data()), c.data.size()),
              c.digest)
        << c.data.size() << " bytes";
  }
}

// Every group of every type with the values at the editors' limits: what is
// accepted, what is refused with which text, what is repaired, and the bytes.
TEST(SettingsRules, EditorsLimits) {
  struct Case {
    const char* name;
    int type;
    const char* parameters;
    const char* refused;  // null: accepted
    std::vector<std::string> requests;
    // clang-format off
  } cases[] = {
      {"universes 0 and 255", 1,
       R"({"dmx": {"protocol": "Ostrix", "universeIn": 0, "universeOut": 255}})", nullptr,
       {"40 00 00 FF"}},
      {"universe -1", 1, R"({"dmx": {"protocol": "Ostrix", "universeIn": -1, "universeOut": 0}})",
       "Invalid DMX parameter\nPlease check entered values", {}},
      {"base channel 513", 7, R"({"artnet": {"baseChannel": 513, "universeIn": 0, "universeOut": 0}})",
       "Invalid ArtNet parameter\nPlease check entered values", {}},
      {"readback port keeps its low 16 bits", 5,
       R"({"readback": {"protocol": "TCP", "destination": "1.2.3.4", "port": 99999}})", nullptr,
       {"20 00 01 02 03 04 86 9F"}},
      {"readback address by inet_addr rules", 5,
       R"({"readback": {"protocol": "UDP", "destination": "1.2.3", "port": -1}})", nullptr,
       {"20 01 01 02 00 03 FF FF"}},
      {"readback all-ones address", 5,
       R"({"readback": {"protocol": "UDP", "destination": "255.255.255.255", "port": 0}})",
       "Invalid value for destination IP address", {}},
      {"timeouts 5 and 655350", 6,
       R"({"slots": [{"slot": 1, "timeoutMs": 5}, {"slot": 2, "timeoutMs": 655350}]})", nullptr,
       {"30 00 00 00", "30 01 FF FF"}},
      {"timeout 655351", 6, R"({"slots": [{"slot": 1, "timeoutMs": 655351}]})",
       "Invalid value for timeout", {}},
      {"slot twice", 6, R"({"slots": [{"slot": 2, "timeoutMs": 0}, {"slot": 2, "timeoutMs": 0}]})",
       "given twice", {}},
      {"destination port 65536", 19,
       R"({"serial": {"profile": "Polled TCP", "target": "1.1.1.1", "redundantTarget": "0.0.0.0",
           "port": 65536}})",
       "Invalid value for destination port", {}},
      {"speed 0 repaired to 1200, inter-character 65536 to 0", 19,
       R"({"serialPorts": [{"port": 2, "layer": "RS232", "speed": 0, "dataBits": 5, "stopBits": 1,
           "parity": "none", "interCharacterTime": 65536}]})",
       nullptr, {"A5 01 00 00 C0 05 00 01 00 00"}},
      {"speed 3 caps the divisor, above 230400 gives 0", 3,
       R"({"serialPorts": [
           {"port": 1, "layer": "RS232", "speed": 3, "dataBits": 8, "stopBits": 1, "parity": "none",
            "interCharacterTime": 0},
           {"port": 2, "layer": "RS232", "speed": 460800, "dataBits": 8, "stopBits": 1,
            "parity": "none", "interCharacterTime": 0}]})",
       nullptr, {"A5 00 00 FF FF 08 00 01 00 00", "A5 01 00 00 00 08 00 01 00 00"}},
      {"a divisor no speed gives survives while the speed still shows it", 3,
       R"({"serialPorts": [
           {"port": 1, "layer": "RS232", "speed": 230, "baudDivisor": 1000, "dataBits": 8,
            "stopBits": 1, "parity": "none", "interCharacterTime": 0},
           {"port": 2, "layer": "RS232", "speed": 9600, "baudDivisor": 1000, "dataBits": 8,
            "stopBits": 1, "parity": "none", "interCharacterTime": 0}]})",
       nullptr, {"A5 00 00 03 E8 08 00 01 00 00", "A5 01 00 00 18 08 00 01 00 00"}},
      {"data bits 9", 3,
       R"({"serialPorts": [{"port": 1, "layer": "RS232", "speed": 9600, "dataBits": 9,
           "stopBits": 1, "parity": "none", "interCharacterTime": 0}]})",
       "Invalid value for data bits (5 to 8)", {}},
      {"node name of 16", 2,
       R"({"midi": {"profile": "Standard RUD-AZER Izor", "target": "0.0.0.0",
           "redundantTarget": "0.0.0.0", "controlPort": 65533, "midiIn": [0, 65535],
           "midiOut": [5005, 5007], "nodeName": "1234567890123456"}})",
       nullptr,
       {"FF FF 45 44 30 01 00 00 00 00 FF FD 00 00 00 FF FF 00 13 8D 00 13 8F 00 00 00 00 00",
        "FF FF 45 44 48 31 32 33 34 35 36 37 38 39 30 31 32 33 34 35 36 00"}},
      // The second column's control port is the box's own 16-bit sum (65534 + 2
      // gives 0): the window shows it so and never refuses it, and neither does
      // the command line.
      {"control port whose second column passes 65535", 2,
       R"({"midi": {"profile": "SimpleUDP", "target": "0.0.0.0", "redundantTarget": "0.0.0.0",
           "controlPort": 65534, "midiIn": [0, 0], "midiOut": [0, 0], "nodeName": ""}})",
       nullptr,
       {"FF FF 45 44 30 03 00 00 00 00 FF FE 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00",
        "FF FF 45 44 48 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"}},
      {"timecode port messages name the other column", 4,
       R"({"midi": {"profile": "SimpleUDP", "target": "0.0.0.0", "redundantTarget": "0.0.0.0",
           "controlPort": 5004, "midiIn": [0, -1], "midiOut": [0, 0], "fullMtc": false,
           "nodeName": ""}})",
       "Invalid value for LTC IN port", {}},
      {"full MTC on a MIDI box", 2,
       R"({"midi": {"profile": "SimpleUDP", "target": "0.0.0.0", "redundantTarget": "0.0.0.0",
           "controlPort": 5004, "midiIn": [0, 0], "midiOut": [0, 0], "fullMtc": true,
           "nodeName": ""}})",
       "Only a timecode box has the full MTC message option", {}},
      {"remote forms", 20,
       R"({"rtpPorts": [{"port": 1, "remote": "", "sessionName": "12345678901234567890123"},
                        {"port": 2, "remote": "0.0.0.0:6000", "sessionName": ""}]})",
       nullptr,
       {"FF FF 45 44 55 00 00 00 00 00 13 8C 01 17 31 32 33 34 35 36 37 38 39 30 31 32 33 34 35 36 "
        "37 38 39 30 31 32 33",
        "FF FF 45 44 55 01 00 00 00 00 17 70 01 00"}},
      {"remote with a colon and no port", 20,
       R"({"rtpPorts": [{"port": 1, "remote": "1.2.3.4:", "sessionName": ""}]})", nullptr,
       {"FF FF 45 44 55 00 01 02 03 04 00 00 01 00"}},
      {"remote host 300.1.1.1", 20,
       R"({"rtpPorts": [{"port": 1, "remote": "300.1.1.1", "sessionName": ""}]})",
       "Destination IP address is invalid", {}},
      {"session name of 24", 20,
       R"({"rtpPorts": [{"port": 1, "remote": "", "sessionName": "123456789012345678901234"}]})",
       "RUD-AZER Izor endpoint name is too long", {}},
      {"UMP name of 32 bytes with accents refused when over", 23,
       R"({"endpoints": [{"endpoint": 1, "name": "ééééééééééééééééé"}]})",
       "LX60 endpoint name is too long.\nIt must fit in 32 bytes once encoded in UTF-8 (accented "
       "and other non-ASCII characters take 2 to 4 bytes each).",
       {}},
      {"endpoint 3 of a box with two", 23,
       R"({"endpoints": [{"endpoint": 3, "name": ""}]})", "this box has endpoints 1 to 2 only", {}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Json document = {{"format", 1}, {"parameters", Json::parse(c.parameters)}};
    BoxSettings settings;
    const Outcome read = SettingsOfDocument(document, settings);
    ASSERT_TRUE(read.Ok()) << read.text;
    const SettingsLayout layout = LayoutOfType(c.type, 2);
    std::vector<RuleNotice> notices;
    const bool accepted = CheckSettings(layout, settings, notices);
    if (c.refused) {
      EXPECT_FALSE(accepted);
      ASSERT_FALSE(notices.empty());
      EXPECT_TRUE(notices.back().refused);
      EXPECT_EQ(notices.back().text, c.refused);
      continue;
    }
    ASSERT_TRUE(accepted) << (notices.empty() ? "" : notices[0].text);
    std::vector<std::string> requests;
    for (const WriteRequest& r : WriteRequestsOf(layout, settings))
      requests.push_back(Hex(r.bytes));
    EXPECT_EQ(requests, c.requests);
  }
}

TEST(SettingsRules, RepairsAreWarnings) {
  BoxSettings settings;
  SerialPortSettings port;
  port.speed = -5;
  port.interCharacterTime = -1;
  settings.serialPorts.push_back(port);
  std::vector<RuleNotice> notices;
  ASSERT_TRUE(CheckSettings(LayoutOfType(3, 0), settings, notices));
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_FALSE(notices[0].refused);
  EXPECT_EQ(notices[0].where, "serial port 1");
  EXPECT_EQ(notices[0].text,
            "Invalid baud rate entered.\nBaud rate will be set to 1200 bauds by default");
  EXPECT_EQ(
      notices[1].text,
      "Invalid value entered for inter-character timeout.\nValue will be set to 0 by default");
  EXPECT_EQ(settings.serialPorts[0].speed, 1200);
}

// What the editors show for codes they have no choice for, and what a name
// that is not UTF-8 becomes.
TEST(SettingsFromBox, EditorsReading) {
  EXPECT_EQ(DmxSettingsOfReply(7, 5, 6).protocol, 1);
  SerialMasterParameters master;
  master.profile = 9;
  EXPECT_EQ(SerialDeviceSettingsOfRecord(master).profile, 0);
  SerialPortParameters port;
  port.dataBits = 9;
  port.stopBits = 3;
  port.parity = 7;
  port.baudDivisor = 7;
  SerialPortReadWarnings warnings;
  const SerialPortSettings s = SerialPortSettingsOfRecord(0, port, warnings);
  EXPECT_TRUE(warnings.dataBits && warnings.stopBits && warnings.parity);
  EXPECT_EQ(s.dataBits, 8);
  EXPECT_EQ(s.stopBits, 1);
  EXPECT_EQ(s.parity, 0);
  EXPECT_EQ(s.speed, 32914);

  UDPMIDIParameters timecode;
  timecode.profile = 2;
  timecode.entry[0].port = 5005;  // MIDI OUT, first column
  timecode.entry[1].port = 5008;
  EXPECT_TRUE(CorrectTimecodeProfilePorts(timecode));
  const MidiDeviceSettings corrected =
      MidiDeviceSettingsOfRecord(MidiDeviceKind::Timecode, timecode);
  EXPECT_EQ(corrected.profile, 1);
  EXPECT_EQ(corrected.midiIn[0], 5005);
  EXPECT_EQ(corrected.midiIn[1], 5007);
  EXPECT_EQ(corrected.midiOut[1], 5007);
  EXPECT_FALSE(CorrectTimecodeProfilePorts(timecode));

  EXPECT_EQ(NameText("caf\xC3\xA9", 32), "caf\xC3\xA9");
  EXPECT_EQ(NameText("caf\xE9", 32), "caf\xC3\xA9");  // Latin-1
  EXPECT_EQ(NameText("abcdef", 3), "abc");
}

TEST(Document, WhatIsWrongAndWhere) {
  struct Case {
    const char* text;
    const char* error;
    // clang-format off
  } cases[] = {
      {R"({"parameters": {}})", "format: missing; this program writes format 2 and reads formats 1, 2"},
      {R"([1, 2])", "the document is not a JSON object"},
      {R"({"format": 1, "parameters": {"dmxx": {}}})", "parameters.dmxx: unknown group"},
      {R"({"format": 2, "paramters": {"dmx": {}}})", "paramters: unknown key"},
      {R"({"format": 2, "box": {"typ": 7}, "parameters": {}})", "box.typ: unknown key"},
      {R"({"format": 2, "box": {"type": "7"}})", "box.type: a whole number is expected, not \"7\""},
      {R"({"format": 1, "box": {"network": {"ip": "127.0.0.1", "gatway": "127.0.0.1"}}})",
       "box.network.gatway: unknown key"},
      {R"({"format": 2, "parameters": {"dmx": {"protocol": "Art-Net", "univrseIn": 0,
          "universeOut": 7}}})",
       "parameters.dmx.univrseIn: unknown key (parameters.dmx.universeIn is missing)"},
      {R"({"format": 1, "parameters": {"dmx": {"protocol": "Ostrix", "universeIn": 1.5,
          "universeOut": 0}}})",
       "parameters.dmx.universeIn: a whole number is expected, not 1.5"},
      {R"({"format": 1, "parameters": {"slots": [{"slot": 1, "timeoutMs": 0, "timeout": 1}]}})",
       "parameters.slots[0].timeout: unknown key"},
      {R"({"format": 1, "parameters": {"midi": {"profile": "SimpleUDP", "target": "0.0.0.0",
          "redundantTarget": "0.0.0.0", "controlPort": 1, "midiIn": [1], "midiOut": [1, 2],
          "nodeName": ""}}})",
       "parameters.midi.midiIn: two whole numbers [first, second] are expected, not [1]"},
      {R"({"format": 1, "parameters": {"endpoints": {"endpoint": 1}}})",
       "parameters.endpoints: a list [...] is expected"},
  };
  // clang-format on
  for (const Case& c : cases) {
    Json document;
    BoxSettings settings;
    Outcome read = ParseDocument(c.text, document);
    if (read.Ok()) read = SettingsOfDocument(document, settings);
    EXPECT_FALSE(read.Ok()) << c.text;
    EXPECT_EQ(read.text, c.error);
  }
}

// Documents of format 1 (made by earlier releases) name six groups by their
// former keys; they read as format 2 documents under the new keys do.
TEST(Document, FormerKeysReadAsTheCurrentOnes) {
  struct Case {
    uint8_t type;
    const char* former;   // format 1
    const char* current;  // format 2
    const char* group;    // the same group's members
  };
  // clang-format off
  const Case cases[] = {
      {1, "dmx", "dmx", R"({"protocol": "Modbus", "universeIn": 3, "universeOut": 4})"},
      {5, "readback", "ioCpu", R"({"protocol": "UDP", "destination": "1.2.3.4", "port": 5000})"},
      {7, "artnet", "ioArtNet", R"({"baseChannel": 300, "universeIn": 2, "universeOut": 3})"},
      {5, "slots", "ioSlots", R"([{"slot": 2, "module": "DMX", "timeoutMs": 1234}])"},
      {3, "serial", "serialDevice",
       R"({"profile": "Peer to Peer", "target": "1.2.3.4", "redundantTarget": "0.0.0.0",
           "port": 7000})"},
      {3, "serialPorts", "serialPorts",
       R"([{"port": 2, "layer": "RS485", "speed": 38400, "dataBits": 7, "stopBits": 2,
            "parity": "odd", "interCharacterTime": 100}])"},
      {4, "midi", "midiDevice",
       R"({"profile": "SimpleUDP", "target": "1.2.3.4", "redundantTarget": "0.0.0.0",
           "controlPort": 5004, "midiIn": [6000, 6001], "midiOut": [6002, 6003],
           "fullMtc": true, "nodeName": "LTC"})"},
      {20, "rtpPorts", "rtpPorts", R"([{"port": 2, "remote": "1.2.3.4", "sessionName": "Foyer"}])"},
      {23, "endpoints", "umpEndpoints", R"([{"endpoint": 1, "name": "Desk"}])"},
  };
  // clang-format on
  auto requestsOf = [](int format, const char* key, const Case& c, std::string& error) {
    const Json document = {{"format", format}, {"parameters", {{key, Json::parse(c.group)}}}};
    BoxSettings settings;
    std::vector<std::string> requests;
    if (const Outcome read = SettingsOfDocument(document, settings); !read.Ok()) {
      error = read.text;
      return requests;
    }
    std::vector<RuleNotice> notices;
    const SettingsLayout layout = LayoutOfType(c.type, 2);
    EXPECT_TRUE(CheckSettings(layout, settings, notices));
    for (const WriteRequest& r : WriteRequestsOf(layout, settings)) {
      requests.push_back(r.what + ": " + Hex(r.bytes));
    }
    return requests;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.current);
    std::string error;
    const std::vector<std::string> former = requestsOf(1, c.former, c, error);
    ASSERT_EQ(error, "");
    ASSERT_FALSE(former.empty());
    EXPECT_EQ(requestsOf(2, c.current, c, error), former);
    EXPECT_EQ(error, "");
    if (std::string(c.former) == c.current) continue;
    // Each format knows its own keys only.
    requestsOf(2, c.former, c, error);
    EXPECT_EQ(error, std::string("parameters.") + c.former + ": unknown group");
    requestsOf(1, c.current, c, error);
    EXPECT_EQ(error, std::string("parameters.") + c.current + ": unknown group");
  }
}

// A document is written with "format": 2 and the current key of every group.
TEST(Document, WrittenWithTheCurrentKeys) {
  BoxSettings settings;
  settings.dmx = DmxSettings{};
  settings.ioCpu = IoCpuSettings{};
  settings.ioArtNet = IoArtNetSettings{};
  settings.ioSlots.push_back(IoSlotSettings{});
  settings.serialDevice = SerialDeviceSettings{};
  settings.serialPorts.push_back(SerialPortSettings{});
  settings.midiDevice = MidiDeviceSettings{};
  settings.rtpPorts.push_back(RtpPortSettings{});
  settings.umpEndpoints.push_back(UmpEndpointSettings{});
  const Json document = DocumentJson(BoxRecord{}, settings);
  EXPECT_EQ(document["format"], 2);
  std::vector<std::string> keys;
  for (const auto& item : document["parameters"].items()) keys.push_back(item.key());
  EXPECT_EQ(keys,
            (std::vector<std::string>{"dmx", "ioCpu", "ioArtNet", "ioSlots", "serialDevice",
                                      "serialPorts", "midiDevice", "rtpPorts", "umpEndpoints"}));
  // And read back as it was written.
  BoxSettings again;
  const Outcome read = SettingsOfDocument(document, again);
  ASSERT_TRUE(read.Ok()) << read.text;
  EXPECT_EQ(DocumentJson(BoxRecord{}, again), document);
}

}  // namespace
}  // namespace ostrix
