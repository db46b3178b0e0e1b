// The main window's editors by group: one row per editor window, made from
// a factory, so that the window keeps one table of editors instead of one
// member and one switch case each.  A new editor is one row here.
#pragma once

#include <cstdint>
#include <map>

#include "app/dispatch.h"

class wxFrame;
class wxWindow;

namespace ostrix {

// How one editor window is made and how it is pointed at a box.  `element`
// is the 0-based element of an element editor (slot, port, endpoint) and is
// ignored by the others.
struct EditorFactory {
  EditorChoice choice;
  const char* name;  // "dmx-editor": the window's name in the layout check
  wxFrame* (*make)(wxWindow* parent);
  void (*readFromBox)(wxFrame* editor, uint32_t address, int element, unsigned replyTime);
  uint32_t (*boxAddress)(const wxFrame* editor);  // the box the editor talks to
};

// Every editor, in the order the main window makes them all.
struct EditorFactories {
  const EditorFactory* first;
  const EditorFactory* last;
  const EditorFactory* begin() const { return first; }
  const EditorFactory* end() const { return last; }
};
EditorFactories AllEditorFactories();
// The row of `choice`; null for a choice that opens no editor.
const EditorFactory* EditorFactoryOf(EditorChoice choice);

// The editors a window has made so far, each made (hidden) when first asked
// for; the windows are the parent's children and go with it.
bool EditorShown(const wxFrame* editor);

class EditorTable {
 public:
  explicit EditorTable(wxWindow* parent) : parent_(parent) {}
  // The editor of `choice`, made now when it was not yet; null for a choice
  // that opens no editor.
  wxFrame* Make(EditorChoice choice);
  // The editor of `choice` when made, else null.
  wxFrame* Find(EditorChoice choice) const;
  // The boxes of the editors that are shown.
  template <class Visit>
  void ForEachShownBox(Visit visit) const {
    for (const auto& [choice, editor] : made_) {
      if (editor != nullptr && EditorShown(editor))
        visit(EditorFactoryOf(choice)->boxAddress(editor));
    }
  }

 private:
  wxWindow* parent_;
  std::map<EditorChoice, wxFrame*> made_;
};

}  // namespace ostrix
