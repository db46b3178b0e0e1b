// The link to a box started in boot-loader mode: discovery over UDP then
// TCP, the length announcement, one 256-byte block per call and the start
// of the new firmware.  Request building and reply decoding are small pure
// functions; the link only moves their bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "protocol/boot_codec.h"
#include "protocol/codes.h"
#include "protocol/transport.h"

namespace ostrix {

// Where a boot loader answers, whatever the box's own network settings.
constexpr uint32_t kBootLoaderAddress = 0xC0A800FD;  // 192.168.0.253
// Count given to every reply wait, and the TCP connect time in ms.
constexpr int kBootReplyCount = 1000;
constexpr unsigned kBootConnectTime = 1000;

constexpr size_t kBootReplyBuffer = 256;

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
  // Opens the transfer socket and announces the exact image length.  On
  // failure the socket is closed again.
  bool BootAnnounceLength(int32_t imageLength);
  // Sends the 256 bytes at `block` as the block at byte `offset`; true when
  // acknowledged.  Any failure closes the transfer socket.
  bool BootWriteBlock(int32_t offset, const uint8_t* block);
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

  // The reply count and the pause after the start command; 1000 and 500
  // in the program, shorter in tests.
  void SetTiming(int replyCount, unsigned startPauseMs);

 private:
  bool Send(int handle, const uint8_t* data, size_t length, bool viaUdp) const;
  bool Wait(int handle, bool viaUdp, uint8_t code, uint8_t (&buffer)[kBootReplyBuffer],
            int& received) const;

  uint32_t address_;
  uint16_t port_;
  BootTransport transport_ = BootTransport::Tcp;
  Socket socket_;  // the transfer socket
  int version_ = 0;
  int replyCount_ = kBootReplyCount;
  unsigned startPauseMs_ = 500;
};

}  // namespace ostrix
