// The windows in the user's language: the language follows the system's
// (LANG), a stored choice overrides it, and with no catalog for the language
// (LANG=C) every text is the English of the sources.  The catalogs are the
// ones the build compiled from po/ (OSTRIX_TEST_LOCALE_DIR).
#include <string>

#include <wx/choicdlg.h>
#include <wx/menu.h>
#include <wx/translation.h>
#include <wx/utils.h>

#include "app/main_frame.h"
#include "tests/app/main_window_session.h"
#include "tests/support/gui_test.h"
#include "ui/language.h"
#include "ui/settings_store.h"

using namespace ostrix;
using namespace ostrix::test;

namespace {

std::string Utf8(const wxString& text) { return std::string(text.utf8_str()); }

class Translations : public MainWindowSession {
 protected:
  // The environment a user's session would give, then the program's set-up.
  static std::string StartIn(const char* lang, const wxString& stored) {
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"}) wxUnsetEnv(name);
    wxSetEnv("LANG", lang);
    return Utf8(SetUpTranslations(stored, {OSTRIX_TEST_LOCALE_DIR}));
  }
  void TearDown() override {
    CloseFrame();
    wxTranslations::Set(nullptr);
    MainWindowSession::TearDown();
  }
  std::string Menus() {
    std::string labels;
    wxMenuBar* bar = frame->GetMenuBar();
    for (size_t i = 0; i < bar->GetMenuCount(); ++i) labels += Utf8(bar->GetMenuLabelText(i)) + "|";
    return labels;
  }
  std::string HelpItems() {
    std::string labels;
    wxMenuBar* bar = frame->GetMenuBar();
    for (wxMenuItem* item : bar->GetMenu(bar->GetMenuCount() - 1)->GetMenuItems()) {
      labels += Utf8(item->GetItemLabelText()) + "|";
    }
    return labels;
  }
};

TEST_F(Translations, GermanSystemGivesGermanMenusAndMessages) {
  EXPECT_EQ(StartIn("de_DE.UTF-8", ""), "de");
  Restart();
  EXPECT_EQ(Menus(), "Netzwerk|Extras|Hilfe|");
  EXPECT_EQ(HelpItems(), "Über Ostrix Editor|Sprache…|");
  wxTEST_DIALOG(Click(frame->m_restartButton),
                ExpectMessage(wxString::FromUTF8("Bitte wählen Sie zuerst das Ostrix, das neu "
                                                 "gestartet werden soll..."),
                              wxString::FromUTF8("Ostrix kann nicht neu gestartet werden"),
                              MessageIcon::Warning));
}

TEST_F(Translations, CLocaleGivesTheEnglishOfTheSources) {
  EXPECT_EQ(StartIn("C", ""), "");
  Restart();
  EXPECT_EQ(Menus(), "Network|Tools|Help|");
  EXPECT_EQ(HelpItems(), "About Ostrix Editor|Language…|");
  wxTEST_DIALOG(Click(frame->m_restartButton),
                ExpectMessage("Please select first the Ostrix to restart...",
                              "Can not restart the Ostrix", MessageIcon::Warning));
}

TEST_F(Translations, StoredChoiceOverridesTheSystemsLanguage) {
  // clang-format off
  struct Case { const char* lang; const char* stored; const char* loaded; const char* menus; }
      cases[] = {
      {"de_DE.UTF-8", "fr", "fr", "Réseau|Outils|Aide|"},
      {"C",           "es", "es", "Red|Herramientas|Ayuda|"},
      {"fr_FR.UTF-8", "en", "",   "Network|Tools|Help|"},
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(StartIn(c.lang, c.stored), c.loaded) << c.lang << " " << c.stored;
    Restart();
    EXPECT_EQ(Menus(), c.menus) << c.lang << " " << c.stored;
  }
}

}  // namespace

namespace {

// Picks the entry `index` of a list chooser and answers "OK".
class ChooseEntry : public wxExpectModalBase<wxSingleChoiceDialog, ChooseEntry> {
 public:
  explicit ChooseEntry(int index) : index_(index) {}

 protected:
  int OnInvoked(wxSingleChoiceDialog* dialog) const override {
    dialog->SetSelection(index_);
    return wxID_OK;
  }

 private:
  int index_;
};

// "Help" -> "Language…" stores the choice; the window stays in its language
// until the next start, which then comes up in the chosen one.
TEST_F(Translations, LanguageMenuChoiceAppliesAtTheNextStart) {
  StartIn("C", ReadLanguage(ProgramSettings()));
  Restart();
  const int item = frame->GetMenuBar()->FindMenuItem("Help", L"Language\u2026");
  ASSERT_NE(item, wxNOT_FOUND);
  wxTEST_DIALOG(Menu(item), ChooseEntry(2),  // System language, English, Deutsch, ...
                ExpectMessage("The new language applies the next time Ostrix Editor starts.",
                              "Language", MessageIcon::Information));
  EXPECT_EQ(Menus(), "Network|Tools|Help|");
  EXPECT_EQ(Utf8(ReadLanguage(ProgramSettings())), "de");

  EXPECT_EQ(StartIn("C", ReadLanguage(ProgramSettings())), "de");
  Restart();
  EXPECT_EQ(Menus(), "Netzwerk|Extras|Hilfe|");
}

}  // namespace
