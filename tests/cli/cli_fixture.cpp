#include "tests/cli/cli_fixture.h"

#include <cstdio>

namespace ostrix::test {

std::string Dotted(uint32_t a) {
  return std::to_string(a >> 24) + "." + std::to_string((a >> 16) & 0xFF) + "." +
         std::to_string((a >> 8) & 0xFF) + "." + std::to_string(a & 0xFF);
}

std::string Hex(const std::vector<uint8_t>& bytes) { return Dump(bytes); }

std::vector<std::string> Written(const std::vector<sim::Request>& requests) {
  std::vector<std::string> out;
  for (const sim::Request& q : requests) {
    const bool udp = q.transport == sim::Transport::Udp;
    const size_t codeAt = udp ? 4 : 0;
    if (q.bytes.size() > codeAt && (q.bytes[codeAt] == 0x13 || q.bytes[codeAt] == 0x15)) continue;
    out.push_back(udp ? "udp " + std::to_string(q.localPort) + " " + Hex(q.bytes)
                      : "tcp " + Hex(q.bytes));
  }
  return out;
}

}  // namespace ostrix::test
