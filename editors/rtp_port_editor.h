// Editor of one MIDI port of a RUD-AZER Izor box, application type 20: the
// remote device the port opens a session with at start-up, and the session
// name it announces.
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

// The help text above the two fields.
extern const char* const kRtpHelpText;

class COXEditorRTPMIDIEditFrame : public wxFrame {
 public:
  explicit COXEditorRTPMIDIEditFrame(wxWindow* parent);

 protected:
  friend struct test::EditorControls;

  wxTextCtrl* m_help;
  wxTextCtrl* m_hostPort;
  wxTextCtrl* m_sessionName;
  wxButton* m_upload;

  virtual void OnClose(wxCloseEvent& event) { event.Skip(); }
  virtual void OnUpload(wxCommandEvent& event) { event.Skip(); }
};

// Behaviour: the port's settings (protocol/parameters.h) both ways.
class CRTPMIDIEditorFrame : public ElementEditorFrame<COXEditorRTPMIDIEditFrame> {
 public:
  explicit CRTPMIDIEditorFrame(wxWindow* parent) : ElementEditorFrame(parent) {}

  int Port() const { return Element(); }

 protected:
  void Read() override;
  void Upload() override;

 private:
  NameAsRead sessionRead_;
};

}  // namespace ostrix
