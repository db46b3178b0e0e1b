// The table of boxes found on the network, their identification, and the
// names shown for application and module type codes (the per-type facts are
// the rows of app_types.h).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "protocol/app_types.h"
#include "protocol/codes.h"

namespace ostrix {

constexpr int kBoxTableSize = 256;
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

// The table is one process-wide array of 256 records guarded by a lock: the
// scan thread publishes whole records, the window reads copies.  The window
// keeps its tree nodes of each record apart (app/tree_items.h).
bool BoxTableCreate();  // true when a record could not be created
void BoxTableDestroy();

// Copy of record `index`; false when the index is out of range or no table.
bool BoxTableGet(int index, BoxRecord& out);
// Replaces record `index`; false when the index is out of range or no table.
bool BoxTableSet(int index, const BoxRecord& record);

// The identify exchange (its codes are in codes.h): the reply buffer and the
// pause before the type-13 'q' request.
constexpr size_t kIdentifyReplyBuffer = 255;
constexpr unsigned kMasterPauseMs = 2000;

// 1 found, 0 not found, -1 table full.  The record chosen (the highest one
// in use for the address, else the lowest free one) is reserved for the
// probe until it is published, so probes running at once never share a free
// record.  Every wait of the exchange ends early once `cancel` (when given)
// reads true; a cancelled probe publishes nothing and returns 0.
int ProbeBox(uint32_t address, unsigned replyTime, const std::atomic<bool>* cancel = nullptr);
void IdentifyBox(BoxRecord& record, uint32_t address, unsigned replyTime,
                 const std::atomic<bool>* cancel = nullptr);

// Pure decoders of the identification replies.  `reply` is what one receive
// delivered (UDP: header and code included); bytes beyond `length` count as 0.
void DecodeIdentityReply(const uint8_t* reply, int length, bool viaUdp, BoxRecord& record);
void DecodeAppInfoReply(const uint8_t* reply, int length, bool viaUdp, BoxRecord& record);
// The 56 bytes at offsets 5..60 of a 't' frame.
void DecodeMasterInfoReply(const uint8_t* reply, int length, BoxRecord& record);

// Steps of the identify exchange that do not touch a socket.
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

const char* AppTypeName(int appType);
const char* CpuSetupLabel(int appType);
const char* ModuleTypeName(uint8_t moduleType);
bool IsUdpConfiguredType(int appType);

}  // namespace ostrix
