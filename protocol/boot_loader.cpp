#include "protocol/boot_loader.h"

namespace ostrix {

BootLoaderLink::BootLoaderLink(uint32_t address, uint16_t port) : address_(address), port_(port) {}

void BootLoaderLink::SetTiming(int replyCount, unsigned startPauseMs) {
  replyCount_ = replyCount;
  startPauseMs_ = startPauseMs;
}

void BootLoaderLink::CloseTransfer() { socket_.close(); }

// A send counts only when every byte went: a block cut short would leave
// the boot loader out of step with the offsets that follow.
bool BootLoaderLink::Send(int handle, const uint8_t* data, size_t length, bool viaUdp) const {
  if (handle == -1 || length == 0) return false;
  const long sent =
      viaUdp ? SendUdp(handle, address_, port_, data, length) : SendTcp(handle, data, length);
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
  {
    int handle = -1;
    const bool open = OpenUdp(handle, kCommandPort, false);
    const Socket udp(handle);
    if (open) {
      const size_t n = BuildBootRequest(true, kBootDiscoverCode, nullptr, 0, request);
      Send(udp.get(), request, n, true);
      BootLoaderInfo answer;
      if (Wait(udp.get(), true, kBootInfoCode, reply, received) &&
          ParseBootLoaderInfo(reply, received, true, answer)) {
        info = answer;
        transport_ = BootTransport::Udp;
        version_ = BootVersionFromRecord(answer, true);
      }
    }
  }

  if (version_ == 0) {
    // The TCP probe decides the transport from here: a boot loader found
    // over TCP takes its transfer over TCP, even when a UDP answer came with
    // an unusable version.
    transport_ = BootTransport::Tcp;
    int handle = -1;
    const bool connected = ConnectTcp(handle, port_, address_, kBootConnectTime);
    const Socket tcp(handle);
    if (connected) {
      const size_t n = BuildBootRequest(false, kBootDiscoverCode, nullptr, 0, request);
      if (!Send(tcp.get(), request, n, false)) return BootDiscoverResult::Failed;
      BootLoaderInfo answer;
      if (Wait(tcp.get(), false, kBootInfoCode, reply, received) &&
          ParseBootLoaderInfo(reply, received, false, answer)) {
        info = answer;
        version_ = BootVersionFromRecord(answer, false);
      }
    }
  }
  return version_ >= 1 ? BootDiscoverResult::Found : BootDiscoverResult::NotFound;
}

bool BootLoaderLink::BootAnnounceLength(int32_t imageLength) {
  CloseTransfer();
  const bool viaUdp = ViaUdp();
  int handle = -1;
  const bool open = viaUdp ? OpenUdp(handle, kCommandPort, false)
                           : ConnectTcp(handle, port_, address_, kBootConnectTime);
  socket_ = Socket(handle);
  if (!open) {
    CloseTransfer();
    return false;
  }
  uint8_t request[kBootMaxRequest];
  const size_t n = BuildAnnounceLength(viaUdp, static_cast<uint32_t>(imageLength), request);
  Send(socket_.get(), request, n, viaUdp);  // an unsent request simply gets no reply
  uint8_t reply[kBootReplyBuffer];
  int received = 0;
  if (!Wait(socket_.get(), viaUdp, kBootLengthAck, reply, received)) {
    CloseTransfer();
    return false;
  }
  return true;
}

bool BootLoaderLink::BootWriteBlock(int32_t offset, const uint8_t* block) {
  if (socket_.get() == -1) return false;
  const bool viaUdp = ViaUdp();
  uint8_t request[kBootMaxRequest];
  const size_t n =
      offset < 0 ? 0 : BuildWriteBlock(viaUdp, static_cast<uint32_t>(offset), block, request);
  if (n == 0) {
    CloseTransfer();
    return false;
  }
  if (!Send(socket_.get(), request, n, viaUdp) && !viaUdp) {
    CloseTransfer();
    return false;
  }
  uint8_t reply[kBootReplyBuffer];
  int received = 0;
  if (!Wait(socket_.get(), viaUdp, kBootBlockAck, reply, received)) {
    CloseTransfer();
    return false;
  }
  return true;
}

bool BootLoaderLink::BootStartFirmware() {
  const bool viaUdp = ViaUdp();
  uint8_t request[kBootMaxRequest];
  const size_t n = BuildBootRequest(viaUdp, kBootStartCode, nullptr, 0, request);
  const bool sent = Send(socket_.get(), request, n, viaUdp);
  SleepMs(startPauseMs_);
  return viaUdp ? true : sent;
}

}  // namespace ostrix
