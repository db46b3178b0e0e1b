// A box's record as the identify exchange fills it, and the pure steps of
// that exchange: the requests it sends and the decoders of its replies.
#pragma once

#include <cstddef>
#include <cstdint>

#include "protocol/model/app_types.h"

namespace ostrix {

constexpr int kMaxElements = 8;
constexpr size_t kDeviceNameSize = 24;
constexpr size_t kMasterInfoSize = 56;
// Header and code: the shortest UDP frame, and the longest identify request.
constexpr size_t kUdpFrameMin = 5;

struct BoxRecord {
  uint8_t answered = 0;
  uint8_t viaUdp = 0;
  uint8_t usePort5004 = 0;
  uint8_t appType = 0;
  uint8_t fwMajor = 0;
  uint8_t fwMinor = 0;
  uint8_t appInfoExtra = 0;
  uint8_t mac[6] = {};
  uint32_t probedAddress = 0;
  uint32_t ipAddress = 0;
  uint32_t subnetMask = 0;
  uint32_t gatewayAddress = 0;
  uint16_t tcpPort = 0;
  uint16_t tcpMirrorPort = 0;
  uint16_t udpPort = 0;
  uint8_t modules[kMaxElements][2] = {};
  uint8_t masterInfo[kMasterInfoSize] = {};
  char deviceName[kDeviceNameSize] = {};
  uint8_t portCount = 0;
};

// Pure decoders of the identification replies.  `reply` is what one receive
// delivered (UDP: header and code included); bytes beyond `length` count as 0.
void DecodeIdentityReply(const uint8_t* reply, int length, bool viaUdp, BoxRecord& record);
void DecodeAppInfoReply(const uint8_t* reply, int length, bool viaUdp, BoxRecord& record);
// The 56 bytes at offsets 5..60 of a 't' frame.
void DecodeMasterInfoReply(const uint8_t* reply, int length, BoxRecord& record);

// A request of the identify channel: the bare code on TCP, framed on UDP.
// Returns the bytes written into `out`.
size_t PackIdentifyRequest(bool viaUdp, uint8_t code, uint8_t (&out)[kUdpFrameMin]);
// The record of a box whose identity reply (`reply`, `length` as received)
// arrived on the given channel: answered, channel flags, identity fields and
// the probed address.
void AcceptIdentityReply(const uint8_t* reply, int length, bool viaUdp, uint32_t address,
                         BoxRecord& record);
// True when a record of this application type goes on with the 'p'/'q'
// exchange for its master block.
inline bool NeedsMasterInfo(const BoxRecord& record) {
  return AppTypeOf(record.appType).masterInfo;
}

}  // namespace ostrix
