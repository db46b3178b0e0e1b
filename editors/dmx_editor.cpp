/*
 * Builds the DMX editor's window and moves a box's DMX settings between it and the box.
 * COXEditorDMXEditFrame lays out three protocol radio buttons, two Art-Net universe fields and an
 * Upload button, and binds the close and upload events to its virtual handlers. CDMXEditorFrame
 * reads the DmxGroup from the box into the controls. On upload it collects the controls, runs
 * CheckDmx, and writes the group only if no refusal text comes back. Both results go through
 * ShowOutcome with the read or write message set.
 */
#include "editors/dmx_editor.h"

#include <wx/button.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "protocol/model/parameter_rules.h"
#include "ui/wx_text.h"

namespace ostrix {

COXEditorDMXEditFrame::COXEditorDMXEditFrame(wxWindow* parent, wxWindowID id, const wxString& title,
                                             const wxPoint& pos, const wxSize& size, long style)
    : wxFrame(parent, id, wxGetTranslation(title), pos, size, style) {
  auto* top = new wxBoxSizer(wxVERTICAL);

  auto* protocolSizer = new wxStaticBoxSizer(wxHORIZONTAL, this, _("Protocol"));
  wxStaticBox* protocolBox = protocolSizer->GetStaticBox();
  // wxRB_GROUP on the first button starts a group, so the three buttons exclude each other.
  m_protocolOstrix = new wxRadioButton(protocolBox, wxID_ANY, "Ostrix", wxDefaultPosition,
                                       wxDefaultSize, wxRB_GROUP);
  m_protocolArtNet = new wxRadioButton(protocolBox, wxID_ANY, "Art-Net");
  m_protocolModbus = new wxRadioButton(protocolBox, wxID_ANY, "Modbus");
  protocolSizer->Add(m_protocolOstrix, 1, wxALL, 5);
  protocolSizer->Add(m_protocolArtNet, 1, wxALL, 5);
  protocolSizer->Add(m_protocolModbus, 1, wxALL, 5);
  top->Add(protocolSizer, 0, wxALL | wxEXPAND, 5);

  auto* artNetSizer = new wxStaticBoxSizer(wxVERTICAL, this, _("Art-Net configuration"));
  wxStaticBox* artNetBox = artNetSizer->GetStaticBox();
  // Two columns, each label right-aligned beside its field.
  auto* grid = new wxFlexGridSizer(2, 2, 0, 0);
  auto* inLabel = new wxStaticText(artNetBox, wxID_ANY, _("Universe IN"));
  m_universeIn = new wxTextCtrl(artNetBox, wxID_ANY, wxEmptyString);
  m_universeIn->SetMaxSize(wxSize(50, -1));
  auto* outLabel = new wxStaticText(artNetBox, wxID_ANY, _("Universe OUT"));
  m_universeOut = new wxTextCtrl(artNetBox, wxID_ANY, wxEmptyString);
  m_universeOut->SetMaxSize(wxSize(50, -1));
  grid->Add(inLabel, 0, wxALL | wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL, 5);
  grid->Add(m_universeIn, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
  grid->Add(outLabel, 0, wxALL | wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL, 5);
  grid->Add(m_universeOut, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
  artNetSizer->Add(grid, 0, wxALIGN_CENTER_HORIZONTAL);
  top->Add(artNetSizer, 0, wxALL | wxEXPAND, 5);

  m_upload = new wxButton(this, wxID_ANY, _("Upload"));
  top->Add(m_upload, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);

  FinishLayout(this, top);

  // The events are bound through pointers to virtual members, so a subclass's overrides receive
  // them.
  Bind(wxEVT_CLOSE_WINDOW, &COXEditorDMXEditFrame::OnClose, this);
  m_upload->Bind(wxEVT_BUTTON, &COXEditorDMXEditFrame::OnUpload, this);
}

namespace {

// The failures' texts are the group's (DmxGroup).
const OutcomeMessages kRead = {};
// wxTRANSLATE only marks these texts for the catalog; Translated looks them up when the message is
// shown.
const OutcomeMessages kWrite = UploadMessages(
    {wxTRANSLATE("DMX Parameters have been uploaded in the Ostrix.\nNew values will be taken "
                 "into acount after reset"),
     wxTRANSLATE("Parameter upload"), MessageIcon::Information});

}  // namespace

DmxSettings CDMXEditorFrame::Form() const {
  DmxSettings s;
  // Art-Net when no button is selected.
  s.protocol = m_protocolModbus->GetValue()   ? 2
               : m_protocolArtNet->GetValue() ? 1
               : m_protocolOstrix->GetValue() ? 0
                                              : 1;
  s.universeIn = ReadNumberBox(m_universeIn);
  s.universeOut = ReadNumberBox(m_universeOut);
  return s;
}

void CDMXEditorFrame::ShowForm(const DmxSettings& s) {
  wxRadioButton* const buttons[] = {m_protocolOstrix, m_protocolArtNet, m_protocolModbus};
  // s.protocol indexes the three buttons directly, so it must be 0, 1 or 2.
  buttons[s.protocol]->SetValue(true);
  ShowNumber(m_universeIn, s.universeIn);
  ShowNumber(m_universeOut, s.universeOut);
}

void CDMXEditorFrame::Read() {
  DmxSettings s;
  std::vector<std::string> warnings;
  // The form changes only on a successful read. After a failed read, ShowOutcome reports it and
  // the controls stay as they were.
  if (ShowOutcome(this, ReadGroup<DmxGroup>(Box(), 0, s, warnings), kRead)) ShowForm(s);
}

void CDMXEditorFrame::Upload() {
  const DmxSettings s = Form();
  // CheckDmx returns a refusal text or null, and nothing is written while it refuses.
  if (const char* refused = CheckDmx(s)) {
    ShowEditorMessage(this, {refused, wxTRANSLATE("Parameter error"), MessageIcon::Warning});
    return;
  }
  ShowOutcome(this, WriteGroup<DmxGroup>(Box(), s), kWrite);
}

}  // namespace ostrix
