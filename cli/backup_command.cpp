// ostrixctl backup RANGE DIR, restore DIR [RANGE], diff DIR [RANGE]: every
// box of a range saved as one document each, written back by MAC address,
// and compared with the boxes as they are now.
#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "cli/address_range.h"
#include "cli/box_json.h"
#include "cli/boxes.h"
#include "cli/cli_context.h"
#include "cli/files.h"
#include "cli/net.h"
#include "cli/params.h"
#include "cli/settings_json.h"
#include "cli/text_table.h"
#include "protocol/box_exchange.h"
#include "protocol/box_settings_io.h"
#include "protocol/parameter_rules.h"
#include "protocol/results.h"

namespace ostrix::cli {

namespace {

using Json = nlohmann::ordered_json;

const char* const kIndexFile = "index.json";
// Boxes written at once by a restore.
constexpr size_t kRestoreThreads = 32;

std::string FileOfMac(const std::string& mac) {
  std::string name = mac;
  std::replace(name.begin(), name.end(), '.', '-');
  return name + ".json";
}

// One box of a backup: its index entry and its document.
struct SavedBox {
  std::string mac, address, file, typeName;
  Json document;
  BoxSettings settings;
};

struct Backup {
  std::string range;
  std::vector<SavedBox> boxes;
};

// Reads the index and every document it names.  0, or the exit code with
// the failure said.
int LoadBackup(Context& context, const std::string& directory, Backup& backup) {
  const std::string indexPath = JoinPath(directory, kIndexFile);
  std::string text, error;
  if (!ReadTextFile(indexPath, text, error)) {
    return Fail(context, kExitUsage, directory + " is not a backup of ostrixctl: " + error);
  }
  Json index;
  DocumentError documentError;
  if (!ParseDocument(text, index, documentError)) {
    return Fail(context, kExitUsage, indexPath + ": " + documentError.Text());
  }
  if (!index.contains("boxes") || !index["boxes"].is_array() ||
      (index.contains("range") && !index["range"].is_string())) {
    return Fail(context, kExitUsage, indexPath + ": no list of \"boxes\"");
  }
  backup.range = index.value("range", "");
  for (const Json& entry : index["boxes"]) {
    SavedBox saved;
    if (!entry.is_object() || !entry.contains("mac") || !entry["mac"].is_string() ||
        !entry.contains("file") || !entry["file"].is_string()) {
      return Fail(context, kExitUsage, indexPath + ": an entry without \"mac\" and \"file\"");
    }
    saved.mac = entry["mac"].get<std::string>();
    saved.file = entry["file"].get<std::string>();
    saved.address = entry.value("address", "");
    saved.typeName = entry.value("typeName", "");
    const std::string path = JoinPath(directory, saved.file);
    if (!ReadTextFile(path, text, error)) return Fail(context, kExitUsage, error);
    if (!ParseDocument(text, saved.document, documentError) ||
        !SettingsOfDocument(saved.document, saved.settings, documentError)) {
      return Fail(context, kExitUsage, path + ": " + documentError.Text());
    }
    backup.boxes.push_back(std::move(saved));
  }
  return kExitDone;
}

// The range to look in: the one given, else the backup's.
int RangeOf(Context& context, const std::string& given, const Backup& backup, uint32_t& first,
            uint32_t& last) {
  const std::string text = given.empty() ? backup.range : given;
  if (text.empty()) {
    return Fail(context, kExitUsage, "the backup names no range; give one after the directory");
  }
  std::string error;
  if (!ParseRange(text, first, last, error)) return Fail(context, kExitUsage, error);
  return kExitDone;
}

std::map<std::string, BoxRecord> ByMac(const std::vector<BoxRecord>& boxes) {
  std::map<std::string, BoxRecord> byMac;
  for (const BoxRecord& box : boxes) byMac.emplace(MacText(box.mac), box);
  return byMac;
}

// --- backup ----------------------------------------------------------------------

int RunBackup(Context& context, const std::string& rangeText, const std::string& directory) {
  uint32_t first = 0, last = 0;
  std::string error;
  if (!ParseRange(rangeText, first, last, error)) return Fail(context, kExitUsage, error);
  if (!MakeDirectory(directory, error)) return Fail(context, kExitWriteFailed, error);
  const std::vector<BoxRecord> boxes = FindBoxes(context, first, last);
  if (boxes.empty()) {
    return Fail(context, kExitNoAnswer, "no box answered in " + RangeText(first, last));
  }
  int code = kExitDone;
  Json entries = Json::array();
  std::set<std::string> macs;
  TextTable table({"MAC", "ADDRESS", "TYPE", "FILE"});
  Progress progress(context, "backing up");
  int done = 0;
  for (const BoxRecord& box : boxes) {
    progress.Update(done++, static_cast<int>(boxes.size()));
    const std::string address = AddressText(box.probedAddress), mac = MacText(box.mac);
    if (!macs.insert(mac).second) {
      Fail(context, kExitNoAnswer,
           address + ": another box of this range has the MAC address " + mac +
               "; it is not backed up (a restore finds boxes by MAC address)");
      code = kExitNoAnswer;
      continue;
    }
    BoxSettings settings;
    std::vector<std::string> warnings;
    const Outcome read = ReadBoxSettings(box, context.replyTime, settings, warnings);
    for (const std::string& w : warnings) Warn(context, address + " " + OneLine(w));
    if (!read.Ok()) {
      Fail(context, kExitNoAnswer, address + " " + OneLine(read.text) + "; not backed up");
      code = kExitNoAnswer;
      continue;
    }
    const std::string file = FileOfMac(mac);
    if (!WriteTextFile(JoinPath(directory, file), DocumentJson(box, settings).dump(2) + "\n",
                       error)) {
      return Fail(context, kExitWriteFailed, error);
    }
    entries.push_back({{"mac", mac},
                       {"address", address},
                       {"type", box.appType},
                       {"typeName", AppTypeName(box.appType)},
                       {"file", file}});
    table.Add({mac, address, AppTypeName(box.appType), file});
  }
  const Json index = {
      {"format", kDocumentFormat}, {"range", RangeText(first, last)}, {"boxes", entries}};
  if (!WriteTextFile(JoinPath(directory, kIndexFile), index.dump(2) + "\n", error)) {
    return Fail(context, kExitWriteFailed, error);
  }
  if (context.json) {
    *context.out << index.dump(2) << "\n";
  } else {
    table.Print(*context.out);
    *context.out << entries.size() << " box" << (entries.size() == 1 ? "" : "es")
                 << " backed up in " << directory << "\n";
  }
  return code;
}

// --- restore ---------------------------------------------------------------------

// The network values of a saved document, checked as 'net' checks them.
bool SavedNetwork(const SavedBox& saved, const BoxRecord& box, NetworkValues& values,
                  std::string& refusal) {
  const Json* network = nullptr;
  if (saved.document.contains("box") && saved.document["box"].is_object() &&
      saved.document["box"].contains("network")) {
    network = &saved.document["box"]["network"];
  }
  if (!network || !network->is_object()) {
    refusal = "the backup holds no network settings";
    return false;
  }
  NetworkChange change;
  auto text = [&](const char* key, std::optional<std::string>& out) {
    if (network->contains(key) && (*network)[key].is_string()) out = (*network)[key];
  };
  auto number = [&](const char* key, std::optional<long long>& out) {
    if (network->contains(key) && (*network)[key].is_number_integer()) out = (*network)[key];
  };
  text("ip", change.ip);
  text("mask", change.mask);
  text("gateway", change.gateway);
  if (!change.ip || !change.mask || !change.gateway) {
    refusal = "the backup's network settings lack ip, mask or gateway";
    return false;
  }
  if (!IsUdpConfiguredType(box.appType)) {  // the others keep the ports they have
    number("tcpPort", change.tcpPort);
    number("tcpMirrorPort", change.mirrorPort);
    number("udpPort", change.udpPort);
  }
  return ApplyNetworkChange(box, change, values, refusal);
}

// One box of a restore: its saved document, the box found, and its network
// values (with --network).
struct RestoreJob {
  SavedBox* saved;
  BoxRecord box;
  NetworkValues network;
};

struct RestoreResult {
  std::vector<std::string> written;
  std::string failure;
  bool ok = false;
};

// Everything is checked before anything is sent: the boxes to write, or the
// exit code with every refusal said.
int CheckRestore(Context& context, Backup& backup, uint32_t first, uint32_t last, bool network,
                 std::vector<RestoreJob>& jobs) {
  const std::map<std::string, BoxRecord> found = ByMac(FindBoxes(context, first, last));
  int code = kExitDone;
  for (SavedBox& saved : backup.boxes) {
    const auto it = found.find(saved.mac);
    if (it == found.end()) {
      Fail(context, kExitNoAnswer,
           saved.mac + " (backed up at " + saved.address +
               "): no box with this MAC address "
               "answered in " +
               RangeText(first, last));
      code = kExitNoAnswer;
      continue;
    }
    RestoreJob job{&saved, it->second, {}};
    const std::string where = AddressText(job.box.probedAddress) + " (" + saved.mac + ")";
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
    jobs.push_back(job);
  }
  return code;
}

// Writes one box: its settings, then (with --network) its network values.
RestoreResult RestoreBox(const Context& context, const RestoreJob& job, bool network) {
  RestoreResult r;
  const Outcome written =
      WriteBoxSettings(job.box, context.replyTime, job.saved->settings, r.written);
  r.ok = written.Ok();
  r.failure = written.text;
  if (r.ok && network) {
    std::unique_lock<std::mutex> udp(UdpPortLock(), std::defer_lock);
    if (job.box.viaUdp || IsUdpConfiguredType(job.box.appType)) udp.lock();
    if (WriteNetwork(job.box, context.replyTime, job.network, false) == kOk) {
      r.written.push_back("network");
    } else {
      r.ok = false;
      r.failure = "network: An error occured while writing network parameters in the Ostrix";
    }
  }
  return r;
}

// The boxes are written side by side: each TCP write is followed by the
// editors' pauses, which would otherwise add up box after box.
std::vector<RestoreResult> RestoreBoxes(Context& context, const std::vector<RestoreJob>& jobs,
                                        bool network) {
  std::vector<RestoreResult> results(jobs.size());
  Progress progress(context, "restoring " + std::to_string(jobs.size()) + " boxes");
  std::atomic<size_t> next{0};
  auto worker = [&] {
    for (size_t i = next++; i < jobs.size(); i = next++) {
      results[i] = RestoreBox(context, jobs[i], network);
    }
  };
  std::vector<std::thread> threads;
  const size_t count = std::min<size_t>(jobs.size(), kRestoreThreads);
  for (size_t t = 0; t < count; ++t) threads.emplace_back(worker);
  for (std::thread& t : threads) t.join();
  return results;
}

// Says what each box came to (a table, or JSON); the exit code.
int ReportRestore(Context& context, const std::vector<RestoreJob>& jobs,
                  const std::vector<RestoreResult>& outcome) {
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
    if (!r.ok) {
      Fail(context, kExitWriteFailed,
           where + " " + OneLine(r.failure) +
               (r.written.empty() ? "" : "; written before: " + list));
      code = kExitWriteFailed;
    }
    const std::string moved = job.saved->address.empty() || job.saved->address == address
                                  ? ""
                                  : " (was " + job.saved->address + ")";
    results.push_back({{"mac", job.saved->mac},
                       {"address", address},
                       {"backupAddress", job.saved->address},
                       {"written", r.written},
                       {"ok", r.ok}});
    table.Add({job.saved->mac, address + moved, AppTypeName(job.box.appType),
               list.empty() ? "(no settings)" : list});
  }
  if (context.json) {
    *context.out << Json{{"boxes", results}}.dump(2) << "\n";
  } else if (!jobs.empty()) {
    table.Print(*context.out);
  }
  return code;
}

int RunRestore(Context& context, const std::string& directory, const std::string& rangeText,
               bool network) {
  Backup backup;
  if (const int code = LoadBackup(context, directory, backup)) return code;
  uint32_t first = 0, last = 0;
  if (const int code = RangeOf(context, rangeText, backup, first, last)) return code;
  std::vector<RestoreJob> jobs;
  int code = CheckRestore(context, backup, first, last, network, jobs);
  if (code == kExitRefused) {
    *context.err << "ostrixctl: nothing was sent\n";
    return kExitRefused;
  }
  const int written = ReportRestore(context, jobs, RestoreBoxes(context, jobs, network));
  if (written != kExitDone) code = written;
  if (code == kExitDone && jobs.empty()) {
    return Fail(context, kExitNoAnswer, "the backup in " + directory + " holds no box");
  }
  return code;
}

// --- diff ------------------------------------------------------------------------

using Flat = std::map<std::string, std::string>;

void FlattenValue(const Json& v, const std::string& path, Flat& out) {
  if (v.is_object()) {
    for (const auto& item : v.items()) FlattenValue(item.value(), path + "." + item.key(), out);
  } else if (v.is_array()) {
    for (size_t i = 0; i < v.size(); ++i) {
      FlattenValue(v[i], path + "[" + std::to_string(i) + "]", out);
    }
  } else {
    out[path] = v.dump();
  }
}

// Paths named as the rules name the groups: "box.address", "network.ip",
// "dmx.universeOut", "slot 2.timeoutMs", "midi.midiIn[0]", whatever the
// document's format.
Flat FlattenDocument(const Json& document) {
  Flat out;
  if (document.contains("box") && document["box"].is_object()) {
    for (const auto& item : document["box"].items()) {
      if (item.key() == "network")
        FlattenValue(item.value(), "network", out);
      else
        FlattenValue(item.value(), "box." + item.key(), out);
    }
  }
  if (!document.contains("parameters") || !document["parameters"].is_object()) return out;
  const int format = DocumentFormat(document);
  for (const auto& group : document["parameters"].items()) {
    GroupNames names;
    const bool known = GroupOfKey(group.key(), format, names);
    if (!group.value().is_array()) {
      FlattenValue(group.value(), known ? names.where : group.key(), out);
      continue;
    }
    for (size_t i = 0; i < group.value().size(); ++i) {
      Json element = group.value()[i];
      std::string where = group.key() + "[" + std::to_string(i) + "]";
      if (known && names.elementKey && element.is_object() && element.contains(names.elementKey) &&
          element[names.elementKey].is_number_integer()) {
        where = names.elementWhere(element[names.elementKey].get<int>() - 1);
        element.erase(names.elementKey);
      }
      FlattenValue(element, where, out);
    }
  }
  return out;
}

// The values that differ between two documents: [{what, backup, now}].
Json Changes(const Json& saved, const Json& now) {
  const Flat before = FlattenDocument(saved);
  const Flat after = FlattenDocument(now);
  Json changes = Json::array();
  std::set<std::string> paths;
  for (const auto& p : before) paths.insert(p.first);
  for (const auto& p : after) paths.insert(p.first);
  for (const std::string& path : paths) {
    const auto b = before.find(path), a = after.find(path);
    const std::string was = b == before.end() ? "(none)" : b->second;
    const std::string is = a == after.end() ? "(none)" : a->second;
    if (was != is) changes.push_back({{"what", path}, {"backup", was}, {"now", is}});
  }
  return changes;
}

// Compares one saved box with the box found now (null when none answered):
// its result, its lines said, and whether it changed.
Json DiffBox(Context& context, const SavedBox& box, const BoxRecord* found, uint32_t first,
             uint32_t last, int& code, size_t& changedBoxes) {
  Json result = {{"mac", box.mac}, {"backupAddress", box.address}};
  if (!found) {
    Fail(context, kExitNoAnswer,
         box.mac + " (backed up at " + box.address +
             "): no box with this MAC address answered "
             "in " +
             RangeText(first, last));
    code = kExitNoAnswer;
    result["status"] = "missing";
    if (!context.json) *context.out << box.mac << "  " << box.address << "  missing\n";
    return result;
  }
  const std::string address = AddressText(found->probedAddress);
  result["address"] = address;
  BoxSettings now;
  std::vector<std::string> warnings;
  const Outcome read = ReadBoxSettings(*found, context.replyTime, now, warnings);
  if (!read.Ok()) {
    Fail(context, kExitNoAnswer, address + " " + OneLine(read.text));
    code = kExitNoAnswer;
    result["status"] = "unread";
    return result;
  }
  const Json changes = Changes(box.document, DocumentJson(*found, now));
  result["status"] = changes.empty() ? "same" : "changed";
  result["changes"] = changes;
  if (changes.empty()) return result;
  ++changedBoxes;
  if (!context.json) {
    *context.out << box.mac << "  " << address << "  " << AppTypeName(found->appType) << "\n";
    for (const Json& c : changes) {
      *context.out << "  " << c["what"].get<std::string>() << ": " << c["backup"].get<std::string>()
                   << " -> " << c["now"].get<std::string>() << "\n";
    }
  }
  return result;
}

int RunDiff(Context& context, const std::string& directory, const std::string& rangeText) {
  Backup backup;
  if (const int code = LoadBackup(context, directory, backup)) return code;
  uint32_t first = 0, last = 0;
  if (const int code = RangeOf(context, rangeText, backup, first, last)) return code;
  const std::vector<BoxRecord> boxes = FindBoxes(context, first, last);
  const std::map<std::string, BoxRecord> found = ByMac(boxes);

  int code = kExitDone;
  Json results = Json::array();
  std::set<std::string> saved;
  size_t changedBoxes = 0;
  Progress progress(context, "comparing");
  int done = 0;
  for (const SavedBox& box : backup.boxes) {
    progress.Update(done++, static_cast<int>(backup.boxes.size()));
    saved.insert(box.mac);
    const auto it = found.find(box.mac);
    results.push_back(DiffBox(context, box, it == found.end() ? nullptr : &it->second, first, last,
                              code, changedBoxes));
  }
  for (const BoxRecord& box : boxes) {
    const std::string mac = MacText(box.mac);
    if (saved.count(mac)) continue;
    const std::string address = AddressText(box.probedAddress);
    results.push_back({{"mac", mac}, {"address", address}, {"status", "new"}});
    if (!context.json) {
      *context.out << mac << "  " << address << "  " << AppTypeName(box.appType)
                   << "  not in the backup\n";
    }
  }
  if (context.json) {
    *context.out << Json{{"boxes", results}}.dump(2) << "\n";
  } else {
    *context.out << backup.boxes.size() << " box" << (backup.boxes.size() == 1 ? "" : "es")
                 << " in the backup, " << changedBoxes << " changed\n";
  }
  return code;
}

// The options of the three commands.
struct BackupOptions {
  std::string range, directory;
};
struct RestoreOptions {
  std::string directory, range;
  bool network = false;
};
struct DiffOptions {
  std::string directory, range;
};

}  // namespace

void RegisterBackupCommands(CLI::App& app, Context& context) {
  auto backupOptions = std::make_shared<BackupOptions>();
  auto restoreOptions = std::make_shared<RestoreOptions>();
  auto diffOptions = std::make_shared<DiffOptions>();

  CLI::App* backup = app.add_subcommand(
      "backup", "Save every box of a range: one JSON document per box, plus an index");
  backup->add_option("RANGE", backupOptions->range, "Addresses to look at (as for 'scan')")
      ->required();
  backup->add_option("DIR", backupOptions->directory, "Directory to write (created when missing)")
      ->required();
  AddBoxOptions(*backup, context);
  backup->footer(
      "Each box found is saved as <MAC address>.json (identity, network settings and every\n"
      "parameter, as 'get' prints them) and listed in DIR/index.json with the range.\n"
      "Exit codes: 0 every box saved, 1 usage, 2 no box answered or one could not be read,\n"
      "4 a file could not be written.\n"
      "Example: ostrixctl backup 192.168.1.1-254 rental-stock");
  backup->callback([&context, backupOptions] {
    context.exitCode = RunBackup(context, backupOptions->range, backupOptions->directory);
  });

  CLI::App* restore = app.add_subcommand(
      "restore", "Write a backup's parameters back into the boxes, found by MAC address");
  restore->add_option("DIR", restoreOptions->directory, "Directory written by 'backup'")
      ->required();
  restore->add_option("RANGE", restoreOptions->range,
                      "Addresses to look at (default: the backup's range)");
  restore->add_flag("--network", restoreOptions->network,
                    "Also write each box's network settings (used after a restart)");
  AddBoxOptions(*restore, context);
  restore->footer(
      "The boxes are looked for in RANGE and matched by MAC address, so a box whose address\n"
      "changed is still found.  Every document is checked first with the editors' rules; if\n"
      "any value is refused, nothing is sent to any box.\n"
      "Exit codes: 0 restored, 1 usage or unreadable backup, 2 a box did not answer,\n"
      "3 a value was refused (nothing sent), 4 a write failed.\n"
      "Example: ostrixctl restore rental-stock 192.168.1.1-254");
  restore->callback([&context, restoreOptions] {
    context.exitCode = RunRestore(context, restoreOptions->directory, restoreOptions->range,
                                  restoreOptions->network);
  });

  CLI::App* diff = app.add_subcommand(
      "diff", "List what differs between a backup and the boxes as they are now");
  diff->add_option("DIR", diffOptions->directory, "Directory written by 'backup'")->required();
  diff->add_option("RANGE", diffOptions->range,
                   "Addresses to look at (default: the backup's range)");
  AddBoxOptions(*diff, context);
  diff->footer(
      "Boxes are matched by MAC address.  One line per changed value: \"what: backup -> now\"\n"
      "(box.address, network.ip, dmx.universeOut, slot 2.timeoutMs, ...); boxes missing now or\n"
      "not in the backup are listed too.\n"
      "Exit codes: 0 compared (whether or not anything differs), 1 usage, 2 a box did not\n"
      "answer or could not be read.");
  diff->callback([&context, diffOptions] {
    context.exitCode = RunDiff(context, diffOptions->directory, diffOptions->range);
  });
}

}  // namespace ostrix::cli
