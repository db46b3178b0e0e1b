// Addresses and ranges as typed on the command line.
#pragma once

#include <cstdint>
#include <string>

namespace ostrix::cli {

// The most addresses one range may hold: the box table's size.
constexpr uint32_t kMaxRangeSize = 256;

// A dotted quad of four decimal octets; host order.
bool ParseAddress(const std::string& text, uint32_t& address);

// "a.b.c.d" (one address), "a.b.c.d-e" (last octet e), "a.b.c.d-a.b.c.e", or
// "a.b.c.d/n" with n from 24 to 32.  A CIDR block is taken whole except an
// address whose last octet is 0 or 255.  At most kMaxRangeSize addresses.
// False with `error` set (a sentence naming the text) when refused.
bool ParseRange(const std::string& text, uint32_t& first, uint32_t& last, std::string& error);

}  // namespace ostrix::cli
