// Dotted address text of host-order IPv4 addresses, both ways, and of MAC
// addresses.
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

// A MAC address as the boxes' labels give it: "00.50.C2.12.34.56".
std::string MacText(const uint8_t (&mac)[6]);

}  // namespace ostrix
