// Raw loopback clients for the emulator's tests: plain sockets, no part of
// the program's own protocol code.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/bytes.h"

namespace ostrix::test {

inline sockaddr_in Addr(uint32_t a, uint16_t port) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(a);
  sa.sin_port = htons(port);
  return sa;
}

inline bool Readable(int fd, int ms) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, ms) == 1;
}

class Tcp {
 public:
  // Connects to address:port; `ok()` tells whether it worked.
  Tcp(uint32_t address, uint16_t port) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa = Addr(address, port);
    if (connect(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
      close(fd_);
      fd_ = -1;
    }
  }
  ~Tcp() {
    if (fd_ >= 0) close(fd_);
  }
  bool ok() const { return fd_ >= 0; }
  void Send(const Bytes& b) { (void)!send(fd_, b.data(), b.size(), MSG_NOSIGNAL); }
  // One receive within `ms`: empty on time-out.  `closed` is set when the
  // box closed the connection.
  Bytes Recv(int ms = 500, bool* closed = nullptr) {
    if (closed) *closed = false;
    if (!Readable(fd_, ms)) return {};
    uint8_t buf[512];
    ssize_t n = recv(fd_, buf, sizeof buf, 0);
    if (n <= 0) {
      if (closed) *closed = true;
      return {};
    }
    return Bytes(buf, buf + n);
  }
  Bytes Ask(const Bytes& b, int ms = 500) {
    Send(b);
    return Recv(ms);
  }

 private:
  int fd_ = -1;
};

class Udp {
 public:
  Udp() {
    fd_ = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in sa = Addr(ostrix::test::Loopback(1), 0);  // an ephemeral port of 127.0.0.1
    (void)!bind(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
  }
  ~Udp() { close(fd_); }
  void SendTo(uint32_t address, uint16_t port, const Bytes& b) {
    sockaddr_in sa = Addr(address, port);
    (void)!sendto(fd_, b.data(), b.size(), 0, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
  }
  // One datagram within `ms` (empty on time-out) and where it came from.
  Bytes Recv(int ms = 500, uint32_t* from = nullptr, uint16_t* fromPort = nullptr) {
    if (!Readable(fd_, ms)) return {};
    uint8_t buf[512];
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    ssize_t n = recvfrom(fd_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&sa), &len);
    if (n < 0) return {};
    if (from) *from = ntohl(sa.sin_addr.s_addr);
    if (fromPort) *fromPort = ntohs(sa.sin_port);
    return Bytes(buf, buf + n);
  }
  Bytes Ask(uint32_t address, uint16_t port, const Bytes& b, int ms = 500) {
    SendTo(address, port, b);
    return Recv(ms);
  }
  uint16_t LocalPort() const {
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&sa), &len);
    return ntohs(sa.sin_port);
  }

 private:
  int fd_ = -1;
};

}  // namespace ostrix::test
