// ostrixctl's backup and restore where they are cut short or cannot do all:
// a restore stopped by each of the signals it answers, an interrupted backup
// whose files must all still load, two boxes with one MAC address in a range,
// a box that diff finds outside the backup, and a folder that cannot be made.
// Boxes on 127.0.24.x.
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/cli/cli_fixture.h"

namespace ostrix::test {
namespace {

using Json = nlohmann::ordered_json;

constexpr uint32_t At24(unsigned n) { return Loopback(0, 24, static_cast<uint8_t>(n)); }

// A directory of its own, removed afterwards; `path` itself is not created.
struct Scratch {
  std::string base, path;
  Scratch() {
    char name[] = "/tmp/ostrixctl-interrupt-XXXXXX";
    base = mkdtemp(name);
    path = base + "/backup";
  }
  ~Scratch() { std::filesystem::remove_all(base); }
};

Json ReadJson(const std::string& path) { return Json::parse(std::ifstream(path), nullptr, false); }

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Sends `signal` to the child once `box` has received a request past its
// identification (our own child, by its PID).
WhileRunning SignalOnceWritten(sim::Emulator& emulator, uint32_t box, int signal) {
  return [&emulator, box, signal](int pid) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (Written(emulator.RequestsTo(box)).empty() &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    kill(pid, signal);
  };
}

// Each signal a restore answers stops it after the boxes being written:
// exit 130, the count said, and every box either written whole or untouched.
TEST_F(CliTest, AnInterruptedRestoreStopsAfterTheBoxesBeingWritten) {
  constexpr int kBoxes = 20, kDelayMs = 150;
  for (int i = 0; i < kBoxes; ++i) Serve(sim::MakeBox(At24(10 + i), 2));
  Start();
  Scratch directory;
  ASSERT_EQ(Run({"backup", "127.0.24.10-29", directory.path}).exitCode, 0);
  std::vector<std::string> names;
  for (int i = 0; i < kBoxes; ++i) names.push_back(emulator_.Box(At24(10 + i)).nodeName);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    for (int i = 0; i < kBoxes; ++i) {
      ASSERT_TRUE(emulator_.WithBox(At24(10 + i), [](sim::BoxState& b) {
        b.nodeName = "Changed";
        b.faults['0'] = {sim::FaultKind::Delay, kDelayMs};  // the configuration write
      }));
    }
    emulator_.ClearRequests();
    // Two boxes written at a time, so that a stop leaves boxes not yet begun
    // however slow the build (every box of a range starts at once otherwise).
    const Outcome restore =
        RunOstrixctl({"restore", directory.path, "--reply-time", kReplyTime, "--max-pending", "2"},
                     "", 120, SignalOnceWritten(emulator_, At24(10), signal));
    EXPECT_EQ(restore.exitCode, 130) << Describe(restore);
    int restored = 0;
    for (int i = 0; i < kBoxes; ++i) {
      const std::string name = emulator_.Box(At24(10 + i)).nodeName;
      EXPECT_TRUE(name == names[i] || name == "Changed") << name;
      restored += name == names[i];
    }
    EXPECT_GE(restored, 1);
    EXPECT_LT(restored, kBoxes);
    EXPECT_TRUE(Contains(restore.err, "interrupted: " + std::to_string(restored) +
                                          " of 20 boxes "
                                          "written (listed above)"))
        << restore.err;
  }
}

// Ctrl+C during a backup: every file it leaves loads as a document (diff
// reads them all with the program's own loader), and no other file is left.
TEST_F(CliTest, AnInterruptedBackupLeavesOnlyWholeDocuments) {
  constexpr int kBoxes = 20, kDelayMs = 150;
  for (int i = 0; i < kBoxes; ++i) {
    sim::BoxState box = sim::MakeBox(At24(40 + i), 1);
    box.faults[0x41] = {sim::FaultKind::Delay, kDelayMs};
    Serve(box);
  }
  Start();
  Scratch directory;
  const Outcome backup =
      RunOstrixctl({"backup", "127.0.24.40-59", directory.path, "--reply-time", kReplyTime}, "",
                   120, SignalOnceWritten(emulator_, At24(40), SIGINT));
  ASSERT_EQ(backup.exitCode, 130) << Describe(backup);
  const Json index = ReadJson(directory.path + "/index.json");
  ASSERT_TRUE(index["boxes"].is_array()) << Describe(backup);
  const size_t saved = index["boxes"].size();
  ASSERT_GE(saved, 1u);
  ASSERT_LT(saved, static_cast<size_t>(kBoxes));
  std::set<std::string> listed = {"index.json"};
  for (const Json& entry : index["boxes"]) {
    const std::string file = entry["file"];
    listed.insert(file);
    const Json document = ReadJson(directory.path + "/" + file);
    EXPECT_TRUE(document.is_object()) << file;
  }
  std::set<std::string> present;
  for (const auto& item : std::filesystem::directory_iterator(directory.path))
    present.insert(item.path().filename().string());
  EXPECT_EQ(present, listed);

  for (int i = 0; i < kBoxes; ++i) emulator_.ClearFaults(At24(40 + i));
  const Outcome diff = Run({"diff", directory.path});
  EXPECT_EQ(diff.exitCode, 5) << Describe(diff);  // the boxes not backed up differ
  EXPECT_TRUE(Contains(diff.out, std::to_string(saved) + " box" + (saved == 1 ? "" : "es") +
                                     " in the backup, 0 changed, 0 missing, " +
                                     std::to_string(kBoxes - saved) + " not in the backup"))
      << Describe(diff);
}

// Two boxes that answer with one MAC address: the second is named and left
// out (a restore finds boxes by MAC), the first is backed up.
TEST_F(CliTest, TwoBoxesWithOneMacAddressInARange) {
  sim::BoxState first = sim::MakeBox(At24(70), 1);
  sim::BoxState second = sim::MakeBox(At24(71), 1);
  std::copy(std::begin(first.mac), std::end(first.mac), std::begin(second.mac));
  Serve(first);
  Serve(second);
  Start();
  Scratch directory;
  const Outcome backup = Run({"backup", "127.0.24.70-71", directory.path});
  EXPECT_EQ(backup.exitCode, 6) << Describe(backup);
  EXPECT_TRUE(Contains(backup.err,
                       "127.0.24.71: another box of this range has the MAC address "
                       "00.50.C2.18.01.46; it is not backed up (a restore finds "
                       "boxes by MAC address)"))
      << backup.err;
  const Json index = ReadJson(directory.path + "/index.json");
  ASSERT_EQ(index["boxes"].size(), 1u) << index.dump(2);
  EXPECT_EQ(index["boxes"][0]["address"], "127.0.24.70");
}

// A box in the range that the backup does not hold: named, counted, and
// diff says that something differs.
TEST_F(CliTest, DiffNamesABoxThatIsNotInTheBackup) {
  Serve(sim::MakeBox(At24(80), 1));
  Start();
  Scratch directory;
  ASSERT_EQ(Run({"backup", "127.0.24.80", directory.path}).exitCode, 0);
  Serve(sim::MakeBox(At24(81), 4));
  const Outcome text = Run({"diff", directory.path, "127.0.24.80-81"});
  EXPECT_EQ(text.exitCode, 5) << Describe(text);
  EXPECT_TRUE(Contains(text.out, "00.50.C2.18.04.51")) << text.out;
  EXPECT_TRUE(Contains(text.out, ": not in the backup\n")) << text.out;
  EXPECT_TRUE(
      Contains(text.out, "1 box in the backup, 0 changed, 0 missing, 1 not in the backup\n"))
      << text.out;
  const Outcome json = Run({"diff", directory.path, "127.0.24.80-81", "--json"});
  EXPECT_EQ(json.exitCode, 5) << Describe(json);
  EXPECT_EQ(json.Json()["boxes"][1],
            (Json{{"mac", "00.50.C2.18.04.51"}, {"address", "127.0.24.81"}, {"status", "new"}}))
      << json.out;
}

// A backup folder that cannot be made (its parent is a file): exit 4, the
// reason said, nothing written.
TEST_F(CliTest, ABackupFolderThatCannotBeMadeIsAWriteFailure) {
  Serve(sim::MakeBox(At24(90), 1));
  Start();
  Scratch directory;
  const std::string file = directory.base + "/plain-file";
  std::ofstream(file) << "not a folder\n";
  const std::string target = file + "/backup";
  const Outcome backup = Run({"backup", "127.0.24.90", target});
  EXPECT_EQ(backup.exitCode, 4) << Describe(backup);
  EXPECT_TRUE(Contains(backup.err, "ostrixctl: can not create the directory " + target + ": "))
      << backup.err;
  EXPECT_FALSE(std::filesystem::exists(target));
}

}  // namespace
}  // namespace ostrix::test
