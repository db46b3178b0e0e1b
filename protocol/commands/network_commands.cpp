#include "protocol/commands/network_commands.h"

#include "protocol/net/transport.h"
#include "protocol/wire/codes.h"
#include "protocol/wire/results.h"

namespace ostrix {

namespace {

constexpr size_t kReplyBuffer = 256;

// The channel to the box in `s`; false when it could not be opened.
bool OpenChannel(Socket& s, bool viaUdp, uint32_t box, unsigned replyTime) {
  int handle = -1;
  const bool open = viaUdp ? OpenUdp(handle, kCommandPort, false)
                           : ConnectTcp(handle, kCommandPort, box, replyTime);
  s = Socket(handle);
  return open;
}

// Sends `code` and `payload` (bare on TCP, framed on UDP) and waits for the
// acknowledgement.
bool Exchange(int s, bool viaUdp, bool port5004, uint32_t box, unsigned replyTime,
              const uint8_t* request, size_t length) {
  if (viaUdp) {
    uint8_t frame[kUdpHeaderSize + kNetworkRequestSize];
    size_t n = PackUdpFrame(frame, sizeof frame, request[0], request + 1, length - 1);
    SendUdp(s, box, DeviceUdpPort(box, port5004), frame, n);
  } else {
    SendTcp(s, request, length);
  }
  uint8_t buffer[kReplyBuffer];
  int received = 0;
  return WaitReply(viaUdp, s, kAckCode, sizeof buffer, buffer, received,
                   static_cast<int>(replyTime), box) &&
         received >= 1;
}

// A UDP socket that could not be opened is not looked at: the send and the
// wait then fail on the closed handle.
bool Restart(bool viaUdp, bool port5004, uint32_t box, unsigned replyTime) {
  Socket s;
  if (!OpenChannel(s, viaUdp, box, replyTime) && !viaUdp) return false;
  const uint8_t request = kRestartCode;
  return Exchange(s.get(), viaUdp, port5004, box, replyTime, &request, 1);
}

}  // namespace

int WriteNetworkParameters(bool viaUdp, bool port5004, bool restartAfter, uint32_t boxAddress,
                           unsigned replyTime, const uint8_t ipAddress[4],
                           const uint8_t subnetMask[4], const uint8_t gatewayAddress[4],
                           uint16_t tcpPort, uint16_t udpPort, uint16_t tcpMirrorPort) {
  uint8_t request[kNetworkRequestSize];
  PackNetworkParameters(request, ipAddress, subnetMask, gatewayAddress, tcpPort, udpPort,
                        tcpMirrorPort);
  {
    // Closed before the restart opens a channel of its own.
    Socket s;
    if (!OpenChannel(s, viaUdp, boxAddress, replyTime)) return kParametersNotAcknowledged;
    if (!Exchange(s.get(), viaUdp, port5004, boxAddress, replyTime, request, sizeof request)) {
      return kParametersNotAcknowledged;
    }
  }
  if (!restartAfter) return kOk;
  return Restart(viaUdp, port5004, boxAddress, replyTime) ? kOk : kRestartNotAcknowledged;
}

bool RestartBox(bool viaUdp, bool port5004, uint32_t boxAddress, unsigned replyTime) {
  return Restart(viaUdp, port5004, boxAddress, replyTime);
}

}  // namespace ostrix
