// Editor of an I/O rack CPU in its own-protocol mode (application types 5
// and 6): the protocol of automatic readback and its UDP destination.
#pragma once

#include <cstdint>

#include <wx/frame.h>

#include "editors/editor_frame.h"
#include "protocol/model/parameters.h"

class wxButton;
class wxRadioButton;
class wxTextCtrl;

namespace ostrix {

class COXEditorIOCPUEditFrame : public wxFrame {
 public:
  explicit COXEditorIOCPUEditFrame(wxWindow* parent, wxWindowID id = wxID_ANY,
                                   const wxString& title = wxTRANSLATE("I/O CPU Configuration"),
                                   const wxPoint& pos = wxDefaultPosition,
                                   const wxSize& size = wxSize(423, 185),
                                   long style = ostrix::EditorFrameStyle());

 protected:
  friend struct test::EditorControls;

  wxRadioButton* m_tcp;
  wxRadioButton* m_udp;
  wxTextCtrl* m_destinationAddress;
  wxTextCtrl* m_destinationPort;
  wxButton* m_upload;

  virtual void OnClose(wxCloseEvent& event) { event.Skip(); }
  virtual void OnUpload(wxCommandEvent& event) { event.Skip(); }
};

// Behaviour: the readback settings (protocol/model/parameters.h) both ways.
class CIOCPUEditorFrame : public EditorFrame<COXEditorIOCPUEditFrame> {
 public:
  explicit CIOCPUEditorFrame(wxWindow* parent) : EditorFrame(parent) {}

 protected:
  void Read() override;
  void Upload() override;

 private:
  IoCpuSettings Form() const;
  void ShowForm(const IoCpuSettings& s);
};

}  // namespace ostrix
