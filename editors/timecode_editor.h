// Editor of a timecode (LTC) box, application type 4.
#pragma once

#include <cstdint>

#include "editors/midi_device_editor.h"

namespace ostrix {

class COXEditorLTCEditFrame : public COXEditorMidiPortsEditFrame {
 public:
  explicit COXEditorLTCEditFrame(wxWindow* parent)
      : COXEditorMidiPortsEditFrame(parent, kTimecodeEditorKind) {}
};

class CLTCEditorFrame : public COXEditorLTCEditFrame {
 public:
  explicit CLTCEditorFrame(wxWindow* parent);

  // Reads the box and fills the controls; a failed read still fills them
  // from what was received (zeros after a failed configuration exchange).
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
