/*
 * Implements the desktop view that the stacking tests poll, over a private Xlib connection kept as
 * an opaque pointer and cast back by D. Each query re-reads a root-window property that the window
 * manager publishes: the client list, the stacking order or the active window. A window's title
 * comes from its name properties. Close sends a close request through the manager, and
 * ManagerRunning runs a probe window over repeated calls to tell whether the manager really
 * manages new windows.
 */
#include "tests/editors/x_desktop.h"

#include <chrono>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace ostrix::test {

namespace {

Display* D(void* display) { return static_cast<Display*>(display); }

Atom Intern(Display* display, const char* name) { return XInternAtom(display, name, False); }

// Returns an empty list when the property is missing or is not a 32-bit window list; 4096 is
// counted in 32-bit units, so at most 4096 ids are read.
std::vector<XWindowId> Windows(Display* display, Window window, const char* property) {
  std::vector<XWindowId> windows;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, Intern(display, property), 0, 4096, False, XA_WINDOW,
                         &type, &format, &count, &after, &data) == Success &&
      data && type == XA_WINDOW && format == 32) {
    const auto* ids = reinterpret_cast<const unsigned long*>(data);  // format 32 comes as longs
    windows.assign(ids, ids + count);
  }
  // Xlib may hand back data even when the type check fails, so it is freed whenever present.
  if (data) XFree(data);
  return windows;
}

// Reads an 8-bit string property of the wanted type, up to 4096 bytes; a missing property and an
// empty string both give "".
std::string Text(Display* display, Window window, const char* property, Atom wanted) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string text;
  if (XGetWindowProperty(display, window, Intern(display, property), 0, 1024, False, wanted, &type,
                         &format, &count, &after, &data) == Success &&
      data && type == wanted && format == 8) {
    text.assign(reinterpret_cast<const char*>(data), count);
  }
  if (data) XFree(data);
  return text;
}

}  // namespace

// display_ is null when no display can be opened; the other methods use it unchecked, so callers
// test Open() first.
Desktop::Desktop() : display_(XOpenDisplay(nullptr)) {}

Desktop::~Desktop() {
  if (!display_) return;
  if (probe_) XDestroyWindow(D(display_), probe_);
  XCloseDisplay(D(display_));
}

// Trace: the first call maps a probe and returns false; a later call that finds the probe in
// _NET_CLIENT_LIST destroys it and returns true.
bool Desktop::ManagerRunning() {
  Display* d = D(display_);
  const Window root = DefaultRootWindow(d);
  if (Windows(d, root, "_NET_SUPPORTING_WM_CHECK").empty()) return false;
  const auto now = std::chrono::steady_clock::now();
  if (probe_) {
    for (XWindowId w : Windows(d, root, "_NET_CLIENT_LIST")) {
      if (w != probe_) continue;
      XDestroyWindow(d, probe_);
      XFlush(d);
      probe_ = 0;
      return true;
    }
    // A window manager that is still starting may drop a map request that
    // came too early: the probe then never shows up, and a new one is tried.
    if (now - probeMapped_ < std::chrono::milliseconds(500)) return false;
    XDestroyWindow(d, probe_);
  }
  // Size and colour do not matter; the probe only has to be mapped so that the manager takes it
  // into its client list.
  probe_ = XCreateSimpleWindow(d, root, 0, 0, 10, 10, 0, 0, 0);
  XMapWindow(d, probe_);
  // Without the flush the map request would wait in Xlib's buffer while the caller polls.
  XFlush(d);
  probeMapped_ = now;
  return false;
}

std::vector<XWindowId> Desktop::Stacking() {
  Display* d = D(display_);
  return Windows(d, DefaultRootWindow(d), "_NET_CLIENT_LIST_STACKING");
}

XWindowId Desktop::Active() {
  Display* d = D(display_);
  const std::vector<XWindowId> active = Windows(d, DefaultRootWindow(d), "_NET_ACTIVE_WINDOW");
  return active.empty() ? 0 : active.front();
}

std::string Desktop::Title(XWindowId window) {
  Display* d = D(display_);
  const std::string title = Text(d, window, "_NET_WM_NAME", Intern(d, "UTF8_STRING"));
  // WM_NAME is read only as STRING, so a window that names itself in another encoding there gives
  // "".
  return title.empty() ? Text(d, window, "WM_NAME", XA_STRING) : title;
}

void Desktop::Close(XWindowId window) {
  Display* d = D(display_);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = Intern(d, "_NET_CLOSE_WINDOW");
  event.xclient.format = 32;
  event.xclient.data.l[0] = CurrentTime;
  event.xclient.data.l[1] = 2;  // asked by a tool, not by the application
  // EWMH wants the request sent to the root with these masks, where the manager listens; without a
  // running manager nothing closes.
  XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask,
             &event);
  XFlush(d);
}

}  // namespace ostrix::test
