/*
 * Builds the style bits of the program's message boxes and shows each box modally, with the
 * owner's top-level window as its parent.
 */
#include "ui/message_box.h"

#include <wx/msgdlg.h>
#include <wx/toplevel.h>

namespace ostrix {

long MessageStyle(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Information: return wxOK | wxICON_INFORMATION;
    case MessageIcon::Warning: return wxOK | wxICON_WARNING;
    case MessageIcon::Error: return wxOK | wxICON_ERROR;
  }
  // Reached only for a value outside the three enumerators; the box then shows no icon.
  return wxOK;
}

namespace {

wxWindow* TopLevelOf(const wxWindow* window) {
  return window ? wxGetTopLevelParent(const_cast<wxWindow*>(window)) : nullptr;
}

}  // namespace

long MessageStyleFor(MessageIcon icon, const wxWindow* owner) {
  const wxWindow* top = TopLevelOf(owner);
  // Copies wxSTAY_ON_TOP from the owner's top-level window, so a box shown by an editor
  // (EditorFrameStyle) stays above that editor.
  return MessageStyle(icon) | (top && top->HasFlag(wxSTAY_ON_TOP) ? wxSTAY_ON_TOP : 0);
}

void ShowMessage(const wxString& text, const wxString& caption, MessageIcon icon, wxWindow* owner) {
  wxMessageDialog dialog(TopLevelOf(owner), text, caption, MessageStyleFor(icon, owner));
  dialog.ShowModal();
}

}  // namespace ostrix
