/*
 * Forwards the LTC window's reading, profile choice and upload to its editor_ helper, which is
 * built with a reference to this window. Closing goes through HideOnClose.
 */
#include "editors/timecode_editor.h"

#include "editors/editor_common.h"

namespace ostrix {

CLTCEditorFrame::CLTCEditorFrame(wxWindow* parent)
    : COXEditorLTCEditFrame(parent), editor_(*this) {}

void CLTCEditorFrame::ReadFromBox(uint32_t address, unsigned replyTime) {
  editor_.ReadFromBox(address, replyTime);
}

void CLTCEditorFrame::OnClose(wxCloseEvent& event) { HideOnClose(this, event); }

void CLTCEditorFrame::OnProfileSelected(wxCommandEvent&) { editor_.ProfileSelected(); }

void CLTCEditorFrame::OnUpload(wxCommandEvent&) { editor_.Upload(); }

}  // namespace ostrix
