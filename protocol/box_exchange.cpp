/*
 * Runs one command over a fresh connection to a box and turns its result code into an Outcome.
 * TcpExchange connects to the command port, using the reply time as the connect timeout.
 * UdpExchange opens the command port's UDP socket under one process-wide lock, so only one UDP
 * exchange holds that port at a time. The command gets the raw handle; kOk becomes an empty
 * Outcome, and any other code becomes a Failure with the given text.
 */
#include "protocol/box_exchange.h"

#include "protocol/transport.h"

namespace ostrix {

const char* const kTcpConnectFailedText = "Can not connect to the Ostrix";
const char* const kUdpSocketFailedText = "Can not create communication socket with the Ostrix";

std::mutex& UdpPortLock() {
  static std::mutex lock;
  return lock;
}

namespace {

// A null failedText gives a failure with empty text.
Outcome ResultOf(int result, const char* failedText) {
  return result == kOk ? Outcome{} : Failure(result, failedText ? failedText : "");
}

}  // namespace

Outcome TcpExchange(uint32_t address, unsigned replyTime,
                    const std::function<int(int socket)>& command, const char* failedText,
                    PauseAfterWrite pauses) {
  int handle = -1;
  if (!ConnectTcp(handle, kCommandPort, address, replyTime)) {
    return Failure(kNotConnected, kTcpConnectFailedText);
  }
  Socket socket(handle);
  const int result = command(socket.get());
  const bool pause = pauses == PauseAfterWrite::Always ||
                     (pauses == PauseAfterWrite::OnlyOnSuccess && result == kOk);
  // The pause comes both before and after the close, so a paused exchange waits twice replyTime in
  // all: 2000 for a replyTime of 1000.
  if (pause) SleepMs(replyTime);
  socket.close();
  if (pause) SleepMs(replyTime);
  return ResultOf(result, failedText);
}

Outcome UdpExchange(const std::function<int(int socket)>& command, const char* failedText) {
  std::lock_guard<std::mutex> lock(UdpPortLock());
  int handle = -1;
  if (!OpenUdp(handle, kCommandPort, false)) return Failure(kNotConnected, kUdpSocketFailedText);
  Socket socket(handle);
  const int result = command(socket.get());
  socket.close();  // before the lock goes
  return ResultOf(result, failedText);
}

}  // namespace ostrix
