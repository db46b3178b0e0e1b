#include "editors/dmx_editor.h"

#include <wx/button.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "protocol/tcp_commands.h"
#include "ui/wx_text.h"

namespace ostrix {

COXEditorDMXEditFrame::COXEditorDMXEditFrame(wxWindow* parent, wxWindowID id, const wxString& title,
                                             const wxPoint& pos, const wxSize& size, long style)
    : wxFrame(parent, id, title, pos, size, style) {
  auto* top = new wxBoxSizer(wxVERTICAL);

  auto* protocolSizer = new wxStaticBoxSizer(wxHORIZONTAL, this, "Protocol");
  wxStaticBox* protocolBox = protocolSizer->GetStaticBox();
  m_protocolOstrix = new wxRadioButton(protocolBox, wxID_ANY, "Ostrix", wxDefaultPosition,
                                       wxDefaultSize, wxRB_GROUP);
  m_protocolArtNet = new wxRadioButton(protocolBox, wxID_ANY, "Art-Net");
  m_protocolModbus = new wxRadioButton(protocolBox, wxID_ANY, "Modbus");
  protocolSizer->Add(m_protocolOstrix, 1, wxALL, 5);
  protocolSizer->Add(m_protocolArtNet, 1, wxALL, 5);
  protocolSizer->Add(m_protocolModbus, 1, wxALL, 5);
  top->Add(protocolSizer, 0, wxALL | wxEXPAND, 5);

  auto* artNetSizer = new wxStaticBoxSizer(wxVERTICAL, this, "Art-Net configuration");
  wxStaticBox* artNetBox = artNetSizer->GetStaticBox();
  auto* grid = new wxFlexGridSizer(2, 2, 0, 0);
  auto* inLabel = new wxStaticText(artNetBox, wxID_ANY, "Universe IN");
  m_universeIn = new wxTextCtrl(artNetBox, wxID_ANY, wxEmptyString);
  m_universeIn->SetMaxSize(wxSize(50, -1));
  auto* outLabel = new wxStaticText(artNetBox, wxID_ANY, "Universe OUT");
  m_universeOut = new wxTextCtrl(artNetBox, wxID_ANY, wxEmptyString);
  m_universeOut->SetMaxSize(wxSize(50, -1));
  grid->Add(inLabel, 0, wxALL | wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL, 5);
  grid->Add(m_universeIn, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
  grid->Add(outLabel, 0, wxALL | wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL, 5);
  grid->Add(m_universeOut, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
  artNetSizer->Add(grid, 0, wxALIGN_CENTER_HORIZONTAL);
  top->Add(artNetSizer, 0, wxALL | wxEXPAND, 5);

  m_upload = new wxButton(this, wxID_ANY, "Upload");
  top->Add(m_upload, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);

  FinishLayout(this, top);

  Bind(wxEVT_CLOSE_WINDOW, &COXEditorDMXEditFrame::OnClose, this);
  m_upload->Bind(wxEVT_BUTTON, &COXEditorDMXEditFrame::OnUpload, this);
}

const Message kDMXReadFailed = {"An error occured while reading DMX parameters from the Ostrix",
                                "Communication error", MessageIcon::Warning};
const Message kDMXInvalidParameter = {"Invalid DMX parameter\nPlease check entered values",
                                      "Parameter error", MessageIcon::Warning};
const Message kDMXWriteFailed = {"An error occured while uploading parameters into the Ostrix",
                                 "Communication error", MessageIcon::Warning};
const Message kDMXUploaded = {
    "DMX Parameters have been uploaded in the Ostrix.\nNew values will be taken into acount "
    "after reset",
    "Parameter upload", MessageIcon::Information};

DMXProtocolButton DMXButtonOfCode(uint8_t code) {
  if (code == 0) return DMXProtocolButton::Ostrix;
  if (code == 2) return DMXProtocolButton::Modbus;
  return DMXProtocolButton::ArtNet;
}

int DMXCodeOfSelection(bool ostrix, bool artNet, bool modbus) {
  if (modbus) return 2;
  if (artNet) return 1;
  if (ostrix) return 0;
  return 1;
}

bool DMXUniversesValid(int universeIn, int universeOut) {
  return universeIn >= 0 && universeIn <= 255 && universeOut >= 0 && universeOut <= 255;
}

CDMXEditorFrame::CDMXEditorFrame(wxWindow* parent) : COXEditorDMXEditFrame(parent) {}

void CDMXEditorFrame::ReadFromBox(uint32_t address, unsigned replyTime) {
  link_ = {address, replyTime};
  uint8_t protocol = 0, universeIn = 0, universeOut = 0;
  const bool read = ReadExchange(
      this, link_,
      [&](int socket, int timeout) {
        return ostrix::ReadDMXParameters(socket, protocol, universeIn, universeOut, timeout);
      },
      kDMXReadFailed);
  if (!read) return;
  switch (DMXButtonOfCode(protocol)) {
    case DMXProtocolButton::Ostrix: m_protocolOstrix->SetValue(true); break;
    case DMXProtocolButton::ArtNet: m_protocolArtNet->SetValue(true); break;
    case DMXProtocolButton::Modbus: m_protocolModbus->SetValue(true); break;
  }
  ShowNumber(m_universeIn, universeIn);
  ShowNumber(m_universeOut, universeOut);
}

void CDMXEditorFrame::OnClose(wxCloseEvent& event) { HideOnClose(this, event); }

void CDMXEditorFrame::OnUpload(wxCommandEvent&) {
  const int protocol = DMXCodeOfSelection(
      m_protocolOstrix->GetValue(), m_protocolArtNet->GetValue(), m_protocolModbus->GetValue());
  const int universeOut = ostrix::ReadNumberBox(m_universeOut);
  const int universeIn = ostrix::ReadNumberBox(m_universeIn);
  if (!DMXUniversesValid(universeIn, universeOut)) {
    ShowEditorMessage(this, kDMXInvalidParameter);
    return;
  }
  const int result = UploadExchange(
      this, link_,
      [&](int socket) {
        return ostrix::WriteDMXParameters(socket, protocol, universeIn, universeOut);
      },
      PauseAfterWrite::OnlyOnSuccess);
  ReportUpload(this, result, kDMXUploaded, kDMXWriteFailed);
}

}  // namespace ostrix
