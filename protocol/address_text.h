// Dotted address text of host-order IPv4 addresses, both ways.
#pragma once

#include <cstdint>

namespace ostrix {

// The system's inet_addr() of `text` as a host-order address; false for text
// it rejects and for 255.255.255.255, which it cannot tell apart.
bool InetAddr(const char* text, uint32_t& address);

// Dotted text of a host-order address.
const char* FormatAddress(uint32_t address, char (&out)[16]);

}  // namespace ostrix
