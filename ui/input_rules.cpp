/*
 * Turns the four octet boxes into one 32-bit address, with the first box in the top byte.
 */
#include "ui/input_rules.h"

#include "protocol/model/parameter_rules.h"

namespace ostrix {

bool ParseAddressBoxes(const std::string (&octets)[4], uint32_t& address) {
  int value[4];
  for (int i = 0; i < 4; ++i) value[i] = ReadDecimalNumber(octets[i]);
  for (int i = 0; i < 3; ++i) {
    if (value[i] < 0 || value[i] > 255) return false;
  }
  // Only the last octet stops at 254: 10, 0, 0, 255 is refused, while 10, 0, 255, 1 is read.
  if (value[3] < 0 || value[3] > 254) return false;
  address = (static_cast<uint32_t>(value[0]) << 24) | (static_cast<uint32_t>(value[1]) << 16) |
            (static_cast<uint32_t>(value[2]) << 8) | static_cast<uint32_t>(value[3]);
  return true;
}

}  // namespace ostrix
