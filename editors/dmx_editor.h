// Editor of a DMX box (application type 1): the protocol that carries its
// DMX data and its Art-Net universes in and out.
#pragma once

#include <cstdint>

#include <wx/frame.h>

#include "editors/editor_common.h"

class wxButton;
class wxRadioButton;
class wxTextCtrl;

namespace ostrix {

// Layout: builds and arranges the controls; the handlers only let the event
// go on.  Control pointers are public so that the window and tests can reach
// them.
class COXEditorDMXEditFrame : public wxFrame {
 public:
  explicit COXEditorDMXEditFrame(wxWindow* parent, wxWindowID id = wxID_ANY,
                                 const wxString& title = "LX10 Configuration",
                                 const wxPoint& pos = wxDefaultPosition,
                                 const wxSize& size = wxSize(338, 219),
                                 long style = ostrix::EditorFrameStyle());

  wxRadioButton* m_protocolOstrix;
  wxRadioButton* m_protocolArtNet;
  wxRadioButton* m_protocolModbus;
  wxTextCtrl* m_universeIn;
  wxTextCtrl* m_universeOut;
  wxButton* m_upload;

 protected:
  virtual void OnClose(wxCloseEvent& event) { event.Skip(); }
  virtual void OnUpload(wxCommandEvent& event) { event.Skip(); }
};

// Radio button of a protocol code read from the box: 0 Ostrix, 1 Art-Net,
// 2 Modbus.  Unknown codes show as Art-Net.
enum class DMXProtocolButton { Ostrix, ArtNet, Modbus };
DMXProtocolButton DMXButtonOfCode(uint8_t code);
// Code sent for the selected button; Art-Net when none is selected.
int DMXCodeOfSelection(bool ostrix, bool artNet, bool modbus);
// Both universes lie in 0..255.
bool DMXUniversesValid(int universeIn, int universeOut);

extern const Message kDMXReadFailed;
extern const Message kDMXInvalidParameter;
extern const Message kDMXWriteFailed;
extern const Message kDMXUploaded;

class CDMXEditorFrame : public COXEditorDMXEditFrame {
 public:
  explicit CDMXEditorFrame(wxWindow* parent);

  // Stores the box and reply time, reads the box and fills the controls;
  // a failure leaves the controls as they were and shows a message.
  void ReadFromBox(uint32_t address, unsigned replyTime);

  uint32_t BoxAddress() const { return link_.address; }
  unsigned ReplyTime() const { return link_.replyTime; }

 protected:
  void OnClose(wxCloseEvent& event) override;
  void OnUpload(wxCommandEvent& event) override;

 private:
  ostrix::BoxLink link_;
};

}  // namespace ostrix
