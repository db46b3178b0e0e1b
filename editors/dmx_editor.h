// Editor of a DMX box (application type 1): the protocol that carries its
// DMX data and its Art-Net universes in and out.
#pragma once

#include <cstdint>

#include <wx/frame.h>

#include "editors/editor_frame.h"
#include "protocol/model/parameters.h"

class wxButton;
class wxRadioButton;
class wxTextCtrl;

namespace ostrix {

// Layout: builds and arranges the controls; the handlers only let the event
// go on.
class COXEditorDMXEditFrame : public wxFrame {
 public:
  explicit COXEditorDMXEditFrame(wxWindow* parent, wxWindowID id = wxID_ANY,
                                 const wxString& title = wxTRANSLATE("LX10 Configuration"),
                                 const wxPoint& pos = wxDefaultPosition,
                                 const wxSize& size = wxSize(338, 219),
                                 long style = ostrix::EditorFrameStyle());

 protected:
  friend struct test::EditorControls;

  wxRadioButton* m_protocolOstrix;
  wxRadioButton* m_protocolArtNet;
  wxRadioButton* m_protocolModbus;
  wxTextCtrl* m_universeIn;
  wxTextCtrl* m_universeOut;
  wxButton* m_upload;

  virtual void OnClose(wxCloseEvent& event) { event.Skip(); }
  virtual void OnUpload(wxCommandEvent& event) { event.Skip(); }
};

// Behaviour: the box's DMX settings (protocol/model/parameters.h) into the
// controls, and the controls back to the box once the rules accept them.
class CDMXEditorFrame : public EditorFrame<COXEditorDMXEditFrame> {
 public:
  explicit CDMXEditorFrame(wxWindow* parent) : EditorFrame(parent) {}

 protected:
  void Read() override;
  void Upload() override;

 private:
  DmxSettings Form() const;
  void ShowForm(const DmxSettings& s);
};

}  // namespace ostrix
