// One local UDP port shared by every exchange that runs at the same time: one
// socket, one receiver thread that reads each datagram and hands it to the
// exchange waiting on its sender's address.  A datagram from an address
// nobody waits on is dropped, as an exchange on a socket of its own drops it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace ostrix {

class UdpDemux {
 public:
  // Binds `localPort` (any address) and starts the receiver.  The receiver
  // holds UdpPortLock() (protocol/net/box_exchange.h) for as long as it runs, so
  // that code that binds the port on a socket of its own waits for it.
  explicit UdpDemux(uint16_t localPort);
  ~UdpDemux();
  UdpDemux(const UdpDemux&) = delete;
  UdpDemux& operator=(const UdpDemux&) = delete;

  // False when the port could not be bound.
  bool open() const { return handle_ != -1; }
  // The shared socket, for sending; never read it but through Await.
  int socket() const { return handle_; }

  // From Listen until Forget, datagrams from `peer` (host order) are kept for
  // Await, oldest first.  False when someone already listens on `peer`.
  bool Listen(uint32_t peer);
  void Forget(uint32_t peer);

  // WaitReply's rule (protocol/net/transport.h) on the datagrams kept for `peer`:
  // up to count+1 ms for one; the first non-empty one decides, true when it is
  // a reply with `expectedCode`.  `received` is its length (at most
  // `capacity`), 0 when none came.
  bool Await(uint32_t peer, uint8_t expectedCode, size_t capacity, uint8_t* buffer, int& received,
             int count, const std::atomic<bool>* cancel = nullptr);

 private:
  void Receive();

  int handle_ = -1;
  uint16_t localPort_;
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::condition_variable ready_;
  bool started_ = false;
  std::atomic<bool> stop_{false};
  std::map<uint32_t, std::deque<std::vector<uint8_t>>> waiting_;
  std::thread receiver_;
};

// The process's demultiplexer on the command port (61166) while at least one
// holder of the returned pointer exists; the next call after the last one
// went opens the port again.  Its open() is false when the port is taken.
std::shared_ptr<UdpDemux> SharedCommandPort();

// The demultiplexer whose socket is `handle`, when `handle` is the shared
// command port's socket; else null.
std::shared_ptr<UdpDemux> DemuxServing(int handle);

// WaitReply (protocol/net/transport.h) for a datagram from `peer` on `socket`;
// through the shared port's receiver when `socket` is its socket (the
// exchange listens on `peer` then).
bool AwaitUdpReply(int socket, uint32_t peer, uint8_t expectedCode, size_t capacity,
                   uint8_t* buffer, int& received, int count);

}  // namespace ostrix
