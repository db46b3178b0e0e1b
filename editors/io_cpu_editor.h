// Editor of an I/O rack CPU in its own-protocol mode (application types 5
// and 6): the protocol of automatic readback and its UDP destination.
#pragma once

#include <cstdint>

#include <wx/frame.h>

#include "editors/editor_common.h"

class wxButton;
class wxRadioButton;
class wxTextCtrl;

namespace ostrix {

class COXEditorIOCPUEditFrame : public wxFrame {
 public:
  explicit COXEditorIOCPUEditFrame(wxWindow* parent, wxWindowID id = wxID_ANY,
                                   const wxString& title = "I/O CPU Configuration",
                                   const wxPoint& pos = wxDefaultPosition,
                                   const wxSize& size = wxSize(423, 185),
                                   long style = ostrix::EditorFrameStyle());

  wxRadioButton* m_tcp;
  wxRadioButton* m_udp;
  wxTextCtrl* m_destinationAddress;
  wxTextCtrl* m_destinationPort;
  wxButton* m_upload;

 protected:
  virtual void OnClose(wxCloseEvent& event) { event.Skip(); }
  virtual void OnUpload(wxCommandEvent& event) { event.Skip(); }
};

// The port box is not range-checked: its number goes out as its low 16 bits.
uint16_t IOCPUPortOfNumber(int number);

extern const Message kIOCPUReadFailed;
extern const Message kIOCPUInvalidAddress;
extern const Message kIOCPUWriteFailed;
extern const Message kIOCPUUploaded;

class CIOCPUEditorFrame : public COXEditorIOCPUEditFrame {
 public:
  explicit CIOCPUEditorFrame(wxWindow* parent);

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
