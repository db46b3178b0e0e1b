#include "protocol/net/transport.h"

#include "protocol/net/local_interface.h"
#include "protocol/net/socket_platform.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace ostrix {

bool StartSocketLayer() { return platform::Start(); }

void StopSocketLayer() { platform::Stop(); }

void CloseSocket(int& handle) {
  if (handle == -1) return;
  shutdown(handle, platform::kShutBoth);
  platform::Release(handle);
  handle = -1;
}

void SleepMs(unsigned milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

bool PauseMs(unsigned milliseconds, const std::atomic<bool>* cancel) {
  constexpr unsigned kSlice = 5;  // how late a cancel may be seen
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    if (Cancelled(cancel)) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return true;
    SleepMs(std::min<unsigned>(kSlice, static_cast<unsigned>(left.count())));
  }
}

namespace {

// A socket of the type whose handle the waits can take, bound as the local
// interface choice says (BindLocal) to `localPort`, or -1.  Every socket of
// the protocol layer is made here or by OpenBoundTcp.
int OpenSocket(int type, int protocol, uint16_t localPort = 0, bool reuseAddress = false) {
  int handle = static_cast<int>(socket(AF_INET, type, protocol));
  if (handle == -1) return -1;
  if (!platform::Selectable(handle)) {
    platform::Release(handle);
    return -1;
  }
  if (reuseAddress) {
    int on = 1;
    if (setsockopt(handle, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&on),
                   sizeof on) != 0) {
      platform::Release(handle);
      return -1;
    }
  }
  if (!BindLocal(handle, localPort)) {
    CloseSocket(handle);
    return -1;
  }
  return handle;
}

// A zero-time check that the connection is established: writable, no
// pending error, and a peer (a refusal that connect() reported at once
// leaves no pending error behind).
bool ConnectionEstablished(int handle) {
  platform::PollEntry entry{handle, platform::kPollOut, 0};
  if (platform::Poll(&entry, 1, 0) <= 0) return false;
  return ConnectedWithoutError(handle);
}

}  // namespace

bool ConnectedWithoutError(int handle) {
  int error = 0;
  platform::SockLen len = sizeof error;
  if (getsockopt(handle, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &len) != 0) {
    return false;
  }
  if (error != 0) return false;
  // A refused connect reports its error once (or already in connect()), and
  // the socket then reads as writable with no error: only a socket with a
  // peer is connected.
  sockaddr_in peer{};
  platform::SockLen peerLen = sizeof peer;
  return getpeername(handle, reinterpret_cast<sockaddr*>(&peer), &peerLen) == 0;
}

bool ConnectTcp(int& handle, uint16_t port, uint32_t address, unsigned replyTime,
                const std::atomic<bool>* cancel) {
  const unsigned steps = replyTime / 10;
  handle = OpenSocket(SOCK_STREAM, IPPROTO_TCP);
  if (handle == -1) return false;
  if (!platform::SetNonBlocking(handle)) {
    CloseSocket(handle);
    return false;
  }
  sockaddr_in sa = platform::Ipv4Address(address, port);
  (void)connect(handle, reinterpret_cast<sockaddr*>(&sa), sizeof sa);

  unsigned counter = 0;
  bool connected = false;
  for (;;) {
    bool established = ConnectionEstablished(handle);
    SleepMs(1);
    if (established) connected = true;
    ++counter;
    if (counter >= steps || Cancelled(cancel)) {
      CloseSocket(handle);
      return false;
    }
    if (connected) return true;
  }
}

bool OpenUdp(int& handle, uint16_t localPort, bool reuseAddress) {
  handle = OpenSocket(SOCK_DGRAM, IPPROTO_UDP, localPort, reuseAddress);
  return handle != -1;
}

int OpenBoundTcp() {
  const int handle = platform::OpenTcpNonBlocking();
  if (handle == -1 || BindLocal(handle, 0)) return handle;
  platform::Release(handle);
  return -1;
}

bool WaitReadable(int handle, int milliseconds) {
  if (!platform::Selectable(handle)) return false;
  platform::PollEntry entry{handle, platform::kPollIn, 0};
  return platform::Poll(&entry, 1, milliseconds) > 0;
}

bool WaitReply(bool viaUdp, int handle, uint8_t expectedCode, size_t capacity, uint8_t* buffer,
               int& received, int count, uint32_t peer, const std::atomic<bool>* cancel) {
  received = 0;
  int remaining = count == 0 ? 1 : count;
  for (;;) {
    if (WaitReadable(handle, 1)) {
      if (viaUdp) {
        sockaddr_in from{};
        platform::SockLen fromLen = sizeof from;
        long n = platform::ReceiveFrom(handle, buffer, capacity, &from, &fromLen);
        // A datagram from anyone but the box the request went to is not a
        // reply: drop it and keep waiting.  So is a report that an earlier
        // datagram found no listener (Windows only).
        bool fromPeer = n < 0
                            ? !platform::UnreachableReport(platform::LastError())
                            : fromLen >= static_cast<platform::SockLen>(sizeof from) &&
                                  from.sin_family == AF_INET && ntohl(from.sin_addr.s_addr) == peer;
        if (fromPeer) {
          received = static_cast<int>(n);
          if (ReplyMatches(true, buffer, n, expectedCode)) return true;
        }
      } else {
        long n = recv(handle, reinterpret_cast<char*>(buffer), capacity, 0);
        received = static_cast<int>(n);
        if (ReplyMatches(false, buffer, n, expectedCode)) return true;
      }
    }
    if (received != 0) return false;
    if (remaining-- <= 0 || Cancelled(cancel)) return false;
  }
}

long SendTcp(int handle, const uint8_t* data, size_t length) {
  if (handle < 0) return -1;
  return send(handle, reinterpret_cast<const char*>(data), length, platform::kSendFlags);
}

long SendUdp(int handle, uint32_t address, uint16_t port, const uint8_t* data, size_t length) {
  if (handle < 0) return -1;
  sockaddr_in sa = platform::Ipv4Address(address, port);
  return sendto(handle, reinterpret_cast<const char*>(data), length, platform::kSendFlags,
                reinterpret_cast<sockaddr*>(&sa), sizeof sa);
}

long Receive(int handle, uint8_t* buffer, size_t capacity) {
  if (handle < 0) return -1;
  return recv(handle, reinterpret_cast<char*>(buffer), capacity, 0);
}

}  // namespace ostrix
