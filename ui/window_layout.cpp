#include "ui/window_layout.h"

#include <algorithm>

#include <wx/sizer.h>
#include <wx/toplevel.h>

namespace ostrix {

void FinishWindowLayout(wxTopLevelWindow* window, wxWindow* content, wxSizer* sizer) {
  content->SetSizer(sizer);
  const wxSize needed = sizer->GetMinSize();
  const wxSize client = window->GetClientSize();
  if (needed.x > client.x || needed.y > client.y) {
    window->SetClientSize(std::max(needed.x, client.x), std::max(needed.y, client.y));
  }
  window->Layout();
  if (window->GetParent()) window->CentreOnParent(wxBOTH);
}

}  // namespace ostrix
