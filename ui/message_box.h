// Every message the program shows goes through here: a modal box with a
// title, a text, one OK button and one of three icons.
#pragma once

#include <wx/string.h>

class wxWindow;

namespace ostrix {

enum class MessageIcon { Information, Warning, Error };

// Style bits of the box (wxOK plus the icon), as tests expect them.
long MessageStyle(MessageIcon icon);

// No parent unless one is given.
void ShowMessage(const wxString& text, const wxString& caption, MessageIcon icon,
                 wxWindow* parent = nullptr);

}  // namespace ostrix
