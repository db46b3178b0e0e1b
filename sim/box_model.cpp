// The commands a box answers, each by a handler of its own.  A handler gets
// the request without the header and checks its length before it reads a
// field.  '1' and '0' share their bytes with the slot commands 0x31 and
// 0x30: framed they are the UDP configuration, bare the slot parameters.
#include "sim/box_model.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "protocol/wire/bytes.h"
#include "sim/animation.h"

namespace ostrix::sim {

namespace {

// The one-byte reply of the writes that are acknowledged; the other writes return an empty reply,
// which means no answer.
constexpr uint8_t kAck = 0x11;

bool IsArtNetRack(uint8_t type) { return type == 7 || type == 8; }
bool HasModules(uint8_t type) { return (type >= 5 && type <= 10) || type == 21 || type == 22; }
bool IsNamedType(uint8_t type) { return type == 20 || type == 23; }

// Appends big-endian; Add32 of 0x7F000001 appends 7F 00 00 01.
void Add16(Reply& r, uint16_t v) {
  r.push_back(static_cast<uint8_t>(v >> 8));
  r.push_back(static_cast<uint8_t>(v));
}
void Add32(Reply& r, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) r.push_back(static_cast<uint8_t>(v >> s));
}
void AddBytes(Reply& r, const void* p, size_t k) {
  const uint8_t* b = static_cast<const uint8_t*>(p);
  r.insert(r.end(), b, b + k);
}

// --- identity, application, network --------------------------------------

Reply Identity(BoxState& b, const Ask&) {
  // 1 + 6 + 3 * 4 + 3 * 2 = 25 bytes.
  Reply r = {0x14};
  AddBytes(r, b.mac, 6);
  Add32(r, b.ipAddress);
  Add32(r, b.subnetMask);
  Add32(r, b.gateway);
  Add16(r, b.tcpPort);
  Add16(r, b.tcpMirrorPort);
  Add16(r, b.udpPort);
  return r;
}

// Five bytes for most types; module types add the 16 module bytes (21 in all); named types add the
// port count, the name's length and the name.
Reply AppInfo(BoxState& b, const Ask& a) {
  Reply r = {0x16, b.appType, b.fwMajor, b.fwMinor, b.appInfoExtra};
  if (HasModules(b.appType)) {
    AddBytes(r, &b.modules[0][0], 16);
  } else if (IsNamedType(b.appType)) {
    if (b.shortAppInfo) {
      r.resize(a.framed ? 6 : 10);  // 10 bytes on either transport
    } else {
      // Capped at 255 because the length travels in one byte.
      size_t len = std::min<size_t>(b.deviceName.size(), 255);
      r.push_back(b.portCount);
      r.push_back(static_cast<uint8_t>(len));
      AddBytes(r, b.deviceName.data(), len);
    }
  }
  return r;
}

// The empty reply means no answer.
Reply PrepareMaster(BoxState&, const Ask&) { return {}; }

Reply ReadMaster(BoxState& b, const Ask&) {
  Reply r = {0x74};
  AddBytes(r, b.masterInfo, 56);
  return r;
}

// The fields run through byte 18, so anything shorter than 19 bytes is dropped with no answer.
Reply WriteNetwork(BoxState& b, const Ask& a) {
  if (a.n < 19) return {};
  b.ipAddress = GetBE32(a.q + 1);
  b.subnetMask = GetBE32(a.q + 5);
  b.gateway = GetBE32(a.q + 9);
  b.tcpPort = GetBE16(a.q + 13);
  b.tcpMirrorPort = GetBE16(a.q + 15);
  b.udpPort = GetBE16(a.q + 17);
  ++b.networkWrites;
  return {kAck};
}

Reply Restart(BoxState& b, const Ask&) {
  ++b.restarts;
  return {kAck};
}

// --- TCP-configured parameters --------------------------------------------

Reply ReadDmx(BoxState& b, const Ask&) {
  // Other types get four bytes; Art-Net racks get six, with protocol byte 1 fixed and the base
  // address last.
  if (!IsArtNetRack(b.appType)) return {0x42, b.dmxProtocol, b.universeIn, b.universeOut};
  Reply r = {0x42, 0x01, b.artnetIn, b.artnetOut};
  Add16(r, b.artnetBase);
  return r;
}

// No reply in either layout; a request too short for its layout changes nothing. Art-Net racks
// skip byte 1.
Reply WriteDmx(BoxState& b, const Ask& a) {
  if (IsArtNetRack(b.appType)) {
    if (a.n >= 6) {
      b.artnetIn = a.q[2];
      b.artnetOut = a.q[3];
      b.artnetBase = GetBE16(a.q + 4);
    }
  } else if (a.n >= 4) {
    b.dmxProtocol = a.q[1];
    b.universeIn = a.q[2];
    b.universeOut = a.q[3];
  }
  return {};
}

// The table gives 0 as this command's length, so RequestLength asks here: 6 or 4 bytes depending
// on the type.
size_t WriteDmxLength(const BoxState& b, const uint8_t*, size_t) {
  return IsArtNetRack(b.appType) ? 6 : 4;
}

Reply ReadCpu(BoxState& b, const Ask&) {
  Reply r = {0x22, static_cast<uint8_t>(b.cpuUdpReadback ? 1 : 0)};
  Add32(r, b.cpuDestination);
  Add16(r, b.cpuDestinationPort);
  return r;
}

Reply WriteCpu(BoxState& b, const Ask& a) {
  if (a.n >= 8) {
    b.cpuUdpReadback = a.q[1] != 0;
    b.cpuDestination = GetBE32(a.q + 2);
    b.cpuDestinationPort = GetBE16(a.q + 6);
  }
  return {};
}

// A slot index of 8 or more is echoed back with a timeout of 0.
Reply ReadSlotTimeout(BoxState& b, const Ask& a) {
  if (a.n < 2) return {};
  Reply r = {0x32, a.q[1]};
  Add16(r, a.q[1] < 8 ? b.slotTimeout10ms[a.q[1]] : 0);
  return r;
}

// A short request or a slot index of 8 or more is dropped without a trace.
Reply WriteSlotTimeout(BoxState& b, const Ask& a) {
  if (a.n >= 4 && a.q[1] < 8) b.slotTimeout10ms[a.q[1]] = GetBE16(a.q + 2);
  return {};
}

// Ten bytes, plus four redundant-address bytes in the long form.
Reply ReadSerialMaster(BoxState& b, const Ask&) {
  const SerialMaster& m = b.serialMaster;
  Reply r = {0xA1, m.profile};
  AddBytes(r, m.target, 4);
  Add16(r, m.targetPort);
  AddBytes(r, m.further, 2);
  if (m.longForm) AddBytes(r, m.redundant, 4);
  return r;
}

// The redundant address is always stored, whatever longForm says.
Reply WriteSerialMaster(BoxState& b, const Ask& a) {
  if (a.n >= 14) {
    SerialMaster& m = b.serialMaster;
    m.profile = a.q[1];
    std::memcpy(m.target, a.q + 2, 4);
    m.targetPort = GetBE16(a.q + 6);
    std::memcpy(m.further, a.q + 8, 2);
    std::memcpy(m.redundant, a.q + 10, 4);
  }
  return {};
}

// A port index of 4 or more reports a default SerialPort: divisor 24, 8 data bits, parity 0, 1
// stop bit.
Reply ReadSerialPort(BoxState& b, const Ask& a) {
  if (a.n < 2) return {};
  SerialPort p = a.q[1] < 4 ? b.serialPorts[a.q[1]] : SerialPort{};
  Reply r = {0xA3, a.q[1], p.physicalLayer};
  Add16(r, p.baudDivisor);
  r.push_back(p.dataBits);
  r.push_back(p.parity);
  r.push_back(p.stopBits);
  Add16(r, p.interCharacterTime);
  return r;
}

Reply WriteSerialPort(BoxState& b, const Ask& a) {
  if (a.n >= 10 && a.q[1] < 4) {
    SerialPort& p = b.serialPorts[a.q[1]];
    p.physicalLayer = a.q[2];
    p.baudDivisor = GetBE16(a.q + 3);
    p.dataBits = a.q[5];
    p.parity = a.q[6];
    p.stopBits = a.q[7];
    p.interCharacterTime = GetBE16(a.q + 8);
  }
  return {};
}

// --- live values ------------------------------------------------------------

// 16 levels of block q[1] (of 32) of a universe.
Reply DmxBlock(BoxState& b, const Ask& a, uint8_t replyCode, const uint8_t (&levels)[512]) {
  // Block q[1] covers levels q[1] * 16 to q[1] * 16 + 15, so block 3 gives levels 48 to 63; a
  // block of 32 or more gives 16 zeros. The levels are animated to the request's time first.
  if (a.n < 2) return {};
  Animate(b, a.ms);
  Reply r = {replyCode};
  for (int i = 0; i < 16; ++i) r.push_back(a.q[1] < 32 ? levels[a.q[1] * 16 + i] : 0);
  return r;
}

Reply DmxOutput(BoxState& b, const Ask& a) { return DmxBlock(b, a, 0x3D, b.dmxOut); }
Reply DmxInput(BoxState& b, const Ask& a) { return DmxBlock(b, a, 0x36, b.dmxIn); }

// Ten bytes: code, slot and eight values, all zero for a slot of 8 or more.
Reply SlotValues(BoxState& b, const Ask& a) {
  if (a.n < 2) return {};
  Animate(b, a.ms);
  Reply r = {0x34, a.q[1]};
  for (int c = 0; c < 8; ++c) r.push_back(a.q[1] < 8 ? b.slotValues[a.q[1]][c] : 0);
  return r;
}

// --- UDP-configured parameters ----------------------------------------------

Reply ReadUdpConfig(BoxState& b, const Ask&) {  // '1' -> '2'
  // 1 + 19 + 4 = 24 bytes, or 20 without the redundant address; the header makes them 28 or 24.
  Reply r = {'2'};
  AddBytes(r, b.udpConfig, sizeof b.udpConfig);
  if (b.reportRedundant) AddBytes(r, b.redundantAddress, 4);
  return r;
}

Reply WriteUdpConfig(BoxState& b, const Ask& a) {  // '0'
  // Needs the code and 19 configuration bytes; the redundant address is taken only when all 24
  // bytes are there.
  if (a.n < 20) return {};
  std::memcpy(b.udpConfig, a.q + 1, sizeof b.udpConfig);
  if (a.n >= 24) std::memcpy(b.redundantAddress, a.q + 20, 4);
  return {kAck};
}

Reply ReadNodeName(BoxState& b, const Ask&) {  // 'I' -> 'J'
  // Name plus a terminating zero, padded to 18 bytes; a name longer than 16 characters is not cut,
  // so the reply grows.
  Reply r = {'J'};
  AddBytes(r, b.nodeName.data(), b.nodeName.size());
  r.push_back(0);
  if (r.size() < 18) r.resize(18, 0);  // 22 bytes with the header
  return r;
}

Reply WriteNodeName(BoxState& b, const Ask& a) {  // 'H'
  // Stops at the first zero byte, at the end of the request or after 17 characters, whichever
  // comes first.
  size_t len = 0;
  while (1 + len < a.n && len < 17 && a.q[1 + len] != 0) ++len;
  b.nodeName.assign(reinterpret_cast<const char*>(a.q + 1), len);
  return {kAck};
}

Reply ReadPort(BoxState& b, const Ask& a) {  // 'V' -> 'W'
  if (a.n < 2) return {};
  uint8_t idx = a.q[1];
  // Type 20: 'W', index, address, port, a fixed 1, then the name's length and the name.
  if (b.appType == 20) {
    RtpPort p = idx < 2 ? b.rtpPorts[idx] : RtpPort{};
    size_t len = std::min<size_t>(p.sessionName.size(), 255);
    Reply r = {'W', idx};
    Add32(r, p.remoteAddress);
    Add16(r, p.remotePort);
    r.push_back(1);
    r.push_back(static_cast<uint8_t>(len));
    AddBytes(r, p.sessionName.data(), len);
    return r;
  }
  if (b.appType == 23) {
    UmpEndpoint e = idx < 2 ? b.umpEndpoints[idx] : UmpEndpoint{};
    size_t len = std::min<size_t>(e.name.size(), 32);
    // Five fixed bytes plus a name of at most 32 bytes fill the 37 exactly.
    Reply r = {'W', idx, e.option, 0, static_cast<uint8_t>(len)};
    AddBytes(r, e.name.data(), len);
    r.resize(37, 0);  // 41 bytes with the header
    return r;
  }
  // Types other than 20 and 23 get no answer.
  return {};
}

Reply WritePort(BoxState& b, const Ask& a) {  // 'U'
  if (a.n < 2) return {};
  uint8_t idx = a.q[1];
  if (b.appType == 20 && a.n >= 10) {
    // The name's length comes from byte 9 and is capped by the bytes actually present.
    size_t len = std::min<size_t>(a.q[9], a.n - 10);
    // An index of 2 or more is still acknowledged, but nothing is stored.
    if (idx < 2) {
      RtpPort& p = b.rtpPorts[idx];
      p.remoteAddress = GetBE32(a.q + 2);
      p.remotePort = GetBE16(a.q + 6);
      p.sessionName.assign(reinterpret_cast<const char*>(a.q + 10), len);
    }
    return {kAck};
  }
  if (b.appType == 23 && a.n >= 5) {
    // The name's length comes from byte 4 and is capped at 32 and by the bytes present.
    size_t len = std::min<size_t>({size_t{a.q[4]}, size_t{32}, a.n - 5});
    if (idx < 2) {
      UmpEndpoint& e = b.umpEndpoints[idx];
      e.option = a.q[2];
      e.name.assign(reinterpret_cast<const char*>(a.q + 5), len);
    }
    return {kAck};
  }
  return {};
}

// An endpoint of type 23 is always 41 bytes; a port of type 20 carries its
// name's length at byte 13.
size_t WritePortLength(const BoxState& b, const uint8_t* p, size_t n) {
  // 41 bytes: the 4-byte header plus 37.
  if (b.appType == 23) return 41;
  // With the header, byte 13 is the name's length at q[9]: a four-letter name makes 14 + 4 = 18
  // bytes. Fewer than 14 bytes gives 0, which RequestLength turns into the whole receive.
  return n >= 14 ? 14 + size_t{p[13]} : 0;
}

constexpr bool kBare = false, kFramed = true;

}  // namespace

// At least one byte must follow the header, so a bare header counts as not framed.
bool IsFramed(const uint8_t* p, size_t n) { return n >= 5 && std::memcmp(p, kHeader, 4) == 0; }

// Each entry has the code, the framing, the total length with any header (0 means ask the length
// function), the length function, the handler and a label. FindCommand takes the first match, so
// the order matters.
const std::vector<Command>& Commands() {
  static const std::vector<Command> kCommands = {
      {0x13, kBare, 1, nullptr, Identity, "identity"},
      {0x13, kFramed, 5, nullptr, Identity, "identity"},
      {0x15, kBare, 1, nullptr, AppInfo, "application information"},
      {0x15, kFramed, 5, nullptr, AppInfo, "application information"},
      {0x10, kBare, 20, nullptr, WriteNetwork, "network parameters"},
      {0x10, kFramed, 24, nullptr, WriteNetwork, "network parameters"},
      {0x84, kBare, 1, nullptr, Restart, "restart"},
      {0x84, kFramed, 5, nullptr, Restart, "restart"},
      {'p', kFramed, 5, nullptr, PrepareMaster, "prepare master block"},
      {'q', kFramed, 5, nullptr, ReadMaster, "master block"},
      {0x41, kBare, 1, nullptr, ReadDmx, "read DMX parameters"},
      {0x40, kBare, 0, WriteDmxLength, WriteDmx, "write DMX parameters"},
      {0x21, kBare, 1, nullptr, ReadCpu, "read CPU parameters"},
      {0x20, kBare, 8, nullptr, WriteCpu, "write CPU parameters"},
      {0x31, kBare, 2, nullptr, ReadSlotTimeout, "read slot parameters"},
      {0x30, kBare, 4, nullptr, WriteSlotTimeout, "write slot parameters"},
      {0xA0, kBare, 1, nullptr, ReadSerialMaster, "read serial master"},
      {0xA4, kBare, 14, nullptr, WriteSerialMaster, "write serial master"},
      {0xA2, kBare, 2, nullptr, ReadSerialPort, "read serial port"},
      {0xA5, kBare, 10, nullptr, WriteSerialPort, "write serial port"},
      {0x3C, kBare, 2, nullptr, DmxOutput, "DMX output block"},
      {0x35, kBare, 2, nullptr, DmxInput, "DMX input block"},
      {0x33, kBare, 2, nullptr, SlotValues, "slot values"},
      {'1', kFramed, 5, nullptr, ReadUdpConfig, "read UDP configuration"},
      {'0', kFramed, 28, nullptr, WriteUdpConfig, "write UDP configuration"},
      {'I', kFramed, 5, nullptr, ReadNodeName, "read node name"},
      {'H', kFramed, 22, nullptr, WriteNodeName, "write node name"},
      {'V', kFramed, 6, nullptr, ReadPort, "read port"},
      {'U', kFramed, 0, WritePortLength, WritePort, "write port"},
  };
  return kCommands;
}

// An entry whose framing matches wins. With `dispatch`, an entry of the other framing is used
// instead: framed 0x31 reaches ReadUdpConfig and bare 0x31 reaches ReadSlotTimeout, while a bare
// 'p' still reaches PrepareMaster.
const Command* FindCommand(uint8_t code, bool framed, bool dispatch) {
  const Command* other = nullptr;
  for (const Command& c : Commands()) {
    if (c.code != code) continue;
    if (c.framed == framed) return &c;
    if (!other) other = &c;
  }
  return dispatch ? other : nullptr;
}

Reply BoxReply(BoxState& box, const Ask& ask) {
  // An unknown code gives an empty reply, so the request is not answered.
  const Command* c = FindCommand(ask.q[0], ask.framed, true);
  return c ? c->handler(box, ask) : Reply{};
}

// Framing is matched exactly here, so there is no fallback; unknown codes, a length of 0 and a
// length longer than what arrived all take the whole receive. Two bare 0x30 writes in 8 bytes are
// cut as 4 and 4; a framed 18-byte 'U' that arrived as 16 bytes is handed on as those 16.
size_t RequestLength(const BoxState& box, const uint8_t* p, size_t n) {
  if (n == 0) return 0;
  const bool framed = IsFramed(p, n);
  const Command* c = FindCommand(framed ? p[4] : p[0], framed, false);
  size_t len = 0;
  if (c) len = c->length ? c->length : c->lengthOf(box, p, n);
  return len == 0 || len > n ? n : len;
}

}  // namespace ostrix::sim
