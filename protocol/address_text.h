// Dotted address text of host-order IPv4 addresses, both ways.
#pragma once

#include <cstdint>
#include <string>

namespace ostrix {

// The system's inet_addr() of `text` as a host-order address; false for text
// it rejects and for 255.255.255.255, which it cannot tell apart.
bool InetAddr(const char* text, uint32_t& address);

// Dotted text of a host-order address ("192.168.0.10"): the one formatter
// of addresses for every layer.
std::string AddressText(uint32_t address);

}  // namespace ostrix
