// Editor of one endpoint of a UMP (MIDI 2.0) box, application type 23: the
// endpoint name.  The network-MIDI element editor (midi_element_editor.h)
// with the endpoint's kind.
#pragma once

#include <wx/window.h>

#include "editors/midi_element_editor.h"

namespace ostrix {

extern const MidiElementEditorKind kUmpEndpointEditorKind;

// The window's layout class: the shared layout with the endpoint's kind.
class COXEditorLX60EditFrame : public COXEditorMidiElementEditFrame {
 public:
  explicit COXEditorLX60EditFrame(wxWindow* parent)
      : COXEditorMidiElementEditFrame(parent, kUmpEndpointEditorKind) {}
};
extern template class MidiElementEditorFrame<COXEditorLX60EditFrame>;

class CLX60EditorFrame : public MidiElementEditorFrame<COXEditorLX60EditFrame> {
 public:
  explicit CLX60EditorFrame(wxWindow* parent) : MidiElementEditorFrame(parent) {}

  int Endpoint() const { return Element(); }
};

}  // namespace ostrix
