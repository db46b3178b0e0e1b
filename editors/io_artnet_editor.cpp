/*
 * Builds the Art-Net editor's window: one framed grid of three labelled number boxes above an
 * Upload button, with close and Upload bound to the virtual handlers that CIOArtNetEditorFrame
 * reaches through EditorFrame. Read fetches IoArtNetGroup from the stored box and fills the boxes
 * only when ShowOutcome reports Ok. Upload reads the boxes, lets CheckIOArtNet refuse the settings
 * before anything is sent, then writes the group and shows the outcome.
 */
#include "editors/io_artnet_editor.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "protocol/model/parameter_rules.h"
#include "ui/wx_text.h"

namespace ostrix {

COXEditorIOArtnetEditFrame::COXEditorIOArtnetEditFrame(wxWindow* parent, wxWindowID id,
                                                       const wxString& title, const wxPoint& pos,
                                                       const wxSize& size, long style)
    : wxFrame(parent, id, wxGetTranslation(title), pos, size, style) {
  auto* top = new wxBoxSizer(wxVERTICAL);

  auto* group = new wxStaticBoxSizer(wxVERTICAL, this, wxEmptyString);
  wxStaticBox* box = group->GetStaticBox();
  auto* grid = new wxFlexGridSizer(3, 2, 0, 0);
  // Each call adds one grid row: the caption right-aligned, then a text box. Both are children of
  // the static box. The new box is stored through the reference, so the member it names is set
  // here.
  auto addRow = [&](const wxString& label, wxTextCtrl*& text) {
    auto* caption = new wxStaticText(box, wxID_ANY, label);
    text = new wxTextCtrl(box, wxID_ANY, wxEmptyString);
    text->SetMaxSize(wxSize(50, -1));
    grid->Add(caption, 0, wxALL | wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL, 5);
    grid->Add(text, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
  };
  addRow(_("DMX Base Channel"), m_baseChannel);
  // Five characters, not three: the toolkit drops a programmatic value
  // longer than the limit, and the box reports its base channel in 16 bits.
  // A value of 1000 or more must show as the box holds it (Upload then
  // refuses it by the range check, not as an empty box).
  m_baseChannel->SetMaxLength(5);
  addRow(_("Universe IN"), m_universeIn);
  addRow(_("Universe OUT"), m_universeOut);
  group->Add(grid, 0, wxALIGN_CENTER_HORIZONTAL);
  top->Add(group, 0, wxALL | wxEXPAND, 5);

  m_upload = new wxButton(this, wxID_ANY, _("Upload"));
  top->Add(m_upload, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);

  FinishLayout(this, top);

  // These bind pointers to virtual members, so the calls reach the overrides: EditorFrame hides
  // the window on close and runs Upload. The layout's own handlers only skip the event.
  Bind(wxEVT_CLOSE_WINDOW, &COXEditorIOArtnetEditFrame::OnClose, this);
  m_upload->Bind(wxEVT_BUTTON, &COXEditorIOArtnetEditFrame::OnUpload, this);
}

namespace {

// The failures' texts are the group's (IoArtNetGroup).
const OutcomeMessages kRead = {};
// A failed exchange shows the defaults. kRead's done text is null, so a successful read shows no
// message, while a successful upload shows this one.
const OutcomeMessages kWrite = UploadMessages(
    {wxTRANSLATE("I/O ArtNet Parameters have been uploaded in the Ostrix.\nNew values will be "
                 "taken into acount after reset"),
     wxTRANSLATE("Parameter upload"), MessageIcon::Information});

}  // namespace

// ReadNumberBox does no range check here; every range is judged by CheckIOArtNet in Upload.
IoArtNetSettings CIOArtNetEditorFrame::Form() const {
  IoArtNetSettings s;
  s.baseChannel = ReadNumberBox(m_baseChannel);
  s.universeIn = ReadNumberBox(m_universeIn);
  s.universeOut = ReadNumberBox(m_universeOut);
  return s;
}

void CIOArtNetEditorFrame::ShowForm(const IoArtNetSettings& s) {
  ShowNumber(m_baseChannel, s.baseChannel);
  ShowNumber(m_universeIn, s.universeIn);
  ShowNumber(m_universeOut, s.universeOut);
}

void CIOArtNetEditorFrame::Read() {
  IoArtNetSettings s;
  std::vector<std::string> warnings;
  // The boxes change only on an Ok outcome. A failed read leaves them as they were, and its
  // message comes from ShowOutcome.
  if (ShowOutcome(this, ReadGroup<IoArtNetGroup>(Box(), 0, s, warnings), kRead)) ShowForm(s);
}

void CIOArtNetEditorFrame::Upload() {
  const IoArtNetSettings s = Form();
  // CheckIOArtNet gives null for accepted settings, or the refusal text, which ShowEditorMessage
  // translates. Nothing reaches the box then.
  if (const char* refused = CheckIOArtNet(s)) {
    ShowEditorMessage(this, {refused, wxTRANSLATE("Parameter error"), MessageIcon::Warning});
    return;
  }
  ShowOutcome(this, WriteGroup<IoArtNetGroup>(Box(), s), kWrite);
}

}  // namespace ostrix
