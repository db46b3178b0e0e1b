// The emulated boot loader as the firmware tests start it and read what it
// received.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "protocol/net/transport.h"
#include "sim/box_emulator.h"
#include "tests/support/bytes.h"

namespace ostrix::test {

using AdjustBootLoader = std::function<void(sim::BootLoaderConfig&)>;

// Adds one boot loader at address:port to `emulator` and starts it;
// `adjust`, when given, changes the configuration first.
inline ::testing::AssertionResult StartBootLoader(sim::Emulator& emulator, uint32_t address,
                                                  uint16_t port,
                                                  const AdjustBootLoader& adjust = nullptr) {
  sim::BootLoaderConfig config;
  config.address = address;
  config.port = port;
  if (adjust) adjust(config);
  if (!emulator.AddBootLoader(config)) return ::testing::AssertionFailure() << "not added";
  if (!emulator.Start()) return ::testing::AssertionFailure() << "emulator not started";
  return ::testing::AssertionSuccess();
}

// As above, answering over one transport alone: UDP, or TCP.
inline ::testing::AssertionResult StartBootLoaderOver(bool udp, sim::Emulator& emulator,
                                                      uint32_t address, uint16_t port,
                                                      const AdjustBootLoader& adjust = nullptr) {
  return StartBootLoader(emulator, address, port, [&](sim::BootLoaderConfig& config) {
    config.udp = udp;
    config.tcp = !udp;
    if (adjust) adjust(config);
  });
}

// The requests that reached the boot loader at `address`, each from its
// code on (a UDP request's header left out); empty ones are passed over.
inline std::vector<Bytes> BootRequests(sim::Emulator& emulator, uint32_t address) {
  std::vector<Bytes> out;
  for (const auto& r : emulator.RequestsTo(address)) {
    const size_t skip = r.transport == sim::Transport::Udp ? kUdpHeaderSize : 0;
    if (r.bytes.size() > skip) out.emplace_back(r.bytes.begin() + skip, r.bytes.end());
  }
  return out;
}

}  // namespace ostrix::test
