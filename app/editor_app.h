// The application object: socket layer, box table and main window.
#pragma once

#include <wx/app.h>

class COXEditorApp : public wxApp {
 public:
  bool OnInit() override;
  int OnExit() override;
};
