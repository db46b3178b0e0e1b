#include "editors/io_cpu_editor.h"

#include <wx/button.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "protocol/tcp_commands.h"
#include "ui/wx_text.h"

namespace ostrix {

COXEditorIOCPUEditFrame::COXEditorIOCPUEditFrame(wxWindow* parent, wxWindowID id,
                                                 const wxString& title, const wxPoint& pos,
                                                 const wxSize& size, long style)
    : wxFrame(parent, id, title, pos, size, style) {
  auto* top = new wxBoxSizer(wxVERTICAL);

  auto* readback = new wxStaticBoxSizer(wxVERTICAL, this, "Protocol for automatic readback");
  wxStaticBox* box = readback->GetStaticBox();

  auto* radios = new wxBoxSizer(wxHORIZONTAL);
  m_tcp = new wxRadioButton(box, wxID_ANY, "TCP", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
  m_udp = new wxRadioButton(box, wxID_ANY, "UDP");
  radios->Add(m_tcp, 0, wxALL, 5);
  radios->Add(m_udp, 0, wxALL, 5);
  readback->Add(radios, 0, wxALL, 0);

  auto* grid = new wxFlexGridSizer(0, 2, 0, 0);
  auto* addressLabel = new wxStaticText(box, wxID_ANY, "Destination IP address for UDP");
  m_destinationAddress = new wxTextCtrl(box, wxID_ANY, wxEmptyString);
  m_destinationAddress->SetMaxLength(20);
  m_destinationAddress->SetMinSize(wxSize(125, -1));
  auto* portLabel = new wxStaticText(box, wxID_ANY, "Destination port for UDP");
  m_destinationPort = new wxTextCtrl(box, wxID_ANY, wxEmptyString);
  m_destinationPort->SetMaxLength(5);
  m_destinationPort->SetMaxSize(wxSize(60, -1));
  grid->Add(addressLabel, 0, wxALL | wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL, 5);
  grid->Add(m_destinationAddress, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
  grid->Add(portLabel, 0, wxALL | wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL, 5);
  grid->Add(m_destinationPort, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
  readback->Add(grid, 0, wxALL, 0);
  top->Add(readback, 0, wxALL | wxEXPAND, 5);

  m_upload = new wxButton(this, wxID_ANY, "Upload");
  top->Add(m_upload, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);

  FinishLayout(this, top);

  Bind(wxEVT_CLOSE_WINDOW, &COXEditorIOCPUEditFrame::OnClose, this);
  m_upload->Bind(wxEVT_BUTTON, &COXEditorIOCPUEditFrame::OnUpload, this);
}

const Message kIOCPUReadFailed = {
    "An error occured while reading I/O CPU parameters from the Ostrix", "Communication error",
    MessageIcon::Warning};
const Message kIOCPUInvalidAddress = {"Invalid value for destination IP address", "Error",
                                      MessageIcon::Error};
const Message kIOCPUWriteFailed = {"An error occured while uploading I/O CPU parameters",
                                   "Communication error", MessageIcon::Warning};
const Message kIOCPUUploaded = {"Parameters for I/O CPU have been uploaded in the Ostrix",
                                "Parameters upload", MessageIcon::Information};

uint16_t IOCPUPortOfNumber(int number) {
  return static_cast<uint16_t>(static_cast<unsigned>(number) & 0xFFFFu);
}

CIOCPUEditorFrame::CIOCPUEditorFrame(wxWindow* parent) : COXEditorIOCPUEditFrame(parent) {}

void CIOCPUEditorFrame::ReadFromBox(uint32_t address, unsigned replyTime) {
  link_ = {address, replyTime};
  bool udpReadback = false;
  uint32_t destination = 0;
  uint16_t port = 0;
  const bool read = ReadExchange(
      this, link_,
      [&](int socket, int timeout) {
        return ostrix::ReadIOCPUParameters(socket, udpReadback, destination, port, timeout);
      },
      kIOCPUReadFailed);
  if (!read) return;
  if (udpReadback)
    m_udp->SetValue(true);
  else
    m_tcp->SetValue(true);
  ShowAddress(m_destinationAddress, destination);
  ShowNumber(m_destinationPort, port);
}

void CIOCPUEditorFrame::OnClose(wxCloseEvent& event) { HideOnClose(this, event); }

void CIOCPUEditorFrame::OnUpload(wxCommandEvent&) {
  const uint16_t port = IOCPUPortOfNumber(ostrix::ReadNumberBox(m_destinationPort));
  const bool udpReadback = !m_tcp->GetValue();
  uint32_t destination = 0;
  if (!ReadAddressIn(m_destinationAddress, destination)) {
    ShowEditorMessage(this, kIOCPUInvalidAddress);
    return;
  }
  const int result = UploadExchange(this, link_, [&](int socket) {
    return ostrix::WriteIOCPUParameters(socket, udpReadback, destination, port);
  });
  ReportUpload(this, result, kIOCPUUploaded, kIOCPUWriteFailed);
}

}  // namespace ostrix
