/*
 * Builds the serial box CPU's window: five profile radio buttons in a two-column grid, the target
 * and redundant addresses, and the destination port. It moves the box's settings both ways through
 * SerialDeviceGroup. Read refills the controls only when ShowOutcome reports success. Upload
 * gathers the controls into SerialDeviceSettings, checks them with CheckSerialDevice, and writes
 * only when no field is refused. Form and ShowForm are the two conversions, and both index the
 * radio buttons by profile code.
 */
#include "editors/serial_device_editor.h"

#include <wx/button.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "protocol/model/parameter_rules.h"
#include "ui/wx_text.h"

namespace ostrix {

COXEditorSerialMasterEditFrame::COXEditorSerialMasterEditFrame(wxWindow* parent, wxWindowID id,
                                                               const wxString& title,
                                                               const wxPoint& pos,
                                                               const wxSize& size, long style)
    : wxFrame(parent, id, wxGetTranslation(title), pos, size, style) {
  auto* top = new wxBoxSizer(wxVERTICAL);

  auto* profiles = new wxStaticBoxSizer(wxVERTICAL, this, _("Application profile"));
  wxStaticBox* profileBox = profiles->GetStaticBox();
  auto* profileGrid = new wxGridSizer(0, 2, 0, 0);
  // Only the first button carries wxRB_GROUP, so the five form one exclusive group and checking
  // one clears the others.
  for (int i = 0; i < 5; ++i) {
    m_profile[i] = new wxRadioButton(profileBox, wxID_ANY, Translated(SerialProfileName(i)),
                                     wxDefaultPosition, wxDefaultSize, i == 0 ? wxRB_GROUP : 0);
    profileGrid->Add(m_profile[i], 0, wxALL, 5);
  }
  profiles->Add(profileGrid, 0, wxEXPAND);
  top->Add(profiles, 0, wxALL | wxEXPAND, 5);

  auto* target = new wxStaticBoxSizer(wxVERTICAL, this,
                                      _("Target definition for Automatic and Peer to Peer modes"));
  wxStaticBox* targetBox = target->GetStaticBox();
  auto* grid = new wxFlexGridSizer(0, 2, 0, 0);
  auto* targetLabel = new wxStaticText(targetBox, wxID_ANY, _("Target IP Address"));
  auto* addresses = new wxBoxSizer(wxVERTICAL);
  m_targetAddress = new wxTextCtrl(targetBox, wxID_ANY, wxEmptyString);
  m_targetAddress->SetMaxLength(16);
  m_redundantAddress = new wxTextCtrl(targetBox, wxID_ANY, wxEmptyString);
  m_redundantAddress->SetMaxLength(16);
  addresses->Add(m_targetAddress, 0, wxALL, 5);
  addresses->Add(m_redundantAddress, 0, wxALL, 5);
  auto* portLabel = new wxStaticText(targetBox, wxID_ANY, _("Destination port"));
  m_destinationPort = new wxTextCtrl(targetBox, wxID_ANY, wxEmptyString);
  m_destinationPort->SetMaxLength(5);
  m_destinationPort->SetMaxSize(wxSize(50, -1));
  grid->Add(targetLabel, 0, wxALL | wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL, 5);
  grid->Add(addresses, 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(portLabel, 0, wxALL | wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL, 5);
  grid->Add(m_destinationPort, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
  target->Add(grid, 0, wxEXPAND);
  top->Add(target, 0, wxALL | wxEXPAND, 5);

  m_upload = new wxButton(this, wxID_ANY, _("Upload"));
  top->Add(m_upload, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);

  FinishLayout(this, top);

  Bind(wxEVT_CLOSE_WINDOW, &COXEditorSerialMasterEditFrame::OnClose, this);
  m_upload->Bind(wxEVT_BUTTON, &COXEditorSerialMasterEditFrame::OnUpload, this);
}

namespace {

// The failures' texts are the group's (SerialDeviceGroup).
const OutcomeMessages kRead = {};
// kRead has no texts of its own, so read failures appear with the group's messages. kWrite adds
// only the success message.
const OutcomeMessages kWrite =
    UploadMessages({wxTRANSLATE("Parameters for Serial CPU have been uploaded in the Ostrix"),
                    wxTRANSLATE("Parameters upload"), MessageIcon::Information});

}  // namespace

SerialDeviceSettings CSerialMasterEditorFrame::Form() const {
  SerialDeviceSettings s;
  // The loop starts at code 1, and a later checked button overrides an earlier one. When none of
  // codes 1 to 4 is checked, for example with Polled UDP (code 0) selected, s.profile keeps its
  // default value.
  for (int code = 1; code < 5; ++code)
    if (m_profile[code]->GetValue()) s.profile = code;
  s.target = NarrowForReading(m_targetAddress->GetValue());
  s.redundantTarget = NarrowForReading(m_redundantAddress->GetValue());
  s.port = ReadNumberBox(m_destinationPort);
  return s;
}

void CSerialMasterEditorFrame::ShowForm(const SerialDeviceSettings& s) {
  // s.profile indexes m_profile directly, so it must lie between 0 and 4. Checking that button
  // clears the rest of the group.
  m_profile[s.profile]->SetValue(true);
  // A box that answers the short form reports the redundant address as 0.0.0.0.
  m_targetAddress->ChangeValue(s.target);
  m_redundantAddress->ChangeValue(s.redundantTarget);
  ShowNumber(m_destinationPort, s.port);
}

void CSerialMasterEditorFrame::Read() {
  SerialDeviceSettings s;
  std::vector<std::string> warnings;
  // The controls are refilled only when ShowOutcome reports the read as successful, so a failed
  // read leaves what they showed.
  if (ShowOutcome(this, ReadGroup<SerialDeviceGroup>(Box(), 0, s, warnings), kRead)) ShowForm(s);
}

void CSerialMasterEditorFrame::Upload() {
  const SerialDeviceSettings s = Form();
  // The check runs before any write, so a refused field never reaches the box. The comparison is
  // by pointer, so the port's own caption applies only when exactly kInvalidDestinationPortText is
  // returned.
  if (const char* refused = CheckSerialDevice(s)) {
    // The port's refusal has a caption of its own.
    const char* caption = refused == kInvalidDestinationPortText ? wxTRANSLATE("Invalid parameter")
                                                                 : wxTRANSLATE("Error");
    ShowEditorMessage(this, {refused, caption, MessageIcon::Error});
    return;
  }
  // On success kWrite's upload message is shown; on failure, the group's text.
  ShowOutcome(this, WriteGroup<SerialDeviceGroup>(Box(), s), kWrite);
}

}  // namespace ostrix
