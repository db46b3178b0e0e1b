#include "ui/input_rules.h"

#include <cctype>
#include <climits>

#include "protocol/transport.h"

namespace ostrix {

int ReadNumber(const std::string& text) {
  if (text.size() > 255) return kNumberTooLong;
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) value = -value;
  if (value > INT_MAX) value = INT_MAX;
  if (value < INT_MIN) value = INT_MIN;
  return static_cast<int>(value);
}

bool ReadAddress(const std::string& text, uint32_t& address) {
  return InetAddr(text.c_str(), address);
}

std::string AddressText(uint32_t address) {
  char text[16];
  return FormatAddress(address, text);
}

bool ParseAddressBoxes(const std::string (&octets)[4], uint32_t& address) {
  int value[4];
  for (int i = 0; i < 4; ++i) value[i] = ReadNumber(octets[i]);
  for (int i = 0; i < 3; ++i) {
    if (value[i] < 0 || value[i] > 255) return false;
  }
  if (value[3] < 0 || value[3] > 254) return false;
  address = (static_cast<uint32_t>(value[0]) << 24) | (static_cast<uint32_t>(value[1]) << 16) |
            (static_cast<uint32_t>(value[2]) << 8) | static_cast<uint32_t>(value[3]);
  return true;
}

}  // namespace ostrix
