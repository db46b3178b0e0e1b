#include "editors/serial_device_editor.h"

#include <wx/button.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "protocol/tcp_commands.h"
#include "protocol/wire.h"

namespace ostrix {

COXEditorSerialMasterEditFrame::COXEditorSerialMasterEditFrame(wxWindow* parent, wxWindowID id,
                                                               const wxString& title,
                                                               const wxPoint& pos,
                                                               const wxSize& size, long style)
    : wxFrame(parent, id, title, pos, size, style) {
  auto* top = new wxBoxSizer(wxVERTICAL);

  auto* profiles = new wxStaticBoxSizer(wxVERTICAL, this, "Application profile");
  wxStaticBox* profileBox = profiles->GetStaticBox();
  auto* profileGrid = new wxGridSizer(0, 2, 0, 0);
  const char* labels[kSerialProfileCount] = {"Polled UDP", "Automatic UDP", "Polled TCP",
                                             "Automatic TCP", "Peer to Peer"};
  for (int i = 0; i < kSerialProfileCount; ++i) {
    m_profile[i] = new wxRadioButton(profileBox, wxID_ANY, labels[i], wxDefaultPosition,
                                     wxDefaultSize, i == 0 ? wxRB_GROUP : 0);
    profileGrid->Add(m_profile[i], 0, wxALL, 5);
  }
  profiles->Add(profileGrid, 0, wxEXPAND);
  top->Add(profiles, 0, wxALL | wxEXPAND, 5);

  auto* target = new wxStaticBoxSizer(wxVERTICAL, this,
                                      "Target definition for Automatic and Peer to Peer modes");
  wxStaticBox* targetBox = target->GetStaticBox();
  auto* grid = new wxFlexGridSizer(0, 2, 0, 0);
  auto* targetLabel = new wxStaticText(targetBox, wxID_ANY, "Target IP Address");
  auto* addresses = new wxBoxSizer(wxVERTICAL);
  m_targetAddress = new wxTextCtrl(targetBox, wxID_ANY, wxEmptyString);
  m_targetAddress->SetMaxLength(16);
  m_redundantAddress = new wxTextCtrl(targetBox, wxID_ANY, wxEmptyString);
  m_redundantAddress->SetMaxLength(16);
  addresses->Add(m_targetAddress, 0, wxALL, 5);
  addresses->Add(m_redundantAddress, 0, wxALL, 5);
  auto* portLabel = new wxStaticText(targetBox, wxID_ANY, "Destination port");
  m_destinationPort = new wxTextCtrl(targetBox, wxID_ANY, wxEmptyString);
  m_destinationPort->SetMaxLength(5);
  m_destinationPort->SetMaxSize(wxSize(50, -1));
  grid->Add(targetLabel, 0, wxALL | wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL, 5);
  grid->Add(addresses, 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(portLabel, 0, wxALL | wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL, 5);
  grid->Add(m_destinationPort, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
  target->Add(grid, 0, wxEXPAND);
  top->Add(target, 0, wxALL | wxEXPAND, 5);

  m_upload = new wxButton(this, wxID_ANY, "Upload");
  top->Add(m_upload, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);

  FinishLayout(this, top);

  Bind(wxEVT_CLOSE_WINDOW, &COXEditorSerialMasterEditFrame::OnClose, this);
  m_upload->Bind(wxEVT_BUTTON, &COXEditorSerialMasterEditFrame::OnUpload, this);
}

const Message kSerialMasterReadFailed = {
    "An error occured while reading Serial CPU parameters from the Ostrix", "Communication error",
    MessageIcon::Warning};
const Message kSerialMasterInvalidTarget = {"Invalid value for destination IP address", "Error",
                                            MessageIcon::Error};
const Message kSerialMasterInvalidRedundant = {"Invalid value for redundant destination IP address",
                                               "Error", MessageIcon::Error};
const Message kSerialMasterInvalidPort = {"Invalid value for destination port", "Invalid parameter",
                                          MessageIcon::Error};
const Message kSerialMasterWriteFailed = {"An error occured while uploading Serial CPU parameters",
                                          "Communication error", MessageIcon::Warning};
const Message kSerialMasterUploaded = {"Parameters for Serial CPU have been uploaded in the Ostrix",
                                       "Parameters upload", MessageIcon::Information};

int SerialProfileButton(uint8_t code) { return code < kSerialProfileCount ? code : 0; }

namespace {

uint32_t AddressOfOctets(const uint8_t (&octets)[4]) { return ostrix::GetBE32(octets); }

void OctetsOfAddress(uint32_t address, uint8_t (&octets)[4]) { ostrix::PutBE32(octets, address); }

}  // namespace

CSerialMasterEditorFrame::CSerialMasterEditorFrame(wxWindow* parent)
    : COXEditorSerialMasterEditFrame(parent) {}

void CSerialMasterEditorFrame::ReadFromBox(uint32_t address, unsigned replyTime) {
  link_ = {address, replyTime};
  ostrix::SerialMasterParameters parameters;
  const bool read = ReadExchange(
      this, link_,
      [&](int socket, int timeout) {
        return ostrix::ReadSerialMasterParameters(socket, parameters, timeout);
      },
      kSerialMasterReadFailed);
  if (!read) return;
  m_profile[SerialProfileButton(parameters.profile)]->SetValue(true);
  // A box that answers the short form reports the redundant address as 0.0.0.0.
  ShowAddress(m_targetAddress, AddressOfOctets(parameters.targetAddress));
  ShowAddress(m_redundantAddress, AddressOfOctets(parameters.redundantAddress));
  ShowNumber(m_destinationPort, parameters.targetPort);
}

void CSerialMasterEditorFrame::OnClose(wxCloseEvent& event) { HideOnClose(this, event); }

void CSerialMasterEditorFrame::OnUpload(wxCommandEvent&) {
  ostrix::SerialMasterParameters parameters;  // all zeros
  for (int code = 1; code < kSerialProfileCount; ++code)
    if (m_profile[code]->GetValue()) parameters.profile = static_cast<uint8_t>(code);

  uint32_t target = 0, redundant = 0;
  if (!ReadAddressIn(m_targetAddress, target)) {
    ShowEditorMessage(this, kSerialMasterInvalidTarget);
    return;
  }
  if (!ReadAddressIn(m_redundantAddress, redundant)) {
    ShowEditorMessage(this, kSerialMasterInvalidRedundant);
    return;
  }
  int port = 0;
  if (!ReadNumberIn(m_destinationPort, 0, 65535, port)) {
    ShowEditorMessage(this, kSerialMasterInvalidPort);
    return;
  }
  OctetsOfAddress(target, parameters.targetAddress);
  parameters.targetPort = static_cast<uint16_t>(port);
  OctetsOfAddress(redundant, parameters.redundantAddress);

  const int result = UploadExchange(this, link_, [&](int socket) {
    return ostrix::WriteSerialMasterParameters(socket, parameters);
  });
  ReportUpload(this, result, kSerialMasterUploaded, kSerialMasterWriteFailed);
}

}  // namespace ostrix
