#include "tests/cli/cli_fixture.h"

#include <stdlib.h>

#include <cstdio>
#include <filesystem>

namespace ostrix::test {

namespace {

// The programs run by the tests keep their history of writes in a data
// folder of the test program's own (XDG_DATA_HOME), never in the user's;
// removed when the program ends.
struct OwnDataFolder {
  std::string path;
  OwnDataFolder() {
    char name[] = "/tmp/ostrix-cli-data-XXXXXX";
    if (mkdtemp(name)) {
      path = name;
      setenv("XDG_DATA_HOME", name, 1);
    }
  }
  ~OwnDataFolder() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
};
const OwnDataFolder ownDataFolder;

}  // namespace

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
