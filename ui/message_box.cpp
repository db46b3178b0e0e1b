#include "ui/message_box.h"

#include <wx/msgdlg.h>

namespace ostrix {

long MessageStyle(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Information: return wxOK | wxICON_INFORMATION;
    case MessageIcon::Warning: return wxOK | wxICON_WARNING;
    case MessageIcon::Error: return wxOK | wxICON_ERROR;
  }
  return wxOK;
}

void ShowMessage(const wxString& text, const wxString& caption, MessageIcon icon,
                 wxWindow* parent) {
  wxMessageDialog dialog(parent, text, caption, MessageStyle(icon));
  dialog.ShowModal();
}

}  // namespace ostrix
