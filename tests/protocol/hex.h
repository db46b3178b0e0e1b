// Byte strings in tests: written as hex, compared whole, shown as hex.
#pragma once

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
  for (char c : text) if (!isspace(static_cast<unsigned char>(c))) digits += c;
  for (size_t i = 0; i + 1 < digits.size(); i += 2) {
    out.push_back(static_cast<uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
  }
  return out;
}

inline std::string Dump(const Bytes& bytes, size_t mark = SIZE_MAX) {
  std::ostringstream out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    char b[8];
    std::snprintf(b, sizeof b, i == mark ? "[%02X]" : "%02X", bytes[i]);
    out << (i ? " " : "") << b;
  }
  return out.str();
}

// Whole-frame comparison with the first differing byte marked.
inline ::testing::AssertionResult SameBytes(const Bytes& expected, const Bytes& actual) {
  if (expected == actual) return ::testing::AssertionSuccess();
  size_t i = 0;
  while (i < expected.size() && i < actual.size() && expected[i] == actual[i]) ++i;
  return ::testing::AssertionFailure() << "first difference at byte " << i << "\n  expected: "
                                       << Dump(expected, i) << "\n  actual:   " << Dump(actual, i);
}

}  // namespace ostrix::test
