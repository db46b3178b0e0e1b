// One exchange with a box as the editors make it: the connection or socket
// it needs, the command, the pauses a write needs, and what it came to.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>

#include "protocol/wire/results.h"

namespace ostrix {

// When the pauses after a command are made.
enum class PauseAfterWrite {
  None,          // a read: close at once
  Always,        // pause, close, pause whatever the result
  OnlyOnSuccess  // a failed write closes at once
};

// The texts of the two ways an exchange fails before its command runs.
extern const char* const kTcpConnectFailedText;  // "Can not connect to the Ostrix"
extern const char* const kUdpSocketFailedText;   // "Can not create communication socket ..."

// Connects to the box's command port (TCP) with the reply time, runs
// `command` (a TCP command, its code as results.h gives it) on the socket,
// applies `pauses` (the reply time, close, the reply time again), closes.
// Ok, or Failure(Cause::NotConnected, kTcpConnectFailedText), or the Cause of
// the command's code (CauseOfCommand) with failedText.
Outcome TcpExchange(uint32_t address, unsigned replyTime,
                    const std::function<int(int socket)>& command, const char* failedText,
                    PauseAfterWrite pauses = PauseAfterWrite::None);

// Runs `command` with the box at `address` on the local UDP command port,
// which exchanges with other boxes share at the same time (protocol/net/udp_demux.h):
// the replies from `address` are this exchange's.  Exchanges with one box take
// turns.  Failure(Cause::NotConnected, kUdpSocketFailedText) when the port
// cannot be bound, else as TcpExchange, the code read as `codes` says.
Outcome UdpExchange(uint32_t address, const std::function<int(int socket)>& command,
                    const char* failedText, CommandCodes codes = CommandCodes::Udp);

// The local UDP command port can be bound by one socket at a time: code that
// binds it on a socket of its own holds this lock, and so does the shared
// port's receiver while UdpExchange calls use it.
std::mutex& UdpPortLock();

}  // namespace ostrix
