// The windows in the user's language: the language follows the system's
// (LANG), a stored choice overrides it, and with no catalog for the language
// (LANG=C) every text is the English of the sources.  The catalogs are the
// ones the build compiled from po/ (OSTRIX_TEST_LOCALE_DIR).
#include <set>
#include <string>
#include <vector>

#include <wx/choicdlg.h>
#include <wx/choice.h>
#include <wx/menu.h>
#include <wx/translation.h>
#include <wx/utils.h>

#include "app/backup_window.h"
#include "app/box_table_window.h"
#include "app/editor_table.h"
#include "app/history_window.h"
#include "app/main_frame.h"
#include "app/venue_window.h"
#include "firmware/upload_wizard.h"
#include "tests/app/main_window_session.h"
#include "tests/support/gui_test.h"
#include "ui/language.h"
#include "ui/settings_store.h"
#include "ui/wx_text.h"

using namespace ostrix;
using namespace ostrix::test;

namespace {

// Every text a window shows in its controls: labels, and a choice's entries.
void CollectLabels(wxWindow* window, std::set<std::string>& labels) {
  for (wxWindow* w : window->GetChildren()) {
    if (w->IsTopLevel()) continue;
    if (!w->GetLabel().empty()) labels.insert(Utf8(w->GetLabel()));
    if (auto* choice = dynamic_cast<wxChoice*>(w)) {
      for (const wxString& entry : choice->GetStrings()) labels.insert(Utf8(entry));
    }
    CollectLabels(w, labels);
  }
}

// The texts of `expected` that `window` does not show; "" when it shows them all.
std::string Missing(wxWindow* window, std::initializer_list<const char*> expected) {
  std::set<std::string> labels;
  CollectLabels(window, labels);
  std::string missing;
  for (const char* text : expected) {
    if (!labels.count(text)) missing += std::string(text) + "|";
  }
  return missing;
}

// The wizard's page text after `nexts` clicks on "Next".
std::string WizardPage(CUploadWizardFrame* wizard, int nexts) {
  for (int i = 0; i < nexts; ++i) Click(wizard->NextButton());
  return Utf8(wizard->TextArea()->GetValue());
}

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

// An editor and the wizard's pages, in German and in the sources' English:
// the serial port's editor (labels, a box's title, a choice's entries, the
// button) and the wizard's first two pages, built line by line.
TEST_F(Translations, EditorAndWizardFollowTheLanguage) {
  // clang-format off
  struct Case {
    const char* lang; const char* loaded; const char* title;
    std::initializer_list<const char*> labels; const char* welcome; const char* network;
  } cases[] = {
      {"de_DE.UTF-8", "de", "LX70-Port-Konfiguration",
       {"Schnittstelle", "Port-Konfiguration", "Baudrate (bit/s)", "Datenbits", "8 Datenbits",
        "Stoppbits", "1,5/2 Stoppbits", "Parität", "Ungerade Parität", "Zeichenabstand",
        "Übertragen"},
       "Willkommen beim Firmware-Update-Assistenten für das Ostrix!\n"
       "Klicken Sie auf „Weiter“, um fortzufahren...\n\n"
       "Sie können diesen Assistenten jederzeit schließen.\n",
       "  - Subnetzmaske = 255.255.255.0\n"},
      {"C", "", "LX70 Port Configuration",
       {"Physical Layer", "Port Configuration", "Speed (bps)", "Data bits", "8 data bits",
        "Stop bits", "1.5/2 stop bits", "Parity bits", "Odd Parity", "Inter-character time",
        "Upload"},
       "Welcome to the Ostrix firmware upload wizard !\n"
       "Please click on the 'Next' button to proceed...\n\n"
       "Note that you can close this Wizard at any moment.\n",
       "  - Subnet mask = 255.255.255.0\n"},
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(StartIn(c.lang, ""), c.loaded);
    Restart();
    frame->CreateEditors();
    wxFrame* editor = frame->Editor(EditorChoice::SerialPort);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(Utf8(editor->GetTitle()), c.title) << c.lang;
    EXPECT_EQ(Missing(editor, c.labels), "") << c.lang;
    auto* wizard = new CUploadWizardFrame(frame, 0x7F0000FDu, 61170);  // 127.0.0.253
    EXPECT_EQ(WizardPage(wizard, 0), c.welcome) << c.lang;
    EXPECT_NE(WizardPage(wizard, 1).find(c.network), std::string::npos) << c.lang;
    wizard->Destroy();
  }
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

// The box table's status line and its status words, composed by the protocol
// for `ostrixctl` too, in German and in the sources' English.
TEST_F(Translations, BoxTableStatusFollowsTheLanguage) {
  // clang-format off
  struct Case { const char* lang; const char* line; std::vector<std::string> cells; } cases[] = {
      {"de_DE.UTF-8", "3 Geräte: 1 online, 1 offline",
       {"online", "jetzt", "Automatisch", "offline", "nicht geprüft"}},
      {"C", "3 boxes: 1 online, 1 offline", {"online", "now", "Automatic", "offline", "not checked"}},
  };
  // clang-format on
  std::vector<InventoryRow> rows(3);
  rows[0].status = BoxStatus::kOnline;
  rows[1].status = BoxStatus::kOffline;
  for (uint32_t i = 0; i < rows.size(); ++i) rows[i].box.address = 0x7F000001u + i;
  for (const Case& c : cases) {
    StartIn(c.lang, "");
    Restart();
    auto* table = new BoxTableFrame(frame, nullptr, nullptr);
    table->SetRows(rows);
    EXPECT_EQ(Utf8(table->StatusLine()->GetLabel()), c.line) << c.lang;
    // Sorted by address; the list's own texts (the test's narrow code page is
    // not UTF-8).
    const auto text = [table](long row, InventoryColumn column) {
      return Utf8(table->List()->GetItemText(row, static_cast<int>(column)));
    };
    const InventoryColumn status = InventoryColumn::kStatus;
    EXPECT_EQ((std::vector<std::string>{text(0, status), text(0, InventoryColumn::kLastSeen),
                                        text(0, InventoryColumn::kInterface), text(1, status),
                                        text(2, status)}),
              c.cells)
        << c.lang;
    table->Destroy();
  }
}

// The comparison table names each group and field as its editor does; a
// numbered group's pattern ("Slot %d") is translated before its number goes
// in, and the table's own texts follow the language too.
TEST_F(Translations, ComparisonTableNamesFollowTheLanguage) {
  // clang-format off
  struct Case { const char* lang; std::vector<std::string> cells; } cases[] = {
      {"de_DE.UTF-8", {"Steckplatz 3", "Timeout (ms)", "Serielle Schnittstelle 2", "Zeichenabstand",
                       "MIDI IN/OUT 2", "Bonjour-/Session-Name", "", "",
                       "kein Gerät mit dieser MAC-Adresse hat geantwortet"}},
      {"C", {"Slot 3", "Time-out value (ms)", "Serial port 2", "Inter-character time",
             "MIDI IN/OUT 2", "Bonjour / Session name", "", "",
             "no box with this MAC address answered"}},
  };
  // clang-format on
  BoxComparison changed;
  changed.status = BoxComparison::kChanged;
  changed.address = "127.0.0.1";
  changed.mac = "00:50:C2:00:00:01";
  for (const char* what : {"slot 3.timeoutMs", "serial port 2.interCharacterTime",
                           "RUD-AZER Izor port 2.sessionName"}) {
    changed.changes.push_back({{"what", what}, {"backup", 1}, {"now", 2}});
  }
  BoxComparison missing;
  missing.status = BoxComparison::kMissing;
  missing.backupAddress = "127.0.0.2";
  missing.mac = "00:50:C2:00:00:02";
  for (const Case& c : cases) {
    StartIn(c.lang, "");
    Restart();
    auto* table =
        new BackupTableDialog(frame, "", ComparisonRows({changed, missing}, TranslatedUtf8));
    std::vector<std::string> cells;
    for (long row = 0; row < table->List()->GetItemCount(); ++row) {
      for (int column : {1, 2}) cells.push_back(Utf8(table->List()->GetItemText(row, column)));
    }
    cells.push_back(Utf8(table->List()->GetItemText(3, 3)));
    EXPECT_EQ(cells, c.cells) << c.lang;
    table->Destroy();
  }
}

// A venue's findings, their severity and counts: built in protocol/ for
// `ostrixctl` too, shown whole in the window's language, each count with its
// plural form there.
TEST_F(Translations, VenueFindingsFollowTheLanguage) {
  // clang-format off
  struct Case { const char* lang; std::vector<std::string> shown; } cases[] = {
      {"de_DE.UTF-8", {"Problem",
                       "127.0.0.1 (dmx.universeIn) und 127.0.0.2 (dmx.universeIn) senden in dasselbe "
                       "Art-Net-Universe 3: ihre Daten kollidieren dort; jedem Sender ein eigenes "
                       "Universe geben",
                       "1 Problem, 2 Warnungen", "keine Befunde", "3 Hinweise"}},
      {"C", {"problem",
             "127.0.0.1 (dmx.universeIn) and 127.0.0.2 (dmx.universeIn) send into one Art-Net "
             "universe 3: their data fight there; give each sender a universe of its own",
             "1 problem, 2 warnings", "no findings", "3 notes"}},
  };
  // clang-format on
  std::vector<VenueBox> venue(2);
  for (uint32_t i = 0; i < venue.size(); ++i) {
    venue[i].box.probedAddress = venue[i].box.ipAddress = 0x7F000001u + i;
    venue[i].box.mac[5] = static_cast<uint8_t>(i + 1);
    venue[i].read = true;
    venue[i].settings.dmx = DmxSettings{};
    venue[i].settings.dmx->protocol = 1;  // Art-Net
    venue[i].settings.dmx->universeIn = 3;
  }
  const std::vector<Finding> findings = CheckVenue(venue);
  ASSERT_EQ(findings.size(), 1u);
  for (const Case& c : cases) {
    StartIn(c.lang, "");
    Restart();
    auto* dialog = new VenueFindingsDialog(frame, venue, findings);
    const std::vector<std::string> shown = {
        Utf8(dialog->List()->GetItemText(0, 0)), Utf8(dialog->List()->GetItemText(0, 3)),
        Utf8(CountsShown({1, 2, 0})), Utf8(CountsShown({})), Utf8(CountsShown({0, 0, 3}))};
    EXPECT_EQ(shown, c.shown) << c.lang;
    dialog->Destroy();
  }
}

// The restore's summary: the groups written under their editors' names, a
// failure's parts and the plan's lines in the window's language (`ostrixctl`
// keeps the places as the documents name them).
TEST_F(Translations, RestoreSummaryFollowsTheLanguage) {
  // clang-format off
  struct Case { const char* lang; const char* summary; } cases[] = {
      {"de_DE.UTF-8",
       "1 von 3 Geräten geschrieben.\n"
       "127.0.0.1 (00:50:C2:00:00:01): geschrieben: Steckplatz 2, Netzwerk\n"
       "127.0.0.2 (00:50:C2:00:00:02): fehlgeschlagen: DMX: Keine Verbindung zum Ostrix\n"
       "00:50:C2:00:00:03 (gesichert unter 127.0.0.3): nicht gefunden: kein Gerät mit dieser "
       "MAC-Adresse ist im Baum"},
      {"C",
       "1 of 3 boxes written.\n"
       "127.0.0.1 (00:50:C2:00:00:01): written: Slot 2, Network\n"
       "127.0.0.2 (00:50:C2:00:00:02): failed: DMX: Can not connect to the Ostrix\n"
       "00:50:C2:00:00:03 (backed up at 127.0.0.3): not found: no box with this MAC address is "
       "in the tree"},
  };
  // clang-format on
  Backup backup;
  backup.boxes.resize(3);
  for (size_t i = 0; i < backup.boxes.size(); ++i) {
    backup.boxes[i].mac = "00:50:C2:00:00:0" + std::to_string(i + 1);
    backup.boxes[i].address = "127.0.0." + std::to_string(i + 1);
  }
  std::vector<RestoreJob> jobs(2);
  std::vector<RestoreResult> results(2);
  for (size_t i = 0; i < jobs.size(); ++i) {
    jobs[i].saved = &backup.boxes[i];
    jobs[i].box.probedAddress = 0x7F000001u + static_cast<uint32_t>(i);
    results[i].started = true;
  }
  results[0].written = {"slot 2", "network"};
  results[1].outcome = Failure(Cause::NotConnected, "dmx: Can not connect to the Ostrix");
  for (const Case& c : cases) {
    StartIn(c.lang, "");
    Restart();
    std::vector<std::string> notWritten;
    EXPECT_TRUE(
        PlanRestore(backup, {}, {backup.boxes[2].mac}, false, notWritten, TranslatedUtf8).empty());
    EXPECT_EQ(RestoreSummary(jobs, results, notWritten, 0, WindowSummaryTexts()), c.summary)
        << c.lang;
  }
}

// The box table's filter matches the cells as the window shows them, and
// their English too.
TEST_F(Translations, BoxTableFilterMatchesWhatTheWindowShows) {
  // clang-format off
  struct Case { const char* lang; const char* typed; long rows; } cases[] = {
      {"de_DE.UTF-8", "Nicht geprüft", 1}, {"de_DE.UTF-8", "NOT CHECKED", 1},
      {"de_DE.UTF-8", "jetzt", 1},         {"de_DE.UTF-8", "nirgends", 0},
      {"C", "not checked", 1},             {"C", "nicht", 0},
  };
  // clang-format on
  std::vector<InventoryRow> rows(3);
  rows[0].status = BoxStatus::kOnline;
  rows[1].status = BoxStatus::kOffline;
  for (uint32_t i = 0; i < rows.size(); ++i) rows[i].box.address = 0x7F000001u + i;
  for (const Case& c : cases) {
    StartIn(c.lang, "");
    Restart();
    auto* table = new BoxTableFrame(frame, nullptr, nullptr);
    table->SetRows(rows);
    table->Filter()->ChangeValue(wxString::FromUTF8(c.typed));
    wxCommandEvent typed(wxEVT_TEXT, table->Filter()->GetId());
    typed.SetEventObject(table->Filter());
    table->Filter()->GetEventHandler()->ProcessEvent(typed);
    EXPECT_EQ(table->List()->GetItemCount(), c.rows) << c.lang << " " << c.typed;
    table->Destroy();
  }
}

// The history of a box: its groups, result and reason, and the values of an
// entry under their editors' names, in the window's language.
TEST_F(Translations, HistoryFollowsTheLanguage) {
  // clang-format off
  struct Case { const char* lang; std::vector<std::string> cells; } cases[] = {
      {"de_DE.UTF-8", {"Steckplatz 2", "fehlgeschlagen: DMX: Keine Verbindung zum Ostrix",
                       "Steckplatz 2", "Timeout (ms)"}},
      {"C", {"Slot 2", "failed: DMX: Can not connect to the Ostrix", "Slot 2",
             "Time-out value (ms)"}},
  };
  // clang-format on
  HistoryEntry entry;
  entry.document = nlohmann::ordered_json::parse(R"({
      "parameters": {"ioSlots": [{"slot": 2, "timeoutMs": 100}]},
      "history": {"time": "2026-12-13T22:45:01.123Z", "writer": "window", "groups": ["slot 2"],
                  "written": {"parameters": {"ioSlots": [{"slot": 2, "timeoutMs": 250}]}},
                  "result": "failed", "reason": "dmx: Can not connect to the Ostrix"}})");
  for (const Case& c : cases) {
    StartIn(c.lang, "");
    Restart();
    auto* dialog = new BoxHistoryDialog(
        frame, "", [&entry] { return std::vector<HistoryEntry>{entry}; }, nullptr);
    dialog->Select(0);
    ASSERT_EQ(dialog->Values()->GetItemCount(), 1) << c.lang;
    EXPECT_EQ(
        (std::vector<std::string>{
            Utf8(dialog->Entries()->GetItemText(0, 2)), Utf8(dialog->Entries()->GetItemText(0, 3)),
            Utf8(dialog->Values()->GetItemText(0, 0)), Utf8(dialog->Values()->GetItemText(0, 1))}),
        c.cells)
        << c.lang;
    dialog->Destroy();
  }
}
