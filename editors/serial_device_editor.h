// Editor of the CPU of a serial box (application types 3 and 19): its
// application profile and the target the automatic and peer-to-peer
// profiles send to.
#pragma once

#include <cstdint>

#include <wx/frame.h>

#include "editors/editor_frame.h"
#include "protocol/model/parameters.h"

class wxButton;
class wxRadioButton;
class wxTextCtrl;

namespace ostrix {

class COXEditorSerialMasterEditFrame : public wxFrame {
 public:
  explicit COXEditorSerialMasterEditFrame(
      wxWindow* parent, wxWindowID id = wxID_ANY,
      const wxString& title = wxTRANSLATE("LX70 Main Configuration"),
      const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(345, 323),
      long style = ostrix::EditorFrameStyle());

 protected:
  friend struct test::EditorControls;

  // Profiles by code: 0 Polled UDP, 1 Automatic UDP, 2 Polled TCP,
  // 3 Automatic TCP, 4 Peer to Peer.
  wxRadioButton* m_profile[5];
  wxTextCtrl* m_targetAddress;
  wxTextCtrl* m_redundantAddress;
  wxTextCtrl* m_destinationPort;
  wxButton* m_upload;

  virtual void OnClose(wxCloseEvent& event) { event.Skip(); }
  virtual void OnUpload(wxCommandEvent& event) { event.Skip(); }
};

// Behaviour: the serial box CPU's settings (protocol/model/parameters.h) both ways.
class CSerialMasterEditorFrame : public EditorFrame<COXEditorSerialMasterEditFrame> {
 public:
  explicit CSerialMasterEditorFrame(wxWindow* parent) : EditorFrame(parent) {}

 protected:
  void Read() override;
  void Upload() override;

 private:
  SerialDeviceSettings Form() const;
  void ShowForm(const SerialDeviceSettings& s);
};

}  // namespace ostrix
