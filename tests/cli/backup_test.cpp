// ostrixctl backup / diff / restore of the emulator's demo set: values
// changed on the boxes and one box moved to another address come back.
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <tuple>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "protocol/wire/bytes.h"
#include "protocol/wire/codes.h"
#include "tests/cli/cli_fixture.h"
#include "tests/support/bytes.h"

namespace ostrix::test {
namespace {

using Json = nlohmann::ordered_json;

constexpr uint32_t Demo(unsigned n) {
  return ostrix::test::Loopback(0, 15, static_cast<uint8_t>(n));
}
// Covers the 20 demo boxes from .100 upward and also .140, the address the DMX node moves to, so
// that diff and restore still find the node in the range.
const char* const kRange = "127.0.15.100-127.0.15.140";

// A directory of its own, removed afterwards.
struct TempDirectory {
  std::string path;
  // mkdtemp replaces the XXXXXX with a unique name, creates the directory and fills `name` in
  // place. The result is copied into path because name lives only in this constructor.
  TempDirectory() {
    char name[] = "/tmp/ostrixctl-backup-XXXXXX";
    path = mkdtemp(name);
  }
  // remove_all deletes the directory together with every backup file written into it.
  ~TempDirectory() { std::filesystem::remove_all(path); }
};

// (mac, what, backup, now) of every change 'diff --json' lists.
using Changed = std::tuple<std::string, std::string, std::string, std::string>;
// Collects the changes of all boxes into a set, so the order of the listing does not matter. Each
// value is kept as its JSON dump: a string keeps its quotes ("\"Changed\"") and a number has none
// ("1").
std::set<Changed> Changes(const Json& diff) {
  std::set<Changed> changes;
  for (const Json& box : diff["boxes"]) {
    // A box entry without "changes" defaults to an empty array, so it adds nothing.
    for (const Json& c : box.value("changes", Json::array())) {
      changes.emplace(box["mac"], c["what"], c["backup"].dump(), c["now"].dump());
    }
  }
  return changes;
}

// Runs the DMX node on an emulator of its own (mover_), apart from the shared emulator_, so that
// it can be restarted on another address.
class BackupTest : public CliTest {
 protected:
  // The demo set on 127.0.15.100 upward; its DMX node on an emulator of its
  // own, so that it can move to another address.
  void ServeDemoSet() {
    std::vector<sim::BoxState> boxes = sim::DemoBoxes();
    for (size_t i = 0; i < boxes.size(); ++i)
      boxes[i].address = Demo(100 + static_cast<unsigned>(i));
    // The first demo box is held aside rather than served by emulator_, and the assertion checks
    // that it is the DMX node (type 1).
    dmx_ = boxes[0];
    ASSERT_EQ(dmx_.appType, 1);
    // Starts at index 1, since index 0 runs on mover_.
    for (size_t i = 1; i < boxes.size(); ++i) Serve(boxes[i]);
    Start();
    // The DMX node's emulator starts last, at the node's own demo address.
    MoveDmxTo(dmx_.address);
  }

  // Moves the DMX node by replacing its emulator. If one is running, the box's current state is
  // read from it first, so that a value changed there (universeOut 9) moves with the box.
  void MoveDmxTo(uint32_t address) {
    if (mover_) {
      dmx_ = mover_->Box(dmx_.address);
      // The old emulator is destroyed before the new one starts, so the node no longer answers at
      // its former address.
      mover_.reset();
    }
    dmx_.address = address;
    mover_ = std::make_unique<sim::Emulator>();
    ASSERT_TRUE(mover_->AddBox(dmx_));
    ASSERT_TRUE(mover_->Start());
  }

  template <typename F>
  void Change(uint32_t box, F change) {
    // The assertion fails, naming the address, when WithBox returns false for this box.
    ASSERT_TRUE(emulator_.WithBox(box, change)) << Dotted(box);
  }

  sim::BoxState dmx_;
  std::unique_ptr<sim::Emulator> mover_;
};

std::string MacOf(const sim::BoxState& b) {
  // Six bytes of two hex digits each plus five dots make 17 characters, and the terminator makes
  // 18. This is the form the MAC takes in the JSON compared below.
  char text[18];
  std::snprintf(text, sizeof text, "%02X.%02X.%02X.%02X.%02X.%02X", b.mac[0], b.mac[1], b.mac[2],
                b.mac[3], b.mac[4], b.mac[5]);
  return text;
}

TEST_F(BackupTest, RestoreBringsBackEveryChangedValueAndFindsAMovedBox) {
  ServeDemoSet();
  TempDirectory directory;

  // The box that does not answer the application-information request (its
  // type unknown) is listed as not backed up: the backup is partly done.
  const Outcome backup = Run({"backup", kRange, directory.path, "--json"});
  // Exit code 6 comes with a partly done backup: 19 boxes are backed up and one fails.
  ASSERT_EQ(backup.exitCode, 6) << Describe(backup);
  const Json index = backup.Json();
  ASSERT_EQ(index["boxes"].size(), 20u) << backup.out;
  std::vector<std::string> failed;
  for (const Json& entry : index["boxes"]) {
    // A failed entry names no file. Every other entry's file must exist in the directory.
    if (entry.contains("failed")) {
      failed.push_back(entry["address"]);
      continue;
    }
    EXPECT_TRUE(std::filesystem::exists(directory.path + "/" + entry["file"].get<std::string>()));
  }
  // .118 is the box whose type stays unknown, so it has no backup.
  EXPECT_EQ(failed, (std::vector<std::string>{"127.0.15.118"}));

  // Values changed on seven boxes, and the DMX node moved.
  const uint32_t midi = Demo(101), serial = Demo(102), rack8 = Demo(105), artnet = Demo(106),
                 izor = Demo(114), ump = Demo(117);
  // The states before the changes give the expected old values in the diff and the values the
  // restore must bring back.
  const sim::BoxState before[] = {emulator_.Box(midi),  emulator_.Box(serial),
                                  emulator_.Box(rack8), emulator_.Box(artnet),
                                  emulator_.Box(izor),  emulator_.Box(ump)};
  // The DMX node's change goes through mover_, because emulator_ does not serve that box.
  ASSERT_TRUE(mover_->WithBox(dmx_.address, [](sim::BoxState& b) { b.universeOut = 9; }));
  Change(midi, [](sim::BoxState& b) { b.nodeName = "Changed"; });
  Change(serial, [](sim::BoxState& b) { b.serialPorts[1].parity = 1; });
  Change(rack8, [](sim::BoxState& b) { b.slotTimeout10ms[3] = 7; });
  Change(artnet, [](sim::BoxState& b) { b.artnetBase = 100; });
  Change(izor, [](sim::BoxState& b) { b.rtpPorts[0].sessionName = "Other"; });
  Change(ump, [](sim::BoxState& b) { b.umpEndpoints[1].name = "Renamed"; });
  // From here on the node answers only at .140, which is still inside kRange.
  MoveDmxTo(Demo(140));

  const Outcome diff = Run({"diff", directory.path, kRange, "--json"});
  // Exit code 5 comes with differences found between the backup and the boxes.
  ASSERT_EQ(diff.exitCode, 5) << Describe(diff);
  // The moved node keeps its MAC. The diff pairs the node with its backup by that MAC even though
  // its address has changed.
  const std::string dmxMac = MacOf(dmx_);
  // Indexes show 1-based: serialPorts[1] is "serial port 2" and slotTimeout10ms[3] is "slot 4".
  // The slot timeout counts 10 ms units, so the 7 written shows as 70 and the backed-up 1500 was
  // 150.
  EXPECT_EQ(
      Changes(diff.Json()),
      (std::set<Changed>{
          {dmxMac, "box.address", "\"127.0.15.100\"", "\"127.0.15.140\""},
          {dmxMac, "dmx.universeOut", "1", "9"},
          {MacOf(before[0]), "midi.nodeName", "\"" + before[0].nodeName + "\"", "\"Changed\""},
          {MacOf(before[1]), "serial port 2.parity", "\"even\"", "\"odd\""},
          {MacOf(before[2]), "slot 4.timeoutMs", "1500", "70"},
          {MacOf(before[3]), "artnet.baseChannel", "1", "100"},
          {MacOf(before[4]), "RUD-AZER Izor port 1.sessionName", "\"Session A\"", "\"Other\""},
          {MacOf(before[5]), "endpoint 2.name", "\"Endpoint 2\"", "\"Renamed\""},
      }))
      << diff.out;

  // Cleared so that the requests checked below are only those of the restore.
  emulator_.ClearRequests();
  const Outcome restore = Run({"restore", directory.path, kRange});
  ASSERT_EQ(restore.exitCode, 6) << Describe(restore);  // .118 has no backup
  // The partner master (.110) is found and written without its master
  // block, which a restore neither checks nor writes.
  const uint32_t master = Demo(110);
  // Type 13 is the partner master, whose requests must not carry the master codes.
  ASSERT_EQ(emulator_.Box(master).appType, 13);
  const std::vector<sim::Request> toMaster = emulator_.RequestsTo(master);
  EXPECT_FALSE(toMaster.empty());
  for (const sim::Request& r : toMaster) {
    // A request that starts 0xFF 0xFF and has more than four bytes carries its code at byte 4; any
    // other request carries it at byte 0, and an empty one counts as code 0.
    const bool framed = r.bytes.size() > 4 && r.bytes[0] == 0xFF && r.bytes[1] == 0xFF;
    const uint8_t code = r.bytes.empty() ? 0 : r.bytes[framed ? 4 : 0];
    EXPECT_NE(code, kMasterRequestP);
    EXPECT_NE(code, kMasterRequestQ);
  }
  EXPECT_NE(restore.err.find("(at 127.0.15.118 when backed up): no backup of this box"),
            std::string::npos)
      << restore.err;
  // The moved node is named by its new address, with the backed-up address in brackets.
  EXPECT_NE(restore.out.find("127.0.15.140 (was 127.0.15.100)"), std::string::npos) << restore.out;

  // universeOut is back from 9 to 1 on the node at its new address.
  EXPECT_EQ(mover_->Box(Demo(140)).universeOut, 1);
  EXPECT_EQ(emulator_.Box(midi).nodeName, before[0].nodeName);
  EXPECT_EQ(emulator_.Box(serial).serialPorts[1].parity, before[1].serialPorts[1].parity);
  EXPECT_EQ(emulator_.Box(rack8).slotTimeout10ms[3], before[2].slotTimeout10ms[3]);
  EXPECT_EQ(emulator_.Box(artnet).artnetBase, before[3].artnetBase);
  EXPECT_EQ(emulator_.Box(izor).rtpPorts[0].sessionName, before[4].rtpPorts[0].sessionName);
  EXPECT_EQ(emulator_.Box(ump).umpEndpoints[1].name, before[5].umpEndpoints[1].name);

  // Only the address the box answers on is left different.
  const Outcome after = Run({"diff", directory.path, kRange, "--json"});
  // Still exit 5, because one difference remains.
  ASSERT_EQ(after.exitCode, 5) << Describe(after);
  EXPECT_EQ(Changes(after.Json()),
            (std::set<Changed>{{dmxMac, "box.address", "\"127.0.15.100\"", "\"127.0.15.140\""}}))
      << after.out;
}

TEST_F(BackupTest, ARefusedValueInOneDocumentStopsTheWholeRestore) {
  // Two boxes of types 1 and 2, each backed up to a document of its own.
  Serve(sim::MakeBox(Demo(150), 1));
  Serve(sim::MakeBox(Demo(151), 2));
  Start();
  TempDirectory directory;
  const Outcome backup = Run({"backup", "127.0.15.150-151", directory.path, "--json"});
  ASSERT_EQ(backup.exitCode, 0) << Describe(backup);

  // One document edited by hand with a universe out of range.
  const std::string file =
      directory.path + "/" + backup.Json()["boxes"][0]["file"].get<std::string>();
  Json document = Json::parse(std::ifstream(file));
  // 300 is refused as a universe, while the 30 used below is accepted.
  document["parameters"]["dmx"]["universeOut"] = 300;
  std::ofstream(file) << document.dump(2);

  emulator_.ClearRequests();
  const Outcome restore = Run({"restore", directory.path, "--network"});
  // Exit code 3 comes with the refused value, which is named below by address, MAC and group.
  EXPECT_EQ(restore.exitCode, 3) << Describe(restore);
  EXPECT_NE(restore.err.find("127.0.15.150 (" + MacOf(emulator_.Box(Demo(150))) +
                             ") dmx: Invalid DMX parameter"),
            std::string::npos)
      << restore.err;
  // No box is written, not even the box at .151 whose document is valid, so the documents are
  // checked before any write.
  EXPECT_TRUE(Written(emulator_.Requests()).empty());

  // Put right, the restore writes both boxes, network settings included
  // (--all: also the values the boxes hold already).
  document["parameters"]["dmx"]["universeOut"] = 30;
  std::ofstream(file) << document.dump(2);
  // --all also writes values the boxes already hold, and --network adds the network settings, so
  // each box gets exactly one network write.
  const Outcome again = Run({"restore", directory.path, "--network", "--all"});
  EXPECT_EQ(again.exitCode, 0) << Describe(again);
  EXPECT_EQ(emulator_.Box(Demo(150)).universeOut, 30);
  EXPECT_EQ(emulator_.Box(Demo(150)).networkWrites, 1);
  EXPECT_EQ(emulator_.Box(Demo(151)).networkWrites, 1);
}

TEST_F(BackupTest, ABoxMissingFromTheRangeIsNamed) {
  Serve(sim::MakeBox(Demo(160), 1));
  Start();
  TempDirectory directory;
  ASSERT_EQ(Run({"backup", "127.0.15.160", directory.path}).exitCode, 0);
  // The only box of the backup, at .160, lies outside the range searched, so its MAC never
  // answers.
  const Outcome restore = Run({"restore", directory.path, "127.0.15.161-170"});
  // Exit code 2 comes with a backed-up box that is not found in the range.
  EXPECT_EQ(restore.exitCode, 2) << Describe(restore);
  EXPECT_NE(restore.err.find("backed up at 127.0.15.160): no box with this MAC address answered "
                             "in 127.0.15.161-127.0.15.170"),
            std::string::npos)
      << restore.err;
}

// A backup written by an earlier release: "format": 1 and the groups under
// their former keys ("readback", "slots", "serial", "midi", "endpoints").
// It restores as it did, and compares with the boxes under the same names.
// clang-format off
const char* const kFormat1Documents[][2] = {
    {"rack.json", R"({
  "format": 1,
  "box": {"address": "127.0.15.180", "transport": "tcp", "type": 5,
          "typeName": "I/O Rack 3 - OX mode", "firmware": "4.2", "mac": "MAC",
          "network": {"ip": "127.0.15.180", "mask": "255.255.255.0", "gateway": "127.0.0.1",
                      "tcpPort": 61166, "tcpMirrorPort": 61167, "udpPort": 5004}},
  "parameters": {
    "readback": {"protocol": "UDP", "destination": "127.0.15.20", "port": 5000},
    "slots": [{"slot": 1, "module": "Digital In", "timeoutMs": 100},
              {"slot": 2, "module": "Digital Out", "timeoutMs": 200},
              {"slot": 3, "module": "Analog In", "timeoutMs": 300}]
  }
})"},
    {"serial.json", R"({
  "format": 1,
  "box": {"address": "127.0.15.181", "transport": "tcp", "type": 19,
          "typeName": "Serial Node x2", "firmware": "4.2", "mac": "MAC"},
  "parameters": {
    "serial": {"profile": "Peer to Peer", "target": "127.0.15.6",
               "redundantTarget": "0.0.0.0", "port": 7000},
    "serialPorts": [
      {"port": 1, "layer": "RS422", "speed": 115200, "baudDivisor": 2, "dataBits": 8,
       "stopBits": 1, "parity": "mark", "interCharacterTime": 65535},
      {"port": 2, "layer": "RS485", "speed": 38400, "baudDivisor": 6, "dataBits": 7,
       "stopBits": 2, "parity": "odd", "interCharacterTime": 100}]
  }
})"},
    {"timecode.json", R"({
  "format": 1,
  "box": {"address": "127.0.15.182", "transport": "tcp", "type": 4,
          "typeName": "Timecode Node", "firmware": "4.2", "mac": "MAC"},
  "parameters": {
    "midi": {"profile": "Ostrix Peer to Peer", "target": "127.0.15.4",
             "redundantTarget": "127.0.15.5", "controlPort": 5004, "midiIn": [6000, 6001],
             "midiOut": [6002, 6003], "fullMtc": true, "nodeName": "LTC"}
  }
})"},
    {"ump.json", R"({
  "format": 1,
  "box": {"address": "127.0.15.183", "transport": "tcp", "type": 23, "typeName": "UMP Node",
          "firmware": "4.2", "mac": "MAC", "name": "UMP Node 183", "ports": 2},
  "parameters": {
    "endpoints": [{"endpoint": 1, "name": "Desk"}, {"endpoint": 2, "name": "Wings"}]
  }
})"},
};
// clang-format on

TEST_F(BackupTest, AFormat1BackupRestoresAndComparesAsItDid) {
  // The types follow the order of kFormat1Documents: rack, serial node, timecode node and UMP
  // node.
  const uint8_t types[] = {5, 19, 4, 23};
  for (unsigned i = 0; i < 4; ++i) Serve(sim::MakeBox(Demo(180 + i), types[i]));
  Start();
  TempDirectory directory;
  Json entries = Json::array();
  for (unsigned i = 0; i < 4; ++i) {
    const std::string mac = MacOf(emulator_.Box(Demo(180 + i)));
    std::string text = kFormat1Documents[i][1];
    // The five characters of "\"MAC\"", quotes included, are replaced by the quoted MAC of the box
    // served at that address, so each document matches its box.
    text.replace(text.find("\"MAC\""), 5, "\"" + mac + "\"");
    std::ofstream(directory.path + "/" + kFormat1Documents[i][0]) << text;
    entries.push_back({{"mac", mac},
                       {"address", Dotted(Demo(180 + i))},
                       {"type", types[i]},
                       {"file", kFormat1Documents[i][0]}});
  }
  // A format 1 index written by hand; the restore finds each document through the entry's "file".
  std::ofstream(directory.path + "/index.json")
      << Json{{"format", 1}, {"range", "127.0.15.180-127.0.15.183"}, {"boxes", entries}}.dump(2);

  const Outcome restore = Run({"restore", directory.path, "--json"});
  ASSERT_EQ(restore.exitCode, 0) << Describe(restore);
  const Json restored = restore.Json();
  std::vector<Json> written;
  for (const Json& box : restored["boxes"]) written.push_back(box["written"]);
  // The groups are reported under their current names: slots as "slot n", serial ports as "serial
  // port n" and endpoints as "endpoint n".
  EXPECT_EQ(written, (std::vector<Json>{
                         {"readback", "slot 1", "slot 2", "slot 3"},
                         {"serial", "serial port 1", "serial port 2"},
                         {"midi"},
                         {"endpoint 1", "endpoint 2"},
                     }));

  const sim::BoxState rack = emulator_.Box(Demo(180));
  EXPECT_TRUE(rack.cpuUdpReadback);
  EXPECT_EQ(rack.cpuDestination, Demo(20));
  EXPECT_EQ(rack.cpuDestinationPort, 5000);
  // The timeouts of 100, 200 and 300 ms are stored in 10 ms units as 10, 20 and 30.
  EXPECT_EQ(
      (std::vector<int>{rack.slotTimeout10ms[0], rack.slotTimeout10ms[1], rack.slotTimeout10ms[2]}),
      (std::vector<int>{10, 20, 30}));
  const sim::BoxState serial = emulator_.Box(Demo(181));
  // The named values are stored as numbers: profile "Peer to Peer" as 4, parity "mark" as 4 and
  // layer "RS485" as 2.
  EXPECT_EQ(serial.serialMaster.profile, 4);
  EXPECT_EQ(serial.serialMaster.targetPort, 7000);
  EXPECT_EQ(serial.serialPorts[0].parity, 4);
  EXPECT_EQ(serial.serialPorts[0].interCharacterTime, 65535);
  EXPECT_EQ(serial.serialPorts[1].physicalLayer, 2);
  EXPECT_EQ(serial.serialPorts[1].baudDivisor, 6);
  EXPECT_EQ(serial.serialPorts[1].dataBits, 7);
  EXPECT_EQ(serial.serialPorts[1].stopBits, 2);
  EXPECT_EQ(emulator_.Box(Demo(182)).nodeName, "LTC");
  EXPECT_EQ(emulator_.Box(Demo(183)).umpEndpoints[0].name, "Desk");
  EXPECT_EQ(emulator_.Box(Demo(183)).umpEndpoints[1].name, "Wings");

  // Compared with the boxes now (read into format 2 documents), no value
  // differs: only what the fixture leaves out of "box", and the slots'
  // modules (shown only, never written).
  const Outcome diff = Run({"diff", directory.path, "--json"});
  ASSERT_EQ(diff.exitCode, 5) << Describe(diff);  // "box" differs, see below
  for (const Changed& c : Changes(diff.Json())) {
    const std::string& what = std::get<1>(c);
    // True only when `what` ends in ".module" and has something before it.
    const bool module = what.size() > 7 && what.compare(what.size() - 7, 7, ".module") == 0;
    // Every change listed must be a "box." or "network." field or a slot's module; any other field
    // would mean a value was lost between the formats.
    EXPECT_TRUE(what.rfind("box.", 0) == 0 || what.rfind("network.", 0) == 0 || module)
        << what << ": " << std::get<2>(c) << " -> " << std::get<3>(c);
  }
}

}  // namespace
}  // namespace ostrix::test
