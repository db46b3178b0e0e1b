// The link to a box started in boot-loader mode: discovery over UDP then
// TCP (or over both at once), the length announcement, one 256-byte block
// per call and the start of the new firmware.  Request building and reply decoding are small pure
// functions; the link only moves their bytes.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "protocol/boot/boot_loader_resend.h"
#include "protocol/net/transport.h"
#include "protocol/wire/boot_codec.h"
#include "protocol/wire/codes.h"

namespace ostrix {

// Where a boot loader answers, whatever the box's own network settings.
constexpr uint32_t kBootLoaderAddress = 0xC0A800FD;  // 192.168.0.253
// Count given to every reply wait, and the TCP connect time in ms.
constexpr int kBootReplyCount = 1000;
constexpr unsigned kBootConnectTime = 1000;
// Pause after the start command, in ms.
constexpr unsigned kBootStartPauseMs = 500;

constexpr size_t kBootReplyBuffer = 256;
// After a usable UDP answer, how long a discovery over both transports at
// once still waits for the TCP one, in ms.
constexpr unsigned kBootBothWindowMs = 50;

enum class BootTransport { Udp, Tcp };

enum class BootDiscoverResult { Found, NotFound, Failed };

class BootLoaderLink {
 public:
  // The link always binds local UDP port 61166; `address`:`port` is where
  // the boot loader answers over both transports.
  explicit BootLoaderLink(uint32_t address = kBootLoaderAddress, uint16_t port = kCommandPort);
  BootLoaderLink(const BootLoaderLink&) = delete;
  BootLoaderLink& operator=(const BootLoaderLink&) = delete;

  // UDP probe, then TCP when UDP gave no usable version.  `info` gets the
  // record of the probe that answered last.  Failed: the TCP send failed.
  BootDiscoverResult BootDiscover(BootLoaderInfo& info);
  // Both probes at the same time, the first usable answer taken: a TCP
  // answer at once, a UDP answer once the TCP probe has ended or
  // `windowMs` passed without a TCP answer (TCP cannot lose an
  // acknowledgement, so it is preferred when both answer).  Failed: the TCP
  // send failed and UDP gave no usable answer.
  BootDiscoverResult BootDiscoverBoth(BootLoaderInfo& info, unsigned windowMs = kBootBothWindowMs);
  // Opens the transfer socket and announces the exact image length.  On
  // failure the socket is closed again.  With `resend` over UDP the
  // announcement is resent by its rule (see boot_loader_resend.h);
  // otherwise it goes once.
  bool BootAnnounceLength(int32_t imageLength, ResendTimer* resend = nullptr);
  // Sends the 256 bytes at `block` as the block at byte `offset`; true when
  // acknowledged.  Any failure closes the transfer socket.  `resend` as for
  // the announcement.
  bool BootWriteBlock(int32_t offset, const uint8_t* block, ResendTimer* resend = nullptr);
  // Sends the start command and pauses 500 ms; the socket stays open for
  // the caller to close.  Over TCP the result says whether the send went;
  // over UDP it is always true.
  bool BootStartFirmware();
  void CloseTransfer();

  bool TransferOpen() const { return socket_.get() != -1; }
  BootTransport Transport() const { return transport_; }
  bool ViaUdp() const { return transport_ == BootTransport::Udp; }
  int Version() const { return version_; }
  bool CanUpload() const { return BootVersionCanUpload(version_); }
  uint32_t Address() const { return address_; }
  uint16_t Port() const { return port_; }
  // Copies resent since the last length announcement began.
  int Resends() const { return resends_; }
  // How long a reply may take, in ms (the reply count, 1 ms per step).
  double ReplyTimeMs() const { return replyCount_; }

  // The reply count and the pause after the start command; 1000 and 500
  // in the program, shorter in tests.
  void SetTiming(int replyCount, unsigned startPauseMs);

 private:
  bool Send(int handle, const uint8_t* data, size_t length, bool viaUdp) const;
  bool Wait(int handle, bool viaUdp, uint8_t code, uint8_t (&buffer)[kBootReplyBuffer],
            int& received, const std::atomic<bool>* cancel = nullptr) const;
  // One probe each; true for an answer that names a usable boot loader.
  // TCP: `sendFailed` set when the request could not be sent.
  bool ProbeUdp(BootLoaderInfo& info, int& version, const std::atomic<bool>* cancel) const;
  bool ProbeTcp(BootLoaderInfo& info, int& version, bool& sendFailed,
                const std::atomic<bool>* cancel) const;
  // The request on the open transfer socket until `ack` comes: once, or by
  // the resend rule when `resend` is given and the link is over UDP.
  bool Exchange(const uint8_t* request, size_t length, uint8_t ack, ResendTimer* resend);
  bool ExchangeResending(const uint8_t* request, size_t length, uint8_t ack, ResendTimer& resend);
  // Waits until `deadline` (steady clock, in ms) for `ack`; other
  // datagrams are passed over.  True when it came.
  bool AwaitAck(uint8_t ack, double deadlineMs) const;
  // Takes in up to `outstanding` further copies of `ack` until `deadline`.
  void Drain(uint8_t ack, int outstanding, double deadlineMs) const;

  uint32_t address_;
  uint16_t port_;
  BootTransport transport_ = BootTransport::Tcp;
  Socket socket_;  // the transfer socket
  int version_ = 0;
  int resends_ = 0;
  int replyCount_ = kBootReplyCount;
  unsigned startPauseMs_ = kBootStartPauseMs;
};

}  // namespace ostrix
