// The box emulator: one thread polls every socket of every emulated box and
// of the boot loader, answers from the per-box state and runs a small timer
// queue for delayed replies.  All state sits behind one mutex; sockets are
// only closed by the loop thread while it runs (or by Stop after the join).
#include "sim/box_emulator.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <sstream>
#include <thread>

#include "protocol/wire.h"
#include "sim/boot_loader.h"
#include "sim/box_model.h"
#include "sim/faults.h"
#include "sim/text.h"

namespace ostrix::sim {

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint16_t kCommandPort = 61166;

uint16_t LegacyUdpPort(uint32_t address) {
  return static_cast<uint16_t>(3991 + 4 * (address & 0xFF));
}

sockaddr_in SockAddr(uint32_t address, uint16_t port) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(address);
  sa.sin_port = htons(port);
  return sa;
}

// A non-blocking socket bound to address:port (listening for TCP), or -1.
int BindSocket(bool tcp, uint32_t address, uint16_t port) {
  int fd = socket(AF_INET, (tcp ? SOCK_STREAM : SOCK_DGRAM) | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (tcp) {
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  }
  sockaddr_in sa = SockAddr(address, port);
  if (bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || (tcp && listen(fd, 16) != 0)) {
    close(fd);
    return -1;
  }
  return fd;
}


enum class EndpointKind { BoxUdp, BoxTcp, BootUdp, BootTcp };

struct Endpoint {
  EndpointKind kind;
  uint32_t address;
  uint16_t port;
  int fd = -1;
  bool retired = false;  // to be closed and dropped by the loop thread
  bool IsTcp() const { return kind == EndpointKind::BoxTcp || kind == EndpointKind::BootTcp; }
  bool IsBoot() const { return kind == EndpointKind::BootUdp || kind == EndpointKind::BootTcp; }
};

struct Conn {
  int fd = -1;
  uint64_t id = 0;
  bool boot = false;
  uint32_t address = 0;
  uint16_t localPort = 0;
  uint32_t peer = 0;
  uint16_t peerPort = 0;
  std::vector<uint8_t> pending;  // boot loader: a block not yet complete
};

// Where a reply goes: a TCP connection or a UDP peer via one of our sockets.
struct Target {
  bool tcp = false;
  uint64_t connId = 0;
  int udpFd = -1;
  sockaddr_in to{};
};

struct Outgoing {
  Clock::time_point due;
  Target target;
  bool fromOther = false;
  std::vector<uint8_t> bytes;
};

}  // namespace

struct Emulator::Impl {
  std::mutex mu;
  std::condition_variable requestsChanged;
  std::map<uint32_t, BoxState> boxes;
  bool hasBoot = false;
  BootLoaderConfig bootConfig;
  BootLoaderState bootState;
  std::vector<Request> requests;

  std::vector<Endpoint> endpoints;
  std::vector<Conn> conns;
  std::vector<Outgoing> timers;
  uint64_t nextConnId = 1;
  int otherFd = -1;  // the OtherSender socket, made on first use

  int wakeFd = -1;
  std::thread thread;
  std::atomic<bool> stopping{false};
  bool running = false;
  Clock::time_point epoch = Clock::now();

  Impl() { wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC); }
  ~Impl() {
    if (wakeFd >= 0) close(wakeFd);
  }

  void Wake() {
    uint64_t one = 1;
    if (wakeFd >= 0) (void)!write(wakeFd, &one, sizeof one);
  }

  // --- sockets ------------------------------------------------------------

  // Opens the sockets a box needs; false (nothing kept) when one fails.
  bool OpenBoxEndpoints(const BoxState& box, std::vector<Endpoint>& out) {
    std::vector<Endpoint> made;
    auto add = [&](EndpointKind kind, uint16_t port) {
      Endpoint e{kind, box.address, port};
      e.fd = BindSocket(kind == EndpointKind::BoxTcp, box.address, port);
      made.push_back(e);
      return e.fd >= 0;
    };
    bool ok = true;
    if (box.tcp) ok = add(EndpointKind::BoxTcp, kCommandPort) && ok;
    if (ok && box.udp5004) ok = add(EndpointKind::BoxUdp, 5004) && ok;
    if (ok && box.udpLegacy) ok = add(EndpointKind::BoxUdp, LegacyUdpPort(box.address)) && ok;
    if (!ok) {
      for (auto& e : made)
        if (e.fd >= 0) close(e.fd);
      return false;
    }
    out.insert(out.end(), made.begin(), made.end());
    return true;
  }

  bool OpenBootEndpoints(const BootLoaderConfig& c, std::vector<Endpoint>& out) {
    std::vector<Endpoint> made;
    bool ok = true;
    if (c.udp) {
      Endpoint e{EndpointKind::BootUdp, c.address, c.port};
      e.fd = BindSocket(false, c.address, c.port);
      ok = e.fd >= 0;
      made.push_back(e);
    }
    if (ok && c.tcp) {
      Endpoint e{EndpointKind::BootTcp, c.address, c.port};
      e.fd = BindSocket(true, c.address, c.port);
      ok = e.fd >= 0;
      made.push_back(e);
    }
    if (!ok) {
      for (auto& e : made)
        if (e.fd >= 0) close(e.fd);
      return false;
    }
    out.insert(out.end(), made.begin(), made.end());
    return true;
  }

  void CloseConn(uint64_t id) {
    for (auto it = conns.begin(); it != conns.end(); ++it) {
      if (it->id == id) {
        shutdown(it->fd, SHUT_RDWR);
        close(it->fd);
        conns.erase(it);
        return;
      }
    }
  }

  Conn* FindConn(uint64_t id) {
    for (auto& c : conns)
      if (c.id == id) return &c;
    return nullptr;
  }

  // A socket on a loopback address that is neither a box nor the boot loader.
  int OtherSocket() {
    if (otherFd >= 0) return otherFd;
    for (uint32_t last = 254; last > 1; --last) {
      uint32_t a = MakeAddress(127, 0, 0, last);
      if (boxes.count(a) || (hasBoot && bootConfig.address == a)) continue;
      otherFd = BindSocket(false, a, 0);
      if (otherFd >= 0) break;
    }
    return otherFd;
  }

  // --- sending ------------------------------------------------------------

  void SendNow(const Target& t, const std::vector<uint8_t>& bytes, bool fromOther) {
    if (t.tcp) {
      Conn* c = FindConn(t.connId);
      if (c && !bytes.empty()) (void)!send(c->fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      return;
    }
    int fd = fromOther ? OtherSocket() : t.udpFd;
    if (fd < 0) return;
    (void)!sendto(fd, bytes.data(), bytes.size(), MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&t.to),
                  sizeof t.to);
  }

  void Schedule(int ms, const Target& t, std::vector<uint8_t> bytes, bool fromOther = false) {
    timers.push_back({Clock::now() + std::chrono::milliseconds(std::max(ms, 0)), t, fromOther, std::move(bytes)});
    Wake();
  }

  // Carries out what a fault made of a reply.
  void Deliver(const Target& t, Delivery d) {
    if (d.close) CloseConn(t.connId);
    for (Send& s : d.sends) {
      if (s.delayMs < 0)
        SendNow(t, s.bytes, s.fromOther);
      else
        Schedule(s.delayMs, t, std::move(s.bytes), s.fromOther);
    }
  }

  void RunDueTimers() {
    auto now = Clock::now();
    std::vector<Outgoing> due;
    for (auto it = timers.begin(); it != timers.end();) {
      if (it->due <= now) {
        due.push_back(std::move(*it));
        it = timers.erase(it);
      } else {
        ++it;
      }
    }
    std::stable_sort(due.begin(), due.end(), [](const Outgoing& a, const Outgoing& b) { return a.due < b.due; });
    for (auto& o : due) SendNow(o.target, o.bytes, o.fromOther);
  }

  int PollTimeoutMs() const {
    if (timers.empty()) return 1000;
    auto next = std::min_element(timers.begin(), timers.end(),
                                 [](const Outgoing& a, const Outgoing& b) { return a.due < b.due; })->due;
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(ms + 1, 0, 1000));
  }

  // --- recording ----------------------------------------------------------

  void Record(Transport tr, uint32_t box, uint16_t port, uint32_t from, uint16_t fromPort, const uint8_t* data,
              size_t n) {
    Request r;
    r.transport = tr;
    r.box = box;
    r.localPort = port;
    r.from = from;
    r.fromPort = fromPort;
    r.bytes.assign(data, data + n);
    requests.push_back(std::move(r));
    requestsChanged.notify_all();
  }

  uint64_t ElapsedMs() const {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - epoch).count());
  }

  // One request as received (framed or bare) to a box or the boot loader.
  void HandleRequest(bool boot, uint32_t address, const Target& t, const uint8_t* data, size_t n) {
    bool framed = IsFramed(data, n);
    if (!t.tcp && !framed) return;  // a datagram without the header: ignored
    const uint8_t* q = framed ? data + 4 : data;
    size_t len = framed ? n - 4 : n;
    if (len == 0) return;

    std::vector<uint8_t> reply;
    Fault fault;
    if (boot) {
      if (!hasBoot) return;
      reply = BootReply(bootConfig, bootState, q, len);
      fault = FaultFor(bootConfig.faults, q[0]);
    } else {
      auto it = boxes.find(address);
      if (it == boxes.end() || it->second.silent) return;
      reply = BoxReply(it->second, Ask{q, len, framed, ElapsedMs()});
      fault = FaultFor(it->second.faults, q[0]);
    }
    if (framed && !reply.empty()) reply.insert(reply.begin(), kHeader, kHeader + 4);
    Deliver(t, PlanDelivery(std::move(reply), framed ? 4 : 0, fault, t.tcp));
  }

  // --- the loop -----------------------------------------------------------

  void OnUdp(const Endpoint& e) {
    uint8_t buf[2048];
    for (;;) {
      sockaddr_in from{};
      socklen_t fl = sizeof from;
      ssize_t n = recvfrom(e.fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &fl);
      if (n < 0) return;
      std::lock_guard<std::mutex> lock(mu);
      Record(Transport::Udp, e.address, e.port, ntohl(from.sin_addr.s_addr), ntohs(from.sin_port), buf,
             static_cast<size_t>(n));
      Target t;
      t.udpFd = e.fd;
      t.to = from;
      HandleRequest(e.IsBoot(), e.address, t, buf, static_cast<size_t>(n));
    }
  }

  void OnAccept(const Endpoint& e) {
    for (;;) {
      sockaddr_in from{};
      socklen_t fl = sizeof from;
      int fd = accept4(e.fd, reinterpret_cast<sockaddr*>(&from), &fl, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd < 0) return;
      std::lock_guard<std::mutex> lock(mu);
      Conn c;
      c.fd = fd;
      c.id = nextConnId++;
      c.boot = e.IsBoot();
      c.address = e.address;
      c.localPort = e.port;
      c.peer = ntohl(from.sin_addr.s_addr);
      c.peerPort = ntohs(from.sin_port);
      conns.push_back(std::move(c));
    }
  }

  void OnConn(uint64_t id) {
    std::lock_guard<std::mutex> lock(mu);
    Conn* c = FindConn(id);
    if (!c) return;  // closed earlier in this round
    uint8_t buf[4096];
    ssize_t n = recv(c->fd, buf, sizeof buf, 0);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
    if (n <= 0) {
      CloseConn(id);
      return;
    }
    Target t;
    t.tcp = true;
    t.connId = id;
    if (!c->boot) {
      // Requests that follow each other without waiting for an answer (the
      // parameter writes) may share a receive: split it by their lengths.
      size_t at = 0, total = static_cast<size_t>(n);
      while (c && at < total) {
        auto box = boxes.find(c->address);
        size_t take = box == boxes.end() ? total - at : RequestLength(box->second, buf + at, total - at);
        Record(Transport::Tcp, c->address, c->localPort, c->peer, c->peerPort, buf + at, take);
        HandleRequest(false, c->address, t, buf + at, take);
        at += take;
        c = FindConn(id);  // a fault may have closed it
      }
      return;
    }
    // Boot loader: a block (0x22) is taken by its length, whatever the
    // receives; anything else is one request per receive.
    c->pending.insert(c->pending.end(), buf, buf + n);
    while (c && !c->pending.empty()) {
      size_t take = BootRequestLength(c->pending.data(), c->pending.size());
      if (take == 0) break;
      std::vector<uint8_t> msg(c->pending.begin(), c->pending.begin() + static_cast<long>(take));
      c->pending.erase(c->pending.begin(), c->pending.begin() + static_cast<long>(take));
      Record(Transport::Tcp, c->address, c->localPort, c->peer, c->peerPort, msg.data(), msg.size());
      HandleRequest(true, c->address, t, msg.data(), msg.size());
      c = FindConn(id);  // a fault may have closed it
    }
  }

  void Loop() {
    enum { kWake, kEndpoint, kConn };
    struct Slot {
      int what;
      size_t index;
      uint64_t id;
    };
    std::vector<pollfd> pfds;
    std::vector<Slot> slots;
    while (!stopping.load()) {
      int timeout;
      pfds.clear();
      slots.clear();
      {
        std::lock_guard<std::mutex> lock(mu);
        // Retired endpoints (a replaced boot loader) are closed here, by the
        // only thread that polls them.
        for (auto it = endpoints.begin(); it != endpoints.end();) {
          if (it->retired) {
            int fd = it->fd;
            timers.erase(std::remove_if(timers.begin(), timers.end(),
                                        [fd](const Outgoing& o) { return !o.target.tcp && o.target.udpFd == fd; }),
                         timers.end());
            if (fd >= 0) close(fd);
            it = endpoints.erase(it);
          } else {
            ++it;
          }
        }
        pfds.push_back({wakeFd, POLLIN, 0});
        slots.push_back({kWake, 0, 0});
        for (size_t i = 0; i < endpoints.size(); ++i) {
          if (endpoints[i].fd < 0) continue;
          pfds.push_back({endpoints[i].fd, POLLIN, 0});
          slots.push_back({kEndpoint, i, 0});
        }
        for (const Conn& c : conns) {
          pfds.push_back({c.fd, POLLIN, 0});
          slots.push_back({kConn, 0, c.id});
        }
        timeout = PollTimeoutMs();
      }
      int rc = poll(pfds.data(), pfds.size(), timeout);
      if (rc < 0 && errno != EINTR) break;
      for (size_t i = 0; rc > 0 && i < pfds.size(); ++i) {
        if (!pfds[i].revents) continue;
        const Slot& s = slots[i];
        if (s.what == kWake) {
          uint64_t v;
          (void)!read(wakeFd, &v, sizeof v);
        } else if (s.what == kEndpoint) {
          Endpoint e;
          {
            std::lock_guard<std::mutex> lock(mu);
            if (s.index >= endpoints.size() || endpoints[s.index].fd != pfds[i].fd || endpoints[s.index].retired)
              continue;
            e = endpoints[s.index];
          }
          if (e.IsTcp())
            OnAccept(e);
          else
            OnUdp(e);
        } else {
          OnConn(s.id);
        }
      }
      std::lock_guard<std::mutex> lock(mu);
      RunDueTimers();
    }
  }
};

Emulator::Emulator() : impl_(std::make_unique<Impl>()) {}

Emulator::~Emulator() {
  Stop();
  for (auto& e : impl_->endpoints)
    if (e.fd >= 0) close(e.fd);
}

bool Emulator::AddBox(const BoxState& box) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  if (impl_->boxes.count(box.address)) return false;
  if (!impl_->OpenBoxEndpoints(box, impl_->endpoints)) return false;
  impl_->boxes[box.address] = box;
  impl_->Wake();
  return true;
}

bool Emulator::AddBootLoader(const BootLoaderConfig& config) {
  std::unique_lock<std::mutex> lock(impl_->mu);
  // The old sockets go first so that the new ones may take the same port.
  for (auto it = impl_->endpoints.begin(); it != impl_->endpoints.end();) {
    if (!it->IsBoot()) {
      ++it;
    } else if (impl_->running) {
      it->retired = true;  // the loop closes it
      ++it;
    } else {
      if (it->fd >= 0) close(it->fd);
      it = impl_->endpoints.erase(it);
    }
  }
  if (impl_->running) {
    // Wait for the loop to drop them; it holds no lock while polling.
    impl_->Wake();
    for (int i = 0; i < 200; ++i) {
      bool left = std::any_of(impl_->endpoints.begin(), impl_->endpoints.end(),
                              [](const Endpoint& e) { return e.retired; });
      if (!left) break;
      lock.unlock();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      lock.lock();
    }
  }
  impl_->hasBoot = false;
  impl_->bootState = BootLoaderState{};
  if (!impl_->OpenBootEndpoints(config, impl_->endpoints)) return false;
  impl_->bootConfig = config;
  impl_->hasBoot = true;
  impl_->Wake();
  return true;
}

bool Emulator::Start() {
  std::lock_guard<std::mutex> lock(impl_->mu);
  if (impl_->running) return true;
  bool ok = true;
  for (auto& e : impl_->endpoints) {
    if (e.fd >= 0) continue;
    e.fd = BindSocket(e.IsTcp(), e.address, e.port);
    if (e.fd < 0) ok = false;
  }
  impl_->stopping = false;
  impl_->running = true;
  impl_->thread = std::thread([this] { impl_->Loop(); });
  return ok;
}

void Emulator::Stop() {
  {
    std::lock_guard<std::mutex> lock(impl_->mu);
    if (!impl_->running) return;
    impl_->stopping = true;
    impl_->Wake();
  }
  impl_->thread.join();
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->running = false;
  for (auto& c : impl_->conns) close(c.fd);
  impl_->conns.clear();
  impl_->timers.clear();
  for (auto it = impl_->endpoints.begin(); it != impl_->endpoints.end();) {
    if (it->fd >= 0) close(it->fd);
    it->fd = -1;
    if (it->retired)
      it = impl_->endpoints.erase(it);
    else
      ++it;
  }
  if (impl_->otherFd >= 0) close(impl_->otherFd);
  impl_->otherFd = -1;
}

bool Emulator::WithBox(uint32_t address, const std::function<void(BoxState&)>& fn) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  auto it = impl_->boxes.find(address);
  if (it == impl_->boxes.end()) return false;
  if (fn) fn(it->second);
  return true;
}

BoxState Emulator::Box(uint32_t address) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  auto it = impl_->boxes.find(address);
  return it == impl_->boxes.end() ? BoxState{} : it->second;
}

void Emulator::SetFault(uint32_t address, uint8_t code, Fault fault) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  auto it = impl_->boxes.find(address);
  std::map<uint8_t, Fault>* faults = nullptr;
  if (it != impl_->boxes.end())
    faults = &it->second.faults;
  else if (impl_->hasBoot && impl_->bootConfig.address == address)
    faults = &impl_->bootConfig.faults;
  if (!faults) return;
  if (fault.kind == FaultKind::None)
    faults->erase(code);
  else
    (*faults)[code] = fault;
}

void Emulator::ClearFaults(uint32_t address) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  auto it = impl_->boxes.find(address);
  if (it != impl_->boxes.end()) it->second.faults.clear();
  if (impl_->hasBoot && impl_->bootConfig.address == address) impl_->bootConfig.faults.clear();
}

BootLoaderState Emulator::BootLoader() {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->bootState;
}

void Emulator::WithBootLoader(const std::function<void(BootLoaderConfig&, BootLoaderState&)>& fn) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  if (fn) fn(impl_->bootConfig, impl_->bootState);
}

std::vector<Request> Emulator::Requests() {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->requests;
}

std::vector<Request> Emulator::RequestsTo(uint32_t address) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  std::vector<Request> out;
  for (const auto& r : impl_->requests)
    if (r.box == address) out.push_back(r);
  return out;
}

void Emulator::ClearRequests() {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->requests.clear();
}

bool Emulator::WaitForRequests(size_t n, int ms) {
  std::unique_lock<std::mutex> lock(impl_->mu);
  return impl_->requestsChanged.wait_for(lock, std::chrono::milliseconds(std::max(ms, 0)),
                                         [&] { return impl_->requests.size() >= n; });
}

std::string Emulator::Describe() {
  std::lock_guard<std::mutex> lock(impl_->mu);
  std::ostringstream out;
  for (const auto& [address, b] : impl_->boxes) {
    char line[160];
    std::snprintf(line, sizeof line, "box %-15s type %-2u %-24s", Dotted(address).c_str(), b.appType,
                  TypeLabel(b.appType).c_str());
    out << line;
    out << (b.tcp ? " tcp 61166" : " tcp -    ");
    out << " udp";
    if (b.udp5004) out << " 5004";
    if (b.udpLegacy) out << " " << LegacyUdpPort(address);
    if (!b.udp5004 && !b.udpLegacy) out << " -";
    if (b.appType == 20 || b.appType == 23) out << "  \"" << b.deviceName << "\"";
    if (b.silent) out << "  silent";
    for (const auto& [code, f] : b.faults) {
      char fb[40];
      std::snprintf(fb, sizeof fb, "  fault 0x%02X:%s", code, FaultName(f.kind));
      out << fb;
      if (f.value) out << ":" << f.value;
    }
    out << "\n";
  }
  if (impl_->hasBoot) {
    const BootLoaderConfig& c = impl_->bootConfig;
    out << "boot loader " << Dotted(c.address) << ":" << c.port << (c.udp ? " udp" : "") << (c.tcp ? " tcp" : "")
        << " version " << int{c.versionMajor} << "." << int{c.versionMinor} << " type " << int{c.appType} << "\n";
  }
  return out.str();
}

}  // namespace ostrix::sim
