#include "protocol/boot/boot_loader.h"

#include <chrono>
#include <cmath>
#include <thread>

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
                          uint8_t (&buffer)[kBootReplyBuffer], int& received,
                          const std::atomic<bool>* cancel) const {
  return WaitReply(viaUdp, handle, code, sizeof buffer, buffer, received, replyCount_, address_,
                   cancel);
}

bool BootLoaderLink::ProbeUdp(BootLoaderInfo& info, int& version,
                              const std::atomic<bool>* cancel) const {
  // A socket that cannot be bound (the port is taken) makes the probe
  // unanswered.
  int handle = -1;
  const bool open = OpenUdp(handle, kCommandPort, false);
  const Socket udp(handle);
  if (!open) return false;
  uint8_t request[kBootMaxRequest];
  uint8_t reply[kBootReplyBuffer];
  int received = 0;
  const size_t n = BuildBootRequest(true, kBootDiscoverCode, nullptr, 0, request);
  Send(udp.get(), request, n, true);
  BootLoaderInfo answer;
  if (!Wait(udp.get(), true, kBootInfoCode, reply, received, cancel) ||
      !ParseBootLoaderInfo(reply, received, true, answer))
    return false;
  info = answer;
  version = BootVersionFromRecord(answer, true);
  return version >= 1;
}

bool BootLoaderLink::ProbeTcp(BootLoaderInfo& info, int& version, bool& sendFailed,
                              const std::atomic<bool>* cancel) const {
  sendFailed = false;
  int handle = -1;
  const bool connected = ConnectTcp(handle, port_, address_, kBootConnectTime, cancel);
  const Socket tcp(handle);
  if (!connected) return false;
  uint8_t request[kBootMaxRequest];
  uint8_t reply[kBootReplyBuffer];
  int received = 0;
  const size_t n = BuildBootRequest(false, kBootDiscoverCode, nullptr, 0, request);
  if (!Send(tcp.get(), request, n, false)) {
    sendFailed = true;
    return false;
  }
  BootLoaderInfo answer;
  if (!Wait(tcp.get(), false, kBootInfoCode, reply, received, cancel) ||
      !ParseBootLoaderInfo(reply, received, false, answer))
    return false;
  info = answer;
  version = BootVersionFromRecord(answer, false);
  return true;
}

BootDiscoverResult BootLoaderLink::BootDiscover(BootLoaderInfo& info) {
  CloseTransfer();  // discovery and a transfer never share the UDP port
  info = BootLoaderInfo{};
  version_ = 0;
  transport_ = BootTransport::Tcp;
  int version = 0;
  if (ProbeUdp(info, version, nullptr)) {
    transport_ = BootTransport::Udp;
    version_ = version;
    return BootDiscoverResult::Found;
  }
  // The TCP probe decides the transport from here: a boot loader found over
  // TCP takes its transfer over TCP, even when a UDP answer came with an
  // unusable version.
  bool sendFailed = false;
  if (ProbeTcp(info, version, sendFailed, nullptr)) version_ = version;
  if (sendFailed) return BootDiscoverResult::Failed;
  return version_ >= 1 ? BootDiscoverResult::Found : BootDiscoverResult::NotFound;
}

BootDiscoverResult BootLoaderLink::BootDiscoverBoth(BootLoaderInfo& info, unsigned windowMs) {
  CloseTransfer();
  info = BootLoaderInfo{};
  version_ = 0;
  transport_ = BootTransport::Tcp;

  // The TCP probe runs on a thread of its own; its answer ends the UDP wait.
  std::atomic<bool> tcpAnswered{false}, tcpEnded{false}, cancelTcp{false};
  BootLoaderInfo tcpInfo;
  int tcpVersion = 0;
  bool tcpSendFailed = false;
  std::thread tcp([&] {
    if (ProbeTcp(tcpInfo, tcpVersion, tcpSendFailed, &cancelTcp)) tcpAnswered = true;
    tcpEnded = true;
  });
  BootLoaderInfo udpInfo;
  int udpVersion = 0;
  const bool udpAnswered = ProbeUdp(udpInfo, udpVersion, &tcpAnswered);
  if (udpAnswered) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(windowMs);
    while (!tcpEnded && std::chrono::steady_clock::now() < until) SleepMs(1);
    if (!tcpAnswered) cancelTcp = true;
  }
  tcp.join();

  if (tcpAnswered) {
    info = tcpInfo;
    version_ = tcpVersion;
  } else if (udpAnswered) {
    info = udpInfo;
    version_ = udpVersion;
    transport_ = BootTransport::Udp;
  } else if (tcpSendFailed) {
    return BootDiscoverResult::Failed;
  }
  return version_ >= 1 ? BootDiscoverResult::Found : BootDiscoverResult::NotFound;
}

bool BootLoaderLink::BootAnnounceLength(int32_t imageLength, ResendTimer* resend) {
  CloseTransfer();
  resends_ = 0;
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
  return Exchange(request, n, kBootLengthAck, resend);
}

bool BootLoaderLink::BootWriteBlock(int32_t offset, const uint8_t* block, ResendTimer* resend) {
  if (socket_.get() == -1) return false;
  uint8_t request[kBootMaxRequest];
  const size_t n =
      offset < 0 ? 0 : BuildWriteBlock(ViaUdp(), static_cast<uint32_t>(offset), block, request);
  if (n == 0) {
    CloseTransfer();
    return false;
  }
  return Exchange(request, n, kBootBlockAck, resend);
}

bool BootLoaderLink::Exchange(const uint8_t* request, size_t length, uint8_t ack,
                              ResendTimer* resend) {
  const bool viaUdp = ViaUdp();
  if (resend && viaUdp) return ExchangeResending(request, length, ack, *resend);
  // One try.  An unsent datagram simply gets no reply; a TCP send that
  // failed ends the transfer at once.
  if (!Send(socket_.get(), request, length, viaUdp) && !viaUdp) {
    CloseTransfer();
    return false;
  }
  uint8_t reply[kBootReplyBuffer];
  int received = 0;
  if (!Wait(socket_.get(), viaUdp, ack, reply, received)) {
    CloseTransfer();
    return false;
  }
  return true;
}

namespace {

double NowMs() {
  return std::chrono::duration<double, std::milli>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

// The acknowledgement carries nothing: after a resend it may answer any copy
// of the request, and a copy's acknowledgement may still be on its way when
// another has come.  Taken for the next request, such a duplicate would let
// the transfer pass over a block the box never got.  So after any resend,
// once an acknowledgement has come, the link waits out the others before
// anything else is sent: until every copy was acknowledged, or until the
// last copy's reply time has passed (a later answer is no reply).  The
// round trip of a resent request is not measured: it is not known which
// copy was answered.
bool BootLoaderLink::ExchangeResending(const uint8_t* request, size_t length, uint8_t ack,
                                       ResendTimer& resend) {
  double lastSent = 0;
  for (int copy = 0; copy <= resend.MaxResends(); ++copy) {
    if (copy > 0) ++resends_;
    lastSent = NowMs();
    Send(socket_.get(), request, length, true);  // an unsent datagram gets no reply
    if (!AwaitAck(ack, lastSent + resend.WaitMs(copy))) continue;
    if (copy == 0) {
      resend.Sample(NowMs() - lastSent);
    } else {
      Drain(ack, copy, lastSent + resend.ReplyTimeMs());
    }
    return true;
  }
  CloseTransfer();
  return false;
}

bool BootLoaderLink::AwaitAck(uint8_t ack, double deadlineMs) const {
  uint8_t reply[kBootReplyBuffer];
  for (;;) {
    const double left = deadlineMs - NowMs();
    if (left <= 0) return false;
    int received = 0;
    // WaitReply gives up at a datagram of another code; the wait goes on.
    if (WaitReply(true, socket_.get(), ack, sizeof reply, reply, received,
                  static_cast<int>(std::ceil(left)) - 1, address_))
      return true;
  }
}

void BootLoaderLink::Drain(uint8_t ack, int outstanding, double deadlineMs) const {
  while (outstanding > 0 && AwaitAck(ack, deadlineMs)) --outstanding;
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
