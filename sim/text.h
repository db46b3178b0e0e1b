// Reading and writing the emulator's own texts: numbers, addresses,
// versions and MAC addresses of the set file and the command line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ostrix::sim {

// A whole decimal, hex (0x) or octal number within [lo, hi].
bool ParseNumber(const std::string& s, long lo, long hi, long& out);
// A dotted address of 127.x.x.x (the emulator serves loopback only).
bool ParseLoopback(const std::string& s, uint32_t& out);
// Any dotted address.
bool ParseAddress(const std::string& s, uint32_t& out);
// "MAJOR" or "MAJOR.MINOR", each 0..255.
bool ParseVersion(const std::string& s, uint8_t& major, uint8_t& minor);
// "aa:bb:cc:dd:ee:ff".
bool ParseMac(const std::string& s, uint8_t (&mac)[6]);
// 1/yes/on/true or 0/no/off/false.
bool ParseBool(const std::string& s, bool& out);
// Splits a line into words; "double quotes" keep blanks inside a word and
// '#' outside quotes ends the line.
std::vector<std::string> Words(const std::string& line);
// "A.B.C.D" of a host-order address.
std::string Dotted(uint32_t address);

}  // namespace ostrix::sim
