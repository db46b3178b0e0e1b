// The socket-free libraries link alone: a program on ostrix_codec and
// ostrix_document only (no ostrix_protocol) builds a box's settings, turns
// them into a document and back, and packs the requests a write would send.
// CMake links it without the socket code; socket_free_symbols (a ctest test
// beside it) checks that it calls no socket function.  A plain main: the
// test framework itself can stream its results to a socket.
#include <string>
#include <vector>

#include <cstdio>

#include "protocol/document/settings_document.h"
#include "protocol/model/parameter_groups.h"
#include "protocol/model/parameters.h"

namespace ostrix {
namespace {

// Empty when the document and the requests come out as expected.
std::string DocumentAndRequests() {
  BoxRecord box;
  box.appType = 1;
  box.probedAddress = 0x7F000001u;
  BoxSettings settings;
  DmxSettings dmx;
  dmx.protocol = 1;
  dmx.universeIn = 3;
  dmx.universeOut = 4;
  settings.dmx = dmx;
  const nlohmann::ordered_json document = DocumentJson(box, settings);
  nlohmann::ordered_json parsed;
  if (!ParseDocument(document.dump(), parsed).Ok()) return "the document does not parse";
  std::vector<WriteRequest> requests;
  ForEachGroup([&](auto group) {
    using G = decltype(group);
    ForEachElement<G>(settings, [&](const typename G::Settings& element) {
      G::Requests(MidiDeviceKind::Midi, element, requests);
    });
  });
  if (requests.size() != 1 || requests[0].what != "dmx") return "not the one dmx request";
  return {};
}

}  // namespace
}  // namespace ostrix

int main() {
  const std::string failure = ostrix::DocumentAndRequests();
  if (failure.empty()) return 0;
  std::fprintf(stderr, "socket_free_link_test: %s\n", failure.c_str());
  return 1;
}
