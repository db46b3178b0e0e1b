// ostrixctl check and apply against emulated boxes on 127.0.23.x: the
// findings of emulator sets and of backup folders with their exit codes, a
// document applied with numbering, an apply refused or held back by the
// checks, and an apply stopped between boxes.
#include <cstring>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "protocol/backup/box_loops.h"
#include "protocol/backup/venue_apply.h"
#include "protocol/backup/venue_boxes.h"
#include "protocol/commands/discovery.h"
#include "protocol/net/transport.h"
#include "tests/cli/cli_fixture.h"

namespace ostrix::test {
namespace {

using Json = nlohmann::ordered_json;

// Gives the emulated box address 127.0.23.n; the cast to uint8_t keeps V(100 + i) in the last byte
// for the demo set.
uint32_t V(unsigned n) { return Loopback(0, 23, static_cast<uint8_t>(n)); }
// Covers both the DMX nodes on .1 to .3 and the MIDI nodes on .11 to .13, so a check of this range
// reads six boxes.
const char* const kRange = "127.0.23.1-30";

// mkdtemp fills in the XXXXXX of the local buffer in place, and path keeps a copy. The destructor
// removes the folder with everything written into it.
struct TempDirectory {
  std::string path;
  TempDirectory() {
    char name[] = "/tmp/ostrixctl-venue-XXXXXX";
    path = mkdtemp(name);
  }
  ~TempDirectory() { std::filesystem::remove_all(path); }
  // The unnamed ofstream is closed at the end of its statement, so the text is flushed before the
  // returned path reaches ostrixctl.
  std::string File(const std::string& name, const std::string& text) const {
    std::ofstream(path + "/" + name) << text;
    return path + "/" + name;
  }
};

class VenueTest : public CliTest {
 protected:
  // DMX nodes on .1 to .3 (Art-Net universes IN 0, 1, 2) and MIDI nodes on
  // .11 to .13, peers of nobody: a clean venue.
  void ServeVenue() {
    // universeIn becomes n - 1, giving 0, 1 and 2. With every sender in a universe of its own, the
    // clean check finds no shared-universe.
    for (unsigned n = 1; n <= 3; ++n) {
      sim::BoxState b = sim::MakeBox(V(n), 1);
      b.universeIn = static_cast<uint8_t>(n - 1);
      Serve(b);
    }
    // These are type 2 boxes; the udpConfig byte below sets the standard profile so no box names a
    // peer.
    for (unsigned n = 11; n <= 13; ++n) {
      sim::BoxState b = sim::MakeBox(V(n), 2);
      b.udpConfig[0] = 1;  // standard profile: no peer
      Serve(b);
    }
    Start();
  }
  // Keeps the order of the "findings" array, since the tests compare whole vectors and a problem
  // is expected before a warning.
  std::vector<std::string> Rules(const Outcome& run) {
    std::vector<std::string> rules;
    const Json json = run.Json();
    for (const Json& f : json["findings"]) rules.push_back(f["rule"]);
    return rules;
  }
};

TEST_F(VenueTest, CheckOfRangeAndOfBackupFolderWithTheirExitCodes) {
  ServeVenue();
  const Outcome clean = Run({"check", kRange});
  EXPECT_EQ(clean.exitCode, 0) << Describe(clean);
  EXPECT_NE(clean.out.find("6 boxes checked: no findings"), std::string::npos) << clean.out;

  // A gateway outside its subnet: a warning, exit 1, from the range and from
  // its backup (with no box needed).
  ASSERT_TRUE(emulator_.WithBox(V(2), [](sim::BoxState& b) { b.gateway = V(1) + 0x100; }));
  TempDirectory warned;
  // This backup is taken before the universe conflict, so this folder holds only the warning.
  ASSERT_EQ(Run({"backup", kRange, warned.path}).exitCode, 0);
  const Outcome warning = Run({"check", kRange, "--json"});
  EXPECT_EQ(warning.exitCode, 1) << Describe(warning);
  EXPECT_EQ(Rules(warning), std::vector<std::string>{"gateway-outside-subnet"});

  // Two DMX nodes into one universe: a problem, exit 7.
  ASSERT_TRUE(emulator_.WithBox(V(3), [](sim::BoxState& b) { b.universeIn = 0; }));
  TempDirectory conflicting;
  ASSERT_EQ(Run({"backup", kRange, conflicting.path}).exitCode, 0);
  // The emulator is stopped before the folder checks, so their findings can only come from the
  // backup files.
  emulator_.Stop();
  const Outcome warningFolder = Run({"check", warned.path});
  EXPECT_EQ(warningFolder.exitCode, 1) << Describe(warningFolder);
  const Outcome problem = Run({"check", conflicting.path, "--json"});
  EXPECT_EQ(problem.exitCode, 7) << Describe(problem);
  // The problem is listed before the warning, and first below is the shared-universe finding.
  EXPECT_EQ(Rules(problem),
            (std::vector<std::string>{"shared-universe", "gateway-outside-subnet"}));
  const Json first = problem.Json()["findings"][0];
  EXPECT_EQ(first["severity"], "problem");
  EXPECT_EQ(first["boxes"][0]["address"], "127.0.23.1");
  EXPECT_EQ(first["boxes"][0]["setting"], "dmx.universeIn");
  EXPECT_EQ(first["boxes"][1]["address"], "127.0.23.3");
  const Outcome text = Run({"check", conflicting.path});
  EXPECT_NE(text.out.find("problem  shared-universe  127.0.23.1, 127.0.23.3\n"
                          "    127.0.23.1 (dmx.universeIn) and 127.0.23.3 (dmx.universeIn) send "
                          "into one Art-Net universe 0: their data fight there; give each sender "
                          "a universe of its own\n"),
            std::string::npos)
      << text.out;
  EXPECT_NE(text.out.find("6 boxes checked: 1 problem, 1 warning"), std::string::npos);
  // A folder that does not exist gives exit 1, the same code as a warning.
  EXPECT_EQ(Run({"check", "/nonexistent/folder"}).exitCode, 1);
}

// The emulator's demo set (one box of every type) as it comes: its DMX node
// and both Art-Net racks send into universe 0; the box whose type is unknown
// is checked by its identity alone.
TEST_F(VenueTest, DemoSetGivesItsOneProblem) {
  std::vector<sim::BoxState> boxes = sim::DemoBoxes();
  // The demo boxes are readdressed to .100 onward, so the range .100-121 reaches them. The check
  // counts 20 boxes and reports one as unread.
  for (size_t i = 0; i < boxes.size(); ++i) boxes[i].address = V(100 + static_cast<unsigned>(i));
  for (const sim::BoxState& b : boxes) Serve(b);
  Start();
  const Outcome demo = Run({"check", "127.0.23.100-121", "--json"});
  EXPECT_EQ(demo.exitCode, 7) << Describe(demo);
  const Json json = demo.Json();
  EXPECT_EQ(json["boxes"], 20);
  EXPECT_EQ(json["unread"].size(), 1u);
  ASSERT_EQ(Rules(demo), std::vector<std::string>{"shared-universe"});
  std::vector<std::string> senders;
  // Each sender is paired with the setting that put it into the universe, in the order the finding
  // lists them.
  for (const Json& b : json["findings"][0]["boxes"])
    senders.push_back(b["address"].get<std::string>() + " " + b["setting"].get<std::string>());
  EXPECT_EQ(senders, (std::vector<std::string>{"127.0.23.100 dmx.universeIn",
                                               "127.0.23.106 artnet.universeIn",
                                               "127.0.23.107 artnet.universeIn"}));
}

TEST_F(VenueTest, ApplyWithNumberingGivesEachBoxItsNameAndUniverseAndNothingElse) {
  ServeVenue();
  TempDirectory files;
  // These snapshots are taken before any apply, so the groups the documents leave out can be
  // compared afterwards.
  const std::vector<sim::BoxState> before = {emulator_.Box(V(1)), emulator_.Box(V(11))};
  const std::string midi = files.File(
      "midi.json", R"({"format": 2, "box": {"type": 2}, "parameters": {"midiDevice": {}}})");
  const Outcome names =
      Run({"apply", midi, kRange, "--number", "midiDevice.nodeName=Stage {n:02}", "--json"});
  ASSERT_EQ(names.exitCode, 0) << Describe(names);
  const std::string dmx = files.File(
      "dmx.json",
      R"({"format": 2, "box": {"type": 1}, "parameters": {"dmx": {"protocol": "Art-Net"}}})");
  // "10+2" starts at 10 and adds 2 per box: .1 gets 10, .2 gets 12 and .3 gets 14. The text output
  // shows the change of .2 from 1 to 12.
  const Outcome universes = Run({"apply", dmx, kRange, "--number", "dmx.universeIn=10+2"});
  ASSERT_EQ(universes.exitCode, 0) << Describe(universes);
  EXPECT_NE(universes.out.find("127.0.23.2  DMX Node\n  dmx.universeIn: 1 -> 12\n"),
            std::string::npos)
      << universes.out;
  for (unsigned k = 0; k < 3; ++k) {
    EXPECT_EQ(emulator_.Box(V(11 + k)).nodeName, "Stage 0" + std::to_string(k + 1));
    EXPECT_EQ(emulator_.Box(V(1 + k)).universeIn, 10u + 2 * k);
  }
  // Nothing else changed: the rest of the groups as they were.
  sim::BoxState dmxAfter = emulator_.Box(V(1)), midiAfter = emulator_.Box(V(11));
  EXPECT_EQ(dmxAfter.universeOut, before[0].universeOut);
  EXPECT_EQ(dmxAfter.dmxProtocol, before[0].dmxProtocol);
  // The whole udpConfig array of the MIDI box is compared byte for byte.
  EXPECT_EQ(0, std::memcmp(midiAfter.udpConfig, before[1].udpConfig, sizeof midiAfter.udpConfig));
}

TEST_F(VenueTest, ApplyThatMakesTwoBoxesSendIntoOneUniverseAsksFirst) {
  ServeVenue();
  TempDirectory files;
  const std::string dmx = files.File(
      "dmx.json", R"({"format": 2, "box": {"type": 1}, "parameters": {"dmx": {"universeIn": 7}}})");
  // The dry run reports the problem the write would make and exits 7 without writing.
  const Outcome dry = Run({"apply", dmx, kRange, "--dry-run"});
  EXPECT_EQ(dry.exitCode, 7) << Describe(dry);
  EXPECT_NE(dry.out.find("would make a problem  shared-universe"), std::string::npos) << dry.out;
  // Without --force the same problem holds the apply back. The loop below confirms that all three
  // universes are still 0, 1 and 2.
  const Outcome held = Run({"apply", dmx, kRange});
  EXPECT_EQ(held.exitCode, 7) << Describe(held);
  EXPECT_NE(held.err.find("the write would make 1 problem between boxes; nothing was sent "
                          "(--force writes anyway)"),
            std::string::npos)
      << held.err;
  for (unsigned n = 1; n <= 3; ++n) EXPECT_EQ(emulator_.Box(V(n)).universeIn, n - 1);
  // --force writes all three boxes into universe 7 despite the problem.
  const Outcome forced = Run({"apply", dmx, kRange, "--force"});
  EXPECT_EQ(forced.exitCode, 0) << Describe(forced);
  for (unsigned n = 1; n <= 3; ++n) EXPECT_EQ(emulator_.Box(V(n)).universeIn, 7u);
}

TEST_F(VenueTest, DocumentWithAFieldTheTypeLacksIsRefusedByNameBeforeAnyWrite) {
  ServeVenue();
  TempDirectory files;
  const std::string midi = files.File(
      "midi.json",
      R"({"format": 2, "box": {"type": 2}, "parameters": {"midiDevice": {"fullMtc": true}}})");
  // The refusal names the first MIDI box in the range and the document path of the unknown field,
  // and exits 3.
  const Outcome refused = Run({"apply", midi, kRange});
  EXPECT_EQ(refused.exitCode, 3) << Describe(refused);
  EXPECT_NE(refused.err.find("127.0.23.11: parameters.midiDevice.fullMtc: a MIDI Node (UDP) "
                             "(type 2) has no such field; nothing was sent"),
            std::string::npos)
      << refused.err;
  // --only naming a field the document does not hold is refused with exit 1.
  const Outcome numbered = Run({"apply", midi, kRange, "--only", "midiDevice.nodeName"});
  EXPECT_EQ(numbered.exitCode, 1) << Describe(numbered);
  EXPECT_NE(numbered.err.find("--only: midiDevice.nodeName is not in the document"),
            std::string::npos);
  for (unsigned n = 11; n <= 13; ++n) {
    // No request sent to any MIDI box may contain the configuration-write bytes, so neither
    // refusal sent anything.
    for (const std::string& r : WrittenTo(V(n)))
      EXPECT_EQ(r.find("FF FF 45 44 30"), std::string::npos) << r;  // no configuration write
  }
}

// The window's Cancel and Ctrl+C ask the restore's loop to stop between
// boxes: an apply stopped after its first box leaves the others as they were.
TEST_F(VenueTest, StoppedApplyLeavesTheBoxesNotStartedAsTheyWere) {
  ServeVenue();
  // This test calls the library directly instead of ostrixctl. The socket layer is started before
  // discovery and stopped once the restore returns.
  ASSERT_TRUE(StartSocketLayer());
  DiscoveryOptions options;
  options.replyTime = 250;
  options.askMasterInfo = false;
  // Discovery is asked for .1 to .3 only and must find exactly the three DMX nodes.
  const std::vector<BoxRecord> found = DiscoverBoxes(V(1), V(3), options).boxes;
  ASSERT_EQ(found.size(), 3u);
  std::vector<std::string> unread;
  const std::vector<VenueBox> venue = ReadVenue(found, 250, {}, unread);
  Numbering universe;
  std::string error;
  // No step is given, and the expected values are 20 + k, so box index k counts up by one from 20.
  ASSERT_TRUE(ParseNumbering("dmx.universeIn=20", universe, error)) << error;
  std::vector<SavedBox> saved(3);
  std::vector<RestoreJob> jobs;
  for (size_t k = 0; k < 3; ++k) {
    ApplyPlan plan;
    // PlanApply gets an empty document, so only the numbered setting reaches plan.toWrite for box
    // index k.
    ASSERT_TRUE(PlanApply(venue[k].box, venue[k].settings, Json::object(), {universe},
                          static_cast<long long>(k), plan)
                    .Ok());
    saved[k].settings = plan.toWrite;
    // Each job points into saved. saved is sized before the loop so it never reallocates, and
    // those pointers stay valid through RestoreBoxes.
    jobs.push_back({&saved[k], venue[k].box, {}});
  }
  size_t started = 0;
  LoopControl stopAfterOne;
  // progress counts each box the loop begins, and stop turns true once one has begun, so the loop
  // is asked to stop between boxes.
  stopAfterOne.progress = [&started](const BoxRecord&, size_t, size_t) { ++started; };
  stopAfterOne.stop = [&started] { return started >= 1; };
  const std::vector<RestoreResult> results = RestoreBoxes(jobs, 250, false, stopAfterOne);
  StopSocketLayer();
  size_t written = 0;
  for (size_t k = 0; k < 3; ++k) {
    const sim::BoxState box = emulator_.Box(V(static_cast<unsigned>(k + 1)));
    // results[k] belongs to jobs[k]; only a box whose restore started may have changed.
    if (results[k].started) {
      ++written;
      EXPECT_EQ(box.universeIn, 20u + k);
    } else {
      // A box not started keeps its universe k from ServeVenue.
      EXPECT_EQ(box.universeIn, k) << "box " << k + 1 << " was not to be written";
    }
  }
  EXPECT_EQ(written, 1u);
}

}  // namespace
}  // namespace ostrix::test
