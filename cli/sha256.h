// SHA-256 of a byte block, for the image summary of `ostrixctl flash`, from
// the system's cryptography library (libcrypto; bcrypt on Windows).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace ostrix::cli {

std::array<uint8_t, 32> Sha256(const uint8_t* data, size_t length);
// The digest as 64 lower-case hexadecimal digits.
std::string Sha256Hex(const uint8_t* data, size_t length);

}  // namespace ostrix::cli
