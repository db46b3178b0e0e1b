// Opens every window of the program at the display's DPI (scripts/test-windows-setup.sh runs
// it under wine at 96, 144 and 192 DPI) and checks that nothing is cut: each control lies
// inside its parent's client area, and its best size (what its text or image needs at this
// DPI) fits within the size it was given.
//   dpi_layout_check [SHOT_DIR [SCALE [LANGUAGE [CATALOGS]]]]
//     with SHOT_DIR (may be ""), a picture of the main window goes to SHOT_DIR/main-window.bmp;
//     with SCALE (1.5 at 144 DPI; 0 for any), every window's DPI scale factor must be that, so
//     that a DPI setting that stopped applying cannot pass for a check at that DPI;
//     with LANGUAGE (de, fr, es; en for the English of the sources), the windows are checked
//     in that language, with the catalogs of the folder CATALOGS (by default the folders the
//     program looks in, ui/language.h): a language whose catalog does not load fails, so that
//     a check in German cannot pass in English.
// Covers the main window, every editor, the monitors, the wizard, and the backup's restore
// preview and comparison table.  Prints one line per fault, and a summary; exit code 0 when no
// control is cut, every scale is the one expected (and the picture, when asked for, came out
// painted).
// No box is asked anything: the monitors have no connection and the wizard's boot loader
// address is a loopback one.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/filefn.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/radiobut.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include "app/backup_window.h"
#include "app/main_frame.h"
#include "editors/dmx_editor.h"
#include "editors/io_artnet_editor.h"
#include "editors/io_cpu_editor.h"
#include "editors/io_slot_editor.h"
#include "editors/midi_device_editor.h"
#include "editors/rtp_port_editor.h"
#include "editors/serial_device_editor.h"
#include "editors/serial_port_editor.h"
#include "editors/timecode_editor.h"
#include "editors/ump_endpoint_editor.h"
#include "firmware/upload_wizard.h"
#include "monitors/aio_monitor.h"
#include "monitors/dio_monitor.h"
#include "monitors/dmx_monitor.h"
#include "protocol/commands/box_table.h"
#include "ui/language.h"

namespace ostrix::test {
namespace {

void Pump() {
  for (int i = 0; i < 5; ++i) {
    wxTheApp->ProcessPendingEvents();
    wxYield();
    wxMilliSleep(20);
  }
}

std::string Describe(wxWindow* w) {
  std::string label = w->GetLabel().ToStdString();
  if (label.empty()) label = w->GetName().ToStdString();
  return wxString(w->GetClassInfo()->GetClassName()).ToStdString() + " \"" + label + "\"";
}

// The size a control needs to show its whole text or image at this DPI: its
// best size; for a button only its label with a small margin (a button's best
// size also holds the system's standard button width, which a "<" button
// needs not); for a single-line text box its height. Lists, trees and
// multi-line text areas scroll instead.
wxSize Needed(wxWindow* w) {
  if (auto* button = dynamic_cast<wxButton*>(w)) {
    return button->GetTextExtent(button->GetLabelText()) + button->FromDIP(wxSize(8, 4));
  }
  if (auto* text = dynamic_cast<wxTextCtrl*>(w)) {
    return text->IsMultiLine() ? wxSize() : wxSize(0, text->GetBestSize().y);
  }
  if (dynamic_cast<wxStaticText*>(w) || dynamic_cast<wxCheckBox*>(w) ||
      dynamic_cast<wxRadioButton*>(w) || dynamic_cast<wxChoice*>(w) ||
      dynamic_cast<wxStaticBitmap*>(w) || dynamic_cast<wxStaticBox*>(w)) {
    return w->GetBestSize();
  }
  return wxSize();
}

int CheckChildren(wxWindow* parent, const std::string& window) {
  int faults = 0;
  const wxRect client(parent->GetClientSize());
  for (wxWindow* w : parent->GetChildren()) {
    if (!w->IsShown() || w->IsTopLevel()) continue;
    const wxRect r = w->GetRect();
    if (!client.Contains(r)) {
      std::printf("%s: %s at %d,%d %dx%d leaves the %dx%d client area\n", window.c_str(),
                  Describe(w).c_str(), r.x, r.y, r.width, r.height, client.width, client.height);
      ++faults;
    }
    const wxSize need = Needed(w);
    const bool cut = need.x > r.width || need.y > r.height;
    if (cut) {
      std::printf("%s: %s is %dx%d but needs %dx%d\n", window.c_str(), Describe(w).c_str(), r.width,
                  r.height, need.x, need.y);
      ++faults;
    }
    faults += CheckChildren(w, window);
  }
  return faults;
}

// The picture shows something: more than one colour (an unpainted window
// comes out all black or all background).
bool Painted(const wxImage& image) {
  const unsigned char* p = image.GetData();
  const size_t bytes = size_t(image.GetWidth()) * image.GetHeight() * 3;
  for (size_t i = 3; i < bytes; i += 3) {
    if (p[i] != p[0] || p[i + 1] != p[1] || p[i + 2] != p[2]) return true;
  }
  return false;
}

// Photographs the window as the screen shows it, frame and title included,
// once its paint events have been handled, into DIR/NAME.bmp (the Windows
// build of wxWidgets has no PNG writer: scripts/bmp-to-png.py converts it);
// 1 when no picture or a blank one came out.
int Picture(wxTopLevelWindow* window, const std::string& name, const std::string& dir) {
  window->Refresh();
  window->Update();
  Pump();
  const wxRect r = window->GetScreenRect();
  wxBitmap picture(r.width, r.height, 24);
  {
    wxScreenDC screen;
    wxMemoryDC memory(picture);
    memory.Blit(0, 0, r.width, r.height, &screen, r.x, r.y);
  }
  const wxString file = wxString(dir) + wxFILE_SEP_PATH + name + ".bmp";
  if (!Painted(picture.ConvertToImage())) {
    std::printf("%s: the picture is blank\n", name.c_str());
    return 1;
  }
  if (!picture.SaveFile(file, wxBITMAP_TYPE_BMP)) {
    std::printf("%s: no picture written to %s\n", name.c_str(), file.ToStdString().c_str());
    return 1;
  }
  return 0;
}

// The monitors' level labels start at "0": checked with their widest text.
void WidestLevels(wxWindow* window) {
  for (wxWindow* w : window->GetChildren()) {
    if (auto* label = dynamic_cast<wxStaticText*>(w); label && label->GetLabel() == "0") {
      label->SetLabel("255");
    }
  }
}

// The DPI scale factor every window must have; 0: any.
double gExpectedScale = 0;

// Shows the window, checks it, pictures it (when asked) and hides it again.
int Check(wxTopLevelWindow* window, const std::string& name, const std::string& shots) {
  window->Move(0, 0);
  window->Show();
  window->Raise();
  Pump();
  const int faults = CheckChildren(window, name);
  const int blank = !shots.empty() && name == "main-window" ? Picture(window, name, shots) : 0;
  window->Hide();
  const double scale = window->GetDPIScaleFactor();
  const bool wrongScale = gExpectedScale > 0 && std::fabs(scale - gExpectedScale) > 0.01;
  std::printf("%-20s %s (DPI scale %.2f)\n", name.c_str(), faults ? "CUT" : "whole", scale);
  if (wrongScale) {
    std::printf("%s: DPI scale %.2f, expected %.2f\n", name.c_str(), scale, gExpectedScale);
  }
  return faults + blank + (wrongScale ? 1 : 0);
}

// The backup's dialogs, with rows as long as a box's usually are.
int CheckBackupDialogs(wxWindow* parent, const std::string& shots) {
  const std::vector<ChangeRow> rows = {
      {"DMX Node @192.0.2.10 (00.50.C2.02.01.0A)", "dmx", "universeOut", "9", "1"},
      {"Serial Node x4 @192.0.2.11 (00.50.C2.02.03.0B)", "serialPort[2]", "speed", "9600",
       "115200"},
  };
  auto* table = new BackupTableDialog(parent, "Compare with backup", rows);
  int faults = Check(table, "comparison-table", shots);
  table->Destroy();
  auto* preview = new RestorePreviewDialog(parent, "Restore boxes", rows,
                                           {{"DMX Node @192.0.2.10", "00.50.C2.02.01.0A"},
                                            {"Serial Node x4 @192.0.2.11", "00.50.C2.02.03.0B"}});
  faults += Check(preview, "restore-preview", shots);
  preview->Destroy();
  return faults;
}

int Run(const std::string& shots) {
  BoxTableCreate();
  auto* frame = new COXEditorBaseFrame(nullptr);
  frame->SetBootLoader(0x7F0000FDu, 61170);  // 127.0.0.253: nothing leaves the machine
  int faults = Check(frame, "main-window", shots);
  frame->Show();
  frame->CreateEditors();
  for (const EditorFactory& e : AllEditorFactories())
    faults += Check(frame->Editor(e.choice), e.name, shots);

  wxTopLevelWindow* others[] = {
      new CDMXMonitorDlg(frame, -1, "DMX"),
      new CDIOMonitorDlg(frame, -1, 0, "Digital I/O"),
      new CAIOMonitorDlg(frame, -1, 0, "Analog I/O"),
      new CUploadWizardFrame(frame, 0x7F0000FDu, 61170),
  };
  const char* const names[] = {"dmx-monitor", "dio-monitor", "aio-monitor", "upload-wizard"};
  for (int i = 0; i < 4; ++i) {
    WidestLevels(others[i]);
    faults += Check(others[i], names[i], shots);
    others[i]->Destroy();
  }
  faults += CheckBackupDialogs(frame, shots);
  frame->Close(true);
  Pump();
  BoxTableDestroy();
  std::printf("%d fault%s (cut controls, wrong scales)\n", faults, faults == 1 ? "" : "s");
  return faults == 0 ? 0 : 1;
}

}  // namespace
}  // namespace ostrix::test

namespace ostrix::test {
namespace {

// The language asked for, with its catalog; false (and a line saying why)
// when that catalog did not load.
bool SetLanguage(const std::string& language, const std::string& catalogs) {
  if (language.empty()) return true;
  const std::vector<wxString> folders =
      catalogs.empty() ? CatalogFolders() : std::vector<wxString>{wxString(catalogs)};
  const wxString loaded = SetUpTranslations(language, folders);
  std::printf("language %s (catalog %s)\n", language.c_str(),
              loaded.empty() ? "none: the English of the sources" : "loaded");
  if (language == "en" || loaded == wxString(language)) return true;
  std::printf("%s: no catalog loaded from %s\n", language.c_str(),
              catalogs.empty() ? "the program's folders" : catalogs.c_str());
  return false;
}

// The checks run inside the main loop, as the program's windows do.
class CheckApp : public wxApp {
 public:
  CheckApp(std::string shots, std::string language, std::string catalogs)
      : shots_(std::move(shots)), language_(std::move(language)), catalogs_(std::move(catalogs)) {}
  bool OnInit() override {
    if (!SetLanguage(language_, catalogs_)) return false;
    CallAfter([this] {
      result_ = Run(shots_);
      ExitMainLoop();
    });
    return true;
  }
  int OnRun() override {
    wxApp::OnRun();
    return result_;
  }

 private:
  std::string shots_;
  std::string language_;
  std::string catalogs_;
  int result_ = 1;
};

}  // namespace
}  // namespace ostrix::test

int main(int argc, char** argv) {
  if (argc > 2) ostrix::test::gExpectedScale = std::atof(argv[2]);
  wxApp::SetInstance(new ostrix::test::CheckApp(argc > 1 ? argv[1] : "", argc > 3 ? argv[3] : "",
                                                argc > 4 ? argv[4] : ""));
  return wxEntry(argc, argv);
}
