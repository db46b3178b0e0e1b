#include "protocol/wire/monitor_codec.h"

#include <cstring>

#include "protocol/wire/codes.h"

namespace ostrix {

namespace {
constexpr int kSlotReplyLength = 10;
}  // namespace

bool ParseDMXMonitorReply(const uint8_t* reply, int length, bool output, uint8_t (&levels)[16]) {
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

// The stream is searched from its end for the last full reply of this slot,
// so that a short or foreign reply before it is passed over.
bool FindIOSlotValuesReply(const uint8_t* data, int length, int slot, uint8_t (&values)[8]) {
  for (int at = length - kSlotReplyLength; at >= 0; --at) {
    if (ParseIOSlotValuesReply(data + at, length - at, slot, values)) return true;
  }
  return false;
}

}  // namespace ostrix
