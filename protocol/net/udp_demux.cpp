/*
 * Runs one UDP socket on a shared local port, with a receiver thread that reads each datagram and
 * queues it under its sender's address for exchanges that registered that address with Listen and
 * take replies with Await. The constructor starts the thread and waits until the bind has
 * succeeded or failed. The destructor sets the stop flag, sends one byte to the port on loopback,
 * then joins. mutex_ guards handle_, started_ and the per-peer queues, and arrived_ wakes Await. A
 * process-wide weak pointer keeps one demultiplexer on the command port while any holder lives.
 */
#include "protocol/net/udp_demux.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "protocol/net/box_exchange.h"
#include "protocol/net/socket_platform.h"
#include "protocol/net/transport.h"

namespace ostrix {

namespace {

// How long the receiver waits on the socket before it looks at its stop flag
// (a stop also wakes it at once with a datagram to itself).
constexpr int kReceiverStepMs = 20;
// How late a cancel of Await may be seen.
constexpr auto kCancelSlice = std::chrono::milliseconds(5);
// The largest datagram.
constexpr size_t kDatagramMax = 65536;
constexpr uint32_t kLoopbackHost = 0x7F000001;  // 127.0.0.1

// The weak pointer lets the demultiplexer close once its last holder drops it, and the mutex
// serializes lookup and creation.
struct SharedPort {
  std::mutex mutex;
  std::weak_ptr<UdpDemux> current;
};

SharedPort& CommandPort() {
  static SharedPort port;
  return port;
}

}  // namespace

UdpDemux::UdpDemux(uint16_t localPort) : localPort_(localPort) {
  receiver_ = std::thread([this] { Receive(); });
  std::unique_lock<std::mutex> lock(mutex_);
  // Returns only after Receive has set handle_, so open() and socket() are settled for the caller.
  ready_.wait(lock, [this] { return started_; });
}

UdpDemux::~UdpDemux() {
  {
    // The receiver closes the socket under the lock: not before this send.
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
    if (open()) {
      const uint8_t wake = 0;
      SendUdp(handle_, kLoopbackHost, localPort_, &wake, 1);
    }
  }
  receiver_.join();
}

void UdpDemux::Receive() {
  // Held until the thread returns, so code binding the port on its own socket waits until this
  // socket is closed.
  std::lock_guard<std::mutex> port(UdpPortLock());
  int handle = -1;
  const bool bound = OpenUdp(handle, localPort_, false);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    handle_ = bound ? handle : -1;
    started_ = true;
  }
  ready_.notify_all();
  if (!bound) return;
  Socket socket(handle);
  std::vector<uint8_t> buffer(kDatagramMax);
  // stop_ is atomic and read without the lock; it is checked after each wake-up or each 20 ms
  // timeout.
  while (!stop_) {
    if (!WaitReadable(handle, kReceiverStepMs)) continue;
    sockaddr_in from{};
    platform::SockLen fromLength = sizeof from;
    const long n = platform::ReceiveFrom(handle, buffer.data(), buffer.size(), &from, &fromLength);
    // An error names no sender, and an empty datagram is no reply.
    if (n <= 0 || fromLength < static_cast<platform::SockLen>(sizeof from) ||
        from.sin_family != AF_INET) {
      continue;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // Matching uses the host-order sender address only; the sender's port is not compared.
    auto it = waiting_.find(ntohl(from.sin_addr.s_addr));
    // A datagram nobody listens for is dropped, and the lock is released at the end of each pass.
    if (it == waiting_.end()) continue;
    it->second.emplace_back(buffer.begin(), buffer.begin() + n);
    arrived_.notify_all();
  }
  std::lock_guard<std::mutex> lock(mutex_);
  socket.close();  // before the port's lock goes
}

bool UdpDemux::Listen(uint32_t peer) {
  std::lock_guard<std::mutex> lock(mutex_);
  // emplace leaves an existing queue untouched and reports false for a duplicate listener.
  return waiting_.emplace(peer, std::deque<std::vector<uint8_t>>{}).second;
}

void UdpDemux::Forget(uint32_t peer) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Any datagrams still queued for the peer are discarded with it.
  waiting_.erase(peer);
}

bool UdpDemux::Await(uint32_t peer, uint8_t expectedCode, size_t capacity, uint8_t* buffer,
                     int& received, int count, const std::atomic<bool>* cancel) {
  received = 0;
  using Clock = std::chrono::steady_clock;
  // For example, count 0 allows 2 ms and count 50 allows 51 ms, measured on the steady clock.
  const auto deadline = Clock::now() + std::chrono::milliseconds((count == 0 ? 1 : count) + 1);
  std::unique_lock<std::mutex> lock(mutex_);
  auto it = waiting_.find(peer);
  // A peer with no Listen gets no reply, and nothing is waited for.
  if (it == waiting_.end()) return false;
  for (;;) {
    auto& kept = it->second;
    if (!kept.empty()) {
      const std::vector<uint8_t> datagram = std::move(kept.front());
      kept.pop_front();
      // A longer datagram is truncated to `capacity`, and the oldest queued datagram decides the
      // result, matching or not.
      const size_t n = std::min(datagram.size(), capacity);
      std::memcpy(buffer, datagram.data(), n);
      received = static_cast<int>(n);
      return ReplyMatches(true, buffer, static_cast<long>(n), expectedCode);
    }
    if (Cancelled(cancel)) return false;
    const auto now = Clock::now();
    if (now >= deadline) return false;
    // Setting the cancel flag does not notify arrived_, so with a flag the wait wakes every 5 ms
    // to check it.
    arrived_.wait_until(lock, cancel ? std::min(deadline, now + kCancelSlice) : deadline);
  }
}

std::shared_ptr<UdpDemux> SharedCommandPort() {
  SharedPort& shared = CommandPort();
  std::lock_guard<std::mutex> lock(shared.mutex);
  std::shared_ptr<UdpDemux> demux = shared.current.lock();
  if (demux) return demux;
  demux = std::make_shared<UdpDemux>(kCommandPort);
  // A demultiplexer that failed to bind is returned but not cached, so the next call tries the
  // port again.
  if (demux->open()) shared.current = demux;
  return demux;
}

std::shared_ptr<UdpDemux> DemuxServing(int handle) {
  if (handle == -1) return nullptr;
  SharedPort& shared = CommandPort();
  std::lock_guard<std::mutex> lock(shared.mutex);
  std::shared_ptr<UdpDemux> demux = shared.current.lock();
  // An expired demultiplexer, or a different socket, gives null.
  return demux && demux->socket() == handle ? demux : nullptr;
}

bool AwaitUdpReply(int socket, uint32_t peer, uint8_t expectedCode, size_t capacity,
                   uint8_t* buffer, int& received, int count) {
  if (const std::shared_ptr<UdpDemux> demux = DemuxServing(socket)) {
    return demux->Await(peer, expectedCode, capacity, buffer, received, count);
  }
  // Any other socket is read directly, with WaitReply filtering by peer.
  return WaitReply(true, socket, expectedCode, capacity, buffer, received, count, peer);
}

}  // namespace ostrix
