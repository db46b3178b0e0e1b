#include "ui/chooser_folder.h"

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/stdpaths.h>
#include <wx/utils.h>

#include "ui/settings_store.h"

namespace ostrix {

wxString ChooserFolder(wxConfigBase& config, const char* key) {
  wxString folder;
  if (ReadFolder(config, key, folder)) return folder;
  return DefaultChooserFolder();
}

wxString DefaultChooserFolder() {
  const wxString home = wxGetHomeDir();
  // The desktop's name for the folder (user-dirs.dirs), which is the home
  // folder itself when none is set.
  const wxString named = wxStandardPaths::Get().GetUserDir(wxStandardPaths::Dir_Documents);
  if (!named.empty() && wxDirExists(named) &&
      !wxFileName::DirName(named).SameAs(wxFileName::DirName(home))) {
    return named;
  }
  const wxString documents = wxFileName(home, "Documents").GetFullPath();
  return wxDirExists(documents) ? documents : home;
}

}  // namespace ostrix
