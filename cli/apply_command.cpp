// ostrixctl apply DOCUMENT RANGE: one settings document (or the fields of it
// that --only names) written into every box of its application type in the
// range, with fields numbered from box to box in address order; the changes
// and the venue checks on the result come first, and a write that would make
// a problem asks (or needs --force).  Writes go through the restore's loop.
#include <unistd.h>

#include <iostream>
#include <memory>
#include <set>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "cli/address_range.h"
#include "cli/boxes.h"
#include "cli/cli_context.h"
#include "protocol/backup/backup_folder.h"
#include "protocol/backup/box_loops.h"
#include "protocol/backup/venue_apply.h"
#include "protocol/backup/venue_boxes.h"
#include "protocol/document/text_files.h"
#include "protocol/model/names.h"
#include "protocol/model/venue_checks.h"

namespace ostrix::cli {

namespace {

using Json = nlohmann::ordered_json;

// The values CLI11 fills in: `document` is a path or "-", `only` is the raw comma list for --only,
// and `numbers` holds one entry per --number, in the order typed.
struct ApplyOptions {
  std::string document, range, only;
  std::vector<std::string> numbers;
  bool dryRun = false, force = false;
};

// What the command works from once the document and options are understood.
struct Apply {
  // `document` is the whole parsed document; `fields` is the part of it that FieldsToApply kept
  // for --only. PlanApply works from `fields`, not from `document`.
  Json document, fields;
  // One entry per --number, in the order given; LoadDocument fills it.
  std::vector<Numbering> numbering;
  // Every box found in the range, read by ReadVenue, not only the targets. The venue checks need
  // the boxes that are not written too.
  std::vector<VenueBox> venue;
  std::vector<size_t> targets;  // into venue, address order
  // Parallel to `targets`: plans[k] belongs to venue[targets[k]]. PlanBoxes pushes one plan per
  // target even when planning fails, so the indices stay aligned.
  std::vector<ApplyPlan> plans;
};

// The progress callback reports started/total on the terminal line, and `stop` polls StopAsked so
// Ctrl+C ends the loop between boxes. The lambda holds `progress` by reference, so each caller
// keeps its Progress alive in a block around the loop call.
LoopControl ControlOf(Progress& progress) {
  LoopControl control;
  control.progress = [&progress](const BoxRecord&, size_t started, size_t total) {
    progress.Update(static_cast<int>(started), static_cast<int>(total));
  };
  control.stop = [] { return StopAsked(); };
  return control;
}

// Splits on commas and drops empty pieces. For "a,,b," the steps give "a" (comma at 1), skip
// (comma at 2), "b" (comma at 4), then the end, so the result is {"a","b"}. An empty --only gives
// an empty list.
std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> parts;
  size_t from = 0;
  while (from <= text.size()) {
    // A missing comma (npos) becomes the text's end, so the last piece is still taken and the loop
    // ends after it.
    const size_t comma = std::min(text.find(',', from), text.size());
    if (comma > from) parts.push_back(text.substr(from, comma - from));
    from = comma + 1;
  }
  return parts;
}

// Steps run in order: read, parse, choose fields, parse numberings. Each failure ends with the
// usage exit code. Prepare treats any result other than kExitDone as a stop.
int LoadDocument(Context& context, const ApplyOptions& options, Apply& apply) {
  std::string text, error;
  if (const Outcome read = ReadTextFile(options.document, text); !read.Ok()) {
    return Fail(context, kExitUsage, read.text);
  }
  // Messages name the source; "-" is shown as "standard input".
  const std::string source = options.document == "-" ? "standard input" : options.document;
  if (const Outcome parsed = ParseDocument(text, apply.document); !parsed.Ok()) {
    return Fail(context, kExitUsage, source + ": " + parsed.text);
  }
  if (const Outcome chosen = FieldsToApply(apply.document, Split(options.only), apply.fields);
      !chosen.Ok()) {
    return Fail(context, kExitUsage, source + ": " + chosen.text);
  }
  // The first --number that fails to parse stops the command, and its error is prefixed with the
  // option name.
  for (const std::string& numbering : options.numbers) {
    Numbering n;
    if (!ParseNumbering(numbering, n, error)) return Fail(context, kExitUsage, "--number " + error);
    apply.numbering.push_back(n);
  }
  // A document with no chosen fields is still accepted when at least one --number gives something
  // to write.
  if (apply.fields.empty() && apply.numbering.empty())
    return Fail(context, kExitUsage, source + " holds no parameters to apply");
  return kExitDone;
}

// A box of the document's type that lacks a field refuses the whole apply.
int ChooseTargets(Context& context, const std::vector<BoxRecord>& boxes, Apply& apply) {
  // ChooseApplyTargets signals a refusal through a non-empty string. Because this runs before any
  // settings are read, a box lacking a field refuses before anything is read.
  std::string refusal;
  ChooseApplyTargets(boxes, apply.document, apply.fields, apply.numbering, apply.targets, refusal);
  if (!refusal.empty()) return Fail(context, kExitRefused, refusal + "; nothing was sent");
  // No refusal but no box of the document's type means nothing to do, which is reported like an
  // unanswered range.
  if (apply.targets.empty())
    return Fail(context, kExitNoAnswer, NoTargetText(apply.document) + " in the range");
  return kExitDone;
}

// Plans every target, passing k (the box's place in address order) for numbering. Every failure is
// reported rather than stopping at the first; `code` keeps the last failure's code, and "nothing
// was sent" is said once at the end.
int PlanBoxes(Context& context, Apply& apply) {
  int code = kExitDone;
  for (size_t k = 0; k < apply.targets.size(); ++k) {
    const VenueBox& v = apply.venue[apply.targets[k]];
    const std::string where = VenueBoxName(v);
    ApplyPlan plan;
    Outcome planned;
    // A box whose settings could not be read cannot be planned; its plan stays empty.
    if (!v.read) {
      code = Fail(context, kExitNoAnswer, where + ": its settings could not be read");
    } else if (planned = PlanApply(v.box, v.settings, apply.fields, apply.numbering,
                                   static_cast<long long>(k), plan);
               !planned.Ok()) {
      code = Fail(context, kExitRefused, where + " " + planned.text);
    }
    // Pushed even when planning failed, so plans[k] keeps matching targets[k].
    apply.plans.push_back(std::move(plan));
  }
  if (code != kExitDone) *context.err << "ostrixctl: nothing was sent\n";
  return code;
}

// The problems the venue would have after the apply and has not now.
std::vector<Finding> NewProblems(const Apply& apply) {
  // Copies the venue and puts each target's planned after-settings in place. ProblemsMadeBy then
  // compares before with after, so a problem the venue already has is not counted.
  std::vector<VenueBox> after = apply.venue;
  for (size_t k = 0; k < apply.targets.size(); ++k)
    after[apply.targets[k]].settings = apply.plans[k].after;
  return ProblemsMadeBy(apply.venue, after);
}

// One entry per target, in target order, including unchanged boxes with an empty list. Index k
// matches plans[k], so WriteBoxes can add write results to boxes[k]. The plan's "now"/"backup"
// keys are renamed "box"/"document" here.
Json PreviewJson(const Apply& apply) {
  Json boxes = Json::array();
  for (size_t k = 0; k < apply.targets.size(); ++k) {
    const VenueBox& v = apply.venue[apply.targets[k]];
    Json changes = Json::array();
    for (const Json& c : apply.plans[k].changes)
      changes.push_back({{"what", c["what"]}, {"box", c["now"]}, {"document", c["backup"]}});
    boxes.push_back(
        {{"address", VenueBoxName(v)}, {"mac", MacText(v.box.mac)}, {"changes", changes}});
  }
  return boxes;
}

// Text form of the preview: one line per target, marked "(unchanged)" when nothing differs, then
// "now -> backup" per change, then each new problem.
void PrintPreview(Context& context, const Apply& apply, const std::vector<Finding>& problems) {
  for (size_t k = 0; k < apply.targets.size(); ++k) {
    const VenueBox& v = apply.venue[apply.targets[k]];
    const Json& changes = apply.plans[k].changes;
    *context.out << VenueBoxName(v) << "  " << AppTypeName(v.box.appType)
                 << (changes.empty() ? "  (unchanged)" : "") << "\n";
    for (const Json& c : changes) {
      *context.out << "  " << c["what"].get<std::string>() << ": " << ValueText(c["now"]) << " -> "
                   << ValueText(c["backup"]) << "\n";
    }
  }
  for (const Finding& f : problems) {
    *context.out << "would make a " << SeverityName(f.severity) << "  " << f.rule << "\n    "
                 << f.text << "\n";
  }
}

// A problem the write would make: asked on a terminal, else --force.
bool MayWrite(Context& context, const ApplyOptions& options, size_t problems) {
  // Without a new problem, or with --force, the write goes ahead without asking.
  if (problems == 0 || options.force) return true;
  const std::string what = std::to_string(problems) + " problem" + (problems == 1 ? "" : "s");
  // Asks only when both stdin and stderr are terminals. Only "y", "Y" or "yes" accept; an empty
  // line, end of input or any other answer refuses.
  if (isatty(STDIN_FILENO) == 1 && context.errIsTerminal) {
    *context.err << "The write would make " << what << " between boxes. Write anyway? [y/N] ";
    std::string answer;
    std::getline(std::cin, answer);
    if (answer == "y" || answer == "Y" || answer == "yes") return true;
  }
  // Fail's code is dropped here; RunApply sets kExitProblem itself when this returns false.
  Fail(context, kExitProblem,
       "the write would make " + what +
           " between boxes; nothing was sent (--force writes "
           "anyway)");
  return false;
}

// Says one box's result; its exit code (0 written or unchanged).
int BoxResult(Context& context, const std::string& where, const RestoreResult& r, Json& box) {
  // The written groups joined with ", ", used by both the failure and the success message.
  std::string list;
  for (const std::string& w : r.written) list += (list.empty() ? "" : ", ") + w;
  box["written"] = r.written;
  // "ok" is true only when the box was started and its outcome succeeded.
  box["ok"] = r.started && r.outcome.Ok();
  // Not started means the loop stopped before reaching this box, so nothing was sent to it.
  if (!r.started) {
    box["interrupted"] = true;
    if (!context.json) *context.out << where << ": not written (interrupted first)\n";
    return kExitInterrupted;
  }
  if (!r.outcome.Ok()) {
    return Fail(context, kExitWriteFailed,
                where + " " + OneLine(r.outcome.text) +
                    (r.written.empty() ? "; nothing was written" : "; written before: " + list));
  }
  if (!context.json) *context.out << where << ": written " << list << "\n";
  return kExitDone;
}

// Writes the boxes that change, side by side, through the restore's loop.
int WriteBoxes(Context& context, const Apply& apply, Json& boxes) {
  // Sized once for every target and never resized, so the &saved[k] pointers stored in jobs stay
  // valid while RestoreBoxes runs.
  std::vector<SavedBox> saved(apply.targets.size());
  std::vector<RestoreJob> jobs;
  std::vector<size_t> planOf;
  for (size_t k = 0; k < apply.targets.size(); ++k) {
    // A box whose plan has no change gets no job; its JSON entry keeps only the preview's changes,
    // with no "written" or "ok".
    if (apply.plans[k].changes.empty()) continue;
    const VenueBox& v = apply.venue[apply.targets[k]];
    saved[k].mac = MacText(v.box.mac);
    saved[k].address = VenueBoxName(v);
    saved[k].settings = apply.plans[k].toWrite;
    // Third member left empty: with network writing off (false below), no network settings go with
    // the job.
    jobs.push_back({&saved[k], v.box, {}});
    // planOf maps job j back to target k, because skipped boxes make the two indices differ.
    planOf.push_back(k);
  }
  std::vector<RestoreResult> results;
  {
    // The Progress lives only in this block, so its line is done before the per-box results are
    // printed.
    Progress progress(context, "writing " + std::to_string(jobs.size()) + " boxes");
    results = RestoreBoxes(jobs, context.replyTime, false, ControlOf(progress));
  }
  int code = kExitDone;
  for (size_t j = 0; j < jobs.size(); ++j) {
    const int one = BoxResult(context, saved[planOf[j]].address, results[j], boxes[planOf[j]]);
    // A write failure always wins; otherwise the first code other than done is kept. Interrupted
    // then failed gives failed, and failed then interrupted also gives failed.
    if (one == kExitWriteFailed || (one != kExitDone && code == kExitDone)) code = one;
  }
  return code;
}

// The range found and read, the targets chosen and planned.
int Prepare(Context& context, const ApplyOptions& options, Apply& apply) {
  // The document is checked before the range, so a bad document fails before any network traffic.
  if (const int code = LoadDocument(context, options, apply)) return code;
  uint32_t first = 0, last = 0;
  std::string error;
  // A single range only; a comma list is not accepted here, unlike backup and restore.
  if (!ParseRange(options.range, first, last, error)) return Fail(context, kExitUsage, error);
  const std::vector<BoxRecord> boxes = FindBoxes(context, first, last, false);
  if (boxes.empty()) return Fail(context, kExitNoAnswer, "no box answered in " + options.range);
  // Targets are chosen from the found records before settings are read, so a refusal costs no
  // reads.
  if (const int code = ChooseTargets(context, boxes, apply)) return code;
  std::vector<std::string> unread;
  {
    Progress progress(context, "reading settings");
    // All boxes found are read, not only the targets, because NewProblems checks the whole venue.
    apply.venue = ReadVenue(boxes, context.replyTime, ControlOf(progress), unread);
  }
  // A stop during the reads ends the command before planning, so nothing is written.
  if (StopAsked()) return Fail(context, kExitInterrupted, "interrupted; nothing was sent");
  return PlanBoxes(context, apply);
}

// StopSignals is held for the whole run. The order is: prepare, find new problems, preview, then
// one of dry run, refusal or write; JSON is printed last in every case.
int RunApply(Context& context, const ApplyOptions& options) {
  StopSignals signals;
  Apply apply;
  if (const int code = Prepare(context, options, apply)) return code;
  const std::vector<Finding> problems = NewProblems(apply);
  Json boxes = PreviewJson(apply);
  Json findings = Json::array();
  for (const Finding& f : problems)
    findings.push_back(
        {{"severity", SeverityName(f.severity)}, {"rule", f.rule}, {"text", f.text}});
  if (!context.json) PrintPreview(context, apply, problems);
  int code = kExitDone;
  if (options.dryRun) {
    *context.err << "ostrixctl: dry run: nothing was written\n";
    // A dry run still exits with kExitProblem when the write would make a problem.
    code = problems.empty() ? kExitDone : kExitProblem;
  } else if (!MayWrite(context, options, problems.size())) {
    code = kExitProblem;
  } else {
    code = WriteBoxes(context, apply, boxes);
  }
  if (context.json) {
    *context.out << Json{{"dryRun", options.dryRun}, {"boxes", boxes}, {"problems", findings}}.dump(
                        2)
                 << "\n";
  }
  return code;
}

}  // namespace

// The options sit in a shared_ptr that the callback holds, so they outlive this function.
// `context` is captured by reference and must outlive the parse.
void RegisterApplyCommand(CLI::App& app, Context& context) {
  auto options = std::make_shared<ApplyOptions>();
  CLI::App* apply = app.add_subcommand(
      "apply", "Write one settings document into every box of its type in a range");
  apply
      ->add_option("DOCUMENT", options->document,
                   "A document as 'get' prints it, or written by hand with some groups or "
                   "fields ('-': standard input)")
      ->required();
  apply->add_option("RANGE", options->range, "Addresses to look at (as for 'scan')")->required();
  apply->add_option("--only", options->only,
                    "GROUP.FIELD,...: apply these fields (or whole groups) of the document alone");
  apply->add_option("--number", options->numbers,
                    "FIELD=PATTERN|START[+STEP]: a field numbered from box to box in address "
                    "order ('midiDevice.nodeName=Stage {n:02}', 'dmx.universeIn=1+1')");
  apply->add_flag("--dry-run", options->dryRun, "Show what would be written; write nothing");
  apply->add_flag("--force", options->force,
                  "Write even when the venue checks find that the write makes a problem");
  AddBoxOptions(*apply, context);
  apply->footer(
      "Every box of the document's application type in RANGE (of any type with the document's\n"
      "fields when it names no type) gets the document's fields; the rest of each box is left\n"
      "as it is.  A field the type does not have is refused by name before anything is read or\n"
      "written.  First every value that changes is listed box by box (box -> document), then\n"
      "the venue checks run on the result: a write that would make a problem between boxes\n"
      "(two boxes sending into one universe, ...) is asked about on a terminal and otherwise\n"
      "needs --force.  Patterns: {n} the box's number from 1 in address order, {n:02} the same\n"
      "with two digits, {p} the element's number (port, endpoint) in a list group.\n"
      "Exit codes: 0 written (or nothing to change), 1 usage, 2 no box answered or a read\n"
      "failed, 3 a field or value was refused (nothing sent), 4 a write failed, 7 the write\n"
      "would make a problem (nothing sent; with --dry-run: it would), 130 interrupted.\n"
      "Example: ostrixctl apply stage.json 192.168.1.1-254 --only midiDevice.profile\n"
      "         --number 'midiDevice.nodeName=Stage {n:02}'");
  // The exit code is passed back through context.exitCode rather than returned.
  apply->callback([&context, options] { context.exitCode = RunApply(context, *options); });
}

}  // namespace ostrix::cli
