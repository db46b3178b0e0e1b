/*
 * Forwards the LTC window's opening, profile choice and Upload to editor_, which works on this
 * window. Close only hides the window, so it can be opened again.
 */
#include "editors/ltc_editor.h"

namespace ostrix {

CLTCEditorFrame::CLTCEditorFrame(wxWindow* parent)
    : COXEditorLTCEditFrame(parent), editor_(*this) {}

void CLTCEditorFrame::ReadFromBox(uint32_t address, unsigned replyTime) {
  editor_.ReadFromBox(address, replyTime);
}

void CLTCEditorFrame::OnClose(wxCloseEvent&) { Hide(); }

void CLTCEditorFrame::OnProfileSelected(wxCommandEvent&) { editor_.ProfileSelected(); }

void CLTCEditorFrame::OnUpload(wxCommandEvent&) { editor_.Upload(); }

}  // namespace ostrix
