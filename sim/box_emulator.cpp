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

namespace ostrix::sim {

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint8_t kHeader[4] = {0xFF, 0xFF, 0x45, 0x44};
constexpr uint16_t kCommandPort = 61166;
constexpr size_t kBootBlockTcp = 261;  // 0x22, 4-byte offset, 256 data bytes
constexpr uint8_t kStray = 0xEE;       // no reply of the protocol uses it

uint16_t LegacyUdpPort(uint32_t address) {
  return static_cast<uint16_t>(3991 + 4 * (address & 0xFF));
}

std::string Dotted(uint32_t a) {
  char buf[20];
  std::snprintf(buf, sizeof buf, "%u.%u.%u.%u", a >> 24, (a >> 16) & 0xFF, (a >> 8) & 0xFF, a & 0xFF);
  return buf;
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

uint8_t Triangle(uint64_t phase) {
  unsigned p = static_cast<unsigned>(phase % 510);
  return static_cast<uint8_t>(p < 255 ? p : 510 - p);
}

bool IsArtNetRack(uint8_t type) { return type == 7 || type == 8; }
bool HasModules(uint8_t type) { return (type >= 5 && type <= 10) || type == 21 || type == 22; }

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

std::vector<uint8_t> BootLoaderState::Image() const {
  std::vector<uint8_t> image(announcedLength, 0);
  for (const auto& [offset, data] : blocks) {
    for (size_t i = 0; i < data.size() && uint64_t{offset} + i < image.size(); ++i) image[offset + i] = data[i];
  }
  return image;
}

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

  // Sends `reply` (possibly empty: the request needs no answer) as the fault
  // of the request's code says.  `codeAt` is the index of the reply code.
  void Deliver(const Target& t, std::vector<uint8_t> reply, size_t codeAt, const Fault& fault) {
    if (reply.empty()) {
      if (fault.kind == FaultKind::CloseConnection && t.tcp) CloseConn(t.connId);
      return;
    }
    switch (fault.kind) {
      case FaultKind::None:
        SendNow(t, reply, false);
        break;
      case FaultKind::NoAnswer:
        break;
      case FaultKind::WrongCode:
        if (codeAt < reply.size()) reply[codeAt] ^= 0x80;
        SendNow(t, reply, false);
        break;
      case FaultKind::Truncated:
        reply.resize(std::min(reply.size(), static_cast<size_t>(std::max(fault.value, 0))));
        SendNow(t, reply, false);
        break;
      case FaultKind::Delay:
        Schedule(fault.value, t, std::move(reply));
        break;
      case FaultKind::CloseConnection:
        if (t.tcp) CloseConn(t.connId);
        break;
      case FaultKind::OtherSender:
        SendNow(t, reply, !t.tcp);
        break;
      case FaultKind::StrayFirst: {
        std::vector<uint8_t> stray;
        if (t.tcp) {
          stray = {kStray, kStray, kStray};
        } else {
          stray.assign(kHeader, kHeader + 4);
          stray.push_back(kStray);
        }
        SendNow(t, stray, false);
        Schedule(fault.value > 0 ? fault.value : 20, t, std::move(reply));
        break;
      }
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

  // --- the boxes ----------------------------------------------------------

  void Animate(BoxState& b) {
    if (!b.animate) return;
    uint64_t t = static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - epoch).count());
    for (int i = 0; i < 512; ++i) {
      b.dmxOut[i] = Triangle(t / 4 + static_cast<uint64_t>(i) * 16);
      b.dmxIn[i] = Triangle(t / 8 + static_cast<uint64_t>(i) * 32 + 255);
    }
    for (int s = 0; s < 8; ++s) {
      uint8_t module = b.modules[s][0];
      for (int c = 0; c < 8; ++c) {
        if (module >= 0x80 && module <= 0x9F) {  // digital: a running light
          b.slotValues[s][c] = static_cast<uint8_t>((t / 250 + static_cast<uint64_t>(s)) % 8 == static_cast<uint64_t>(c));
        } else if (module >= 0xA0 && module <= 0xBF) {  // analog: ramps
          b.slotValues[s][c] = Triangle(t / 8 + static_cast<uint64_t>(c) * 64);
        }
      }
    }
  }

  // The reply body (reply code first, no header) to a request body (command
  // code first); empty when the box does not answer.  '1' and '0' share
  // their bytes with the slot commands 0x31 and 0x30: framed they are the
  // UDP configuration, bare the slot parameters.
  std::vector<uint8_t> BoxReply(BoxState& b, const uint8_t* q, size_t n, bool framed) {
    std::vector<uint8_t> r;
    auto be16 = [&r](uint16_t v) {
      r.push_back(static_cast<uint8_t>(v >> 8));
      r.push_back(static_cast<uint8_t>(v));
    };
    auto be32 = [&r](uint32_t v) {
      for (int s = 24; s >= 0; s -= 8) r.push_back(static_cast<uint8_t>(v >> s));
    };
    auto bytes = [&r](const uint8_t* p, size_t k) { r.insert(r.end(), p, p + k); };
    const uint8_t ack = 0x11;

    switch (q[0]) {
      case 0x13:  // identity
        r.push_back(0x14);
        bytes(b.mac, 6);
        be32(b.ipAddress);
        be32(b.subnetMask);
        be32(b.gateway);
        be16(b.tcpPort);
        be16(b.tcpMirrorPort);
        be16(b.udpPort);
        return r;
      case 0x15:  // application information
        r = {0x16, b.appType, b.fwMajor, b.fwMinor, b.appInfoExtra};
        if (HasModules(b.appType)) {
          bytes(&b.modules[0][0], 16);
        } else if (b.appType == 20 || b.appType == 23) {
          if (!b.shortAppInfo) {  // the short form is padded by HandleRequest
            size_t len = std::min<size_t>(b.deviceName.size(), 255);
            r.push_back(b.portCount);
            r.push_back(static_cast<uint8_t>(len));
            bytes(reinterpret_cast<const uint8_t*>(b.deviceName.data()), len);
          }
        }
        return r;
      case 0x70:  // 'p': prepares the master block; no answer
        return r;
      case 0x71:  // 'q' -> 't'
        r.push_back(0x74);
        bytes(b.masterInfo, 56);
        return r;
      case 0x10:  // network parameters
        if (n < 19) return r;
        b.ipAddress = GetBE32(q + 1);
        b.subnetMask = GetBE32(q + 5);
        b.gateway = GetBE32(q + 9);
        b.tcpPort = GetBE16(q + 13);
        b.tcpMirrorPort = GetBE16(q + 15);
        b.udpPort = GetBE16(q + 17);
        ++b.networkWrites;
        return {ack};
      case 0x84:
        ++b.restarts;
        return {ack};

      case 0x41:
        if (IsArtNetRack(b.appType)) {
          r = {0x42, 0x01, b.artnetIn, b.artnetOut};
          be16(b.artnetBase);
        } else {
          r = {0x42, b.dmxProtocol, b.universeIn, b.universeOut};
        }
        return r;
      case 0x40:
        if (IsArtNetRack(b.appType)) {
          if (n >= 6) {
            b.artnetIn = q[2];
            b.artnetOut = q[3];
            b.artnetBase = GetBE16(q + 4);
          }
        } else if (n >= 4) {
          b.dmxProtocol = q[1];
          b.universeIn = q[2];
          b.universeOut = q[3];
        }
        return r;
      case 0x21:
        r = {0x22, static_cast<uint8_t>(b.cpuUdpReadback ? 1 : 0)};
        be32(b.cpuDestination);
        be16(b.cpuDestinationPort);
        return r;
      case 0x20:
        if (n >= 8) {
          b.cpuUdpReadback = q[1] != 0;
          b.cpuDestination = GetBE32(q + 2);
          b.cpuDestinationPort = GetBE16(q + 6);
        }
        return r;
      case 0x31: {
        if (framed) return UdpConfigReply(b);
        if (n < 2) return r;
        r = {0x32, q[1]};
        be16(q[1] < 8 ? b.slotTimeout10ms[q[1]] : 0);
        return r;
      }
      case 0x30:
        if (framed) return UdpConfigWrite(b, q, n);
        if (n >= 4 && q[1] < 8) b.slotTimeout10ms[q[1]] = GetBE16(q + 2);
        return r;
      case 0xA0: {
        const SerialMaster& m = b.serialMaster;
        r = {0xA1, m.profile};
        bytes(m.target, 4);
        be16(m.targetPort);
        bytes(m.further, 2);
        if (m.longForm) bytes(m.redundant, 4);
        return r;
      }
      case 0xA4:
        if (n >= 14) {
          SerialMaster& m = b.serialMaster;
          m.profile = q[1];
          std::memcpy(m.target, q + 2, 4);
          m.targetPort = GetBE16(q + 6);
          std::memcpy(m.further, q + 8, 2);
          std::memcpy(m.redundant, q + 10, 4);
        }
        return r;
      case 0xA2: {
        if (n < 2) return r;
        SerialPort p = q[1] < 4 ? b.serialPorts[q[1]] : SerialPort{};
        r = {0xA3, q[1], p.physicalLayer};
        be16(p.baudDivisor);
        r.push_back(p.dataBits);
        r.push_back(p.parity);
        r.push_back(p.stopBits);
        be16(p.interCharacterTime);
        return r;
      }
      case 0xA5:
        if (n >= 10 && q[1] < 4) {
          SerialPort& p = b.serialPorts[q[1]];
          p.physicalLayer = q[2];
          p.baudDivisor = GetBE16(q + 3);
          p.dataBits = q[5];
          p.parity = q[6];
          p.stopBits = q[7];
          p.interCharacterTime = GetBE16(q + 8);
        }
        return r;

      case 0x3C:  // DMX output block
      case 0x35: {  // DMX input block
        if (n < 2) return r;
        Animate(b);
        r.push_back(q[0] == 0x3C ? 0x3D : 0x36);
        const uint8_t* levels = q[0] == 0x3C ? b.dmxOut : b.dmxIn;
        for (int i = 0; i < 16; ++i) r.push_back(q[1] < 32 ? levels[q[1] * 16 + i] : 0);
        return r;
      }
      case 0x33: {  // slot values
        if (n < 2) return r;
        Animate(b);
        r = {0x34, q[1]};
        for (int c = 0; c < 8; ++c) r.push_back(q[1] < 8 ? b.slotValues[q[1]][c] : 0);
        return r;
      }

      case 'I': {
        r.push_back('J');
        bytes(reinterpret_cast<const uint8_t*>(b.nodeName.data()), b.nodeName.size());
        r.push_back(0);
        if (r.size() < 18) r.resize(18, 0);  // 22 bytes with the header
        return r;
      }
      case 'H': {
        size_t len = 0;
        while (1 + len < n && len < 17 && q[1 + len] != 0) ++len;
        b.nodeName.assign(reinterpret_cast<const char*>(q + 1), len);
        return {ack};
      }
      case 'V': {
        if (n < 2) return r;
        uint8_t idx = q[1];
        if (b.appType == 20) {
          RtpPort p = idx < 2 ? b.rtpPorts[idx] : RtpPort{};
          size_t len = std::min<size_t>(p.sessionName.size(), 255);
          r = {'W', idx};
          be32(p.remoteAddress);
          be16(p.remotePort);
          r.push_back(1);
          r.push_back(static_cast<uint8_t>(len));
          bytes(reinterpret_cast<const uint8_t*>(p.sessionName.data()), len);
          return r;
        }
        if (b.appType == 23) {
          UmpEndpoint e = idx < 2 ? b.umpEndpoints[idx] : UmpEndpoint{};
          size_t len = std::min<size_t>(e.name.size(), 32);
          r = {'W', idx, e.option, 0, static_cast<uint8_t>(len)};
          bytes(reinterpret_cast<const uint8_t*>(e.name.data()), len);
          r.resize(37, 0);  // 41 bytes with the header
          return r;
        }
        return r;
      }
      case 'U': {
        if (n < 2) return r;
        uint8_t idx = q[1];
        if (b.appType == 20 && n >= 10) {
          size_t len = std::min<size_t>(q[9], n - 10);
          if (idx < 2) {
            RtpPort& p = b.rtpPorts[idx];
            p.remoteAddress = GetBE32(q + 2);
            p.remotePort = GetBE16(q + 6);
            p.sessionName.assign(reinterpret_cast<const char*>(q + 10), len);
          }
          return {ack};
        }
        if (b.appType == 23 && n >= 5) {
          size_t len = std::min<size_t>({size_t{q[4]}, size_t{32}, n - 5});
          if (idx < 2) {
            UmpEndpoint& e = b.umpEndpoints[idx];
            e.option = q[2];
            e.name.assign(reinterpret_cast<const char*>(q + 5), len);
          }
          return {ack};
        }
        return r;
      }
      default:
        return r;
    }
  }

  static std::vector<uint8_t> UdpConfigReply(const BoxState& b) {  // '1' -> '2'
    std::vector<uint8_t> r = {'2'};
    r.insert(r.end(), b.udpConfig, b.udpConfig + sizeof b.udpConfig);
    if (b.reportRedundant) r.insert(r.end(), b.redundantAddress, b.redundantAddress + 4);
    return r;
  }

  static std::vector<uint8_t> UdpConfigWrite(BoxState& b, const uint8_t* q, size_t n) {  // '0'
    if (n < 20) return {};
    std::memcpy(b.udpConfig, q + 1, sizeof b.udpConfig);
    if (n >= 24) std::memcpy(b.redundantAddress, q + 20, 4);
    return {0x11};
  }

  std::vector<uint8_t> BootReply(const uint8_t* q, size_t n) {
    BootLoaderConfig& c = bootConfig;
    BootLoaderState& s = bootState;
    switch (q[0]) {
      case 0x04: {
        std::vector<uint8_t> rec = {0x05, c.versionMajor, c.versionMinor, c.appType, c.fwMajor, c.fwMinor,
                                    c.vendorId, 0};
        rec.insert(rec.end(), c.mac, c.mac + 6);
        rec.resize(static_cast<size_t>(std::clamp(c.recordLength, 0, 240)), 0);
        return rec;
      }
      case 0x20:
        if (n < 5) return {};
        s.announcedLength = GetBE32(q + 1);
        s.lengthAnnounced = true;
        s.blocks.clear();
        s.blocksReceived = 0;
        s.started = false;
        if (!c.answerLength) return {};
        return {0x21};
      case 0x22: {
        if (n < kBootBlockTcp) return {};
        int ordinal = s.blocksReceived++;
        if (ordinal == c.silentAtBlock) return {};
        s.blocks[GetBE32(q + 1)].assign(q + 5, q + kBootBlockTcp);
        return {0x23};
      }
      case 0x08:
        s.started = true;
        return {};
      default:
        return {};
    }
  }

  // One request as received (framed or bare) to a box or the boot loader.
  void HandleRequest(bool boot, uint32_t address, const Target& t, const uint8_t* data, size_t n) {
    bool framed = n >= 5 && std::memcmp(data, kHeader, 4) == 0;
    if (!t.tcp && !framed) return;  // a datagram without the header: ignored
    const uint8_t* q = framed ? data + 4 : data;
    size_t len = framed ? n - 4 : n;
    if (len == 0) return;

    std::vector<uint8_t> reply;
    Fault fault;
    if (boot) {
      if (!hasBoot) return;
      reply = BootReply(q, len);
      auto f = bootConfig.faults.find(q[0]);
      if (f != bootConfig.faults.end()) fault = f->second;
    } else {
      auto it = boxes.find(address);
      if (it == boxes.end() || it->second.silent) return;
      reply = BoxReply(it->second, q, len, framed);
      auto f = it->second.faults.find(q[0]);
      if (f != it->second.faults.end()) fault = f->second;
      // Short application info of types 20/23: 10 bytes on either transport.
      if (q[0] == 0x15 && it->second.shortAppInfo && (it->second.appType == 20 || it->second.appType == 23))
        reply.resize(framed ? 6 : 10);
    }
    if (framed && !reply.empty()) reply.insert(reply.begin(), kHeader, kHeader + 4);
    Deliver(t, std::move(reply), framed ? 4 : 0, fault);
  }

  // The length of the request at `p` when its command has a fixed one and
  // `n` holds more; otherwise (unknown, variable or short) all `n` bytes.
  static size_t RequestLength(const BoxState& b, const uint8_t* p, size_t n) {
    size_t len = 0;
    if (n >= 5 && std::memcmp(p, kHeader, 4) == 0) {
      switch (p[4]) {
        case 0x13: case 0x15: case 0x84: case 'p': case 'q': case '1': case 'I': len = 5; break;
        case 0x10: len = 24; break;
        case 'V': len = 6; break;
        case 'H': len = 22; break;
        case '0': len = 28; break;
        case 'U':
          if (b.appType == 23) len = 41;
          else if (n >= 14) len = 14 + size_t{p[13]};
          break;
        default: break;
      }
    } else {
      switch (p[0]) {
        case 0x13: case 0x15: case 0x84: case 0x41: case 0x21: case 0xA0: len = 1; break;
        case 0x31: case 0xA2: case 0x3C: case 0x35: case 0x33: len = 2; break;
        case 0x30: len = 4; break;
        case 0x40: len = IsArtNetRack(b.appType) ? 6 : 4; break;
        case 0x20: len = 8; break;
        case 0xA5: len = 10; break;
        case 0xA4: len = 14; break;
        case 0x10: len = 20; break;
        default: break;
      }
    }
    return len == 0 || len > n ? n : len;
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
      size_t take = c->pending.size();
      if (c->pending[0] == 0x22) {
        if (take < kBootBlockTcp) break;
        take = kBootBlockTcp;
      }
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
