#include "editors/io_artnet_editor.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "protocol/tcp_commands.h"
#include "ui/wx_text.h"

namespace ostrix {

COXEditorIOArtnetEditFrame::COXEditorIOArtnetEditFrame(wxWindow* parent, wxWindowID id,
                                                       const wxString& title, const wxPoint& pos,
                                                       const wxSize& size, long style)
    : wxFrame(parent, id, title, pos, size, style) {
  auto* top = new wxBoxSizer(wxVERTICAL);

  auto* group = new wxStaticBoxSizer(wxVERTICAL, this, wxEmptyString);
  wxStaticBox* box = group->GetStaticBox();
  auto* grid = new wxFlexGridSizer(3, 2, 0, 0);
  auto addRow = [&](const char* label, wxTextCtrl*& text) {
    auto* caption = new wxStaticText(box, wxID_ANY, label);
    text = new wxTextCtrl(box, wxID_ANY, wxEmptyString);
    text->SetMaxSize(wxSize(50, -1));
    grid->Add(caption, 0, wxALL | wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL, 5);
    grid->Add(text, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
  };
  addRow("DMX Base Channel", m_baseChannel);
  // Five characters, not three: the toolkit drops a programmatic value
  // longer than the limit, and the box reports its base channel in 16 bits.
  // A value of 1000 or more must show as the box holds it (Upload then
  // refuses it by the range check, not as an empty box).
  m_baseChannel->SetMaxLength(5);
  addRow("Universe IN", m_universeIn);
  addRow("Universe OUT", m_universeOut);
  group->Add(grid, 0, wxALIGN_CENTER_HORIZONTAL);
  top->Add(group, 0, wxALL | wxEXPAND, 5);

  m_upload = new wxButton(this, wxID_ANY, "Upload");
  top->Add(m_upload, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);

  FinishLayout(this, top);

  Bind(wxEVT_CLOSE_WINDOW, &COXEditorIOArtnetEditFrame::OnClose, this);
  m_upload->Bind(wxEVT_BUTTON, &COXEditorIOArtnetEditFrame::OnUpload, this);
}

const Message kIOArtNetReadFailed = {
    "An error occured while reading DMX parameters from the Ostrix", "Communication error",
    MessageIcon::Warning};
const Message kIOArtNetInvalidParameter = {"Invalid ArtNet parameter\nPlease check entered values",
                                           "Parameter error", MessageIcon::Warning};
const Message kIOArtNetWriteFailed = {"An error occured while uploading parameters into the Ostrix",
                                      "Communication error", MessageIcon::Warning};
const Message kIOArtNetUploaded = {
    "I/O ArtNet Parameters have been uploaded in the Ostrix.\nNew values will be taken into "
    "acount after reset",
    "Parameter upload", MessageIcon::Information};

bool IOArtNetValuesValid(int baseChannel, int universeIn, int universeOut) {
  return baseChannel >= 1 && baseChannel <= 512 && universeIn >= 0 && universeIn <= 255 &&
         universeOut >= 0 && universeOut <= 255;
}

CIOArtNetEditorFrame::CIOArtNetEditorFrame(wxWindow* parent) : COXEditorIOArtnetEditFrame(parent) {}

void CIOArtNetEditorFrame::ReadFromBox(uint32_t address, unsigned replyTime) {
  link_ = {address, replyTime};
  int baseChannel = 0, universeIn = 0, universeOut = 0;
  const bool read = ReadExchange(
      this, link_,
      [&](int socket, int timeout) {
        return ostrix::ReadIOArtNetParameters(socket, baseChannel, universeIn, universeOut,
                                              timeout);
      },
      kIOArtNetReadFailed);
  if (!read) return;
  ShowNumber(m_baseChannel, baseChannel);
  ShowNumber(m_universeIn, universeIn);
  ShowNumber(m_universeOut, universeOut);
}

void CIOArtNetEditorFrame::OnClose(wxCloseEvent& event) { HideOnClose(this, event); }

void CIOArtNetEditorFrame::OnUpload(wxCommandEvent&) {
  const int baseChannel = ostrix::ReadNumberBox(m_baseChannel);
  const int universeOut = ostrix::ReadNumberBox(m_universeOut);
  const int universeIn = ostrix::ReadNumberBox(m_universeIn);
  if (!IOArtNetValuesValid(baseChannel, universeIn, universeOut)) {
    ShowEditorMessage(this, kIOArtNetInvalidParameter);
    return;
  }
  const int result = UploadExchange(
      this, link_,
      [&](int socket) {
        return ostrix::WriteIOArtNetParameters(socket, baseChannel, universeIn, universeOut);
      },
      PauseAfterWrite::OnlyOnSuccess);
  ReportUpload(this, result, kIOArtNetUploaded, kIOArtNetWriteFailed);
}

}  // namespace ostrix
