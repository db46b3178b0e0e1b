/*
 * Decodes the boot loader's discovery record and builds its requests, with the UDP header over UDP
 * and bare over TCP. The parsed record starts at the reply code in both cases, so the accessors
 * read fixed offsets either way.
 */
#include "protocol/wire/boot_codec.h"

#include <algorithm>
#include <cstring>

#include "protocol/wire/bytes.h"
#include "protocol/wire/codes.h"

namespace ostrix {

bool ParseBootLoaderInfo(const uint8_t* reply, int length, bool viaUdp, BootLoaderInfo& info) {
  info = BootLoaderInfo{};
  // A null or empty reply is refused with `info` already cleared.
  if (reply == nullptr || length <= 0) return false;
  const size_t n = static_cast<size_t>(length);
  const uint8_t* record = reply;
  size_t recordLength = n;
  if (viaUdp) {
    if (!IsUdpReply(reply, n, kBootInfoCode)) return false;
    record += kUdpHeaderSize;
    // Stripping the header makes record[0] the reply code, as a TCP reply has it.
    recordLength -= kUdpHeaderSize;
  } else if (reply[0] != kBootInfoCode) {
    return false;
  }
  info.recordLength = static_cast<int>(recordLength);
  // Long replies are cut to 14 stored bytes. `recordLength` keeps the received count, which HasMac
  // compares with 14.
  std::memcpy(info.record, record, std::min(recordLength, sizeof info.record));
  return true;
}

int BootVersionFromRecord(const BootLoaderInfo& info, bool viaUdp) {
  // A record shorter than 2 bytes counts as having no major version and falls to the transport
  // default.
  const int major = info.recordLength >= 2 ? info.BootMajor() : -1;
  if (major >= 2 && major <= 5) return major;
  return viaUdp ? 0 : 1;
}

size_t BuildBootRequest(bool viaUdp, uint8_t code, const uint8_t* payload, size_t payloadLength,
                        uint8_t (&out)[kBootMaxRequest]) {
  if (viaUdp) return PackUdpFrame(out, sizeof out, code, payload, payloadLength);
  // Over TCP the request is the code followed by the payload. A payload that would exceed the
  // buffer yields 0 and writes nothing.
  if (1 + payloadLength > sizeof out) return 0;
  out[0] = code;
  if (payloadLength) std::memcpy(out + 1, payload, payloadLength);
  return 1 + payloadLength;
}

size_t BuildAnnounceLength(bool viaUdp, uint32_t imageLength, uint8_t (&out)[kBootMaxRequest]) {
  uint8_t payload[4];
  PutBE32(payload, imageLength);
  return BuildBootRequest(viaUdp, kBootLengthCode, payload, sizeof payload, out);
}

size_t BuildWriteBlock(bool viaUdp, uint32_t offset, const uint8_t* block,
                       uint8_t (&out)[kBootMaxRequest]) {
  // A block request always copies kBootBlockSize bytes from `block`, after a 4-byte big-endian
  // offset.
  if (block == nullptr) return 0;
  uint8_t payload[4 + kBootBlockSize];
  PutBE32(payload, offset);
  std::memcpy(payload + 4, block, kBootBlockSize);
  return BuildBootRequest(viaUdp, kBootBlockCode, payload, sizeof payload, out);
}

}  // namespace ostrix
