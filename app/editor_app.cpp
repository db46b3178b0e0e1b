#include "app/editor_app.h"

#include "app/main_frame.h"
#include "app/message_box.h"
#include "protocol/box_table.h"
#include "protocol/transport.h"

using namespace ostrix;

bool COXEditorApp::OnInit() {
  if (!wxApp::OnInit()) return false;
  if (!StartSocketLayer()) {
    ShowMessage("Can not open Winsock layer", "Fatal error", MessageIcon::Error);
    return false;
  }
  // A record that cannot be created is left out of the table: lookups and
  // probes skip it, so the program carries on with fewer records.
  BoxTableCreate();
  auto* frame = new COXEditorBaseFrame(nullptr);
  frame->Show();
  return true;
}

int COXEditorApp::OnExit() {
  StopSocketLayer();
  BoxTableDestroy();
  return wxApp::OnExit();
}
