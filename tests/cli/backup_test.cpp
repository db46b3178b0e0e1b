// ostrixctl backup / diff / restore of the emulator's demo set: values
// changed on the boxes and one box moved to another address come back.
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <tuple>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "protocol/wire.h"
#include "tests/cli/cli_fixture.h"
#include "tests/support/bytes.h"

namespace ostrix::test {
namespace {

using Json = nlohmann::ordered_json;

constexpr uint32_t Demo(unsigned n) {
  return ostrix::test::Loopback(0, 15, static_cast<uint8_t>(n));
}
const char* const kRange = "127.0.15.100-127.0.15.140";

// A directory of its own, removed afterwards.
struct TempDirectory {
  std::string path;
  TempDirectory() {
    char name[] = "/tmp/ostrixctl-backup-XXXXXX";
    path = mkdtemp(name);
  }
  ~TempDirectory() { std::filesystem::remove_all(path); }
};

// (mac, what, backup, now) of every change 'diff --json' lists.
using Changed = std::tuple<std::string, std::string, std::string, std::string>;
std::set<Changed> Changes(const Json& diff) {
  std::set<Changed> changes;
  for (const Json& box : diff["boxes"]) {
    for (const Json& c : box.value("changes", Json::array())) {
      changes.emplace(box["mac"], c["what"], c["backup"], c["now"]);
    }
  }
  return changes;
}

class BackupTest : public CliTest {
 protected:
  // The demo set on 127.0.15.100 upward; its DMX node on an emulator of its
  // own, so that it can move to another address.
  void ServeDemoSet() {
    std::vector<sim::BoxState> boxes = sim::DemoBoxes();
    for (size_t i = 0; i < boxes.size(); ++i)
      boxes[i].address = Demo(100 + static_cast<unsigned>(i));
    dmx_ = boxes[0];
    ASSERT_EQ(dmx_.appType, 1);
    for (size_t i = 1; i < boxes.size(); ++i) Serve(boxes[i]);
    Start();
    MoveDmxTo(dmx_.address);
  }

  void MoveDmxTo(uint32_t address) {
    if (mover_) {
      dmx_ = mover_->Box(dmx_.address);
      mover_.reset();
    }
    dmx_.address = address;
    mover_ = std::make_unique<sim::Emulator>();
    ASSERT_TRUE(mover_->AddBox(dmx_));
    ASSERT_TRUE(mover_->Start());
  }

  template <typename F>
  void Change(uint32_t box, F change) {
    ASSERT_TRUE(emulator_.WithBox(box, change)) << Dotted(box);
  }

  sim::BoxState dmx_;
  std::unique_ptr<sim::Emulator> mover_;
};

std::string MacOf(const sim::BoxState& b) {
  char text[18];
  std::snprintf(text, sizeof text, "%02X.%02X.%02X.%02X.%02X.%02X", b.mac[0], b.mac[1], b.mac[2],
                b.mac[3], b.mac[4], b.mac[5]);
  return text;
}

TEST_F(BackupTest, RestoreBringsBackEveryChangedValueAndFindsAMovedBox) {
  ServeDemoSet();
  TempDirectory directory;

  const Outcome backup = Run({"backup", kRange, directory.path, "--json"});
  ASSERT_EQ(backup.exitCode, 0) << Describe(backup);
  const Json index = backup.Json();
  ASSERT_EQ(index["boxes"].size(), 20u) << backup.out;
  for (const Json& entry : index["boxes"]) {
    EXPECT_TRUE(std::filesystem::exists(directory.path + "/" + entry["file"].get<std::string>()));
  }

  // Values changed on seven boxes, and the DMX node moved.
  const uint32_t midi = Demo(101), serial = Demo(102), rack8 = Demo(105), artnet = Demo(106),
                 izor = Demo(114), ump = Demo(117);
  const sim::BoxState before[] = {emulator_.Box(midi),  emulator_.Box(serial),
                                  emulator_.Box(rack8), emulator_.Box(artnet),
                                  emulator_.Box(izor),  emulator_.Box(ump)};
  ASSERT_TRUE(mover_->WithBox(dmx_.address, [](sim::BoxState& b) { b.universeOut = 9; }));
  Change(midi, [](sim::BoxState& b) { b.nodeName = "Changed"; });
  Change(serial, [](sim::BoxState& b) { b.serialPorts[1].parity = 1; });
  Change(rack8, [](sim::BoxState& b) { b.slotTimeout10ms[3] = 7; });
  Change(artnet, [](sim::BoxState& b) { b.artnetBase = 100; });
  Change(izor, [](sim::BoxState& b) { b.rtpPorts[0].sessionName = "Other"; });
  Change(ump, [](sim::BoxState& b) { b.umpEndpoints[1].name = "Renamed"; });
  MoveDmxTo(Demo(140));

  const Outcome diff = Run({"diff", directory.path, kRange, "--json"});
  ASSERT_EQ(diff.exitCode, 0) << Describe(diff);
  const std::string dmxMac = MacOf(dmx_);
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

  const Outcome restore = Run({"restore", directory.path, kRange});
  ASSERT_EQ(restore.exitCode, 0) << Describe(restore);
  EXPECT_NE(restore.out.find("127.0.15.140 (was 127.0.15.100)"), std::string::npos) << restore.out;

  EXPECT_EQ(mover_->Box(Demo(140)).universeOut, 1);
  EXPECT_EQ(emulator_.Box(midi).nodeName, before[0].nodeName);
  EXPECT_EQ(emulator_.Box(serial).serialPorts[1].parity, before[1].serialPorts[1].parity);
  EXPECT_EQ(emulator_.Box(rack8).slotTimeout10ms[3], before[2].slotTimeout10ms[3]);
  EXPECT_EQ(emulator_.Box(artnet).artnetBase, before[3].artnetBase);
  EXPECT_EQ(emulator_.Box(izor).rtpPorts[0].sessionName, before[4].rtpPorts[0].sessionName);
  EXPECT_EQ(emulator_.Box(ump).umpEndpoints[1].name, before[5].umpEndpoints[1].name);

  // Only the address the box answers on is left different.
  const Outcome after = Run({"diff", directory.path, kRange, "--json"});
  ASSERT_EQ(after.exitCode, 0) << Describe(after);
  EXPECT_EQ(Changes(after.Json()),
            (std::set<Changed>{{dmxMac, "box.address", "\"127.0.15.100\"", "\"127.0.15.140\""}}))
      << after.out;
}

TEST_F(BackupTest, ARefusedValueInOneDocumentStopsTheWholeRestore) {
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
  document["parameters"]["dmx"]["universeOut"] = 300;
  std::ofstream(file) << document.dump(2);

  emulator_.ClearRequests();
  const Outcome restore = Run({"restore", directory.path, "--network"});
  EXPECT_EQ(restore.exitCode, 3) << Describe(restore);
  EXPECT_NE(restore.err.find("127.0.15.150 (" + MacOf(emulator_.Box(Demo(150))) +
                             ") dmx: Invalid DMX parameter"),
            std::string::npos)
      << restore.err;
  EXPECT_TRUE(Written(emulator_.Requests()).empty());

  // Put right, the restore writes both boxes, network settings included.
  document["parameters"]["dmx"]["universeOut"] = 30;
  std::ofstream(file) << document.dump(2);
  const Outcome again = Run({"restore", directory.path, "--network"});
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
  const Outcome restore = Run({"restore", directory.path, "127.0.15.161-170"});
  EXPECT_EQ(restore.exitCode, 2) << Describe(restore);
  EXPECT_NE(restore.err.find("backed up at 127.0.15.160): no box with this MAC address answered "
                             "in 127.0.15.161-127.0.15.170"),
            std::string::npos)
      << restore.err;
}

}  // namespace
}  // namespace ostrix::test
