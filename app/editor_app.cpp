#include "app/editor_app.h"

#include <clocale>

#include <wx/config.h>

#include "app/history_window.h"
#include "app/main_frame.h"
#include "protocol/commands/box_table.h"
#include "protocol/net/transport.h"
#include "ui/language.h"
#include "ui/message_box.h"
#include "ui/settings_store.h"

namespace ostrix {

bool COXEditorApp::OnInit() {
  if (!wxApp::OnInit()) return false;
  // Names typed by the user and sent by the boxes go through the system's
  // narrow code page: take the user's, not the C library's default.
  std::setlocale(LC_CTYPE, "");
  // The windows' language: the stored choice, else the system's.
  SetUpTranslations(ReadLanguage(ProgramSettings()), CatalogFolders());
  QuietIdleProcessing();
  if (!StartSocketLayer()) {
    ShowMessage(_("Can not open Winsock layer"), _("Fatal error"), MessageIcon::Error);
    return false;
  }
  // A record that cannot be created is left out of the table: lookups and
  // probes skip it, so the program carries on with fewer records.
  BoxTableCreate();
  StartWindowHistory();
  auto* frame = new COXEditorBaseFrame(nullptr);
  frame->Show();
  return true;
}

void COXEditorApp::QuietIdleProcessing() {
  wxUpdateUIEvent::SetMode(wxUPDATE_UI_PROCESS_SPECIFIED);
  wxIdleEvent::SetMode(wxIDLE_PROCESS_SPECIFIED);
}

int COXEditorApp::OnExit() {
  // What a window wrote after the main window saved goes to the disk too,
  // before the base class deletes the configuration.
  if (wxConfigBase::Get(false)) SaveProgramSettings();
  StopSocketLayer();
  BoxTableDestroy();
  return wxApp::OnExit();
}

}  // namespace ostrix
