#include "editors/ump_endpoint_editor.h"

#include <cstring>
#include <string>

#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include "editors/editor_common.h"
#include "editors/midi_device_editor.h"
#include "protocol/transport.h"
#include "ui/message_box.h"
#include "ui/window_layout.h"
#include "ui/wx_text.h"

namespace ostrix {

// A name that does not fit is refused rather than cut, so that the box never
// gets a name other than the one the user sees.
const char* const kUmpNameTooLong =
    "LX60 endpoint name is too long.\nIt must fit in 32 bytes once encoded in UTF-8 (accented "
    "and other non-ASCII characters take 2 to 4 bytes each).";

wxString UmpRecordFromName(const wxString& name, UMPParameters& p, const NameAsRead& nameRead) {
  p = UMPParameters{};
  std::string bytes;
  if (!nameRead.Unchanged(name, bytes)) bytes = Utf8(name);
  if (bytes.size() > kEndpointNameMax) return kUmpNameTooLong;
  std::memcpy(p.endpointName, bytes.data(), bytes.size());
  return wxString();
}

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

CLX60EditorFrame::CLX60EditorFrame(wxWindow* parent) : COXEditorLX60EditFrame(parent) {}

void CLX60EditorFrame::ReadFromBox(uint32_t address, int element, unsigned replyTime) {
  endpoint_ = element;
  address_ = address;
  replyTime_ = replyTime;
  UMPParameters record;

  const std::optional<int> result =
      UdpExchange(this,
                  [&](int socket) {
                    return ReadUMPParameters(socket, endpoint_, record, address_, replyTime_);
                  },
                  {"An error occured while retrieving LX60 parameters."});
  if (result != 0) return;
  const wxString name = NameFromNarrow(record.endpointName);
  m_name->ChangeValue(name);
  nameRead_ = NameAsRead(record.endpointName, name);
}

void CLX60EditorFrame::OnClose(wxCloseEvent& event) { HideOnClose(this, event); }

void CLX60EditorFrame::OnUpload(wxCommandEvent&) {
  if (endpoint_ == -1) return;  // nothing loaded yet
  UMPParameters record;
  const wxString refused = UmpRecordFromName(m_name->GetValue(), record, nameRead_);
  if (!refused.empty()) {
    ShowMessage(refused, "Error", MessageIcon::Error, this);
    return;
  }
  UdpExchange(
      this,
      [&](int socket) {
        return WriteUMPParameters(socket, endpoint_, record, address_, replyTime_);
      },
      {"An error occured while uploading UMP parameters.",
       "LX60 parameters have been uploaded.\nNew values will be taken into acount after reset"});
}

}  // namespace ostrix
