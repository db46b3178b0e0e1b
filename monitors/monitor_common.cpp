/*
 * Draws the level bars the DMX and analog monitors share and the area they cover, both in
 * independent pixels. The dialogs refresh LevelBarsAreaIn after a poll, and in OnPaint call
 * ScaleToWindowDpi before DrawLevelBars, so drawing and refresh use one layout.
 */
#include "monitors/monitor_common.h"

#include <wx/brush.h>
#include <wx/dc.h>
#include <wx/graphics.h>
#include <wx/pen.h>
#include <wx/window.h>

#include "ui/message_box.h"

namespace ostrix {

namespace {
constexpr int kFirstBarX = 20, kColumnStep = 40;
constexpr int kFrameTop = 20, kInsideTop = 21;
constexpr int kInsideWidth = 28, kInsideHeight = 128;
constexpr int kFullBar = 127;
}  // namespace

void DrawLevelBars(wxDC& dc, const uint8_t* levels, int count) {
  const wxColour black(0, 0, 0), lightGrey(192, 192, 192), red(255, 0, 0);
  const wxPen blackPen(black, 1, wxPENSTYLE_SOLID);
  const wxPen greyPen(lightGrey, 1, wxPENSTYLE_SOLID);
  const wxPen redPen(red, 1, wxPENSTYLE_SOLID);
  const wxBrush greyBrush(lightGrey), redBrush(red);

  // Where the surface draws through a graphics context, smoothing would
  // blur the corners of the 1-pixel frames: the bars are drawn pixel-exact.
  wxGraphicsContext* gc = dc.GetGraphicsContext();
  // The current mode is saved here and restored at the end, so other drawing on this context keeps
  // its smoothing.
  const wxAntialiasMode smoothing = gc ? gc->GetAntialiasMode() : wxANTIALIAS_NONE;
  if (gc) gc->SetAntialiasMode(wxANTIALIAS_NONE);

  for (int i = 0; i < count; ++i) {
    const int x = kFirstBarX + kColumnStep * i;
    const int h = LevelBarHeight(levels[i]);

    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.SetPen(blackPen);
    dc.DrawRectangle(x - 1, kFrameTop, kInsideWidth + 2, kInsideHeight + 2);

    // LevelBarHeight gives at most 127 (level 255), one pixel short of the 128-pixel inside, so
    // that case fills the whole inside red.
    if (h == 0) {
      dc.SetBrush(greyBrush);
      dc.SetPen(greyPen);
      dc.DrawRectangle(x, kInsideTop, kInsideWidth, kInsideHeight);
    } else if (h == kFullBar) {
      dc.SetBrush(redBrush);
      dc.SetPen(redPen);
      dc.DrawRectangle(x, kInsideTop, kInsideWidth, kInsideHeight);
    } else {
      dc.SetBrush(greyBrush);
      dc.SetPen(greyPen);
      // Level 100 gives h = 50: grey from y 21 for 78 pixels, red from y 99 for 50.
      dc.DrawRectangle(x, kInsideTop, kInsideWidth, kInsideHeight - h);
      dc.SetBrush(redBrush);
      dc.SetPen(redPen);
      dc.DrawRectangle(x, kInsideTop + kInsideHeight - h, kInsideWidth, h);
    }
  }
  if (gc) gc->SetAntialiasMode(smoothing);
}

wxRect LevelBarsArea(int count) {
  // From the first frame's left edge to the last frame's right edge: for 16 columns, 40 * 15 + 28
  // + 2 = 632 wide.
  return wxRect(kFirstBarX - 1, kFrameTop, kColumnStep * (count - 1) + kInsideWidth + 2,
                kInsideHeight + 2);
}

void ScaleToWindowDpi(const wxWindow* window, wxDC& dc) {
  // FromDIP of 1000 rather than 1 keeps the fraction: at 150 % it gives 1500, a scale of 1.5.
  const double scale = window->FromDIP(1000) / 1000.0;
  dc.SetUserScale(scale, scale);
}

wxRect LevelBarsAreaIn(const wxWindow* window, int count) {
  const wxRect area = LevelBarsArea(count);
  return wxRect(window->FromDIP(area.GetPosition()), window->FromDIP(area.GetSize()));
}

void ReportPollFailure(int& socket, wxWindow* parent) {
  // The main window's timer keeps polling while the message box is open:
  // stop first, then tell.
  socket = -1;
  ShowMessage(_("Communication error with Ostrix"), _("Error"), MessageIcon::Warning, parent);
}

}  // namespace ostrix
