/*
 * Decodes a box's replies to the identify exchange into a BoxRecord and packs that exchange's
 * requests. Each decoder first copies the reply's payload (past the UDP header and code on UDP,
 * past the code byte on TCP) into a zero-filled buffer, so a short reply leaves the missing fields
 * at 0. AcceptIdentityReply sets the channel flags and the identity fields. DecodeAppInfoReply
 * sets the type and firmware, then a tail chosen by the type's AppInfoTail row. The three decoders
 * write separate fields, and NeedsMasterInfo can only be asked once appType has been decoded.
 */
#include "protocol/model/identity_codec.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "protocol/wire/bytes.h"
#include "protocol/wire/frame_codec.h"

namespace ostrix {

namespace {

// MAC 6 + IP, mask and gateway 4 each + three 16-bit ports = 24 bytes.
constexpr size_t kIdentityPayload = 24;
constexpr size_t kMasterInfoOffset = 5;
// The module pairs a type with AppInfoTail::ClearedModules reads as 0.
constexpr int kClearedModulePairs = 4;

// Copies `want` bytes of the reply from `offset` into `out`; bytes that were
// not received read as 0.
void CopyReceived(const uint8_t* reply, int length, size_t offset, uint8_t* out, size_t want) {
  // Zeroing comes first so that the early return below still leaves `out` all zero.
  std::memset(out, 0, want);
  // Nothing past the offset arrived, for example a UDP reply of header and code only.
  if (length <= 0 || static_cast<size_t>(length) <= offset) return;
  // Example: want 24, offset 1, length 10 gives 9 bytes copied; bytes 9..23 stay 0.
  size_t available = std::min(want, static_cast<size_t>(length) - offset);
  std::memcpy(out, reply + offset, available);
}

// UDP payload starts after the header and the code byte; TCP payload starts after the code byte
// alone.
size_t PayloadOffset(bool viaUdp) { return viaUdp ? kUdpHeaderSize + 1 : 1; }

}  // namespace

void DecodeIdentityReply(const uint8_t* reply, int length, bool viaUdp, BoxRecord& record) {
  uint8_t p[kIdentityPayload];
  CopyReceived(reply, length, PayloadOffset(viaUdp), p, sizeof p);
  std::memcpy(record.mac, p, 6);
  // The multi-byte fields are big-endian in the reply.
  record.ipAddress = GetBE32(p + 6);
  record.subnetMask = GetBE32(p + 10);
  record.gatewayAddress = GetBE32(p + 14);
  record.tcpPort = GetBE16(p + 18);
  record.tcpMirrorPort = GetBE16(p + 20);
  record.udpPort = GetBE16(p + 22);
}

void DecodeAppInfoReply(const uint8_t* reply, int length, bool viaUdp, BoxRecord& record) {
  const size_t offset = PayloadOffset(viaUdp);
  uint8_t p[256];
  CopyReceived(reply, length, offset, p, sizeof p);
  record.appType = p[0];
  record.fwMajor = p[1];
  record.fwMinor = p[2];
  record.appInfoExtra = p[3];
  const AppTypeRow& type = AppTypeOf(record.appType);
  // The rest of the reply is read by the type's row; for None the bytes after offset 3 are
  // ignored.
  switch (type.appInfo) {
    case AppInfoTail::Modules:
      // Eight module pairs come from payload bytes 4..19.
      for (int i = 0; i < kMaxElements; ++i) {
        record.modules[i][0] = p[4 + 2 * i];
        record.modules[i][1] = p[5 + 2 * i];
      }
      break;
    case AppInfoTail::FixedModule:
      // Only pair 0 is set, from the type's row; the other pairs keep what the record held.
      record.modules[0][0] = type.fixedModule;
      record.modules[0][1] = 0;
      break;
    case AppInfoTail::ClearedModules:
      // Only the first four pairs are cleared; pairs 4..7 keep their values.
      for (int i = 0; i < kClearedModulePairs; ++i) record.modules[i][0] = record.modules[i][1] = 0;
      break;
    case AppInfoTail::NameAndPorts: {
      std::memset(record.deviceName, 0, sizeof record.deviceName);
      record.portCount = 0;
      if (length >= 11) {
        // A count above 16 becomes 8, and a count up to 16 is kept: 20 gives 8, 12 gives 12.
        record.portCount = p[4] > 16 ? 8 : p[4];
        // The name is cut to what the field holds (23 characters) and to the
        // bytes actually received.
        size_t n = p[5];
        size_t received = static_cast<size_t>(length) - offset;  // >= 6 here
        // Example: p[5] = 40 with 20 bytes received gives n = min(40, 23, 14) = 14.
        n = std::min({n, kDeviceNameSize - 1, received - 6});
        std::memcpy(record.deviceName, p + 6, n);
        record.deviceName[n] = '\0';
      } else if (type.shortReplyName) {
        // Used when the reply is too short to carry a name; snprintf cuts the name to 23
        // characters and terminates it.
        std::snprintf(record.deviceName, sizeof record.deviceName, "%s", type.shortReplyName);
      }
      break;
    }
    case AppInfoTail::None: break;
  }
}

void DecodeMasterInfoReply(const uint8_t* reply, int length, BoxRecord& record) {
  // Uses a fixed offset with no UDP adjustment; the bytes 5..60 that did not arrive read as 0.
  CopyReceived(reply, length, kMasterInfoOffset, record.masterInfo, kMasterInfoSize);
}

size_t PackIdentifyRequest(bool viaUdp, uint8_t code, uint8_t (&out)[kUdpFrameMin]) {
  // On UDP the request is a frame with no payload, written by PackUdpFrame.
  if (viaUdp) return PackUdpFrame(out, sizeof out, code, nullptr, 0);
  out[0] = code;
  return 1;
}

void AcceptIdentityReply(const uint8_t* reply, int length, bool viaUdp, uint32_t address,
                         BoxRecord& record) {
  record.answered = 1;
  record.viaUdp = viaUdp ? 1 : 0;
  // On TCP this flag is not cleared; it keeps whatever the record held.
  if (viaUdp) record.usePort5004 = 1;
  DecodeIdentityReply(reply, length, viaUdp, record);
  // This is the address that was asked, kept apart from ipAddress, the address the box reports.
  record.probedAddress = address;
}

}  // namespace ostrix
