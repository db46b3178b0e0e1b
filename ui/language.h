// The language of the windows.  Every text of the windows goes through
// wxWidgets' translations (gettext catalogs "ostrix-editor", built from po/);
// English, the source, needs no catalog.  The language follows the system's
// (LANGUAGE, LC_ALL, LC_MESSAGES, LANG) unless the user chose one with
// "Help" -> "Language…", which is stored and applies at the next start.
#pragma once

#include <vector>

#include <wx/string.h>

class wxConfigBase;
class wxWindow;

namespace ostrix {

// The catalogs' domain: <folder>/<language>/LC_MESSAGES/ostrix-editor.mo.
extern const char* const kCatalogDomain;

// A language the user can choose: its code ("" the system's) and its name
// in that language (the system's is translated).
struct LanguageChoice {
  const char* code;
  const wxString name;
};
std::vector<LanguageChoice> LanguageChoices();

// The chosen language's code ("" for the system's), when one of the
// choices is stored.
wxString ReadLanguage(wxConfigBase& config);
void WriteLanguage(wxConfigBase& config, const wxString& code);

// Installs the translations of `code` ("" the system's language) with the
// catalogs found under `folders` (and the toolkit's own catalog, where it
// is installed).  Returns the language whose catalog was loaded, "" when
// the windows stay in English.
wxString SetUpTranslations(const wxString& code, const std::vector<wxString>& folders);

// The folders the program looks for its catalogs in, next to the program:
// <program>/../share/locale (installed), <program>/../locale (the build
// folder) and <program>/locale (the Windows program).
std::vector<wxString> CatalogFolders();

// "Help" -> "Language…": the choice, stored; a message says it applies at
// the next start.
void ChooseLanguage(wxWindow* parent, wxConfigBase& config);

}  // namespace ostrix
