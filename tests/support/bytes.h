// Byte strings in tests: written as hex, compared whole, shown as hex; the
// frames the tests send by hand; loopback addresses.  Header only, with no
// part of the program's own protocol code, so that every test folder (the
// emulator's tests included) can use it.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace ostrix::test {

using Bytes = std::vector<uint8_t>;

// "FF FF 45 44 13" -> bytes; blanks are ignored.
inline Bytes Hex(const std::string& text) {
  Bytes out;
  std::string digits;
  for (char c : text)
    if (!isspace(static_cast<unsigned char>(c))) digits += c;
  for (size_t i = 0; i + 1 < digits.size(); i += 2) {
    out.push_back(static_cast<uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
  }
  return out;
}

// Bytes as "FF FF 45"; the byte at `mark` is shown in brackets.
inline std::string Dump(const Bytes& bytes, size_t mark = SIZE_MAX) {
  std::ostringstream out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    char b[8];
    std::snprintf(b, sizeof b, i == mark ? "[%02X]" : "%02X", bytes[i]);
    out << (i ? " " : "") << b;
  }
  return out.str();
}

// Whole-frame comparison with the first differing byte marked:
// EXPECT_TRUE(SameBytes(expected, actual)).
inline ::testing::AssertionResult SameBytes(const Bytes& expected, const Bytes& actual) {
  if (expected == actual) return ::testing::AssertionSuccess();
  size_t i = 0;
  while (i < expected.size() && i < actual.size() && expected[i] == actual[i]) ++i;
  return ::testing::AssertionFailure()
         << "first difference at byte " << i << "\n  expected: " << Dump(expected, i)
         << "\n  actual:   " << Dump(actual, i);
}

// `body` behind the frame mark FF FF 45 44.
inline Bytes Framed(Bytes body) {
  body.insert(body.begin(), {0xFF, 0xFF, 0x45, 0x44});
  return body;
}

// FF FF 45 44, the code, then the payload.
inline Bytes Frame(uint8_t code, const Bytes& payload = {}) {
  Bytes b(5 + payload.size());
  const uint8_t head[5] = {0xFF, 0xFF, 0x45, 0x44, code};
  std::copy(head, head + 5, b.begin());
  std::copy(payload.begin(), payload.end(), b.begin() + 5);
  return b;
}

// 127.0.0.n (n may also carry the third byte: Loopback(10 << 8 | n) is
// 127.0.10.n).
constexpr uint32_t Loopback(uint32_t n) { return 0x7F000000u | n; }
// 127.b.c.d
constexpr uint32_t Loopback(uint8_t b, uint8_t c, uint8_t d) {
  return 0x7F000000u | static_cast<uint32_t>(b) << 16 | static_cast<uint32_t>(c) << 8 | d;
}

}  // namespace ostrix::test
