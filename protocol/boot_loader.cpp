#include "protocol/boot_loader.h"

#include <algorithm>
#include <cstring>

#include "protocol/wire.h"

namespace ostrix {

bool ParseBootLoaderInfo(const uint8_t* reply, int length, bool viaUdp, BootLoaderInfo& info) {
  info = BootLoaderInfo{};
  if (reply == nullptr || length <= 0) return false;
  const size_t n = static_cast<size_t>(length);
  const uint8_t* record = reply;
  size_t recordLength = n;
  if (viaUdp) {
    if (!IsUdpReply(reply, n, kBootInfoCode)) return false;
    record += kUdpHeaderSize;
    recordLength -= kUdpHeaderSize;
  } else if (reply[0] != kBootInfoCode) {
    return false;
  }
  info.recordLength = static_cast<int>(recordLength);
  std::memcpy(info.record, record, std::min(recordLength, sizeof info.record));
  return true;
}

int BootVersionFromRecord(const BootLoaderInfo& info, bool viaUdp) {
  const int major = info.recordLength >= 2 ? info.BootMajor() : -1;
  if (major >= 2 && major <= 5) return major;
  return viaUdp ? 0 : 1;
}

size_t BuildBootRequest(bool viaUdp, uint8_t code, const uint8_t* payload, size_t payloadLength,
                        uint8_t (&out)[kBootMaxRequest]) {
  if (viaUdp) return PackUdpFrame(out, sizeof out, code, payload, payloadLength);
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
  if (block == nullptr) return 0;
  uint8_t payload[4 + kBootBlockSize];
  PutBE32(payload, offset);
  std::memcpy(payload + 4, block, kBootBlockSize);
  return BuildBootRequest(viaUdp, kBootBlockCode, payload, sizeof payload, out);
}

BootLoaderLink::BootLoaderLink(uint32_t address, uint16_t port) : address_(address), port_(port) {}

BootLoaderLink::~BootLoaderLink() { CloseTransfer(); }

void BootLoaderLink::SetTiming(int replyCount, unsigned startPauseMs) {
  replyCount_ = replyCount;
  startPauseMs_ = startPauseMs;
}

void BootLoaderLink::CloseTransfer() { CloseSocket(socket_); }

// A send counts only when every byte went: a block cut short would leave
// the boot loader out of step with the offsets that follow.
bool BootLoaderLink::Send(int handle, const uint8_t* data, size_t length, bool viaUdp) const {
  if (handle == -1 || length == 0) return false;
  const long sent = viaUdp ? SendUdp(handle, address_, port_, data, length)
                           : SendTcp(handle, data, length);
  return sent == static_cast<long>(length);
}

bool BootLoaderLink::Wait(int handle, bool viaUdp, uint8_t code,
                          uint8_t (&buffer)[kBootReplyBuffer], int& received) const {
  return WaitReply(viaUdp, handle, code, sizeof buffer, buffer, received, replyCount_, address_);
}

BootDiscoverResult BootLoaderLink::BootDiscover(BootLoaderInfo& info) {
  CloseTransfer();  // discovery and a transfer never share the UDP port
  info = BootLoaderInfo{};
  version_ = 0;
  transport_ = BootTransport::Tcp;
  uint8_t request[kBootMaxRequest];
  uint8_t reply[kBootReplyBuffer];
  int received = 0;

  // UDP probe.  A socket that cannot be bound (the port is taken) makes the
  // probe unanswered.
  int s = -1;
  if (OpenUdp(s, kCommandPort, false)) {
    const size_t n = BuildBootRequest(true, kBootDiscoverCode, nullptr, 0, request);
    Send(s, request, n, true);
    BootLoaderInfo answer;
    if (Wait(s, true, kBootInfoCode, reply, received) &&
        ParseBootLoaderInfo(reply, received, true, answer)) {
      info = answer;
      transport_ = BootTransport::Udp;
      version_ = BootVersionFromRecord(answer, true);
    }
  }
  CloseSocket(s);

  if (version_ == 0) {
    // The TCP probe decides the transport from here: a boot loader found
    // over TCP takes its transfer over TCP, even when a UDP answer came with
    // an unusable version.
    transport_ = BootTransport::Tcp;
    if (ConnectTcp(s, port_, address_, kBootConnectTime)) {
      const size_t n = BuildBootRequest(false, kBootDiscoverCode, nullptr, 0, request);
      if (!Send(s, request, n, false)) {
        CloseSocket(s);
        return BootDiscoverResult::Failed;
      }
      BootLoaderInfo answer;
      if (Wait(s, false, kBootInfoCode, reply, received) &&
          ParseBootLoaderInfo(reply, received, false, answer)) {
        info = answer;
        version_ = BootVersionFromRecord(answer, false);
      }
      CloseSocket(s);
    }
  }
  return version_ >= 1 ? BootDiscoverResult::Found : BootDiscoverResult::NotFound;
}

bool BootLoaderLink::BootAnnounceLength(int32_t imageLength) {
  CloseTransfer();
  const bool viaUdp = ViaUdp();
  const bool open = viaUdp ? OpenUdp(socket_, kCommandPort, false)
                           : ConnectTcp(socket_, port_, address_, kBootConnectTime);
  if (!open) {
    CloseTransfer();
    return false;
  }
  uint8_t request[kBootMaxRequest];
  const size_t n = BuildAnnounceLength(viaUdp, static_cast<uint32_t>(imageLength), request);
  Send(socket_, request, n, viaUdp);  // an unsent request simply gets no reply
  uint8_t reply[kBootReplyBuffer];
  int received = 0;
  if (!Wait(socket_, viaUdp, kBootLengthAck, reply, received)) {
    CloseTransfer();
    return false;
  }
  return true;
}

bool BootLoaderLink::BootWriteBlock(int32_t offset, const uint8_t* block) {
  if (socket_ == -1) return false;
  const bool viaUdp = ViaUdp();
  uint8_t request[kBootMaxRequest];
  const size_t n = offset < 0 ? 0 : BuildWriteBlock(viaUdp, static_cast<uint32_t>(offset), block, request);
  if (n == 0) {
    CloseTransfer();
    return false;
  }
  if (!Send(socket_, request, n, viaUdp) && !viaUdp) {
    CloseTransfer();
    return false;
  }
  uint8_t reply[kBootReplyBuffer];
  int received = 0;
  if (!Wait(socket_, viaUdp, kBootBlockAck, reply, received)) {
    CloseTransfer();
    return false;
  }
  return true;
}

bool BootLoaderLink::BootStartFirmware() {
  const bool viaUdp = ViaUdp();
  uint8_t request[kBootMaxRequest];
  const size_t n = BuildBootRequest(viaUdp, kBootStartCode, nullptr, 0, request);
  const bool sent = Send(socket_, request, n, viaUdp);
  SleepMs(startPauseMs_);
  return viaUdp ? true : sent;
}

}  // namespace ostrix
