// Editor of the CPU of a serial box (application types 3 and 19): its
// application profile and the target the automatic and peer-to-peer
// profiles send to.
#pragma once

#include <cstdint>

#include <wx/frame.h>

#include "editors/editor_common.h"

class wxButton;
class wxRadioButton;
class wxTextCtrl;

namespace ostrix {

class COXEditorSerialMasterEditFrame : public wxFrame {
 public:
  explicit COXEditorSerialMasterEditFrame(wxWindow* parent, wxWindowID id = wxID_ANY,
                                          const wxString& title = "LX70 Main Configuration",
                                          const wxPoint& pos = wxDefaultPosition,
                                          const wxSize& size = wxSize(345, 323),
                                          long style = ostrix::EditorFrameStyle());

  // Profiles by code: 0 Polled UDP, 1 Automatic UDP, 2 Polled TCP,
  // 3 Automatic TCP, 4 Peer to Peer.
  wxRadioButton* m_profile[5];
  wxTextCtrl* m_targetAddress;
  wxTextCtrl* m_redundantAddress;
  wxTextCtrl* m_destinationPort;
  wxButton* m_upload;

 protected:
  virtual void OnClose(wxCloseEvent& event) { event.Skip(); }
  virtual void OnUpload(wxCommandEvent& event) { event.Skip(); }
};

constexpr int kSerialProfileCount = 5;
// Button index of a profile code read from the box; unknown codes show as
// Polled UDP (0).
int SerialProfileButton(uint8_t code);

extern const Message kSerialMasterReadFailed;
extern const Message kSerialMasterInvalidTarget;
extern const Message kSerialMasterInvalidRedundant;
extern const Message kSerialMasterInvalidPort;
extern const Message kSerialMasterWriteFailed;
extern const Message kSerialMasterUploaded;

class CSerialMasterEditorFrame : public COXEditorSerialMasterEditFrame {
 public:
  explicit CSerialMasterEditorFrame(wxWindow* parent);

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
