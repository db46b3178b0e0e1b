// Every message the program shows goes through here: a modal box with a
// title, a text, one OK button and one of three icons.
#pragma once

#include <wx/string.h>

class wxWindow;

namespace ostrix {

enum class MessageIcon { Information, Warning, Error };

// Style bits of the box (wxOK plus the icon), as tests expect them.
long MessageStyle(MessageIcon icon);

// The whole style of a box shown for `owner`: MessageStyle, plus "stay on
// top" when the owner's top-level window stays on top of other windows.
long MessageStyleFor(MessageIcon icon, const wxWindow* owner);

// Shows the box for `owner` (any window; its top-level window is taken).
// The box is that window's child for the window manager, so it appears
// above it, and keeps above other windows when the owner does: a box shown
// by an editor, which stays on top, is never hidden under that editor.
// Without an owner the toolkit picks the active window.
void ShowMessage(const wxString& text, const wxString& caption, MessageIcon icon,
                 wxWindow* owner = nullptr);

}  // namespace ostrix
