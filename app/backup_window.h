// The window's backup, comparison and (later) restore of the boxes in the
// tree: the loops of protocol/box_loops run on a thread of their own while
// a progress dialog names the box being worked on, and the table of values
// that differ.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/dialog.h>
#include <wx/listctrl.h>

#include "protocol/backup/backup_table.h"
#include "protocol/backup/box_loops.h"
#include "protocol/commands/box_table.h"

namespace ostrix {

// The boxes of the tree (the box table's answered entries), in its order.
std::vector<BoxRecord> TreeBoxes();

// Runs work(control) on a thread of its own while a progress dialog shows
// the box being worked on; its Cancel asks the loop to stop after the boxes
// under way.  The window's events keep running meanwhile.  True when
// cancelled.
bool RunBoxLoop(wxWindow* parent, const wxString& title, size_t total,
                const std::function<void(const LoopControl&)>& work);

// The table of values that differ between the boxes and a backup, read-only,
// with "Copy as text".
class BackupTableDialog : public wxDialog {
 public:
  BackupTableDialog(wxWindow* parent, const wxString& title, std::vector<ChangeRow> rows);
  const std::vector<ChangeRow>& Rows() const { return rows_; }
  wxListCtrl* List() const { return list_; }
  wxButton* CopyButton() const { return copy_; }

 private:
  void OnCopy(wxCommandEvent& event);

  std::vector<ChangeRow> rows_;
  wxListCtrl* list_ = nullptr;
  wxButton* copy_ = nullptr;
};

// A box a restore can write: its label in the preview and its MAC address;
// checked at first when it has a value to change.
struct RestoreChoice {
  std::string label, mac;
  bool changed = true;
};

// The boxes of a comparison that a restore can write (found now); those
// without a value to change say so and are not checked at first.
// A failure's text ("dmx: no answer ...", "slot 2: ...") in the window's
// language: each part between ": " looked up, a group's place under its
// editor's name.  UTF-8.
std::string FailureShown(const std::string& text);

// The restore summary's texts, the written groups and the failures in the
// window's language (UTF-8).
RestoreSummaryTexts WindowSummaryTexts();

std::vector<RestoreChoice> RestorableBoxes(const std::vector<BoxComparison>& compared);

// Before a restore: every value that will change, a checkbox per box (those
// with a change checked at first), "Restore network settings" (off at first), "Restore"
// (wxID_OK) and "Cancel".
class RestorePreviewDialog : public wxDialog {
 public:
  RestorePreviewDialog(wxWindow* parent, const wxString& title, std::vector<ChangeRow> rows,
                       std::vector<RestoreChoice> choices);
  // The MAC addresses of the boxes checked.
  std::vector<std::string> CheckedMacs() const;
  bool RestoreNetwork() const { return network_->GetValue(); }
  wxListCtrl* List() const { return list_; }
  wxCheckListBox* Boxes() const { return boxes_; }
  wxCheckBox* Network() const { return network_; }

 private:
  std::vector<RestoreChoice> choices_;
  wxListCtrl* list_ = nullptr;
  wxCheckListBox* boxes_ = nullptr;
  wxCheckBox* network_ = nullptr;
};

}  // namespace ostrix
