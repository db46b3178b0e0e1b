// Editor of an I/O rack in Art-Net mode (application types 7 and 8): the
// first DMX channel its I/O occupies and its Art-Net universes.
#pragma once

#include <cstdint>

#include <wx/frame.h>

#include "editors/editor_frame.h"
#include "protocol/model/parameters.h"

class wxButton;
class wxTextCtrl;

namespace ostrix {

class COXEditorIOArtnetEditFrame : public wxFrame {
 public:
  explicit COXEditorIOArtnetEditFrame(
      wxWindow* parent, wxWindowID id = wxID_ANY,
      const wxString& title = wxTRANSLATE("LX31/LX32 ArtNet Configuration"),
      const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(327, 181),
      long style = ostrix::EditorFrameStyle());

 protected:
  friend struct test::EditorControls;

  wxTextCtrl* m_baseChannel;
  wxTextCtrl* m_universeIn;
  wxTextCtrl* m_universeOut;
  wxButton* m_upload;

  virtual void OnClose(wxCloseEvent& event) { event.Skip(); }
  virtual void OnUpload(wxCommandEvent& event) { event.Skip(); }
};

// Behaviour: the Art-Net settings (protocol/model/parameters.h) both ways.
class CIOArtNetEditorFrame : public EditorFrame<COXEditorIOArtnetEditFrame> {
 public:
  explicit CIOArtNetEditorFrame(wxWindow* parent) : EditorFrame(parent) {}

 protected:
  void Read() override;
  void Upload() override;

 private:
  IoArtNetSettings Form() const;
  void ShowForm(const IoArtNetSettings& s);
};

}  // namespace ostrix
