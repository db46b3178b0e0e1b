/*
 * Builds the wxWidgets side of the venue check and of applying one document to many boxes.
 * VenueFindingsDialog shows one list row per finding in the order given and reports a double-click
 * through activated. ApplyChoiceDialog offers the field names that FieldNames collects, and
 * returns the checked ones and the non-blank numbering lines. BackgroundVenueCheck reads and
 * checks the boxes on its own thread and returns the findings on the window's thread through
 * CallAfter. CountsShown gives the translated counts used by the summary and by VenueLogLine.
 */
#include "app/venue_window.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/tokenzr.h>

#include "protocol/backup/venue_boxes.h"
#include "ui/wx_text.h"

namespace ostrix {

namespace {

// Joins, with ", ", the names of the boxes that a finding's places refer to, in order of first
// appearance and each once; p.box indexes the venue list, so two places on one box give its name
// once.
std::string BoxesOf(const std::vector<VenueBox>& venue, const Finding& f) {
  std::string boxes;
  for (const FindingPlace& p : f.places) {
    const std::string name = VenueBoxName(venue[p.box]);
    if (boxes.find(name) == std::string::npos) boxes += (boxes.empty() ? "" : ", ") + name;
  }
  return boxes;
}

}  // namespace

VenueFindingsDialog::VenueFindingsDialog(wxWindow* parent, std::vector<VenueBox> venue,
                                         std::vector<Finding> findings)
    : wxDialog(parent, wxID_ANY, _("Check venue"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      venue_(std::move(venue)),
      findings_(std::move(findings)) {
  list_ = new wxListCtrl(this, wxID_ANY, wxDefaultPosition, FromDIP(wxSize(900, 300)),
                         wxLC_REPORT | wxLC_SINGLE_SEL);
  const wxString headings[] = {_("Severity"), _("Rule"), _("Boxes"),
                               _("What is wrong, and what would fix it")};
  const int widths[] = {70, 160, 200, 900};
  for (int c = 0; c < 4; ++c)
    list_->AppendColumn(headings[c], wxLIST_FORMAT_LEFT, FromDIP(widths[c]));
  // Row i is inserted at position i and the list is never sorted here, so a row index is also the
  // finding's index into findings_.
  for (size_t i = 0; i < findings_.size(); ++i) {
    const Finding& f = findings_[i];
    const long row =
        list_->InsertItem(static_cast<long>(i), wxGetTranslation(SeverityName(f.severity)));
    list_->SetItem(row, 1, FromNarrow(f.rule.c_str()));
    list_->SetItem(row, 2, FromNarrow(BoxesOf(venue_, f).c_str()));
    list_->SetItem(row, 3, FromUtf8(PhraseText(f.phrase, TranslatedUtf8).c_str()));
  }
  // The double-click hint appears only when there is a row to click; 12 boxes and 2 problems give
  // "12 boxes checked: 2 problems. Double-click a finding to go to it."
  const wxString summary = wxString::Format(
      findings_.empty() ? _("%d boxes checked: %s.")
                        : _("%d boxes checked: %s. Double-click a finding to go to it."),
      static_cast<int>(venue_.size()), CountsShown(CountFindings(findings_)));
  auto* close = new wxButton(this, wxID_CLOSE, _("Close"));
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(new wxStaticText(this, wxID_ANY, summary), 0, wxLEFT | wxRIGHT | wxTOP, FromDIP(8));
  sizer->Add(list_, 1, wxEXPAND | wxALL, FromDIP(8));
  sizer->Add(close, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(8));
  SetSizerAndFit(sizer);
  list_->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent& e) {
    if (activated && e.GetIndex() >= 0) activated(static_cast<size_t>(e.GetIndex()));
  });
  close->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Close(); });
  // Closing, by the button or the window frame, destroys the dialog rather than hiding it, so the
  // object must not be used after it closes.
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Destroy(); });
}

ApplyChoiceDialog::ApplyChoiceDialog(wxWindow* parent, const std::vector<std::string>& fields)
    : wxDialog(parent, wxID_ANY, _("Apply settings to boxes"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      names_(fields) {
  // Entry i of the check list is names_[i], and each starts checked; CheckedFields relies on this
  // pairing.
  fields_ = new wxCheckListBox(this, wxID_ANY, wxDefaultPosition, FromDIP(wxSize(420, 160)));
  for (size_t i = 0; i < names_.size(); ++i) {
    fields_->Append(FromNarrow(names_[i].c_str()));
    fields_->Check(static_cast<unsigned>(i));
  }
  numbering_ = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition,
                              FromDIP(wxSize(420, 70)), wxTE_MULTILINE);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(new wxStaticText(this, wxID_ANY, _("Fields of the document to apply:")), 0,
             wxLEFT | wxRIGHT | wxTOP, FromDIP(8));
  sizer->Add(fields_, 1, wxEXPAND | wxALL, FromDIP(8));
  sizer->Add(new wxStaticText(this, wxID_ANY,
                              _("Numbered from box to box in address order, one a line\n"
                                "(midiDevice.nodeName=Stage {n:02}, dmx.universeIn=1+1):")),
             0, wxLEFT | wxRIGHT, FromDIP(8));
  sizer->Add(numbering_, 0, wxEXPAND | wxALL, FromDIP(8));
  auto* buttons = new wxStdDialogButtonSizer();
  buttons->AddButton(new wxButton(this, wxID_OK, _("Preview")));
  buttons->AddButton(new wxButton(this, wxID_CANCEL, _("Cancel")));
  buttons->Realize();
  sizer->Add(buttons, 0, wxEXPAND | wxALL, FromDIP(8));
  SetSizerAndFit(sizer);
}

std::vector<std::string> ApplyChoiceDialog::CheckedFields() const {
  std::vector<std::string> checked;
  for (size_t i = 0; i < names_.size(); ++i) {
    if (fields_->IsChecked(static_cast<unsigned>(i))) checked.push_back(names_[i]);
  }
  return checked;
}

std::vector<std::string> ApplyChoiceDialog::NumberingLines() const {
  std::vector<std::string> lines;
  // Splits at newlines, trims each line at both ends and drops blank ones, so a trailing newline
  // or an empty line between patterns adds nothing.
  wxStringTokenizer lines_(numbering_->GetValue(), "\n");
  while (lines_.HasMoreTokens()) {
    const wxString line = lines_.GetNextToken().Trim().Trim(false);
    if (!line.empty()) lines.push_back(NarrowForReading(line));
  }
  return lines;
}

// Array groups hold elements whose first member is skipped, and a name is added once however many
// elements carry it: {"dmx":[{"n":1,"universeIn":1},{"n":2,"universeIn":2}]} gives only
// "dmx.universeIn".
std::vector<std::string> FieldNames(const nlohmann::ordered_json& fields) {
  std::vector<std::string> names;
  const auto add = [&names](const std::string& name) {
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  };
  for (const auto& [group, value] : fields.items()) {
    if (value.is_array()) {
      for (const auto& element : value) {
        bool first = true;  // the element's number
        for (const auto& [field, v] : element.items()) {
          if (!first) add(group + "." + field);
          first = false;
          (void)v;
        }
      }
    } else {
      for (const auto& [field, v] : value.items()) {
        add(group + "." + field);
        (void)v;
      }
    }
  }
  return names;
}

void BackgroundVenueCheck::Start(wxWindow* window, std::vector<BoxRecord> boxes, unsigned replyTime,
                                 Done done) {
  // Stop joins any earlier run first, so at most one check thread exists and thread_ is never
  // assigned while still joinable, which would terminate the program.
  Stop();
  stop_ = false;
  running_ = true;
  thread_ = std::thread([this, window, boxes = std::move(boxes), replyTime, done] {
    LoopControl control;
    control.stop = [this] { return stop_.load(); };
    std::vector<std::string> notes;
    const std::vector<Finding> findings = CheckVenue(ReadVenue(boxes, replyTime, control, notes));
    // The findings are copied into the queued call, which runs done on the window's thread; once
    // stopped, nothing is queued.
    if (!stop_) window->CallAfter([done, findings] { done(findings); });
    running_ = false;
  });
}

void BackgroundVenueCheck::Stop() {
  stop_ = true;
  // Waits for the running check to return, so after Stop the thread no longer touches this object.
  if (thread_.joinable()) thread_.join();
  running_ = false;
}

std::string VenueLogLine(const std::vector<Finding>& findings) {
  const FindingCounts counts = CountFindings(findings);
  // No findings of any severity give an empty string rather than a line saying so.
  if (counts.Total() == 0) return "";
  return Utf8(wxString::Format(_(L"Venue check: %s (Tools \u2192 Check venue\u2026)"),
                               CountsShown(counts)));
}

wxString CountsShown(const FindingCounts& counts) {
  wxString text;
  // Zero counts are left out and the rest are joined with ", ": 2 problems, 1 warning and 0 notes
  // give "2 problems, 1 warning", and all zero give "no findings".
  const auto add = [&text](size_t n, const wxString& format) {
    if (n > 0) text += (text.empty() ? "" : ", ") + wxString::Format(format, static_cast<int>(n));
  };
  const auto many = [](size_t n) { return static_cast<unsigned>(n); };
  add(counts.problems, wxPLURAL("%d problem", "%d problems", many(counts.problems)));
  add(counts.warnings, wxPLURAL("%d warning", "%d warnings", many(counts.warnings)));
  add(counts.notes, wxPLURAL("%d note", "%d notes", many(counts.notes)));
  return text.empty() ? _("no findings") : text;
}

}  // namespace ostrix
