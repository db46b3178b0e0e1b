// The window's side of the venue checks and of one document applied to many
// boxes: the findings window, the choice of fields and numbering, and the
// checks run after a scan on a thread of their own.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <wx/checklst.h>
#include <wx/dialog.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>
#include <nlohmann/json.hpp>

#include "protocol/commands/box_table.h"
#include "protocol/model/venue_checks.h"

namespace ostrix {

// The findings, problems first, one row each (severity, rule, boxes, what
// is wrong and what would fix it).  A double-click calls `activated` with
// the finding's index.
class VenueFindingsDialog : public wxDialog {
 public:
  VenueFindingsDialog(wxWindow* parent, std::vector<VenueBox> venue, std::vector<Finding> findings);
  std::function<void(size_t finding)> activated;
  const std::vector<VenueBox>& Venue() const { return venue_; }
  const std::vector<Finding>& Findings() const { return findings_; }
  wxListCtrl* List() const { return list_; }

 private:
  std::vector<VenueBox> venue_;
  std::vector<Finding> findings_;
  wxListCtrl* list_ = nullptr;
};

// Before an apply: the document's fields, each checked at first, and the
// numbering, one "GROUP.FIELD=PATTERN|START[+STEP]" a line.
class ApplyChoiceDialog : public wxDialog {
 public:
  ApplyChoiceDialog(wxWindow* parent, const std::vector<std::string>& fields);
  std::vector<std::string> CheckedFields() const;
  std::vector<std::string> NumberingLines() const;
  wxCheckListBox* Fields() const { return fields_; }
  wxTextCtrl* Numbering() const { return numbering_; }

 private:
  std::vector<std::string> names_;
  wxCheckListBox* fields_ = nullptr;
  wxTextCtrl* numbering_ = nullptr;
};

// "group.field" of every field in the fields of an apply, in their order.
std::vector<std::string> FieldNames(const nlohmann::ordered_json& fields);

// The venue checks after a scan, off the window's thread: the settings read
// and checked on a thread of its own, and `done` called on the window's
// thread (through `window`'s CallAfter) unless stopped first.  Never writes.
class BackgroundVenueCheck {
 public:
  using Done = std::function<void(const std::vector<Finding>&)>;
  ~BackgroundVenueCheck() { Stop(); }
  void Start(wxWindow* window, std::vector<BoxRecord> boxes, unsigned replyTime, Done done);
  // Stops after the boxes being read; `done` is not called.
  void Stop();
  bool Running() const { return running_; }

 private:
  std::thread thread_;
  std::atomic<bool> stop_{false}, running_{false};
};

// "Venue check: 2 problems, 1 warning (Tools → Check venue…)", or "" when
// nothing was found.
std::string VenueLogLine(const std::vector<Finding>& findings);

// "2 problems, 1 warning" (CountsText) in the window's language, each count
// with its plural form there.
wxString CountsShown(const FindingCounts& counts);

}  // namespace ostrix
