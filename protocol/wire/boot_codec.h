// The boot loader's requests and its discovery record, as pure functions
// on bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "protocol/wire/frame_codec.h"

namespace ostrix {

constexpr size_t kBootRecordSize = 14;  // full record, reply code included
constexpr size_t kBootBlockSize = 256;
// Longest request: UDP header, code, offset and a block (265 bytes).
constexpr size_t kBootMaxRequest = kUdpHeaderSize + 1 + 4 + kBootBlockSize;

// The boot loader's answer to discovery, from its reply code on.  Bytes the
// box did not send read as 0.
struct BootLoaderInfo {
  int recordLength = 0;  // bytes of the record (a UDP reply less its header)
  uint8_t record[kBootRecordSize] = {};

  uint8_t BootMajor() const { return record[1]; }
  uint8_t BootMinor() const { return record[2]; }
  uint8_t AppType() const { return record[3]; }
  uint8_t FirmwareMajor() const { return record[4]; }
  uint8_t FirmwareMinor() const { return record[5]; }
  uint8_t VendorId() const { return record[6]; }
  // The MAC address counts only in a record of exactly 14 bytes.
  bool HasMac() const { return recordLength == static_cast<int>(kBootRecordSize); }
  const uint8_t* Mac() const { return record + 8; }
};

// Decodes a discovery reply as received (over UDP with its header).  True
// when it is a 0x05 record; `info` then holds it.  False leaves `info`
// cleared.  Never reads past `length` bytes.
bool ParseBootLoaderInfo(const uint8_t* reply, int length, bool viaUdp, BootLoaderInfo& info);

// The boot-loader version a record stands for: its major byte when that is
// 2 to 5; otherwise 0 over UDP (no usable boot loader) and 1 over TCP.
int BootVersionFromRecord(const BootLoaderInfo& info, bool viaUdp);
// Firmware goes only to boot loaders 3, 4 and 5.
inline bool BootVersionCanUpload(int version) { return version >= 3 && version <= 5; }

// Request bytes: the code and payload, framed with the UDP header over UDP
// and bare over TCP.  Return the byte count (0 if `out` were too small).
size_t BuildBootRequest(bool viaUdp, uint8_t code, const uint8_t* payload, size_t payloadLength,
                        uint8_t (&out)[kBootMaxRequest]);
size_t BuildAnnounceLength(bool viaUdp, uint32_t imageLength, uint8_t (&out)[kBootMaxRequest]);
size_t BuildWriteBlock(bool viaUdp, uint32_t offset, const uint8_t* block,
                       uint8_t (&out)[kBootMaxRequest]);

}  // namespace ostrix
