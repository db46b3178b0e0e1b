/*
 * Implements the socket calls whose behaviour differs between Winsock and POSIX, so callers see
 * one contract: a non-blocking TCP socket or -1, a datagram read that truncates rather than fails,
 * a receive that never waits, and poll() over sockets. On POSIX each is a thin call using
 * SOCK_NONBLOCK, MSG_DONTWAIT or poll(). On Windows the same results are built from ioctlsocket,
 * select() and the last-error code, which each failing path leaves set for LastError().
 */
#include "protocol/net/socket_platform.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace ostrix::platform {

#ifdef _WIN32

int OpenTcpNonBlocking() {
  const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return -1;
  const int handle = static_cast<int>(s);
  // The error is saved before Release and restored after it, so the caller's LastError() reports
  // the failed switch to non-blocking mode and not anything from closing the socket.
  if (!SetNonBlocking(handle)) {
    const int error = WSAGetLastError();
    Release(handle);
    WSASetLastError(error);
    return -1;
  }
  return handle;
}

long ReceiveFrom(int handle, uint8_t* buffer, size_t capacity, sockaddr_in* from,
                 SockLen* fromLength) {
  // Winsock takes an int length, so capacities above INT_MAX are clamped to keep the cast from
  // turning negative.
  const int size = static_cast<int>(std::min<size_t>(capacity, 0x7FFFFFFF));
  const int n = recvfrom(static_cast<SOCKET>(handle), reinterpret_cast<char*>(buffer), size, 0,
                         reinterpret_cast<sockaddr*>(from), fromLength);
  if (n != SOCKET_ERROR) return n;
  return WSAGetLastError() == WSAEMSGSIZE ? size : -1;  // the buffer holds its first bytes
}

long ReceiveNow(int handle, uint8_t* buffer, size_t capacity, sockaddr_in* from,
                SockLen* fromLength) {
  // No MSG_DONTWAIT: a socket left blocking is asked first whether a
  // receive would wait.
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(static_cast<SOCKET>(handle), &readable);
  timeval now{0, 0};
  // A zero timeval makes select() return at once, and Winsock ignores the first argument.
  const int ready = select(0, &readable, nullptr, nullptr, &now);
  if (ready == SOCKET_ERROR) return -1;
  // Nothing is pending, so this reports WSAEWOULDBLOCK and callers' WouldBlock() treats it as a
  // miss, as MSG_DONTWAIT would on POSIX.
  if (ready == 0) {
    WSASetLastError(WSAEWOULDBLOCK);
    return -1;
  }
  // A datagram read goes through ReceiveFrom, so an oversized datagram is truncated there too.
  if (from) return ReceiveFrom(handle, buffer, capacity, from, fromLength);
  const int size = static_cast<int>(std::min<size_t>(capacity, 0x7FFFFFFF));
  const int n = recv(static_cast<SOCKET>(handle), reinterpret_cast<char*>(buffer), size, 0);
  return n == SOCKET_ERROR ? -1 : n;
}

int Poll(PollEntry* entries, size_t count, int milliseconds) {
  // An fd_set holds FD_SETSIZE handles: more would go unwatched without a
  // word, so such a wait is refused (the callers keep within it).
  if (count > FD_SETSIZE) {
    WSASetLastError(WSAEINVAL);
    return -1;
  }
  fd_set readable, writable, failed;
  FD_ZERO(&readable);
  FD_ZERO(&writable);
  FD_ZERO(&failed);
  bool any = false;
  for (size_t i = 0; i < count && i < FD_SETSIZE; ++i) {
    const SOCKET s = static_cast<SOCKET>(entries[i].fd);
    entries[i].revents = 0;
    if (entries[i].events & kPollIn) FD_SET(s, &readable);
    // A connect that fails shows in the exception set, not as writable.
    if (entries[i].events & kPollOut) {
      FD_SET(s, &writable);
      FD_SET(s, &failed);
    }
    any = any || (entries[i].events & (kPollIn | kPollOut));
  }
  if (!any) {  // select() refuses three empty sets
    // With nothing to watch, the wait is only a sleep, and a negative (unbounded) timeout sleeps 0
    // ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(std::max(milliseconds, 0)));
    return 0;
  }
  // For example, 2500 ms becomes 2 s and 500000 µs. For a negative timeout this value goes unused,
  // and select() waits without limit.
  timeval wait{milliseconds / 1000, (milliseconds % 1000) * 1000};
  const int rc = select(0, &readable, &writable, &failed, milliseconds < 0 ? nullptr : &wait);
  // A timeout yields 0 and an error yields -1, as poll() does.
  if (rc <= 0) return rc == SOCKET_ERROR ? -1 : 0;
  int ready = 0;
  for (size_t i = 0; i < count && i < FD_SETSIZE; ++i) {
    const SOCKET s = static_cast<SOCKET>(entries[i].fd);
    if (FD_ISSET(s, &readable)) entries[i].revents |= kPollIn;
    if (FD_ISSET(s, &writable)) entries[i].revents |= kPollOut;
    // kPollFailed can only appear on entries that asked for kPollOut, since only those were put in
    // the exception set.
    if (FD_ISSET(s, &failed)) entries[i].revents |= kPollFailed;
    // This counts entries with any flag, not flags, matching poll()'s return value.
    if (entries[i].revents) ++ready;
  }
  return ready;
}

#else

int OpenTcpNonBlocking() {
  // Non-blocking and close-on-exec are set in the same call that creates the socket; the result is
  // -1 with errno set on failure.
  return socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
}

long ReceiveFrom(int handle, uint8_t* buffer, size_t capacity, sockaddr_in* from,
                 SockLen* fromLength) {
  // POSIX recvfrom already truncates a longer datagram to `capacity` and returns that count.
  return recvfrom(handle, buffer, capacity, 0, reinterpret_cast<sockaddr*>(from), fromLength);
}

long ReceiveNow(int handle, uint8_t* buffer, size_t capacity, sockaddr_in* from,
                SockLen* fromLength) {
  return from ? recvfrom(handle, buffer, capacity, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(from),
                         fromLength)
              : recv(handle, buffer, capacity, MSG_DONTWAIT);
}

int Poll(PollEntry* entries, size_t count, int milliseconds) {
  // Here PollEntry is pollfd and the kPoll* flags are poll()'s own, so the call passes straight
  // through.
  return poll(entries, count, milliseconds);
}

#endif

}  // namespace ostrix::platform
