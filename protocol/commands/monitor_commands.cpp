#include "protocol/commands/monitor_commands.h"

#include <cerrno>
#include <chrono>
#include <cstring>

#include "protocol/net/transport.h"
#include "protocol/wire/codes.h"
#include "protocol/wire/results.h"

namespace ostrix {

namespace {
constexpr size_t kReplyBuffer = 256;
}  // namespace

int ReadDMXMonitorBlock(int socket, bool output, int block, uint8_t (&levels)[16], int count) {
  if (socket == -1) return kNoSocket;
  const uint8_t code = output ? kReadDMXOutCode : kReadDMXInCode;
  const uint8_t replyCode = output ? kDMXOutReply : kDMXInReply;
  const uint8_t request[2] = {code, static_cast<uint8_t>(block)};
  SendTcp(socket, request, sizeof request);
  uint8_t buffer[kReplyBuffer];
  int received = 0;
  if (!WaitReply(false, socket, replyCode, sizeof buffer, buffer, received, count, 0)) {
    return kNoAnswer;
  }
  return ParseDMXMonitorReply(buffer, received, output, levels) ? kOk : kNoAnswer;
}

int ReadIOSlotValues(int socket, int slot, uint8_t (&values)[8], int attempts, unsigned waitMs) {
  using Clock = std::chrono::steady_clock;
  if (socket == -1) return kNoSocket;
  const uint8_t request[2] = {kReadSlotValuesCode, static_cast<uint8_t>(slot)};
  SendTcp(socket, request, sizeof request);
  // TCP keeps no message boundaries: a reply may come in pieces, so what
  // arrives is kept across receives (the last kReplyBuffer bytes of it).
  uint8_t buffer[2 * kReplyBuffer];
  size_t held = 0;
  for (int attempt = 0; attempt < attempts; ++attempt) {
    // Data that is not the reply does not end the attempt: it lasts its
    // whole wait, so that the attempts keep their total.
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(waitMs);
    do {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
      if (!WaitReadable(socket, left.count() > 0 ? static_cast<int>(left.count()) : 0)) break;
      if (held > kReplyBuffer) {
        std::memmove(buffer, buffer + held - kReplyBuffer, kReplyBuffer);
        held = kReplyBuffer;
      }
      const long n = Receive(socket, buffer + held, sizeof buffer - held);
      if (n == 0) return kNoAnswer;  // the box closed the connection: nothing more can come
      if (n < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
        return kNoAnswer;  // reset or another error on the connection
      }
      held += static_cast<size_t>(n);
      if (FindIOSlotValuesReply(buffer, static_cast<int>(held), slot, values)) return kOk;
    } while (Clock::now() < end);
  }
  return kNoAnswer;
}

}  // namespace ostrix
