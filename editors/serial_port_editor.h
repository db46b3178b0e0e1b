// Editor of one port of a serial box (application types 3 and 19):
// physical layer, speed, character format and inter-character time.  Bad
// values read from the box or typed by the user are repaired with a warning
// rather than refused.
#pragma once

#include <cstdint>

#include <wx/frame.h>

#include "editors/editor_frame.h"
#include "protocol/model/parameters.h"

class wxButton;
class wxChoice;
class wxRadioButton;
class wxSizer;
class wxTextCtrl;

namespace ostrix {

class COXEditorSerialPortEditFrame : public wxFrame {
 public:
  explicit COXEditorSerialPortEditFrame(
      wxWindow* parent, wxWindowID id = wxID_ANY,
      const wxString& title = wxTRANSLATE("LX70 Port Configuration"),
      const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(392, 298),
      long style = ostrix::EditorFrameStyle());

 protected:
  friend struct test::EditorControls;

  wxRadioButton* m_rs232;
  wxRadioButton* m_rs422;
  wxRadioButton* m_rs485;
  wxTextCtrl* m_speed;
  wxChoice* m_dataBits;  // position + 5 = data bits
  wxChoice* m_stopBits;  // position + 1 = stop bits code
  wxChoice* m_parity;    // position = parity code
  wxTextCtrl* m_interCharacterTime;
  wxButton* m_upload;

  virtual void OnClose(wxCloseEvent& event) { event.Skip(); }
  virtual void OnUpload(wxCommandEvent& event) { event.Skip(); }

 private:
  wxSizer* PhysicalLayerBox();
  wxSizer* PortConfigurationBox();
};

// Behaviour: the port's settings (protocol/model/parameters.h) both ways.  Bad
// values read from the box or typed by the user are repaired with a warning
// rather than refused, as the rules say.
class CSerialPortEditorFrame : public ElementEditorFrame<COXEditorSerialPortEditFrame> {
 public:
  explicit CSerialPortEditorFrame(wxWindow* parent) : ElementEditorFrame(parent) {}

  int Port() const { return Element(); }

 protected:
  void Read() override;
  void Upload() override;

 private:
  SerialPortSettings Form() const;
  void ShowForm(const SerialPortSettings& s, const SerialPortReadWarnings& warnings);
};

}  // namespace ostrix
