/*
 * Sends the monitor dialogs' two live read requests on an open TCP socket and checks what comes
 * back. Each request is two bytes: a command code, then a block or slot. A reply is accepted only
 * if its first byte is the matching reply code. DMX reads leave the waiting to WaitReply. Slot
 * reads poll the socket themselves and drop replies that are too short or name another slot. Both
 * return 0 on success, -1 without a socket and -2 without an acceptable reply.
 */
#include "protocol/monitor_commands.h"

#include <cstring>

#include "protocol/codes.h"
#include "protocol/transport.h"

namespace ostrix {

namespace {
constexpr size_t kReplyBuffer = 256;
constexpr int kSlotReplyLength = 10;
}  // namespace

bool ParseDMXMonitorReply(const uint8_t* reply, int length, bool output, uint8_t (&levels)[16]) {
  // Byte 0 is the reply code and bytes 1..16 are the 16 levels, so 17 bytes is the shortest reply
  // accepted.
  if (length < 17 || reply[0] != (output ? kDMXOutReply : kDMXInReply)) return false;
  std::memcpy(levels, reply + 1, sizeof levels);
  return true;
}

// A reply for this slot shorter than 10 bytes carries no full set of values:
// it is dropped like a reply for another slot.
bool ParseIOSlotValuesReply(const uint8_t* reply, int length, int slot, uint8_t (&values)[8]) {
  if (length < kSlotReplyLength || reply[0] != kSlotValuesReply ||
      reply[1] != static_cast<uint8_t>(slot)) {
    return false;
  }
  std::memcpy(values, reply + 2, sizeof values);
  return true;
}

int ReadDMXMonitorBlock(int socket, bool output, int block, uint8_t (&levels)[16], int count) {
  if (socket == -1) return -1;
  const uint8_t code = output ? kReadDMXOutCode : kReadDMXInCode;
  const uint8_t replyCode = output ? kDMXOutReply : kDMXInReply;
  const uint8_t request[2] = {code, static_cast<uint8_t>(block)};
  SendTcp(socket, request, sizeof request);
  uint8_t buffer[kReplyBuffer];
  int received = 0;
  if (!WaitReply(false, socket, replyCode, sizeof buffer, buffer, received, count, 0)) {
    return -2;
  }
  return ParseDMXMonitorReply(buffer, received, output, levels) ? 0 : -2;
}

int ReadIOSlotValues(int socket, int slot, uint8_t (&values)[8], int attempts, unsigned pauseMs) {
  if (socket == -1) return -1;
  const uint8_t request[2] = {kReadSlotValuesCode, static_cast<uint8_t>(slot)};
  SendTcp(socket, request, sizeof request);
  uint8_t buffer[kReplyBuffer];
  for (int attempt = 0; attempt < attempts; ++attempt) {
    if (WaitReadable(socket, 0)) {
      long n = Receive(socket, buffer, sizeof buffer);
      if (n > 0 && ParseIOSlotValuesReply(buffer, static_cast<int>(n), slot, values)) return 0;
    }
    // There is no pause after the last look, so with the defaults the wait is at most 50 pauses of
    // 100 ms.
    if (attempt + 1 < attempts) SleepMs(pauseMs);
  }
  return -2;
}

}  // namespace ostrix
