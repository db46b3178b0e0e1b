// "Tools" -> "Back up boxes...", "Compare with backup...": the main window's
// side of the shared backup loops (protocol/box_loops.h).
#include <algorithm>

#include <wx/config.h>
#include <wx/dirdlg.h>
#include <wx/menu.h>

#include "app/backup_window.h"
#include "app/main_frame.h"
#include "protocol/backup_folder.h"
#include "protocol/backup_table.h"
#include "protocol/box_loops.h"
#include "ui/message_box.h"
#include "ui/settings_store.h"
#include "ui/wx_text.h"

namespace ostrix {

namespace {

const char* const kBackupCaption = "Back up boxes";
const char* const kCompareCaption = "Compare with backup";
const char* const kRestoreCaption = "Restore boxes";

}  // namespace

void COXEditorBaseFrame::AddBackupMenuItems() {
  wxMenuBar* bar = GetMenuBar();
  wxMenu* tools = bar->GetMenu(bar->FindMenu("Tools"));
  size_t after = 0;
  tools->FindChildItem(ID_MENU_FIRMWARE_UPLOADER, &after);
  backupMenuId = tools->Insert(after + 1, wxID_ANY, "Back up boxes...")->GetId();
  restoreMenuId = tools->Insert(after + 2, wxID_ANY, "Restore boxes...")->GetId();
  compareMenuId = tools->Insert(after + 3, wxID_ANY, "Compare with backup...")->GetId();
  Bind(
      wxEVT_MENU,
      [this](wxCommandEvent&) {
        wxString folder;
        if (ChooseBackupFolder("Choose the folder to back up the boxes into", folder)) {
          BackUpBoxes(folder);
        }
      },
      backupMenuId);
  Bind(
      wxEVT_MENU,
      [this](wxCommandEvent&) {
        wxString folder;
        if (ChooseBackupFolder("Choose the backup to compare the boxes with", folder)) {
          CompareBoxesWithBackup(folder);
        }
      },
      compareMenuId);
  Bind(
      wxEVT_MENU,
      [this](wxCommandEvent&) {
        wxString folder;
        if (ChooseBackupFolder("Choose the backup to restore", folder)) RestoreBoxes(folder);
      },
      restoreMenuId);
}

bool COXEditorBaseFrame::ChooseBackupFolder(const wxString& message, wxString& folder) {
  wxString start;
  ReadFolder(ProgramSettings(), kKeyBackupFolder, start);
  wxDirDialog dialog(this, message, start, wxDD_DEFAULT_STYLE);
  if (dialog.ShowModal() != wxID_OK) return false;
  folder = dialog.GetPath();
  return !folder.empty();
}

void COXEditorBaseFrame::RememberBackupFolder(const wxString& folder) {
  ProgramSettings().Write(kKeyBackupFolder, folder);
  SaveProgramSettings();
}

void COXEditorBaseFrame::BackUpBoxes(const wxString& folder) {
  const std::vector<BoxRecord> boxes = TreeBoxes();
  if (boxes.empty()) {
    ShowMessage("There is no box in the tree to back up: scan the network first.", kBackupCaption,
                MessageIcon::Warning, this);
    return;
  }
  const std::string path = NarrowForReading(folder);
  std::vector<BackupEntry> entries;
  std::vector<BoxNote> notes;
  const unsigned reply = static_cast<unsigned>(replyTime);
  const bool stopped = RunBoxLoop(this, kBackupCaption, boxes.size(), [&](const LoopControl& c) {
    entries = ReadForBackup(boxes, reply, c, notes);
  });
  uint32_t first = boxes.front().probedAddress, last = first;
  for (const BoxRecord& b : boxes) {
    first = std::min(first, b.probedAddress);
    last = std::max(last, b.probedAddress);
  }
  nlohmann::ordered_json index;
  std::string error;
  if (WriteBackupFolder(path, RangeText(first, last), entries, index, error) !=
      FolderWrite::kDone) {
    ShowMessage(FromNarrow(error.c_str()), kBackupCaption, MessageIcon::Error, this);
    return;
  }
  RememberBackupFolder(folder);
  const size_t saved = static_cast<size_t>(std::count_if(
      entries.begin(), entries.end(), [](const BackupEntry& e) { return e.failed.empty(); }));
  const bool failures =
      std::any_of(notes.begin(), notes.end(), [](const BoxNote& n) { return n.failure; });
  ShowMessage(FromNarrow(BackupSummary(saved, path, notes, stopped).c_str()), kBackupCaption,
              failures || stopped ? MessageIcon::Warning : MessageIcon::Information, this);
}

void COXEditorBaseFrame::CompareBoxesWithBackup(const wxString& folder) {
  Backup backup;
  std::string error;
  if (!LoadBackup(NarrowForReading(folder), backup, error)) {
    ShowMessage(FromNarrow(error.c_str()), kCompareCaption, MessageIcon::Error, this);
    return;
  }
  RememberBackupFolder(folder);
  const std::vector<BoxRecord> boxes = TreeBoxes();
  std::vector<BoxComparison> compared;
  const unsigned reply = static_cast<unsigned>(replyTime);
  RunBoxLoop(this, kCompareCaption, backup.boxes.size(),
             [&](const LoopControl& c) { compared = CompareWithBackup(backup, boxes, reply, c); });
  if (tableDialog) tableDialog->Destroy();
  tableDialog = new BackupTableDialog(this, kCompareCaption, ComparisonRows(compared));
  tableDialog->Bind(wxEVT_DESTROY, [this](wxWindowDestroyEvent& e) {
    if (e.GetEventObject() == tableDialog) tableDialog = nullptr;
    e.Skip();
  });
  tableDialog->Show();
}

void COXEditorBaseFrame::RestoreBoxes(const wxString& folder) {
  Backup backup;
  std::string error;
  if (!LoadBackup(NarrowForReading(folder), backup, error)) {
    ShowMessage(FromNarrow(error.c_str()), kRestoreCaption, MessageIcon::Error, this);
    return;
  }
  RememberBackupFolder(folder);
  const std::vector<BoxRecord> boxes = TreeBoxes();
  std::vector<BoxComparison> compared;
  const unsigned reply = static_cast<unsigned>(replyTime);
  if (RunBoxLoop(this, kRestoreCaption, backup.boxes.size(), [&](const LoopControl& c) {
        compared = CompareWithBackup(backup, boxes, reply, c);
      })) {
    return;  // cancelled while the boxes were read: nothing is written
  }
  std::vector<std::string> macs;
  bool network = false;
  {
    RestorePreviewDialog preview(this, kRestoreCaption, ComparisonRows(compared),
                                 RestorableBoxes(compared));
    if (preview.ShowModal() != wxID_OK) return;
    macs = preview.CheckedMacs();
    network = preview.RestoreNetwork();
  }
  std::vector<std::string> notWritten;
  const std::vector<RestoreJob> jobs = PlanRestore(backup, boxes, macs, network, notWritten);
  std::vector<RestoreResult> results(jobs.size());
  RunBoxLoop(this, kRestoreCaption, jobs.size(), [&](const LoopControl& c) {
    results = ostrix::RestoreBoxes(jobs, reply, network, c);
  });
  const bool allWritten =
      notWritten.empty() && std::all_of(results.begin(), results.end(),
                                        [](const RestoreResult& r) { return r.started && r.ok; });
  ShowMessage(FromNarrow(RestoreSummary(jobs, results, notWritten).c_str()), kRestoreCaption,
              allWritten ? MessageIcon::Information : MessageIcon::Warning, this);
}

}  // namespace ostrix
