// Where a folder or file chooser opens: the remembered folder while it still
// exists, else the user's Documents folder where it exists, else the home
// folder.  A chooser is never opened without a folder: GTK's then shows its
// "Recent" view, where no folder can be chosen.
#pragma once

#include <wx/string.h>

class wxConfigBase;

namespace ostrix {

// The folder stored under `key` (settings_store.h) when it exists, else
// DefaultChooserFolder().
wxString ChooserFolder(wxConfigBase& config, const char* key);

// The user's Documents folder (the desktop's own name for it, else
// ~/Documents) where it exists, else the home folder.
wxString DefaultChooserFolder();

}  // namespace ostrix
