// Editor of one endpoint of a UMP (MIDI 2.0) box, application type 23: the
// endpoint name.
#pragma once

#include <cstdint>

#include <wx/button.h>
#include <wx/frame.h>
#include <wx/string.h>
#include <wx/textctrl.h>

#include "editors/midi_device_editor.h"
#include "protocol/udp_commands.h"

namespace ostrix {

// Shown when the name does not fit the box's 32-byte name field.
extern const char* const kUmpNameTooLong;

// Builds the record to send for the text of the name box: option 0, name in
// UTF-8.  A name whose UTF-8 form exceeds 32 bytes is refused (the message,
// or an empty string when the name fits).  A name the user left as read
// (`nameRead`) goes back as the bytes received.
wxString UmpRecordFromName(const wxString& name, UMPParameters& p,
                           const NameAsRead& nameRead = NameAsRead());

class COXEditorLX60EditFrame : public wxFrame {
 public:
  explicit COXEditorLX60EditFrame(wxWindow* parent);

  wxTextCtrl* m_name;
  wxButton* m_upload;

 protected:
  virtual void OnClose(wxCloseEvent& event) { event.Skip(); }
  virtual void OnUpload(wxCommandEvent& event) { event.Skip(); }
};

class CLX60EditorFrame : public COXEditorLX60EditFrame {
 public:
  explicit CLX60EditorFrame(wxWindow* parent);

  // `element` is the endpoint index (0 or 1).
  void ReadFromBox(uint32_t address, int element, unsigned replyTime);

  uint32_t Address() const { return address_; }
  int Endpoint() const { return endpoint_; }
  unsigned ReplyTime() const { return replyTime_; }

 protected:
  void OnClose(wxCloseEvent& event) override;
  void OnUpload(wxCommandEvent& event) override;

 private:
  uint32_t address_ = 0;
  unsigned replyTime_ = 1000;
  int endpoint_ = -1;  // -1 until the first ReadFromBox
  NameAsRead nameRead_;
};

}  // namespace ostrix
