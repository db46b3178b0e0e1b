/*
 * Implements the editor shared by two RTP MIDI device kinds, which differ only by the
 * MidiPortsEditorKind data below. The control texts travel in a MidiPortsForm.
 * MidiPortsFormFromRecord turns a received record into texts. MidiPortsSettingsFromForm turns
 * texts back into checked settings, and MidiPortsRecordFromForm then into a record. The layout
 * class builds the controls from the kind. MidiPortsEditorFrame, instantiated for the LTC and MIDI
 * UDP layouts, reads the box into the form, resets the ports on a profile change and uploads the
 * checked settings.
 */
#include "editors/midi_device_editor.h"

#include <cstring>

#include <wx/button.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "editors/editor_common.h"
#include "protocol/model/parameter_rules.h"
#include "protocol/net/transport.h"
#include "protocol/wire/bytes.h"
#include "ui/input_rules.h"
#include "ui/message_box.h"
#include "ui/window_layout.h"
#include "ui/wx_text.h"

namespace ostrix {

// Timecode kind: LTC and MIDI columns, a full MTC check box, and the Timecode device kind. Its
// failed-read caption is "Communication error".
const MidiPortsEditorKind kTimecodeEditorKind = {
    wxTRANSLATE("LX40 Configuration"),
    423,
    {"LTC", "MIDI"},
    true,
    wxTRANSLATE("RTP Node Name"),
    MidiDeviceKind::Timecode,
    wxTRANSLATE("Communication error"),
    true,
    true,
    wxTRANSLATE("Parameters for LX40 have been uploaded in the Ostrix"),
};

// MIDI UDP kind: two MIDI columns, no full MTC check box, and the Midi device kind. Its
// failed-read caption is "System error".
const MidiPortsEditorKind kMidiUdpEditorKind = {
    wxTRANSLATE("LX50 Configuration"),
    392,
    {"MIDI 1", "MIDI 2"},
    false,
    wxTRANSLATE("RTP Node Name "),
    MidiDeviceKind::Midi,
    wxTRANSLATE("System error"),
    false,
    false,
    wxTRANSLATE("Parameters for LX50 have been uploaded in the Ostrix"),
};

// Refusal returned when the node name cannot be narrowed. It is kept untranslated and translated
// where it is shown.
const char* const kUnsendableName =
    wxTRANSLATE("The name contains characters that can not be sent to the Ostrix");

// An empty result counts as failure unless the text itself was empty. An empty text gives true
// with no bytes, while a non-empty text that narrows to nothing gives false.
bool NarrowText(const wxString& text, std::string& bytes) {
  bytes = Narrow(text);
  return !bytes.empty() || text.empty();
}

namespace {

// Last resort: every byte is a character.
wxString NameFromLatin1(const char* bytes, const wxString& decoded) {
  // Reached only when both decodings gave an empty name. An empty byte string still yields an
  // empty name.
  return decoded.empty() ? wxString(bytes, wxConvISO8859_1) : decoded;
}

}  // namespace

// Tries the narrow code page first and UTF-8 second. NameFromUtf8 tries them in the opposite
// order, and both end with Latin-1.
wxString NameFromNarrow(const char* bytes) {
  wxString name = FromNarrow(bytes);
  return NameFromLatin1(bytes, name.empty() ? FromUtf8(bytes) : name);
}

wxString NameFromUtf8(const char* bytes) {
  wxString name = FromUtf8(bytes);
  return NameFromLatin1(bytes, name.empty() ? FromNarrow(bytes) : name);
}

namespace {

// Port boxes are 60 pixels wide and hold five characters, the digits of 65535. Address and name
// boxes are 150 wide and hold 16 characters.
constexpr int kPortWidth = 60;
constexpr int kWideWidth = 150;
constexpr unsigned long kPortChars = 5;
constexpr unsigned long kWideChars = 16;

// An address box's text for the rules; a text the narrow code page cannot
// hold is no address ("?" is refused as one).
std::string AddressOfText(const wxString& text) {
  std::string bytes;
  return NarrowText(text, bytes) ? bytes : std::string("?");
}

// The name as the box sent it, up to its terminator.
std::string NameBytes(const char (&name)[32]) { return std::string(name, strnlen(name, 32)); }

// Unsigned decimal text, for example 5004 gives "5004".
wxString Decimal(unsigned value) { return wxString::Format("%u", value); }

// The second column's control port is not carried: the box derives it as
// the first control port + 2 and keeps ports as 16-bit numbers, so the sum
// wraps as it does in the box (65534 gives 0, 65535 gives 1).  Showing 65536
// or 65537 would show a port that exists nowhere.
uint16_t SecondControlPort(uint16_t first) { return static_cast<uint16_t>(first + 2u); }

}  // namespace

// The settings come from MidiDeviceSettingsOfRecord. Its name is then replaced by the raw bytes,
// so decoding happens once, below. Every number becomes text for the form.
MidiPortsForm MidiPortsFormFromRecord(const MidiPortsEditorKind& kind, const UDPMIDIParameters& p) {
  MidiDeviceSettings s = MidiDeviceSettingsOfRecord(kind.device, p);
  s.nodeName = NameBytes(p.name);  // as received: the window decodes it itself
  MidiPortsForm form;
  form.profile = static_cast<uint8_t>(s.profile);
  form.fullMtc = s.fullMtc;
  form.controlPort[0] = Decimal(static_cast<unsigned>(s.controlPort));
  // The second column's port is derived, not read: a first port of 5004 shows 5006 beside it.
  form.controlPort[1] = Decimal(SecondControlPort(static_cast<uint16_t>(s.controlPort)));
  for (int column = 0; column < 2; ++column) {
    form.midiIn[column] = Decimal(static_cast<unsigned>(s.midiIn[column]));
    form.midiOut[column] = Decimal(static_cast<unsigned>(s.midiOut[column]));
  }
  form.target = s.target;
  form.redundant = s.redundantTarget;
  form.name = NameFromNarrow(s.nodeName.c_str());
  // nameRead keeps the received bytes with the name decoded from them. An untouched name can then
  // go back byte for byte.
  form.nameRead = NameAsRead(s.nodeName.c_str(), form.name);
  return form;
}

// `p` is written only when the form is accepted. The result is empty on success, otherwise the
// untranslated refusal.
wxString MidiPortsRecordFromForm(const MidiPortsEditorKind& kind, const MidiPortsForm& form,
                                 UDPMIDIParameters& p) {
  MidiDeviceSettings s;
  const wxString refused = MidiPortsSettingsFromForm(kind, form, s);
  if (refused.empty()) p = MidiDeviceRecordOf(kind.device, s);
  return refused;
}

wxString MidiPortsSettingsFromForm(const MidiPortsEditorKind& kind, const MidiPortsForm& form,
                                   MidiDeviceSettings& s) {
  // Resets every field, so nothing from the caller's earlier settings survives into the check.
  s = MidiDeviceSettings{};
  s.profile = form.profile;
  // A kind without the check box never sends full MTC, whatever the form holds.
  s.fullMtc = kind.hasFullMtcCheckBox && form.fullMtc;
  s.target = AddressOfText(form.target);
  s.redundantTarget = AddressOfText(form.redundant);
  // The second column's control port is derived by the box and not sent,
  // and its box cannot be edited: its text is not read.
  s.controlPort = ReadNumberText(form.controlPort[0]);
  for (int column = 0; column < 2; ++column) {
    s.midiIn[column] = ReadNumberText(form.midiIn[column]);
    s.midiOut[column] = ReadNumberText(form.midiOut[column]);
  }
  // A name left as read goes back as the bytes received; a name that cannot
  // be sent is refused once everything before it has passed.
  const bool sendable =
      form.nameRead.Unchanged(form.name, s.nodeName) || NarrowText(form.name, s.nodeName);
  // Whatever the failed comparison or narrowing left in nodeName is dropped, so CheckMidiDevice
  // judges the other fields against an empty name.
  if (!sendable) s.nodeName.clear();
  if (const char* refused = CheckMidiDevice(kind.device, s)) return refused;
  if (!sendable) return kUnsendableName;
  return wxString();
}

// --- layout -----------------------------------------------------------------

COXEditorMidiPortsEditFrame::COXEditorMidiPortsEditFrame(wxWindow* parent,
                                                         const MidiPortsEditorKind& kind)
    : wxFrame(parent, wxID_ANY, Translated(kind.title), wxDefaultPosition, wxSize(348, kind.height),
              EditorFrameStyle()),
      m_fullMtc(nullptr),
      kind_(kind) {
  // The controls sit on a panel with tab traversal, so Tab moves between the boxes. The static
  // boxes hang from that panel.
  auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(ProfileBox(panel), 0, wxEXPAND | wxALL, 5);
  top->Add(RtpBox(panel), 0, wxEXPAND | wxALL, 5);

  m_upload = new wxButton(panel, wxID_ANY, _("Upload"));
  top->Add(m_upload, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);

  FinishWindowLayout(this, panel, top);

  Bind(wxEVT_CLOSE_WINDOW, &COXEditorMidiPortsEditFrame::OnClose, this);
  // All three profile buttons share one handler, which resets the port boxes.
  for (wxRadioButton* r : {m_profilePeer, m_profileStandard, m_profileSimple}) {
    r->Bind(wxEVT_RADIOBUTTON, &COXEditorMidiPortsEditFrame::OnProfileSelected, this);
  }
  m_upload->Bind(wxEVT_BUTTON, &COXEditorMidiPortsEditFrame::OnUpload, this);
}

// The three application profiles, two to a row.
wxSizer* COXEditorMidiPortsEditFrame::ProfileBox(wxWindow* panel) {
  auto* profileBox = new wxStaticBoxSizer(wxVERTICAL, panel, _("Application Profile"));
  wxWindow* pb = profileBox->GetStaticBox();
  auto* profileGrid = new wxGridSizer(0, 2, 0, 0);
  m_profilePeer = new wxRadioButton(pb, wxID_ANY, _("Ostrix Peer to Peer"), wxDefaultPosition,
                                    wxDefaultSize, wxRB_GROUP);
  m_profileStandard = new wxRadioButton(pb, wxID_ANY, _("Standard RUD-AZER Izor"));
  m_profileSimple = new wxRadioButton(pb, wxID_ANY, "SimpleUDP");
  // Peer to peer is ticked until a read shows the box's own profile.
  m_profilePeer->SetValue(true);
  for (wxRadioButton* r : {m_profilePeer, m_profileStandard, m_profileSimple}) {
    profileGrid->Add(r, 0, wxALL, 5);
  }
  profileBox->Add(profileGrid, 0, wxEXPAND);
  return profileBox;
}

// The two port columns, the target addresses, the full MTC check box (when
// the kind has one) and the node name.
wxSizer* COXEditorMidiPortsEditFrame::RtpBox(wxWindow* panel) {
  auto* rtpBox = new wxStaticBoxSizer(wxVERTICAL, panel, _("RTP Configuration"));
  wxWindow* rb = rtpBox->GetStaticBox();
  // Four rows of three: a header row (empty corner, then the kind's two column headers), then
  // label and two port boxes for each of the three port rows.
  auto* grid = new wxFlexGridSizer(4, 3, 0, 0);
  auto label = [rb](const wxString& text) { return new wxStaticText(rb, wxID_ANY, text); };
  auto textBox = [rb](int width, unsigned long maxChars) {
    auto* box = new wxTextCtrl(rb, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(width, -1));
    box->SetMaxLength(maxChars);
    return box;
  };
  const int cell = wxALL | wxALIGN_CENTER_VERTICAL;
  grid->Add(label(wxEmptyString), 0, cell, 5);
  grid->Add(label(kind_.columnHeader[0]), 0, cell | wxALIGN_CENTER_HORIZONTAL, 5);
  grid->Add(label(kind_.columnHeader[1]), 0, cell | wxALIGN_CENTER_HORIZONTAL, 5);
  // Each row fills the member array through its reference, one box per column.
  auto row = [&](const wxString& text, wxTextCtrl*(&boxes)[2]) {
    grid->Add(label(text), 0, cell | wxALIGN_RIGHT, 5);
    for (auto& box : boxes) {
      box = textBox(kPortWidth, kPortChars);
      grid->Add(box, 0, cell, 5);
    }
  };
  row(_("Control Port"), m_controlPort);
  row(_("MIDI IN"), m_midiIn);
  row(_("MIDI OUT"), m_midiOut);
  // Neither control port can be edited. The first is set by reads and profile changes, and the
  // second is always derived from it.
  m_controlPort[0]->Disable();
  m_controlPort[1]->Disable();
  rtpBox->Add(grid, 0, wxALIGN_CENTER_HORIZONTAL);

  auto* targetRow = new wxBoxSizer(wxHORIZONTAL);
  targetRow->Add(label(_("Target IP Address")), 0, cell, 5);
  auto* targetColumn = new wxBoxSizer(wxVERTICAL);
  m_target = textBox(kWideWidth, kWideChars);
  m_redundant = textBox(kWideWidth, kWideChars);
  targetColumn->Add(m_target, 0, wxALL, 5);
  targetColumn->Add(m_redundant, 0, wxALL, 5);
  targetRow->Add(targetColumn, 0, wxALIGN_CENTER_VERTICAL);
  rtpBox->Add(targetRow, 0, wxALIGN_CENTER_HORIZONTAL);

  // Without the check box m_fullMtc stays null, and ReadForm and ShowForm test it before use.
  if (kind_.hasFullMtcCheckBox) {
    m_fullMtc = new wxCheckBox(rb, wxID_ANY, _("Full MTC message (SYSEX) for LTC input"));
    rtpBox->Add(m_fullMtc, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
  }

  auto* nameRow = new wxBoxSizer(wxHORIZONTAL);
  nameRow->Add(label(Translated(kind_.nameLabel)), 0, cell, 5);
  m_name = textBox(kWideWidth, kWideChars);
  nameRow->Add(m_name, 0, cell, 5);
  rtpBox->Add(nameRow, 0, wxALIGN_CENTER_HORIZONTAL);
  return rtpBox;
}

// --- behaviour --------------------------------------------------------------

template <class Layout>
MidiPortsForm MidiPortsEditorFrame<Layout>::ReadForm() const {
  MidiPortsForm form;
  // Peer wins, then Simple; anything else reads as Standard.
  form.profile = this->m_profilePeer->GetValue()     ? kProfilePeerToPeer
                 : this->m_profileSimple->GetValue() ? kProfileSimpleUdp
                                                     : kProfileStandard;
  form.fullMtc = this->m_fullMtc && this->m_fullMtc->GetValue();
  form.target = this->m_target->GetValue();
  form.redundant = this->m_redundant->GetValue();
  for (int column = 0; column < 2; ++column) {
    form.controlPort[column] = this->m_controlPort[column]->GetValue();
    form.midiIn[column] = this->m_midiIn[column]->GetValue();
    form.midiOut[column] = this->m_midiOut[column]->GetValue();
  }
  form.name = this->m_name->GetValue();
  // The name pair from the last ShowForm goes along, so an untouched name compares as unchanged.
  form.nameRead = nameRead_;
  return form;
}

template <class Layout>
void MidiPortsEditorFrame<Layout>::ShowForm(const MidiPortsForm& form) {
  // SetValue on a radio button sends no click event, so OnProfileSelected
  // does not run here.
  (form.profile == kProfilePeerToPeer  ? this->m_profilePeer
   : form.profile == kProfileSimpleUdp ? this->m_profileSimple
                                       : this->m_profileStandard)
      ->SetValue(true);
  if (this->m_fullMtc) this->m_fullMtc->SetValue(form.fullMtc);
  for (int column = 0; column < 2; ++column) {
    this->m_controlPort[column]->ChangeValue(form.controlPort[column]);
    this->m_midiIn[column]->ChangeValue(form.midiIn[column]);
    this->m_midiOut[column]->ChangeValue(form.midiOut[column]);
  }
  this->m_target->ChangeValue(form.target);
  this->m_redundant->ChangeValue(form.redundant);
  // The box sends at most 16 characters; a longer name is shown cut to what
  // the box holds rather than not at all, which is what a text box does with
  // a text over its length limit.
  this->m_name->ChangeValue(form.name.Left(kWideChars));
  // Stored for the next ReadForm, so the name's comparison refers to this reading.
  nameRead_ = form.nameRead;
}

template <class Layout>
void MidiPortsEditorFrame<Layout>::Read() {
  const MidiPortsEditorKind& kind = this->Kind();
  UDPMIDIParameters record;
  // The kind's device goes into the link, so one group serves both kinds.
  const Outcome read = ReadGroup<MidiDeviceGroup>(this->Box(kind.device), 0, record);
  OutcomeMessages messages;
  messages.failedIcon = MessageIcon::Error;
  messages.socketCaption = kind.loadSocketTitle;
  messages.viaUdp = true;
  ShowOutcome(this, read, messages);
  // A missing connection never fills the form. After another failure, only kinds that fill after a
  // failed read go on, with whatever the record then holds.
  if (read.cause == Cause::NotConnected || (!read.Ok() && !kind.fillAfterReadFailure)) return;
  // For kinds that check profile ports, a true answer from the correction shows a warning first,
  // and the form then shows the record after CorrectTimecodeProfilePorts.
  if (kind.checkProfilePorts && CorrectTimecodeProfilePorts(record)) {
    ShowMessage(Translated(kTimecodePortsCorrectedText), _("Configuration error"),
                MessageIcon::Warning, this);
  }
  ShowForm(MidiPortsFormFromRecord(kind, record));
}

template <class Layout>
void MidiPortsEditorFrame<Layout>::OnProfileSelected(wxCommandEvent&) {
  // Starting from base B, the control ports become B and B+2. Only the Standard profile also sets
  // MIDI IN and OUT: B+1 in the first column and B+3 in the second. The other profiles leave those
  // boxes as they are.
  const unsigned base = kMidiBasePort;
  this->m_controlPort[0]->ChangeValue(Decimal(base));
  this->m_controlPort[1]->ChangeValue(Decimal(SecondControlPort(static_cast<uint16_t>(base))));
  if (!this->m_profileStandard->GetValue()) return;
  this->m_midiIn[0]->ChangeValue(Decimal(base + 1));
  this->m_midiOut[0]->ChangeValue(Decimal(base + 1));
  this->m_midiIn[1]->ChangeValue(Decimal(base + 3));
  this->m_midiOut[1]->ChangeValue(Decimal(base + 3));
}

template <class Layout>
void MidiPortsEditorFrame<Layout>::Upload() {
  // Before the first opening no box is stored, so nothing is sent.
  if (!this->Opened()) return;
  const MidiPortsEditorKind& kind = this->Kind();
  MidiDeviceSettings s;
  const wxString refused = MidiPortsSettingsFromForm(kind, ReadForm(), s);
  if (!refused.empty()) {
    // Refusals come back untranslated from the checks and are translated only here, for display.
    ShowMessage(wxGetTranslation(refused), _("Error"), MessageIcon::Error, this);
    return;
  }
  OutcomeMessages messages;
  messages.failedIcon = MessageIcon::Error;
  messages.viaUdp = true;
  // Success shows the kind's own done text under "Parameters upload".
  messages.done = {kind.uploadDone, wxTRANSLATE("Parameters upload"), MessageIcon::Information};
  ShowOutcome(this, WriteGroup<MidiDeviceGroup>(this->Box(kind.device), s), messages);
}

// The template's members are defined in this file, so both editors' versions are instantiated here
// for the other files to link against.
template class MidiPortsEditorFrame<COXEditorLTCEditFrame>;
template class MidiPortsEditorFrame<COXEditorMIDIUDPEditFrame>;

}  // namespace ostrix
