/*
 * Helpers the editors share for showing messages and for moving numbers and addresses between text
 * boxes and values. ShowOutcome turns an Outcome into at most one message box, chosen by its cause
 * and the OutcomeMessages set, and returns whether the outcome succeeded, so callers fill or write
 * only on success.
 */
#include "editors/editor_common.h"

#include "ui/window_layout.h"

#include <wx/event.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>

#include "protocol/net/box_exchange.h"
#include "protocol/wire/results.h"
#include "ui/wx_text.h"

namespace ostrix {

wxString Translated(const char* text) {
  // An empty text stays empty: a catalog's empty message id is its header.
  return text && *text ? wxGetTranslation(FromNarrow(text)) : wxString();
}

void ShowEditorMessage(wxWindow* owner, const Message& message) {
  ShowMessage(Translated(message.text), Translated(message.caption), message.icon, owner);
}

Message ConnectFailed(MessageIcon icon) {
  return {kTcpConnectFailedText, kConnectFailedCaption, icon};
}

bool ShowOutcome(wxWindow* owner, const Outcome& outcome, const OutcomeMessages& messages) {
  // NotConnected shows the UDP socket text for a set marked viaUdp and the TCP connect failure
  // otherwise; only other failures show the outcome's own text.
  if (outcome.cause == Cause::NotConnected && messages.viaUdp) {
    ShowMessage(Translated(kUdpSocketFailedText), Translated(messages.socketCaption),
                MessageIcon::Error, owner);
  } else if (outcome.cause == Cause::NotConnected) {
    ShowEditorMessage(owner, ConnectFailed(messages.connectIcon));
  } else if (!outcome.Ok()) {
    ShowMessage(Translated(outcome.text.c_str()), Translated(messages.failedCaption),
                messages.failedIcon, owner);
  } else if (messages.done.text) {
    ShowEditorMessage(owner, messages.done);
  }
  return outcome.Ok();
}

bool ReadNumberIn(const wxTextCtrl* box, int low, int high, int& value) {
  value = ReadNumberBox(box);
  // Bounds are inclusive, and value is set even when it is out of range.
  return value >= low && value <= high;
}

bool ReadAddressIn(const wxTextCtrl* box, uint32_t& address) {
  return ReadAddressBox(box, address);
}

void ShowNumber(wxTextCtrl* box, long long value) {
  // ChangeValue, unlike SetValue, raises no text-changed event, so showing a value does not look
  // like an edit.
  box->ChangeValue(wxString::Format("%lld", value));
}

void ShowAddress(wxTextCtrl* box, uint32_t address) { box->ChangeValue(AddressText(address)); }

}  // namespace ostrix
