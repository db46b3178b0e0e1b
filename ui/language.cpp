/*
 * Lists the languages offered, stores the chosen code in the program settings and installs
 * wxWidgets' translations at start-up. ReadLanguage checks the stored code against
 * LanguageChoices, so ChooseLanguage sees only a listed code or "" for the system's.
 * SetUpTranslations registers the catalog folders, replaces the global translations and reports
 * which catalog was loaded. CatalogFolders supplies those folders, relative to the executable.
 */
#include "ui/language.h"

#include <wx/choicdlg.h>
#include <wx/config.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/stdpaths.h>
#include <wx/translation.h>

#include "ui/message_box.h"
#include "ui/settings_store.h"

namespace ostrix {

const char* const kCatalogDomain = "ostrix-editor";

std::vector<LanguageChoice> LanguageChoices() {
  // Each name as its speakers write it, so that a user finds their own.
  return {{"", _("System language")},
          {"en", "English"},
          {"de", "Deutsch"},
          {"fr", L"Fran\u00e7ais"},
          {"es", L"Espa\u00f1ol"}};
}

wxString ReadLanguage(wxConfigBase& config) {
  wxString code;
  // A stored code that is not in the list, such as "it", reads as "", the system's language.
  if (!config.Read(kKeyLanguage, &code)) return "";
  for (const LanguageChoice& choice : LanguageChoices()) {
    if (code == choice.code) return code;
  }
  return "";
}

void WriteLanguage(wxConfigBase& config, const wxString& code) { config.Write(kKeyLanguage, code); }

wxString SetUpTranslations(const wxString& code, const std::vector<wxString>& folders) {
  for (const wxString& folder : folders) {
    wxFileTranslationsLoader::AddCatalogLookupPathPrefix(folder);
  }
  auto* translations = new wxTranslations;
  // With "", SetLanguage is not called, so wxTranslations takes the language from the environment.
  if (!code.empty()) translations->SetLanguage(code);
  wxTranslations::Set(translations);  // owns it, and drops the one before
  // English is the source language, so no catalog is loaded and "" tells the caller that the
  // windows stay in English.
  if (code == "en") return "";
  translations->AddStdCatalog();
  // wxLANGUAGE_ENGLISH_US names the language of the catalog's msgids, so that language needs no
  // catalog.
  translations->AddCatalog(kCatalogDomain, wxLANGUAGE_ENGLISH_US);
  if (!translations->IsLoaded(kCatalogDomain)) return "";  // English, the source
  // The language wxWidgets chose for the domain; for example "de" when the system is German and
  // de/LC_MESSAGES/ostrix-editor.mo was found.
  return translations->GetBestTranslation(kCatalogDomain, wxLANGUAGE_ENGLISH_US);
}

std::vector<wxString> CatalogFolders() {
  const wxFileName program(wxStandardPaths::Get().GetExecutablePath());
  const wxString here = program.GetPath();
  return {here + "/../share/locale", here + "/../locale", here + "/locale"};
}

void ChooseLanguage(wxWindow* parent, wxConfigBase& config) {
  const std::vector<LanguageChoice> choices = LanguageChoices();
  wxArrayString names;
  int current = 0;
  const wxString stored = ReadLanguage(config);
  for (size_t i = 0; i < choices.size(); ++i) {
    names.Add(choices[i].name);
    // Preselects the stored choice; "", whether stored or returned for an unknown code, matches
    // entry 0, the system's language.
    if (stored == choices[i].code) current = static_cast<int>(i);
  }
  wxSingleChoiceDialog dialog(parent, _("The language of the windows:"), _("Language"), names);
  dialog.SetSelection(current);
  // Cancelling stores nothing.
  if (dialog.ShowModal() != wxID_OK) return;
  WriteLanguage(config, choices[static_cast<size_t>(dialog.GetSelection())].code);
  // Written to disk now rather than only when the program ends.
  SaveProgramSettings();
  ShowMessage(_("The new language applies the next time Ostrix Editor starts."), _("Language"),
              MessageIcon::Information, parent);
}

}  // namespace ostrix
