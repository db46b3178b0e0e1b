/*
 * Shows sixteen DMX levels at a time as bars with numbers, one block of the 512 channels, from the
 * box's output or input as the radio buttons choose. "<" and ">" move block_ and relabel the
 * channel numbers. The main window's timer calls Poll, which reads the current block and side into
 * levels_, updates the level labels and repaints the bar area. OnPaint draws levels_ at the
 * window's DPI. A failed read sets socket_ to -1, so later polls return at once.
 */
#include "monitors/dmx_monitor.h"

#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>

#include "monitors/monitor_common.h"
#include "protocol/commands/monitor_commands.h"
#include "protocol/wire/results.h"

namespace ostrix {

namespace {
constexpr int kPreviousId = 1000, kNextId = 1001;
// Maximum 1 ms steps WaitReply takes for one block read.
constexpr int kReplySteps = 2500;
constexpr long kLabelStyle = wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE;
}  // namespace

// Clamped at the first block: 0 stays 0, 5 gives 4.
int DmxPreviousBlock(int block) { return block <= 0 ? block : block - 1; }

// Clamped at the last block: 31 stays 31, 30 gives 31.
int DmxNextBlock(int block) { return block >= kDmxBlockCount - 1 ? block : block + 1; }

// Block 2, column 0 gives 16 * 2 + 0 + 1 = 33; block 31, column 15 gives 512.
int DmxChannelNumber(int block, int column) { return kDmxBlockChannels * block + column + 1; }

CDMXMonitorDlg::CDMXMonitorDlg(wxWindow* parent, int socket, const wxString& title, wxWindowID id,
                               const wxPoint& pos)
    : wxDialog(parent, id, title, pos, wxWindow::FromDIP(wxSize(675, 240), parent),
               wxCAPTION | wxSYSTEM_MENU),
      socket_(socket) {
  SetClientSize(FromDIP(wxSize(670, 240)));

  done_ = new wxButton(this, wxID_CANCEL, _("&Done"), FromDIP(wxPoint(30, 205)),
                       FromDIP(wxSize(75, 25)));
  previous_ =
      new wxButton(this, kPreviousId, "<", FromDIP(wxPoint(130, 205)), FromDIP(wxSize(50, 25)));
  next_ = new wxButton(this, kNextId, ">", FromDIP(wxPoint(190, 205)), FromDIP(wxSize(50, 25)));
  output_ = new wxRadioButton(this, wxID_ANY, _("DMX OUT"), FromDIP(wxPoint(290, 210)),
                              wxDefaultSize, wxRB_GROUP);
  input_ = new wxRadioButton(this, wxID_ANY, _("DMX IN"), FromDIP(wxPoint(390, 210)));
  output_->SetValue(true);

  for (int i = 0; i < kDmxBlockChannels; ++i) {
    const int x = 19 + 40 * i;
    levelLabels_[i] = new wxStaticText(this, wxID_ANY, "0", FromDIP(wxPoint(x - 4, 150)),
                                       FromDIP(wxSize(28, 20)), kLabelStyle);
    channelLabels_[i] =
        new wxStaticText(this, wxID_ANY, wxString::Format("%d", i + 1),
                         FromDIP(wxPoint(x - 4, 170)), FromDIP(wxSize(28, 20)), kLabelStyle);
  }

  Bind(wxEVT_BUTTON, &CDMXMonitorDlg::OnPreviousBlock, this, kPreviousId);
  Bind(wxEVT_BUTTON, &CDMXMonitorDlg::OnNextBlock, this, kNextId);
  Bind(wxEVT_PAINT, &CDMXMonitorDlg::OnPaint, this);
}

void CDMXMonitorDlg::Poll() {
  if (socket_ == -1) return;
  // The side is read at each poll, so a change of radio button takes effect at the next read with
  // no handler of its own.
  const bool output = output_->GetValue();
  if (ReadDMXMonitorBlock(socket_, output, block_, levels_, kReplySteps) != kOk) {
    ReportPollFailure(socket_, this);
    return;
  }
  for (int i = 0; i < kDmxBlockChannels; ++i) {
    levelLabels_[i]->SetLabel(wxString::Format("%d", levels_[i]));
  }
  // Paint the bars now rather than at the next idle time; no erase needed.
  RefreshRect(LevelBarsAreaIn(this, kDmxBlockChannels), false);
  Update();
}

void CDMXMonitorDlg::DrawBars(wxDC& dc) const { DrawLevelBars(dc, levels_, kDmxBlockChannels); }

void CDMXMonitorDlg::ShowBlock(int block) {
  // An unchanged block, as at either end, skips the relabelling.
  if (block == block_) return;
  block_ = block;
  // Levels and bars stay as they are until the next poll reads the new block.
  for (int i = 0; i < kDmxBlockChannels; ++i) {
    channelLabels_[i]->SetLabel(wxString::Format("%d", DmxChannelNumber(block_, i)));
  }
}

void CDMXMonitorDlg::OnPreviousBlock(wxCommandEvent&) { ShowBlock(DmxPreviousBlock(block_)); }

void CDMXMonitorDlg::OnNextBlock(wxCommandEvent&) { ShowBlock(DmxNextBlock(block_)); }

void CDMXMonitorDlg::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  ScaleToWindowDpi(this, dc);
  DrawBars(dc);
}

}  // namespace ostrix
