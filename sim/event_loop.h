// The emulator's sockets and its one thread: the endpoints it listens on,
// the TCP connections it accepted, a small timer queue for late replies,
// and the poll loop that reads them all.  It knows nothing of boxes: every
// request goes to a Sink, which answers through Deliver.
//
// One mutex, owned by the caller, guards the loop's state and the sink's.
// The sink is called with it held; every call below except Start and Stop
// expects it held.  Sockets are closed only by the loop thread while it runs
// (or by Stop after the join).
#pragma once

#include <netinet/in.h>
#include <poll.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "sim/box_emulator.h"
#include "sim/faults.h"

namespace ostrix::sim {

using Clock = std::chrono::steady_clock;

// A socket to listen on: a box's or the boot loader's, TCP or UDP.
struct EndpointSetup {
  bool boot = false;
  bool tcp = false;
  uint32_t address = 0;
  uint16_t port = 0;
};

// Where a request arrived from and what it was sent to.
struct Origin {
  Transport transport = Transport::Tcp;
  bool boot = false;     // to one of the boot loader's sockets
  uint32_t address = 0;  // the address it was sent to
  uint16_t localPort = 0;
  uint32_t peer = 0;
  uint16_t peerPort = 0;
};

// Where a reply goes: a TCP connection or a UDP peer via one of our sockets.
struct Target {
  bool tcp = false;
  uint64_t connId = 0;
  int udpFd = -1;
  sockaddr_in to{};
};

class EventLoop {
 public:
  class Sink {
   public:
    // How many of the `n` bytes at the head of a TCP stream make the next
    // request; 0 while it is still coming.
    virtual size_t NextRequest(const Origin& from, const uint8_t* p, size_t n) = 0;
    // One request: a datagram or a piece of a TCP stream.
    virtual void OnRequest(const Origin& from, const Target& to, const uint8_t* p, size_t n) = 0;
    // True when a box or the boot loader serves `address`.
    virtual bool Serves(uint32_t address) const = 0;

   protected:
    ~Sink() = default;
  };

  EventLoop(std::mutex& mu, Sink& sink);
  ~EventLoop();  // stops and closes every socket
  EventLoop(const EventLoop&) = delete;
  EventLoop& operator=(const EventLoop&) = delete;

  // Binds every socket of `setups` at once, or none: false when one fails.
  bool Open(const std::vector<EndpointSetup>& setups);
  // Closes the boot loader's sockets so that new ones may take the port.
  // While the loop runs it closes them itself, and this waits for that with
  // the lock released.
  void DropBootEndpoints(std::unique_lock<std::mutex>& lock);

  // Both take the lock and are idempotent.  Start binds again what Stop
  // closed; false when some socket could not be bound.
  bool Start();
  void Stop();

  // Sends what a fault made of a reply, now or on the timer queue.
  void Deliver(const Target& to, Delivery delivery);
  // Makes the loop poll again (new sockets, new timers).
  void Wake();

 private:
  struct Endpoint {
    EndpointSetup setup;
    int fd = -1;
    bool retired = false;  // to be closed and dropped by the loop thread
  };
  struct Conn {
    int fd = -1;
    uint64_t id = 0;
    Origin origin;
    std::vector<uint8_t> pending;  // the start of a request still coming
  };
  struct Outgoing {
    Clock::time_point due;
    Target target;
    bool fromOther = false;
    std::vector<uint8_t> bytes;
  };
  struct Slot;

  void Loop();
  void DropRetired();
  int Collect(std::vector<pollfd>& pfds, std::vector<Slot>& slots);
  void OnReadable(const Slot& slot, int fd);
  void OnUdp(const Endpoint& e);
  void OnAccept(const Endpoint& e);
  void OnConn(uint64_t id);
  void CloseConn(uint64_t id);
  Conn* FindConn(uint64_t id);
  int OtherSocket();
  void SendNow(const Target& t, const std::vector<uint8_t>& bytes, bool fromOther);
  void Schedule(int ms, const Target& t, std::vector<uint8_t> bytes, bool fromOther);
  void RunDueTimers();
  int PollTimeoutMs() const;

  std::mutex& mu_;
  Sink& sink_;
  std::vector<Endpoint> endpoints_;
  std::vector<Conn> conns_;
  std::vector<Outgoing> timers_;
  uint64_t nextConnId_ = 1;
  int otherFd_ = -1;  // the socket of replies from another sender, made on first use
  int wakeFd_ = -1;
  std::thread thread_;
  std::atomic<bool> stopping_{false};
  bool running_ = false;
};

}  // namespace ostrix::sim
