// "Help" -> "Language…" in the main window (ui/language.h does the choosing).
#pragma once

class wxFrame;

namespace ostrix {

// Appends the item to the frame's last menu, "Help"; returns its id.
int AddLanguageMenuItem(wxFrame* frame);

}  // namespace ostrix
