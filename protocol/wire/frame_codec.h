// The datagram frame of the box protocol, its ports and reply matching:
// pure functions on bytes, shared by every command and the boot loader.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ostrix {

// TCP command port of a box and the local UDP port the program binds.
constexpr uint16_t kCommandPort = 61166;
// Fixed UDP port of the boxes that listen on 5004.
constexpr uint16_t kUdpPort5004 = 5004;
// First four bytes of every UDP datagram in both directions.
constexpr uint8_t kUdpHeader[4] = {0xFF, 0xFF, 0x45, 0x44};
constexpr size_t kUdpHeaderSize = 4;

// 5004, or 3991 + 4 * last octet of the address.
uint16_t DeviceUdpPort(uint32_t address, bool port5004);

// Builds FF FF 45 44 <code> <payload...> into `out`; returns the bytes
// written, or 0 when `capacity` is too small.
size_t PackUdpFrame(uint8_t* out, size_t capacity, uint8_t code, const uint8_t* payload,
                    size_t payloadLength);
// True when a datagram of `length` bytes carries the header and `code`.
bool IsUdpReply(const uint8_t* data, size_t length, uint8_t code);

// WaitReply's test of what one receive delivered (`received` may be negative
// for a failed receive): UDP wants the header and the code, TCP the code as
// the first byte.
bool ReplyMatches(bool viaUdp, const uint8_t* buffer, long received, uint8_t expectedCode);

}  // namespace ostrix
