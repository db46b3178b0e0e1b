// Concurrent discovery: one poll loop on the calling thread drives the
// identify exchange of many addresses at once.  Each address goes through
// the steps of IdentifyBox (TCP connect, identity, application information,
// the type-13 master block; UDP on port 5004 where no connection is made),
// with the same codes, the same one-receive reply rule and the same decoders;
// only the waits overlap.  All UDP traffic goes through one socket bound to
// the local command port; a datagram is matched to its probe by sender.
#include "protocol/commands/discovery.h"

#include "protocol/net/socket_platform.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <unordered_map>

#include "protocol/net/transport.h"

namespace ostrix {

namespace {

using Clock = std::chrono::steady_clock;

// Longest sleep in the poll, so that a cancel request is seen promptly.
constexpr int kCancelCheckMs = 10;
// Datagrams taken from the UDP socket per turn of the loop at most.
constexpr int kDatagramsPerTurn = 512;

enum class Phase { Connecting, Identity, AppInfo, MasterPause, MasterInfo, Done };

struct Probe {
  uint32_t address = 0;
  Socket fd;  // the TCP connection; none on the UDP channel
  bool viaUdp = false;
  Phase phase = Phase::Connecting;
  Clock::time_point deadline;
  BoxRecord record;
  // The first datagram of the box during the master pause: the socket of
  // IdentifyBox would hold it for the 'q' wait, which reads it first.
  std::vector<uint8_t> held;
  bool hasHeld = false;
  bool pending = false;  // probed and neither answered nor given up
};

Clock::duration Millis(long ms) { return std::chrono::milliseconds(ms); }

// Probes the loop holds at once, sockets or not: within the sockets the
// process may hold (each TCP attempt holds one) and, on Windows, within what
// one select() can wait on.
size_t SocketLimit() { return std::max<size_t>(platform::SocketBudget(), 1); }

// The receive buffer asked for the one UDP socket, so that the answers of a
// whole wave wait there while the loop is busy (the system may give less).
constexpr int kUdpReceiveBuffer = 1 << 20;

class Discovery {
 public:
  Discovery(const DiscoveryOptions& options, const std::function<void(const BoxRecord&)>& onFound)
      : options_(options),
        onFound_(onFound),
        replyWait_(Millis(static_cast<long>(options.replyTime) + 1)),
        connectBudget_(Millis(static_cast<long>(options.replyTime / 10))),
        // ConnectTcp never connects with fewer than two polling steps.
        tryTcp_(options.replyTime / 10 >= 2),
        maxPending_(static_cast<size_t>(std::max(options.maxInFlight, 1))),
        socketLimit_(SocketLimit()) {}

  DiscoveryResult Run(const std::vector<uint32_t>& addresses, const std::atomic<bool>* cancel) {
    DiscoveryResult result;
    int udp = -1;
    if (options_.useUdp) result.udpAvailable = OpenUdp(udp, options_.localUdpPort, false);
    udp_ = Socket(udp);
    if (udp_.get() >= 0) {
      const int size = kUdpReceiveBuffer;
      setsockopt(udp_.get(), SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&size),
                 sizeof size);
    }
    size_t next = 0;
    for (;;) {
      if (cancel && cancel->load()) {
        result.cancelled = true;
        break;
      }
      if (!StartWave(addresses, next)) {
        result.notProbed = addresses.size() - next;
        break;
      }
      if (probes_.empty() && next == addresses.size()) break;
      Turn();
    }
    probes_.clear();
    udpProbes_.clear();
    udp_.close();
    std::sort(found_.begin(), found_.end(), [](const BoxRecord& a, const BoxRecord& b) {
      return a.probedAddress < b.probedAddress;
    });
    result.boxes = std::move(found_);
    result.peakPending = peakPending_;
    return result;
  }

 private:
  // Starts addresses while the bounds allow; false when the run cannot go
  // on: no socket is left and none of its own will close.
  bool StartWave(const std::vector<uint32_t>& addresses, size_t& next) {
    while (next < addresses.size() && pending_ < maxPending_ && probes_.size() < socketLimit_) {
      switch (StartProbe(addresses[next])) {
        case Start::kStarted: ++next; continue;
        case Start::kWaitForSocket: return true;
        case Start::kNoSocket: return false;
      }
    }
    return true;
  }

  // One wait on every socket of the run, what it brought, and the timeouts.
  void Turn() {
    pfds_.clear();
    owners_.clear();
    if (udp_.get() >= 0) {
      pfds_.push_back({udp_.get(), platform::kPollIn, 0});
      owners_.push_back(nullptr);
    }
    Clock::time_point wake = Clock::now() + Millis(kCancelCheckMs);
    for (auto& p : probes_) {
      wake = std::min(wake, p->deadline);
      short events = p->phase == Phase::Connecting    ? platform::kPollOut
                     : p->phase == Phase::MasterPause ? 0
                                                      : platform::kPollIn;
      if (p->fd.get() < 0 || events == 0) continue;
      pfds_.push_back({p->fd.get(), events, 0});
      owners_.push_back(p.get());
    }
    auto wait = std::chrono::ceil<std::chrono::milliseconds>(wake - Clock::now()).count();
    int rc =
        platform::Poll(pfds_.data(), pfds_.size(), static_cast<int>(std::max<long long>(wait, 0)));
    for (size_t i = 0; rc > 0 && i < pfds_.size(); ++i) {
      if (pfds_[i].revents == 0) continue;
      if (owners_[i] == nullptr) {
        DrainUdp();
      } else {
        OnSocket(*owners_[i], pfds_[i].revents);
      }
    }
    const Clock::time_point now = Clock::now();
    for (size_t i = 0; i < probes_.size(); ++i) {  // a timeout may not add probes
      Probe& p = *probes_[i];
      if (p.phase != Phase::Done && p.deadline <= now) OnTimeout(p);
    }
    probes_.erase(
        std::remove_if(probes_.begin(), probes_.end(),
                       [](const std::unique_ptr<Probe>& p) { return p->phase == Phase::Done; }),
        probes_.end());
  }

  enum class Start { kStarted, kWaitForSocket, kNoSocket };

  // kWaitForSocket when no descriptor is left while probes of the run hold
  // some: the address is started again once one of them is done.  kNoSocket
  // when none is left and the run holds none.
  Start StartProbe(uint32_t address) {
    auto probe = std::make_unique<Probe>();
    Probe& p = *probe;
    p.address = address;
    if (options_.startRecord) p.record = options_.startRecord(address);
    p.record.answered = 0;
    p.record.appType = 0;
    if (tryTcp_) {
      p.fd = Socket(OpenBoundTcp());
      if (p.fd.get() < 0 && platform::NoHandleLeft(platform::LastError())) {
        return probes_.empty() ? Start::kNoSocket : Start::kWaitForSocket;
      }
    }
    probes_.push_back(std::move(probe));
    p.pending = true;
    peakPending_ = std::max(peakPending_, ++pending_);
    if (p.fd.get() < 0) {
      StartUdp(p);
      return Start::kStarted;
    }
    sockaddr_in sa = platform::Ipv4Address(address, kCommandPort);
    p.phase = Phase::Connecting;
    p.deadline = Clock::now() + connectBudget_;
    if (connect(p.fd.get(), reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0) {
      OnConnected(p);
    } else if (!platform::ConnectPending(platform::LastError())) {
      StartUdp(p);  // refused at once
    }
    return Start::kStarted;
  }

  void OnConnected(Probe& p) {
    Send(p, kIdentifyRequest);
    Await(p, Phase::Identity, replyWait_);
  }

  void StartUdp(Probe& p) {
    p.fd.close();
    p.viaUdp = true;
    if (udp_.get() < 0) {  // the local port is taken: nothing can be asked
      Finish(p);
      return;
    }
    udpProbes_[p.address] = &p;
    Send(p, kIdentifyRequest);
    Await(p, Phase::Identity, replyWait_);
  }

  void Await(Probe& p, Phase phase, Clock::duration wait) {
    p.phase = phase;
    p.deadline = Clock::now() + wait;
  }

  void Send(Probe& p, uint8_t code) {
    uint8_t request[kUdpFrameMin];
    const size_t length = PackIdentifyRequest(p.viaUdp, code, request);
    SendOnChannel(p, request, length);
  }

  // The type-13 requests carry the frame header on either channel.
  void SendFramed(Probe& p, uint8_t code) {
    uint8_t frame[kUdpFrameMin];
    const size_t length = PackUdpFrame(frame, sizeof frame, code, nullptr, 0);
    SendOnChannel(p, frame, length);
  }

  void SendOnChannel(Probe& p, const uint8_t* data, size_t length) {
    if (p.viaUdp) {
      SendUdp(udp_.get(), p.address, DeviceUdpPort(p.address, true), data, length);
    } else {
      SendTcp(p.fd.get(), data, length);
    }
  }

  void OnSocket(Probe& p, short revents) {
    if (p.phase == Phase::Connecting) {
      // Seen established by this poll: connected, however late the loop
      // got to it (ConnectTcp counts polling steps, not wall time).
      if (ConnectedWithoutError(p.fd.get())) {
        OnConnected(p);
      } else if (revents & platform::kPollFailed) {
        StartUdp(p);  // refused or unreachable
      }
      return;
    }
    // One receive per readiness, as WaitReply takes a TCP reply.
    uint8_t buffer[kIdentifyReplyBuffer];
    long n = platform::ReceiveNow(p.fd.get(), buffer, sizeof buffer, nullptr, nullptr);
    if (n < 0 && platform::WouldBlock(platform::LastError())) return;
    OnReply(p, buffer, n);
  }

  void DrainUdp() {
    uint8_t buffer[kIdentifyReplyBuffer];
    for (int i = 0; i < kDatagramsPerTurn; ++i) {
      sockaddr_in from{};
      platform::SockLen fromLength = sizeof from;
      long n = platform::ReceiveNow(udp_.get(), buffer, sizeof buffer, &from, &fromLength);
      if (n < 0) {
        const int error = platform::LastError();
        // Windows reports a datagram that found no listener on the next
        // receive; POSIX reports no peer errors on an unconnected socket.
        if (platform::Interrupted(error) || platform::UnreachableReport(error)) continue;
        return;  // drained
      }
      if (fromLength < static_cast<platform::SockLen>(sizeof from) || from.sin_family != AF_INET) {
        continue;
      }
      auto it = udpProbes_.find(ntohl(from.sin_addr.s_addr));
      if (it == udpProbes_.end()) continue;  // nobody asked this sender: dropped
      Probe& p = *it->second;
      if (p.phase == Phase::MasterPause) {
        if (!p.hasHeld) {
          p.held.assign(buffer, buffer + n);
          p.hasHeld = true;
        }
        continue;
      }
      OnReply(p, buffer, n);
    }
  }

  // What one receive delivered on the probe's channel (`n` < 1: the peer
  // closed or the receive failed, which fails the wait as in WaitReply).
  void OnReply(Probe& p, const uint8_t* reply, long n) {
    const int length = static_cast<int>(n);
    switch (p.phase) {
      case Phase::Identity:
        if (!ReplyMatches(p.viaUdp, reply, n, kIdentifyReply)) {
          Finish(p);
          return;
        }
        AcceptIdentityReply(reply, length, p.viaUdp, p.address, p.record);
        Settle(p);
        if (!options_.askAppInfo) {
          Finish(p);
          return;
        }
        Send(p, kAppInfoRequest);
        Await(p, Phase::AppInfo, replyWait_);
        return;
      case Phase::AppInfo:
        if (ReplyMatches(p.viaUdp, reply, n, kAppInfoReply)) {
          DecodeAppInfoReply(reply, length, p.viaUdp, p.record);
        }
        AfterAppInfo(p);
        return;
      case Phase::MasterInfo:
        // Framed on either channel: checked whole like a datagram.
        if (ReplyMatches(true, reply, n, kMasterInfoReply)) {
          DecodeMasterInfoReply(reply, length, p.record);
        }
        Finish(p);
        return;
      default: return;
    }
  }

  void AfterAppInfo(Probe& p) {
    if (!options_.askMasterInfo || !NeedsMasterInfo(p.record)) {
      Finish(p);
      return;
    }
    SendFramed(p, kMasterRequestP);
    Await(p, Phase::MasterPause, Millis(kMasterPauseMs));
  }

  void OnTimeout(Probe& p) {
    switch (p.phase) {
      case Phase::Connecting: StartUdp(p); return;
      case Phase::AppInfo: AfterAppInfo(p); return;
      case Phase::MasterPause:
        SendFramed(p, kMasterRequestQ);
        Await(p, Phase::MasterInfo, replyWait_);
        if (p.hasHeld) {
          std::vector<uint8_t> held;
          held.swap(p.held);
          p.hasHeld = false;
          OnReply(p, held.data(), static_cast<long>(held.size()));
        }
        return;
      default:  // no reply within the reply time
        Finish(p);
        return;
    }
  }

  // The address has answered, or is given up: it no longer counts against
  // the bound.
  void Settle(Probe& p) {
    if (!p.pending) return;
    p.pending = false;
    --pending_;
  }

  void Finish(Probe& p) {
    Settle(p);
    p.fd.close();
    if (p.viaUdp) udpProbes_.erase(p.address);
    p.phase = Phase::Done;
    if (p.record.answered != 1) return;
    found_.push_back(p.record);
    if (onFound_) onFound_(p.record);
  }

  const DiscoveryOptions& options_;
  const std::function<void(const BoxRecord&)>& onFound_;
  const Clock::duration replyWait_;
  const Clock::duration connectBudget_;
  const bool tryTcp_;
  const size_t maxPending_;
  const size_t socketLimit_;  // read once a run: a system call
  size_t pending_ = 0;
  size_t peakPending_ = 0;
  std::vector<platform::PollEntry> pfds_;
  std::vector<Probe*> owners_;
  Socket udp_;
  std::vector<std::unique_ptr<Probe>> probes_;
  std::unordered_map<uint32_t, Probe*> udpProbes_;
  std::vector<BoxRecord> found_;
};

}  // namespace

DiscoveryResult DiscoverBoxes(uint32_t first, uint32_t last, const DiscoveryOptions& options,
                              const std::function<void(const BoxRecord&)>& onFound,
                              const std::atomic<bool>* cancel) {
  if (first > last) return {};
  std::vector<uint32_t> addresses;
  addresses.reserve(static_cast<size_t>(last - first) + 1);
  for (uint64_t a = first; a <= last; ++a) addresses.push_back(static_cast<uint32_t>(a));
  return Discovery(options, onFound).Run(addresses, cancel);
}

DiscoveryResult DiscoverBoxes(const std::vector<uint32_t>& addresses,
                              const DiscoveryOptions& options,
                              const std::function<void(const BoxRecord&)>& onFound,
                              const std::atomic<bool>* cancel) {
  return Discovery(options, onFound).Run(addresses, cancel);
}

DiscoveryResult DiscoverAddresses(const std::vector<uint32_t>& addresses,
                                  const DiscoveryOptions& options,
                                  const std::function<void(const BoxRecord&)>& onFound,
                                  const std::atomic<bool>* cancel) {
  if (addresses.empty()) return {};
  return Discovery(options, onFound).Run(addresses, cancel);
}

}  // namespace ostrix
