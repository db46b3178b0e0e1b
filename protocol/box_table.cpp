#include "protocol/box_table.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include "protocol/transport.h"
#include "protocol/wire.h"

namespace ostrix {

namespace {

std::mutex g_lock;
std::array<std::unique_ptr<BoxRecord>, kBoxTableSize> g_records;
// Probes that chose a record and have not published it yet, and the
// address they probe.  Guarded by g_lock.
std::array<int, kBoxTableSize> g_reservations{};
std::array<uint32_t, kBoxTableSize> g_reservedFor{};

// ProbeBox's choice, under the lock: the highest record in use for the
// address, else one another probe of the address holds, else the lowest
// free record nobody holds; -1 when there is none.
int ChooseRecord(uint32_t address) {
  int index = -1;
  for (int i = 0; i < kBoxTableSize; ++i) {
    const BoxRecord* r = g_records[i].get();
    if (r && r->answered == 1 && r->probedAddress == address) index = i;  // highest wins
  }
  for (int i = 0; i < kBoxTableSize && index < 0; ++i) {
    if (g_records[i] && g_reservations[i] > 0 && g_reservedFor[i] == address) index = i;
  }
  for (int i = 0; i < kBoxTableSize && index < 0; ++i) {
    if (g_records[i] && g_records[i]->answered == 0 && g_reservations[i] == 0) index = i;
  }
  return index;
}

constexpr size_t kReplyBuffer = kIdentifyReplyBuffer;
constexpr size_t kIdentityPayload = 24;
constexpr size_t kMasterInfoOffset = 5;
// The module pairs a type with AppInfoTail::ClearedModules reads as 0.
constexpr int kClearedModulePairs = 4;

// Copies `want` bytes of the reply from `offset` into `out`; bytes that were
// not received read as 0.
void CopyReceived(const uint8_t* reply, int length, size_t offset, uint8_t* out, size_t want) {
  std::memset(out, 0, want);
  if (length <= 0 || static_cast<size_t>(length) <= offset) return;
  size_t available = std::min(want, static_cast<size_t>(length) - offset);
  std::memcpy(out, reply + offset, available);
}

size_t PayloadOffset(bool viaUdp) { return viaUdp ? kUdpHeaderSize + 1 : 1; }

}  // namespace

bool BoxTableCreate() {
  std::lock_guard<std::mutex> guard(g_lock);
  bool failed = false;
  g_reservations.fill(0);
  for (auto& record : g_records) {
    record.reset(new (std::nothrow) BoxRecord());
    if (!record) failed = true;  // that slot stays absent and is skipped
  }
  return failed;
}

void BoxTableDestroy() {
  std::lock_guard<std::mutex> guard(g_lock);
  for (auto& record : g_records) record.reset();
}

bool BoxTableGet(int index, BoxRecord& out) {
  if (index < 0 || index >= kBoxTableSize) return false;
  std::lock_guard<std::mutex> guard(g_lock);
  if (!g_records[index]) return false;
  out = *g_records[index];
  return true;
}

bool BoxTableSet(int index, const BoxRecord& record) {
  if (index < 0 || index >= kBoxTableSize) return false;
  std::lock_guard<std::mutex> guard(g_lock);
  if (!g_records[index]) return false;
  *g_records[index] = record;
  return true;
}

int ProbeBox(uint32_t address, unsigned replyTime, const std::atomic<bool>* cancel) {
  int index = -1;
  BoxRecord work;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    index = ChooseRecord(address);
    if (index < 0) return -1;
    ++g_reservations[index];
    g_reservedFor[index] = address;
    work = *g_records[index];
  }
  // Identify into a private copy so the window never sees a half-written
  // record, then publish it whole.
  IdentifyBox(work, address, replyTime, cancel);
  std::lock_guard<std::mutex> guard(g_lock);
  if (g_reservations[index] > 0) --g_reservations[index];
  BoxRecord* record = g_records[index].get();
  if (!record || Cancelled(cancel)) return 0;
  *record = work;
  return record->answered == 1 ? 1 : 0;
}

void DecodeIdentityReply(const uint8_t* reply, int length, bool viaUdp, BoxRecord& record) {
  uint8_t p[kIdentityPayload];
  CopyReceived(reply, length, PayloadOffset(viaUdp), p, sizeof p);
  std::memcpy(record.mac, p, 6);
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
  switch (type.appInfo) {
    case AppInfoTail::Modules:
      for (int i = 0; i < kMaxElements; ++i) {
        record.modules[i][0] = p[4 + 2 * i];
        record.modules[i][1] = p[5 + 2 * i];
      }
      break;
    case AppInfoTail::FixedModule:
      record.modules[0][0] = type.fixedModule;
      record.modules[0][1] = 0;
      break;
    case AppInfoTail::ClearedModules:
      for (int i = 0; i < kClearedModulePairs; ++i) record.modules[i][0] = record.modules[i][1] = 0;
      break;
    case AppInfoTail::NameAndPorts: {
      std::memset(record.deviceName, 0, sizeof record.deviceName);
      record.portCount = 0;
      if (length >= 11) {
        record.portCount = p[4] > 16 ? 8 : p[4];
        // The name is cut to what the field holds (23 characters) and to the
        // bytes actually received.
        size_t n = p[5];
        size_t received = static_cast<size_t>(length) - offset;  // >= 6 here
        n = std::min({n, kDeviceNameSize - 1, received - 6});
        std::memcpy(record.deviceName, p + 6, n);
        record.deviceName[n] = '\0';
      } else if (type.shortReplyName) {
        std::snprintf(record.deviceName, sizeof record.deviceName, "%s", type.shortReplyName);
      }
      break;
    }
    case AppInfoTail::None:
      break;
  }
}

void DecodeMasterInfoReply(const uint8_t* reply, int length, BoxRecord& record) {
  CopyReceived(reply, length, kMasterInfoOffset, record.masterInfo, kMasterInfoSize);
}

size_t PackIdentifyRequest(bool viaUdp, uint8_t code, uint8_t (&out)[kUdpFrameMin]) {
  if (viaUdp) return PackUdpFrame(out, sizeof out, code, nullptr, 0);
  out[0] = code;
  return 1;
}

void AcceptIdentityReply(const uint8_t* reply, int length, bool viaUdp, uint32_t address,
                         BoxRecord& record) {
  record.answered = 1;
  record.viaUdp = viaUdp ? 1 : 0;
  if (viaUdp) record.usePort5004 = 1;
  DecodeIdentityReply(reply, length, viaUdp, record);
  record.probedAddress = address;
}

// Sends one command on the identify channel: bare on TCP, framed on UDP.
static void SendCommand(int s, bool viaUdp, uint32_t address, uint8_t code) {
  uint8_t request[kUdpFrameMin];
  const size_t length = PackIdentifyRequest(viaUdp, code, request);
  if (viaUdp) {
    SendUdp(s, address, DeviceUdpPort(address, true), request, length);
  } else {
    SendTcp(s, request, length);
  }
}

// The type-13 frames carry the UDP header on either channel.
static void SendFramed(int s, bool viaUdp, uint32_t address, uint8_t code) {
  uint8_t frame[5];
  PackUdpFrame(frame, sizeof frame, code, nullptr, 0);
  if (viaUdp) {
    SendUdp(s, address, DeviceUdpPort(address, true), frame, sizeof frame);
  } else {
    SendTcp(s, frame, sizeof frame);
  }
}

void IdentifyBox(BoxRecord& record, uint32_t address, unsigned replyTime,
                 const std::atomic<bool>* cancel) {
  record.answered = 0;
  record.appType = 0;
  const int count = static_cast<int>(replyTime);
  uint8_t buffer[kReplyBuffer];
  int received = 0;
  int s = -1;
  bool viaUdp = false;

  if (ConnectTcp(s, kCommandPort, address, replyTime, cancel)) {
    SendCommand(s, false, address, kIdentifyRequest);
    if (!WaitReply(false, s, kIdentifyReply, sizeof buffer, buffer, received, count, address,
                   cancel)) {
      CloseSocket(s);
      return;
    }
  } else {
    if (Cancelled(cancel)) return;
    viaUdp = true;
    OpenUdp(s, kCommandPort, false);
    SendCommand(s, true, address, kIdentifyRequest);
    if (!WaitReply(true, s, kIdentifyReply, sizeof buffer, buffer, received, count, address,
                   cancel)) {
      CloseSocket(s);
      return;
    }
  }
  AcceptIdentityReply(buffer, received, viaUdp, address, record);

  SendCommand(s, viaUdp, address, kAppInfoRequest);
  if (WaitReply(viaUdp, s, kAppInfoReply, sizeof buffer, buffer, received, count, address,
                cancel)) {
    DecodeAppInfoReply(buffer, received, viaUdp, record);
  }

  if (NeedsMasterInfo(record)) {
    SendFramed(s, viaUdp, address, kMasterRequestP);
    if (!PauseMs(kMasterPauseMs, cancel)) {
      CloseSocket(s);
      return;
    }
    SendFramed(s, viaUdp, address, kMasterRequestQ);
    // On TCP the framed reply starts with the header's first byte; it is
    // then checked whole like a datagram.
    bool ok = viaUdp
                  ? WaitReply(true, s, kMasterInfoReply, sizeof buffer, buffer, received, count,
                              address, cancel)
                  : WaitReply(false, s, kUdpHeader[0], sizeof buffer, buffer, received, count,
                              address, cancel) &&
                        IsUdpReply(buffer, static_cast<size_t>(received), kMasterInfoReply);
    if (ok) DecodeMasterInfoReply(buffer, received, record);
  }
  CloseSocket(s);
}

}  // namespace ostrix
