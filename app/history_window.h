// A box's history of writes (protocol/document/write_history.h) in the window: its
// entries newest first, the values of the one selected before and after the
// write, field by field, and "Revert to before this change".
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <wx/dialog.h>
#include <wx/listctrl.h>
#include <nlohmann/json.hpp>

#include "protocol/document/write_history.h"
#include "protocol/model/field_labels.h"

class wxButton;
class wxStaticText;

namespace ostrix {

// One field an entry's write changed: group and field as the restore's
// preview names them ("DMX", "Universe OUT"; through `lookup` in the window's
// language), its value before and written.
struct HistoryRow {
  std::string group, field, before, after;
};
std::vector<HistoryRow> EntryRows(const nlohmann::ordered_json& entry,
                                  const LabelLookup& lookup = {});

// The entry's time as the list shows it ("2026-12-13 22:45:01 UTC").
std::string EntryTimeText(const nlohmann::ordered_json& entry);

class BoxHistoryDialog : public wxDialog {
 public:
  // `revert` is called with the entry chosen (the dialog stays open); the
  // list is then made again from `load`, the revert's own entry on top.
  BoxHistoryDialog(wxWindow* parent, const wxString& title,
                   std::function<std::vector<HistoryEntry>()> load,
                   std::function<void(const HistoryEntry&)> revert);
  wxListCtrl* Entries() const { return entries_; }
  wxListCtrl* Values() const { return values_; }
  wxButton* RevertButton() const { return revertButton_; }
  // Shows the values of entry `row` (0: the newest).
  void Select(long row);
  // Lists the box's entries as `load` finds them now, none selected.
  void Reload();

 private:
  void ShowValues(long row);

  bool selecting_ = false;
  std::vector<HistoryEntry> history_;
  std::function<std::vector<HistoryEntry>()> load_;
  std::function<void(const HistoryEntry&)> revert_;
  wxStaticText* heading_ = nullptr;
  wxListCtrl* entries_ = nullptr;
  wxListCtrl* values_ = nullptr;
  wxButton* revertButton_ = nullptr;
};

// The window's history settings at its start: "window" and the version as
// the writer, on or off as "Tools" -> "Keep a history of writes" was left.
void StartWindowHistory();

}  // namespace ostrix
