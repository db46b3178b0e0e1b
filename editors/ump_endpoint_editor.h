// Editor of one endpoint of a UMP (MIDI 2.0) box, application type 23: the
// endpoint name.  The network-MIDI element editor (midi_element_editor.h)
// with the endpoint's kind.
#pragma once

#include <wx/window.h>

#include "editors/midi_element_editor.h"

namespace ostrix {

extern const MidiElementEditorKind kUmpEndpointEditorKind;

class CLX60EditorFrame : public MidiElementEditorFrame {
 public:
  explicit CLX60EditorFrame(wxWindow* parent)
      : MidiElementEditorFrame(parent, kUmpEndpointEditorKind) {}

  int Endpoint() const { return Element(); }
};

}  // namespace ostrix
