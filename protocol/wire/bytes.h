// Big-endian field helpers shared by the packers and parsers.
#pragma once

#include <cstdint>

namespace ostrix {

inline uint16_t GetBE16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
inline uint32_t GetBE32(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | p[3];
}
inline void PutBE16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}
inline void PutBE32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}
// Host-order address from four octets, first octet most significant.
inline uint32_t MakeAddress(unsigned a, unsigned b, unsigned c, unsigned d) {
  return (static_cast<uint32_t>(a & 0xFF) << 24) | ((b & 0xFF) << 16) | ((c & 0xFF) << 8) |
         (d & 0xFF);
}

}  // namespace ostrix
