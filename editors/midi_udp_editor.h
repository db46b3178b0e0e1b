// Editor of a MIDI/UDP box, application type 2.
#pragma once

#include <cstdint>

#include "editors/midi_device_editor.h"

namespace ostrix {

class COXEditorMIDIUDPEditFrame : public COXEditorMidiPortsEditFrame {
 public:
  explicit COXEditorMIDIUDPEditFrame(wxWindow* parent)
      : COXEditorMidiPortsEditFrame(parent, kMidiUdpEditorKind) {}
};

class CMIDIUDPEditorFrame : public COXEditorMIDIUDPEditFrame {
 public:
  explicit CMIDIUDPEditorFrame(wxWindow* parent);

  // Reads the box and fills the controls; after a failed read the controls
  // keep what they showed.
  void ReadFromBox(uint32_t address, unsigned replyTime);

  const MidiPortsEditor& Editor() const { return editor_; }

 protected:
  void OnClose(wxCloseEvent& event) override;
  void OnProfileSelected(wxCommandEvent& event) override;
  void OnUpload(wxCommandEvent& event) override;

 private:
  MidiPortsEditor editor_;
};

}  // namespace ostrix
