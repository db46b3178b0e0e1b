// "Tools" -> "Check venue…", "Apply settings to boxes…", and the venue
// checks after a fast scan: the main window's side of protocol/venue_*.
#include <algorithm>
#include <functional>

#include <wx/config.h>
#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/treectrl.h>

#include "app/backup_window.h"
#include "app/main_frame.h"
#include "app/tree_items.h"
#include "app/venue_window.h"
#include "protocol/backup/backup_table.h"
#include "protocol/backup/box_loops.h"
#include "protocol/backup/venue_apply.h"
#include "protocol/backup/venue_boxes.h"
#include "protocol/document/text_files.h"
#include "protocol/wire/address_text.h"
#include "ui/message_box.h"
#include "ui/settings_store.h"
#include "ui/wx_text.h"

namespace ostrix {

namespace {

// wxTRANSLATE only marks the texts for the translation catalogue and leaves them in English here;
// each use passes them through _() so they show in the window's language.
const char* const kCheckCaption = wxTRANSLATE("Check venue");
const char* const kApplyCaption = wxTRANSLATE("Apply settings to boxes");

// The tree node of record `index`: its CPU node (cpu), one of its element
// nodes (element >= 0), or the box node; an invalid id when there is none.
wxTreeItemId FindNode(wxTreeCtrl* tree, const wxTreeItemId& from, int index, int element,
                      bool cpu) {
  // Depth first: every child is searched through its own subtree before its next sibling is looked
  // at, so the first match in tree order is returned.
  wxTreeItemIdValue cookie;
  for (wxTreeItemId c = tree->GetFirstChild(from, cookie); c.IsOk();
       c = tree->GetNextChild(from, cookie)) {
    int i = -1, e = -1;
    bool cpuNode = false;
    // The node's id is read back as record index, element and CPU flag. All three must agree, so
    // the box node is the one with element -1 and cpu false.
    BoxTableFindTreeItem(c.GetID(), i, e, cpuNode);
    if (i == index && e == element && cpuNode == cpu) return c;
    const wxTreeItemId found = FindNode(tree, c, index, element, cpu);
    if (found.IsOk()) return found;
  }
  return wxTreeItemId();
}

// The first answered record with the same probed address, or -1. A box whose record no longer
// answers cannot be found, and GoToFinding then does nothing.
int TableIndexOf(const BoxRecord& box) {
  for (int i = 0; i < kBoxTableSize; ++i) {
    BoxRecord r;
    if (BoxTableGet(i, r) && r.answered == 1 && r.probedAddress == box.probedAddress) return i;
  }
  return -1;
}

// Every group except "box" and "network" is taken as a group of settings. Findings in those two
// groups only select the box node.
bool IsSettingsGroup(const std::string& group) { return group != "box" && group != "network"; }

// An apply as the window prepares it: the document's fields chosen, the
// boxes of the tree read, each target planned.
struct WindowApply {
  // targets are indexes into venue, and plans runs in step with targets: plans[k] belongs to
  // venue[targets[k]].
  nlohmann::ordered_json document, fields;
  std::vector<Numbering> numbering;
  std::vector<VenueBox> venue;
  std::vector<size_t> targets;
  std::vector<ApplyPlan> plans;
};

// The document, and the fields and numbering chosen in the dialog; "" or
// the refusal.
std::string ChooseFields(wxWindow* parent, const std::string& path, WindowApply& apply,
                         bool& cancelled) {
  std::string text, error;
  nlohmann::ordered_json all;
  // Reading, parsing and listing the fields each stop at their first failure. The parse and list
  // errors are prefixed with the path.
  if (const Outcome read = ReadTextFile(path, text); !read.Ok()) return read.text;
  if (const Outcome parsed = ParseDocument(text, apply.document); !parsed.Ok())
    return path + ": " + parsed.text;
  if (const Outcome chosen = FieldsToApply(apply.document, {}, all); !chosen.Ok())
    return path + ": " + chosen.text;
  const std::vector<std::string> names = FieldNames(all);
  ApplyChoiceDialog choice(parent, names);
  cancelled = choice.ShowModal() != wxID_OK;
  if (cancelled) return "";
  std::vector<std::string> only = choice.CheckedFields();
  // Maps the dialog's checks onto FieldsToApply's list. No check becomes the "-" marker, which
  // gives an empty object. All checks, for example 5 of 5 names, clear the list, which means every
  // field, as the empty list did in the first call.
  if (only.empty()) only.push_back("-");  // nothing chosen: no field applies
  if (only.size() == names.size()) only.clear();
  if (only.size() == 1 && only[0] == "-") {
    apply.fields = nlohmann::ordered_json::object();
  } else if (const Outcome chosen = FieldsToApply(apply.document, only, apply.fields);
             !chosen.Ok()) {
    return chosen.text;
  }
  // The first numbering line that does not parse ends the choice with its error.
  for (const std::string& line : choice.NumberingLines()) {
    Numbering n;
    if (!ParseNumbering(line, n, error)) return error;
    apply.numbering.push_back(n);
  }
  // Without fields or numbering there is nothing to write. cancelled is reported on its own, so a
  // Cancel is never shown as a refusal.
  if (apply.fields.empty() && apply.numbering.empty())
    return Utf8(_("No field was chosen to apply."));
  return "";
}

// Each target's plan; "" or every refusal, one a line.
std::string PlanTargets(WindowApply& apply) {
  std::string refusals;
  for (size_t k = 0; k < apply.targets.size(); ++k) {
    const VenueBox& v = apply.venue[apply.targets[k]];
    ApplyPlan plan;
    Outcome planned;
    // A box whose settings were not read is refused. Its empty plan is still pushed, so plans
    // stays aligned with targets, and every refusal is gathered so they are all shown together.
    if (!v.read) {
      refusals += Utf8(wxString::Format(_("%s: its settings could not be read"),
                                        FromUtf8(VenueBoxName(v).c_str()))) +
                  "\n";
    } else if (planned = PlanApply(v.box, v.settings, apply.fields, apply.numbering,
                                   static_cast<long long>(k), plan);
               !planned.Ok()) {
      refusals += VenueBoxName(v) + " " + planned.text + "\n";
    }
    apply.plans.push_back(std::move(plan));
  }
  return refusals;
}

std::vector<BoxComparison> PreviewOf(const WindowApply& apply) {
  std::vector<BoxComparison> compared;
  for (size_t k = 0; k < apply.targets.size(); ++k) {
    const VenueBox& v = apply.venue[apply.targets[k]];
    BoxComparison c;
    c.mac = MacText(v.box.mac);
    // No backup is involved, so the box's name fills both address columns of the comparison. A
    // plan with no changes shows as the same.
    c.address = c.backupAddress = VenueBoxName(v);
    c.type = v.box.appType;
    c.changes = apply.plans[k].changes;
    c.status = c.changes.empty() ? BoxComparison::kSame : BoxComparison::kChanged;
    compared.push_back(std::move(c));
  }
  return compared;
}

// The problems the write of the chosen boxes would make; true to go on.
bool ConfirmProblems(wxWindow* parent, const WindowApply& apply,
                     const std::vector<std::string>& macs) {
  // A copy of the venue where only the boxes checked in the preview take their planned settings;
  // it is compared with the venue as read.
  std::vector<VenueBox> after = apply.venue;
  for (size_t k = 0; k < apply.targets.size(); ++k) {
    VenueBox& v = after[apply.targets[k]];
    if (std::count(macs.begin(), macs.end(), MacText(v.box.mac))) v.settings = apply.plans[k].after;
  }
  const std::vector<Finding> problems = ProblemsMadeBy(apply.venue, after);
  if (problems.empty()) return true;
  wxString text = wxString::Format(_("The write would make %s between boxes:\n"),
                                   CountsShown(CountFindings(problems)));
  for (const Finding& f : problems) {
    text += "\n" + FromUtf8(PhraseText(f.phrase, TranslatedUtf8).c_str()) + "\n";
  }
  text += _("\nWrite anyway?");
  // No is the default, so pressing Enter writes nothing.
  wxMessageDialog question(parent, text, _(kApplyCaption),
                           wxYES_NO | wxNO_DEFAULT | wxICON_WARNING);
  return question.ShowModal() == wxID_YES;
}

// Writes the chosen boxes that change through the restore's loop, with
// progress and Cancel, and says each box's result.
void WriteApply(wxWindow* parent, unsigned reply, const WindowApply& apply,
                const std::vector<std::string>& macs) {
  // saved is sized once and never grows, so the &saved[k] pointers taken into jobs stay valid
  // until the write is over.
  std::vector<SavedBox> saved(apply.targets.size());
  std::vector<RestoreJob> jobs;
  for (size_t k = 0; k < apply.targets.size(); ++k) {
    const VenueBox& v = apply.venue[apply.targets[k]];
    saved[k].mac = MacText(v.box.mac);
    saved[k].address = VenueBoxName(v);
    saved[k].settings = apply.plans[k].toWrite;
    // Boxes that would not change, or that were not checked, get no job. Their saved entry is
    // filled but unused.
    if (apply.plans[k].changes.empty() || !std::count(macs.begin(), macs.end(), saved[k].mac))
      continue;
    jobs.push_back({&saved[k], v.box, {}});
  }
  std::vector<RestoreResult> results(jobs.size());
  RunBoxLoop(parent, _(kApplyCaption), jobs.size(),
             [&](const LoopControl& c) { results = RestoreBoxes(jobs, reply, false, c); });
  // std::all_of is true over an empty list, so when no job was made the summary shows as
  // information, not as a warning.
  const bool allWritten = std::all_of(results.begin(), results.end(), [](const RestoreResult& r) {
    return r.started && r.outcome.Ok();
  });
  // The summary's texts in the window's language, in UTF-8 both ways.
  const std::string summary = RestoreSummary(jobs, results, {}, 0, WindowSummaryTexts());
  ShowMessage(FromUtf8(summary.c_str()), _(kApplyCaption),
              allWritten ? MessageIcon::Information : MessageIcon::Warning, parent);
}

}  // namespace

// Needs the menu bar with its "Tools" menu and the compare item already built. The two new items
// go right after the compare item, and their ids, given out by wxWidgets, are kept for binding.
void COXEditorBaseFrame::AddVenueMenuItems() {
  wxMenuBar* bar = GetMenuBar();
  wxMenu* tools = bar->GetMenu(bar->FindMenu(_("Tools")));
  size_t after = 0;
  tools->FindChildItem(compareMenuId, &after);
  checkVenueMenuId = tools->Insert(after + 1, wxID_ANY, _(L"Check venue\u2026"))->GetId();
  applyMenuId = tools->Insert(after + 2, wxID_ANY, _(L"Apply settings to boxes\u2026"))->GetId();
  Bind(
      wxEVT_MENU,
      [this](wxCommandEvent&) {
        // Both menu handlers do nothing while InterfaceUsable() is false.
        if (InterfaceUsable()) CheckVenueOfTree();
      },
      checkVenueMenuId);
  Bind(
      wxEVT_MENU,
      [this](wxCommandEvent&) {
        if (!InterfaceUsable()) return;
        wxString folder;
        // The file dialog opens in the backup folder kept in the program's settings.
        ReadFolder(ProgramSettings(), kKeyBackupFolder, folder);
        wxFileDialog dialog(this, _(kApplyCaption), folder, wxEmptyString,
                            _("Settings documents (*.json)|*.json|All files (*)|*"),
                            wxFD_OPEN | wxFD_FILE_MUST_EXIST);
        if (dialog.ShowModal() == wxID_OK) ApplySettingsToBoxes(dialog.GetPath());
      },
      applyMenuId);
}

void COXEditorBaseFrame::CheckVenueOfTree() {
  const std::vector<BoxRecord> boxes = TreeBoxes();
  if (boxes.empty()) {
    ShowMessage(_("There is no box in the tree to check: scan the network first."),
                _(kCheckCaption), MessageIcon::Warning, this);
    return;
  }
  std::vector<VenueBox> venue;
  std::vector<std::string> unread;
  const unsigned reply = static_cast<unsigned>(replyTime);
  if (RunBoxLoop(this, _(kCheckCaption), boxes.size(),
                 [&](const LoopControl& c) { venue = ReadVenue(boxes, reply, c, unread); })) {
    return;  // cancelled: no findings from half a venue
  }
  for (const std::string& line : unread)
    AppendLog(wxString::Format(_("Venue check: %s; its settings are left out\n"),
                               FromNarrow(line.c_str())));
  std::vector<Finding> findings = CheckVenue(venue);
  // Only one findings dialog at a time: the old one is destroyed before the new one is made.
  if (venueDialog) venueDialog->Destroy();
  venueDialog = new VenueFindingsDialog(this, std::move(venue), std::move(findings));
  // Activating a finding goes to its first place; a finding without places does nothing.
  venueDialog->activated = [this](size_t i) {
    const Finding& f = venueDialog->Findings()[i];
    if (!f.places.empty()) GoToFinding(venueDialog->Venue()[f.places[0].box], f.places[0]);
  };
  venueDialog->Bind(wxEVT_DESTROY, [this](wxWindowDestroyEvent& e) {
    // wxWidgets may deliver the old dialog's destroy event after the new dialog has been assigned.
    // The pointer is therefore cleared only if it still names the dialog being destroyed. Skip
    // lets other handlers see the event.
    if (e.GetEventObject() == venueDialog) venueDialog = nullptr;
    e.Skip();
  });
  venueDialog->Show();
}

void COXEditorBaseFrame::GoToFinding(const VenueBox& box, const FindingPlace& place) {
  const int index = TableIndexOf(box.box);
  if (index < 0) return;
  const bool setting = IsSettingsGroup(place.group);
  // For example, group "inputs" with element 2 looks for element node 2. A settings group with
  // element -1 looks for the CPU node. "box" or "network" search nothing and take the box node.
  const bool list = setting && place.element >= 0;
  wxTreeItemId node = setting ? FindNode(m_tree, rootItem, index, list ? place.element : -1, !list)
                              : wxTreeItemId();
  // Falls back to the box node when the more precise node is absent.
  if (!node.IsOk()) node = FindNode(m_tree, rootItem, index, -1, false);
  if (!node.IsOk()) return;
  m_tree->SelectItem(node);
  m_tree->EnsureVisible(node);
  // The node that was actually found is read back, so after the fallback the selection records
  // element -1.
  int i = -1, element = -1;
  bool cpuNode = false;
  BoxTableFindTreeItem(node.GetID(), i, element, cpuNode);
  selectedBox = i;
  selectedElement = element;
  if (!setting) return;
  // Only an editor choice opens anything; a properties view or no choice leaves just the
  // selection.
  const EditorChoice choice = ChooseEditor(box.box.appType, element, cpuNode);
  if (choice != EditorChoice::ShowProperties && choice != EditorChoice::Nothing &&
      InterfaceUsable())
    OpenEditor(choice);
}

void COXEditorBaseFrame::CheckVenueAfterScan() {
  std::vector<BoxRecord> boxes = TreeBoxes();
  if (boxes.empty()) return;
  // The background check is made once and reused for later scans. Its findings reach the log as
  // one line, and no line is written when VenueLogLine returns an empty one.
  if (!venueCheck) venueCheck = std::make_shared<BackgroundVenueCheck>();
  venueCheck->Start(this, std::move(boxes), static_cast<unsigned>(replyTime),
                    [this](const std::vector<Finding>& findings) {
                      const std::string line = VenueLogLine(findings);
                      if (!line.empty()) m_log->AppendText(FromUtf8((line + "\n").c_str()));
                    });
}

// False before the first check has been made.
bool COXEditorBaseFrame::VenueCheckRunning() const { return venueCheck && venueCheck->Running(); }

// Fields, then targets, then a read of the boxes, then plans, preview, problems and write, in that
// order. Any refusal before the preview ends with one error and writes nothing.
void COXEditorBaseFrame::ApplySettingsToBoxes(const wxString& file) {
  WindowApply apply;
  bool cancelled = false;
  std::string refusal = ChooseFields(this, NarrowForReading(file), apply, cancelled);
  if (cancelled) return;
  const std::vector<BoxRecord> boxes = TreeBoxes();
  if (refusal.empty()) {
    ChooseApplyTargets(boxes, apply.document, apply.fields, apply.numbering, apply.targets,
                       refusal);
    if (refusal.empty() && apply.targets.empty())
      refusal = Utf8(
          wxString::Format(_("%s in the tree."), FromUtf8(NoTargetText(apply.document).c_str())));
  }
  const unsigned reply = static_cast<unsigned>(replyTime);
  if (refusal.empty()) {
    std::vector<std::string> unread;
    // Every box of the tree is read, not just the targets, since the problems check compares the
    // whole venue.
    if (RunBoxLoop(this, _(kApplyCaption), boxes.size(),
                   [&](const LoopControl& c) { apply.venue = ReadVenue(boxes, reply, c, unread); }))
      return;  // cancelled while the boxes were read: nothing is written
    refusal = PlanTargets(apply);
  }
  if (!refusal.empty()) {
    ShowMessage(FromUtf8(refusal.c_str()) + _("\nNothing was written."), _(kApplyCaption),
                MessageIcon::Error, this);
    return;
  }
  const std::vector<BoxComparison> compared = PreviewOf(apply);
  std::vector<std::string> macs;
  {
    RestorePreviewDialog preview(this, _(kApplyCaption), ComparisonRows(compared, TranslatedUtf8),
                                 RestorableBoxes(compared));
    // The network box is hidden, and column 4 is renamed because its values come from the
    // document, not from a backup.
    preview.Network()->Hide();
    wxListItem heading;
    heading.SetMask(wxLIST_MASK_TEXT);
    heading.SetText(_("Value in document"));
    preview.List()->SetColumn(4, heading);
    if (preview.ShowModal() != wxID_OK) return;
    macs = preview.CheckedMacs();
  }
  if (!ConfirmProblems(this, apply, macs)) return;
  WriteApply(this, reply, apply, macs);
}
}  // namespace ostrix
