#include "protocol/commands/box_table.h"

#include <array>
#include <memory>
#include <mutex>
#include <new>

#include "protocol/net/transport.h"
#include "protocol/wire/results.h"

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
    if (index < 0) return kBoxTableFull;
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
  if (!record || Cancelled(cancel)) return kBoxNotFound;
  *record = work;
  return record->answered == 1 ? kBoxFound : kBoxNotFound;
}

namespace {

// Sends one command on the identify channel: bare on TCP, framed on UDP.
void SendCommand(int s, bool viaUdp, uint32_t address, uint8_t code) {
  uint8_t request[kUdpFrameMin];
  const size_t length = PackIdentifyRequest(viaUdp, code, request);
  if (viaUdp) {
    SendUdp(s, address, DeviceUdpPort(address, true), request, length);
  } else {
    SendTcp(s, request, length);
  }
}

// The type-13 frames carry the UDP header on either channel.
void SendFramed(int s, bool viaUdp, uint32_t address, uint8_t code) {
  uint8_t frame[kUdpFrameMin];
  PackUdpFrame(frame, sizeof frame, code, nullptr, 0);
  if (viaUdp) {
    SendUdp(s, address, DeviceUdpPort(address, true), frame, sizeof frame);
  } else {
    SendTcp(s, frame, sizeof frame);
  }
}

}  // namespace

void IdentifyBox(BoxRecord& record, uint32_t address, unsigned replyTime,
                 const std::atomic<bool>* cancel) {
  record.answered = 0;
  record.appType = 0;
  const int count = static_cast<int>(replyTime);
  uint8_t buffer[kReplyBuffer];
  int received = 0;

  // TCP first; UDP when no connection could be made.
  int handle = -1;
  const bool viaUdp = !ConnectTcp(handle, kCommandPort, address, replyTime, cancel);
  if (viaUdp) {
    if (Cancelled(cancel)) return;
    OpenUdp(handle, kCommandPort, false);
  }
  const Socket s(handle);
  SendCommand(s.get(), viaUdp, address, kIdentifyRequest);
  if (!WaitReply(viaUdp, s.get(), kIdentifyReply, sizeof buffer, buffer, received, count, address,
                 cancel)) {
    return;
  }
  AcceptIdentityReply(buffer, received, viaUdp, address, record);

  SendCommand(s.get(), viaUdp, address, kAppInfoRequest);
  if (WaitReply(viaUdp, s.get(), kAppInfoReply, sizeof buffer, buffer, received, count, address,
                cancel)) {
    DecodeAppInfoReply(buffer, received, viaUdp, record);
  }

  if (!NeedsMasterInfo(record)) return;
  SendFramed(s.get(), viaUdp, address, kMasterRequestP);
  if (!PauseMs(kMasterPauseMs, cancel)) return;
  SendFramed(s.get(), viaUdp, address, kMasterRequestQ);
  // On TCP the framed reply starts with the header's first byte; it is then
  // checked whole like a datagram.
  const bool ok = viaUdp ? WaitReply(true, s.get(), kMasterInfoReply, sizeof buffer, buffer,
                                     received, count, address, cancel)
                         : WaitReply(false, s.get(), kUdpHeader[0], sizeof buffer, buffer, received,
                                     count, address, cancel) &&
                               IsUdpReply(buffer, static_cast<size_t>(received), kMasterInfoReply);
  if (ok) DecodeMasterInfoReply(buffer, received, record);
}

}  // namespace ostrix
