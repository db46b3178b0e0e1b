// ostrixctl backup RANGE DIR, restore DIR [RANGE], diff DIR [RANGE]: every
// box of a range saved as one document each, written back by MAC address,
// and compared with the boxes as they are now.
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "cli/address_range.h"
#include "cli/boxes.h"
#include "cli/cli_context.h"
#include "cli/params.h"
#include "cli/text_table.h"
#include "protocol/backup/backup_folder.h"
#include "protocol/backup/box_loops.h"
#include "protocol/commands/box_settings_io.h"
#include "protocol/commands/network_change.h"
#include "protocol/document/box_document.h"
#include "protocol/document/settings_document.h"
#include "protocol/document/text_files.h"
#include "protocol/model/field_labels.h"
#include "protocol/model/parameter_rules.h"
#include "protocol/net/box_exchange.h"
#include "protocol/wire/results.h"

namespace ostrix::cli {

namespace {

using Json = nlohmann::ordered_json;

// The range to look in: the one given, else the backup's.
int RangeOf(Context& context, const std::string& given, const Backup& backup,
            AddressRanges& ranges) {
  // A range typed on the command line overrides the one the backup records.
  const std::string text = given.empty() ? backup.range : given;
  // A backup with no recorded range and no range given cannot be searched.
  if (text.empty()) {
    return Fail(context, kExitUsage, "the backup names no range; give one after the directory");
  }
  std::string error;
  if (!ParseAddressRanges(text, ranges, error)) return Fail(context, kExitUsage, error);
  return kExitDone;
}

// --- backup ----------------------------------------------------------------------

// The progress and stop of a loop over boxes: the terminal's line, Ctrl+C;
// at most `atOnce` boxes under way (0: the loop's own number).
LoopControl ControlOf(Progress& progress, size_t atOnce) {
  // atOnce caps how many boxes are handled at the same time; 0 leaves it to the loop. The progress
  // lambda holds `progress` by reference, so the control must not outlive it.
  LoopControl control;
  control.atOnce = atOnce;
  control.progress = [&progress](const BoxRecord&, size_t started, size_t total) {
    progress.Update(static_cast<int>(started), static_cast<int>(total));
  };
  control.stop = [] { return StopAsked(); };
  return control;
}

// Boxes read at once: the loop's own number, within --max-pending.
size_t ReadsAtOnce(const Context& context) {
  // For example, with --max-pending 4 at most 4 reads run at once even if kReadThreads is larger.
  return std::min<size_t>(kReadThreads, context.maxPending);
}

// Reads the boxes side by side until all are read or a stop is asked for.  A
// box that cannot be read is an entry with the reason, said on stderr too.
std::vector<SavedBox> ReadForBackup(Context& context, const std::vector<BoxRecord>& boxes) {
  // The Progress block ends before the notes are printed, so the messages don't mix with the
  // progress line.
  std::vector<BoxNote> notes;
  std::vector<SavedBox> entries;
  {
    Progress progress(context, "backing up");
    entries =
        ReadForBackup(boxes, context.replyTime, ControlOf(progress, ReadsAtOnce(context)), notes);
  }
  for (const BoxNote& note : notes) {
    // A failure note is reported as an error, but its code is dropped; RunBackup derives the exit
    // code from the entries that failed.
    if (note.failure)
      Fail(context, kExitNoAnswer, note.text);
    else
      Warn(context, note.text);
  }
  return entries;
}

int WriteBackup(Context& context, const std::string& directory, const std::string& range,
                const std::vector<SavedBox>& entries, Json& index) {
  const Outcome written = WriteBackupFolder(directory, range, entries, index);
  if (written.Ok()) return kExitDone;
  // A refused folder (for example one holding an older backup's box file) is a usage error; any
  // other failure is a write failure.
  return Fail(context, written.cause == Cause::Refused ? kExitUsage : kExitWriteFailed,
              written.text);
}

int RunBackup(Context& context, const std::string& rangeText, const std::string& directory) {
  AddressRanges ranges;
  std::string error;
  if (!ParseAddressRanges(rangeText, ranges, error)) return Fail(context, kExitUsage, error);
  StopSignals signals;
  const std::vector<BoxRecord> boxes = FindBoxes(context, ranges);
  // An empty scan caused by Ctrl+C is not called "no answer"; it goes on so that the interruption
  // is reported instead.
  if (boxes.empty() && !StopAsked()) {
    return Fail(context, kExitNoAnswer, "no box answered in " + ranges.text);
  }
  const std::vector<SavedBox> entries = ReadForBackup(context, boxes);
  // Taken before writing: the folder is still written with the boxes read so far, then the
  // interruption decides the exit code.
  const bool interrupted = StopAsked();
  Json index;
  if (const int code = WriteBackup(context, directory, ranges.text, entries, index)) {
    return code;
  }
  size_t saved = 0;
  TextTable table({"MAC", "ADDRESS", "TYPE", "FILE"});
  for (const SavedBox& e : entries) {
    // An entry counts as saved only when it has no failure reason.
    saved += e.failed.empty();
    table.Add({e.mac, e.address, AppTypeName(e.type),
               e.failed.empty() ? e.file : "(not backed up: see index.json)"});
  }
  if (context.json) {
    *context.out << index.dump(2) << "\n";
  } else {
    table.Print(*context.out);
    *context.out << saved << " box" << (saved == 1 ? "" : "es") << " backed up in " << directory
                 << "\n";
  }
  // Interruption takes precedence. After it, none saved gives no-answer, some saved gives partly,
  // and all saved gives done.
  if (interrupted) {
    return Fail(context, kExitInterrupted,
                "interrupted: " + std::to_string(saved) + " of " + std::to_string(boxes.size()) +
                    " boxes backed up (listed above and in index.json)");
  }
  if (saved == 0) return kExitNoAnswer;
  return saved < boxes.size() ? kExitPartly : kExitDone;
}

// --- restore ---------------------------------------------------------------------

size_t FailedEntries(const Backup& backup) {
  // The backup entries whose backup failed; RunRestore uses this count to turn an otherwise clean
  // restore into partly done.
  return static_cast<size_t>(std::count_if(backup.boxes.begin(), backup.boxes.end(),
                                           [](const SavedBox& b) { return !b.failed.empty(); }));
}

// Everything is checked before anything is sent: the boxes to write, or the
// exit code with every refusal said.
int CheckRestore(Context& context, Backup& backup, const AddressRanges& ranges, bool network,
                 std::vector<RestoreJob>& jobs) {
  // Nothing of a master block is checked or written: the boxes that have one
  // are found without its 2 s pause.
  const std::map<std::string, BoxRecord> found =
      ByMac(FindBoxes(context, ranges, /*askMasterInfo=*/false));
  // Every entry is checked, so each refusal is reported. A failed-backup entry is said but leaves
  // `code` alone; a missing box and a refused document each set it to their code.
  int code = kExitDone;
  for (SavedBox& saved : backup.boxes) {
    if (!saved.failed.empty()) {
      Fail(context, kExitPartly, NoBackupText(saved));
      continue;
    }
    // Entries are matched by MAC address, so a box that moved to another address is still found.
    const auto it = found.find(saved.mac);
    if (it == found.end()) {
      Fail(context, kExitNoAnswer,
           saved.mac + " (backed up at " + saved.address +
               "): no box with this MAC address "
               "answered in " +
               ranges.text);
      code = kExitNoAnswer;
      continue;
    }
    RestoreJob job{&saved, it->second, {}};
    const std::string where = AddressText(job.box.probedAddress) + " (" + saved.mac + ")";
    // The document is checked against the live box first. The network settings are checked only
    // when the document passed and --network is given, so one box reports at most one refusal.
    int refused = CheckDocumentAgainstBox(context, saved.document, job.box, saved.settings, where);
    std::string refusal;
    if (!refused && network && !SavedNetwork(saved, job.box, job.network, refusal)) {
      Fail(context, kExitRefused, where + " network: " + refusal);
      refused = kExitRefused;
    }
    if (refused) {
      code = kExitRefused;
      continue;
    }
    // Only entries that passed every check become jobs.
    jobs.push_back(job);
  }
  return code;
}

// The boxes are written side by side: each TCP write is followed by the
// editors' pauses, which would otherwise add up box after box.
std::vector<RestoreResult> RestoreBoxes(Context& context, const std::vector<RestoreJob>& jobs,
                                        bool network) {
  // The Progress lives for the duration of the call, so its line is closed before the report.
  Progress progress(context, "restoring " + std::to_string(jobs.size()) + " boxes");
  // Within the bound on what the network is asked at once (the loop's own
  // number otherwise covers a /24 at most).
  return RestoreBoxes(jobs, context.replyTime, network, ControlOf(progress, context.maxPending));
}

// Says what each box came to (a table, or JSON); the exit code.
int ReportRestore(Context& context, const std::vector<RestoreJob>& jobs,
                  const std::vector<RestoreResult>& outcome) {
  // Results follow the jobs' order. Only a write failure changes the code; an unstarted box is
  // listed but not counted as a failure here.
  int code = kExitDone;
  Json results = Json::array();
  TextTable table({"MAC", "ADDRESS", "TYPE", "RESTORED"});
  for (size_t i = 0; i < jobs.size(); ++i) {
    const RestoreJob& job = jobs[i];
    const RestoreResult& r = outcome[i];
    const std::string address = AddressText(job.box.probedAddress);
    const std::string where = address + " (" + job.saved->mac + ")";
    std::string list;
    for (const std::string& w : r.written) list += (list.empty() ? "" : ", ") + w;
    // This box was never written because the stop came first; its JSON says "interrupted" and its
    // table row says so too.
    if (!r.started) {
      results.push_back({{"mac", job.saved->mac},
                         {"address", address},
                         {"backupAddress", job.saved->address},
                         {"written", Json::array()},
                         {"ok", false},
                         {"interrupted", true}});
      table.Add({job.saved->mac, address, AppTypeName(job.box.appType), "(interrupted first)"});
      continue;
    }
    // The error names what was written before the failure, and the row below is still added.
    if (!r.outcome.Ok()) {
      Fail(context, kExitWriteFailed,
           where + " " + OneLine(r.outcome.text) +
               (r.written.empty() ? "" : "; written before: " + list));
      code = kExitWriteFailed;
    }
    // Shows the backup's address only when one was recorded and differs from the current one.
    const std::string moved = job.saved->address.empty() || job.saved->address == address
                                  ? ""
                                  : " (was " + job.saved->address + ")";
    results.push_back({{"mac", job.saved->mac},
                       {"address", address},
                       {"backupAddress", job.saved->address},
                       {"written", r.written},
                       {"unchanged", r.unchanged},
                       {"ok", r.outcome.Ok()}});
    // Table column: "unchanged" when the box already matched, "(no settings)" when it was written
    // yet lists no group, otherwise the groups written.
    table.Add({job.saved->mac, address + moved, AppTypeName(job.box.appType),
               r.Unchanged()  ? "unchanged"
               : list.empty() ? "(no settings)"
                              : list});
  }
  if (context.json) {
    *context.out << Json{{"boxes", results}}.dump(2) << "\n";
  } else if (!jobs.empty()) {
    table.Print(*context.out);
  }
  return code;
}

int RunRestore(Context& context, const std::string& directory, const std::string& rangeText,
               bool network, bool all) {
  // The backup is loaded before the range, so an unreadable backup fails before any search.
  Backup backup;
  if (const Outcome loaded = LoadBackup(directory, backup); !loaded.Ok()) {
    return Fail(context, kExitUsage, loaded.text);
  }
  AddressRanges ranges;
  if (const int code = RangeOf(context, rangeText, backup, ranges)) return code;
  std::vector<RestoreJob> jobs;
  StopSignals signals;
  int code = CheckRestore(context, backup, ranges, network, jobs);
  // --all is applied after the checks, to every job that passed.
  for (RestoreJob& job : jobs) job.everything = all;
  // A refusal stops everything before any write; other check codes such as no-answer still let the
  // boxes that passed be written.
  if (code == kExitRefused) {
    *context.err << "ostrixctl: nothing was sent\n";
    return kExitRefused;
  }
  const std::vector<RestoreResult> results = RestoreBoxes(context, jobs, network);
  const int written = ReportRestore(context, jobs, results);
  // An interruption decides the exit code over any write failure, counting the boxes that were
  // started.
  if (StopAsked()) {
    const size_t done = static_cast<size_t>(std::count_if(
        results.begin(), results.end(), [](const RestoreResult& r) { return r.started; }));
    return Fail(context, kExitInterrupted,
                "interrupted: " + std::to_string(done) + " of " + std::to_string(jobs.size()) +
                    " boxes written (listed above)");
  }
  // A write failure replaces an earlier code from the checks, such as a missing box.
  if (written != kExitDone) code = written;
  // A clean run with nothing written means no entry could be used, which is reported as no answer.
  if (code == kExitDone && jobs.empty()) {
    return Fail(context, kExitNoAnswer,
                "the backup in " + directory + " holds no box it could write");
  }
  // Partly done is given only when nothing worse happened.
  if (code == kExitDone && FailedEntries(backup) > 0) code = kExitPartly;
  return code;
}

// --- diff ------------------------------------------------------------------------

// How a diff went, box by box.
struct DiffCounts {
  // Per-status counts for the summary. `code` is set only by a missing or unread box; a box
  // without a backup is counted but does not set it.
  size_t changed = 0, missing = 0, unread = 0, unsaved = 0, added = 0;
  int code = kExitDone;  // a failure's code (2), or done
};

// One line of a box in the text: MAC, address and what became of it, in
// columns whatever the box's fate.
void BoxLine(Context& context, const std::string& mac, const std::string& address,
             const std::string& what) {
  *context.out << mac << "  " << address
               << std::string(address.size() < 15 ? 15 - address.size() : 0, ' ') << "  " << what
               << "\n";
}

// Says how one box compared, counts it; its JSON result.
Json DiffBox(Context& context, const BoxComparison& c, const AddressRanges& ranges,
             DiffCounts& counts) {
  // Every entry carries the MAC and the backup's address; the current address is added only for
  // boxes found now.
  Json result = {{"mac", c.mac}, {"backupAddress", c.backupAddress}};
  switch (c.status) {
    // The backup holds no document for this box: it is reported and counted, but counts.code stays
    // as it is, so alone it leads to partly done.
    case BoxComparison::kNoBackup:
      Fail(context, kExitPartly,
           c.mac + " (at " + c.backupAddress + " when backed up): no backup of this box (" +
               c.unread + ")");
      ++counts.unsaved;
      result["status"] = "no backup";
      if (!context.json) BoxLine(context, c.mac, c.backupAddress, "no backup of this box");
      return result;
    // Backed up but not found now by MAC: a failure that sets the no-answer code.
    case BoxComparison::kMissing:
      Fail(context, kExitNoAnswer,
           c.mac + " (backed up at " + c.backupAddress +
               "): no box with this MAC address answered in " + ranges.text);
      counts.code = kExitNoAnswer;
      ++counts.missing;
      result["status"] = "missing";
      if (!context.json) BoxLine(context, c.mac, c.backupAddress, "missing");
      return result;
    // Found boxes (same, changed, unread) go on below; kNew is handled by RunDiff and never
    // reaches here.
    default: break;
  }
  result["address"] = c.address;
  // Found but unreadable: only the error message, no table line.
  if (c.status == BoxComparison::kUnread) {
    Fail(context, kExitNoAnswer, c.address + " " + c.unread);
    counts.code = kExitNoAnswer;
    ++counts.unread;
    result["status"] = "unread";
    return result;
  }
  result["status"] = c.status == BoxComparison::kSame ? "same" : "changed";
  result["changes"] = c.changes;
  // An unchanged box appears in the JSON but prints no text line.
  if (c.status == BoxComparison::kSame) return result;
  ++counts.changed;
  if (!context.json) {
    BoxLine(context, c.mac, c.address, AppTypeName(c.type));
    for (const Json& change : c.changes) {
      // The names the editors show; --json keeps the document's path.
      const ShownPath shown = ShowPath(change["what"].get<std::string>());
      *context.out << "  " << shown.group << (shown.field.empty() ? "" : ", " + shown.field) << ": "
                   << ValueText(change["backup"]) << " -> " << ValueText(change["now"]) << "\n";
    }
  }
  return result;
}

// Count(3, "changed") gives "3 changed".
std::string Count(size_t n, const char* what) { return std::to_string(n) + " " + what; }

// Changed, missing and not-in-backup are always shown; unread and without-a-backup only when
// nonzero.
void PrintDiffSummary(Context& context, size_t saved, const DiffCounts& c) {
  *context.out << saved << " box" << (saved == 1 ? "" : "es") << " in the backup, "
               << Count(c.changed, "changed") << ", " << Count(c.missing, "missing");
  if (c.unread) *context.out << ", " << Count(c.unread, "unread");
  if (c.unsaved) *context.out << ", " << Count(c.unsaved, "without a backup");
  *context.out << ", " << Count(c.added, "not in the backup") << "\n";
}

int RunDiff(Context& context, const std::string& directory, const std::string& rangeText) {
  Backup backup;
  if (const Outcome loaded = LoadBackup(directory, backup); !loaded.Ok()) {
    return Fail(context, kExitUsage, loaded.text);
  }
  AddressRanges ranges;
  if (const int code = RangeOf(context, rangeText, backup, ranges)) return code;
  const std::vector<BoxRecord> boxes = FindBoxes(context, ranges);
  std::vector<BoxComparison> compared;
  {
    Progress progress(context, "comparing");
    compared = CompareWithBackup(backup, boxes, context.replyTime,
                                 ControlOf(progress, ReadsAtOnce(context)));
  }
  Json results = Json::array();
  DiffCounts counts;
  for (const BoxComparison& c : compared) {
    // kNew is a box answering now whose MAC is not in the backup.
    if (c.status != BoxComparison::kNew) {
      results.push_back(DiffBox(context, c, ranges, counts));
      continue;
    }
    ++counts.added;
    results.push_back({{"mac", c.mac}, {"address", c.address}, {"status", "new"}});
    if (!context.json) {
      BoxLine(context, c.mac, c.address, std::string(AppTypeName(c.type)) + ": not in the backup");
    }
  }
  if (context.json) {
    *context.out << Json{{"boxes", results}}.dump(2) << "\n";
  } else {
    PrintDiffSummary(context, backup.boxes.size(), counts);
  }
  // Precedence: a failure code, then differs, then partly, then done. One changed box and one
  // missing box give the no-answer code.
  if (counts.code != kExitDone) return counts.code;
  if (counts.changed || counts.added) return kExitDiffers;
  return counts.unsaved ? kExitPartly : kExitDone;
}

// The options of the three commands.
struct BackupOptions {
  // Filled by CLI11 from the positional arguments of each command.
  std::string range, directory;
};
struct RestoreOptions {
  std::string directory, range;
  // --network also writes each box's saved network settings.
  bool network = false;
  // --all writes every group, not only those that differ.
  bool all = false;
};
struct DiffOptions {
  std::string directory, range;
};

}  // namespace

namespace {

void RegisterBackup(CLI::App& app, Context& context) {
  // The options sit in a shared_ptr that the callback holds, so they outlive registration.
  auto backupOptions = std::make_shared<BackupOptions>();
  CLI::App* backup = app.add_subcommand(
      "backup", "Save every box of a range: one JSON document per box, plus an index");
  backup->add_option("RANGE", backupOptions->range, "Addresses to look at (as for 'scan')")
      ->required();
  backup->add_option("DIR", backupOptions->directory, "Directory to write (created when missing)")
      ->required();
  AddBoxOptions(*backup, context);
  backup->footer(
      "Each box found is saved as <MAC address>.json (identity, network settings and every\n"
      "parameter, as 'get' prints them) and listed in DIR/index.json with the range.  A box\n"
      "that answers but cannot be read is listed there too, with \"failed\": the reason, and\n"
      "'restore' and 'diff' say \"no backup of this box\" for it.\n"
      "DIR is created when missing (nothing is created when no box answers).  An existing DIR\n"
      "may hold no .json file besides index.json and the files this backup writes: a box file\n"
      "of an older backup is refused, as it would seem part of the new one.\n"
      "Ctrl+C, SIGTERM or SIGHUP stops after the box being read; the boxes read so far are\n"
      "written, with index.json, and listed.\n"
      "Exit codes: 0 every box saved, 1 usage (or DIR holds an older backup's box file),\n"
      "2 no box answered or none could be read, 4 a file could not be written, 6 partly\n"
      "done: some boxes saved, others not (each named), 130 interrupted.\n"
      "Example: ostrixctl backup 192.168.1.1-254 rental-stock");
  // `context` is captured by reference and must outlive the parse; the result goes back through
  // context.exitCode.
  backup->callback([&context, backupOptions] {
    context.exitCode = RunBackup(context, backupOptions->range, backupOptions->directory);
  });
}

void RegisterRestore(CLI::App& app, Context& context) {
  auto restoreOptions = std::make_shared<RestoreOptions>();
  CLI::App* restore = app.add_subcommand(
      "restore", "Write a backup's parameters back into the boxes, found by MAC address");
  restore->add_option("DIR", restoreOptions->directory, "Directory written by 'backup'")
      ->required();
  restore->add_option("RANGE", restoreOptions->range,
                      "Addresses to look at (default: the backup's range)");
  restore->add_flag("--network", restoreOptions->network,
                    "Also write each box's network settings (used after a restart)");
  restore->add_flag("--all", restoreOptions->all,
                    "Write every group, also those whose values the box holds already");
  AddHistoryOption(*restore);
  AddBoxOptions(*restore, context);
  restore->footer(
      "The boxes are looked for in RANGE and matched by MAC address, so a box whose address\n"
      "changed is still found.  Every document is checked first with the editors' rules; if\n"
      "any value is refused, nothing is sent to any box.  Only the groups whose values differ\n"
      "from the box's are written (--all: every group); a box without a difference is\n"
      "\"unchanged\" and nothing is sent to it.  Before a write, the box's values are stored\n"
      "in its history ('ostrixctl history'; --no-history: not).  Ctrl+C, SIGTERM or SIGHUP\n"
      "stops after the boxes being written; the boxes written are listed.\n"
      "Exit codes: 0 restored, 1 usage or unreadable backup, 2 a box did not answer,\n"
      "3 a value was refused (nothing sent), 4 a write failed, 6 partly done: the backup\n"
      "holds no document of a box (its backup failed), 130 interrupted.\n"
      "Example: ostrixctl restore rental-stock 192.168.1.1-254");
  restore->callback([&context, restoreOptions] {
    context.exitCode = RunRestore(context, restoreOptions->directory, restoreOptions->range,
                                  restoreOptions->network, restoreOptions->all);
  });
}

void RegisterDiff(CLI::App& app, Context& context) {
  auto diffOptions = std::make_shared<DiffOptions>();
  CLI::App* diff = app.add_subcommand(
      "diff", "List what differs between a backup and the boxes as they are now");
  diff->add_option("DIR", diffOptions->directory, "Directory written by 'backup'")->required();
  diff->add_option("RANGE", diffOptions->range,
                   "Addresses to look at (default: the backup's range)");
  AddBoxOptions(*diff, context);
  diff->footer(
      "Boxes are matched by MAC address.  One line per changed value: \"what: backup -> now\"\n"
      "(box.address, network.ip, dmx.universeOut, slot 2.timeoutMs, ...); boxes missing now or\n"
      "not in the backup are listed too.  With --json, values are JSON values (null: absent).\n"
      "Exit codes (as 'git diff --exit-code'): 0 nothing differs, 1 usage, 2 a box did not\n"
      "answer or could not be read, 5 something differs (a value, or a box not in the\n"
      "backup), 6 nothing differs but the backup holds no document of a box (its backup\n"
      "failed).");
  diff->callback([&context, diffOptions] {
    context.exitCode = RunDiff(context, diffOptions->directory, diffOptions->range);
  });
}

}  // namespace

// Adds the backup, restore and diff subcommands to `app`, in that order.
void RegisterBackupCommands(CLI::App& app, Context& context) {
  RegisterBackup(app, context);
  RegisterRestore(app, context);
  RegisterDiff(app, context);
}

}  // namespace ostrix::cli
