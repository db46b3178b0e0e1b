// What the monitor dialogs share: the level bars of the DMX and analog
// monitors, and the way a failed poll is reported.
#pragma once

#include <cstdint>

#include <wx/gdicmn.h>

class wxDC;
class wxWindow;

namespace ostrix {

// Height in pixels of the red part of a bar: one pixel per two level steps.
constexpr int LevelBarHeight(uint8_t level) { return level / 2; }

// Draws `count` bars, column i framed at x = 19 + 40 * i, y = 20 (30 x 130),
// its 28 x 128 inside light grey above and red below, the red part
// LevelBarHeight(levels[i]) high and standing on the bottom of the frame.
// Every column paints its whole inside, so nothing needs erasing first.
void DrawLevelBars(wxDC& dc, const uint8_t* levels, int count);

// The area DrawLevelBars covers for `count` columns.
wxRect LevelBarsArea(int count);

// The bars at the window's DPI: `dc` draws in the window's independent pixels
// (scaled where the system does not scale for the program, as on Windows at
// 150 % and 200 %), and the area the bars cover in the window's pixels.
void ScaleToWindowDpi(const wxWindow* window, wxDC& dc);
wxRect LevelBarsAreaIn(const wxWindow* window, int count);

// Stops polling (`socket` becomes -1) and then tells the user once that the
// box did not answer.  The socket is not closed: its owner closes it.
void ReportPollFailure(int& socket, wxWindow* parent);

}  // namespace ostrix
