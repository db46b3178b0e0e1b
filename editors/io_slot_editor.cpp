/*
 * Builds the editor of one I/O slot: a time-out box in milliseconds with a disable check box and
 * an Upload button. Read asks IoSlotGroup for the slot given by Element(). It shows 0 as the
 * ticked disable box, and any other value as its number in an enabled box. Upload turns the form
 * into settings for that slot, lets CheckSlot refuse them, then writes the group. Upload is
 * reachable only after a first opening, because ElementEditorFrame ignores the button while the
 * element is -1.
 */
#include "editors/io_slot_editor.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "protocol/model/parameter_rules.h"
#include "ui/wx_text.h"

namespace ostrix {

COXEditorIOSlotEditFrame::COXEditorIOSlotEditFrame(wxWindow* parent, wxWindowID id,
                                                   const wxString& title, const wxPoint& pos,
                                                   const wxSize& size, long style)
    : wxFrame(parent, id, wxGetTranslation(title), pos, size, style) {
  auto* top = new wxBoxSizer(wxVERTICAL);

  auto* group = new wxStaticBoxSizer(wxVERTICAL, this, _("Automatic I/O timed control"));
  wxStaticBox* box = group->GetStaticBox();
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  // wxTE_RIGHT right-aligns the digits against the unit label that follows.
  m_timeout =
      new wxTextCtrl(box, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_RIGHT);
  // Six characters, not five: the toolkit drops a programmatic value longer
  // than the limit, and the largest time-out (655350) has six digits.  A box
  // holding 65535 units must show, and upload back, its value unchanged.
  m_timeout->SetMaxLength(6);
  auto* unit = new wxStaticText(box, wxID_ANY, _("ms (time-out value / Max 655350)"));
  row->Add(m_timeout, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
  row->Add(unit, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
  group->Add(row, 0, wxALL, 0);
  m_disableTimeout = new wxCheckBox(box, wxID_ANY, _("Disable time-out"));
  group->Add(m_disableTimeout, 0, wxALL, 5);
  top->Add(group, 0, wxALL | wxEXPAND, 5);

  m_upload = new wxButton(this, wxID_ANY, _("Upload"));
  top->Add(m_upload, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);

  FinishLayout(this, top);

  Bind(wxEVT_CLOSE_WINDOW, &COXEditorIOSlotEditFrame::OnClose, this);
  // The check box gets its own handler, so ticking it greys the time-out at once, not only on the
  // next read.
  m_disableTimeout->Bind(wxEVT_CHECKBOX, &COXEditorIOSlotEditFrame::OnDisableTimeout, this);
  m_upload->Bind(wxEVT_BUTTON, &COXEditorIOSlotEditFrame::OnUpload, this);
}

namespace {

// The failures' texts are the group's (IoSlotGroup).
const OutcomeMessages kRead = {};
// Failures show the group's texts with the default caption and icon; only a successful upload
// shows a message.
const OutcomeMessages kWrite =
    UploadMessages({wxTRANSLATE("Parameters for I/O slot have been uploaded in the Ostrix"),
                    wxTRANSLATE("Parameters upload"), MessageIcon::Information});

}  // namespace

// With the box ticked, "N/A" replaces the number and the box is disabled. Form then never reads
// that text, because a tick forces 0.
void CIOSlotEditorFrame::ShowTimeoutState(bool disabled, const wxString& text) {
  m_disableTimeout->SetValue(disabled);
  m_timeout->Enable(!disabled);
  m_timeout->ChangeValue(disabled ? _("N/A") : text);
}

IoSlotSettings CIOSlotEditorFrame::Form() const {
  // A ticked box sends 0, which disables the timed control.
  const int timeoutMs = m_disableTimeout->GetValue() ? 0 : ReadNumberBox(m_timeout);
  // Element() is the slot stored by ReadFromBox, so the settings go to the slot last opened.
  return IoSlotSettingsOfReply(Element(), timeoutMs);
}

void CIOSlotEditorFrame::Read() {
  IoSlotSettings s;
  std::vector<std::string> warnings;
  // The element index selects the slot in the group read. On failure the controls stay as they
  // were.
  if (!ShowOutcome(this, ReadGroup<IoSlotGroup>(Box(), Element(), s, warnings), kRead)) return;
  // The box's 0 arrives as a ticked box. For example, 2500 shows as "2500" in an enabled box with
  // the tick cleared.
  ShowTimeoutState(s.timeoutMs == 0, wxString::Format("%lld", s.timeoutMs));
}

void CIOSlotEditorFrame::OnDisableTimeout(wxCommandEvent&) {
  // Clearing the tick restores the box with 1000 as a starting value; ticking it shows "N/A". The
  // value read earlier is not kept.
  ShowTimeoutState(m_disableTimeout->GetValue(), "1000");
}

void CIOSlotEditorFrame::Upload() {
  const IoSlotSettings s = Form();
  // CheckSlot's refusal shows as an error box, and the group is not written.
  if (const char* refused = CheckSlot(s)) {
    ShowEditorMessage(this, {refused, wxTRANSLATE("Error"), MessageIcon::Error});
    return;
  }
  // Below 10 ms the box receives 0, which disables the timed control.
  ShowOutcome(this, WriteGroup<IoSlotGroup>(Box(), s), kWrite);
}

}  // namespace ostrix
