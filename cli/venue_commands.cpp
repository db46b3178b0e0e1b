// ostrixctl check RANGE|BACKUP_FOLDER: the venue checks over the boxes of a
// range or a backup; ostrixctl apply DOCUMENT RANGE: one document written
// into every box of its type, with numbering, a preview and the checks first.
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <set>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "cli/address_range.h"
#include "cli/boxes.h"
#include "cli/cli_context.h"
#include "cli/text_table.h"
#include "protocol/backup/backup_folder.h"
#include "protocol/backup/box_loops.h"
#include "protocol/backup/venue_apply.h"
#include "protocol/backup/venue_boxes.h"
#include "protocol/model/names.h"
#include "protocol/model/venue_checks.h"

namespace ostrix::cli {

namespace {

using Json = nlohmann::ordered_json;

// Links a box loop to the terminal. Each box started moves the progress bar to the count so far,
// and the loop's stop query is StopAsked. The progress lambda holds progress by reference, so the
// control must not outlive it; in GatherVenue, ReadVenue finishes before the local Progress goes.
LoopControl ControlOf(Progress& progress) {
  LoopControl control;
  control.progress = [&progress](const BoxRecord&, size_t started, size_t total) {
    progress.Update(static_cast<int>(started), static_cast<int>(total));
  };
  control.stop = [] { return StopAsked(); };
  return control;
}

// Each place gives the box's address and MAC, and a "setting" entry only when the place names a
// group. A box with several places in one finding appears once per place here, unlike in the text
// output.
Json FindingJson(const std::vector<VenueBox>& venue, const Finding& f) {
  Json boxes = Json::array();
  for (const FindingPlace& p : f.places) {
    Json box = {{"address", VenueBoxName(venue[p.box])}, {"mac", MacText(venue[p.box].box.mac)}};
    if (!p.group.empty()) box["setting"] = PlaceText(p);
    boxes.push_back(box);
  }
  return {
      {"severity", SeverityName(f.severity)}, {"rule", f.rule}, {"boxes", boxes}, {"text", f.text}};
}

// The findings as text (a line per finding, its sentence indented below) or
// as JSON; the exit code they give: 0 none, 1 notes or warnings, 7 a problem.
int PrintFindings(Context& context, const std::vector<VenueBox>& venue,
                  const std::vector<Finding>& findings, const std::vector<std::string>& unread) {
  // One count serves both the summary and the exit code below.
  const FindingCounts counts = CountFindings(findings);
  if (context.json) {
    Json list = Json::array();
    for (const Finding& f : findings) list.push_back(FindingJson(venue, f));
    *context.out << Json{{"boxes", venue.size()},       {"unread", unread},
                         {"problems", counts.problems}, {"warnings", counts.warnings},
                         {"notes", counts.notes},       {"findings", list}}
                        .dump(2)
                 << "\n";
  } else {
    for (const Finding& f : findings) {
      std::string boxes;
      for (const FindingPlace& p : f.places) {
        const std::string name = VenueBoxName(venue[p.box]);
        // Names are joined with commas, and a name already found in the joined text is skipped, so
        // a box with several places is listed once.
        if (boxes.find(name) == std::string::npos) boxes += (boxes.empty() ? "" : ", ") + name;
      }
      *context.out << SeverityName(f.severity) << "  " << f.rule << "  " << boxes << "\n    "
                   << f.text << "\n";
    }
    *context.out << venue.size() << " box" << (venue.size() == 1 ? "" : "es")
                 << " checked: " << CountsText(counts) << "\n";
  }
  // A problem outranks the rest: 1 problem and 3 warnings give kExitProblem, 0 problems and 2
  // notes give kExitUsage, and no finding gives kExitDone.
  if (counts.problems) return kExitProblem;
  return counts.Total() ? kExitUsage : kExitDone;
}

// The boxes of a backup folder, or of a range with their settings read.
int GatherVenue(Context& context, const std::string& source, std::vector<VenueBox>& venue,
                std::vector<std::string>& unread) {
  std::error_code ec;
  std::string error;
  // A directory is read as a backup folder; anything else must parse as a range. ec keeps a
  // missing path from throwing, so the path goes on to the range parse, whose error names both
  // readings.
  if (std::filesystem::is_directory(source, ec)) {
    Backup backup;
    if (const Outcome loaded = LoadBackup(source, backup); !loaded.Ok())
      return Fail(context, kExitUsage, loaded.text);
    if (const Outcome read = VenueOfBackup(backup, venue, unread); !read.Ok())
      return Fail(context, kExitUsage, read.text);
  } else {
    uint32_t first = 0, last = 0;
    if (!ParseRange(source, first, last, error))
      return Fail(context, kExitUsage, error + " (nor is it a backup folder)");
    const std::vector<BoxRecord> boxes = FindBoxes(context, first, last, false);
    // An empty result after a stop is not reported here; RunCheck sees StopAsked and reports the
    // interruption instead.
    if (boxes.empty() && !StopAsked())
      return Fail(context, kExitNoAnswer, "no box answered in " + RangeText(first, last));
    Progress progress(context, "reading settings");
    // unread collects a line for each box whose settings could not be read.
    venue = ReadVenue(boxes, context.replyTime, ControlOf(progress), unread);
  }
  // Both sources can fill unread, so every unread box is warned about the same way.
  for (const std::string& line : unread)
    Warn(context, line + "; its settings are left out of the checks");
  return kExitDone;
}

// signals lives through the whole gathering. A stop is only looked at once gathering ends, so a
// venue gathered while a stop was asked is never checked.
int RunCheck(Context& context, const std::string& source) {
  StopSignals signals;
  std::vector<VenueBox> venue;
  std::vector<std::string> unread;
  // A nonzero code from gathering is passed on unchanged.
  if (const int code = GatherVenue(context, source, venue, unread)) return code;
  if (StopAsked()) return Fail(context, kExitInterrupted, "interrupted; nothing was checked");
  return PrintFindings(context, venue, CheckVenue(venue), unread);
}

void RegisterCheck(CLI::App& app, Context& context) {
  // The option's string is in a shared_ptr held by the callback, because CLI11 writes into it
  // during parsing, after RegisterCheck has returned.
  auto source = std::make_shared<std::string>();
  CLI::App* check = app.add_subcommand(
      "check", "Look for conflicts between the boxes of a range or of a backup folder");
  check
      ->add_option("RANGE|BACKUP_FOLDER", *source,
                   "Addresses to look at (as for 'scan'), or a folder written by 'backup'")
      ->required();
  AddBoxOptions(*check, context);
  check->footer(
      "Reads the settings of every box of RANGE (or takes them from the backup folder, with no\n"
      "box needed) and checks the boxes against each other: one MAC or IP address twice, two\n"
      "boxes sending into one Art-Net universe, a target of 0.0.0.0, of the box itself or of a\n"
      "box that cannot receive it, peer-to-peer partners that do not point at each other, one\n"
      "network MIDI or UMP name twice, a gateway outside its subnet, different masks in one\n"
      "subnet, different firmware versions for one type.  Each finding is a problem, a\n"
      "warning or a note, with the boxes it concerns and what would fix it.\n"
      "Exit codes: 0 no finding, 1 notes or warnings only (or usage), 2 no box answered,\n"
      "7 a problem, 130 interrupted.\n"
      "Example: ostrixctl check 192.168.1.1-254; ostrixctl check rental-stock --json");
  // context is captured by reference, so it must outlive the app's parsing and callbacks.
  check->callback([&context, source] { context.exitCode = RunCheck(context, *source); });
}

}  // namespace

// Adds the 'check' and 'apply' subcommands to app.
void RegisterVenueCommands(CLI::App& app, Context& context) {
  RegisterCheck(app, context);
  RegisterApplyCommand(app, context);
}

}  // namespace ostrix::cli
