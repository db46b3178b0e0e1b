// The emulated boot loader: it answers the discovery probe with its record,
// takes a length announcement and 256-byte blocks, and starts the image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim/box_emulator.h"

namespace ostrix::sim {

// A block as it travels on TCP: 0x22, a 4-byte offset and 256 data bytes.
inline constexpr size_t kBootBlockLength = 261;

// The reply to a request (code first, header taken off); empty when the
// boot loader does not answer it.
std::vector<uint8_t> BootReply(BootLoaderConfig& config, BootLoaderState& state, const uint8_t* q,
                               size_t n);

// How many of the `n` bytes at the head of a TCP stream make the next
// request: a block is taken by its length whatever the receives (0 while it
// is still coming); anything else is what arrived.
size_t BootRequestLength(const uint8_t* p, size_t n);

}  // namespace ostrix::sim
