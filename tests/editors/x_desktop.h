// What a test sees of the desktop through the X server and the window
// manager's published state, without X11's headers (their macros clash with
// the test framework's names).
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace ostrix::test {

using XWindowId = unsigned long;

// A connection of its own to the display (DISPLAY), used from one thread.
class Desktop {
 public:
  Desktop();
  ~Desktop();
  Desktop(const Desktop&) = delete;
  Desktop& operator=(const Desktop&) = delete;

  bool Open() const { return display_ != nullptr; }
  // True once a window manager that follows the desktop conventions runs
  // and manages new windows: a small window of this connection's is mapped
  // and must show up in the manager's client list.
  bool ManagerRunning();
  // Managed windows, bottom first (_NET_CLIENT_LIST_STACKING).
  std::vector<XWindowId> Stacking();
  // The window the manager has made active (_NET_ACTIVE_WINDOW), 0 for none.
  XWindowId Active();
  // _NET_WM_NAME, else WM_NAME.
  std::string Title(XWindowId window);
  // Asks the window manager to close the window, as its close box does.
  void Close(XWindowId window);

 private:
  void* display_;
  XWindowId probe_ = 0;
  std::chrono::steady_clock::time_point probeMapped_;
};

}  // namespace ostrix::test
