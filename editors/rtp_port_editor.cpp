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

constexpr unsigned long kFieldChars = 24;

}  // namespace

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

void CRTPMIDIEditorFrame::Read() {
  const uint32_t address = BoxAddress();
  const unsigned replyTime = ReplyTime();
  RTPMIDIParameters record;
  constexpr int kObsoleteFirmware = 1;  // refused before the read: no port count
  const std::optional<int> result =
      UdpExchange(this,
                  [&](int socket) {
                    if (!ProbeRtpFirmware(socket, address, replyTime)) return kObsoleteFirmware;
                    return ReadRTPMIDIParameters(socket, Element(), record, address, replyTime);
                  },
                  {"An error occured while retrieving RUD-AZER Izor parameters."});
  if (result == kObsoleteFirmware) {
    ShowMessage(kObsoleteRtpFirmwareText, "Obsolete RUD-AZER Izor firmware in device",
                MessageIcon::Error, this);
  }
  if (result != 0) return;
  RtpPortSettings s = RtpPortSettingsOfRecord(Element(), record);
  s.sessionName = record.sessionName;  // as received: the window decodes it itself
  m_hostPort->ChangeValue(s.remote);
  const wxString session = NameFromUtf8(s.sessionName.c_str());
  m_sessionName->ChangeValue(session);
  sessionRead_ = NameAsRead(s.sessionName.c_str(), session);
}

void CRTPMIDIEditorFrame::Upload() {
  RtpPortSettings s;
  s.port = Element();
  // A text the narrow code page cannot hold is no address ("?" is refused).
  if (!NarrowText(m_hostPort->GetValue(), s.remote)) s.remote = "?";
  // A name left as read goes back as the bytes received; a name that cannot
  // be sent is refused once the remote has passed.
  const wxString session = m_sessionName->GetValue();
  const bool sendable =
      sessionRead_.Unchanged(session, s.sessionName) || NarrowText(session, s.sessionName);
  if (!sendable) s.sessionName.clear();
  const char* refused = CheckRtpPort(s);
  if (!refused && !sendable) refused = kUnsendableName;
  if (refused) {
    ShowMessage(refused, "Error", MessageIcon::Error, this);
    return;
  }
  const RTPMIDIParameters record = RtpPortRecordOf(s);
  const uint32_t address = BoxAddress();
  const unsigned replyTime = ReplyTime();
  UdpExchange(
      this,
      [&](int socket) {
        return WriteRTPMIDIParameters(socket, s.port, record, address, replyTime);
      },
      {"An error occured while uploading RUD-AZER Izor parameters.",
       "RUD-AZER Izor Parameters have been uploaded.\nNew values will be taken into acount after "
       "reset"});
}

}  // namespace ostrix
