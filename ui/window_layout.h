// The last step of building a top-level window's layout, and the frame style and close rule of
// the parameter editors.
#pragma once

class wxCloseEvent;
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

// Caption with close box, no resize border, no minimise or maximise box,
// always on top, Tab moves between controls.
long EditorFrameStyle();

// Ends an editor layout class's constructor: FinishWindowLayout with the
// window as its own content.
void FinishLayout(wxTopLevelWindow* window, wxSizer* sizer);

// The close box only hides an editor; it is destroyed with the main window.
// A close that cannot be refused (the program is ending) goes on.
void HideOnClose(wxTopLevelWindow* window, wxCloseEvent& event);

}  // namespace ostrix
