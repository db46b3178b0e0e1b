#include "editors/midi_element_editor.h"

#include "editors/rtp_port_editor.h"
#include "editors/ump_endpoint_editor.h"

#include <optional>

#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "editors/editor_common.h"
#include "ui/message_box.h"
#include "ui/window_layout.h"
#include "ui/wx_text.h"

namespace ostrix {

namespace {

// Characters the remote device's box takes.
constexpr unsigned long kRemoteChars = 24;

// The result of a read whose probe refused the box's firmware (no message
// from the exchange: the editor shows its own).
constexpr int kObsoleteFirmware = 1;

}  // namespace

// --- layout -----------------------------------------------------------------

COXEditorMidiElementEditFrame::COXEditorMidiElementEditFrame(wxWindow* parent,
                                                             const MidiElementEditorKind& kind)
    : wxFrame(parent, wxID_ANY, Translated(kind.title), wxDefaultPosition,
              wxSize(kind.width, kind.height), EditorFrameStyle()),
      m_help(nullptr),
      m_hostPort(nullptr),
      kind_(kind) {
  auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
  auto* top = new wxBoxSizer(wxVERTICAL);

  if (kind.helpText) {
    m_help =
        new wxTextCtrl(panel, wxID_ANY, Translated(kind.helpText), wxDefaultPosition, wxDefaultSize,
                       wxTE_MULTILINE | wxTE_READONLY | wxTE_NO_VSCROLL | wxTE_WORDWRAP);
    m_help->SetForegroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_CAPTIONTEXT));
    m_help->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_APPWORKSPACE));
    top->Add(m_help, 1, wxEXPAND | wxALL, 5);
  }
  top->Add(kind.nameInBox ? NameBox(panel) : LabelledFields(panel), 0, wxEXPAND | wxALL, 5);

  m_upload = new wxButton(panel, wxID_ANY, _("Upload"));
  top->Add(m_upload, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);

  FinishWindowLayout(this, panel, top);

  Bind(wxEVT_CLOSE_WINDOW, &COXEditorMidiElementEditFrame::OnClose, this);
  m_upload->Bind(wxEVT_BUTTON, &COXEditorMidiElementEditFrame::OnUpload, this);
}

// A row per field, its label right-aligned before it: the remote device's
// field (when the kind has one), then the name's.
wxSizer* COXEditorMidiElementEditFrame::LabelledFields(wxWindow* panel) {
  auto* grid = new wxFlexGridSizer(kind_.remoteLabel ? 2 : 1, 2, 0, 0);
  grid->AddGrowableCol(1);
  const int cell = wxALL | wxALIGN_CENTER_VERTICAL;
  auto row = [&](const char* label, unsigned long maxChars) {
    grid->Add(new wxStaticText(panel, wxID_ANY, Translated(label)), 0, cell | wxALIGN_RIGHT, 5);
    auto* field = new wxTextCtrl(panel, wxID_ANY);
    field->SetMaxLength(maxChars);
    grid->Add(field, 1, cell | wxEXPAND, 5);
    return field;
  };
  if (kind_.remoteLabel) m_hostPort = row(kind_.remoteLabel, kRemoteChars);
  m_name = row(kind_.nameLabel, kind_.nameChars);
  return grid;
}

// The name's field alone in a box titled with its label.
wxSizer* COXEditorMidiElementEditFrame::NameBox(wxWindow* panel) {
  auto* box = new wxStaticBoxSizer(wxVERTICAL, panel, Translated(kind_.nameLabel));
  m_name = new wxTextCtrl(box->GetStaticBox(), wxID_ANY);
  m_name->SetMaxLength(kind_.nameChars);
  box->Add(m_name, 0, wxEXPAND | wxALL, 5);
  return box;
}

// --- behaviour --------------------------------------------------------------

template <class Layout>
void MidiElementEditorFrame<Layout>::Read() {
  const MidiElementEditorKind& kind = this->Kind();
  MidiElementForm form;
  form.element = this->Element();
  const Outcome read = kind.read(this->Box(), form);
  OutcomeMessages messages;
  messages.failedIcon = MessageIcon::Error;
  messages.viaUdp = true;
  if (read.cause == Cause::PrecheckFailed) {
    ShowMessage(Translated(read.text.c_str()), Translated(kind.obsoleteCaption), MessageIcon::Error,
                this);
  } else if (!ShowOutcome(this, read, messages)) {
    return;
  }
  if (!read.Ok()) return;
  if (this->m_hostPort) this->m_hostPort->ChangeValue(form.remote);
  const wxString name = kind.nameOfBytes(form.name.c_str());
  this->m_name->ChangeValue(name);
  nameRead_ = NameAsRead(form.name.c_str(), name);
}

template <class Layout>
void MidiElementEditorFrame<Layout>::Upload() {
  const MidiElementEditorKind& kind = this->Kind();
  MidiElementForm form;
  form.element = this->Element();
  // A text the narrow code page cannot hold is no address ("?" is refused).
  if (this->m_hostPort && !NarrowText(this->m_hostPort->GetValue(), form.remote)) form.remote = "?";
  // A name left as read goes back as the bytes received; a name that cannot
  // be sent is refused once everything before it has passed.
  const wxString name = this->m_name->GetValue();
  const bool sendable = nameRead_.Unchanged(name, form.name) || kind.bytesOfName(name, form.name);
  if (!sendable) form.name.clear();
  const char* refused = kind.check(form);
  if (!refused && !sendable) refused = kUnsendableName;
  if (refused) {
    ShowMessage(Translated(refused), _("Error"), MessageIcon::Error, this);
    return;
  }
  OutcomeMessages messages;
  messages.failedIcon = MessageIcon::Error;
  messages.viaUdp = true;
  messages.done = {kind.uploadDone, wxTRANSLATE("Parameters upload"), MessageIcon::Information};
  ShowOutcome(this, kind.write(this->Box(), form), messages);
}

template class MidiElementEditorFrame<COXEditorRTPMIDIEditFrame>;
template class MidiElementEditorFrame<COXEditorLX60EditFrame>;

}  // namespace ostrix
