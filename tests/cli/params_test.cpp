// ostrixctl get / set as a user runs them, against emulated boxes: a round
// trip per application type with the exact requests the editors send, the
// refusals that send nothing, and what failures look like.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/cli/cli_fixture.h"

namespace ostrix::test {
namespace {

using Json = nlohmann::ordered_json;

// Every value of `expected` is in `got`; list elements that carry their own
// number ("slot", "port", "endpoint") are matched by it.
void ExpectSubset(const Json& expected, const Json& got, const std::string& path) {
  // ASSERT in a void helper returns only from this call, so a missing key stops checking the rest
  // of this object while the caller's other branches go on. The path grows with each key, so a
  // failure names the spot, e.g. "parameters.midiDevice.controlPort".
  if (expected.is_object()) {
    ASSERT_TRUE(got.is_object()) << path << ": " << got.dump();
    for (const auto& item : expected.items()) {
      ASSERT_TRUE(got.contains(item.key()))
          << path << "." << item.key() << " missing in " << got.dump();
      ExpectSubset(item.value(), got[item.key()], path + "." + item.key());
    }
  } else if (expected.is_array() && !expected.empty() && expected[0].is_object()) {
    ASSERT_TRUE(got.is_array()) << path;
    for (const Json& e : expected) {
      // The key is chosen for each expected element: "slot" if it has one, else "port", else
      // "endpoint".
      const char* key = e.contains("slot") ? "slot" : e.contains("port") ? "port" : "endpoint";
      bool found = false;
      for (const Json& g : got) {
        // value() with a default gives -1 for a got element that lacks the key, so such an element
        // is passed over instead of throwing.
        if (g.value(key, -1) == e[key].get<int>()) {
          // Every got element with the same number is compared, not only the first. Got elements
          // that no expected element names are ignored, which is what makes this a subset check.
          // The path reads like "parameters.ioSlots[slot 2]".
          ExpectSubset(e, g, path + "[" + key + " " + e[key].dump() + "]");
          found = true;
        }
      }
      EXPECT_TRUE(found) << path << ": no element " << key << " " << e[key];
    }
  } else {
    // Scalars and plain arrays must be equal as a whole. This is where a rounded read-back such as
    // 1230 against 1234 would show.
    EXPECT_EQ(expected, got) << path;
  }
}

// One case per application type. `type` is both the emulated box's type and the offset of its
// address, so each case talks to a host of its own.
struct RoundTrip {
  const char* name;
  uint8_t type;
  const char* parameters;             // the groups written
  // Each string is a request as WrittenTo reports it: the transport, with the port for UDP, then
  // the bytes in hex.
  std::vector<std::string> requests;  // what the box must receive, in order
  // Given where the box reads back something other than what was written. For example, 1234 ms is
  // written in tens of ms and reads back as 1230, 15 reads back as 10, and a remote without a port
  // gains ":5004".
  const char* readBack;               // what 'get' then shows; null: the parameters
};

// Addresses and ports in the payloads are data for the emulated box only.
// clang-format off
const RoundTrip kRoundTrips[] = {
    {"DmxNode", 1, R"({"dmx": {"protocol": "Modbus", "universeIn": 3, "universeOut": 255}})",
     {"tcp 40 02 03 FF"},  // code, protocol, universe in, universe out
     nullptr},
    {"MidiNode", 2,
     R"({"midiDevice": {"profile": "SimpleUDP", "target": "127.0.15.3", "redundantTarget": "0.0.0.0",
         "controlPort": 5004, "midiIn": [6000, 6001], "midiOut": [6002, 6003],
         "nodeName": "Stage left"}})",
     {// header '0', profile, target, control port, four groups (port, byte), redundant
      "udp 5004 FF FF 45 44 30 03 7F 00 0F 03 13 8C 17 70 00 17 71 00 17 72 00 17 73 00 "
      "00 00 00 00",
      // header 'H', "Stage left", terminator and fill to 17 bytes
      "udp 5004 FF FF 45 44 48 53 74 61 67 65 20 6C 65 66 74 00 00 00 00 00 00 00"},
     nullptr},
    {"TimecodeNode", 4,
     R"({"midiDevice": {"profile": "Ostrix Peer to Peer", "target": "127.0.15.4",
         "redundantTarget": "127.0.15.5", "controlPort": 5004, "midiIn": [6000, 6001],
         "midiOut": [6002, 6003], "fullMtc": true, "nodeName": "LTC"}})",
     {// the full MTC flag is the byte of group 1
      "udp 5004 FF FF 45 44 30 00 7F 00 0F 04 13 8C 17 70 01 17 71 00 17 72 00 17 73 00 "
      "7F 00 0F 05",
      "udp 5004 FF FF 45 44 48 4C 54 43 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
     nullptr},
    {"SerialNodeX4", 3,
     R"({"serialDevice": {"profile": "Peer to Peer", "target": "127.0.15.6",
         "redundantTarget": "127.0.15.7", "port": 7000},
        "serialPorts": [{"port": 2, "layer": "RS485", "speed": 38400, "dataBits": 7,
                         "stopBits": 2, "parity": "odd", "interCharacterTime": 100}]})",
     {// profile, target, port, two zero bytes, redundant target
      "tcp A4 04 7F 00 0F 06 1B 58 00 00 7F 00 0F 07",
      // port index, layer, divisor 6, data bits, parity, stop bits, inter-character time
      "tcp A5 01 02 00 06 07 01 02 00 64"},
     nullptr},
    {"IORack3OwnProtocol", 5,
     R"({"ioCpu": {"protocol": "UDP", "destination": "127.0.15.20", "port": 5000},
        "ioSlots": [{"slot": 2, "timeoutMs": 1234}]})",
     {"tcp 20 01 7F 00 0F 14 13 88",
      "tcp 30 01 00 7B"},  // slot index 1, 1234 ms in tens of ms
     R"({"ioCpu": {"protocol": "UDP", "destination": "127.0.15.20", "port": 5000},
        "ioSlots": [{"slot": 2, "timeoutMs": 1230}]})"},
    {"IORack8OwnProtocol", 6,
     R"({"ioSlots": [{"slot": 8, "timeoutMs": 655350}, {"slot": 1, "timeoutMs": 0}]})",
     {"tcp 30 00 00 00", "tcp 30 07 FF FF"},  // in slot order
     nullptr},
    {"IORack3ArtNet", 7, R"({"ioArtNet": {"baseChannel": 512, "universeIn": 0, "universeOut": 0}})",
     {"tcp 40 01 00 00 02 00"},
     nullptr},
    {"IORack8ArtNet", 8,
     R"({"ioArtNet": {"baseChannel": 300, "universeIn": 2, "universeOut": 3},
        "ioSlots": [{"slot": 3, "timeoutMs": 15}]})",
     {"tcp 40 01 02 03 01 2C", "tcp 30 02 00 01"},
     R"({"ioArtNet": {"baseChannel": 300, "universeIn": 2, "universeOut": 3},
        "ioSlots": [{"slot": 3, "timeoutMs": 10}]})"},
    {"SerialNodeX2", 19,
     R"({"serialPorts": [{"port": 1, "layer": "RS422", "speed": 115200, "dataBits": 8,
                          "stopBits": 1, "parity": "mark", "interCharacterTime": 65535}]})",
     {"tcp A5 00 01 00 02 08 04 01 FF FF"},
     nullptr},
    {"RudAzerIzor", 20,
     R"({"rtpPorts": [{"port": 2, "remote": "127.0.15.9", "sessionName": "Foyer"}]})",
     {// port index 1, remote address and port 5004, the 1, name length, "Foyer"
      "udp 5004 FF FF 45 44 55 01 7F 00 0F 09 13 8C 01 05 46 6F 79 65 72"},
     R"({"rtpPorts": [{"port": 2, "remote": "127.0.15.9:5004", "sessionName": "Foyer"}]})"},
    {"UmpNode", 23, R"({"umpEndpoints": [{"endpoint": 1, "name": "Desk"}]})",
     {// endpoint index 0, option 0, zero, name length 4, "Desk" in a 32-byte field
      "udp 5004 FF FF 45 44 55 00 00 00 04 44 65 73 6B 00 00 00 00 00 00 00 00 00 00 00 00 00 "
      "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
     nullptr},
};
// clang-format on

class RoundTripTest : public CliTest, public ::testing::WithParamInterface<RoundTrip> {};

// Shows that a document taken from get, with only its parameters changed, is written as exactly
// the listed requests and then read back.
TEST_P(RoundTripTest, GetChangeSetGet) {
  const RoundTrip& c = GetParam();
  // Types in kRoundTrips are all different, so hosts 11 to 33 are never shared by two cases.
  const uint32_t box = At(10 + c.type);
  Serve(sim::MakeBox(box, c.type));
  Start();

  const Outcome got = Run({"get", Dotted(box)});
  ASSERT_EQ(got.exitCode, 0) << Describe(got);
  // get emits format 2, with group names such as "ioSlots" and "ioArtNet". set also reads format
  // 1, the form the refusal and dry-run documents below use, with "slots" and "artnet".
  Json document = got.Json();
  ASSERT_EQ(document["format"], 2) << got.out;
  ASSERT_EQ(document["box"]["type"], c.type) << got.out;

  // The whole parameters object is replaced, so the expected requests cover just the groups named
  // in the case, e.g. one write for DmxNode and two for IORack3OwnProtocol.
  document["parameters"] = Json::parse(c.parameters);
  // Cleared after get, so the reads that get made do not show up in WrittenTo.
  emulator_.ClearRequests();
  // Without the history's read before the write: the requests are the write's alone.
  const Outcome set = Run({"set", Dotted(box), "-", "--no-history"}, document.dump());
  ASSERT_EQ(set.exitCode, 0) << Describe(set);
  // The vectors are compared in order and in count, e.g. IORack8OwnProtocol expects slot 1 written
  // before slot 8 although the document lists slot 8 first.
  EXPECT_EQ(WrittenTo(box), c.requests);

  // The read-back is checked as a subset, because get reports more fields than a case writes.
  const Outcome again = Run({"get", Dotted(box)});
  ASSERT_EQ(again.exitCode, 0) << Describe(again);
  ExpectSubset(Json::parse(c.readBack ? c.readBack : c.parameters), again.Json()["parameters"],
               "parameters");
}

// The case name becomes the test name, e.g. EveryType/RoundTripTest.GetChangeSetGet/DmxNode, so
// names must be unique identifiers.
INSTANTIATE_TEST_SUITE_P(EveryType, RoundTripTest, ::testing::ValuesIn(kRoundTrips),
                         [](const auto& info) { return std::string(info.param.name); });

// The artnet group here holds the same values as the IORack8ArtNet round trip, and the printed
// bytes match the request that case expects. So a dry run shows what set would send, each line
// prefixed with transport, address:port and group.
TEST_F(CliTest, DryRunPrintsTheRequestsAndSendsNothing) {
  const uint32_t box = At(30);
  Serve(sim::MakeBox(box, 8));
  Start();
  const std::string document =
      R"({"format": 1, "parameters": {"artnet": {"baseChannel": 300, "universeIn": 2,
          "universeOut": 3}, "slots": [{"slot": 2, "timeoutMs": 5}]}})";
  emulator_.ClearRequests();
  const Outcome dry = Run({"set", Dotted(box), "-", "--dry-run"}, document);
  ASSERT_EQ(dry.exitCode, 0) << Describe(dry);
  EXPECT_EQ(dry.out,
            "tcp 127.0.14.30:61166  artnet: 40 01 02 03 01 2C\n"
            "tcp 127.0.14.30:61166  slot 2: 30 01 00 00\n");
  // A dry run still reads the box but writes nothing, and the requests appear on stdout only.
  EXPECT_TRUE(WrittenTo(box).empty());
}

// One document that set must refuse before it writes anything.
struct Refused {
  const char* name;
  uint8_t type;
  const char* document;
  const char* says;  // on stderr
  // In the table, 1 goes with documents the program cannot take as such (not JSON, other format,
  // unknown key or choice). 3 goes with values or groups the box cannot take.
  int exitCode;
};

// clang-format off
const Refused kRefused[] = {
    {"UniverseOutOfRange", 1,
     R"({"format": 1, "parameters": {"dmx": {"protocol": "Art-Net", "universeIn": 0,
         "universeOut": 256}}})",
     "dmx: Invalid DMX parameter - Please check entered values", 3},
    {"BaseChannelZero", 7,
     R"({"format": 1, "parameters": {"artnet": {"baseChannel": 0, "universeIn": 0,
         "universeOut": 0}}})",
     "artnet: Invalid ArtNet parameter - Please check entered values", 3},
    {"OneBadSlotBesideAGoodGroup", 5,
     R"({"format": 1, "parameters": {"readback": {"protocol": "TCP", "destination": "0.0.0.0",
         "port": 0}, "slots": [{"slot": 1, "timeoutMs": -1}]}})",
     "slot 1: Invalid value for timeout", 3},
    {"SlotTheRackLacks", 5,
     R"({"format": 1, "parameters": {"slots": [{"slot": 4, "timeoutMs": 0}]}})",
     "slot 4: this box has slots 1 to 3 only", 3},
    {"EmptyRedundantAddress", 3,
     R"({"format": 1, "parameters": {"serial": {"profile": "Polled UDP", "target": "0.0.0.0",
         "redundantTarget": "", "port": 0}}})",
     "serial: Invalid value for redundant destination IP address", 3},
    {"MidiOutPortTooLarge", 2,
     R"({"format": 1, "parameters": {"midi": {"profile": "SimpleUDP", "target": "0.0.0.0",
         "redundantTarget": "0.0.0.0", "controlPort": 5004, "midiIn": [1, 2],
         "midiOut": [3, 65536], "nodeName": ""}}})",
     "midi: Invalid value for MIDI OUT 2 port", 3},
    {"TimecodeNodeNameOf17", 4,
     R"({"format": 1, "parameters": {"midi": {"profile": "SimpleUDP", "target": "0.0.0.0",
         "redundantTarget": "0.0.0.0", "controlPort": 5004, "midiIn": [1, 2],
         "midiOut": [3, 4], "fullMtc": false, "nodeName": "12345678901234567"}}})",
     "midi: RUD-AZER izor name is too long", 3},
    {"RemotePortTooLarge", 20,
     R"({"format": 1, "parameters": {"rtpPorts": [{"port": 1, "remote": "127.0.15.9:70000",
         "sessionName": ""}]}})",
     "RUD-AZER Izor port 1: Destination port is invalid", 3},
    {"UmpNameOver32Bytes", 23,
     R"({"format": 1, "parameters": {"endpoints": [{"endpoint": 2,
         "name": "123456789012345678901234567890123"}]}})",
     "endpoint 2: LX60 endpoint name is too long. - It must fit in 32 bytes", 3},
    {"GroupOfAnotherType", 1,
     R"({"format": 1, "parameters": {"artnet": {"baseChannel": 1, "universeIn": 0,
         "universeOut": 0}}})",
     "artnet: this box has no such settings", 3},
    {"DocumentOfAnotherType", 4,
     R"({"format": 1, "box": {"type": 1}, "parameters": {}})",
     "the document is for a 'DMX Node' (type 1), the box is a 'Timecode Node' (type 4)", 3},
    {"MisspeltKey", 1,
     R"({"format": 1, "parameters": {"dmx": {"protocol": "Art-Net", "universIn": 0,
         "universeOut": 1}}})",
     "parameters.dmx.universIn: unknown key (parameters.dmx.universeIn is missing)", 1},
    {"UnknownChoice", 1,
     R"({"format": 1, "parameters": {"dmx": {"protocol": "sACN", "universeIn": 0,
         "universeOut": 1}}})",
     "parameters.dmx.protocol: \"sACN\" is not one of \"Ostrix\", \"Art-Net\", \"Modbus\"", 1},
    {"OtherFormat", 1, R"({"format": 3, "parameters": {}})",
     "format: 3 is not a format this program reads (1, 2)", 1},
    {"NotJson", 1, "dmx universeIn=3", "standard input: not a JSON document", 1},
};
// clang-format on

class RefusedTest : public CliTest, public ::testing::WithParamInterface<Refused> {};

// Each refusal leaves stdout empty and writes nothing. OneBadSlotBesideAGoodGroup shows that a
// valid group is not written either when another group in the same document is refused.
TEST_P(RefusedTest, SaysWhyAndSendsNothing) {
  const Refused& c = GetParam();
  // 40 + type keeps these hosts apart from the round-trip hosts.
  const uint32_t box = At(40 + c.type);
  Serve(sim::MakeBox(box, c.type));
  Start();
  emulator_.ClearRequests();
  const Outcome set = Run({"set", Dotted(box), "-"}, c.document);
  EXPECT_EQ(set.exitCode, c.exitCode) << Describe(set);
  // A substring match, so the checked text may carry a prefix such as the box address.
  EXPECT_NE(set.err.find(c.says), std::string::npos) << Describe(set);
  EXPECT_TRUE(set.out.empty()) << set.out;
  EXPECT_TRUE(WrittenTo(box).empty());
}

INSTANTIATE_TEST_SUITE_P(Set, RefusedTest, ::testing::ValuesIn(kRefused),
                         [](const auto& info) { return std::string(info.param.name); });

// A silent address makes scan return an empty list with exit 2, and every per-box command exit 2.
TEST_F(CliTest, SilentAddressAnswersNothingAndSaysWhere) {
  Serve(sim::SilentBox(At(60)));
  Serve(sim::MakeBox(At(61), 1));
  Start();

  const Outcome scan = Run({"scan", "127.0.14.60", "--json"});
  EXPECT_EQ(scan.exitCode, 2) << Describe(scan);
  EXPECT_EQ(scan.Json(), Json::array()) << scan.out;
  // scan says "in" the range, while the commands below say "at" the address.
  EXPECT_NE(scan.err.find("no box answered in 127.0.14.60"), std::string::npos) << scan.err;

  // Every command that needs the box says so and prints nothing.
  // clang-format off
  const std::vector<std::vector<std::string>> commands = {
      {"info", "127.0.14.60", "--json"}, {"get", "127.0.14.60"},
      {"set", "127.0.14.60", "-"},       {"net", "127.0.14.60", "--ip", "127.0.14.70"},
      {"restart", "127.0.14.60"},        {"watch", "dmx", "127.0.14.60", "--count", "1"}};
  // clang-format on
  for (const auto& command : commands) {
    // Every command gets the same minimal document on stdin, so set has input and what it reports
    // is the silent box.
    const Outcome o = Run(command, R"({"format": 1})");
    EXPECT_EQ(o.exitCode, 2) << command[0] << "\n" << Describe(o);
    EXPECT_TRUE(o.out.empty()) << command[0] << "\n" << o.out;
    EXPECT_NE(o.err.find("no box answered at 127.0.14.60"), std::string::npos) << command[0] << "\n"
                                                                               << o.err;
  }

  // Beside a box that answers, the list holds that box alone, in its shape.
  const Outcome both = Run({"scan", "127.0.14.60-61", "--json"});
  // ordered_json keeps the keys in output order, so the comparisons below fix the field order as
  // well as the field names.
  ASSERT_EQ(both.exitCode, 0) << Describe(both);
  const Json list = both.Json();
  ASSERT_EQ(list.size(), 1u) << both.out;
  std::vector<std::string> keys, networkKeys;
  for (const auto& item : list[0].items()) keys.push_back(item.key());
  for (const auto& item : list[0]["network"].items()) networkKeys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"address", "transport", "type", "typeName", "firmware",
                                            "mac", "network"}));
  EXPECT_EQ(networkKeys, (std::vector<std::string>{"ip", "mask", "gateway", "tcpPort",
                                                   "tcpMirrorPort", "udpPort"}));
  EXPECT_EQ(list[0]["address"], "127.0.14.61");
  EXPECT_EQ(list[0]["typeName"], "DMX Node");
}

// A failed read makes get exit 2, and a failed write makes set exit 4, each naming the address and
// group.
TEST_F(CliTest, FailedReadsAndWritesSayWhatAndWhere) {
  sim::BoxState dmx = sim::MakeBox(At(62), 1);
  dmx.faults[0x41] = {sim::FaultKind::NoAnswer, 0};  // the parameter read
  Serve(dmx);
  sim::BoxState midi = sim::MakeBox(At(63), 2);
  midi.faults['0'] = {sim::FaultKind::NoAnswer, 0};  // the configuration write
  Serve(midi);
  Start();

  // The box at .62 answers its identification but not the parameter read, so the failure is
  // reported for the group.
  const Outcome get = Run({"get", "127.0.14.62"});
  EXPECT_EQ(get.exitCode, 2) << Describe(get);
  EXPECT_NE(get.err.find("127.0.14.62 dmx: An error occured while reading DMX parameters from "
                         "the Ostrix"),
            std::string::npos)
      << get.err;

  const Outcome set = Run({"set", "127.0.14.63", "-"},
                          R"({"format": 1, "parameters": {"midi": {"profile": "SimpleUDP",
                              "target": "0.0.0.0", "redundantTarget": "0.0.0.0",
                              "controlPort": 5004, "midiIn": [1, 2], "midiOut": [3, 4],
                              "nodeName": "x"}}})");
  EXPECT_EQ(set.exitCode, 4) << Describe(set);
  EXPECT_NE(set.err.find("127.0.14.63 midi: An error occured while uploading MIDI parameters."),
            std::string::npos)
      << set.err;
}

// As the editor does, RUD-AZER Izor ports are neither read nor written when
// the box's firmware does not answer the application-information request on
// UDP 5004 with a port count.  (The box must still answer it over TCP, where
// ostrixctl learns the box's type; a box that reports no port there has no
// port to read or write.)
TEST_F(CliTest, ObsoleteRtpFirmwareIsRefusedBeforeAnyPortExchange) {
  // One way of spoiling the UDP application-information answer per case, each on its own host.
  struct Case {
    const char* name;
    unsigned host;
    // A plain function pointer, so the lambdas in the table must capture nothing.
    void (*change)(sim::BoxState&);
  };
  // clang-format off
  const Case cases[] = {
      {"no answer over UDP", 64,
       [](sim::BoxState& b) { b.faults[0x15] = {sim::FaultKind::OtherSender, 0}; }},
  };
  // clang-format on
  for (const Case& c : cases) {
    sim::BoxState box = sim::MakeBox(At(c.host), 20);
    c.change(box);
    Serve(box);
  }
  Start();
  const std::string says =
      "RUD-AZER Izor port 1: This version of Ostrix Editor is not compatible with the version of "
      "RUD-AZER Izor firmware being run in this MIDI Ostrix. - Please use a legacy version of the "
      "Ostrix or contact Ostrix to upgrade the CPU";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // get reports the refusal with exit 2, like a box that does not answer.
    const Outcome get = Run({"get", Dotted(At(c.host))});
    EXPECT_EQ(get.exitCode, 2) << Describe(get);
    EXPECT_NE(get.err.find(says), std::string::npos) << get.err;
    const Outcome set = Run({"set", Dotted(At(c.host)), "-"},
                            R"({"format": 1, "parameters": {"rtpPorts": [{"port": 1,
                                "remote": "", "sessionName": "S"}]}})");
    EXPECT_EQ(set.exitCode, 2) << Describe(set);
    // set adds "; nothing was written" to the same refusal and also exits 2.
    EXPECT_NE(set.err.find(says + "; nothing was written"), std::string::npos) << set.err;
    EXPECT_TRUE(WrittenTo(At(c.host)).empty());  // no port read or write, only the probes
  }
}

TEST_F(CliTest, NetworkSettingsGoOverTheBoxsTransport) {
  Serve(sim::MakeBox(At(64), 2));  // configured over UDP
  Serve(sim::MakeBox(At(65), 1));
  sim::BoxState udpOnly = sim::MakeBox(At(68), 1);
  // With TCP closed, this box is reached over UDP alone.
  udpOnly.tcp = false;
  Serve(udpOnly);
  Start();
  emulator_.ClearRequests();
  // The mask is given here. The gateway and ports in the request are the box's current ones, as
  // the expected bytes show.
  const Outcome net = Run({"net", "127.0.14.64", "--ip", "127.0.14.77", "--mask", "255.255.0.0"});
  ASSERT_EQ(net.exitCode, 0) << Describe(net);
  // 0x10, address, mask, the box's gateway, its ports (TCP, mirror, UDP), the
  // last octet again; to UDP port 5004.
  EXPECT_EQ(WrittenTo(At(64)),
            (std::vector<std::string>{"udp 5004 FF FF 45 44 10 7F 00 0E 4D FF FF 00 00 7F 00 0E "
                                      "01 EE EE EE EF 13 8C 4D"}));
  // A box whose TCP command port is closed is written over UDP too.
  const Outcome udp = Run({"net", "127.0.14.68", "--ip", "127.0.14.78"});
  ASSERT_EQ(udp.exitCode, 0) << Describe(udp);
  EXPECT_EQ(WrittenTo(At(68)),
            (std::vector<std::string>{"udp 5004 FF FF 45 44 10 7F 00 0E 4E FF FF FF 00 7F 00 0E "
                                      "01 EE EE EE EF 13 8C 4E"}));

  // clang-format off
  const std::vector<std::vector<std::string>> refused = {
      {"net", "127.0.14.65", "--tcp-port", "70000"},
      {"net", "127.0.14.65", "--gateway", "255.255.255.255"},
      {"net", "127.0.14.64", "--udp-port", "5004"}};
  // clang-format on
  for (const auto& command : refused) {
    emulator_.ClearRequests();
    const Outcome o = Run(command);
    EXPECT_EQ(o.exitCode, 3) << Describe(o);
    // Requests() covers every box, so a refused net sends nothing to any of them. command[3] names
    // the option that was refused.
    EXPECT_TRUE(Written(emulator_.Requests()).empty()) << command[3];
  }

  emulator_.ClearRequests();
  const Outcome restart = Run({"restart", "127.0.14.65"});
  EXPECT_EQ(restart.exitCode, 0) << Describe(restart);
  // restart sends one request over TCP to a box that has TCP.
  EXPECT_EQ(WrittenTo(At(65)), (std::vector<std::string>{"tcp 84"}));
}

TEST_F(CliTest, WatchPrintsOneJsonLinePerPoll) {
  sim::BoxState dmx = sim::MakeBox(At(66), 1);
  // With animation off, levels stay fixed between polls, so both polls must show the same values.
  dmx.animate = false;
  for (int i = 0; i < 512; ++i) {
    dmx.dmxOut[i] = static_cast<uint8_t>(i % 256);
    // Channel index i holds i % 256 out and 255 - i % 256 in, e.g. index 256 is 0 out and 255 in.
    // The sampled indexes cover both sides of the wrap at 256.
    dmx.dmxIn[i] = static_cast<uint8_t>(255 - i % 256);
  }
  Serve(dmx);
  sim::BoxState rack = sim::MakeBox(At(67), 5);
  rack.animate = false;
  const uint8_t lamps[8] = {1, 0, 0, 0, 0, 0, 0, 0xFF};
  // Slot 1 of the watch command reads slotValues[0].
  std::copy(lamps, lamps + 8, rack.slotValues[0]);
  Serve(rack);
  Start();

  for (bool input : {false, true}) {
    std::vector<std::string> command = {"watch", "dmx", "127.0.14.66", "--json", "--count", "2"};
    if (input) command.push_back("--in");
    const Outcome o = Run(command);
    ASSERT_EQ(o.exitCode, 0) << Describe(o);
    // With --json each poll is one line of JSON, so --count 2 must give exactly two lines.
    std::istringstream lines(o.out);
    std::string line;
    int polls = 0;
    while (std::getline(lines, line)) {
      const Json j = Json::parse(line);
      ++polls;
      EXPECT_EQ(j["direction"], input ? "in" : "out");
      ASSERT_EQ(j["levels"].size(), 512u);
      for (int i : {0, 15, 16, 255, 256, 511}) {
        // The message gives the channel counted from 1.
        EXPECT_EQ(j["levels"][i], input ? 255 - i % 256 : i % 256) << "channel " << i + 1;
      }
    }
    EXPECT_EQ(polls, 2);
  }

  const Outcome io = Run({"watch", "io", "127.0.14.67", "1", "--json", "--count", "1"});
  ASSERT_EQ(io.exitCode, 0) << Describe(io);
  const Json j = Json::parse(io.out);
  EXPECT_EQ(j["module"], "IN8-A");
  EXPECT_EQ(j["kind"], "digital");
  EXPECT_EQ(j["values"], Json::parse("[1, 0, 0, 0, 0, 0, 0, 255]"));

  const Outcome empty = Run({"watch", "io", "127.0.14.67", "3", "--count", "1"});
  // Slot 3 is refused with exit 1 and the module message, and nothing is polled.
  EXPECT_EQ(empty.exitCode, 1) << Describe(empty);
  EXPECT_NE(empty.err.find("Monitoring is not possible on this type of I/O module"),
            std::string::npos);
}

}  // namespace
}  // namespace ostrix::test
