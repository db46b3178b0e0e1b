// ostrixctl history BOX / revert ADDR: the entries stored before each write
// to a box (protocol/document/write_history.h), and a write of an entry's values
// before back into the box.
#include <memory>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "cli/boxes.h"
#include "cli/cli_context.h"
#include "cli/params.h"
#include "cli/text_table.h"
#include "protocol/backup/backup_folder.h"
#include "protocol/commands/box_settings_io.h"
#include "protocol/commands/network_change.h"
#include "protocol/document/settings_document.h"
#include "protocol/document/write_history.h"

namespace ostrix::cli {

namespace {

using Json = nlohmann::ordered_json;

// The string at history[key], or "" when it is missing or not a string.
std::string Field(const Json& entry, const char* key) {
  const Json& history = entry["history"];
  const auto it = history.find(key);
  return it != history.end() && it->is_string() ? it->get<std::string>() : "";
}

// The entry's value of `key` ("box", "parameters"), or an empty object.
Json Part(const Json& entry, const char* key) {
  const auto it = entry.find(key);
  return it != entry.end() ? *it : Json::object();
}

// The MAC address of BOX: BOX itself, or the box answering at that address.
int MacOf(Context& context, const std::string& text, std::string& mac) {
  // Text that MacFolderName accepts is taken as the MAC without asking the network. Otherwise
  // FindBox looks for the box, and its nonzero exit code is passed on.
  if (!MacFolderName(text).empty()) {
    mac = text;
    return kExitDone;
  }
  BoxRecord box;
  if (const int code = FindBox(context, text, box)) return code;
  mac = MacText(box.mac);
  return kExitDone;
}

std::vector<HistoryEntry> Entries(Context& context, const std::string& mac) {
  std::vector<std::string> skipped;
  // Each file LoadHistory skipped becomes a warning, and the readable entries are still listed.
  std::vector<HistoryEntry> entries = LoadHistory(mac, skipped);
  for (const std::string& line : skipped) Warn(context, line);
  return entries;
}

int RunHistory(Context& context, const std::string& boxText) {
  std::string mac;
  if (const int code = MacOf(context, boxText, mac)) return code;
  const std::vector<HistoryEntry> entries = Entries(context, mac);
  // In JSON, each entry's "history" fields are flattened next to "id" and "file", and the values
  // it replaced go under "before".
  if (context.json) {
    Json list = Json::array();
    for (const HistoryEntry& e : entries) {
      Json item = {{"id", e.id}, {"file", e.file.string()}};
      for (const auto& field : e.document["history"].items()) item[field.key()] = field.value();
      item["before"] = {{"box", Part(e.document, "box")},
                        {"parameters", Part(e.document, "parameters")}};
      list.push_back(std::move(item));
    }
    *context.out << Json{{"mac", MacFolderName(mac)}, {"entries", list}}.dump(2) << "\n";
    return kExitDone;
  }
  // With no entries, the folder searched is named and the exit code is still 0.
  if (entries.empty()) {
    *context.out << MacFolderName(mac) << ": no history (" << HistoryFolder().string() << ")\n";
    return kExitDone;
  }
  TextTable table({"ENTRY", "TIME", "WRITER", "ADDRESS", "GROUPS", "RESULT"});
  for (const HistoryEntry& e : entries) {
    // RESULT is the entry's result, followed by ": reason" folded onto one line when there is a
    // reason.
    const std::string reason = Field(e.document, "reason");
    const Json box = Part(e.document, "box");
    table.Add({e.id, Field(e.document, "time"), Field(e.document, "writer"),
               box.contains("address") && box["address"].is_string()
                   ? box["address"].get<std::string>()
                   : "",
               EntryGroupsText(e.document),
               Field(e.document, "result") + (reason.empty() ? "" : ": " + OneLine(reason))});
  }
  table.Print(*context.out);
  return kExitDone;
}

// --- revert ---------------------------------------------------------------

struct RevertOptions {
  std::string address, to;
  bool dryRun = false;
};

// The elements of `all` that `like` holds (same group, same number).
BoxSettings SelectLike(const BoxSettings& all, const BoxSettings& like) {
  // For each group, copies the box's current elements whose index matches an element of `like`.
  // The dry run then compares only the elements the entry holds.
  BoxSettings chosen;
  ForEachGroup([&](auto group) {
    using G = decltype(group);
    ForEachElement<G>(like, [&](const typename G::Settings& wanted) {
      ForEachElement<G>(all, [&](const typename G::Settings& element) {
        if (IndexOfElement<G>(element) == IndexOfElement<G>(wanted)) AddElement<G>(chosen, element);
      });
    });
  });
  return chosen;
}

bool WroteNetwork(const Json& entry) {
  // The network counts as written when history.written is an object with a "network" key.
  const Json& history = entry["history"];  // every entry has one (LoadHistory)
  const auto written = history.find("written");
  return written != history.end() && written->is_object() && written->contains("network");
}

// What the revert would change: [{what, backup (the entry's value), now}].
Json RevertChanges(const Json& entry, const BoxRecord& box, const BoxSettings& now, bool network) {
  // The "history" object is removed so it is not reported as a change. Changes under "box." are
  // never reported, and those under "network." only when the entry wrote the network.
  Json before = entry;
  before.erase("history");
  Json changes = Json::array();
  for (const Json& c : Changes(before, DocumentJson(box, now))) {
    const std::string what = c["what"].get<std::string>();
    if (what.rfind("box.", 0) == 0) continue;
    if (what.rfind("network.", 0) == 0 && !network) continue;
    changes.push_back(c);
  }
  return changes;
}

const HistoryEntry* ChosenEntry(Context& context, const std::vector<HistoryEntry>& entries,
                                const std::string& mac, const std::string& to) {
  // No entries is a usage error. An empty --to takes the first entry (the newest, as the listing's
  // help says). An unknown id is a usage error. Fail prints the message; the caller returns
  // kExitUsage.
  if (entries.empty()) {
    Fail(context, kExitUsage, MacFolderName(mac) + ": no history entry to revert to");
    return nullptr;
  }
  if (to.empty()) return &entries.front();
  for (const HistoryEntry& e : entries) {
    if (e.id == to) return &e;
  }
  Fail(context, kExitUsage,
       "--to: '" + to + "' is no entry of " + MacFolderName(mac) +
           " ('ostrixctl history' lists them)");
  return nullptr;
}

// The entry's values checked against the box: settings, and the network
// values when the entry wrote them.
int CheckEntry(Context& context, const HistoryEntry& entry, const BoxRecord& box,
               const std::string& address, BoxSettings& settings, bool network,
               NetworkValues& values) {
  // The document becomes settings and is checked against the box with CheckDocumentAgainstBox.
  // Network values are only derived when the entry wrote them, so a refusal ends with 3 before
  // anything is sent.
  if (const Outcome read = SettingsOfDocument(entry.document, settings); !read.Ok()) {
    return Fail(context, kExitUsage, entry.file.string() + ": " + read.text);
  }
  if (const int code = CheckDocumentAgainstBox(context, entry.document, box, settings, address)) {
    return code;
  }
  SavedBox saved;
  saved.document = entry.document;
  std::string refusal;
  if (network && !SavedNetwork(saved, box, values, refusal)) {
    return Fail(context, kExitRefused, address + " network: " + refusal + "; nothing was sent");
  }
  return kExitDone;
}

int PrintChanges(Context& context, const std::string& address, const HistoryEntry& entry,
                 const Json& changes) {
  if (context.json) {
    *context.out << Json{{"address", address}, {"entry", entry.id}, {"changes", changes}}.dump(2)
                 << "\n";
    return kExitDone;
  }
  // Lines read "now -> before", as the --dry-run help says.
  if (changes.empty()) *context.out << address << ": nothing differs from " << entry.id << "\n";
  for (const Json& c : changes) {
    *context.out << c["what"].get<std::string>() << ": " << ValueText(c["now"]) << " -> "
                 << ValueText(c["backup"]) << "\n";
  }
  return kExitDone;
}

int WriteRevert(Context& context, const std::string& address, const HistoryEntry& entry,
                const BoxRecord& box, const BoxSettings& settings, bool network,
                const NetworkValues& values) {
  std::vector<std::string> written, unchanged;
  // Groups the write reports as unchanged are collected in `unchanged`. A failure's exit code
  // comes from WriteFailureCode.
  const Outcome outcome =
      WriteBoxSettings(box, context.replyTime, settings, written, {}, true, &unchanged);
  if (!outcome.Ok())
    return Fail(context, WriteFailureCode(outcome), address + " " + OneLine(outcome.text));
  // The network is only sent when it differs from the box's, and only after the settings were
  // written. An equal one is listed as unchanged.
  if (network && SameNetwork(box, values)) {
    unchanged.push_back("network");
  } else if (network) {
    const Outcome sent = WriteNetwork(box, context.replyTime, values, false);
    if (!sent.Ok()) return Fail(context, kExitWriteFailed, address + " network: " + sent.text);
    written.push_back("network");
  }
  if (context.json) {
    *context.out << Json{{"address", address},
                         {"entry", entry.id},
                         {"written", written},
                         {"unchanged", unchanged}}
                        .dump(2)
                 << "\n";
  } else {
    std::string list;
    // Joins the written groups with ", ", for example "parameters, network".
    for (const std::string& w : written) list += (list.empty() ? "" : ", ") + w;
    *context.out << address << ": reverted to before " << entry.id << ": "
                 << (written.empty() ? "unchanged, nothing was sent" : "written " + list) << "\n";
  }
  return kExitDone;
}

// The box is looked up on the network first, because its MAC selects the history. The entry is
// then chosen and checked, and the run either reads the box to show the changes or writes the
// entry's values back.
int RunRevert(Context& context, const RevertOptions& options) {
  BoxRecord box;
  if (const int code = FindBox(context, options.address, box)) return code;
  const std::string mac = MacText(box.mac);
  const std::vector<HistoryEntry> entries = Entries(context, mac);
  const HistoryEntry* entry = ChosenEntry(context, entries, mac, options.to);
  if (!entry) return kExitUsage;
  const bool network = WroteNetwork(entry->document);
  BoxSettings settings;
  NetworkValues values;
  if (const int code =
          CheckEntry(context, *entry, box, options.address, settings, network, values)) {
    return code;
  }
  if (options.dryRun) {
    BoxSettings now;
    std::vector<std::string> warnings;
    const Outcome read = ReadBoxSettings(box, context.replyTime, now, warnings);
    // A failed read of the box's current settings in the dry run ends with 2.
    if (!read.Ok()) return Fail(context, kExitNoAnswer, options.address + " " + OneLine(read.text));
    return PrintChanges(context, options.address, *entry,
                        RevertChanges(entry->document, box, SelectLike(now, settings), network));
  }
  return WriteRevert(context, options.address, *entry, box, settings, network, values);
}

}  // namespace

// `boxText` and `options` are shared_ptrs kept alive by their callbacks. Both commands use
// AddBoxOptions for the reply time and interface that FindBox needs.
void RegisterHistoryCommands(CLI::App& app, Context& context) {
  auto boxText = std::make_shared<std::string>();
  CLI::App* history = app.add_subcommand(
      "history", "List the writes to a box, newest first, with the values before");
  history
      ->add_option("BOX", *boxText,
                   "Address of the box, or its MAC address (for a box not on the network now)")
      ->required();
  AddBoxOptions(*history, context);
  history->footer(
      "Before every write to a box (set, net, restore, revert, and the program's windows) the\n"
      "values it replaces are stored as an entry of the box: ENTRY names it for 'revert --to'.\n"
      "Each entry is a parameter document of the values before (with a \"history\" object), so\n"
      "'ostrixctl set' accepts its file too.  Entries that cannot be read are skipped with a\n"
      "warning naming the file.\n"
      "Exit codes: 0 listed (also when there is none), 1 bad address, 2 no box answered.\n"
      "Example: ostrixctl history 00-50-C2-00-01-64");
  history->callback([&context, boxText] { context.exitCode = RunHistory(context, *boxText); });

  auto options = std::make_shared<RevertOptions>();
  CLI::App* revert =
      app.add_subcommand("revert", "Write the values a box had before a write back into it");
  revert->add_option("ADDR", options->address, "Address of the box")->required();
  revert
      ->add_option("--to", options->to,
                   "The entry whose values before are written (default: the newest)")
      ->option_text("ENTRY");
  revert->add_flag("--dry-run", options->dryRun,
                   "Read the box and print what would change (now -> before); send nothing");
  // Only revert writes to boxes, so only it gets --no-history.
  AddHistoryOption(*revert);
  AddBoxOptions(*revert, context);
  revert->footer(
      "The entry's values are checked with the editors' rules, then only the groups that\n"
      "differ from the box's are written (the revert is an entry of the history itself).\n"
      "Exit codes: 0 written (or nothing differed), 1 bad address or no such entry, 2 no box\n"
      "answered or a read failed, 3 a value was refused (nothing sent), 4 a write failed or\n"
      "its history entry could not be stored.\n"
      "Example: ostrixctl revert 192.168.1.20 --dry-run");
  revert->callback([&context, options] { context.exitCode = RunRevert(context, *options); });
}

}  // namespace ostrix::cli
