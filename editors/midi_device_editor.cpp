#include "editors/midi_device_editor.h"

#include <cstring>

#include <wx/button.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "editors/editor_common.h"
#include "protocol/transport.h"
#include "protocol/wire.h"
#include "ui/input_rules.h"
#include "ui/message_box.h"
#include "ui/window_layout.h"
#include "ui/wx_text.h"

namespace ostrix {

const MidiPortsEditorKind kTimecodeEditorKind = {
    "LX40 Configuration",
    423,
    {"LTC", "MIDI"},
    true,
    "RTP Node Name",
    {"Invalid value for MIDI control port", "Invalid value for LTC control port",
     "Invalid value for MIDI IN port", "Invalid value for LTC IN port",
     "Invalid value for MIDI OUT port", "Invalid value for LTC OUT port"},
    // The timecode box keeps the MIDI OUT ports in the first two entries.
    {2, 3, 0, 1},
    ReadTimecodeParameters,
    WriteTimecodeParameters,
    "Communication error",
    "No answer or corrupted answer received from the Ostrix",
    true,
    true,
    "An error occured while uploading LX40 parameters.",
    "Parameters for LX40 have been uploaded in the Ostrix",
};

const MidiPortsEditorKind kMidiUdpEditorKind = {
    "LX50 Configuration",
    392,
    {"MIDI 1", "MIDI 2"},
    false,
    "RTP Node Name ",
    {"Invalid value for MIDI 1 control port", "Invalid value for MIDI 2 control port",
     "Invalid value for MIDI IN 1 port", "Invalid value for MIDI IN 2 port",
     "Invalid value for MIDI OUT 1 port", "Invalid value for MIDI OUT 2 port"},
    {0, 1, 2, 3},
    ReadMIDIParameters,
    WriteMIDIParameters,
    "System error",
    "An error occured while retrieving MIDI parameters",
    false,
    false,
    "An error occured while uploading MIDI parameters.",
    "Parameters for LX50 have been uploaded in the Ostrix",
};

const char* const kUnsendableName =
    "The name contains characters that can not be sent to the Ostrix";

bool NarrowText(const wxString& text, std::string& bytes) {
  bytes = Narrow(text);
  return !bytes.empty() || text.empty();
}

namespace {

// Last resort: every byte is a character.
wxString NameFromLatin1(const char* bytes, const wxString& decoded) {
  return decoded.empty() ? wxString(bytes, wxConvISO8859_1) : decoded;
}

}  // namespace

wxString NameFromNarrow(const char* bytes) {
  wxString name = FromNarrow(bytes);
  return NameFromLatin1(bytes, name.empty() ? FromUtf8(bytes) : name);
}

wxString NameFromUtf8(const char* bytes) {
  wxString name = FromUtf8(bytes);
  return NameFromLatin1(bytes, name.empty() ? FromNarrow(bytes) : name);
}

namespace {

constexpr int kPortWidth = 60;
constexpr int kWideWidth = 150;
constexpr unsigned long kPortChars = 5;
constexpr unsigned long kWideChars = 16;

void AddressToBytes(uint32_t address, uint8_t (&bytes)[4]) { PutBE32(bytes, address); }
uint32_t AddressFromBytes(const uint8_t (&bytes)[4]) { return GetBE32(bytes); }

bool ValidPort(int value) { return value >= 0 && value <= 65535; }

// Data ports the box expects with profiles 1 and 2, from the base port.
uint16_t FirstDataPort(uint32_t address) {
  return static_cast<uint16_t>(DeviceUdpPort(address, true) + 1);
}
uint16_t SecondDataPort(uint32_t address) {
  return static_cast<uint16_t>(DeviceUdpPort(address, true) + 3);
}

wxString Decimal(unsigned value) { return wxString::Format("%u", value); }

// The second column's control port is not carried: the box derives it as
// the first control port + 2 and keeps ports as 16-bit numbers, so the sum
// wraps as it does in the box (65534 gives 0, 65535 gives 1).  Showing 65536
// or 65537 would show a port that exists nowhere.
uint16_t SecondControlPort(uint16_t first) { return static_cast<uint16_t>(first + 2u); }

}  // namespace

MidiPortsForm MidiPortsFormFromRecord(const MidiPortsEditorKind& kind, const UDPMIDIParameters& p) {
  MidiPortsForm form;
  form.profile = p.profile == kProfilePeerToPeer  ? kProfilePeerToPeer
                 : p.profile == kProfileSimpleUdp ? kProfileSimpleUdp
                                                  : kProfileStandard;
  form.fullMtc = p.entry[0].flag != 0;
  form.controlPort[0] = Decimal(p.controlPort);
  form.controlPort[1] = Decimal(SecondControlPort(p.controlPort));
  for (int column = 0; column < 2; ++column) {
    form.midiIn[column] = Decimal(p.entry[kind.entryOfGroup[column]].port);
    form.midiOut[column] = Decimal(p.entry[kind.entryOfGroup[2 + column]].port);
  }
  form.target = AddressString(AddressFromBytes(p.targetAddress));
  form.redundant = AddressString(AddressFromBytes(p.redundantAddress));
  char name[sizeof p.name + 1] = {};
  std::memcpy(name, p.name, sizeof p.name);  // terminated even if the record is not
  form.name = NameFromNarrow(name);
  form.nameRead = NameAsRead(name, form.name);
  return form;
}

wxString MidiPortsRecordFromForm(const MidiPortsEditorKind& kind, const MidiPortsForm& form,
                                 UDPMIDIParameters& p) {
  p = UDPMIDIParameters{};
  p.profile = form.profile;
  p.entry[0].flag = kind.hasFullMtcCheckBox && form.fullMtc ? 1 : 0;

  uint32_t address = 0;
  std::string text;
  if (!NarrowText(form.target, text) || !ReadAddress(text, address)) {
    return "Invalid value for IP address";
  }
  AddressToBytes(address, p.targetAddress);
  if (!NarrowText(form.redundant, text) || !ReadAddress(text, address)) {
    return "Invalid value for redundant IP address";
  }
  AddressToBytes(address, p.redundantAddress);

  const wxString* texts[6] = {&form.controlPort[0], &form.controlPort[1], &form.midiIn[0],
                              &form.midiIn[1],      &form.midiOut[0],     &form.midiOut[1]};
  int ports[6];
  for (int i = 0; i < 6; ++i) {
    // The second control port (i == 1) is derived by the box and not sent,
    // and its box cannot be edited: it never stops an upload.
    if (i == 1) continue;
    ports[i] = ReadNumberText(*texts[i]);
    if (!ValidPort(ports[i])) return kind.portMessage[i];
  }
  p.controlPort = static_cast<uint16_t>(ports[0]);
  for (int group = 0; group < 4; ++group) {
    p.entry[kind.entryOfGroup[group]].port = static_cast<uint16_t>(ports[2 + group]);
  }

  // The box's name datagram carries at most 16 characters; a longer name
  // would be refused only after the configuration had been written, leaving
  // the box half updated, so it is refused here before anything is sent.
  std::string name;
  if (!form.nameRead.Unchanged(form.name, name) && !NarrowText(form.name, name)) {
    return kUnsendableName;
  }
  if (name.size() > kNodeNameMax) return "RUD-AZER izor name is too long";
  std::memcpy(p.name, name.data(), name.size());
  return wxString();
}

bool CorrectProfilePorts(const MidiPortsEditorKind& kind, uint32_t boxAddress,
                         UDPMIDIParameters& p) {
  if (p.profile != 1 && p.profile != 2) return false;
  const uint16_t first = FirstDataPort(boxAddress), second = SecondDataPort(boxAddress);
  UDPMIDIEntry& out1 = p.entry[kind.entryOfGroup[2]];
  UDPMIDIEntry& out2 = p.entry[kind.entryOfGroup[3]];
  if (out1.port == first && out2.port == second) return false;
  p.entry[kind.entryOfGroup[0]].port = first;
  p.entry[kind.entryOfGroup[1]].port = second;
  out1.port = first;
  out2.port = second;
  return true;
}

// --- layout -----------------------------------------------------------------

COXEditorMidiPortsEditFrame::COXEditorMidiPortsEditFrame(wxWindow* parent,
                                                         const MidiPortsEditorKind& kind)
    : wxFrame(parent, wxID_ANY, kind.title, wxDefaultPosition, wxSize(348, kind.height),
              EditorFrameStyle()),
      m_fullMtc(nullptr),
      kind_(kind) {
  auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
  auto* top = new wxBoxSizer(wxVERTICAL);

  auto* profileBox = new wxStaticBoxSizer(wxVERTICAL, panel, "Application Profile");
  wxWindow* pb = profileBox->GetStaticBox();
  auto* profileGrid = new wxGridSizer(0, 2, 0, 0);
  m_profilePeer = new wxRadioButton(pb, wxID_ANY, "Ostrix Peer to Peer", wxDefaultPosition,
                                    wxDefaultSize, wxRB_GROUP);
  m_profileStandard = new wxRadioButton(pb, wxID_ANY, "Standard RUD-AZER Izor");
  m_profileSimple = new wxRadioButton(pb, wxID_ANY, "SimpleUDP");
  m_profilePeer->SetValue(true);
  for (wxRadioButton* r : {m_profilePeer, m_profileStandard, m_profileSimple}) {
    profileGrid->Add(r, 0, wxALL, 5);
  }
  profileBox->Add(profileGrid, 0, wxEXPAND);
  top->Add(profileBox, 0, wxEXPAND | wxALL, 5);

  auto* rtpBox = new wxStaticBoxSizer(wxVERTICAL, panel, "RTP Configuration");
  wxWindow* rb = rtpBox->GetStaticBox();
  auto* grid = new wxFlexGridSizer(4, 3, 0, 0);
  auto label = [rb](const wxString& text) { return new wxStaticText(rb, wxID_ANY, text); };
  auto textBox = [rb](int width, unsigned long maxChars) {
    auto* box = new wxTextCtrl(rb, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(width, -1));
    box->SetMaxLength(maxChars);
    return box;
  };
  const int cell = wxALL | wxALIGN_CENTER_VERTICAL;
  grid->Add(label(wxEmptyString), 0, cell, 5);
  grid->Add(label(kind.columnHeader[0]), 0, cell | wxALIGN_CENTER_HORIZONTAL, 5);
  grid->Add(label(kind.columnHeader[1]), 0, cell | wxALIGN_CENTER_HORIZONTAL, 5);
  auto row = [&](const char* text, wxTextCtrl*(&boxes)[2]) {
    grid->Add(label(text), 0, cell | wxALIGN_RIGHT, 5);
    for (auto& box : boxes) {
      box = textBox(kPortWidth, kPortChars);
      grid->Add(box, 0, cell, 5);
    }
  };
  row("Control Port", m_controlPort);
  row("MIDI IN", m_midiIn);
  row("MIDI OUT", m_midiOut);
  m_controlPort[0]->Disable();
  m_controlPort[1]->Disable();
  rtpBox->Add(grid, 0, wxALIGN_CENTER_HORIZONTAL);

  auto* targetRow = new wxBoxSizer(wxHORIZONTAL);
  targetRow->Add(label("Target IP Address"), 0, cell, 5);
  auto* targetColumn = new wxBoxSizer(wxVERTICAL);
  m_target = textBox(kWideWidth, kWideChars);
  m_redundant = textBox(kWideWidth, kWideChars);
  targetColumn->Add(m_target, 0, wxALL, 5);
  targetColumn->Add(m_redundant, 0, wxALL, 5);
  targetRow->Add(targetColumn, 0, wxALIGN_CENTER_VERTICAL);
  rtpBox->Add(targetRow, 0, wxALIGN_CENTER_HORIZONTAL);

  if (kind.hasFullMtcCheckBox) {
    m_fullMtc = new wxCheckBox(rb, wxID_ANY, "Full MTC message (SYSEX) for LTC input");
    rtpBox->Add(m_fullMtc, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
  }

  auto* nameRow = new wxBoxSizer(wxHORIZONTAL);
  nameRow->Add(label(kind.nameLabel), 0, cell, 5);
  m_name = textBox(kWideWidth, kWideChars);
  nameRow->Add(m_name, 0, cell, 5);
  rtpBox->Add(nameRow, 0, wxALIGN_CENTER_HORIZONTAL);
  top->Add(rtpBox, 0, wxEXPAND | wxALL, 5);

  m_upload = new wxButton(panel, wxID_ANY, "Upload");
  top->Add(m_upload, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);

  FinishWindowLayout(this, panel, top);

  Bind(wxEVT_CLOSE_WINDOW, &COXEditorMidiPortsEditFrame::OnClose, this);
  for (wxRadioButton* r : {m_profilePeer, m_profileStandard, m_profileSimple}) {
    r->Bind(wxEVT_RADIOBUTTON, &COXEditorMidiPortsEditFrame::OnProfileSelected, this);
  }
  m_upload->Bind(wxEVT_BUTTON, &COXEditorMidiPortsEditFrame::OnUpload, this);
}

// --- behaviour --------------------------------------------------------------

MidiPortsForm MidiPortsEditor::ReadForm() const {
  const COXEditorMidiPortsEditFrame& w = window_;
  MidiPortsForm form;
  form.profile = w.m_profilePeer->GetValue()     ? kProfilePeerToPeer
                 : w.m_profileSimple->GetValue() ? kProfileSimpleUdp
                                                 : kProfileStandard;
  form.fullMtc = w.m_fullMtc && w.m_fullMtc->GetValue();
  form.target = w.m_target->GetValue();
  form.redundant = w.m_redundant->GetValue();
  for (int column = 0; column < 2; ++column) {
    form.controlPort[column] = w.m_controlPort[column]->GetValue();
    form.midiIn[column] = w.m_midiIn[column]->GetValue();
    form.midiOut[column] = w.m_midiOut[column]->GetValue();
  }
  form.name = w.m_name->GetValue();
  form.nameRead = nameRead_;
  return form;
}

void MidiPortsEditor::ShowForm(const MidiPortsForm& form) {
  COXEditorMidiPortsEditFrame& w = window_;
  // SetValue on a radio button sends no click event, so OnProfileSelected
  // does not run here.
  (form.profile == kProfilePeerToPeer  ? w.m_profilePeer
   : form.profile == kProfileSimpleUdp ? w.m_profileSimple
                                       : w.m_profileStandard)
      ->SetValue(true);
  if (w.m_fullMtc) w.m_fullMtc->SetValue(form.fullMtc);
  for (int column = 0; column < 2; ++column) {
    w.m_controlPort[column]->ChangeValue(form.controlPort[column]);
    w.m_midiIn[column]->ChangeValue(form.midiIn[column]);
    w.m_midiOut[column]->ChangeValue(form.midiOut[column]);
  }
  w.m_target->ChangeValue(form.target);
  w.m_redundant->ChangeValue(form.redundant);
  // The box sends at most 16 characters; a longer name is shown cut to what
  // the box holds rather than not at all, which is what a text box does with
  // a text over its length limit.
  w.m_name->ChangeValue(form.name.Left(kWideChars));
  nameRead_ = form.nameRead;
}

void MidiPortsEditor::ReadFromBox(uint32_t address, unsigned replyTime) {
  const MidiPortsEditorKind& kind = window_.Kind();
  UDPMIDIParameters record;
  address_ = address;
  replyTime_ = replyTime;
  loaded_ = true;

  const std::optional<int> result = UdpExchange(
      &window_, [&](int socket) { return kind.read(socket, record, address_, replyTime_, true); },
      {kind.readFailure, nullptr, kind.loadSocketTitle});
  if (!result || (*result != 0 && !kind.fillAfterReadFailure)) return;
  if (kind.checkProfilePorts && CorrectProfilePorts(kind, address_, record)) {
    ShowMessage(
        "The MIDI Data ports returned by the Ostrix are not valid for the current configuration "
        "profile.\r\nThis may occur if you just changed the Ostrix IP address.\r\n\r\nThe Editor "
        "has corrected them automatically but you have to click on 'Upload' button to confirm "
        "the change.",
        "Configuration error", MessageIcon::Warning, &window_);
  }
  ShowForm(MidiPortsFormFromRecord(kind, record));
}

void MidiPortsEditor::ProfileSelected() {
  COXEditorMidiPortsEditFrame& w = window_;
  const unsigned base = DeviceUdpPort(address_, true);
  w.m_controlPort[0]->ChangeValue(Decimal(base));
  w.m_controlPort[1]->ChangeValue(Decimal(SecondControlPort(static_cast<uint16_t>(base))));
  if (!w.m_profileStandard->GetValue()) return;
  w.m_midiIn[0]->ChangeValue(Decimal(base + 1));
  w.m_midiOut[0]->ChangeValue(Decimal(base + 1));
  w.m_midiIn[1]->ChangeValue(Decimal(base + 3));
  w.m_midiOut[1]->ChangeValue(Decimal(base + 3));
}

void MidiPortsEditor::Upload() {
  const MidiPortsEditorKind& kind = window_.Kind();
  // Before the first opening there is no box to send to.
  if (!loaded_) return;
  UDPMIDIParameters record;
  const wxString refused = MidiPortsRecordFromForm(kind, ReadForm(), record);
  if (!refused.empty()) {
    ShowMessage(refused, "Error", MessageIcon::Error, &window_);
    return;
  }
  UdpExchange(&window_,
              [&](int socket) { return kind.write(socket, record, address_, replyTime_, true); },
              {kind.uploadFailure, kind.uploadDone});
}

}  // namespace ostrix
