// What every parameter editor window shares: its frame style and layout
// finish, the stored target box, the reading of number and address boxes,
// the connection and pause rules around one command, and the message boxes,
// each shown above the editor that shows it.
// Nothing here is specific to one kind of box.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include <wx/string.h>

#include "protocol/box_exchange.h"
#include "protocol/results.h"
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

// Modal, OK button only, shown above `owner`, the editor window it
// belongs to (see ShowMessage).
void ShowEditorMessage(wxWindow* owner, const Message& message);

// The connect failure every editor reports; only its icon differs between
// editors (and between reading and uploading in some of them).
constexpr const char* kConnectFailedCaption = "Error";
Message ConnectFailed(MessageIcon icon);

// The box an editor talks to: the address the box answered on and the reply
// time chosen in the main window.  Set by every ReadFromBox before anything
// else, so that a later Upload goes to the box last opened.
struct BoxLink {
  uint32_t address = 0;
  unsigned replyTime = 1000;
};

// The messages of one UDP exchange of a MIDI-family editor.
struct UdpExchangeTexts {
  const char* failure;                         // "Communication error", on a negative result
  const char* done = nullptr;                  // "Parameters upload", on 0 (none when null)
  const char* socketCaption = "System error";  // caption when the socket cannot be opened
};

// Runs `exchange` with the box at `address` (the protocol's UdpExchange)
// and then shows the message for the result; when the port cannot be bound,
// says so above `owner` with the socket caption.  A positive result
// is the caller's own refusal: no message.  Empty when no socket could be
// opened; otherwise the exchange's result.
std::optional<int> UdpExchange(wxWindow* owner, uint32_t address,
                               const std::function<int(int socket)>& exchange,
                               const UdpExchangeTexts& texts);

// Number box by atoi rules.  `value` receives the number; true when it lies
// in [low, high].  A text longer than 255 characters reads as a value that
// no range accepts, so the editor reports its parameter error.
bool ReadNumberIn(const wxTextCtrl* box, int low, int high, int& value);

// Dotted address box (inet_addr rules, 255.255.255.255 refused).
bool ReadAddressIn(const wxTextCtrl* box, uint32_t& address);

void ShowNumber(wxTextCtrl* box, long long value);
void ShowAddress(wxTextCtrl* box, uint32_t address);

// One read exchange: connect to the box's command port (on failure the
// connect message with `connectIcon`), run `read` on the socket with the
// reply time, close the connection whatever happened, and on a non-zero
// result show `readFailed`.  True only when the read succeeded; the caller
// fills its controls then and only then.  Messages appear above `owner`.
bool ReadExchange(wxWindow* owner, const BoxLink& link,
                  const std::function<int(int socket, int timeout)>& read,
                  const Message& readFailed, MessageIcon connectIcon = MessageIcon::Warning);

// One write exchange: connect (message with `connectIcon` on failure), run
// `write`, then pause for the reply time, close, pause again (or, with
// OnlyOnSuccess and a failed write, just close).  The write's result, or
// kNotConnected.  Shows no message besides the connect failure, above
// `owner`.
int UploadExchange(wxWindow* owner, const BoxLink& link,
                   const std::function<int(int socket)>& write,
                   PauseAfterWrite pauses = PauseAfterWrite::Always,
                   MessageIcon connectIcon = MessageIcon::Warning);

// After UploadExchange of an editor whose outcome is one of two messages:
// nothing when not connected, else `done` on success, `failed` otherwise,
// above `owner`.
void ReportUpload(wxWindow* owner, int result, const Message& done, const Message& failed);

}  // namespace ostrix
