// Editor of one slot of an I/O rack (application types 5 to 8): the
// automatic I/O time-out, in milliseconds here and in units of 10 ms on the
// wire; 0 disables the timed control.
#pragma once

#include <cstdint>

#include <wx/frame.h>

#include "editors/editor_common.h"

class wxButton;
class wxCheckBox;
class wxTextCtrl;

namespace ostrix {

class COXEditorIOSlotEditFrame : public wxFrame {
 public:
  explicit COXEditorIOSlotEditFrame(wxWindow* parent, wxWindowID id = wxID_ANY,
                                    const wxString& title = "I/O Slot Configuration",
                                    const wxPoint& pos = wxDefaultPosition,
                                    const wxSize& size = wxSize(360, 155),
                                    long style = ostrix::EditorFrameStyle());

  wxTextCtrl* m_timeout;
  wxCheckBox* m_disableTimeout;
  wxButton* m_upload;

 protected:
  virtual void OnClose(wxCloseEvent& event) { event.Skip(); }
  virtual void OnDisableTimeout(wxCommandEvent& event) { event.Skip(); }
  virtual void OnUpload(wxCommandEvent& event) { event.Skip(); }
};

extern const Message kIOSlotReadFailed;
extern const Message kIOSlotInvalidTimeout;
extern const Message kIOSlotWriteFailed;
extern const Message kIOSlotUploaded;

class CIOSlotEditorFrame : public COXEditorIOSlotEditFrame {
 public:
  explicit CIOSlotEditorFrame(wxWindow* parent);

  // `element`: the slot's 0-based position under the rack's CPU.
  void ReadFromBox(uint32_t address, int element, unsigned replyTime);

  uint32_t BoxAddress() const { return link_.address; }
  unsigned ReplyTime() const { return link_.replyTime; }
  int Slot() const { return slot_; }

 protected:
  void OnClose(wxCloseEvent& event) override;
  void OnDisableTimeout(wxCommandEvent& event) override;
  void OnUpload(wxCommandEvent& event) override;

 private:
  // Ticked: "N/A", disabled.  Cleared: `text`, enabled.
  void ShowTimeoutState(bool disabled, const wxString& text);

  ostrix::BoxLink link_;
  int slot_ = -1;  // no slot opened yet
};

}  // namespace ostrix
