/*
 * Runs the emulator's single poll thread over a wake eventfd, the bound endpoint sockets and the
 * accepted TCP connections, and hands every datagram and every request cut from a TCP stream to
 * the Sink with the shared mutex held. Each round, Collect takes the lock, closes retired
 * endpoints and rebuilds the pollfd list with a parallel Slot list. It also derives the time-out
 * from the earliest timer. poll then runs without the lock, OnReadable dispatches each ready
 * descriptor, and RunDueTimers sends the late replies whose time has come. Stop joins the thread
 * before it closes any socket.
 */
#include "sim/event_loop.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "protocol/wire/bytes.h"

namespace ostrix::sim {

namespace {

// Address and port are taken in host order and converted to network order here.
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
    // Only the TCP listener gets SO_REUSEADDR, so Start can bind its port again soon after Stop
    // closed it even while old connections linger.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  }
  sockaddr_in sa = SockAddr(address, port);
  // A failed bind or listen closes the new socket, so a failure leaks no descriptor; the listen
  // backlog is 16.
  if (bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || (tcp && listen(fd, 16) != 0)) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

// What a polled descriptor stands for.
struct EventLoop::Slot {
  // Slots line up one to one with the pollfd vector that Collect builds. An endpoint is named by
  // its index at collection time and a connection by its id, because both vectors may change while
  // poll runs unlocked.
  enum What { kWake, kEndpoint, kConn } what;
  size_t index;  // kEndpoint
  uint64_t id;   // kConn
};

EventLoop::EventLoop(std::mutex& mu, Sink& sink) : mu_(mu), sink_(sink) {
  // If eventfd fails, wakeFd_ stays -1 and Wake does nothing. poll ignores a negative descriptor,
  // so the loop then wakes only on its time-out of at most 1000 ms.
  wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

EventLoop::~EventLoop() {
  // Stop has already closed the sockets of a running loop and set them to -1, so this closes only
  // those that Open bound and that were never started.
  Stop();
  for (auto& e : endpoints_)
    if (e.fd >= 0) close(e.fd);
  if (wakeFd_ >= 0) close(wakeFd_);
}

void EventLoop::Wake() {
  uint64_t one = 1;
  // Adding 1 to the eventfd counter makes it readable and ends a pending poll; OnReadable drains
  // it.
  if (wakeFd_ >= 0) (void)!write(wakeFd_, &one, sizeof one);
}

// --- endpoints ----------------------------------------------------------------

bool EventLoop::Open(const std::vector<EndpointSetup>& setups) {
  // New sockets are gathered apart, so a failure partway closes just those of this call and leaves
  // endpoints_ untouched.
  std::vector<Endpoint> made;
  for (const EndpointSetup& setup : setups) {
    int fd = BindSocket(setup.tcp, setup.address, setup.port);
    if (fd < 0) {
      for (auto& e : made) close(e.fd);
      return false;
    }
    made.push_back(Endpoint{setup, fd});
  }
  endpoints_.insert(endpoints_.end(), made.begin(), made.end());
  return true;
}

void EventLoop::DropBootEndpoints(std::unique_lock<std::mutex>& lock) {
  for (auto it = endpoints_.begin(); it != endpoints_.end();) {
    if (!it->setup.boot) {
      ++it;
    } else if (running_) {
      // While the loop runs, only its thread closes sockets; the mark makes DropRetired close this
      // one at the next Collect.
      it->retired = true;  // the loop closes it
      ++it;
    } else {
      if (it->fd >= 0) close(it->fd);
      it = endpoints_.erase(it);
    }
  }
  if (!running_) return;
  // Wait for the loop to drop them; it holds no lock while polling.
  Wake();
  // Waits at most about 200 ms, one millisecond per try, releasing the lock so that Collect can
  // take it. If the mark is still set after that, it returns anyway.
  for (int i = 0; i < 200; ++i) {
    bool left = std::any_of(endpoints_.begin(), endpoints_.end(),
                            [](const Endpoint& e) { return e.retired; });
    if (!left) break;
    lock.unlock();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    lock.lock();
  }
}

// Retired endpoints (a replaced boot loader) are closed here, by the only
// thread that polls them, with the late replies that would go out of them.
void EventLoop::DropRetired() {
  for (auto it = endpoints_.begin(); it != endpoints_.end();) {
    if (!it->retired) {
      ++it;
      continue;
    }
    int fd = it->fd;
    // Late UDP replies queued for this socket are removed before it closes, so no timer sends
    // through a closed descriptor or a reused descriptor number.
    timers_.erase(
        std::remove_if(timers_.begin(), timers_.end(),
                       [fd](const Outgoing& o) { return !o.target.tcp && o.target.udpFd == fd; }),
        timers_.end());
    if (fd >= 0) close(fd);
    it = endpoints_.erase(it);
  }
}

// --- start and stop -------------------------------------------------------------

bool EventLoop::Start() {
  std::lock_guard<std::mutex> lock(mu_);
  if (running_) return true;
  bool ok = true;
  for (auto& e : endpoints_) {
    // Endpoints still holding a socket from Open keep it; only those that Stop set to -1 are bound
    // again. A failed bind leaves -1, which Collect skips, and the loop starts all the same.
    if (e.fd >= 0) continue;
    e.fd = BindSocket(e.setup.tcp, e.setup.address, e.setup.port);
    if (e.fd < 0) ok = false;
  }
  stopping_ = false;
  running_ = true;
  // The thread starts with the lock held, so its first Collect waits until Start returns.
  thread_ = std::thread([this] { Loop(); });
  return ok;
}

void EventLoop::Stop() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (!running_) return;
    // stopping_ is atomic because Loop reads it without the lock; Wake ends a pending poll so the
    // thread sees it.
    stopping_ = true;
    Wake();
  }
  // The join happens outside the lock, because the loop needs mu_ to finish its round.
  thread_.join();
  std::lock_guard<std::mutex> lock(mu_);
  running_ = false;
  for (auto& c : conns_) close(c.fd);
  conns_.clear();
  timers_.clear();
  for (auto it = endpoints_.begin(); it != endpoints_.end();) {
    if (it->fd >= 0) close(it->fd);
    it->fd = -1;
    // Retired endpoints go away for good; the others keep their setup with fd -1 so Start can bind
    // them again.
    if (it->retired)
      it = endpoints_.erase(it);
    else
      ++it;
  }
  if (otherFd_ >= 0) close(otherFd_);
  otherFd_ = -1;
}

// --- connections ----------------------------------------------------------------

void EventLoop::CloseConn(uint64_t id) {
  for (auto it = conns_.begin(); it != conns_.end(); ++it) {
    if (it->id == id) {
      shutdown(it->fd, SHUT_RDWR);
      close(it->fd);
      conns_.erase(it);
      return;
    }
  }
}

// The pointer is valid only until conns_ changes (push_back in OnAccept, erase in CloseConn).
EventLoop::Conn* EventLoop::FindConn(uint64_t id) {
  for (auto& c : conns_)
    if (c.id == id) return &c;
  return nullptr;
}

// A socket on a loopback address that is neither a box nor the boot loader.
int EventLoop::OtherSocket() {
  if (otherFd_ >= 0) return otherFd_;
  for (uint32_t last = 254; last > 1; --last) {
    uint32_t a = MakeAddress(127, 0, 0, last);
    if (sink_.Serves(a)) continue;
    otherFd_ = BindSocket(false, a, 0);
    if (otherFd_ >= 0) break;
  }
  return otherFd_;
}

// --- sending ----------------------------------------------------------------------

void EventLoop::SendNow(const Target& t, const std::vector<uint8_t>& bytes, bool fromOther) {
  // A TCP reply goes only to a connection that still exists. MSG_NOSIGNAL keeps a peer that has
  // gone from raising SIGPIPE.
  if (t.tcp) {
    Conn* c = FindConn(t.connId);
    if (c && !bytes.empty())
      (void)!send(c->fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    return;
  }
  // fromOther replies leave through OtherSocket, so the peer sees them come from an address other
  // than the one it asked.
  int fd = fromOther ? OtherSocket() : t.udpFd;
  if (fd < 0) return;
  (void)!sendto(fd, bytes.data(), bytes.size(), MSG_DONTWAIT,
                reinterpret_cast<const sockaddr*>(&t.to), sizeof t.to);
}

void EventLoop::Schedule(int ms, const Target& t, std::vector<uint8_t> bytes, bool fromOther) {
  // A negative delay becomes 0, so the reply is due at the next RunDueTimers. Wake makes poll
  // recompute its time-out.
  timers_.push_back(
      {Clock::now() + std::chrono::milliseconds(std::max(ms, 0)), t, fromOther, std::move(bytes)});
  Wake();
}

void EventLoop::Deliver(const Target& t, Delivery d) {
  // The close comes before the sends, so any TCP send of the same delivery then finds no
  // connection.
  if (d.close) CloseConn(t.connId);
  for (Send& s : d.sends) {
    if (s.delayMs < 0)
      SendNow(t, s.bytes, s.fromOther);
    else
      Schedule(s.delayMs, t, std::move(s.bytes), s.fromOther);
  }
}

// Called with mu_ held after every poll round.
void EventLoop::RunDueTimers() {
  auto now = Clock::now();
  std::vector<Outgoing> due;
  for (auto it = timers_.begin(); it != timers_.end();) {
    if (it->due <= now) {
      due.push_back(std::move(*it));
      it = timers_.erase(it);
    } else {
      ++it;
    }
  }
  // timers_ is unsorted. The stable sort sends the due replies earliest first and keeps the
  // scheduling order among equal due times.
  std::stable_sort(due.begin(), due.end(),
                   [](const Outgoing& a, const Outgoing& b) { return a.due < b.due; });
  for (auto& o : due) SendNow(o.target, o.bytes, o.fromOther);
}

int EventLoop::PollTimeoutMs() const {
  // With no timers, poll waits at most 1000 ms; new timers and Stop cut that short through Wake.
  if (timers_.empty()) return 1000;
  auto next =
      std::min_element(timers_.begin(), timers_.end(), [](const Outgoing& a, const Outgoing& b) {
        return a.due < b.due;
      })->due;
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count();
  // The +1 makes up for the truncation so poll does not return just before a timer is due. Next
  // due in 2.4 ms gives 2 + 1 = 3 ms, a past due time gives 0, and anything over a second gives
  // 1000.
  return static_cast<int>(std::clamp<long long>(ms + 1, 0, 1000));
}

// --- receiving --------------------------------------------------------------------

void EventLoop::OnUdp(const Endpoint& e) {
  uint8_t buf[2048];
  // Reads the non-blocking socket until it is empty, taking the lock once per datagram. recvfrom
  // truncates datagrams longer than 2048 bytes.
  for (;;) {
    sockaddr_in from{};
    socklen_t fl = sizeof from;
    ssize_t n = recvfrom(e.fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &fl);
    if (n < 0) return;
    std::lock_guard<std::mutex> lock(mu_);
    Origin o{Transport::Udp,
             e.setup.boot,
             e.setup.address,
             e.setup.port,
             ntohl(from.sin_addr.s_addr),
             ntohs(from.sin_port)};
    Target t;
    t.udpFd = e.fd;
    t.to = from;
    sink_.OnRequest(o, t, buf, static_cast<size_t>(n));
  }
}

void EventLoop::OnAccept(const Endpoint& e) {
  for (;;) {
    sockaddr_in from{};
    socklen_t fl = sizeof from;
    // Takes every pending connection. Ids only grow, so a Target kept for a closed connection
    // never reaches a later one.
    int fd = accept4(e.fd, reinterpret_cast<sockaddr*>(&from), &fl, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    std::lock_guard<std::mutex> lock(mu_);
    Conn c;
    c.fd = fd;
    c.id = nextConnId_++;
    c.origin = Origin{Transport::Tcp,
                      e.setup.boot,
                      e.setup.address,
                      e.setup.port,
                      ntohl(from.sin_addr.s_addr),
                      ntohs(from.sin_port)};
    // The new connection is polled from the next Collect on.
    conns_.push_back(std::move(c));
  }
}

// A receive goes after what is left of the last; the sink cuts the stream
// into requests (several may share a receive, one may span receives).
void EventLoop::OnConn(uint64_t id) {
  std::lock_guard<std::mutex> lock(mu_);
  Conn* c = FindConn(id);
  if (!c) return;  // closed earlier in this round
  uint8_t buf[4096];
  ssize_t n = recv(c->fd, buf, sizeof buf, 0);
  // A spurious wake-up leaves the connection open. End of stream (0) or any other error closes it.
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
  if (n <= 0) {
    CloseConn(id);
    return;
  }
  Target t;
  t.tcp = true;
  t.connId = id;
  c->pending.insert(c->pending.end(), buf, buf + n);
  // Each turn asks the sink for the length of the head request; 0 waits for more bytes. With 10
  // pending and an answer of 4, 4 bytes go to OnRequest, 6 stay and the sink is asked again. The
  // min keeps take within pending.
  while (c && !c->pending.empty()) {
    size_t take = std::min(sink_.NextRequest(c->origin, c->pending.data(), c->pending.size()),
                           c->pending.size());
    if (take == 0) break;
    // The request and its origin are copied out and erased first, because OnRequest may close the
    // connection and free pending.
    std::vector<uint8_t> msg(c->pending.begin(), c->pending.begin() + static_cast<long>(take));
    c->pending.erase(c->pending.begin(), c->pending.begin() + static_cast<long>(take));
    const Origin from = c->origin;
    sink_.OnRequest(from, t, msg.data(), msg.size());
    c = FindConn(id);  // a fault may have closed it
  }
}

// --- the loop ---------------------------------------------------------------------

// The descriptors to poll and what each stands for; the poll's time-out.
int EventLoop::Collect(std::vector<pollfd>& pfds, std::vector<Slot>& slots) {
  // Rebuilt every round, because endpoints and connections change between rounds.
  std::lock_guard<std::mutex> lock(mu_);
  DropRetired();
  pfds.clear();
  slots.clear();
  pfds.push_back({wakeFd_, POLLIN, 0});
  slots.push_back({Slot::kWake, 0, 0});
  for (size_t i = 0; i < endpoints_.size(); ++i) {
    if (endpoints_[i].fd < 0) continue;
    pfds.push_back({endpoints_[i].fd, POLLIN, 0});
    slots.push_back({Slot::kEndpoint, i, 0});
  }
  for (const Conn& c : conns_) {
    pfds.push_back({c.fd, POLLIN, 0});
    slots.push_back({Slot::kConn, 0, c.id});
  }
  return PollTimeoutMs();
}

void EventLoop::OnReadable(const Slot& s, int fd) {
  if (s.what == Slot::kWake) {
    uint64_t v;
    (void)!read(wakeFd_, &v, sizeof v);
  } else if (s.what == Slot::kEndpoint) {
    Endpoint e;
    {
      std::lock_guard<std::mutex> lock(mu_);
      // The endpoint vector may have shifted since Collect, so index, descriptor and retired mark
      // must all still agree. A copy is taken so that OnUdp and OnAccept hold no reference into
      // endpoints_ while they lock per item.
      if (s.index >= endpoints_.size() || endpoints_[s.index].fd != fd ||
          endpoints_[s.index].retired)
        return;
      e = endpoints_[s.index];
    }
    if (e.setup.tcp)
      OnAccept(e);
    else
      OnUdp(e);
  } else {
    OnConn(s.id);
  }
}

void EventLoop::Loop() {
  std::vector<pollfd> pfds;
  std::vector<Slot> slots;
  while (!stopping_.load()) {
    int timeout = Collect(pfds, slots);
    int rc = poll(pfds.data(), pfds.size(), timeout);
    // A poll error other than EINTR ends the thread; running_ stays true until Stop.
    if (rc < 0 && errno != EINTR) break;
    for (size_t i = 0; rc > 0 && i < pfds.size(); ++i) {
      if (pfds[i].revents) OnReadable(slots[i], pfds[i].fd);
    }
    std::lock_guard<std::mutex> lock(mu_);
    RunDueTimers();
  }
}

}  // namespace ostrix::sim
