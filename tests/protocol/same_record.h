// Field-by-field comparison of two box records, naming the fields that
// differ (a whole-struct memcmp would also compare padding).
#pragma once

#include <cstring>
#include <sstream>

#include <gtest/gtest.h>

#include "protocol/commands/box_table.h"

namespace ostrix::test {

// Compares two BoxRecords field by field and returns a gtest AssertionResult. Each differing
// scalar field is named with both of its values; each array field whose bytes differ is named
// alone. Scalars go through the field lambda, and arrays go through the bytes lambda over their
// whole sizeof. All differences gather in one stream, so a failure lists them together, and an
// empty stream means success.
inline ::testing::AssertionResult SameRecord(const BoxRecord& a, const BoxRecord& b) {
  std::ostringstream diff;
  auto field = [&diff](const char* name, auto x, auto y) {
    // Unary plus promotes narrow integer fields to int, so a one-byte field such as appType prints
    // as a number rather than as a character.
    if (x != y) diff << " " << name << ": " << +x << " != " << +y << ";";
  };
  auto bytes = [&diff](const char* name, const void* x, const void* y, size_t n) {
    if (std::memcmp(x, y, n) != 0) diff << " " << name << " differ;";
  };
  field("answered", a.answered, b.answered);
  field("viaUdp", a.viaUdp, b.viaUdp);
  field("usePort5004", a.usePort5004, b.usePort5004);
  field("appType", a.appType, b.appType);
  field("fwMajor", a.fwMajor, b.fwMajor);
  field("fwMinor", a.fwMinor, b.fwMinor);
  field("appInfoExtra", a.appInfoExtra, b.appInfoExtra);
  bytes("mac", a.mac, b.mac, sizeof a.mac);
  field("probedAddress", a.probedAddress, b.probedAddress);
  field("ipAddress", a.ipAddress, b.ipAddress);
  field("subnetMask", a.subnetMask, b.subnetMask);
  field("gatewayAddress", a.gatewayAddress, b.gatewayAddress);
  field("tcpPort", a.tcpPort, b.tcpPort);
  field("tcpMirrorPort", a.tcpMirrorPort, b.tcpMirrorPort);
  field("udpPort", a.udpPort, b.udpPort);
  bytes("modules", a.modules, b.modules, sizeof a.modules);
  bytes("masterInfo", a.masterInfo, b.masterInfo, sizeof a.masterInfo);
  bytes("deviceName", a.deviceName, b.deviceName, sizeof a.deviceName);
  field("portCount", a.portCount, b.portCount);
  if (diff.str().empty()) return ::testing::AssertionSuccess();
  // The failure message names both records by probedAddress in hexadecimal, followed by every
  // difference collected above.
  return ::testing::AssertionFailure() << "records of " << std::hex << a.probedAddress << "/"
                                       << b.probedAddress << " differ:" << diff.str();
}

}  // namespace ostrix::test
