// Drives a running ostrix-editor.exe from outside, with window messages
// only, as a user would with the mouse and keyboard (scripts/test-windows.sh
// runs it under wine):
//   drive_main_window scan A.B.C.D LAST BOXES  types the range into "Scan
//       network", presses the button, waits until the tree holds exactly BOXES
//       boxes under its root and stays so, selects the first one and prints the
//       main window's rectangle on the screen: "X Y WIDTH HEIGHT".
//   drive_main_window close                    closes the main window.
// Exit code 0 when done, 1 when the window or its controls are not found or
// the boxes do not come within a minute.
// windows.h first: commctrl.h builds on its types.
#include <windows.h>

#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr char kTitle[] = "Ostrix Editor";

struct Controls {
  std::vector<HWND> edits;  // in creation order
  HWND scan = nullptr;
  HWND tree = nullptr;
};

std::string Text(HWND window) {
  char text[256] = {};
  SendMessageA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
  return text;
}

BOOL CALLBACK Collect(HWND window, LPARAM data) {
  auto& c = *reinterpret_cast<Controls*>(data);
  char type[64] = {};
  GetClassNameA(window, type, sizeof type);
  const LONG style = GetWindowLongA(window, GWL_STYLE);
  if (!lstrcmpiA(type, "Edit")) {
    c.edits.push_back(window);
  } else if (!lstrcmpiA(type, "Button") && (style & BS_TYPEMASK) != BS_GROUPBOX &&
             Text(window) == "Scan network") {
    c.scan = window;
  } else if (!lstrcmpiA(type, WC_TREEVIEWA)) {
    c.tree = window;
  }
  return TRUE;
}

HWND MainWindow(int seconds) {
  for (int i = 0; i < seconds * 10; ++i) {
    if (HWND frame = FindWindowA(nullptr, kTitle); frame && IsWindowVisible(frame)) return frame;
    Sleep(100);
  }
  return nullptr;
}

HTREEITEM Next(HWND tree, WPARAM which, HTREEITEM item) {
  return reinterpret_cast<HTREEITEM>(
      SendMessageA(tree, TVM_GETNEXTITEM, which, reinterpret_cast<LPARAM>(item)));
}

// The first box: the first item under the tree's root ("Network").
HTREEITEM FirstBox(HWND tree) {
  HTREEITEM root = Next(tree, TVGN_ROOT, nullptr);
  return root ? Next(tree, TVGN_CHILD, root) : nullptr;
}

int BoxCount(HWND tree) {
  int count = 0;
  for (HTREEITEM item = FirstBox(tree); item; item = Next(tree, TVGN_NEXT, item)) ++count;
  return count;
}

// As a typed value: the control's text changes and it tells its window.
void Type(HWND edit, const std::string& value) {
  SendMessageA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(value.c_str()));
}

int Scan(HWND frame, const std::string& start, const std::string& last, int boxes) {
  Controls c;
  EnumChildWindows(frame, Collect, reinterpret_cast<LPARAM>(&c));
  // The "Scan network" group's fields come first: four start octets and
  // four end octets, of which only the last one takes input.
  if (c.edits.size() < 8 || !c.scan || !c.tree) {
    std::fprintf(stderr, "drive_main_window: %zu fields, button %s, tree %s\n", c.edits.size(),
                 c.scan ? "found" : "missing", c.tree ? "found" : "missing");
    return 1;
  }
  int octets[4] = {};
  if (std::sscanf(start.c_str(), "%d.%d.%d.%d", &octets[0], &octets[1], &octets[2], &octets[3]) !=
      4) {
    std::fprintf(stderr, "drive_main_window: '%s' is not an address\n", start.c_str());
    return 1;
  }
  for (int i = 0; i < 4; ++i) Type(c.edits[i], std::to_string(octets[i]));
  Type(c.edits[7], last);
  for (int i = 0; i < 8; ++i) {
    const std::string want = i < 4 ? std::to_string(octets[i]) : i == 7 ? last : Text(c.edits[i]);
    if (Text(c.edits[i]) != want) {
      std::fprintf(stderr, "drive_main_window: field %d reads '%s', not '%s'\n", i,
                   Text(c.edits[i]).c_str(), want.c_str());
      return 1;
    }
  }
  // The button's click as its window receives it.
  SendMessageA(GetParent(c.scan), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(c.scan), BN_CLICKED),
               reinterpret_cast<LPARAM>(c.scan));

  // Done when the tree holds at least the boxes and no more come for two
  // seconds; then it must hold exactly that many (a box listed twice fails).
  int seen = -1, steady = 0;
  for (int i = 0; i < 600 && !(seen >= boxes && steady >= 20); ++i) {
    Sleep(100);
    const int now = BoxCount(c.tree);
    steady = now == seen ? steady + 1 : 0;
    seen = now;
  }
  if (seen != boxes) {
    std::fprintf(stderr, "drive_main_window: %d boxes in the tree, not %d\n", seen, boxes);
    return 1;
  }
  SendMessageA(c.tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(FirstBox(c.tree)));
  Sleep(500);
  RECT r{};
  GetWindowRect(frame, &r);
  std::printf("%ld %ld %ld %ld\n", r.left, r.top, r.right - r.left, r.bottom - r.top);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "scan" && argc == 5) {
    HWND frame = MainWindow(60);
    if (!frame) {
      std::fprintf(stderr, "drive_main_window: no '%s' window\n", kTitle);
      return 1;
    }
    return Scan(frame, argv[2], argv[3], std::atoi(argv[4]));
  }
  if (command == "close" && argc == 2) {
    HWND frame = FindWindowA(nullptr, kTitle);
    if (!frame) return 1;
    PostMessageA(frame, WM_CLOSE, 0, 0);
    return 0;
  }
  std::fprintf(stderr, "usage: drive_main_window scan A.B.C.D LAST BOXES | close\n");
  return 2;
}
