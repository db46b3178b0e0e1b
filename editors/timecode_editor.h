// Editor of a timecode (LTC) box, application type 4: the MIDI-family
// editor (midi_device_editor.h) with the timecode box's kind.
#pragma once

#include "editors/midi_device_editor.h"

namespace ostrix {

// A failed read still fills the controls from what was received (zeros after
// a failed configuration exchange).
class CLTCEditorFrame : public MidiPortsEditorFrame<COXEditorLTCEditFrame> {
 public:
  explicit CLTCEditorFrame(wxWindow* parent) : MidiPortsEditorFrame(parent) {}
};

}  // namespace ostrix
