// The socket-free libraries link alone: a program on ostrix_codec and
// ostrix_document only (no ostrix_protocol) builds a box's settings, turns
// them into a document and back, and packs the requests a write would send.
// CMake links it without the socket code; socket_free_symbols (a ctest test
// beside it) checks that it calls no socket function.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "protocol/parameter_groups.h"
#include "protocol/parameters.h"
#include "protocol/settings_document.h"

namespace ostrix {
namespace {

TEST(SocketFree, DocumentAndRequestsWithoutSockets) {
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
  DocumentError error;
  ASSERT_TRUE(ParseDocument(document.dump(), parsed, error));
  std::vector<WriteRequest> requests;
  ForEachGroup([&](auto group) {
    using G = decltype(group);
    ForEachElement<G>(settings, [&](const typename G::Settings& element) {
      G::Requests(MidiDeviceKind::Midi, element, requests);
    });
  });
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].what, "dmx");
}

}  // namespace
}  // namespace ostrix
