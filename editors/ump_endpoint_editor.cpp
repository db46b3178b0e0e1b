#include "editors/ump_endpoint_editor.h"

#include <cstring>
#include <string>

#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include "editors/editor_common.h"
#include "editors/midi_device_editor.h"
#include "protocol/parameter_rules.h"
#include "protocol/transport.h"
#include "ui/message_box.h"
#include "ui/window_layout.h"
#include "ui/wx_text.h"

namespace ostrix {

COXEditorLX60EditFrame::COXEditorLX60EditFrame(wxWindow* parent)
    : wxFrame(parent, wxID_ANY, "LX60 Endpoint Configuration", wxDefaultPosition, wxSize(378, 144),
              EditorFrameStyle()) {
  auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
  auto* top = new wxBoxSizer(wxVERTICAL);

  auto* nameBox = new wxStaticBoxSizer(wxVERTICAL, panel, "Endpoint name");
  m_name = new wxTextCtrl(nameBox->GetStaticBox(), wxID_ANY);
  m_name->SetMaxLength(kEndpointNameMax);
  nameBox->Add(m_name, 0, wxEXPAND | wxALL, 5);
  top->Add(nameBox, 0, wxEXPAND | wxALL, 5);

  m_upload = new wxButton(panel, wxID_ANY, "Upload");
  top->Add(m_upload, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);

  FinishWindowLayout(this, panel, top);

  Bind(wxEVT_CLOSE_WINDOW, &COXEditorLX60EditFrame::OnClose, this);
  m_upload->Bind(wxEVT_BUTTON, &COXEditorLX60EditFrame::OnUpload, this);
}

void CLX60EditorFrame::Read() {
  const uint32_t address = BoxAddress();
  const unsigned replyTime = ReplyTime();
  UMPParameters record;
  const std::optional<int> result = UdpExchange(
      this,
      [&](int socket) { return ReadUMPParameters(socket, Element(), record, address, replyTime); },
      {"An error occured while retrieving LX60 parameters."});
  if (result != 0) return;
  UmpEndpointSettings s = UmpEndpointSettingsOfRecord(Element(), record);
  s.name = record.endpointName;  // as received: the window decodes it itself
  const wxString name = NameFromNarrow(s.name.c_str());
  m_name->ChangeValue(name);
  nameRead_ = NameAsRead(s.name.c_str(), name);
}

void CLX60EditorFrame::Upload() {
  UmpEndpointSettings s;
  s.endpoint = Element();
  // A name left as read goes back as the bytes received, else in UTF-8.  A
  // name that does not fit is refused rather than cut, so that the box never
  // gets a name other than the one the user sees.
  if (!nameRead_.Unchanged(m_name->GetValue(), s.name)) s.name = Utf8(m_name->GetValue());
  if (const char* refused = CheckUmpEndpoint(s)) {
    ShowMessage(refused, "Error", MessageIcon::Error, this);
    return;
  }
  const UMPParameters record = UmpEndpointRecordOf(s);
  const uint32_t address = BoxAddress();
  const unsigned replyTime = ReplyTime();
  UdpExchange(
      this,
      [&](int socket) {
        return WriteUMPParameters(socket, s.endpoint, record, address, replyTime);
      },
      {"An error occured while uploading UMP parameters.",
       "LX60 parameters have been uploaded.\nNew values will be taken into acount after reset"});
}

}  // namespace ostrix
