#include "editors/editor_common.h"

#include "ui/window_layout.h"

#include <wx/event.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>

#include "protocol/box_exchange.h"
#include "protocol/results.h"
#include "ui/wx_text.h"

namespace ostrix {

void ShowEditorMessage(wxWindow* owner, const Message& message) {
  ShowMessage(FromNarrow(message.text), FromNarrow(message.caption), message.icon, owner);
}

Message ConnectFailed(MessageIcon icon) {
  return {kTcpConnectFailedText, kConnectFailedCaption, icon};
}

std::optional<int> UdpExchange(wxWindow* owner, uint32_t address,
                               const std::function<int(int socket)>& exchange,
                               const UdpExchangeTexts& texts) {
  const Outcome outcome = UdpExchange(address, exchange, texts.failure);
  if (outcome.code == kNotConnected) {
    ShowMessage(kUdpSocketFailedText, texts.socketCaption, MessageIcon::Error, owner);
    return std::nullopt;
  }
  if (outcome.code < 0) {
    ShowMessage(texts.failure, "Communication error", MessageIcon::Error, owner);
  } else if (outcome.Ok() && texts.done) {
    ShowMessage(texts.done, "Parameters upload", MessageIcon::Information, owner);
  }
  return outcome.code;
}

bool ReadNumberIn(const wxTextCtrl* box, int low, int high, int& value) {
  value = ReadNumberBox(box);
  return value >= low && value <= high;
}

bool ReadAddressIn(const wxTextCtrl* box, uint32_t& address) {
  return ReadAddressBox(box, address);
}

void ShowNumber(wxTextCtrl* box, long long value) {
  box->ChangeValue(wxString::Format("%lld", value));
}

void ShowAddress(wxTextCtrl* box, uint32_t address) { box->ChangeValue(AddressText(address)); }

bool ReadExchange(wxWindow* owner, const BoxLink& link,
                  const std::function<int(int socket, int timeout)>& read,
                  const Message& readFailed, MessageIcon connectIcon) {
  const int timeout = static_cast<int>(link.replyTime);
  const Outcome outcome = TcpExchange(
      link.address, link.replyTime, [&](int socket) { return read(socket, timeout); },
      readFailed.text);
  if (outcome.code == kNotConnected) {
    ShowEditorMessage(owner, ConnectFailed(connectIcon));
    return false;
  }
  if (!outcome.Ok()) {
    ShowEditorMessage(owner, readFailed);
    return false;
  }
  return true;
}

int UploadExchange(wxWindow* owner, const BoxLink& link,
                   const std::function<int(int socket)>& write, PauseAfterWrite pauses,
                   MessageIcon connectIcon) {
  const Outcome outcome = TcpExchange(link.address, link.replyTime, write, "", pauses);
  if (outcome.code == kNotConnected) ShowEditorMessage(owner, ConnectFailed(connectIcon));
  return outcome.code;
}

void ReportUpload(wxWindow* owner, int result, const Message& done, const Message& failed) {
  if (result == kNotConnected) return;
  ShowEditorMessage(owner, result == 0 ? done : failed);
}

}  // namespace ostrix
