// How the program reads what the user typed: numbers by the C library's
// atoi rules and dotted addresses by inet_addr rules, the same rules the
// command line applies (protocol/parameter_rules.h).  No GUI dependency.
#pragma once

#include <cstdint>
#include <string>

#include "protocol/parameter_rules.h"

namespace ostrix {

// Number boxes are read like atoi: leading blanks, an optional sign, the
// digits up to the first other character; no digits give 0.  A number too
// large for an int is clamped, and a text longer than 255 characters (more
// than a number box's read buffer holds) reads as kNumberTooLong, so that
// every range check refuses both.
int ReadNumber(const std::string& text);

// Dotted address in host order (first octet most significant).  False for
// text that inet_addr rejects and for 255.255.255.255, which it cannot tell
// apart from an error.
bool ReadAddress(const std::string& text, uint32_t& address);

// The four octet boxes of an address, read by atoi rules.  Valid when
// octets 1 to 3 are 0..255 and octet 4 is 0..254.
bool ParseAddressBoxes(const std::string (&octets)[4], uint32_t& address);

}  // namespace ostrix
