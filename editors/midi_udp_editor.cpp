/*
 * The MIDI/UDP box's window passes reading, profile choice and upload to the MidiPortsEditor it
 * owns, and hides instead of closing.
 */
#include "editors/midi_udp_editor.h"

#include "editors/editor_common.h"

namespace ostrix {

// editor_ is built after the base layout, so the controls it reaches through *this already exist.
CMIDIUDPEditorFrame::CMIDIUDPEditorFrame(wxWindow* parent)
    : COXEditorMIDIUDPEditFrame(parent), editor_(*this) {}

void CMIDIUDPEditorFrame::ReadFromBox(uint32_t address, unsigned replyTime) {
  editor_.ReadFromBox(address, replyTime);
}

void CMIDIUDPEditorFrame::OnClose(wxCloseEvent& event) { HideOnClose(this, event); }

void CMIDIUDPEditorFrame::OnProfileSelected(wxCommandEvent&) { editor_.ProfileSelected(); }

void CMIDIUDPEditorFrame::OnUpload(wxCommandEvent&) { editor_.Upload(); }

}  // namespace ostrix
