// Socket layer of the box protocol: bounded TCP connect, the UDP command
// socket, readiness waits and reply matching.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

// The frame, the ports and the address text, for callers of the socket layer.
#include "protocol/wire/address_text.h"
#include "protocol/wire/frame_codec.h"

namespace ostrix {

bool StartSocketLayer();
void StopSocketLayer();

// Shuts the socket down both ways, closes it and sets the handle to -1.
void CloseSocket(int& handle);

// Owns one socket handle (-1 for none) and closes it with CloseSocket when
// it goes.  Protocol functions take the handle: pass get().
class Socket {
 public:
  Socket() = default;
  explicit Socket(int handle) : handle_(handle) {}
  Socket(Socket&& other) noexcept : handle_(other.release()) {}
  Socket& operator=(Socket&& other) noexcept {
    if (this != &other) {
      CloseSocket(handle_);
      handle_ = other.release();
    }
    return *this;
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  ~Socket() { CloseSocket(handle_); }

  int get() const { return handle_; }
  // Gives the handle up without closing it.
  int release() {
    const int handle = handle_;
    handle_ = -1;
    return handle;
  }
  // Closes the handle now (as the destructor would).
  void close() { CloseSocket(handle_); }

 private:
  int handle_ = -1;
};

// Connects within replyTime/10 polling steps of 1 ms; leaves a connected,
// non-blocking socket in `handle`, or -1.  `cancel`, when given, is looked at
// on every step: once it reads true the attempt fails at once.
bool ConnectTcp(int& handle, uint16_t port, uint32_t address, unsigned replyTime,
                const std::atomic<bool>* cancel = nullptr);

// Opens a UDP socket, bound to `localPort` (0: any port) on the chosen local
// interface's address, or on any address under Automatic
// (protocol/net/local_interface.h).  ConnectTcp's socket is bound there too.
bool OpenUdp(int& handle, uint16_t localPort, bool reuseAddress);

// A non-blocking TCP socket bound to the chosen local interface (port 0),
// for a connect of the caller's own, or -1.
int OpenBoundTcp();

bool WaitReadable(int handle, int milliseconds);

// Waits up to count+1 steps of 1 ms for one reply.  UDP replies are only
// taken from `peer` (the host-order address the request went to); other
// senders are dropped and the wait goes on.  Over TCP `peer` is ignored.
// `cancel`, as for ConnectTcp, ends the wait without a reply.
bool WaitReply(bool viaUdp, int handle, uint8_t expectedCode, size_t capacity, uint8_t* buffer,
               int& received, int count, uint32_t peer, const std::atomic<bool>* cancel = nullptr);

// True when a socket whose connect was started has a peer and no pending
// error (ConnectTcp's test once the socket reads as writable).
bool ConnectedWithoutError(int handle);

// One send() that never raises SIGPIPE; returns the byte count or -1.
long SendTcp(int handle, const uint8_t* data, size_t length);
// One sendto() of a datagram to address:port (host order); byte count or -1.
long SendUdp(int handle, uint32_t address, uint16_t port, const uint8_t* data, size_t length);

// One recv() into `buffer`; the byte count, 0 on a closed peer, -1 on error.
long Receive(int handle, uint8_t* buffer, size_t capacity);

// Millisecond pause.
void SleepMs(unsigned milliseconds);
// The same pause, cut short once `cancel` (when given) reads true; false
// when it was.
bool PauseMs(unsigned milliseconds, const std::atomic<bool>* cancel);
// True when `cancel` is given and set.
inline bool Cancelled(const std::atomic<bool>* cancel) { return cancel && cancel->load(); }

}  // namespace ostrix
