// The editor of a MIDI-family box's settings (MidiDeviceSettings), shared by
// the timecode (LTC) box and the MIDI/UDP box: two port columns with a
// control port and MIDI IN / MIDI OUT data ports each, the application
// profile, the target addresses and the RTP node name.  What differs between
// the two boxes is data (MidiPortsEditorKind); the layout and the behaviour
// are written once here, and the MIDI/UDP box's window is the thin class
// CMIDIUDPEditorFrame below.
#pragma once

#include <cstdint>
#include <string>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/radiobut.h>
#include <wx/string.h>
#include <wx/textctrl.h>

#include "editors/editor_frame.h"
#include "protocol/commands/udp_commands.h"
#include "protocol/model/parameters.h"

class wxSizer;

namespace ostrix {

// Profile codes of the configuration datagram.
constexpr uint8_t kProfilePeerToPeer = 0;
constexpr uint8_t kProfileStandard = 1;
constexpr uint8_t kProfileSimpleUdp = 3;

// Everything that tells the two editors apart.  Both read and write the
// group MidiDeviceGroup through the group table, with `device` as the box's
// kind; the failures' texts are the group's.
struct MidiPortsEditorKind {
  const char* title;
  int height;
  const char* columnHeader[2];
  bool hasFullMtcCheckBox;  // flag of port group 1
  const char* nameLabel;
  MidiDeviceKind device;
  const char* loadSocketTitle;
  bool fillAfterReadFailure;  // show whatever was read, even after a failure
  bool checkProfilePorts;     // correct the data ports of profiles 1 and 2
  const char* uploadDone;
};

extern const MidiPortsEditorKind kTimecodeEditorKind;
extern const MidiPortsEditorKind kMidiUdpEditorKind;

// A name as a box sent it and as the window shows it.  While the user leaves
// the text as shown, an upload sends the received bytes back unchanged: a
// name shown through a fallback decoding would otherwise be encoded anew
// into other bytes, and could then even be refused as too long.
class NameAsRead {
 public:
  NameAsRead() = default;
  // `bytes` up to their terminating zero; `shown` the text decoded from them.
  NameAsRead(const char* bytes, const wxString& shown) : bytes_(bytes), shown_(shown), set_(true) {}

  // True when `text` is still the text shown for the name read (a text cut
  // to fit its box is not); `bytes` then receives the bytes read.
  bool Unchanged(const wxString& text, std::string& bytes) const {
    if (!set_ || text != shown_) return false;
    bytes = bytes_;
    return true;
  }

 private:
  std::string bytes_;
  wxString shown_;
  bool set_ = false;
};

// What the window shows, field by field.
struct MidiPortsForm {
  uint8_t profile = kProfilePeerToPeer;  // 0, 1 or 3
  bool fullMtc = false;
  wxString target, redundant;
  wxString controlPort[2], midiIn[2], midiOut[2];
  wxString name;
  NameAsRead nameRead;  // the name as the box sent it, when it was read
};

// The controls' texts for a record read from the box.
MidiPortsForm MidiPortsFormFromRecord(const MidiPortsEditorKind& kind, const UDPMIDIParameters& p);

// The form as the box's settings, checked by the rules
// (CheckMidiDevice), and the record to send built from them; the
// message of the first refused field, or an empty string when everything is
// acceptable.
wxString MidiPortsRecordFromForm(const MidiPortsEditorKind& kind, const MidiPortsForm& form,
                                 UDPMIDIParameters& p);
// The same check, giving the settings that MidiDeviceGroup writes.
wxString MidiPortsSettingsFromForm(const MidiPortsEditorKind& kind, const MidiPortsForm& form,
                                   MidiDeviceSettings& s);

// The text in the system's narrow code page; false when some character has
// no form there (the text is then not sent as typed).
bool NarrowText(const wxString& text, std::string& bytes);
// Shown when a name holds characters the narrow code page lacks.
extern const char* const kUnsendableName;
// A name received from a box, decoded with the narrow code page (or UTF-8)
// first; when those bytes are not valid there, the other decoding and then
// Latin-1 are tried, so that the name is never shown as empty and then
// erased by an upload.
wxString NameFromNarrow(const char* bytes);
wxString NameFromUtf8(const char* bytes);

// Layout of both windows.
class COXEditorMidiPortsEditFrame : public wxFrame {
 public:
  COXEditorMidiPortsEditFrame(wxWindow* parent, const MidiPortsEditorKind& kind);

  const MidiPortsEditorKind& Kind() const { return kind_; }

 protected:
  friend struct test::EditorControls;

  wxRadioButton* m_profilePeer;
  wxRadioButton* m_profileStandard;
  wxRadioButton* m_profileSimple;
  wxTextCtrl* m_controlPort[2];
  wxTextCtrl* m_midiIn[2];
  wxTextCtrl* m_midiOut[2];
  wxTextCtrl* m_target;
  wxTextCtrl* m_redundant;
  wxCheckBox* m_fullMtc;  // nullptr on the MIDI/UDP box
  wxTextCtrl* m_name;
  wxButton* m_upload;

  virtual void OnClose(wxCloseEvent& event) { event.Skip(); }
  virtual void OnProfileSelected(wxCommandEvent& event) { event.Skip(); }
  virtual void OnUpload(wxCommandEvent& event) { event.Skip(); }

 private:
  wxSizer* ProfileBox(wxWindow* panel);
  wxSizer* RtpBox(wxWindow* panel);

  const MidiPortsEditorKind& kind_;
};

// The two windows' layout classes: the shared layout with each box's kind.
class COXEditorLTCEditFrame : public COXEditorMidiPortsEditFrame {
 public:
  explicit COXEditorLTCEditFrame(wxWindow* parent)
      : COXEditorMidiPortsEditFrame(parent, kTimecodeEditorKind) {}
};
class COXEditorMIDIUDPEditFrame : public COXEditorMidiPortsEditFrame {
 public:
  explicit COXEditorMIDIUDPEditFrame(wxWindow* parent)
      : COXEditorMidiPortsEditFrame(parent, kMidiUdpEditorKind) {}
};

// The behaviour both windows share, over either layout class (instantiated
// for the two in midi_device_editor.cpp).  Upload does nothing before the
// first opening: there is no box to send to.
template <class Layout>
class MidiPortsEditorFrame : public EditorFrame<Layout> {
 public:
  explicit MidiPortsEditorFrame(wxWindow* parent) : EditorFrame<Layout>(parent) {}

  MidiPortsForm ReadForm() const;
  void ShowForm(const MidiPortsForm& form);

 protected:
  void Read() override;
  void Upload() override;
  void OnProfileSelected(wxCommandEvent& event) override;

 private:
  NameAsRead nameRead_;
};
extern template class MidiPortsEditorFrame<COXEditorLTCEditFrame>;
extern template class MidiPortsEditorFrame<COXEditorMIDIUDPEditFrame>;

// Editor of a MIDI/UDP box, application type 2.  After a failed read the
// controls keep what they showed.
class CMIDIUDPEditorFrame : public MidiPortsEditorFrame<COXEditorMIDIUDPEditFrame> {
 public:
  explicit CMIDIUDPEditorFrame(wxWindow* parent) : MidiPortsEditorFrame(parent) {}
};

}  // namespace ostrix
