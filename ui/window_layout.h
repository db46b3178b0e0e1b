// The last step of building a top-level window's layout.
#pragma once

class wxSizer;
class wxTopLevelWindow;
class wxWindow;

namespace ostrix {

// Gives `content` (the window itself, or its one panel) its sizer, keeps the
// window's given size but grows it where the content needs more room (the
// sizes were chosen on a platform with smaller controls; a window without a
// resize border must still show all of its controls), lays it out and
// centres it over its parent.
void FinishWindowLayout(wxTopLevelWindow* window, wxWindow* content, wxSizer* sizer);

}  // namespace ostrix
