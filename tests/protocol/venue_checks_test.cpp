// The venue checks over a table of venues: a clean venue that gives no
// finding, and one change to it per case with the findings it must give;
// then venues read from backup folders written by hand.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "protocol/backup/backup_folder.h"
#include "protocol/backup/venue_boxes.h"
#include "protocol/model/venue_checks.h"
#include "tests/support/bytes.h"

namespace ostrix::test {
namespace {

// Box n's address, 127.0.23.n, as a number for BoxRecord fields; Text spells the same address for
// settings and for the expected finding lines.
uint32_t At(uint8_t n) { return Loopback(0, 23, n); }
std::string Text(uint8_t n) { return "127.0.23." + std::to_string(n); }

// Builds a box that answered and was read, with a /24 mask, gateway .1 and firmware 4.2. Its MAC
// ends in its type and n, so the boxes of the clean venue differ in MAC unless a case copies one.
VenueBox Box(uint8_t n, uint8_t type) {
  VenueBox v;
  v.box.answered = 1;
  v.box.appType = type;
  v.box.probedAddress = v.box.ipAddress = At(n);
  v.box.subnetMask = 0xFFFFFF00;
  v.box.gatewayAddress = At(1);
  const uint8_t mac[6] = {0x00, 0x50, 0xC2, 0x00, type, n};
  std::copy(std::begin(mac), std::end(mac), v.box.mac);
  v.box.fwMajor = 4;
  v.box.fwMinor = 2;
  v.read = true;
  return v;
}

// A MIDI device on control port 5004 with the given profile, target address and node name.
MidiDeviceSettings Midi(int profile, const std::string& target, const std::string& name) {
  MidiDeviceSettings s;
  s.profile = profile;
  s.target = target;
  s.controlPort = 5004;
  s.nodeName = name;
  return s;
}

// Every kind of sender and target, each as it should be: box n is at
// 127.0.23.n, its position in the venue is n - 1.
std::vector<VenueBox> CleanVenue() {
  // The Art-Net senders use universes 0, 1 and 2 (boxes 1, 2 and 12). Boxes 3 and 4 are serial
  // peers of each other, and so are MIDI boxes 5 and 6. Box 8's first session goes to box 7, box
  // 10's readback goes to an address outside the venue, and box 11 has no settings.
  std::vector<VenueBox> v;
  v.push_back(Box(1, 1));
  v.back().settings.dmx = DmxSettings{1, 0, 5};
  v.push_back(Box(2, 7));
  v.back().settings.ioArtNet = IoArtNetSettings{1, 1, 5};
  v.push_back(Box(3, 3));
  v.back().settings.serialDevice = SerialDeviceSettings{4, Text(4), "0.0.0.0", 6000};
  v.push_back(Box(4, 19));
  v.back().settings.serialDevice = SerialDeviceSettings{4, Text(3), "0.0.0.0", 6000};
  v.push_back(Box(5, 2));
  v.back().settings.midiDevice = Midi(0, Text(6), "MIDI 5");
  v.push_back(Box(6, 2));
  v.back().settings.midiDevice = Midi(0, Text(5), "MIDI 6");
  v.push_back(Box(7, 4));
  v.back().settings.midiDevice = Midi(1, "0.0.0.0", "Timecode 7");
  v.push_back(Box(8, 20));
  v.back().settings.rtpPorts = {{0, Text(7) + ":5004", "Session A"}, {1, "", "Session B"}};
  v.push_back(Box(9, 23));
  v.back().settings.umpEndpoints = {{0, "Endpoint 1"}, {1, "Endpoint 2"}};
  v.push_back(Box(10, 5));
  v.back().settings.ioCpu = IoCpuSettings{true, Text(200), 5000};  // a computer
  v.push_back(Box(11, 17));                                        // no settings
  v.push_back(Box(12, 1));
  v.back().settings.dmx = DmxSettings{1, 2, 5};
  return v;
}

// Gets a box by its number n, the same n as in its address; the vector itself is indexed from 0.
VenueBox& B(std::vector<VenueBox>& v, uint8_t n) { return v[n - 1u]; }

// "problem shared-universe 127.0.23.1 127.0.23.2" per finding.
std::vector<std::string> Lines(const std::vector<VenueBox>& venue) {
  std::vector<std::string> lines;
  // Each place's box is an index into venue, named with VenueBoxName; the cases expect it to read
  // as the address text.
  for (const Finding& f : CheckVenue(venue)) {
    std::string line = std::string(SeverityName(f.severity)) + " " + f.rule;
    for (const FindingPlace& p : f.places) line += " " + VenueBoxName(venue[p.box]);
    lines.push_back(line);
  }
  return lines;
}

// One change to the clean venue and the finding lines it must give, in order.
struct VenueCase {
  const char* name;
  std::function<void(std::vector<VenueBox>&)> change;
  std::vector<std::string> findings;
};

TEST(VenueChecks, CleanVenueGivesNoFinding) {
  EXPECT_EQ(Lines(CleanVenue()), std::vector<std::string>{});
}

TEST(VenueChecks, EachConflictGivesItsFindings) {
  using V = std::vector<VenueBox>;
  // Each change is applied to a fresh CleanVenue, so the cases do not build on each other.
  const std::vector<VenueCase> cases = {
      {"one MAC address twice",
       [](V& v) { std::copy_n(B(v, 1).box.mac, 6, B(v, 2).box.mac); },
       {"problem duplicate-mac 127.0.23.1 127.0.23.2"}},
      {"one IP address twice",
       [](V& v) { B(v, 12).box.ipAddress = At(1); },
       {"problem duplicate-address 127.0.23.1 127.0.23.12"}},
      {"a DMX node and a rack into one universe",
       [](V& v) { B(v, 2).settings.ioArtNet->universeIn = 0; },
       {"problem shared-universe 127.0.23.1 127.0.23.2"}},
      {"a DMX node in the Ostrix protocol sends no Art-Net",
       [](V& v) {
         // With protocol 0, box 12 on universe 0 beside box 1 is expected to give no
         // shared-universe finding.
         B(v, 12).settings.dmx->universeIn = 0;
         B(v, 12).settings.dmx->protocol = 0;
       },
       {}},
      {"a rack's UDP readback to 0.0.0.0",
       [](V& v) { B(v, 10).settings.ioCpu->destination = "0.0.0.0"; },
       {"problem missing-target 127.0.23.10"}},
      {"TCP readback needs no destination",
       [](V& v) {
         B(v, 10).settings.ioCpu->udpReadback = false;
         B(v, 10).settings.ioCpu->destination = "0.0.0.0";
       },
       {}},
      {"a SimpleUDP MIDI box to 0.0.0.0 and its former partner",
       [](V& v) {
         // Profile 3 with no target gives missing-target for box 5. Box 6, still aimed at box 5,
         // is named first in peer-not-mutual.
         B(v, 5).settings.midiDevice->profile = 3;
         B(v, 5).settings.midiDevice->target = "0.0.0.0";
       },
       {"problem missing-target 127.0.23.5", "problem peer-not-mutual 127.0.23.6 127.0.23.5"}},
      {"a serial peer to itself",
       [](V& v) { B(v, 3).settings.serialDevice->target = Text(3); },
       {"problem target-is-self 127.0.23.3", "problem peer-not-mutual 127.0.23.4 127.0.23.3"}},
      {"readback into a DMX node",
       [](V& v) { B(v, 10).settings.ioCpu->destination = Text(1); },
       {"problem target-cannot-receive 127.0.23.10 127.0.23.1"}},
      {"a serial peer pointing at a MIDI box",
       [](V& v) { B(v, 4).settings.serialDevice->target = Text(5); },
       {"problem target-cannot-receive 127.0.23.4 127.0.23.5",
        "problem peer-not-mutual 127.0.23.3 127.0.23.4"}},
      {"a timecode peer pointing at a MIDI box",
       [](V& v) {
         // Profile 0 makes box 7 a peer aimed at MIDI box 5, and box 5 is expected to be named as
         // a target that cannot receive it.
         B(v, 7).settings.midiDevice->profile = 0;
         B(v, 7).settings.midiDevice->target = Text(5);
       },
       // The Izor's session to it goes nowhere now.
       {"problem target-cannot-receive 127.0.23.7 127.0.23.5",
        "problem target-cannot-receive 127.0.23.8 127.0.23.7"}},
      {"a serial partner that is polled",
       [](V& v) { B(v, 4).settings.serialDevice->profile = 0; },
       {"problem peer-not-mutual 127.0.23.3 127.0.23.4"}},
      {"an Izor session with a peer-to-peer MIDI box",
       [](V& v) { B(v, 8).settings.rtpPorts[1].remote = Text(6); },
       {"problem target-cannot-receive 127.0.23.8 127.0.23.6"}},
      {"a serial target on port 0",
       [](V& v) { B(v, 3).settings.serialDevice->port = 0; },
       {"warning target-port-zero 127.0.23.3"}},
      {"one MIDI name on two boxes, a session name equal to a node name, two endpoints",
       [](V& v) {
         B(v, 6).settings.midiDevice->nodeName = "MIDI 5";
         B(v, 8).settings.rtpPorts[1].sessionName = "Timecode 7";
         // Two equal endpoint names on one box give a finding whose two places are the same box,
         // so its address appears twice.
         B(v, 9).settings.umpEndpoints[1].name = "Endpoint 1";
       },
       {"warning duplicate-name 127.0.23.5 127.0.23.6",
        "warning duplicate-name 127.0.23.7 127.0.23.8",
        "warning duplicate-name 127.0.23.9 127.0.23.9"}},
      {"a gateway outside the subnet",
       [](V& v) { B(v, 11).box.gatewayAddress = Loopback(0, 24, 1); },
       {"warning gateway-outside-subnet 127.0.23.11"}},
      {"a /16 among /24s",
       [](V& v) { B(v, 2).box.subnetMask = 0xFFFF0000; },
       {"warning subnet-mask-differs 127.0.23.2"}},
      {"two DMX nodes on two versions: the older is named",
       [](V& v) { B(v, 12).box.fwMinor = 1; },
       {"note firmware-differs 127.0.23.12"}},
      {"settings not read: only identity and network are checked",
       [](V& v) {
         // With read false, box 2's universe 0 clash with box 1 is ignored, while the copied MAC
         // is still found.
         B(v, 2).read = false;
         B(v, 2).settings.ioArtNet->universeIn = 0;
         std::copy_n(B(v, 1).box.mac, 6, B(v, 2).box.mac);
       },
       {"problem duplicate-mac 127.0.23.1 127.0.23.2"}},
      {"problems first, then warnings, then notes",
       [](V& v) {
         B(v, 12).box.fwMinor = 3;
         B(v, 11).box.gatewayAddress = 0x0A000001;
         B(v, 2).settings.ioArtNet->universeIn = 2;
       },
       {"problem shared-universe 127.0.23.2 127.0.23.12",
        "warning gateway-outside-subnet 127.0.23.11", "note firmware-differs 127.0.23.1"}},
  };
  for (const VenueCase& c : cases) {
    std::vector<VenueBox> venue = CleanVenue();
    c.change(venue);
    EXPECT_EQ(Lines(venue), c.findings) << c.name;
  }
}

TEST(VenueChecks, FindingSaysWhatIsWrongAndWhatFixesIt) {
  std::vector<VenueBox> venue = CleanVenue();
  B(venue, 2).settings.ioArtNet->universeIn = 0;
  B(venue, 10).settings.ioCpu->destination = "0.0.0.0";
  // The expected order puts the shared universe before the missing readback target.
  const std::vector<Finding> findings = CheckVenue(venue);
  ASSERT_EQ(findings.size(), 2u);
  EXPECT_EQ(findings[0].text,
            "127.0.23.1 (dmx.universeIn) and 127.0.23.2 (artnet.universeIn) send into one Art-Net "
            "universe 0: their data fight there; give each sender a universe of its own");
  EXPECT_EQ(findings[1].text,
            "127.0.23.10 sends its I/O readback over UDP to readback.destination 0.0.0.0: "
            "nothing arrives; set the address that is to receive it");
  ASSERT_EQ(findings[1].places.size(), 1u);
  // The place names the settings group and field (ioCpu, destination), while the text says
  // readback.destination.
  EXPECT_EQ(findings[1].places[0].group, "ioCpu");
  EXPECT_EQ(findings[1].places[0].field, "destination");
  // Counts turn into text as "2 problems" and "1 warning", and an empty count reads "no findings".
  EXPECT_EQ(CountsText(CountFindings(findings)), "2 problems");
  B(venue, 11).box.gatewayAddress = Loopback(0, 24, 1);
  EXPECT_EQ(CountsText(CountFindings(CheckVenue(venue))), "2 problems, 1 warning");
  EXPECT_EQ(CountsText({}), "no findings");
}

TEST(VenueChecks, WriteMakesOnlyTheProblemsTheVenueLacked) {
  std::vector<VenueBox> before = CleanVenue();
  B(before, 2).settings.ioArtNet->universeIn = 0;  // three senders into universe 0:
  B(before, 12).settings.dmx->universeIn = 0;      // .1, .2 and .12
  std::vector<VenueBox> after = before;
  // Box 1 leaves universe 0, but boxes 2 and 12 still share it; that clash was already there, so
  // no problem counts as made.
  B(after, 1).settings.dmx->universeIn = 9;  // .2 and .12 are left there
  EXPECT_TRUE(ProblemsMadeBy(before, after).empty());
  B(after, 3).settings.serialDevice->target = "0.0.0.0";
  B(after, 9).settings.umpEndpoints[1].name = "Endpoint 1";  // a warning is not asked about
  const std::vector<Finding> made = ProblemsMadeBy(before, after);
  // Only the two new problems come back; the duplicate endpoint warning is not among them.
  ASSERT_EQ(made.size(), 2u);
  EXPECT_EQ(made[0].rule, "missing-target");
  EXPECT_EQ(made[1].rule, "peer-not-mutual");
}

// --- backup folders written by hand ---------------------------------------------

// A new folder of its own (the test also runs on Windows: no mkdtemp).
struct Folder {
  std::string path;
  // The name joins the steady clock's count and a counter, so folders made in one run, even in
  // quick succession, get different paths.
  Folder() {
    static int made = 0;
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    path = (std::filesystem::temp_directory_path() /
            ("venue-checks-" + std::to_string(now) + "-" + std::to_string(++made)))
               .string();
    std::filesystem::create_directories(path);
  }
  ~Folder() { std::filesystem::remove_all(path); }
  void Write(const std::string& file, const std::string& text) const {
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // LoadBackup reads it.
    std::ofstream(path + "/" + file) << text;
  }
};

// index.json and one document per DMX node: address .n, universe IN, gateway.
void WriteDmxBackup(const Folder& folder,
                    const std::vector<std::tuple<int, int, std::string>>& nodes) {
  std::string index = R"({"format": 2, "range": "127.0.23.1-127.0.23.9", "boxes": [)";
  for (size_t i = 0; i < nodes.size(); ++i) {
    const auto& [n, universe, gateway] = nodes[i];
    const std::string mac = "00.50.C2.00.01." + std::to_string(10 + n);
    const std::string file = "00-50-C2-00-01-" + std::to_string(10 + n) + ".json";
    // A comma goes before every entry except the first.
    index += std::string(i ? "," : "") + R"({"mac": ")" + mac + R"(", "address": ")" +
             Text(static_cast<uint8_t>(n)) + R"(", "type": 1, "typeName": "DMX Node", "file": ")" +
             file + R"("})";
    folder.Write(file, R"({"format": 2, "box": {"address": ")" + Text(static_cast<uint8_t>(n)) +
                           R"(", "transport": "tcp", "type": 1, "typeName": "DMX Node",
        "firmware": "4.2", "mac": ")" +
                           mac + R"(", "network": {"ip": ")" + Text(static_cast<uint8_t>(n)) +
                           R"(", "mask": "255.255.255.0", "gateway": ")" + gateway +
                           R"(", "tcpPort": 61166, "tcpMirrorPort": 61167, "udpPort": 5004}},
        "parameters": {"dmx": {"protocol": "Art-Net", "universeIn": )" +
                           std::to_string(universe) + R"(, "universeOut": 0}}})");
  }
  // The index is written last, closing the boxes array and the object.
  folder.Write("index.json", index + "]}");
}

// Loads the folder, turns the backup into a venue and returns its finding lines. A failed load or
// read is only reported, and the lines of whatever venue resulted are still returned.
std::vector<std::string> FolderLines(const Folder& folder) {
  Backup backup;
  const Outcome loaded = LoadBackup(folder.path, backup);
  EXPECT_TRUE(loaded.Ok()) << loaded.text;
  std::vector<VenueBox> venue;
  std::vector<std::string> notes;
  const Outcome read = VenueOfBackup(backup, venue, notes);
  EXPECT_TRUE(read.Ok()) << read.text;
  return Lines(venue);
}

TEST(VenueChecks, BackupFoldersGiveTheirFindings) {
  Folder clean, conflicts;
  WriteDmxBackup(clean, {{1, 0, "127.0.23.1"}, {2, 1, "127.0.23.1"}, {3, 2, "0.0.0.0"}});
  EXPECT_EQ(FolderLines(clean), std::vector<std::string>{});
  WriteDmxBackup(conflicts, {{1, 4, "127.0.23.1"}, {2, 4, "127.0.23.1"}, {3, 5, "127.0.24.1"}});
  EXPECT_EQ(FolderLines(conflicts),
            (std::vector<std::string>{"problem shared-universe 127.0.23.1 127.0.23.2",
                                      "warning gateway-outside-subnet 127.0.23.3"}));
}

TEST(VenueChecks, DocumentBoxThatCannotBeReadIsNamed) {
  BoxRecord record;
  const auto box = nlohmann::ordered_json::parse(
      R"({"address": "127.0.23.1", "type": 1, "firmware": "4.2", "mac": "00.50.C2.00.01.0B",
          "network": {"ip": "127.0.23.1", "mask": "255.255.255.0", "gateway": "x"}})");
  // The gateway "x" cannot be read, so the outcome fails and names the field by its path in the
  // document.
  const Outcome read = BoxRecordOfDocument(box, record);
  EXPECT_FALSE(read.Ok());
  EXPECT_EQ(read.text, "box.network.gateway: missing or not understood");
}

}  // namespace
}  // namespace ostrix::test
