// The editor of one network-MIDI element of a box, shared by the RUD-AZER
// Izor port (application type 20: the remote device it opens a session with
// and the session name) and the UMP endpoint (application type 23: the
// endpoint name).  What differs between the two is data
// (MidiElementEditorKind): titles, labels, which group is read and written,
// and the texts.  The layout and the behaviour are written once here; the
// two windows are the thin classes CRTPMIDIEditorFrame (rtp_port_editor.h)
// and CLX60EditorFrame (ump_endpoint_editor.h).
#pragma once

#include <cstdint>
#include <string>

#include <wx/button.h>
#include <wx/frame.h>
#include <wx/string.h>
#include <wx/textctrl.h>

#include "editors/editor_frame.h"
#include "editors/midi_device_editor.h"

class wxSizer;

namespace ostrix {

// What the window shows of one element, as the bytes that go to the box or
// came from it.
struct MidiElementForm {
  int element = 0;     // 0-based
  std::string remote;  // the remote device's text; unused by kinds without one
  std::string name;
};

// Everything that tells the two editors apart.
struct MidiElementEditorKind {
  // Layout.
  const char* title;
  int width, height;
  const char* helpText;     // read-only text above the fields; none when null
  const char* remoteLabel;  // label of the remote device's field; none when null
  const char* nameLabel;    // label of the name's row, or title of its box
  bool nameInBox;           // the name alone in a box titled nameLabel
  unsigned long nameChars;  // the name box's length limit
  // The group, through the group table (ReadGroup / WriteGroup): read (after
  // the group's check, when it has one), checked, written.
  Outcome (*read)(const GroupLink& box, MidiElementForm& form);
  const char* (*check)(const MidiElementForm& form);
  Outcome (*write)(const GroupLink& box, const MidiElementForm& form);
  // The name's bytes as shown, and the text typed as bytes (false when it
  // cannot be sent as typed).
  wxString (*nameOfBytes)(const char* bytes);
  bool (*bytesOfName)(const wxString& text, std::string& bytes);
  // Texts besides the group's failures.
  const char* obsoleteCaption;  // when the group's check refuses the box's firmware
  const char* uploadDone;
};

// Layout of both windows.
class COXEditorMidiElementEditFrame : public wxFrame {
 public:
  COXEditorMidiElementEditFrame(wxWindow* parent, const MidiElementEditorKind& kind);

  const MidiElementEditorKind& Kind() const { return kind_; }

 protected:
  friend struct test::EditorControls;

  wxTextCtrl* m_help;      // nullptr without a help text
  wxTextCtrl* m_hostPort;  // nullptr without a remote device
  wxTextCtrl* m_name;
  wxButton* m_upload;

  virtual void OnClose(wxCloseEvent& event) { event.Skip(); }
  virtual void OnUpload(wxCommandEvent& event) { event.Skip(); }

 private:
  wxSizer* LabelledFields(wxWindow* panel);
  wxSizer* NameBox(wxWindow* panel);

  const MidiElementEditorKind& kind_;
};

// The behaviour both windows share, over either layout class (the thin
// COXEditorRTPMIDIEditFrame and COXEditorLX60EditFrame, instantiated in
// midi_element_editor.cpp).  Upload does nothing before the first opening:
// there is no element to send to.
template <class Layout>
class MidiElementEditorFrame : public ElementEditorFrame<Layout> {
 public:
  explicit MidiElementEditorFrame(wxWindow* parent) : ElementEditorFrame<Layout>(parent) {}

 protected:
  void Read() override;
  void Upload() override;

 private:
  NameAsRead nameRead_;
};

}  // namespace ostrix
