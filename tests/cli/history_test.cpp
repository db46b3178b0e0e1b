// The history of writes as ostrixctl keeps it, against emulated boxes on
// 127.0.21.x: every writing path leaves one entry with the values before and
// after, and reverting it brings the box back; an entry that cannot be
// stored stops the write; two writers at once keep both entries; a damaged
// entry is skipped and named; a write that changes nothing is not sent.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <set>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "protocol/commands/box_settings_io.h"
#include "protocol/commands/discovery.h"
#include "protocol/document/write_history.h"
#include "protocol/wire/address_text.h"
#include "tests/cli/cli_fixture.h"
#include "tests/support/bytes.h"

namespace ostrix::test {
namespace {

using Json = nlohmann::ordered_json;

// constexpr, so it can build kDmx and the gateway below. n is narrowed to uint8_t, so only 0 to
// 255 give distinct addresses.
constexpr uint32_t Box21(unsigned n) { return Loopback(0, 21, static_cast<uint8_t>(n)); }
const uint32_t kDmx = Box21(10);
// The history folder name is the MAC set in SetUp, in hyphenated upper-case hex. The two must
// change together.
const char* const kMacFolder = "00-50-C2-00-21-0A";

// A data folder of its own for ostrixctl (XDG_DATA_HOME) and for this
// process's own writes, removed afterwards.
class HistoryTest : public CliTest {
 protected:
  void SetUp() override {
    char name[] = "/tmp/ostrix-history-XXXXXX";
    data_ = mkdtemp(name);
    // Set in this process's environment, so in-process history writes land under data_, and so do
    // ostrixctl runs that inherit the environment.
    setenv("XDG_DATA_HOME", data_.c_str(), 1);
    HistorySettings settings;
    // The concurrent-writers test recognises this writer by its first nine characters, "window
    // te".
    settings.writer = "window test";
    SetHistorySettings(settings);
    sim::BoxState box = sim::MakeBox(kDmx, 1);
    // A fixed MAC, address, gateway and universeOut of 1 give the "before" values that kPaths
    // expects.
    const uint8_t mac[6] = {0x00, 0x50, 0xC2, 0x00, 0x21, 0x0A};
    std::copy(mac, mac + 6, box.mac);
    box.ipAddress = kDmx;
    box.gateway = Box21(254);
    box.universeOut = 1;
    Serve(box);
    Start();
  }
  void TearDown() override {
    std::error_code ignored;
    // Write permission is restored first, because the unstorable-entry test leaves the folder
    // read-only and remove_all could not empty it otherwise. The error_code overloads keep a
    // missing folder from throwing.
    std::filesystem::permissions(Folder(), std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(data_, ignored);
  }

  std::filesystem::path Folder() const {
    return std::filesystem::path(data_) / "ostrix-editor" / "history" / kMacFolder;
  }
  // Reads entries through ostrixctl itself, so the test sees what the command lists.
  Json History() {
    const test::Outcome o = Run({"history", Dotted(kDmx), "--json"});
    EXPECT_EQ(o.exitCode, 0) << Describe(o);
    return o.Json()["entries"];
  }
  sim::BoxState Now() { return emulator_.Box(kDmx); }

  std::string data_;

 public:
  // The kPaths lambdas are not members, so they reach the protected Run and emulator_ through
  // these public wrappers.
  test::Outcome RunPublic(std::vector<std::string> arguments, const std::string& input = "") {
    return Run(std::move(arguments), input);
  }
  void SetUniverseOut(uint8_t value) {
    ASSERT_TRUE(emulator_.WithBox(kDmx, [value](sim::BoxState& b) { b.universeOut = value; }));
  }
  // No write of the DMX group reached the box.
  void ExpectNoDmxWrite() {
    // Checks every request WrittenTo lists for the box, so a test that clears requests first sees
    // only its own run.
    for (const std::string& r : WrittenTo(kDmx)) EXPECT_NE(r.rfind("tcp 40", 0), 0u) << r;
  }
};

// 7 differs from the initial 1, so the set always changes the box and leaves an entry.
const char* const kSetSeven =
    R"({"format": 2, "parameters": {"dmx": {"protocol": "Art-Net", "universeIn": 0,
       "universeOut": 7}}})";

// One writing path: what it runs, and what the entry must say.
struct WritePath {
  const char* name;
  std::function<void(HistoryTest&, const std::string& folder)> write;
  const char* group;        // the entry's groups
  // beforePath points into the stored entry file, while writtenPath points into its
  // history.written. For net the two pointers differ.
  const char* beforePath;   // JSON pointer into the entry: the value before
  Json before, written;     // that value before, and as written
  const char* writtenPath;  // JSON pointer into the entry's history.written
  // Reads the same value back from the emulated box, to compare with before and written.
  std::function<Json(const sim::BoxState&)> valueOnBox;
};

// An ASSERT inside a void helper returns only from the helper. The failure is still recorded and
// the test goes on.
void Expect0(const test::Outcome& o) { ASSERT_EQ(o.exitCode, 0) << Describe(o); }

// For restore, the backup holds 1 and the box is then set to 9 outside ostrixctl. The restore's
// entry therefore has 9 before and 1 written.
const WritePath kPaths[] = {
    {"set",
     [](HistoryTest& t, const std::string&) {
       Expect0(t.RunPublic({"set", Dotted(kDmx), "-"}, kSetSeven));
     },
     "dmx", "/parameters/dmx/universeOut", 1, 7, "/parameters/dmx/universeOut",
     [](const sim::BoxState& b) { return Json(b.universeOut); }},
    {"net",
     [](HistoryTest& t, const std::string&) {
       Expect0(t.RunPublic({"net", Dotted(kDmx), "--gateway", "127.0.21.1"}));
     },
     "network", "/box/network/gateway", "127.0.21.254", "127.0.21.1", "/network/gateway",
     [](const sim::BoxState& b) { return Json(Dotted(b.gateway)); }},
    {"restore",
     [](HistoryTest& t, const std::string& folder) {
       Expect0(t.RunPublic({"backup", Dotted(kDmx), folder}));
       t.SetUniverseOut(9);
       Expect0(t.RunPublic({"restore", folder}));
     },
     "dmx", "/parameters/dmx/universeOut", 9, 1, "/parameters/dmx/universeOut",
     [](const sim::BoxState& b) { return Json(b.universeOut); }},
};

// Discovery runs in this process over a one-address range, waiting 250 ms for replies. If nothing
// answers it returns an empty BoxRecord, which the appType assertion in the concurrent-writers
// test then catches.
BoxRecord FindInProcess(uint32_t address) {
  DiscoveryOptions options;
  options.replyTime = 250;
  const DiscoveryResult found = DiscoverBoxes(address, address, options);
  return found.boxes.empty() ? BoxRecord{} : found.boxes.front();
}

}  // namespace

TEST_F(HistoryTest, AnEntryThatCannotBeStoredStopsTheWriteAndNothingReachesTheBox) {
  std::filesystem::create_directories(Folder());
  // Root ignores permission bits, so a plain file is put where the folder should be. Creating an
  // entry inside it then fails.
  if (geteuid() == 0) {  // a read-only folder does not stop root: a file where it would be
    std::filesystem::remove(Folder());
    std::ofstream(Folder()) << "in the way\n";
  } else {
    // Read and execute without write: the folder can be listed but no file can be created in it.
    std::filesystem::permissions(
        Folder(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  }
  emulator_.ClearRequests();
  const test::Outcome set = Run({"set", Dotted(kDmx), "-"}, kSetSeven);
  // Exit status 4. The cause between the parentheses varies, so only the two fixed halves of the
  // message are checked.
  EXPECT_EQ(set.exitCode, 4) << Describe(set);
  EXPECT_NE(set.err.find("the history entry of this write could not be stored ("),
            std::string::npos)
      << set.err;
  EXPECT_NE(set.err.find("); nothing was written"), std::string::npos) << set.err;
  const test::Outcome net = Run({"net", Dotted(kDmx), "--gateway", "127.0.21.1"});
  EXPECT_EQ(net.exitCode, 4) << Describe(net);
  // Neither set nor net changed the box: universeOut is still 1 and the gateway is still .254.
  EXPECT_EQ(Now().universeOut, 1);
  EXPECT_EQ(Now().gateway, Box21(254));
  ExpectNoDmxWrite();
}

TEST_F(HistoryTest, TheWindowAndOstrixctlWritingTheSameBoxAtOnceKeepBothEntries) {
  const BoxRecord box = FindInProcess(kDmx);
  ASSERT_EQ(box.appType, 1);
  // ostrixctl runs on another thread while this thread writes through WriteBoxSettings, so the two
  // writes overlap.
  auto child = std::async(std::launch::async, [this] {
    return RunPublic({"set", Dotted(kDmx), "-"}, kSetSeven);
  });
  BoxSettings settings;
  settings.dmx = DmxSettings{};
  settings.dmx->protocol = 1;
  settings.dmx->universeOut = 5;
  std::vector<std::string> written;
  EXPECT_TRUE(WriteBoxSettings(box, 250, settings, written).Ok());
  Expect0(child.get());
  const Json entries = History();
  ASSERT_EQ(entries.size(), 2u) << entries.dump(2);
  std::set<std::string> writers;
  // Only the first nine characters are compared: "ostrixctl" ahead of its version, and "window te"
  // of "window test".
  for (const Json& e : entries) writers.insert(e["writer"].get<std::string>().substr(0, 9));
  EXPECT_EQ(writers, (std::set<std::string>{"ostrixctl", "window te"}));
}

TEST_F(HistoryTest, ADamagedEntryIsSkippedAndNamedAndNewEntriesAreStillWritten) {
  Expect0(Run({"set", Dotted(kDmx), "-"}, kSetSeven));
  // One file is named like an entry but holds truncated JSON. The other is not an entry at all.
  // Each must be skipped with a warning that names its path.
  const std::filesystem::path truncated = Folder() / "20260101T000000.000Z-1-000001.json";
  const std::filesystem::path notes = Folder() / "notes.txt";
  std::ofstream(truncated) << R"({"format": 2, "box": {"mac": )";
  std::ofstream(notes) << "not an entry\n";
  const test::Outcome listed = Run({"history", Dotted(kDmx)});
  Expect0(listed);
  EXPECT_NE(listed.err.find("warning: history: skipped " + truncated.string() + ": "),
            std::string::npos)
      << listed.err;
  EXPECT_NE(listed.err.find("warning: history: skipped " + notes.string() + ": "),
            std::string::npos)
      << listed.err;
  // The valid entry is still listed despite the two bad files.
  EXPECT_NE(listed.out.find("ostrixctl"), std::string::npos) << listed.out;
  Expect0(Run({"set", Dotted(kDmx), "-"}, kSetSeven));
  // A new write still stores its entry, and the damaged files are not counted.
  EXPECT_EQ(History().size(), 2u);
}

TEST_F(HistoryTest, ARestoreThatChangesNothingIsNotSentAndMakesNoEntryUnlessAll) {
  const std::string backup = data_ + "/backup";
  Expect0(Run({"backup", Dotted(kDmx), backup}));
  emulator_.ClearRequests();
  const test::Outcome same = Run({"restore", backup, "--json"});
  Expect0(same);
  // Values equal to the backup leave "written" empty and list dmx as unchanged. No DMX request and
  // no entry follow.
  EXPECT_EQ(same.Json()["boxes"][0]["written"], Json::array());
  EXPECT_EQ(same.Json()["boxes"][0]["unchanged"], Json::array({"dmx"}));
  EXPECT_NE(Run({"restore", backup}).out.find("unchanged"), std::string::npos);
  ExpectNoDmxWrite();
  EXPECT_TRUE(History().empty());
  // --all writes the group anyway and stores one entry.
  const test::Outcome all = Run({"restore", backup, "--all", "--json"});
  Expect0(all);
  EXPECT_EQ(all.Json()["boxes"][0]["written"], Json::array({"dmx"}));
  EXPECT_EQ(History().size(), 1u);
}

TEST_F(HistoryTest, NoHistoryWritesWithoutAnEntryAndSaysSoOnce) {
  const test::Outcome o = Run({"set", Dotted(kDmx), "-", "--no-history"}, kSetSeven);
  Expect0(o);
  const std::string notice = "history is off";
  ASSERT_NE(o.err.find(notice), std::string::npos) << o.err;
  // Searching again from one past the first match must fail, so the notice appears exactly once.
  EXPECT_EQ(o.err.find(notice, o.err.find(notice) + 1), std::string::npos) << o.err;
  EXPECT_EQ(Now().universeOut, 7);
  EXPECT_TRUE(History().empty());
}

TEST_F(HistoryTest, RevertToAnOlderEntryShowsItsChangesFirstAndWritesThem) {
  Expect0(Run({"set", Dotted(kDmx), "-"}, kSetSeven));
  SetUniverseOut(8);  // changed by someone else since
  // The only entry so far is the set's.
  const std::string older = History()[0]["id"];
  const test::Outcome dry = Run({"revert", Dotted(kDmx), "--to", older, "--dry-run"});
  Expect0(dry);
  // The dry run compares the entry's before value 1 with the box's current 8, not with the 7 that
  // was written, and writes nothing.
  EXPECT_EQ(dry.out, "dmx.universeOut: 8 -> 1\n");
  EXPECT_EQ(Now().universeOut, 8);
  // An id that matches no entry is refused with exit status 1.
  const test::Outcome unknown = Run({"revert", Dotted(kDmx), "--to", "20990101"});
  EXPECT_EQ(unknown.exitCode, 1) << Describe(unknown);
  Expect0(Run({"revert", Dotted(kDmx), "--to", older}));
  EXPECT_EQ(Now().universeOut, 1);
}

TEST_F(HistoryTest, TheKeptCountRemovesTheOldestButNeverTheEntryBeingWritten) {
  HistorySettings settings = CurrentHistorySettings();
  settings.keep = 3;
  SetHistorySettings(settings);
  // Empty DMX settings are enough to give each stored entry content.
  Snapshot snapshot;
  snapshot.box = FindInProcess(kDmx);
  snapshot.before.dmx = DmxSettings{};
  snapshot.written.dmx = DmxSettings{};
  std::vector<std::filesystem::path> files;
  for (int i = 0; i < 5; ++i) {
    PendingEntry entry;
    const ostrix::Outcome stored = StoreEntry(snapshot, entry);
    ASSERT_TRUE(stored.Ok()) << stored.text;
    files.push_back(entry.file);
  }
  std::vector<std::string> skipped;
  const std::vector<HistoryEntry> kept = LoadHistory(MacText(snapshot.box.mac), skipped);
  // With keep 3, five stores leave three entries, newest first: kept[0] is the fifth file and
  // kept[2] the third, so the first two were removed.
  ASSERT_EQ(kept.size(), 3u);
  EXPECT_EQ(kept[0].file, files[4]);
  EXPECT_EQ(kept[2].file, files[2]);
  // With keep 1, the entry just written is the one that survives.
  settings.keep = 1;
  SetHistorySettings(settings);
  PendingEntry only;
  const ostrix::Outcome stored = StoreEntry(snapshot, only);
  ASSERT_TRUE(stored.Ok()) << stored.text;
  EXPECT_EQ(LoadHistory(MacText(snapshot.box.mac), skipped).size(), 1u);
  EXPECT_TRUE(std::filesystem::exists(only.file));
  // skipped collects files that could not be read, so the pruning must leave none behind.
  EXPECT_TRUE(skipped.empty());
}

// What the table's lambdas reach of the fixture.
class HistoryPathTest : public HistoryTest, public ::testing::WithParamInterface<WritePath> {};

TEST_P(HistoryPathTest, OneEntryWithTheValuesBeforeAndWrittenAndTheRevertBringsThemBack) {
  const WritePath& path = GetParam();
  const std::string backup = data_ + "/backup";
  // Only the restore path uses the backup folder. The others ignore it.
  path.write(*this, backup);
  const Json entries = History();
  ASSERT_EQ(entries.size(), 1u) << entries.dump(2);
  const Json& entry = entries[0];
  EXPECT_EQ(entry["result"], "written") << entry.dump(2);
  EXPECT_EQ(entry["groups"], Json::array({path.group}));
  EXPECT_EQ(entry["writer"].get<std::string>().rfind("ostrixctl ", 0), 0u) << entry["writer"];
  // The entry's "file" field names the JSON file on disk, which is read whole here.
  const Json file = Json::parse(std::ifstream(entry["file"].get<std::string>()));
  EXPECT_EQ(file.at(Json::json_pointer(path.beforePath)), path.before) << file.dump(2);
  EXPECT_EQ(file["history"]["written"].at(Json::json_pointer(path.writtenPath)), path.written);
  EXPECT_EQ(path.valueOnBox(Now()), path.written);

  // revert without --to undoes the latest entry.
  Expect0(Run({"revert", Dotted(kDmx)}));
  EXPECT_EQ(path.valueOnBox(Now()), path.before);
  EXPECT_EQ(History().size(), 2u) << "the revert is an entry too";
}

INSTANTIATE_TEST_SUITE_P(EachWriter, HistoryPathTest, ::testing::ValuesIn(kPaths),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace ostrix::test
