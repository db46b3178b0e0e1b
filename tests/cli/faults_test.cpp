// ostrixctl where it used to report a typo or a failed read as a success:
// documents with unknown keys, a box whose type is unknown, CIDR ranges,
// backups that lose a box or are interrupted, and diff's exit status.
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/cli/cli_fixture.h"

namespace ostrix::test {
namespace {

using Json = nlohmann::ordered_json;

// A directory of its own, removed afterwards; `path` itself is not created.
struct TempPath {
  // base is the directory mkdtemp made and the destructor removes; path is a child of it that does
  // not exist yet, so ostrixctl must create it, and the empty-backup test can check that a failed
  // backup leaves nothing there.
  std::string base, path;
  TempPath() {
    // mkdtemp fills in the trailing XXXXXX in place, so the template must be a writable array, not
    // a string literal.
    char name[] = "/tmp/ostrixctl-faults-XXXXXX";
    base = mkdtemp(name);
    path = base + "/backup";
  }
  // remove_all on base also takes path and everything a backup wrote under it.
  ~TempPath() { std::filesystem::remove_all(base); }
};

// With allow_exceptions false, a missing or malformed file gives a discarded value instead of
// throwing, so the assertions that follow report the failure.
Json ReadJson(const std::string& path) { return Json::parse(std::ifstream(path), nullptr, false); }

// Used where only part of a message is fixed, because the rest holds timings, counts or other
// lines.
bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// A document with one mistake each: refused with the key and its path named,
// before any box is asked (no request reaches the box).
TEST_F(CliTest, AnUnknownKeyIsRefusedByNameAndNothingIsSent) {
  Serve(sim::MakeBox(At(120), 1));
  Start();
  // Each document misspells one key at a different depth: the top level, inside box, and inside
  // parameters.dmx. The last one also names the key that the typo leaves missing.
  struct Case {
    const char* document;
    const char* error;
    // clang-format off
  } cases[] = {
      {R"({"format": 2, "paramters": {"dmx": {"protocol": "Art-Net", "universeIn": 0, "universeOut": 7}}})",
       "standard input: paramters: unknown key"},
      {R"({"format": 2, "box": {"typ": 7}, "parameters": {}})",
       "standard input: box.typ: unknown key"},
      {R"({"format": 2, "parameters": {"dmx": {"protocol": "Art-Net", "universeIn": 0, "univrseOut": 7}}})",
       "standard input: parameters.dmx.univrseOut: unknown key (parameters.dmx.universeOut is missing)"},
  };
  // clang-format on
  for (const Case& c : cases) {
    // Requests are cleared for each case, so the emptiness check below covers only that document's
    // run.
    emulator_.ClearRequests();
    // "-" makes set read the document from standard input, which is why each expected message
    // starts with "standard input".
    const Outcome set = Run({"set", "127.0.14.120", "-"}, c.document);
    EXPECT_EQ(set.exitCode, 1) << c.document << "\n" << Describe(set);
    EXPECT_EQ(set.err, std::string("ostrixctl: ") + c.error + "\n") << c.document;
    // No request of any kind may reach the box, not just no write. The document must be refused
    // before the box is contacted.
    EXPECT_TRUE(emulator_.RequestsTo(At(120)).empty()) << c.document;
  }
  // What 'get' writes still loads.
  const Outcome get = Run({"get", "127.0.14.120"});
  ASSERT_EQ(get.exitCode, 0) << Describe(get);
  // This is a round trip: get's own output must pass the same key checks. --dry-run keeps the box
  // unchanged.
  const Outcome again = Run({"set", "127.0.14.120", "-", "--dry-run"}, get.out);
  EXPECT_EQ(again.exitCode, 0) << Describe(again);
}

TEST_F(CliTest, ABoxOfUnknownTypeIsNotReportedAsRead) {
  sim::BoxState unread = sim::MakeBox(At(121), 1);
  unread.faults[0x15] = {sim::FaultKind::NoAnswer, 0};  // the application information
  Serve(unread);
  Serve(sim::MakeBox(At(122), 1));
  Start();
  // The same reason text is expected in get's error, in backup's error and in the index entry's
  // "failed" field.
  const std::string why =
      "its settings could not be read: it did not answer the application-information request, "
      "so its type is unknown";

  const Outcome get = Run({"get", "127.0.14.121"});
  // Exit status 2 with empty standard output means no partial document is printed for the box
  // whose type is unknown.
  EXPECT_EQ(get.exitCode, 2) << Describe(get);
  EXPECT_EQ(get.out, "");
  EXPECT_EQ(get.err, "ostrixctl: 127.0.14.121: " + why + "\n");

  TempPath directory;
  const Outcome backup = Run({"backup", "127.0.14.121-122", directory.path});
  // Exit status 6 means some boxes were backed up and others were not. The lost-box test expects
  // the same status.
  EXPECT_EQ(backup.exitCode, 6) << Describe(backup);
  EXPECT_TRUE(Contains(backup.err, "127.0.14.121 " + why + "; not backed up")) << backup.err;
  // Only .122 is counted as backed up.
  EXPECT_TRUE(Contains(backup.out, "1 box backed up in")) << backup.out;
  const Json index = ReadJson(directory.path + "/index.json");
  // The index still lists both boxes in address order. The failed one gets the reason and no
  // "file" key.
  ASSERT_EQ(index["boxes"].size(), 2u) << index.dump(2);
  EXPECT_EQ(index["boxes"][0]["address"], "127.0.14.121");
  EXPECT_EQ(index["boxes"][0]["failed"], why);
  EXPECT_FALSE(index["boxes"][0].contains("file"));
  EXPECT_EQ(index["boxes"][1]["address"], "127.0.14.122");
  EXPECT_TRUE(index["boxes"][1].contains("file"));
}

TEST_F(CliTest, ACidrRangeTakesEveryAddressOfThePrefix) {
  Serve(sim::MakeBox(At(96), 1));
  Serve(sim::MakeBox(At(111), 1));
  Serve(sim::MakeBox(At(112), 1));  // beyond the prefix
  Start();
  const Outcome scan = Run({"scan", "127.0.14.96/28", "--json"});
  ASSERT_EQ(scan.exitCode, 0) << Describe(scan);
  std::vector<std::string> found;
  for (const Json& box : scan.Json()) found.push_back(box["address"]);
  // Both ends of the prefix must be found, and .112 must not.
  EXPECT_EQ(found, (std::vector<std::string>{"127.0.14.96", "127.0.14.111"}));
}

TEST_F(CliTest, DiffSaysByItsExitStatusWhetherAnythingDiffers) {
  Serve(sim::MakeBox(At(125), 1));
  Start();
  TempPath directory;
  ASSERT_EQ(Run({"backup", "127.0.14.125", directory.path}).exitCode, 0);
  const Outcome same = Run({"diff", directory.path});
  // Exit status 0 when the boxes match the backup.
  EXPECT_EQ(same.exitCode, 0) << Describe(same);
  EXPECT_TRUE(Contains(same.out, "1 box in the backup, 0 changed, 0 missing, 0 not in the backup"))
      << same.out;

  // The box's universeOut is changed outside ostrixctl, from the backed-up 1 to 9.
  ASSERT_TRUE(emulator_.WithBox(At(125), [](sim::BoxState& b) { b.universeOut = 9; }));
  const Outcome changed = Run({"diff", directory.path, "--json"});
  // Exit status 5 when something differs, both with --json and in text form.
  EXPECT_EQ(changed.exitCode, 5) << Describe(changed);
  const Json change = changed.Json()["boxes"][0]["changes"][0];
  EXPECT_EQ(change, (Json{{"what", "dmx.universeOut"}, {"backup", 1}, {"now", 9}})) << changed.out;
  const Outcome text = Run({"diff", directory.path});
  EXPECT_EQ(text.exitCode, 5) << Describe(text);
  // The text form uses the parameter's readable label and shows the backup value, then "->", then
  // the current value.
  EXPECT_TRUE(Contains(text.out, "  DMX, Universe OUT: 1 -> 9\n")) << text.out;
}

// A box that answers its identification but not the read of its parameters.
TEST_F(CliTest, ABoxLostDuringABackupIsRecordedAndNamedByRestoreAndDiff) {
  Serve(sim::MakeBox(At(126), 1));
  sim::BoxState silent = sim::MakeBox(At(127), 1);
  silent.faults[0x41] = {sim::FaultKind::NoAnswer, 0};
  Serve(silent);
  Start();
  TempPath directory;
  const Outcome backup = Run({"backup", "127.0.14.126-127", directory.path});
  // Exit status 6: one box was saved, the other was not.
  EXPECT_EQ(backup.exitCode, 6) << Describe(backup);
  const Json index = ReadJson(directory.path + "/index.json");
  ASSERT_EQ(index["boxes"].size(), 2u) << index.dump(2);
  // Asserted first, so that reading the field into a std::string below cannot throw.
  ASSERT_TRUE(index["boxes"][1]["failed"].is_string()) << index.dump(2);
  // The MAC and the reason are taken from the index rather than written out here. The entry keeps
  // the MAC even though the box's parameters were not read.
  const std::string mac = index["boxes"][1]["mac"];
  const std::string failed = index["boxes"][1]["failed"];
  EXPECT_TRUE(Contains(backup.err, "127.0.14.127 " + failed + "; not backed up")) << backup.err;

  // restore and diff name the box by MAC, add its address at backup time, and repeat the reason
  // from the index.
  const std::string noBackup = "ostrixctl: " + mac +
                               " (at 127.0.14.127 when backed up): no backup of this box (" +
                               failed + ")\n";
  const Outcome restore = Run({"restore", directory.path});
  // restore over the whole backup exits 6, because one box has nothing to restore.
  EXPECT_EQ(restore.exitCode, 6) << Describe(restore);
  EXPECT_TRUE(Contains(restore.err, noBackup)) << restore.err;
  const Outcome diff = Run({"diff", directory.path});
  // diff reports the same line and status 6, not 0 or 5.
  EXPECT_EQ(diff.exitCode, 6) << Describe(diff);
  EXPECT_TRUE(Contains(diff.err, noBackup)) << diff.err;
}

TEST_F(CliTest, ABackupThatFindsNoBoxLeavesNothingAndAnOlderBackupIsNotMixedIn) {
  Serve(sim::MakeBox(At(128), 1));
  Serve(sim::MakeBox(At(129), 1));
  Start();
  TempPath directory;
  // Nothing answers at .130: exit status 2, and the backup directory must not even be created.
  const Outcome none = Run({"backup", "127.0.14.130", directory.path});
  EXPECT_EQ(none.exitCode, 2) << Describe(none);
  EXPECT_FALSE(std::filesystem::exists(directory.path));

  ASSERT_EQ(Run({"backup", "127.0.14.128-129", directory.path}).exitCode, 0);
  const Outcome again = Run({"backup", "127.0.14.128-129", directory.path});
  // Backing up the same boxes into the same directory rewrites the same files, so it is accepted.
  EXPECT_EQ(again.exitCode, 0) << Describe(again);  // the same boxes: the same files

  const Json before = ReadJson(directory.path + "/index.json");
  // The second entry is .129's file, which a backup of .128 alone would not list.
  const std::string stale = before["boxes"][1]["file"];
  const Outcome fewer = Run({"backup", "127.0.14.128", directory.path});
  // Exit status 1, and the message names the stale file.
  EXPECT_EQ(fewer.exitCode, 1) << Describe(fewer);
  EXPECT_EQ(fewer.err, "ostrixctl: " + directory.path + " holds " + stale +
                           ", which this backup would not list; give a new or empty directory, "
                           "or remove the older backup first; nothing was written\n");
  // The index is unchanged, which bears out "nothing was written".
  EXPECT_EQ(ReadJson(directory.path + "/index.json"), before);
}

TEST_F(CliTest, ARestoreWritesTheOtherBoxesWhenOneFails) {
  Serve(sim::MakeBox(At(131), 2));
  Serve(sim::MakeBox(At(132), 2));
  Start();
  TempPath directory;
  // The backup records each box's node name before the rename below.
  ASSERT_EQ(Run({"backup", "127.0.14.131-132", directory.path}).exitCode, 0);
  const std::string name = emulator_.Box(At(132)).nodeName;
  for (unsigned n : {131u, 132u}) {
    // Both boxes are renamed, so the restore has a change to write to each.
    ASSERT_TRUE(emulator_.WithBox(At(n), [](sim::BoxState& b) { b.nodeName = "Changed"; }));
  }
  emulator_.SetFault(At(131), '0', {sim::FaultKind::NoAnswer, 0});  // the configuration write
  const Outcome restore = Run({"restore", directory.path});
  // Exit status 4 when a box's write fails during restore.
  EXPECT_EQ(restore.exitCode, 4) << Describe(restore);
  // Matched character for character, so the wording must stay exactly as ostrixctl prints it.
  EXPECT_TRUE(Contains(restore.err, "midi: An error occured while uploading MIDI parameters."))
      << restore.err;
  EXPECT_TRUE(Contains(restore.err, "ostrixctl: 127.0.14.131 (")) << restore.err;
  // .132 gets its name back even though the write to .131 failed.
  EXPECT_EQ(emulator_.Box(At(132)).nodeName, name);
}

// Ctrl+C during a backup: the boxes read so far are written with their
// index, and listed.  Each box's read is slowed so that the signal comes
// while boxes are left: more boxes than are read side by side.
TEST_F(CliTest, AnInterruptedBackupKeepsWhatItRead) {
  constexpr int kBoxes = 20, kDelayMs = 150;
  for (int i = 0; i < kBoxes; ++i) {
    sim::BoxState box = sim::MakeBox(At(140 + i), 1);
    box.faults[0x41] = {sim::FaultKind::Delay, kDelayMs};
    Serve(box);
  }
  Start();
  TempPath directory;
  // Polls every 5 ms until Written finds something among the first box's requests. SIGINT is sent
  // when it does, or after 10 s in any case, so a stuck wait cannot hang the test.
  const auto signalAfterFirstRead = [this](int pid) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (Written(emulator_.RequestsTo(At(140))).empty() &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    kill(pid, SIGINT);  // our own child, by its PID
  };
  const Outcome backup =
      RunOstrixctl({"backup", "127.0.14.140-159", directory.path, "--reply-time", kReplyTime}, "",
                   120, signalAfterFirstRead);
  // 130 is 128 plus SIGINT's number 2, the usual shell status for a run ended by Ctrl+C. ostrixctl
  // returns it only after writing what it has.
  EXPECT_EQ(backup.exitCode, 130) << Describe(backup);
  const Json index = ReadJson(directory.path + "/index.json");
  ASSERT_TRUE(index["boxes"].is_array()) << Describe(backup);
  const size_t saved = index["boxes"].size();
  // At least one box was saved, because the signal waits for the first read. Fewer than all 20
  // were saved, because the delays leave boxes unread.
  EXPECT_GE(saved, 1u);
  EXPECT_LT(saved, static_cast<size_t>(kBoxes));
  // The count in the message must equal the number of index entries.
  EXPECT_TRUE(Contains(backup.err, "interrupted: " + std::to_string(saved) +
                                       " of 20 boxes backed "
                                       "up (listed above and in index.json)"))
      << backup.err;
  // Each entry's file exists on disk, and its MAC was printed on standard output.
  for (const Json& entry : index["boxes"]) {
    EXPECT_TRUE(std::filesystem::exists(directory.path + "/" + entry["file"].get<std::string>()));
    EXPECT_TRUE(Contains(backup.out, entry["mac"].get<std::string>())) << backup.out;
  }
}

// A plain TEST with no fixture: no emulated box is needed to parse the command line.
TEST(CommandLine, AWordThatIsNoCommandIsNamed) {
  const Outcome bogus = RunOstrixctl({"bogus"});
  EXPECT_EQ(bogus.exitCode, 1) << Describe(bogus);
  // An unknown word exits 1 and points to --help.
  EXPECT_EQ(bogus.err,
            "ostrixctl: unknown command 'bogus'; 'ostrixctl --help' lists the commands\n");
  const Outcome help = RunOstrixctl({"help"});
  // "help" is accepted as a word of its own and exits 0.
  EXPECT_EQ(help.exitCode, 0) << Describe(help);
  EXPECT_TRUE(Contains(help.out, "Usage: ostrixctl [OPTIONS] SUBCOMMAND")) << help.out;
  const Outcome version = RunOstrixctl({"--version"});
  EXPECT_EQ(version.exitCode, 0) << Describe(version);
  // rfind(prefix, 0) == 0 is a starts-with test: the version line must begin with "ostrixctl ".
  EXPECT_EQ(version.out.rfind("ostrixctl ", 0), 0u) << version.out;
}

}  // namespace
}  // namespace ostrix::test
