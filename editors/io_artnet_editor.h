// Editor of an I/O rack in Art-Net mode (application types 7 and 8): the
// first DMX channel its I/O occupies and its Art-Net universes.
#pragma once

#include <cstdint>

#include <wx/frame.h>

#include "editors/editor_common.h"

class wxButton;
class wxTextCtrl;

namespace ostrix {

class COXEditorIOArtnetEditFrame : public wxFrame {
 public:
  explicit COXEditorIOArtnetEditFrame(wxWindow* parent, wxWindowID id = wxID_ANY,
                                      const wxString& title = "LX31/LX32 ArtNet Configuration",
                                      const wxPoint& pos = wxDefaultPosition,
                                      const wxSize& size = wxSize(327, 181),
                                      long style = ostrix::EditorFrameStyle());

  wxTextCtrl* m_baseChannel;
  wxTextCtrl* m_universeIn;
  wxTextCtrl* m_universeOut;
  wxButton* m_upload;

 protected:
  virtual void OnClose(wxCloseEvent& event) { event.Skip(); }
  virtual void OnUpload(wxCommandEvent& event) { event.Skip(); }
};

// Base channel 1..512, universes 0..255.
bool IOArtNetValuesValid(int baseChannel, int universeIn, int universeOut);

extern const Message kIOArtNetReadFailed;
extern const Message kIOArtNetInvalidParameter;
extern const Message kIOArtNetWriteFailed;
extern const Message kIOArtNetUploaded;

class CIOArtNetEditorFrame : public COXEditorIOArtnetEditFrame {
 public:
  explicit CIOArtNetEditorFrame(wxWindow* parent);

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
