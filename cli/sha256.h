// SHA-256 (FIPS 180-4) of a byte block, for the image summary of
// `ostrixctl flash`: small and dependency-free so that every build of the
// program (Windows too) computes it the same way.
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
