// Addresses and ranges as typed on the command line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ostrix::cli {

// The most addresses one command may look at: a /16.  The engine probes them
// in waves (--max-pending), so a larger site is scanned in parts.
constexpr uint32_t kMaxRangeSize = 65536;

// A dotted quad of four decimal octets; host order.
bool ParseAddress(const std::string& text, uint32_t& address);

// The addresses of a RANGE argument, for every command that takes one.
struct AddressRanges {
  std::vector<uint32_t> addresses;  // ascending, each once
  std::string text;                 // for messages and index.json: "a.b.c.d-a.b.c.e[,...]"
};

// A RANGE argument: one range or several separated by commas
// ("10.0.1.0/24,10.0.7.0/24").  A range is "a.b.c.d" (one address),
// "a.b.c.d-e" (last octet e), "a.b.c.d-a.b.e.f", or "a.b.c.d/n" with n from 16
// to 32.  Every address of a range is taken except those whose last octet is
// 0 or 255 (no box has one; a single address is taken as typed); an address
// in two ranges is taken once.  At most kMaxRangeSize addresses in all.  False
// with `error` set (a sentence naming the text) when refused.
bool ParseAddressRanges(const std::string& text, AddressRanges& ranges, std::string& error);

// One range (no list) as a span: [first, last] in host order.  A CIDR block's
// first and last address leave out a last octet of 0 or 255, and inside a
// span larger than a /24 such addresses stay; ParseAddressRanges leaves them
// all out.  At most kMaxRangeSize addresses.
bool ParseRange(const std::string& text, uint32_t& first, uint32_t& last, std::string& error);

}  // namespace ostrix::cli
