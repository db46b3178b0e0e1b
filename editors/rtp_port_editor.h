// Editor of one MIDI port of a RUD-AZER Izor box, application type 20: the
// remote device the port opens a session with at start-up, and the session
// name it announces.  The network-MIDI element editor
// (midi_element_editor.h) with the port's kind.
#pragma once

#include <wx/window.h>

#include "editors/midi_element_editor.h"

namespace ostrix {

// The help text above the two fields.
extern const char* const kRtpHelpText;

extern const MidiElementEditorKind kRtpPortEditorKind;

// The window's layout class: the shared layout with the port's kind.
class COXEditorRTPMIDIEditFrame : public COXEditorMidiElementEditFrame {
 public:
  explicit COXEditorRTPMIDIEditFrame(wxWindow* parent)
      : COXEditorMidiElementEditFrame(parent, kRtpPortEditorKind) {}
};
extern template class MidiElementEditorFrame<COXEditorRTPMIDIEditFrame>;

// Before reading, the box is asked whether its firmware carries the ports.
class CRTPMIDIEditorFrame : public MidiElementEditorFrame<COXEditorRTPMIDIEditFrame> {
 public:
  explicit CRTPMIDIEditorFrame(wxWindow* parent) : MidiElementEditorFrame(parent) {}

  int Port() const { return Element(); }
};

}  // namespace ostrix
