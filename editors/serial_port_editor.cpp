#include "editors/serial_port_editor.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "protocol/tcp_commands.h"
#include "ui/wx_text.h"

namespace ostrix {

COXEditorSerialPortEditFrame::COXEditorSerialPortEditFrame(wxWindow* parent, wxWindowID id,
                                                           const wxString& title,
                                                           const wxPoint& pos, const wxSize& size,
                                                           long style)
    : wxFrame(parent, id, title, pos, size, style) {
  auto* top = new wxBoxSizer(wxVERTICAL);

  auto* layer = new wxStaticBoxSizer(wxHORIZONTAL, this, "Physical Layer");
  wxStaticBox* layerBox = layer->GetStaticBox();
  m_rs232 =
      new wxRadioButton(layerBox, wxID_ANY, "RS232", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
  m_rs422 = new wxRadioButton(layerBox, wxID_ANY, "RS422");
  m_rs485 = new wxRadioButton(layerBox, wxID_ANY, "RS485");
  layer->Add(m_rs232, 1, wxALL, 5);
  layer->Add(m_rs422, 1, wxALL, 5);
  layer->Add(m_rs485, 1, wxALL, 5);
  top->Add(layer, 0, wxALL | wxEXPAND, 5);

  auto* config = new wxStaticBoxSizer(wxVERTICAL, this, "Port Configuration");
  wxStaticBox* box = config->GetStaticBox();
  auto* grid = new wxFlexGridSizer(5, 2, 0, 0);
  auto* speedLabel = new wxStaticText(box, wxID_ANY, "Speed (bps)");
  m_speed = new wxTextCtrl(box, wxID_ANY, wxEmptyString);
  grid->Add(speedLabel, 0, wxALL | wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL, 5);
  grid->Add(m_speed, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);

  auto* dataLabel = new wxStaticText(box, wxID_ANY, "Data bits");
  const wxString dataItems[] = {"5 data bits", "6 data bits", "7 data bits", "8 data bits"};
  m_dataBits = new wxChoice(box, wxID_ANY, wxDefaultPosition, wxDefaultSize, 4, dataItems);
  m_dataBits->SetSelection(0);
  grid->Add(dataLabel, 0, wxALL | wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL, 5);
  grid->Add(m_dataBits, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);

  auto* stopLabel = new wxStaticText(box, wxID_ANY, "Stop bits");
  const wxString stopItems[] = {"1 stop bit", "1.5/2 stop bits"};
  m_stopBits = new wxChoice(box, wxID_ANY, wxDefaultPosition, wxDefaultSize, 2, stopItems);
  m_stopBits->SetSelection(0);
  grid->Add(stopLabel, 0, wxALL | wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL, 5);
  grid->Add(m_stopBits, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);

  auto* parityLabel = new wxStaticText(box, wxID_ANY, "Parity bits");
  const wxString parityItems[] = {"No Parity", "Odd Parity", "Even Parity", "'0' parity",
                                  "'1' parity"};
  m_parity = new wxChoice(box, wxID_ANY, wxDefaultPosition, wxDefaultSize, 5, parityItems);
  m_parity->SetSelection(0);
  grid->Add(parityLabel, 0, wxALL | wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL, 5);
  grid->Add(m_parity, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);

  auto* interLabel = new wxStaticText(box, wxID_ANY, "Inter-character time");
  m_interCharacterTime = new wxTextCtrl(box, wxID_ANY, wxEmptyString);
  grid->Add(interLabel, 0, wxALL | wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL, 5);
  grid->Add(m_interCharacterTime, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);

  config->Add(grid, 0, wxALIGN_CENTER_HORIZONTAL);
  top->Add(config, 0, wxALL | wxEXPAND, 5);

  m_upload = new wxButton(this, wxID_ANY, "Upload");
  top->Add(m_upload, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);

  FinishLayout(this, top);

  Bind(wxEVT_CLOSE_WINDOW, &COXEditorSerialPortEditFrame::OnClose, this);
  m_upload->Bind(wxEVT_BUTTON, &COXEditorSerialPortEditFrame::OnUpload, this);
}

const Message kSerialPortReadFailed = {"No answer or corrupted answer received from Ostrix",
                                       "Error", MessageIcon::Error};
const Message kSerialPortUnknownDataBits = {
    "Unknown value received from Ostrix for data bits.\nDefault value set to 8 bits", "Warning",
    MessageIcon::Warning};
const Message kSerialPortUnknownStopBits = {
    "Unknown value received from Ostrix for stop bits.\nDefault value set to 1 stopbit", "Warning",
    MessageIcon::Warning};
const Message kSerialPortUnknownParity = {
    "Unknown value received from Ostrix for parity bit.\nDefault value set to no parity", "Warning",
    MessageIcon::Warning};
const Message kSerialPortInvalidSpeed = {
    "Invalid baud rate entered.\nBaud rate will be set to 1200 bauds by default", "Warning",
    MessageIcon::Warning};
const Message kSerialPortInvalidInterCharacter = {
    "Invalid value entered for inter-character timeout.\nValue will be set to 0 by default",
    "Warning", MessageIcon::Warning};
const Message kSerialPortWriteFailed = {"An error occured while uploading serial port parameters",
                                        "Communication error", MessageIcon::Warning};
const Message kSerialPortUploaded = {"Parameters for serial port have been uploaded in the Ostrix",
                                     "Parameters upload", MessageIcon::Information};

unsigned SpeedOfDivisor(uint16_t divisor) { return divisor == 0 ? 1200u : kSerialClock / divisor; }

uint16_t DivisorOfSpeed(int speed) {
  if (speed < 1) speed = 1200;  // callers repair first; never divide by zero
  const unsigned divisor = kSerialClock / static_cast<unsigned>(speed);
  return static_cast<uint16_t>(divisor > 65535u ? 65535u : divisor);
}

RepairedValue RepairSpeed(int speed) {
  if (speed < 1) return {1200, true};
  return {speed, false};
}

RepairedValue RepairInterCharacterTime(int value) {
  if (value < 0 || value > 65535) return {0, true};
  return {value, false};
}

ChoiceOfValue DataBitsChoice(uint8_t dataBits) {
  if (dataBits >= 5 && dataBits <= 8) return {dataBits - 5, false};
  return {3, true};
}

ChoiceOfValue StopBitsChoice(uint8_t stopBits) {
  if (stopBits == 1 || stopBits == 2) return {stopBits - 1, false};
  return {0, true};
}

ChoiceOfValue ParityChoice(uint8_t parity) {
  if (parity <= 4) return {parity, false};
  return {0, true};
}

CSerialPortEditorFrame::CSerialPortEditorFrame(wxWindow* parent)
    : COXEditorSerialPortEditFrame(parent) {}

void CSerialPortEditorFrame::ReadFromBox(uint32_t address, int element, unsigned replyTime) {
  link_ = {address, replyTime};
  port_ = element;
  ostrix::SerialPortParameters parameters;
  const bool read = ReadExchange(
      this, link_,
      [&](int socket, int timeout) {
        return ostrix::ReadSerialPortParameters(socket, port_, parameters, timeout);
      },
      kSerialPortReadFailed, ostrix::MessageIcon::Error);
  if (!read) return;

  switch (parameters.physicalLayer) {
    case 1: m_rs422->SetValue(true); break;
    case 2: m_rs485->SetValue(true); break;
    default: m_rs232->SetValue(true); break;
  }
  ShowNumber(m_speed, SpeedOfDivisor(parameters.baudDivisor));

  // Each unknown value is announced before its default is selected; the
  // other controls are filled all the same.
  const ChoiceOfValue dataBits = DataBitsChoice(parameters.dataBits);
  if (dataBits.unknown) ShowEditorMessage(this, kSerialPortUnknownDataBits);
  m_dataBits->SetSelection(dataBits.position);
  const ChoiceOfValue stopBits = StopBitsChoice(parameters.stopBits);
  if (stopBits.unknown) ShowEditorMessage(this, kSerialPortUnknownStopBits);
  m_stopBits->SetSelection(stopBits.position);
  const ChoiceOfValue parity = ParityChoice(parameters.parity);
  if (parity.unknown) ShowEditorMessage(this, kSerialPortUnknownParity);
  m_parity->SetSelection(parity.position);

  ShowNumber(m_interCharacterTime, parameters.interCharacterTime);
}

void CSerialPortEditorFrame::OnClose(wxCloseEvent& event) { HideOnClose(this, event); }

void CSerialPortEditorFrame::OnUpload(wxCommandEvent&) {
  if (port_ == -1) return;

  ostrix::SerialPortParameters parameters;  // all zeros
  parameters.physicalLayer = m_rs422->GetValue() ? 1 : m_rs485->GetValue() ? 2 : 0;

  // A text over 255 characters reads as a value out of every range and is
  // repaired like any other bad value.
  const RepairedValue speed = RepairSpeed(ostrix::ReadNumberBox(m_speed));
  if (speed.repaired) {
    ShowEditorMessage(this, kSerialPortInvalidSpeed);
    m_speed->ChangeValue("1200");
  }
  parameters.baudDivisor = DivisorOfSpeed(speed.value);
  parameters.dataBits = static_cast<uint8_t>(m_dataBits->GetSelection() + 5);
  parameters.stopBits = static_cast<uint8_t>(m_stopBits->GetSelection() + 1);
  parameters.parity = static_cast<uint8_t>(m_parity->GetSelection());

  const RepairedValue interCharacter =
      RepairInterCharacterTime(ostrix::ReadNumberBox(m_interCharacterTime));
  if (interCharacter.repaired) {
    ShowEditorMessage(this, kSerialPortInvalidInterCharacter);
    m_interCharacterTime->ChangeValue("0");
  }
  parameters.interCharacterTime = static_cast<uint16_t>(interCharacter.value);

  const int result = UploadExchange(this, link_, [&](int socket) {
    return ostrix::WriteSerialPortParameters(socket, port_, parameters);
  });
  ReportUpload(this, result, kSerialPortUploaded, kSerialPortWriteFailed);
}

}  // namespace ostrix
