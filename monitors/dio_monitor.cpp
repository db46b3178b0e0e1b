/*
 * Shows a digital module's eight channels as lamps: each channel has an off and an on bitmap
 * stacked on the same spot. Poll shows one and hides the other for each value byte. A failed read
 * sets socket_ to -1 through ReportPollFailure, so later polls return at once. LampShownOn reads
 * the state back from which image is visible.
 */
#include "monitors/dio_monitor.h"

#include <wx/bitmap.h>
#include <wx/bmpbndl.h>
#include <wx/button.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "monitors/monitor_common.h"
#include "protocol/commands/monitor_commands.h"
#include "protocol/wire/results.h"
#include "resources/lamp_hidpi.xpm"
#include "resources/lamp_off.xpm"
#include "resources/lamp_on.xpm"

namespace ostrix {
namespace {

// A lamp at 1x, 1.5x and 2x; the dialog shows the size of the display's scale.
wxBitmapBundle Lamp(const char* const* x1, const char* const* x15, const char* const* x2) {
  wxVector<wxBitmap> bitmaps;
  for (const char* const* xpm : {x1, x15, x2}) bitmaps.push_back(wxBitmap(xpm));
  return wxBitmapBundle::FromBitmaps(bitmaps);
}

}  // namespace

CDIOMonitorDlg::CDIOMonitorDlg(wxWindow* parent, int socket, int slot, const wxString& title,
                               wxWindowID id, const wxPoint& pos)
    : wxDialog(parent, id, title, pos, wxWindow::FromDIP(wxSize(357, 165), parent),
               wxCAPTION | wxSYSTEM_MENU),
      socket_(socket),
      slot_(slot) {
  new wxStaticBox(this, wxID_ANY, wxEmptyString, FromDIP(wxPoint(5, 5)), FromDIP(wxSize(330, 80)));
  done_ = new wxButton(this, wxID_CANCEL, _("&Done"), FromDIP(wxPoint(220, 92)),
                       FromDIP(wxSize(75, 25)));

  const wxBitmapBundle off = Lamp(lamp_off_xpm, lamp_off_29_xpm, lamp_off_38_xpm);
  const wxBitmapBundle on = Lamp(lamp_on_xpm, lamp_on_29_xpm, lamp_on_38_xpm);
  for (int c = 0; c < kSlotChannels; ++c) {
    const int x = 20 + 40 * c;
    offLamps_[c] =
        new wxStaticBitmap(this, wxID_ANY, off, FromDIP(wxPoint(x, 20)), FromDIP(wxSize(19, 19)));
    onLamps_[c] =
        new wxStaticBitmap(this, wxID_ANY, on, FromDIP(wxPoint(x, 20)), FromDIP(wxSize(19, 19)));
    // Both images share position and size, so every channel starts showing its off lamp only.
    onLamps_[c]->Hide();
    channelLabels_[c] =
        new wxStaticText(this, wxID_ANY, wxString::Format("%d", c + 1), FromDIP(wxPoint(x - 1, 50)),
                         FromDIP(wxSize(20, 25)), wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE);
  }
}

void CDIOMonitorDlg::Poll() {
  if (socket_ == -1) return;
  // A local buffer: nothing is kept between polls, and the shown lamps are the only state.
  uint8_t values[kSlotChannels] = {};
  if (ReadIOSlotValues(socket_, slot_, values) != kOk) {
    ReportPollFailure(socket_, this);  // the lamps keep their last state
    return;
  }
  for (int c = 0; c < kSlotChannels; ++c) {
    const bool lit = LampLit(values[c]);
    offLamps_[c]->Show(!lit);
    onLamps_[c]->Show(lit);
  }
}

bool CDIOMonitorDlg::LampShownOn(int channel) const {
  // Both conditions are needed, so a pair with both or neither image shown counts as off.
  return onLamps_[channel]->IsShown() && !offLamps_[channel]->IsShown();
}

}  // namespace ostrix
