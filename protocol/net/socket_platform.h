// What differs between the POSIX sockets and Winsock 1.1, in one place, for
// the socket layer (transport.cpp) and the discovery loop (discovery.cpp)
// only.  Socket handles stay `int` everywhere, -1 for none: a Winsock SOCKET
// is a small kernel handle value, and INVALID_SOCKET converts to -1.
#pragma once

#ifdef _WIN32
// Winsock's fd_set is a list of handles, 64 long unless FD_SETSIZE says
// otherwise before the first Winsock header: room for the discovery loop's
// sockets (its SocketLimit keeps within it) and every wait of Poll().
#ifndef FD_SETSIZE
#define FD_SETSIZE 1024
#endif
#include <winsock.h>
#else
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#endif

#include <cstddef>
#include <cstdint>

namespace ostrix::platform {

#ifdef _WIN32

static_assert(FD_SETSIZE >= 1024, "socket_platform.h must come before any other Winsock header");

using SockLen = int;
constexpr int kShutBoth = 2;   // SD_BOTH
constexpr int kSendFlags = 0;  // a closed peer raises no signal on Windows

// Version 1.1; any other version the system offers is refused.
inline bool Start() {
  WSADATA data;
  if (WSAStartup(MAKEWORD(1, 1), &data) != 0) return false;
  if (LOBYTE(data.wVersion) != 1 || HIBYTE(data.wVersion) != 1) {
    WSACleanup();
    return false;
  }
  return true;
}
inline void Stop() { WSACleanup(); }

inline void Release(int handle) { closesocket(static_cast<SOCKET>(handle)); }
inline int LastError() { return WSAGetLastError(); }
inline bool SetNonBlocking(int handle) {
  u_long on = 1;
  return ioctlsocket(static_cast<SOCKET>(handle), FIONBIO, &on) == 0;
}
// Any valid handle fits an fd_set: it is a list, not a bit map.
inline bool Selectable(int handle) { return handle != -1; }

inline bool ConnectPending(int error) { return error == WSAEWOULDBLOCK; }
inline bool NoHandleLeft(int error) { return error == WSAEMFILE || error == WSAENOBUFS; }
inline bool Interrupted(int error) { return error == WSAEINTR; }
inline bool WouldBlock(int error) { return error == WSAEWOULDBLOCK || error == WSAEINTR; }
// recvfrom() on an unbound-peer UDP socket fails with WSAECONNRESET when an
// earlier datagram drew "port unreachable": a report, not a datagram.
inline bool UnreachableReport(int error) { return error == WSAECONNRESET; }

// Sockets one process may hold at once for the discovery loop.
inline size_t SocketBudget() { return FD_SETSIZE - 1; }  // one for the UDP socket

#else

using SockLen = socklen_t;
constexpr int kShutBoth = SHUT_RDWR;
constexpr int kSendFlags = MSG_NOSIGNAL;

inline bool Start() { return true; }  // POSIX sockets need no start-up
inline void Stop() {}

inline void Release(int handle) { close(handle); }
inline int LastError() { return errno; }
inline bool SetNonBlocking(int handle) {
  int flags = fcntl(handle, F_GETFL, 0);
  return flags >= 0 && fcntl(handle, F_SETFL, flags | O_NONBLOCK) >= 0;
}
// The waits use poll(), which takes any descriptor (select() would stop at
// FD_SETSIZE, 1024, which a process with many boxes under way can pass).
inline bool Selectable(int handle) { return handle >= 0; }

inline bool ConnectPending(int error) { return error == EINPROGRESS; }
inline bool NoHandleLeft(int error) { return error == EMFILE || error == ENFILE; }
inline bool Interrupted(int error) { return error == EINTR; }
inline bool WouldBlock(int error) {
  return error == EAGAIN || error == EWOULDBLOCK || error == EINTR;
}
inline bool UnreachableReport(int) { return false; }

// Half of the descriptors the process may open.
inline size_t SocketBudget() {
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY) {
    return files.rlim_cur / 2 > 1 ? static_cast<size_t>(files.rlim_cur / 2) : 1;
  }
  return SIZE_MAX;
}

#endif

// An IPv4 socket address (address and port in host order).
inline sockaddr_in Ipv4Address(uint32_t address, uint16_t port) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(address);
  sa.sin_port = htons(port);
  return sa;
}

// A non-blocking TCP socket (not inherited by child processes), or -1.
int OpenTcpNonBlocking();

// One recvfrom() of a datagram.  One longer than `capacity` gives its first
// `capacity` bytes on every system (Windows would call it an error).  The
// byte count, or -1 with LastError() set.
long ReceiveFrom(int handle, uint8_t* buffer, size_t capacity, sockaddr_in* from,
                 SockLen* fromLength);

// One receive that never waits, whatever the socket's mode; `from` null for
// a stream (then `fromLength` is ignored), else as ReceiveFrom.  The byte
// count, 0 on a closed peer, -1 with LastError() set.
long ReceiveNow(int handle, uint8_t* buffer, size_t capacity, sockaddr_in* from,
                SockLen* fromLength);

// poll() over sockets: POSIX poll itself, select() on Windows (at most
// FD_SETSIZE entries: the callers keep within it).
#ifdef _WIN32
struct PollEntry {
  int fd;
  short events;
  short revents;
};
constexpr short kPollIn = 0x1;
constexpr short kPollOut = 0x4;
constexpr short kPollFailed = 0x8;  // refused, reset or hung up
#else
using PollEntry = pollfd;
constexpr short kPollIn = POLLIN;
constexpr short kPollOut = POLLOUT;
constexpr short kPollFailed = POLLERR | POLLHUP;
#endif
int Poll(PollEntry* entries, size_t count, int milliseconds);

}  // namespace ostrix::platform
