/*
 * Builds and checks the datagram frame. A box's UDP port comes from its address, and PackUdpFrame
 * puts the header and the code in front of a payload. ReplyMatches decides whether a receive holds
 * the awaited reply: a framed reply on UDP, or a bare code byte on TCP.
 */
#include "protocol/wire/frame_codec.h"

#include <cstring>

namespace ostrix {

uint16_t DeviceUdpPort(uint32_t address, bool port5004) {
  if (port5004) return kUdpPort5004;
  // Only the last octet counts: an address ending in 10 gives 3991 + 40 = 4031.
  return static_cast<uint16_t>(3991 + 4 * (address & 0xFF));
}

size_t PackUdpFrame(uint8_t* out, size_t capacity, uint8_t code, const uint8_t* payload,
                    size_t payloadLength) {
  const size_t total = kUdpHeaderSize + 1 + payloadLength;
  if (capacity < total) return 0;
  std::memcpy(out, kUdpHeader, kUdpHeaderSize);
  out[kUdpHeaderSize] = code;
  if (payloadLength) std::memcpy(out + kUdpHeaderSize + 1, payload, payloadLength);
  return total;
}

bool IsUdpReply(const uint8_t* data, size_t length, uint8_t code) {
  return length >= kUdpHeaderSize + 1 && std::memcmp(data, kUdpHeader, kUdpHeaderSize) == 0 &&
         data[kUdpHeaderSize] == code;
}

bool ReplyMatches(bool viaUdp, const uint8_t* buffer, long received, uint8_t expectedCode) {
  // A failed or empty receive never matches, and on TCP a single byte is enough.
  if (received <= 0) return false;
  if (viaUdp) return IsUdpReply(buffer, static_cast<size_t>(received), expectedCode);
  return buffer[0] == expectedCode;
}

}  // namespace ostrix
