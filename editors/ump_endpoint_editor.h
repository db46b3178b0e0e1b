// Editor of one endpoint of a UMP (MIDI 2.0) box, application type 23: the
// endpoint name.
#pragma once

#include <cstdint>

#include <wx/button.h>
#include <wx/frame.h>
#include <wx/string.h>
#include <wx/textctrl.h>

#include "editors/editor_frame.h"
#include "editors/midi_device_editor.h"
#include "protocol/parameters.h"
#include "protocol/udp_commands.h"

namespace ostrix {

class COXEditorLX60EditFrame : public wxFrame {
 public:
  explicit COXEditorLX60EditFrame(wxWindow* parent);

 protected:
  friend struct test::EditorControls;

  wxTextCtrl* m_name;
  wxButton* m_upload;

  virtual void OnClose(wxCloseEvent& event) { event.Skip(); }
  virtual void OnUpload(wxCommandEvent& event) { event.Skip(); }
};

// Behaviour: the endpoint's settings (protocol/parameters.h) both ways.
class CLX60EditorFrame : public ElementEditorFrame<COXEditorLX60EditFrame> {
 public:
  explicit CLX60EditorFrame(wxWindow* parent) : ElementEditorFrame(parent) {}

  int Endpoint() const { return Element(); }

 protected:
  void Read() override;
  void Upload() override;

 private:
  NameAsRead nameRead_;
};

}  // namespace ostrix
