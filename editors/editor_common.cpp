#include "editors/editor_common.h"

#include "ui/window_layout.h"

#include <wx/event.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>

#include "protocol/results.h"
#include "protocol/transport.h"
#include "ui/wx_text.h"

namespace ostrix {

void ShowEditorMessage(wxWindow* owner, const Message& message) {
  ShowMessage(FromNarrow(message.text), FromNarrow(message.caption), message.icon, owner);
}

Message ConnectFailed(MessageIcon icon) {
  return {kConnectFailedText, kConnectFailedCaption, icon};
}

bool OpenCommandSocket(wxWindow* owner, Socket& socket, const char* failureCaption) {
  int handle = -1;
  if (OpenUdp(handle, kCommandPort, false)) {
    socket = Socket(handle);
    return true;
  }
  ShowMessage("Can not create communication socket with the Ostrix", failureCaption,
              MessageIcon::Error, owner);
  return false;
}

std::optional<int> UdpExchange(wxWindow* owner, const std::function<int(int socket)>& exchange,
                               const UdpExchangeTexts& texts) {
  int result = kOk;
  {
    Socket socket;
    if (!OpenCommandSocket(owner, socket, texts.socketCaption)) return std::nullopt;
    result = exchange(socket.get());
  }
  if (result < 0) {
    ShowMessage(texts.failure, "Communication error", MessageIcon::Error, owner);
  } else if (result == kOk && texts.done) {
    ShowMessage(texts.done, "Parameters upload", MessageIcon::Information, owner);
  }
  return result;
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
  int handle = -1;
  if (!ConnectTcp(handle, kCommandPort, link.address, link.replyTime)) {
    ShowEditorMessage(owner, ConnectFailed(connectIcon));
    return false;
  }
  Socket socket(handle);
  const int result = read(socket.get(), static_cast<int>(link.replyTime));
  socket.close();
  if (result != kOk) {
    ShowEditorMessage(owner, readFailed);
    return false;
  }
  return true;
}

void PauseCloseAndPause(Socket& socket, unsigned replyTime) {
  SleepMs(replyTime);
  socket.close();
  SleepMs(replyTime);
}

int UploadExchange(wxWindow* owner, const BoxLink& link,
                   const std::function<int(int socket)>& write, PauseAfterWrite pauses,
                   MessageIcon connectIcon) {
  int handle = -1;
  if (!ConnectTcp(handle, kCommandPort, link.address, link.replyTime)) {
    ShowEditorMessage(owner, ConnectFailed(connectIcon));
    return kNotConnected;
  }
  Socket socket(handle);
  const int result = write(socket.get());
  if (result != kOk && pauses == PauseAfterWrite::OnlyOnSuccess) return result;
  PauseCloseAndPause(socket, link.replyTime);
  return result;
}

void ReportUpload(wxWindow* owner, int result, const Message& done, const Message& failed) {
  if (result == kNotConnected) return;
  ShowEditorMessage(owner, result == 0 ? done : failed);
}

}  // namespace ostrix
