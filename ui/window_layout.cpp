/*
 * Finishes the layout of top-level windows, gives the parameter editors their frame style and
 * turns a close that can be refused into a hide.
 */
#include "ui/window_layout.h"

#include <algorithm>

#include <wx/event.h>
#include <wx/sizer.h>
#include <wx/toplevel.h>

namespace ostrix {

void FinishWindowLayout(wxTopLevelWindow* window, wxWindow* content, wxSizer* sizer) {
  content->SetSizer(sizer);
  const wxSize needed = sizer->GetMinSize();
  const wxSize client = window->GetClientSize();
  // Each dimension only grows: a client size of 400×300 with 450×280 needed becomes 450×300.
  if (needed.x > client.x || needed.y > client.y) {
    window->SetClientSize(std::max(needed.x, client.x), std::max(needed.y, client.y));
  }
  window->Layout();
  // A window without a parent keeps the place it was given.
  if (window->GetParent()) window->CentreOnParent(wxBOTH);
}

long EditorFrameStyle() {
  return wxCAPTION | wxCLOSE_BOX | wxSYSTEM_MENU | wxSTAY_ON_TOP | wxTAB_TRAVERSAL;
}

void FinishLayout(wxTopLevelWindow* window, wxSizer* sizer) {
  FinishWindowLayout(window, window, sizer);
}

void HideOnClose(wxTopLevelWindow* window, wxCloseEvent& event) {
  // A close that cannot be vetoed is passed on by Skip, so the default handling goes ahead.
  if (!event.CanVeto()) {
    event.Skip();
    return;
  }
  window->Hide();
  event.Veto();
}

}  // namespace ostrix
