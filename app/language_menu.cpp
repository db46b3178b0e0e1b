/*
 * Adds a Language item to the main window's last menu that opens the language chooser on the
 * program settings, and returns the item's id.
 */
#include "app/language_menu.h"

#include <wx/frame.h>
#include <wx/menu.h>

#include "ui/language.h"
#include "ui/settings_store.h"

namespace ostrix {

int AddLanguageMenuItem(wxFrame* frame) {
  wxMenuBar* bar = frame->GetMenuBar();
  wxMenu* help = bar->GetMenu(bar->GetMenuCount() - 1);
  const int id = help->Append(wxID_ANY, _(L"Language\u2026"))->GetId();
  frame->Bind(
      wxEVT_MENU, [frame](wxCommandEvent&) { ChooseLanguage(frame, ProgramSettings()); }, id);
  return id;
}

}  // namespace ostrix
