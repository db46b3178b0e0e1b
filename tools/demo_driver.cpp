// Drives the real main window against the emulator's demo set, for the
// README: screenshots of the windows and the program's CPU time when idle
// and while scanning; and every editor window, photographed and described,
// to compare two builds (--editors).  Not a test; run it through
// scripts/screenshots.sh, scripts/measure-cpu.sh, scripts/measure-idle.sh or
// scripts/editor-shots.sh (it needs a display).
#include <sys/resource.h>

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/progdlg.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/treectrl.h>
#include <wx/utils.h>

#include "app/backup_window.h"
#include "app/box_table_window.h"
#include "app/dispatch.h"
#include "app/editor_app.h"
#include "app/editor_table.h"
#include "app/main_frame.h"
#include "app/tree_items.h"
#include "editors/serial_port_editor.h"
#include "monitors/dmx_monitor.h"
#include "protocol/backup/backup_table.h"
#include "protocol/commands/box_table.h"
#include "protocol/model/app_types.h"
#include "protocol/net/transport.h"
#include "protocol/wire/address_text.h"
#include "sim/box_emulator.h"

namespace {

void Pump(int ms) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    wxTheApp->ProcessPendingEvents();
    wxYield();
    wxMilliSleep(5);
  }
}

// Per-thread processor time, to see who spends it.
void PrintThreads() {
  DIR* dir = opendir("/proc/self/task");
  if (!dir) return;
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    std::string base = std::string("/proc/self/task/") + entry->d_name;
    std::ifstream stat(base + "/stat");
    std::string line;
    std::getline(stat, line);
    const size_t close = line.rfind(')');
    // Time on a processor in nanoseconds, the first field of schedstat.
    std::ifstream schedstat(base + "/schedstat");
    double ns = 0;
    schedstat >> ns;
    std::printf("  thread %s %s: %.3f s\n", entry->d_name,
                line.substr(line.find('('), close - line.find('(') + 1).c_str(), ns / 1e9);
  }
  closedir(dir);
}

// Resident memory of the process in KiB.
long ResidentKiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// What is on the X screen in `r` (xwd and ImageMagick's convert;
// scripts/screenshots.sh installs them).
void Grab(const wxRect& r, const std::string& path) {
  const std::string command = "xwd -root -silent | /usr/bin/convert xwd:- -crop " +
                              std::to_string(r.width) + "x" + std::to_string(r.height) + "+" +
                              std::to_string(r.x) + "+" + std::to_string(r.y) + " +repage '" +
                              path + "'";
  if (std::system("command -v xwd >/dev/null && test -x /usr/bin/convert") != 0) {
    // Without xwd and ImageMagick: the screen's pixels through the toolkit.
    wxScreenDC screen;
    wxBitmap bitmap(r.width, r.height, 24);
    wxMemoryDC memory(bitmap);
    memory.Blit(0, 0, r.width, r.height, &screen, r.x, r.y);
    memory.SelectObject(wxNullBitmap);
    if (bitmap.SaveFile(path, wxBITMAP_TYPE_PNG)) std::printf("wrote %s\n", path.c_str());
    return;
  }
  if (std::system(command.c_str()) == 0) std::printf("wrote %s\n", path.c_str());
}

// The window's client area (with no window manager there are no
// decorations), and a frame's menu bar above it.
void Shot(wxWindow* window, const std::string& path) {
  window->Raise();
  Pump(400);
  wxRect r(window->ClientToScreen(wxPoint(0, 0)), window->GetClientSize());
  if (auto* frame = dynamic_cast<wxFrame*>(window); frame && frame->GetMenuBar()) {
    r.Union(frame->GetMenuBar()->GetScreenRect());
  }
  Grab(r, path);
}

void Click(wxButton* button) {
  wxCommandEvent event(wxEVT_BUTTON, button->GetId());
  event.SetEventObject(button);
  button->GetEventHandler()->ProcessEvent(event);
}

void Type(wxTextCtrl* const (&boxes)[4], const char* a, const char* b, const char* c,
          const char* d) {
  const char* v[4] = {a, b, c, d};
  for (int i = 0; i < 4; ++i) boxes[i]->SetValue(v[i]);
}

class DriverApp : public wxApp {
 public:
  bool OnInit() override { return true; }
};

// The threads of this process now.
std::vector<std::string> Threads() {
  std::vector<std::string> ids;
  if (DIR* tasks = opendir("/proc/self/task")) {
    while (dirent* entry = readdir(tasks)) {
      if (entry->d_name[0] != '.') ids.push_back(entry->d_name);
    }
    closedir(tasks);
  }
  return ids;
}

// Processor seconds a thread of this process has used.
double ThreadCpuSeconds(const std::string& id) {
  std::ifstream stat("/proc/self/task/" + id + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const size_t close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  double ticks = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14 || i == 15) ticks += std::atof(field.c_str());  // utime, stime
  }
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Runs the application's own event loop for `ms`.
void MainLoopFor(int ms) {
  wxTimer stop;
  stop.Bind(wxEVT_TIMER, [](wxTimerEvent&) { wxTheApp->ExitMainLoop(); });
  stop.StartOnce(ms);
  wxTheApp->MainLoop();
}

// --box-table DIR: the box table with a box that stopped answering, for the
// README.  --watch-cpu SECONDS: the program's processor time (the emulator's
// thread left out) while it watches 200 boxes every 5 s, against the same
// time with watching off.  The remembered boxes go to a folder of their own.
int Venue(int argc, char** argv, const std::string& mode, const std::string& arg) {
  char data[] = "/tmp/demo-driver-data-XXXXXX";
  if (mkdtemp(data) == nullptr) return 1;
  setenv("XDG_DATA_HOME", data, 1);
  setenv("XDG_CONFIG_HOME", data, 1);  // the user's own choices stay as they are
  wxApp::SetInstance(new DriverApp);
  if (!wxEntryStart(argc, argv)) return 1;
  wxTheApp->CallOnInit();
  ostrix::COXEditorApp::QuietIdleProcessing();
  const bool table = mode == "--box-table";
  const std::vector<std::string> before = Threads();
  ostrix::sim::Emulator emulator;
  std::vector<ostrix::sim::BoxState> boxes = ostrix::sim::DemoBoxes();
  const size_t count = table ? boxes.size() : 200;
  for (size_t i = 0; i < count; ++i) {
    ostrix::sim::BoxState box = boxes[i % boxes.size()];
    if (!table) {
      box.address = 0x7F001600u | static_cast<uint32_t>(i + 1);  // 127.0.22.1-200
      box.mac[4] = static_cast<uint8_t>(i >> 8);
      box.mac[5] = static_cast<uint8_t>(i);
    }
    emulator.AddBox(box);
  }
  emulator.Start();
  std::vector<std::string> emulatorThreads;
  for (const std::string& id : Threads()) {
    if (std::find(before.begin(), before.end(), id) == before.end()) emulatorThreads.push_back(id);
  }
  ostrix::BoxTableCreate();
  auto* frame = new ostrix::COXEditorBaseFrame(nullptr);
  frame->SetPosition(wxPoint(20, 20));
  frame->Show();
  wxCommandEvent fast(wxEVT_MENU, frame->m_replyTimeItems[0]->GetId());
  frame->GetEventHandler()->ProcessEvent(fast);
  Type(frame->m_start, "127", "0", table ? "0" : "22", table ? "100" : "1");
  frame->m_end[3]->SetValue(table ? "119" : "200");
  wxCommandEvent scan(wxEVT_MENU, frame->FastScanMenuId());
  frame->GetEventHandler()->ProcessEvent(scan);
  while (frame->FastScanning()) Pump(50);
  const auto emulatorCpu = [&] {
    double seconds = 0;
    for (const std::string& id : emulatorThreads) seconds += ThreadCpuSeconds(id);
    return seconds;
  };
  if (table) {
    frame->SetWatchInterval(2);
    frame->SetWatching(true);
    Pump(2500);
    emulator.WithBox(0x7F000000u | 104, [](ostrix::sim::BoxState& b) { b.silent = true; });
    std::string mac;
    for (int i = 0; i < ostrix::kBoxTableSize; ++i) {
      ostrix::BoxRecord r;
      if (ostrix::BoxTableGet(i, r) && r.answered == 1 && r.probedAddress == (0x7F000000u | 104)) {
        mac = ostrix::MacText(r.mac);
      }
    }
    while (!frame->BoxShownOffline(mac)) Pump(100);
    frame->ShowBoxTable();
    frame->BoxTableWindow()->Move(20, 20);
    frame->Hide();
    Pump(500);
    Shot(frame->BoxTableWindow(), arg + "/box-table.png");
  } else {
    const int seconds = std::max(1, std::atoi(arg.c_str()));
    frame->SetWatchInterval(5);
    Pump(3000);
    for (bool on : {false, true}) {
      frame->SetWatching(on);
      const double start = CpuSeconds() - emulatorCpu();
      const auto wall = std::chrono::steady_clock::now();
      MainLoopFor(seconds * 1000);
      frame->SetWatching(false);
      const double used = CpuSeconds() - emulatorCpu() - start;
      const double elapsed =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count();
      std::printf("%zu boxes, watching %s (every %d s): %.3f s CPU in %.1f s (%.3f %% of a core)\n",
                  count, on ? "on" : "off", frame->WatchInterval(), used, elapsed,
                  100.0 * used / elapsed);
    }
  }
  frame->Close(true);
  Pump(200);
  emulator.Stop();
  ostrix::BoxTableDestroy();
  wxTheApp->OnExit();
  wxEntryCleanup();
  std::filesystem::remove_all(data);
  return 0;
}

// --editors DIR ---------------------------------------------------------
// Every editor window of every application type, opened from the main
// window's tree as a user opens it, after it read an emulated box: for each,
// DIR/TT-NAME[-E].png (TT the type, NAME the editor, E the element from 1)
// and DIR/TT-NAME[-E].txt, its controls one a line.  Two builds' folders are
// compared file by file (scripts/editor-shots.sh).  The whole window is taken:
// its client area with no window manager, with the decorations under one.

// Message boxes are answered with OK and noted, so that a run never waits
// on one and a read that failed shows in the description.
class MessageNotes : public wxModalDialogHook {
 public:
  MessageNotes() { Register(); }
  ~MessageNotes() override { Unregister(); }
  std::string Take() { return std::exchange(notes_, {}); }

 protected:
  int Enter(wxDialog* dialog) override {
    std::string note = "message box \"" + dialog->GetTitle().utf8_string() + "\"";
    if (auto* box = dynamic_cast<wxMessageDialog*>(dialog))
      note += ": \"" + box->GetMessage().utf8_string() + "\"";
    std::fprintf(stderr, "%s\n", note.c_str());
    notes_ += note + "\n";
    return wxID_OK;
  }
  void Exit(wxDialog*) override {}

 private:
  std::string notes_;
};

// What a control holds, beyond its label.
std::string ValueOf(wxWindow* w) {
  if (auto* text = dynamic_cast<wxTextCtrl*>(w))
    return " value=\"" + text->GetValue().utf8_string() + "\"";
  if (auto* choice = dynamic_cast<wxChoice*>(w)) {
    std::string items;
    for (unsigned i = 0; i < choice->GetCount(); ++i)
      items += "|" + choice->GetString(i).utf8_string();
    return " selection=" + std::to_string(choice->GetSelection()) + " items=\"" + items + "\"";
  }
  if (auto* check = dynamic_cast<wxCheckBox*>(w)) return check->GetValue() ? " on" : " off";
  if (auto* radio = dynamic_cast<wxRadioButton*>(w)) return radio->GetValue() ? " on" : " off";
  return "";
}

// `window` and the windows inside it, one a line, indented by depth, with
// their place in `editor`'s client area.
void Describe(wxWindow* editor, wxWindow* window, int depth, std::ostream& out) {
  const wxPoint at = editor->ScreenToClient(window->GetScreenPosition());
  const wxSize size = window->GetSize();
  out << std::string(2 * depth, ' ')
      << wxString(window->GetClassInfo()->GetClassName()).utf8_string() << " @" << at.x << ","
      << at.y << " " << size.x << "x" << size.y << " \"" << window->GetLabel().utf8_string() << "\""
      << ValueOf(window) << (window->IsShown() ? "" : " hidden")
      << (window->IsEnabled() ? "" : " disabled") << "\n";
  for (wxWindow* child : window->GetChildren()) Describe(editor, child, depth + 1, out);
}

// Every node of the tree from `item` down, in the order shown.
void TreeNodes(wxTreeCtrl* tree, const wxTreeItemId& item, std::vector<wxTreeItemId>& nodes) {
  nodes.push_back(item);
  wxTreeItemIdValue cookie;
  for (wxTreeItemId child = tree->GetFirstChild(item, cookie); child.IsOk();
       child = tree->GetNextChild(item, cookie))
    TreeNodes(tree, child, nodes);
}

// The one window shown besides the main window: the editor it just opened.
wxTopLevelWindow* ShownEditor(wxWindow* frame) {
  for (wxWindow* window : wxTopLevelWindows)
    if (window != frame && window->IsShown()) return dynamic_cast<wxTopLevelWindow*>(window);
  return nullptr;
}

// Opens `node`'s editor as a double click does, and writes its picture and
// description to `base`.png and .txt.
void TakeEditor(ostrix::COXEditorBaseFrame* frame, const wxTreeItemId& node,
                const std::string& base, MessageNotes& notes) {
  wxTreeEvent activate(wxEVT_TREE_ITEM_ACTIVATED, frame->m_tree, node);
  frame->m_tree->GetEventHandler()->ProcessEvent(activate);
  Pump(300);
  wxTopLevelWindow* editor = ShownEditor(frame);
  std::ofstream text(base + ".txt");
  text << notes.Take();
  if (editor == nullptr) {
    std::fprintf(stderr, "%s: no window opened\n", base.c_str());
    return;
  }
  const wxRect r = editor->GetScreenRect();
  text << "window \"" << editor->GetTitle().utf8_string() << "\" at " << r.x << "," << r.y << " "
       << r.width << "x" << r.height << ", client " << editor->GetClientSize().x << "x"
       << editor->GetClientSize().y << "\n";
  Describe(editor, editor, 0, text);
  editor->Raise();
  Pump(300);
  Grab(r, base + ".png");
  editor->Hide();
  Pump(100);
}

// One box of every application type, 127.0.26.TYPE, with values that stay.
void AddEveryType(ostrix::sim::Emulator& emulator) {
  for (const ostrix::AppTypeRow& row : ostrix::AllAppTypes()) {
    ostrix::sim::BoxState box = ostrix::sim::MakeBox(0x7F001A00u | static_cast<uint32_t>(row.type),
                                                     static_cast<uint8_t>(row.type));
    box.animate = false;
    emulator.AddBox(box);
  }
}

// Opens every editor of every box the tree shows, in the tree's order.
void TakeEditors(ostrix::COXEditorBaseFrame* frame, const std::string& dir) {
  MessageNotes notes;
  std::vector<wxTreeItemId> nodes;
  TreeNodes(frame->m_tree, frame->m_tree->GetRootItem(), nodes);
  for (const wxTreeItemId& node : nodes) {
    int index = -1, element = -1;
    bool cpuNode = false;
    ostrix::BoxTableFindTreeItem(node.GetID(), index, element, cpuNode);
    ostrix::BoxRecord r;
    if (index < 0 || !ostrix::BoxTableGet(index, r)) continue;
    const ostrix::EditorFactory* editor =
        ostrix::EditorFactoryOf(ostrix::ChooseEditor(r.appType, element, cpuNode));
    if (editor == nullptr) continue;
    char base[64];
    std::snprintf(base, sizeof base, "%02d-%s", r.appType, editor->name);
    std::string path = dir + "/" + base;
    if (!cpuNode && element >= 0) path += "-" + std::to_string(element + 1);
    TakeEditor(frame, node, path, notes);
  }
}

int Editors(int argc, char** argv, const std::string& dir) {
  char data[] = "/tmp/demo-driver-data-XXXXXX";
  if (mkdtemp(data) == nullptr) return 1;
  setenv("XDG_DATA_HOME", data, 1);
  setenv("XDG_CONFIG_HOME", data, 1);
  wxApp::SetInstance(new DriverApp);
  if (!wxEntryStart(argc, argv)) return 1;
  wxTheApp->CallOnInit();
  ostrix::COXEditorApp::QuietIdleProcessing();
  ostrix::sim::Emulator emulator;
  AddEveryType(emulator);
  emulator.Start();
  ostrix::BoxTableCreate();
  auto* frame = new ostrix::COXEditorBaseFrame(nullptr);
  frame->Show();
  wxCommandEvent fast(wxEVT_MENU, frame->m_replyTimeItems[0]->GetId());
  frame->GetEventHandler()->ProcessEvent(fast);
  Type(frame->m_start, "127", "0", "26", "1");
  frame->m_end[3]->SetValue("30");
  wxCommandEvent scan(wxEVT_MENU, frame->FastScanMenuId());
  frame->GetEventHandler()->ProcessEvent(scan);
  while (frame->FastScanning() || frame->TreeRefreshPending()) Pump(50);
  Pump(300);
  frame->Hide();  // with no window manager, nothing else would raise the editors
  TakeEditors(frame, dir);
  frame->Close(true);
  Pump(200);
  emulator.Stop();
  ostrix::BoxTableDestroy();
  wxTheApp->OnExit();
  wxEntryCleanup();
  std::filesystem::remove_all(data);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  const std::string dir = argc > 2 ? argv[2] : ".";
  if (mode == "--box-table" || mode == "--watch-cpu") return Venue(argc, argv, mode, dir);
  if (mode == "--editors") return Editors(argc, argv, dir);
  if (mode != "--screenshots" && mode != "--cpu" && mode != "--idle") {
    std::fprintf(stderr,
                 "usage: demo_driver --screenshots DIR | --cpu | --idle SECONDS | --box-table DIR "
                 "| --watch-cpu SECONDS | --editors DIR\n");
    return 2;
  }
  wxApp::SetInstance(new DriverApp);
  if (!wxEntryStart(argc, argv)) return 1;
  wxTheApp->CallOnInit();
  ostrix::COXEditorApp::QuietIdleProcessing();  // as the program does

  ostrix::sim::Emulator emulator;
  for (const auto& box : ostrix::sim::DemoBoxes()) emulator.AddBox(box);
  emulator.Start();
  ostrix::BoxTableCreate();

  auto* frame = new ostrix::COXEditorBaseFrame(nullptr);
  frame->SetPosition(wxPoint(20, 20));
  frame->Show();
  wxCommandEvent fast(wxEVT_MENU, frame->m_replyTimeItems[0]->GetId());
  frame->GetEventHandler()->ProcessEvent(fast);
  Pump(300);

  const double startCpu = CpuSeconds();
  const auto startWall = std::chrono::steady_clock::now();
  Type(frame->m_start, "127", "0", "0", "100");
  frame->m_end[3]->SetValue("130");
  Click(frame->m_scanButton);
  while (frame->Scanning() || frame->TreeRefreshPending()) Pump(50);
  const double scanCpu = CpuSeconds() - startCpu;
  const double scanWall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - startWall).count();

  if (mode == "--idle") {
    // The program alone: the emulator's thread ends first.  GTK fades the
    // overlay scroll bars of the log and the tree out about a second after
    // they last scrolled (some 1.5 s of frames at 60 Hz, about 0.05 s of
    // processor time; none with GTK_OVERLAY_SCROLLING=0): the idle time is
    // counted from after that.
    emulator.Stop();
    Pump(3000);
    const int seconds = std::max(1, std::atoi(dir.c_str()));
    std::printf("threads before the idle time:\n");
    PrintThreads();
    const double idleStart = CpuSeconds();
    const auto idleWall = std::chrono::steady_clock::now();
    wxTimer stop;
    stop.Bind(wxEVT_TIMER, [](wxTimerEvent&) { wxTheApp->ExitMainLoop(); });
    stop.StartOnce(seconds * 1000);
    wxTheApp->MainLoop();
    const double idleCpu = CpuSeconds() - idleStart;
    const double idleSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - idleWall).count();
    std::printf("scan of 31 addresses: %.1f s wall; resident memory after it: %ld KiB\n", scanWall,
                ResidentKiB());
    std::printf("idle after a scan: %.3f s CPU in %.1f s (%.3f %% of a core), timer %s\n", idleCpu,
                idleSeconds, 100.0 * idleCpu / idleSeconds,
                frame->TimerRunning() ? "running" : "stopped");
    std::printf("threads after it:\n");
    PrintThreads();
  } else if (mode == "--cpu") {
    Pump(1000);
    const double idleStart = CpuSeconds();
    const auto idleWall = std::chrono::steady_clock::now();
    // Idle in the application's own event loop, as the program is.
    wxTimer stop;
    stop.Bind(wxEVT_TIMER, [](wxTimerEvent&) { wxTheApp->ExitMainLoop(); });
    stop.StartOnce(10000);
    wxTheApp->MainLoop();
    const double idleCpu = CpuSeconds() - idleStart;
    const double idleSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - idleWall).count();
    std::printf("scan of 31 addresses: %.1f s wall, %.2f s CPU (%.1f %% of a core)\n", scanWall,
                scanCpu, 100.0 * scanCpu / scanWall);
    PrintThreads();
    std::printf("idle, scan thread alive: %.3f s CPU in %.1f s (%.2f %% of a core)\n", idleCpu,
                idleSeconds, 100.0 * idleCpu / idleSeconds);
  } else {
    // Select the DMX box so the properties panel shows something.
    wxTreeItemIdValue cookie;
    wxTreeItemId first = frame->m_tree->GetFirstChild(frame->m_tree->GetRootItem(), cookie);
    frame->m_tree->SelectItem(first);
    Pump(300);
    Shot(frame, dir + "/main-window.png");

    // Without a window manager nothing raises a window: the main window
    // steps aside while the others are taken.
    frame->Hide();
    frame->CreateEditors();
    auto* portEditor = static_cast<ostrix::CSerialPortEditorFrame*>(
        frame->Editor(ostrix::EditorChoice::SerialPort));
    portEditor->Move(20, 20);
    portEditor->Show();
    portEditor->ReadFromBox(0x7F000000u | 102, 1, 250);  // port 2 of the four-port box
    Pump(300);
    Shot(portEditor, dir + "/serial-port-editor.png");
    portEditor->Hide();

    int socket = -1;
    if (ostrix::ConnectTcp(socket, ostrix::kCommandPort, 0x7F000000u | 100, 250)) {
      auto* monitor = new ostrix::CDMXMonitorDlg(frame, socket, "DMX", wxID_ANY, wxPoint(20, 20));
      monitor->Show();
      for (int i = 0; i < 10; ++i) {
        monitor->Poll();
        Pump(100);
      }
      Shot(monitor, dir + "/dmx-monitor.png");
      monitor->Destroy();
      ostrix::CloseSocket(socket);
    }

    // "Back up boxes…": the progress dialog as it names a box.
    {
      wxProgressDialog progress("Back up boxes", "Looking at the boxes…", 20, nullptr,
                                wxPD_CAN_ABORT);
      progress.Move(20, 20);
      progress.Update(6, "Box 127.0.0.104 (I/O Rack 3 - OX mode)");
      Shot(&progress, dir + "/backup-progress.png");
    }

    // "Restore boxes…": the preview after a value changed in a box.
    const std::vector<ostrix::BoxRecord> boxes = ostrix::TreeBoxes();
    std::vector<ostrix::BoxNote> notes;
    const std::vector<ostrix::SavedBox> entries = ostrix::ReadForBackup(boxes, 250, {}, notes);
    ostrix::Backup backup;
    backup.boxes = entries;
    emulator.WithBox(0x7F000000u | 100, [](ostrix::sim::BoxState& b) { b.universeOut = 7; });
    const std::vector<ostrix::BoxComparison> compared =
        ostrix::CompareWithBackup(backup, boxes, 250, {});
    auto* preview =
        new ostrix::RestorePreviewDialog(nullptr, "Restore boxes", ostrix::ComparisonRows(compared),
                                         ostrix::RestorableBoxes(compared));
    preview->Move(20, 20);
    preview->Show();
    Shot(preview, dir + "/restore-preview.png");
    preview->Destroy();
  }
  frame->Close(true);
  Pump(200);
  emulator.Stop();
  ostrix::BoxTableDestroy();
  wxTheApp->OnExit();
  wxEntryCleanup();
  return 0;
}
