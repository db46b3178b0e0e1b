// Editor of one slot of an I/O rack (application types 5 to 8): the
// automatic I/O time-out, in milliseconds here and in units of 10 ms on the
// wire; 0 disables the timed control.
#pragma once

#include <cstdint>

#include <wx/frame.h>

#include "editors/editor_frame.h"
#include "protocol/model/parameters.h"

class wxButton;
class wxCheckBox;
class wxTextCtrl;

namespace ostrix {

class COXEditorIOSlotEditFrame : public wxFrame {
 public:
  explicit COXEditorIOSlotEditFrame(wxWindow* parent, wxWindowID id = wxID_ANY,
                                    const wxString& title = wxTRANSLATE("I/O Slot Configuration"),
                                    const wxPoint& pos = wxDefaultPosition,
                                    const wxSize& size = wxSize(360, 155),
                                    long style = ostrix::EditorFrameStyle());

 protected:
  friend struct test::EditorControls;

  wxTextCtrl* m_timeout;
  wxCheckBox* m_disableTimeout;
  wxButton* m_upload;

  virtual void OnClose(wxCloseEvent& event) { event.Skip(); }
  virtual void OnDisableTimeout(wxCommandEvent& event) { event.Skip(); }
  virtual void OnUpload(wxCommandEvent& event) { event.Skip(); }
};

// Behaviour: the slot's settings (protocol/model/parameters.h) both ways.
class CIOSlotEditorFrame : public ElementEditorFrame<COXEditorIOSlotEditFrame> {
 public:
  explicit CIOSlotEditorFrame(wxWindow* parent) : ElementEditorFrame(parent) {}

  int Slot() const { return Element(); }

 protected:
  void Read() override;
  void Upload() override;
  void OnDisableTimeout(wxCommandEvent& event) override;

 private:
  IoSlotSettings Form() const;
  // Ticked: "N/A", disabled.  Cleared: `text`, enabled.
  void ShowTimeoutState(bool disabled, const wxString& text);
};

}  // namespace ostrix
