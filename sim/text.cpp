/*
 * Turns the set file's and the command line's texts into numbers, host-order addresses, versions,
 * MAC bytes and booleans, each parser returning false on text it refuses. Words splits a line for
 * the set file reader, and Dotted turns a host-order address back into text. ParseLoopback and
 * ParseVersion are built on ParseAddress and ParseNumber.
 */
#include "sim/text.h"

#include <arpa/inet.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace ostrix::sim {

// Base 0 takes "0x1f" as 31 and "017" as octal 15; the end check refuses "12a", and errno catches
// overflow.
bool ParseNumber(const std::string& s, long lo, long hi, long& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(s.c_str(), &end, 0);
  if (errno || *end != '\0' || v < lo || v > hi) return false;
  out = v;
  return true;
}

bool ParseLoopback(const std::string& s, uint32_t& out) {
  return ParseAddress(s, out) && (out >> 24) == 127;
}

bool ParseAddress(const std::string& s, uint32_t& out) {
  in_addr a{};
  if (inet_pton(AF_INET, s.c_str(), &a) != 1) return false;
  // inet_pton gives network order; ntohl makes it host order, as Dotted expects.
  out = ntohl(a.s_addr);
  return true;
}

bool ParseVersion(const std::string& s, uint8_t& major, uint8_t& minor) {
  // With no dot, substr(0, npos) is the whole text and minor stays 0.
  size_t dot = s.find('.');
  long a = 0, b = 0;
  if (!ParseNumber(s.substr(0, dot), 0, 255, a)) return false;
  if (dot != std::string::npos && !ParseNumber(s.substr(dot + 1), 0, 255, b)) return false;
  major = static_cast<uint8_t>(a);
  minor = static_cast<uint8_t>(b);
  return true;
}

bool ParseMac(const std::string& s, uint8_t (&mac)[6]) {
  unsigned v[6];
  char tail;
  // The trailing %c matches only if text follows the sixth field, giving 7, so only exactly six
  // fields give 6.
  if (std::sscanf(s.c_str(), "%x:%x:%x:%x:%x:%x%c", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5],
                  &tail) != 6)
    return false;
  for (int i = 0; i < 6; ++i) {
    if (v[i] > 255) return false;
    mac[i] = static_cast<uint8_t>(v[i]);
  }
  return true;
}

bool ParseBool(const std::string& s, bool& out) {
  // Exact, case-sensitive matches only.
  if (s == "1" || s == "yes" || s == "on" || s == "true") return out = true, true;
  if (s == "0" || s == "no" || s == "off" || s == "false") return out = false, true;
  return false;
}

std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::string cur;
  bool quoted = false, any = false;
  for (char ch : line) {
    if (ch == '"') {
      quoted = !quoted;
      any = true;
    } else if (!quoted && (ch == ' ' || ch == '\t' || ch == '\r')) {
      // `any` lets a quoted empty pair "" make an empty word.
      if (any) words.push_back(cur);
      cur.clear();
      any = false;
    } else if (!quoted && ch == '#') {
      break;
    } else {
      cur += ch;
      any = true;
    }
  }
  if (any) words.push_back(cur);
  return words;
}

std::string Dotted(uint32_t a) {
  char buf[20];
  std::snprintf(buf, sizeof buf, "%u.%u.%u.%u", a >> 24, (a >> 16) & 0xFF, (a >> 8) & 0xFF,
                a & 0xFF);
  return buf;
}

}  // namespace ostrix::sim
