#include "editors/rtp_port_editor.h"

#include <cstring>
#include <string>

#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "editors/editor_common.h"
#include "editors/midi_device_editor.h"
#include "protocol/parameter_rules.h"
#include "protocol/transport.h"
#include "ui/input_rules.h"
#include "ui/message_box.h"
#include "ui/window_layout.h"
#include "ui/wx_text.h"

namespace ostrix {

const char* const kRtpHelpText =
    "Enter the IP address and control port number of remote device to automatically open a "
    "RUD-AZER Izor session at startup.\nFormat to use is IP1.IP2.IP3.IP4:Port\n(E.g : "
    "192.168.0.200:5004)\n\nEnter 0.0.0.0 or clear the edition box to disable session "
    "initiator\nDefaut port number is 5004 if no value is entered for the port.";

namespace {

constexpr int kDefaultRemotePort = 5004;
constexpr size_t kSessionNameLimit = 24;  // names of this many bytes or more are refused
constexpr unsigned long kFieldChars = 24;

}  // namespace

wxString HostPortText(const RTPMIDIParameters& p) {
  if (p.remoteAddress == 0) return wxString();
  return wxString::Format("%s:%d", AddressString(p.remoteAddress), static_cast<int>(p.remotePort));
}

wxString RtpRecordFromTexts(const wxString& hostPort, const wxString& sessionName,
                            RTPMIDIParameters& p, const NameAsRead& sessionRead) {
  p = RTPMIDIParameters{};
  std::string text;
  if (!NarrowText(hostPort, text)) return "Destination IP address is invalid";
  if (text.empty()) {
    p.remoteAddress = 0;
    p.remotePort = kDefaultRemotePort;
  } else {
    const size_t colon = text.find(':');
    const std::string host = colon == std::string::npos ? text : text.substr(0, colon);
    const int port =
        colon == std::string::npos ? kDefaultRemotePort : ReadNumber(text.substr(colon + 1));
    uint32_t address = 0;
    // 0.0.0.0 is accepted: no remote device.
    if (!ReadAddress(host, address)) return "Destination IP address is invalid";
    if (port < 0 || port > 65535) return "Destination port is invalid";
    p.remoteAddress = address;
    p.remotePort = static_cast<uint16_t>(port);
  }
  std::string name;
  if (!sessionRead.Unchanged(sessionName, name) && !NarrowText(sessionName, name)) {
    return kUnsendableName;
  }
  if (name.size() >= kSessionNameLimit) return "RUD-AZER Izor endpoint name is too long";
  std::memcpy(p.sessionName, name.data(), name.size());
  return wxString();
}

COXEditorRTPMIDIEditFrame::COXEditorRTPMIDIEditFrame(wxWindow* parent)
    : wxFrame(parent, wxID_ANY, "RUD-AZER Izor Configuration", wxDefaultPosition, wxSize(402, 285),
              EditorFrameStyle()) {
  auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
  auto* top = new wxBoxSizer(wxVERTICAL);

  m_help = new wxTextCtrl(panel, wxID_ANY, kRtpHelpText, wxDefaultPosition, wxDefaultSize,
                          wxTE_MULTILINE | wxTE_READONLY | wxTE_NO_VSCROLL | wxTE_WORDWRAP);
  m_help->SetForegroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_CAPTIONTEXT));
  m_help->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_APPWORKSPACE));
  top->Add(m_help, 1, wxEXPAND | wxALL, 5);

  auto* grid = new wxFlexGridSizer(2, 2, 0, 0);
  grid->AddGrowableCol(1);
  const int cell = wxALL | wxALIGN_CENTER_VERTICAL;
  grid->Add(new wxStaticText(panel, wxID_ANY, "Host/Port"), 0, cell | wxALIGN_RIGHT, 5);
  m_hostPort = new wxTextCtrl(panel, wxID_ANY);
  m_hostPort->SetMaxLength(kFieldChars);
  grid->Add(m_hostPort, 1, cell | wxEXPAND, 5);
  grid->Add(new wxStaticText(panel, wxID_ANY, "Bonjour / Session name"), 0, cell | wxALIGN_RIGHT,
            5);
  m_sessionName = new wxTextCtrl(panel, wxID_ANY);
  m_sessionName->SetMaxLength(kFieldChars);
  grid->Add(m_sessionName, 1, cell | wxEXPAND, 5);
  top->Add(grid, 0, wxEXPAND | wxALL, 5);

  m_upload = new wxButton(panel, wxID_ANY, "Upload");
  top->Add(m_upload, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);

  FinishWindowLayout(this, panel, top);

  Bind(wxEVT_CLOSE_WINDOW, &COXEditorRTPMIDIEditFrame::OnClose, this);
  m_upload->Bind(wxEVT_BUTTON, &COXEditorRTPMIDIEditFrame::OnUpload, this);
}

CRTPMIDIEditorFrame::CRTPMIDIEditorFrame(wxWindow* parent) : COXEditorRTPMIDIEditFrame(parent) {}

void CRTPMIDIEditorFrame::ReadFromBox(uint32_t address, int element, unsigned replyTime) {
  address_ = address;
  port_ = element;
  replyTime_ = replyTime;
  RTPMIDIParameters record;

  constexpr int kObsoleteFirmware = 1;  // refused before the read: no port count
  const std::optional<int> result =
      UdpExchange(this,
                  [&](int socket) {
                    if (!ProbeRtpFirmware(socket, address_, replyTime_)) return kObsoleteFirmware;
                    return ReadRTPMIDIParameters(socket, port_, record, address_, replyTime_);
                  },
                  {"An error occured while retrieving RUD-AZER Izor parameters."});
  if (result == kObsoleteFirmware) {
    ShowMessage(kObsoleteRtpFirmwareText, "Obsolete RUD-AZER Izor firmware in device",
                MessageIcon::Error, this);
  }
  if (result != 0) return;
  m_hostPort->ChangeValue(HostPortText(record));
  const wxString session = NameFromUtf8(record.sessionName);
  m_sessionName->ChangeValue(session);
  sessionRead_ = NameAsRead(record.sessionName, session);
}

void CRTPMIDIEditorFrame::OnClose(wxCloseEvent& event) { HideOnClose(this, event); }

void CRTPMIDIEditorFrame::OnUpload(wxCommandEvent&) {
  if (port_ == -1) return;  // nothing loaded yet
  RTPMIDIParameters record;
  const wxString refused =
      RtpRecordFromTexts(m_hostPort->GetValue(), m_sessionName->GetValue(), record, sessionRead_);
  if (!refused.empty()) {
    ShowMessage(refused, "Error", MessageIcon::Error, this);
    return;
  }
  UdpExchange(
      this,
      [&](int socket) {
        return WriteRTPMIDIParameters(socket, port_, record, address_, replyTime_);
      },
      {"An error occured while uploading RUD-AZER Izor parameters.",
       "RUD-AZER Izor Parameters have been uploaded.\nNew values will be taken into acount after "
       "reset"});
}

}  // namespace ostrix
