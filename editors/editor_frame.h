// The behaviour every parameter editor window shares, over its layout class
// (which builds the controls and declares the virtual handlers): the box it
// talks to, the close rule (the window hides and is opened again later),
// the Upload button and the reading of the box when the main window opens
// it.  Each editor adds its form <-> settings mapping and its message boxes.
#pragma once

#include <cstdint>
#include <utility>

#include <wx/event.h>

#include "editors/editor_common.h"
#include "protocol/commands/box_settings_io.h"
#include "ui/window_layout.h"

class wxWindow;

namespace ostrix {

template <class Layout>
class EditorFrame : public Layout {
 public:
  template <class... Args>
  explicit EditorFrame(wxWindow* parent, Args&&... args)
      : Layout(parent, std::forward<Args>(args)...) {}

  // Stores the box and reply time (a later Upload goes to the box last
  // opened), then reads the box and fills the controls; a failure shows a
  // message and leaves the controls as the editor's reading says.
  void ReadFromBox(uint32_t address, unsigned replyTime) {
    link_ = {address, replyTime};
    opened_ = true;
    Read();
  }

  uint32_t BoxAddress() const { return link_.address; }
  unsigned ReplyTime() const { return link_.replyTime; }

 protected:
  const BoxLink& Link() const { return link_; }
  // The box for the group table's ReadGroup / WriteGroup.
  GroupLink Box(MidiDeviceKind kind = MidiDeviceKind::Midi) const {
    return {link_.address, link_.replyTime, kind};
  }
  bool Opened() const { return opened_; }

  // The box's settings into the controls, and the controls to the box.
  virtual void Read() = 0;
  virtual void Upload() = 0;

  void OnClose(wxCloseEvent& event) override { HideOnClose(this, event); }
  void OnUpload(wxCommandEvent&) override { Upload(); }

 private:
  BoxLink link_;
  bool opened_ = false;
};

// An editor of one element of a box (a slot, a serial port, a RUD-AZER Izor
// port, a UMP endpoint): the element's 0-based index, -1 until the first
// opening.  Upload does nothing before that: there is no element to send to.
template <class Layout>
class ElementEditorFrame : public EditorFrame<Layout> {
 public:
  using EditorFrame<Layout>::EditorFrame;

  void ReadFromBox(uint32_t address, int element, unsigned replyTime) {
    element_ = element;
    EditorFrame<Layout>::ReadFromBox(address, replyTime);
  }

  int Element() const { return element_; }

 protected:
  void OnUpload(wxCommandEvent& event) override {
    if (element_ != -1) EditorFrame<Layout>::OnUpload(event);
  }

 private:
  int element_ = -1;
};

}  // namespace ostrix
