// The replies of the monitors' live reads, as pure functions on bytes.
#pragma once

#include <cstdint>

namespace ostrix {

// The 16 levels of a DMX output (0x3D) or input (0x36) reply.
bool ParseDMXMonitorReply(const uint8_t* reply, int length, bool output, uint8_t (&levels)[16]);
// A reply that starts the data: 0x34, the slot, eight values.
bool ParseIOSlotValuesReply(const uint8_t* reply, int length, int slot, uint8_t (&values)[8]);
// The reply for `slot` anywhere in what one receive delivered (stray bytes
// may come first); of several, the last complete one, the freshest.
bool FindIOSlotValuesReply(const uint8_t* data, int length, int slot, uint8_t (&values)[8]);

}  // namespace ostrix
