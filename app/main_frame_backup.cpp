// "Tools" -> "Back up boxes…", "Compare with backup…": the main window's
// side of the shared backup loops (protocol/backup/box_loops.h).
#include <algorithm>

#include <wx/config.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/treectrl.h>

#include "app/backup_window.h"
#include "app/main_frame.h"
#include "app/tree_items.h"
#include "protocol/backup/backup_folder.h"
#include "protocol/backup/backup_table.h"
#include "protocol/backup/box_loops.h"
#include "protocol/document/settings_document.h"
#include "protocol/document/text_files.h"
#include "protocol/wire/address_text.h"
#include "ui/chooser_folder.h"
#include "ui/message_box.h"
#include "ui/settings_store.h"
#include "ui/wx_text.h"

namespace ostrix {

namespace {

// The captions are only marked for translation here. Each use wraps them in _() so they are
// translated in the window's language at the time of the call, as in _(kBackupCaption).
const char* const kBackupCaption = wxTRANSLATE("Back up boxes");
const char* const kCompareCaption = wxTRANSLATE("Compare with backup");
const char* const kRestoreCaption = wxTRANSLATE("Restore boxes");
const char* const kSaveCaption = wxTRANSLATE("Save settings");
const char* const kLoadCaption = wxTRANSLATE("Load settings");
const char* const kDocumentFilter =
    wxTRANSLATE("Settings documents (*.json)|*.json|All files (*)|*");

}  // namespace

// Needs the "Tools" menu and its ID_MENU_FIRMWARE_UPLOADER item to exist already. FindChildItem
// puts that item's position in after, and the three new items go right below it in this order:
// back up, restore, compare. Their generated ids are kept in members so the Bind calls here, and
// other code, can find them.
void COXEditorBaseFrame::AddBackupMenuItems() {
  // A right-click on a tree node opens the per-box menu built by OnTreeItemMenu.
  m_tree->Bind(wxEVT_TREE_ITEM_MENU, &COXEditorBaseFrame::OnTreeItemMenu, this);
  wxMenuBar* bar = GetMenuBar();
  wxMenu* tools = bar->GetMenu(bar->FindMenu(_("Tools")));
  size_t after = 0;
  tools->FindChildItem(ID_MENU_FIRMWARE_UPLOADER, &after);
  // If the uploader sits at position 2, the new items go to positions 3, 4 and 5.
  backupMenuId = tools->Insert(after + 1, wxID_ANY, _(L"Back up boxes\u2026"))->GetId();
  restoreMenuId = tools->Insert(after + 2, wxID_ANY, _(L"Restore boxes\u2026"))->GetId();
  compareMenuId = tools->Insert(after + 3, wxID_ANY, _(L"Compare with backup\u2026"))->GetId();
  Bind(
      wxEVT_MENU,
      [this](wxCommandEvent&) {
        // When InterfaceUsable reports false, the handler returns before any folder dialog opens,
        // so nothing is asked and no box is contacted.
        if (!InterfaceUsable()) return;
        wxString folder;
        if (ChooseBackupFolder(_("Choose the folder to back up the boxes into"), folder)) {
          BackUpBoxes(folder);
        }
      },
      backupMenuId);
  Bind(
      wxEVT_MENU,
      [this](wxCommandEvent&) {
        if (!InterfaceUsable()) return;
        wxString folder;
        if (ChooseBackupFolder(_("Choose the backup to compare the boxes with"), folder)) {
          CompareBoxesWithBackup(folder);
        }
      },
      compareMenuId);
  Bind(
      wxEVT_MENU,
      [this](wxCommandEvent&) {
        if (!InterfaceUsable()) return;
        wxString folder;
        if (ChooseBackupFolder(_("Choose the backup to restore"), folder)) RestoreBoxes(folder);
      },
      restoreMenuId);
}

// The dialog starts in the folder that ChooserFolder derives from the kKeyBackupFolder setting.
// The function returns true only for a confirmed, non-empty path, so callers never act on a
// cancelled dialog.
bool COXEditorBaseFrame::ChooseBackupFolder(const wxString& message, wxString& folder) {
  wxDirDialog dialog(this, message, ChooserFolder(ProgramSettings(), kKeyBackupFolder),
                     wxDD_DEFAULT_STYLE);
  if (dialog.ShowModal() != wxID_OK) return false;
  folder = dialog.GetPath();
  return !folder.empty();
}

// Called only after a backup was written or loaded without error, so the next chooser starts in a
// folder that worked.
void COXEditorBaseFrame::RememberBackupFolder(const wxString& folder) {
  ProgramSettings().Write(kKeyBackupFolder, folder);
  SaveProgramSettings();
}

void COXEditorBaseFrame::BackUpBoxes(const wxString& folder) {
  // The boxes come from the tree as last scanned. An empty tree stops here, before any loop or
  // folder write.
  const std::vector<BoxRecord> boxes = TreeBoxes();
  if (boxes.empty()) {
    ShowMessage(_("There is no box in the tree to back up: scan the network first."),
                _(kBackupCaption), MessageIcon::Warning, this);
    return;
  }
  const std::string path = NarrowForReading(folder);
  std::vector<SavedBox> entries;
  std::vector<BoxNote> notes;
  const unsigned reply = static_cast<unsigned>(replyTime);
  // RunBoxLoop reports whether the loop was stopped. The entries read so far are still written
  // below, and the stop is passed to the summary and turns the icon into a warning.
  const bool stopped = RunBoxLoop(this, _(kBackupCaption), boxes.size(), [&](const LoopControl& c) {
    entries = ReadForBackup(boxes, reply, c, notes);
  });
  // The backup is labelled with the smallest and largest probedAddress, compared as numbers. Boxes
  // probed at .120, .105 and .140 give the range .105 to .140.
  uint32_t first = boxes.front().probedAddress, last = first;
  for (const BoxRecord& b : boxes) {
    first = std::min(first, b.probedAddress);
    last = std::max(last, b.probedAddress);
  }
  nlohmann::ordered_json index;
  if (const Outcome written = WriteBackupFolder(path, RangeText(first, last), entries, index);
      !written.Ok()) {
    ShowMessage(FromNarrow(written.text.c_str()), _(kBackupCaption), MessageIcon::Error, this);
    return;
  }
  RememberBackupFolder(folder);
  // A box counts as saved when its entry has no failed text. Any note flagged as a failure also
  // makes the final icon a warning.
  const size_t saved = static_cast<size_t>(std::count_if(
      entries.begin(), entries.end(), [](const SavedBox& e) { return e.failed.empty(); }));
  const bool failures =
      std::any_of(notes.begin(), notes.end(), [](const BoxNote& n) { return n.failure; });
  ShowMessage(FromNarrow(BackupSummary(saved, path, notes, stopped).c_str()), _(kBackupCaption),
              failures || stopped ? MessageIcon::Warning : MessageIcon::Information, this);
}

void COXEditorBaseFrame::CompareBoxesWithBackup(const wxString& folder) {
  Backup backup;
  // A backup that cannot be loaded ends the command before any box is read, and its folder is not
  // remembered.
  if (const Outcome loaded = LoadBackup(NarrowForReading(folder), backup); !loaded.Ok()) {
    ShowMessage(FromNarrow(loaded.text.c_str()), _(kCompareCaption), MessageIcon::Error, this);
    return;
  }
  RememberBackupFolder(folder);
  const std::vector<BoxRecord> boxes = TreeBoxes();
  std::vector<BoxComparison> compared;
  const unsigned reply = static_cast<unsigned>(replyTime);
  // The loop's count is the number of boxes in the backup, because the comparison walks the
  // backup's entries.
  RunBoxLoop(this, _(kCompareCaption), backup.boxes.size(),
             [&](const LoopControl& c) { compared = CompareWithBackup(backup, boxes, reply, c); });
  // Only one comparison table stays open. For a top-level window Destroy is deferred, so the old
  // dialog's destroy event arrives after tableDialog already points to the new one. The pointer
  // check then keeps the new pointer, while a dialog closed by the user clears it.
  if (tableDialog) tableDialog->Destroy();
  tableDialog =
      new BackupTableDialog(this, _(kCompareCaption), ComparisonRows(compared, TranslatedUtf8));
  tableDialog->Bind(wxEVT_DESTROY, [this](wxWindowDestroyEvent& e) {
    if (e.GetEventObject() == tableDialog) tableDialog = nullptr;
    e.Skip();
  });
  tableDialog->Show();
}

void COXEditorBaseFrame::RestoreBoxes(const wxString& folder) {
  Backup backup;
  if (const Outcome loaded = LoadBackup(NarrowForReading(folder), backup); !loaded.Ok()) {
    ShowMessage(FromNarrow(loaded.text.c_str()), _(kRestoreCaption), MessageIcon::Error, this);
    return;
  }
  RememberBackupFolder(folder);
  // Restoring from a folder uses the same compare, preview and write path as loading a single
  // box's document.
  RestoreFromBackup(backup, _(kRestoreCaption), TreeBoxes());
}

void COXEditorBaseFrame::RestoreFromBackup(Backup& backup, const wxString& caption,
                                           const std::vector<BoxRecord>& boxes, bool partial) {
  std::vector<BoxComparison> compared;
  const unsigned reply = static_cast<unsigned>(replyTime);
  // The boxes are read and compared first. If this loop is stopped, the function returns before
  // the preview, and nothing is written.
  if (RunBoxLoop(this, caption, backup.boxes.size(), [&](const LoopControl& c) {
        compared = CompareWithBackup(backup, boxes, reply, c);
      })) {
    return;  // cancelled while the boxes were read: nothing is written
  }
  if (partial) KeepSavedValues(compared);
  std::vector<std::string> macs;
  bool network = false;
  {
    RestorePreviewDialog preview(this, caption, ComparisonRows(compared, TranslatedUtf8),
                                 RestorableBoxes(compared));
    if (preview.ShowModal() != wxID_OK) return;
    macs = preview.CheckedMacs();
    network = preview.RestoreNetwork();
  }
  // The preview offers only the boxes found; those not found, or not backed
  // up, go to the plan too, which names them in the summary.
  std::vector<std::string> planned = macs;
  for (const BoxComparison& c : compared) {
    if (c.status == BoxComparison::kMissing || c.status == BoxComparison::kNoBackup)
      planned.push_back(c.mac);
  }
  std::vector<std::string> notWritten;
  const std::vector<RestoreJob> jobs =
      PlanRestore(backup, boxes, planned, network, notWritten, TranslatedUtf8);
  // results is sized to one entry per job before the loop assigns it, so the summary and the check
  // below see one result for each planned job.
  std::vector<RestoreResult> results(jobs.size());
  RunBoxLoop(this, caption, jobs.size(), [&](const LoopControl& c) {
    results = ostrix::RestoreBoxes(jobs, reply, network, c);
  });
  // With three unchanged boxes and only one of them checked in the preview, leftOut is 2.
  size_t leftOut = 0;  // unchanged boxes the preview left unchecked
  for (const BoxComparison& c : compared) {
    if (c.status == BoxComparison::kSame &&
        std::find(macs.begin(), macs.end(), c.mac) == macs.end())
      ++leftOut;
  }
  // The icon is a warning unless every planned box was given a job, and each job started and ended
  // with an Ok outcome.
  const bool allWritten =
      notWritten.empty() && std::all_of(results.begin(), results.end(), [](const RestoreResult& r) {
        return r.started && r.outcome.Ok();
      });
  // The summary's texts in the window's language, in UTF-8 both ways.
  const std::string summary =
      RestoreSummary(jobs, results, notWritten, leftOut, WindowSummaryTexts());
  ShowMessage(FromUtf8(summary.c_str()), caption,
              allWritten ? MessageIcon::Information : MessageIcon::Warning, this);
}

// Only a box's own node gets the menu. Element nodes, CPU nodes and indexes BoxTableGet cannot
// resolve return at once. "History…" works whatever the interface, while saving and loading need
// InterfaceUsable.
void COXEditorBaseFrame::OnTreeItemMenu(wxTreeEvent& event) {
  int index = -1, element = -1;
  bool cpuNode = false;
  BoxTableFindTreeItem(event.GetItem().GetID(), index, element, cpuNode);
  BoxRecord box;
  if (index < 0 || element != -1 || cpuNode || !BoxTableGet(index, box)) return;
  wxMenu menu;
  const int save = menu.Append(wxID_ANY, _(L"Save settings\u2026"))->GetId();
  const int load = menu.Append(wxID_ANY, _(L"Load settings\u2026"))->GetId();
  const int history = menu.Append(wxID_ANY, _(L"History\u2026"))->GetId();
  const int chosen = m_tree->GetPopupMenuSelectionFromUser(menu, event.GetPoint());
  if (chosen == history) {
    ShowBoxHistory(index);
    return;
  }
  if ((chosen != save && chosen != load) || !InterfaceUsable()) return;
  // The suggested file name is the box's MacText followed by ".json", in the remembered backup
  // folder.
  const std::string name = MacText(box.mac) + ".json";
  const wxString folder = ChooserFolder(ProgramSettings(), kKeyBackupFolder);
  if (chosen == save) {
    wxFileDialog dialog(this, _(kSaveCaption), folder, name, _(kDocumentFilter),
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() == wxID_OK) SaveBoxSettings(index, dialog.GetPath());
  } else if (chosen == load) {
    wxFileDialog dialog(this, _(kLoadCaption), folder, wxEmptyString, _(kDocumentFilter),
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() == wxID_OK) LoadBoxSettings(index, dialog.GetPath());
  }
}

// The single box is read through the same loop and ReadForBackup as a whole backup, so its
// document has the backup's form.
void COXEditorBaseFrame::SaveBoxSettings(int index, const wxString& file) {
  BoxRecord box;
  if (!BoxTableGet(index, box)) return;
  const std::vector<BoxRecord> boxes{box};
  std::vector<SavedBox> entries;
  std::vector<BoxNote> notes;
  const unsigned reply = static_cast<unsigned>(replyTime);
  RunBoxLoop(this, _(kSaveCaption), 1,
             [&](const LoopControl& c) { entries = ReadForBackup(boxes, reply, c, notes); });
  const std::string where = AddressText(box.probedAddress) + " (" + MacText(box.mac) + ")";
  // No entry means the loop was stopped before the box was read, which is not an error and shows
  // nothing.
  if (entries.empty()) return;  // cancelled before the box was read
  if (!entries[0].failed.empty()) {
    ShowMessage(FromNarrow((where + ": not saved: " + entries[0].failed).c_str()), _(kSaveCaption),
                MessageIcon::Error, this);
    return;
  }
  // The document is written with two-space indentation and a final newline.
  const Outcome written = WriteTextFile(NarrowForReading(file), entries[0].document.dump(2) + "\n");
  if (!written.Ok()) {
    ShowMessage(FromNarrow((where + ": not saved: " + written.text).c_str()), _(kSaveCaption),
                MessageIcon::Error, this);
  }
}

// The file is read, parsed and turned into settings. Any failure shows the path and the error, and
// nothing reaches the box.
void COXEditorBaseFrame::LoadBoxSettings(int index, const wxString& file) {
  BoxRecord box;
  if (!BoxTableGet(index, box)) return;
  const std::string path = NarrowForReading(file);
  Backup one;
  SavedBox saved;
  std::string text;
  Outcome read = ReadTextFile(path, text);
  if (!read.Ok()) {
    ShowMessage(FromNarrow(read.text.c_str()), _(kLoadCaption), MessageIcon::Error, this);
    return;
  }
  read = ParseDocument(text, saved.document);
  if (read.Ok()) read = SettingsOfDocument(saved.document, saved.settings);
  if (!read.Ok()) {
    ShowMessage(FromNarrow((path + ": " + read.text).c_str()), _(kLoadCaption), MessageIcon::Error,
                this);
    return;
  }
  // The document goes into this box whatever MAC address it names.
  saved.mac = MacText(box.mac);
  // The address and MAC come from the selected box, so the one-entry Backup below matches this box
  // in RestoreFromBackup's comparison.
  saved.address = AddressText(box.probedAddress);
  saved.file = path;
  one.boxes.push_back(std::move(saved));
  // Loading goes through the same comparison and preview as a restore, so the user still picks
  // what is written.
  RestoreFromBackup(one, _(kLoadCaption), {box});
}

}  // namespace ostrix
