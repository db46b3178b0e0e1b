// The application object: socket layer, box table and main window.
#pragma once

#include <wx/app.h>

namespace ostrix {

class COXEditorApp : public wxApp {
 public:
  bool OnInit() override;
  int OnExit() override;

  // No window of the program uses update-UI or idle events: skip sending
  // them to every window after every event, which is most of what an idle
  // program would otherwise spend.
  static void QuietIdleProcessing();
};

}  // namespace ostrix
