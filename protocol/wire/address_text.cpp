/*
 * Converts between dotted text and host-order IPv4 addresses, and formats MAC addresses as dotted
 * hexadecimal text.
 */
#include "protocol/wire/address_text.h"

// inet_addr() only: nothing here opens or uses a socket.
#ifdef _WIN32
#include <winsock.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#endif

#include <cstdio>

namespace ostrix {

bool InetAddr(const char* text, uint32_t& address) {
  const auto parsed = inet_addr(text);
  if (parsed == INADDR_NONE) return false;
  // inet_addr returns network byte order; ntohl makes it host order, with the first octet most
  // significant.
  address = ntohl(parsed);
  return true;
}

std::string AddressText(uint32_t address) {
  char out[16];
  std::snprintf(out, sizeof out, "%u.%u.%u.%u", (address >> 24) & 0xFF, (address >> 16) & 0xFF,
                (address >> 8) & 0xFF, address & 0xFF);
  return out;
}

std::string MacText(const uint8_t (&mac)[6]) {
  char text[18];
  // Eighteen bytes hold six hex pairs, five dots and the terminator.
  std::snprintf(text, sizeof text, "%02X.%02X.%02X.%02X.%02X.%02X", mac[0], mac[1], mac[2], mac[3],
                mac[4], mac[5]);
  return text;
}

}  // namespace ostrix
