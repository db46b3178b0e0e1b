// How the program reads what the user typed: numbers by the C library's
// atoi rules and dotted addresses by inet_addr rules, the same rules the
// command line applies (protocol/model/parameter_rules.h).  No GUI dependency.
#pragma once

#include <cstdint>
#include <string>

#include "protocol/model/parameter_rules.h"

namespace ostrix {

// Number boxes are read by ReadDecimalNumber and address boxes by
// ParseDottedAddress (protocol/model/parameter_rules.h): the command line's rules.

// The four octet boxes of an address, read by atoi rules.  Valid when
// octets 1 to 3 are 0..255 and octet 4 is 0..254.
bool ParseAddressBoxes(const std::string (&octets)[4], uint32_t& address);

}  // namespace ostrix
