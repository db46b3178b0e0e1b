/*
 * Builds the serial-port editor window and converts between its controls and a SerialPortSettings
 * record. The physical layer is a radio group, and the other settings fill a two-column grid of
 * labels and controls, with the Upload button below. Read fetches the group from the box, turns
 * the warning texts it returns into flags, and ShowForm fills the controls. Upload gathers the
 * controls through Form and passes them to CheckSerialPort, which may refuse them or repair them.
 * It then announces and redisplays each repair and writes the group. Form and ShowForm share the
 * fixed offsets between choice positions and values.
 */
#include "editors/serial_port_editor.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "protocol/model/parameter_rules.h"
#include "ui/wx_text.h"

namespace ostrix {

// Stacks the physical-layer box, the port-configuration box and the Upload button in that order.
// Close and button events go to virtual handlers, which the layout class only skips and a
// behaviour class may override.
COXEditorSerialPortEditFrame::COXEditorSerialPortEditFrame(wxWindow* parent, wxWindowID id,
                                                           const wxString& title,
                                                           const wxPoint& pos, const wxSize& size,
                                                           long style)
    : wxFrame(parent, id, wxGetTranslation(title), pos, size, style) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(PhysicalLayerBox(), 0, wxALL | wxEXPAND, 5);
  top->Add(PortConfigurationBox(), 0, wxALL | wxEXPAND, 5);

  m_upload = new wxButton(this, wxID_ANY, _("Upload"));
  top->Add(m_upload, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);

  FinishLayout(this, top);

  Bind(wxEVT_CLOSE_WINDOW, &COXEditorSerialPortEditFrame::OnClose, this);
  m_upload->Bind(wxEVT_BUTTON, &COXEditorSerialPortEditFrame::OnUpload, this);
}

wxSizer* COXEditorSerialPortEditFrame::PhysicalLayerBox() {
  auto* layer = new wxStaticBoxSizer(wxHORIZONTAL, this, _("Physical Layer"));
  wxStaticBox* layerBox = layer->GetStaticBox();
  // wxRB_GROUP on the first button makes the three buttons one group, so checking one unchecks the
  // others.
  m_rs232 =
      new wxRadioButton(layerBox, wxID_ANY, "RS232", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
  m_rs422 = new wxRadioButton(layerBox, wxID_ANY, "RS422");
  m_rs485 = new wxRadioButton(layerBox, wxID_ANY, "RS485");
  layer->Add(m_rs232, 1, wxALL, 5);
  layer->Add(m_rs422, 1, wxALL, 5);
  layer->Add(m_rs485, 1, wxALL, 5);
  return layer;
}

wxSizer* COXEditorSerialPortEditFrame::PortConfigurationBox() {
  auto* config = new wxStaticBoxSizer(wxVERTICAL, this, _("Port Configuration"));
  wxStaticBox* box = config->GetStaticBox();
  // Five rows of two columns: each setting's label is added just before its control, so the pairs
  // stay on one row.
  auto* grid = new wxFlexGridSizer(5, 2, 0, 0);
  auto* speedLabel = new wxStaticText(box, wxID_ANY, _("Speed (bps)"));
  m_speed = new wxTextCtrl(box, wxID_ANY, wxEmptyString);
  grid->Add(speedLabel, 0, wxALL | wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL, 5);
  grid->Add(m_speed, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);

  auto* dataLabel = new wxStaticText(box, wxID_ANY, _("Data bits"));
  const wxString dataItems[] = {_("5 data bits"), _("6 data bits"), _("7 data bits"),
                                _("8 data bits")};
  // The item order is the mapping: position 0 to 3 means 5 to 8 data bits, the +5 in Form and -5
  // in ShowForm.
  m_dataBits = new wxChoice(box, wxID_ANY, wxDefaultPosition, wxDefaultSize, 4, dataItems);
  m_dataBits->SetSelection(0);
  grid->Add(dataLabel, 0, wxALL | wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL, 5);
  grid->Add(m_dataBits, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);

  auto* stopLabel = new wxStaticText(box, wxID_ANY, _("Stop bits"));
  const wxString stopItems[] = {_("1 stop bit"), _("1.5/2 stop bits")};
  // Position 0 is stop-bits code 1 and position 1 is code 2, which covers both 1.5 and 2 stop
  // bits.
  m_stopBits = new wxChoice(box, wxID_ANY, wxDefaultPosition, wxDefaultSize, 2, stopItems);
  m_stopBits->SetSelection(0);
  grid->Add(stopLabel, 0, wxALL | wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL, 5);
  grid->Add(m_stopBits, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);

  auto* parityLabel = new wxStaticText(box, wxID_ANY, _("Parity bits"));
  const wxString parityItems[] = {_("No Parity"), _("Odd Parity"), _("Even Parity"),
                                  _("'0' parity"), _("'1' parity")};
  // Each position is the parity code itself, from 0 for no parity to 4 for '1' parity.
  m_parity = new wxChoice(box, wxID_ANY, wxDefaultPosition, wxDefaultSize, 5, parityItems);
  m_parity->SetSelection(0);
  grid->Add(parityLabel, 0, wxALL | wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL, 5);
  grid->Add(m_parity, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);

  auto* interLabel = new wxStaticText(box, wxID_ANY, _("Inter-character time"));
  m_interCharacterTime = new wxTextCtrl(box, wxID_ANY, wxEmptyString);
  grid->Add(interLabel, 0, wxALL | wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL, 5);
  grid->Add(m_interCharacterTime, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);

  config->Add(grid, 0, wxALIGN_CENTER_HORIZONTAL);
  return config;
}

namespace {

// The failures' texts are the group's (SerialPortGroup).  A failed read is
// an error, its connect failure too.
const OutcomeMessages kRead = {wxTRANSLATE("Error"), MessageIcon::Error, MessageIcon::Error};
const OutcomeMessages kWrite =
    UploadMessages({wxTRANSLATE("Parameters for serial port have been uploaded in the Ostrix"),
                    wxTRANSLATE("Parameters upload"), MessageIcon::Information});

// Compares by content, since the read's warnings arrive as std::string copies of the rule texts.
bool Said(const std::vector<std::string>& warnings, const char* text) {
  return std::find(warnings.begin(), warnings.end(), text) != warnings.end();
}

Message Warning(const char* text) { return {text, wxTRANSLATE("Warning"), MessageIcon::Warning}; }

}  // namespace

SerialPortSettings CSerialPortEditorFrame::Form() const {
  SerialPortSettings s;
  s.port = Element();
  // RS422 gives 1 and RS485 gives 2. Anything else, including RS232, gives 0.
  s.physicalLayer = m_rs422->GetValue() ? 1 : m_rs485->GetValue() ? 2 : 0;
  // A text over 255 characters reads as a value out of every range and is
  // repaired like any other bad value.  The divisor always follows from the
  // speed shown.
  s.speed = ReadNumberBox(m_speed);
  // For example, "8 data bits" sits at position 3, so 3 + 5 gives 8.
  s.dataBits = m_dataBits->GetSelection() + 5;
  s.stopBits = m_stopBits->GetSelection() + 1;
  s.parity = m_parity->GetSelection();
  s.interCharacterTime = ReadNumberBox(m_interCharacterTime);
  return s;
}

void CSerialPortEditorFrame::ShowForm(const SerialPortSettings& s,
                                      const SerialPortReadWarnings& warnings) {
  wxRadioButton* const layers[] = {m_rs232, m_rs422, m_rs485};
  // Indexes the array directly, so physicalLayer must be 0, 1 or 2, as Form produces.
  layers[s.physicalLayer]->SetValue(true);
  ShowNumber(m_speed, s.speed);
  // Each unknown value is announced before its default is selected; the
  // other controls are filled all the same.
  if (warnings.dataBits) ShowEditorMessage(this, Warning(kUnknownDataBitsText));
  // Reverses Form's offset: 8 data bits selects position 3. For an unknown value, s already holds
  // the default that the warning announced.
  m_dataBits->SetSelection(static_cast<int>(s.dataBits - 5));
  if (warnings.stopBits) ShowEditorMessage(this, Warning(kUnknownStopBitsText));
  m_stopBits->SetSelection(static_cast<int>(s.stopBits - 1));
  if (warnings.parity) ShowEditorMessage(this, Warning(kUnknownParityText));
  m_parity->SetSelection(static_cast<int>(s.parity));
  ShowNumber(m_interCharacterTime, s.interCharacterTime);
}

// When ShowOutcome reports a failed read it returns false, and the controls keep what they showed
// before.
void CSerialPortEditorFrame::Read() {
  SerialPortSettings s;
  std::vector<std::string> said;
  if (!ShowOutcome(this, ReadGroup<SerialPortGroup>(Box(), Element(), s, said), kRead)) return;
  SerialPortReadWarnings warnings;
  // Each flag is set when the read's list contains that rule's text. Any other warning texts are
  // ignored here.
  warnings.dataBits = Said(said, kUnknownDataBitsText);
  warnings.stopBits = Said(said, kUnknownStopBitsText);
  warnings.parity = Said(said, kUnknownParityText);
  ShowForm(s, warnings);
}

// Takes the values exactly as typed and selected. CheckSerialPort either names a refusal or
// repairs s in place, adding one warning text per repair.
void CSerialPortEditorFrame::Upload() {
  SerialPortSettings s = Form();
  std::vector<const char*> warnings;
  if (const char* refused = CheckSerialPort(s, warnings)) {  // no choice gives one
    ShowEditorMessage(this, {refused, wxTRANSLATE("Error"), MessageIcon::Error});
    return;
  }
  // Each repair is announced, then shown in its box.
  for (const char* warning : warnings) {
    ShowEditorMessage(this, Warning(warning));
    // Only the two text boxes are redisplayed, because the choices can only hold listed positions.
    // The box then shows the value that is about to be written.
    if (warning == kInvalidSpeedText) ShowNumber(m_speed, s.speed);
    if (warning == kInvalidInterCharacterText)
      ShowNumber(m_interCharacterTime, s.interCharacterTime);
  }
  // Writes s after any repairs, so the box receives what the controls now show.
  ShowOutcome(this, WriteGroup<SerialPortGroup>(Box(), s), kWrite);
}

}  // namespace ostrix
