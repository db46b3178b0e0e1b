/*
 * Entry point: wxWidgets creates COXEditorApp and runs its OnInit.
 */
#include "app/editor_app.h"

wxIMPLEMENT_APP(ostrix::COXEditorApp);
