// Editor of one MIDI port of a RUD-AZER Izor box, application type 20: the
// remote device the port opens a session with at start-up, and the session
// name it announces.
#pragma once

#include <cstdint>

#include <wx/button.h>
#include <wx/frame.h>
#include <wx/string.h>
#include <wx/textctrl.h>

#include "editors/midi_device_editor.h"
#include "protocol/udp_commands.h"

namespace ostrix {

// The help text above the two fields.
extern const char* const kRtpHelpText;

// "address:port", or empty when no remote device is set.
wxString HostPortText(const RTPMIDIParameters& p);
// Checks the two texts and builds the record to send; the message of the
// first refused field, or an empty string.  A session name the user left as
// read (`sessionRead`) goes back as the bytes received.
wxString RtpRecordFromTexts(const wxString& hostPort, const wxString& sessionName,
                            RTPMIDIParameters& p, const NameAsRead& sessionRead = NameAsRead());

class COXEditorRTPMIDIEditFrame : public wxFrame {
 public:
  explicit COXEditorRTPMIDIEditFrame(wxWindow* parent);

  wxTextCtrl* m_help;
  wxTextCtrl* m_hostPort;
  wxTextCtrl* m_sessionName;
  wxButton* m_upload;

 protected:
  virtual void OnClose(wxCloseEvent& event) { event.Skip(); }
  virtual void OnUpload(wxCommandEvent& event) { event.Skip(); }
};

class CRTPMIDIEditorFrame : public COXEditorRTPMIDIEditFrame {
 public:
  explicit CRTPMIDIEditorFrame(wxWindow* parent);

  // `element` is the port index (0 or 1).
  void ReadFromBox(uint32_t address, int element, unsigned replyTime);

  uint32_t Address() const { return address_; }
  int Port() const { return port_; }
  unsigned ReplyTime() const { return replyTime_; }

 protected:
  void OnClose(wxCloseEvent& event) override;
  void OnUpload(wxCommandEvent& event) override;

 private:
  uint32_t address_ = 0;
  unsigned replyTime_ = 1000;
  int port_ = -1;  // -1 until the first ReadFromBox
  NameAsRead sessionRead_;
};

}  // namespace ostrix
