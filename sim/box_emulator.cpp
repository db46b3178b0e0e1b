// The emulator: the boxes' and the boot loader's state behind one lock,
// served by an event loop that hands every request back here.  What a box
// answers is in box_model.cpp, what the boot loader answers in
// boot_loader.cpp, what a fault does to a reply in faults.cpp.
#include "sim/box_emulator.h"

#include <chrono>
#include <cstdio>
#include <mutex>
#include <optional>
#include <sstream>
#include <utility>

#include "protocol/wire/bytes.h"
#include "sim/boot_loader.h"
#include "sim/box_model.h"
#include "sim/event_loop.h"
#include "sim/faults.h"
#include "sim/request_log.h"
#include "sim/text.h"

namespace ostrix::sim {

namespace {

constexpr uint16_t kCommandPort = 61166;
constexpr uint16_t kUdpPort = 5004;

uint16_t LegacyUdpPort(uint32_t address) {
  return static_cast<uint16_t>(3991 + 4 * (address & 0xFF));
}

// The sockets a box serves on, TCP first.
std::vector<EndpointSetup> BoxEndpoints(const BoxState& b) {
  // Each enabled transport adds one entry, so a box with all three flags off gets an empty list;
  // the first flag is false here and true in BootEndpoints, and the second selects TCP.
  std::vector<EndpointSetup> setups;
  if (b.tcp) setups.push_back({false, true, b.address, kCommandPort});
  if (b.udp5004) setups.push_back({false, false, b.address, kUdpPort});
  if (b.udpLegacy) setups.push_back({false, false, b.address, LegacyUdpPort(b.address)});
  return setups;
}

// UDP and TCP are opened on the same address and the same port number, c.port, because they are
// different protocols.
std::vector<EndpointSetup> BootEndpoints(const BootLoaderConfig& c) {
  std::vector<EndpointSetup> setups;
  if (c.udp) setups.push_back({true, false, c.address, c.port});
  if (c.tcp) setups.push_back({true, true, c.address, c.port});
  return setups;
}

// Copies exactly the `n` bytes the loop handed over, so a receive cut by NextRequest is logged as
// several requests.
Request Recorded(const Origin& o, const uint8_t* data, size_t n) {
  Request r;
  r.transport = o.transport;
  r.box = o.address;
  r.localPort = o.localPort;
  r.from = o.peer;
  r.fromPort = o.peerPort;
  r.bytes.assign(data, data + n);
  return r;
}

// Builds one line per box with fixed-width columns (snprintf stops at 160 characters); faults come
// out in code order because of the map, and a fault's value is printed only when it is nonzero.
std::string DescribeBox(uint32_t address, const BoxState& b) {
  std::ostringstream out;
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
  return out.str();
}

}  // namespace

// Holds all boxes and the boot loader and receives the loop's callbacks; the loop is given `mu`,
// and every public Emulator method takes it before touching these fields.
struct Emulator::Impl final : EventLoop::Sink {
  std::mutex mu;
  std::map<uint32_t, BoxState> boxes;
  bool hasBoot = false;
  BootLoaderConfig bootConfig;
  BootLoaderState bootState;
  RequestLog log;
  // A block acknowledgement held back (lateAckAtBlock) until the next one.
  std::optional<std::pair<Target, Delivery>> heldAck;
  // When the boot loader's busy time (busyAtOffset) ends, once it began.
  std::optional<Clock::time_point> busyUntil;
  // The reference point for ElapsedMs, so a box's handlers see time counted from the emulator's
  // construction.
  const Clock::time_point epoch = Clock::now();
  EventLoop loop{mu, *this};  // last: it stops before the state above goes

  // Boot-loader traffic is cut by BootRequestLength; for an address with no box, the whole receive
  // is one request.
  size_t NextRequest(const Origin& from, const uint8_t* p, size_t n) override {
    if (from.boot) return BootRequestLength(p, n);
    // Requests that follow each other without waiting for an answer (the
    // parameter writes) may share a receive: cut it by their lengths.
    auto box = boxes.find(from.address);
    return box == boxes.end() ? n : RequestLength(box->second, p, n);
  }

  // Logging comes before Answer, so requests that get no reply are recorded too: bare datagrams,
  // silent boxes and unknown codes.
  void OnRequest(const Origin& from, const Target& to, const uint8_t* p, size_t n) override {
    log.Add(Recorded(from, p, n));
    Answer(from.boot, from.address, to, p, n);
  }

  bool Serves(uint32_t address) const override {
    return boxes.count(address) || (hasBoot && bootConfig.address == address);
  }

  uint64_t ElapsedMs() const {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - epoch).count());
  }

  // One request as received (framed or bare) to a box or the boot loader.
  void Answer(bool boot, uint32_t address, const Target& t, const uint8_t* data, size_t n) {
    bool framed = IsFramed(data, n);
    if (!t.tcp && !framed) return;  // a datagram without the header: ignored
    const uint8_t* q = framed ? data + 4 : data;
    size_t len = framed ? n - 4 : n;
    // A framed request always has at least one byte after the header, so this only stops an empty
    // bare TCP receive; past this point q[0] can be read.
    if (len == 0) return;

    std::vector<uint8_t> reply;
    Fault fault;
    if (boot) {
      if (!hasBoot) return;
      reply = BootReply(bootConfig, bootState, q, len);
      // Faults are looked up by the request's code byte, the first byte after any header.
      fault = FaultFor(bootConfig.faults, q[0]);
    } else {
      auto it = boxes.find(address);
      // A silent box has already been logged in OnRequest; here it simply gets no reply.
      if (it == boxes.end() || it->second.silent) return;
      reply = BoxReply(it->second, Ask{q, len, framed, ElapsedMs()});
      fault = FaultFor(it->second.faults, q[0]);
    }
    // A block counts only when the boot loader answered it; an unacknowledged block (an empty
    // reply) skips the busy delay and the held acknowledgement.
    const bool block = boot && q[0] == 0x22 && !reply.empty();
    // A fault configured for 0x22 takes precedence over the busy delay.
    if (block && fault.kind == FaultKind::None) fault = BusyDelay(q, len);
    if (framed && !reply.empty()) reply.insert(reply.begin(), kHeader, kHeader + 4);
    Delivery delivery = PlanDelivery(std::move(reply), framed ? 4 : 0, fault, t.tcp);
    // BootReply has already counted this block, so blocksReceived - 1 is its 0-based ordinal: the
    // first block gives 1 - 1 = 0. The default of -1 can never match.
    if (block && bootState.blocksReceived - 1 == bootConfig.lateAckAtBlock) {
      heldAck = std::make_pair(t, std::move(delivery));
      return;
    }
    loop.Deliver(t, std::move(delivery));
    // The held acknowledgement goes right after the next block's, so the client sees the two in
    // reverse order; if no later block arrives it stays held until AddBootLoader clears it.
    if (block && heldAck) {
      loop.Deliver(heldAck->first, std::move(heldAck->second));
      heldAck.reset();
    }
  }

  // The delay of a block's acknowledgement while the boot loader is busy.
  Fault BusyDelay(const uint8_t* q, size_t len) {
    // The window starts at the first block whose offset equals busyAtOffset and is never
    // restarted. A block arriving 120.3 ms into a 500 ms window gets a delay of ceil(379.7) = 380
    // ms.
    const auto now = Clock::now();
    // The widening to int64_t means the default -1 never equals an offset.
    if (!busyUntil && len >= 5 && int64_t{GetBE32(q + 1)} == bootConfig.busyAtOffset)
      busyUntil = now + std::chrono::milliseconds(bootConfig.busyMs);
    if (!busyUntil || now >= *busyUntil) return {};
    // Rounding up keeps a fraction of a millisecond from becoming a zero delay.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*busyUntil - now).count();
    return {FaultKind::Delay, static_cast<int>(left)};
  }

  // A box on the same address takes precedence over the boot loader.
  std::map<uint8_t, Fault>* FaultsOf(uint32_t address) {
    auto it = boxes.find(address);
    if (it != boxes.end()) return &it->second.faults;
    if (hasBoot && bootConfig.address == address) return &bootConfig.faults;
    return nullptr;
  }
};

Emulator::Emulator() : impl_(std::make_unique<Impl>()) {}

Emulator::~Emulator() { Stop(); }

// Sockets are opened before the box is stored, so when opening fails nothing is kept; the loop is
// woken only after a success.
bool Emulator::AddBox(const BoxState& box) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  if (impl_->boxes.count(box.address)) return false;
  if (!impl_->loop.Open(BoxEndpoints(box))) return false;
  impl_->boxes[box.address] = box;
  impl_->loop.Wake();
  return true;
}

// If opening fails, the previous boot loader is already gone: hasBoot stays false and its state
// has been reset.
bool Emulator::AddBootLoader(const BootLoaderConfig& config) {
  std::unique_lock<std::mutex> lock(impl_->mu);
  // The old sockets go first so that the new ones may take the same port.
  impl_->loop.DropBootEndpoints(lock);
  impl_->hasBoot = false;
  // A fresh state, no held acknowledgement and no busy window, so a replacement starts from
  // nothing.
  impl_->bootState = BootLoaderState{};
  impl_->heldAck.reset();
  impl_->busyUntil.reset();
  if (!impl_->loop.Open(BootEndpoints(config))) return false;
  impl_->bootConfig = config;
  impl_->hasBoot = true;
  impl_->loop.Wake();
  return true;
}

bool Emulator::Start() { return impl_->loop.Start(); }

void Emulator::Stop() { impl_->loop.Stop(); }

// A null `fn` is allowed; the result then only tells whether the box exists.
bool Emulator::WithBox(uint32_t address, const std::function<void(BoxState&)>& fn) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  auto it = impl_->boxes.find(address);
  if (it == impl_->boxes.end()) return false;
  if (fn) fn(it->second);
  return true;
}

// An unknown address gives a default BoxState, whose address is 0.
BoxState Emulator::Box(uint32_t address) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  auto it = impl_->boxes.find(address);
  return it == impl_->boxes.end() ? BoxState{} : it->second;
}

// FaultKind::None removes the entry for that code; an address that is neither a box nor the boot
// loader is left alone.
void Emulator::SetFault(uint32_t address, uint8_t code, Fault fault) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  std::map<uint8_t, Fault>* faults = impl_->FaultsOf(address);
  if (!faults) return;
  if (fault.kind == FaultKind::None)
    faults->erase(code);
  else
    (*faults)[code] = fault;
}

// Unlike SetFault, this clears both the box's faults and the boot loader's when they share an
// address.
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
  return impl_->log.All();
}

std::vector<Request> Emulator::RequestsTo(uint32_t address) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->log.To(address);
}

void Emulator::ClearRequests() {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->log.Clear();
}

// The lock is passed in so that the log's wait can release it while it waits.
bool Emulator::WaitForRequests(size_t n, int ms) {
  std::unique_lock<std::mutex> lock(impl_->mu);
  return impl_->log.WaitFor(lock, n, ms);
}

std::string Emulator::Describe() {
  std::lock_guard<std::mutex> lock(impl_->mu);
  std::ostringstream out;
  for (const auto& [address, b] : impl_->boxes) out << DescribeBox(address, b);
  if (impl_->hasBoot) {
    const BootLoaderConfig& c = impl_->bootConfig;
    out << "boot loader " << Dotted(c.address) << ":" << c.port << (c.udp ? " udp" : "")
        << (c.tcp ? " tcp" : "") << " version " << int{c.versionMajor} << "." << int{c.versionMinor}
        << " type " << int{c.appType} << "\n";
  }
  return out.str();
}

}  // namespace ostrix::sim
