/*
 * Runs one command against a box and turns its integer result into an Outcome through ResultOf.
 * TcpExchange opens a fresh connection for each call. For a write it waits the reply time before
 * closing and again after. UdpExchange uses the shared UDP command port instead. It makes calls
 * for one box address wait their turn through a process-wide map of locks. It registers the
 * address with the shared port only while the command runs.
 */
#include "protocol/net/box_exchange.h"

#include <map>
#include <memory>

#include "protocol/net/transport.h"
#include "protocol/net/udp_demux.h"
#include "protocol/wire/window_text.h"

namespace ostrix {

const char* const kTcpConnectFailedText = OSTRIX_TEXT("Can not connect to the Ostrix");
const char* const kUdpSocketFailedText =
    OSTRIX_TEXT("Can not create communication socket with the Ostrix");

std::mutex& UdpPortLock() {
  static std::mutex lock;
  return lock;
}

namespace {

// One lock per box address: its UDP exchanges take turns.
std::mutex& BoxLock(uint32_t address) {
  static std::mutex guard;
  static std::map<uint32_t, std::mutex> locks;
  std::lock_guard<std::mutex> lock(guard);
  // std::map never moves its nodes, so the returned mutex stays valid after guard is released and
  // while other entries are added; entries are never removed.
  return locks[address];
}

// The one place a parameter command's code becomes an Outcome.
Outcome ResultOf(CommandCodes codes, int result, const char* failedText) {
  const Cause cause = CauseOfCommand(codes, result);
  return cause == Cause::None ? Outcome{} : Failure(cause, failedText ? failedText : "");
}

}  // namespace

Outcome TcpExchange(uint32_t address, unsigned replyTime,
                    const std::function<int(int socket)>& command, const char* failedText,
                    PauseAfterWrite pauses) {
  int handle = -1;
  if (!ConnectTcp(handle, kCommandPort, address, replyTime)) {
    return Failure(Cause::NotConnected, kTcpConnectFailedText);
  }
  Socket socket(handle);
  const int result = command(socket.get());
  const bool pause = pauses == PauseAfterWrite::Always ||
                     (pauses == PauseAfterWrite::OnlyOnSuccess && result == kOk);
  if (pause) SleepMs(replyTime);
  socket.close();
  if (pause) SleepMs(replyTime);
  return ResultOf(CommandCodes::Tcp, result, failedText);
}

Outcome UdpExchange(uint32_t address, const std::function<int(int socket)>& command,
                    const char* failedText, CommandCodes codes) {
  std::lock_guard<std::mutex> turn(BoxLock(address));
  const std::shared_ptr<UdpDemux> port = SharedCommandPort();
  if (!port->open()) return Failure(Cause::NotConnected, kUdpSocketFailedText);
  port->Listen(address);
  const int result = command(port->socket());
  port->Forget(address);
  return ResultOf(codes, result, failedText);
}

}  // namespace ostrix
