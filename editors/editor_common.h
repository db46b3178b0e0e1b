// What every parameter editor window shares: its frame style and layout
// finish, the stored target box, the reading of number and address boxes,
// the connection and pause rules around one command, and the message boxes,
// each shown above the editor that shows it.
// Nothing here is specific to one kind of box.
#pragma once

#include <cstdint>

#include <wx/string.h>
#include <wx/translation.h>

#include "protocol/wire/results.h"
#include "ui/message_box.h"
#include "ui/window_layout.h"

class wxCloseEvent;
class wxSizer;
class wxTextCtrl;
class wxTopLevelWindow;
class wxWindow;

namespace ostrix {

// The tests' named view of an editor's controls: every layout class names it
// its friend, and nothing else reaches the controls from outside.
namespace test {
struct EditorControls;
}

// One message box: text, title and icon.
struct Message {
  const char* text;
  const char* caption;
  MessageIcon icon;
};

// A text of the sources (marked with wxTRANSLATE) or of the protocol in the
// window's language; the text itself where the catalog has none (and for an
// empty text or none, an empty one).
wxString Translated(const char* text);

// Modal, OK button only, shown above `owner`, the editor window it
// belongs to (see ShowMessage); text and caption translated.
void ShowEditorMessage(wxWindow* owner, const Message& message);

// The connect failure every editor reports; only its icon differs between
// editors (and between reading and uploading in some of them).
constexpr const char* kConnectFailedCaption = wxTRANSLATE("Error");
Message ConnectFailed(MessageIcon icon);

// The box an editor talks to: the address the box answered on and the reply
// time chosen in the main window.  Set by every ReadFromBox before anything
// else, so that a later Upload goes to the box last opened.
struct BoxLink {
  uint32_t address = 0;
  unsigned replyTime = 1000;
};

// An editor reaches its box only through the group table's ReadGroup /
// WriteGroup (protocol/commands/box_settings_io.h); what it came to is shown by one of
// the two functions below, whose differences between editors are this data.
struct OutcomeMessages {
  // A failed exchange: the outcome's text (the group's) with this caption
  // and icon.
  const char* failedCaption = wxTRANSLATE("Communication error");
  MessageIcon failedIcon = MessageIcon::Warning;
  // No connection (TCP): the connect message with this icon.  No socket
  // (UDP): kUdpSocketFailedText with this caption.
  MessageIcon connectIcon = MessageIcon::Warning;
  const char* socketCaption = wxTRANSLATE("System error");
  bool viaUdp = false;
  // Success: this message, or none when its text is null.
  Message done = {nullptr, nullptr, MessageIcon::Information};
};

// A TCP editor's upload: the defaults, and `done` on success.
inline OutcomeMessages UploadMessages(const Message& done) {
  OutcomeMessages m;
  m.done = done;
  return m;
}

// Shows the message for `outcome` above `owner`: the connect or socket
// failure, the failure, or (Ok) the done message, translated.  True when Ok.
bool ShowOutcome(wxWindow* owner, const Outcome& outcome, const OutcomeMessages& messages);

// Number box by atoi rules.  `value` receives the number; true when it lies
// in [low, high].  A text longer than 255 characters reads as a value that
// no range accepts, so the editor reports its parameter error.
bool ReadNumberIn(const wxTextCtrl* box, int low, int high, int& value);

// Dotted address box (inet_addr rules, 255.255.255.255 refused).
bool ReadAddressIn(const wxTextCtrl* box, uint32_t& address);

void ShowNumber(wxTextCtrl* box, long long value);
void ShowAddress(wxTextCtrl* box, uint32_t address);

}  // namespace ostrix
