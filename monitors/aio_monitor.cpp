/*
 * Shows an analog module's eight channel values as bars with numbers underneath. The main window's
 * timer calls Poll, which reads the slot into values_, relabels and repaints the bar area at once.
 * OnPaint draws values_ scaled to the window's DPI. A failed read sets socket_ to -1 through
 * ReportPollFailure, so later polls return at once.
 */
#include "monitors/aio_monitor.h"

#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/stattext.h>

#include "monitors/monitor_common.h"
#include "protocol/commands/monitor_commands.h"
#include "protocol/wire/results.h"

namespace ostrix {

CAIOMonitorDlg::CAIOMonitorDlg(wxWindow* parent, int socket, int slot, const wxString& title,
                               wxWindowID id, const wxPoint& pos)
    : wxDialog(parent, id, title, pos, wxWindow::FromDIP(wxSize(357, 165), parent),
               wxCAPTION | wxSYSTEM_MENU),
      socket_(socket),
      slot_(slot) {
  SetClientSize(FromDIP(wxSize(348, 240)));
  done_ = new wxButton(this, wxID_CANCEL, _("&Done"), FromDIP(wxPoint(30, 205)),
                       FromDIP(wxSize(75, 25)));
  const long labelStyle = wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE;
  for (int c = 0; c < kChannels; ++c) {
    // Column c uses x = 19 + 40c, where the bar frames start, so labels sit under their bars; c =
    // 2 gives x = 99 and a value label at 95.
    const int x = 19 + 40 * c;
    valueLabels_[c] = new wxStaticText(this, wxID_ANY, "0", FromDIP(wxPoint(x - 4, 150)),
                                       FromDIP(wxSize(28, 20)), labelStyle);
    channelLabels_[c] =
        new wxStaticText(this, wxID_ANY, wxString::Format("%d", c + 1),
                         FromDIP(wxPoint(x - 2, 170)), FromDIP(wxSize(24, 25)), labelStyle);
  }

  Bind(wxEVT_PAINT, &CAIOMonitorDlg::OnPaint, this);
}

void CAIOMonitorDlg::Poll() {
  if (socket_ == -1) return;
  // Only a complete reply for this slot changes the stored values.
  if (ReadIOSlotValues(socket_, slot_, values_) != kOk) {
    ReportPollFailure(socket_, this);  // bars and labels keep their last state
    return;
  }
  for (int c = 0; c < kChannels; ++c) {
    valueLabels_[c]->SetLabel(wxString::Format("%d", values_[c]));
  }
  // Paint the bars now rather than at the next idle time; no erase needed.
  RefreshRect(LevelBarsAreaIn(this, kChannels), false);
  Update();
}

void CAIOMonitorDlg::DrawBars(wxDC& dc) const { DrawLevelBars(dc, values_, kChannels); }

void CAIOMonitorDlg::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  ScaleToWindowDpi(this, dc);
  DrawBars(dc);
}

}  // namespace ostrix
