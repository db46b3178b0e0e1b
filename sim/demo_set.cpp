// Per-type box state, the demo set of ostrix-sim and the set-file reader.
#include <arpa/inet.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "protocol/wire.h"
#include "sim/box_emulator.h"
#include "sim/text.h"

namespace ostrix::sim {

namespace {

void PutAddress(uint8_t* p, uint32_t a) { PutBE32(p, a); }

void FillModules(BoxState& b, const uint8_t (&codes)[8]) {
  for (int s = 0; s < 8; ++s) {
    b.modules[s][0] = codes[s];
    b.modules[s][1] = codes[s] == 0xFF ? 0 : 1;  // board revision, not interpreted
  }
}

}  // namespace

std::string TypeLabel(uint8_t t) {
  static const char* const kLabels[] = {
      "unknown",          "DMX node",         "MIDI node (UDP)",  "serial node x4",  "timecode node",
      "I/O rack 3 OX",    "I/O rack 8 OX",    "I/O rack 3 Art-Net", "I/O rack 8 Art-Net", "I/O rack 3 MIDI",
      "I/O rack 8 MIDI",  "partner MIDI A",   "partner MIDI B",   "partner master C", "partner node D",
      "DMX node x2",      "stage node",       "relay node 4",     "relay node 6",    "serial node x2",
      "RUD-AZER Izor",    "I/O rack 3 Modbus", "I/O rack 8 Modbus", "UMP node",        "DALI node x2",
      "CAN node"};
  return t < sizeof kLabels / sizeof kLabels[0] ? kLabels[t] : "unknown";
}

BoxState MakeBox(uint32_t address, uint8_t appType) {
  BoxState b;
  const uint8_t n = static_cast<uint8_t>(address);
  b.address = address;
  b.appType = appType;
  b.mac[3] = static_cast<uint8_t>(address >> 8);
  b.mac[4] = appType;
  b.mac[5] = n;
  b.ipAddress = address;
  b.subnetMask = 0xFFFFFF00;
  b.gateway = (address & 0xFFFFFF00) | 1;
  b.fwMajor = 4;
  b.fwMinor = static_cast<uint8_t>(appType % 10);
  b.nodeName = "Node " + std::to_string(n);

  // Defaults that every type may be asked about.
  const uint32_t host = MakeAddress(127, 0, 0, 1);
  b.cpuDestination = host;
  b.cpuDestinationPort = 5000;
  for (int s = 0; s < 8; ++s) b.slotTimeout10ms[s] = static_cast<uint16_t>(s == 0 ? 0 : 50 * s);
  b.serialMaster.profile = 1;
  PutAddress(b.serialMaster.target, host);
  b.serialMaster.targetPort = 6000;
  static const uint8_t kLayers[4] = {0, 1, 2, 0};
  static const uint16_t kDivisors[4] = {24, 12, 2, 1};  // 9600, 19200, 115200, 230400 bit/s
  for (int p = 0; p < 4; ++p) {
    b.serialPorts[p].physicalLayer = kLayers[p];
    b.serialPorts[p].baudDivisor = kDivisors[p];
    b.serialPorts[p].parity = static_cast<uint8_t>(p == 1 ? 2 : 0);
    b.serialPorts[p].interCharacterTime = static_cast<uint16_t>(10 * p);
  }

  switch (appType) {
    case 1:
    case 15:  // DMX
      b.dmxProtocol = 1;
      b.universeIn = 0;
      b.universeOut = 1;
      break;
    case 2:
    case 4: {  // MIDI / timecode over UDP: profile, target, control port, four groups
      uint8_t* c = b.udpConfig;
      c[0] = appType == 4 ? 1 : 0;
      PutAddress(c + 1, host);
      PutBE16(c + 5, 5004);
      PutBE16(c + 7, 5008);   // MIDI IN, first column
      c[9] = appType == 4 ? 1 : 0;  // full MTC flag on the timecode node
      PutBE16(c + 10, 5010);  // MIDI IN, second column
      PutBE16(c + 13, 5012);  // MIDI OUT, first column
      PutBE16(c + 16, 5014);  // MIDI OUT, second column
      PutAddress(b.redundantAddress, MakeAddress(127, 0, 0, 2));
      b.nodeName = (appType == 4 ? "Timecode " : "MIDI ") + std::to_string(n);
      break;
    }
    case 3:
      break;
    case 19:
      b.serialMaster.profile = 0;
      b.serialMaster.longForm = false;  // older firmware: 10-byte answer
      break;
    case 5:
    case 7:
    case 9:
    case 21: {  // three slots: digital in, analog in, empty
      static const uint8_t kRack3[8] = {0x81, 0xA0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
      FillModules(b, kRack3);
      break;
    }
    case 6:
    case 8:
    case 10:
    case 22: {  // eight slots of both families, one empty
      static const uint8_t kRack8[8] = {0x81, 0x92, 0xA0, 0xB0, 0xFF, 0x83, 0xA2, 0x9E};
      FillModules(b, kRack8);
      break;
    }
    case 17:  // relay nodes: the program knows the board; we animate it
      b.modules[0][0] = 0x9E;
      break;
    case 18:
      b.modules[0][0] = 0x9F;
      break;
    case 13:
      for (int i = 0; i < 56; ++i) b.masterInfo[i] = static_cast<uint8_t>(i + 1);
      break;
    case 20:
      b.deviceName = "Izor Studio " + std::to_string(n);
      b.portCount = 2;
      b.rtpPorts[0] = {host, 5004, "Session A"};
      b.rtpPorts[1] = {0, 0, "Session B"};
      break;
    case 23:
      b.deviceName = "UMP Node " + std::to_string(n);
      b.portCount = 2;
      b.umpEndpoints[0] = {0, "Endpoint 1"};
      b.umpEndpoints[1] = {0, "Endpoint 2"};
      break;
    default:
      break;
  }
  return b;
}

BoxState SilentBox(uint32_t address) {
  BoxState b = MakeBox(address, 1);
  b.silent = true;
  b.udpLegacy = false;  // nothing is asked there; one socket fewer
  return b;
}

std::vector<BoxState> DemoBoxes() {
  static const uint8_t kTypes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 13, 17, 18, 19, 20, 21, 22, 23};
  std::vector<BoxState> boxes;
  unsigned last = 100;
  for (uint8_t t : kTypes) boxes.push_back(MakeBox(MakeAddress(127, 0, 0, last++), t));
  BoxState silent = MakeBox(MakeAddress(127, 0, 0, last++), 1);
  silent.faults[0x15] = Fault{FaultKind::NoAnswer, 0};
  boxes.push_back(silent);
  BoxState udpOnly = MakeBox(MakeAddress(127, 0, 0, last++), 4);
  udpOnly.tcp = false;
  boxes.push_back(udpOnly);
  return boxes;
}

bool LoadSetFile(const std::string& path, std::vector<BoxState>& boxes, BootLoaderConfig& bootLoader,
                 bool& withBootLoader, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = path + ": cannot be read";
    return false;
  }
  boxes.clear();
  withBootLoader = false;
  std::string line;
  int lineNo = 0;
  auto fail = [&](const std::string& what) {
    error = path + ":" + std::to_string(lineNo) + ": " + what;
    return false;
  };
  while (std::getline(in, line)) {
    ++lineNo;
    std::vector<std::string> w = Words(line);
    if (w.empty()) continue;
    if (w[0] != "box" && w[0] != "bootloader") return fail("unknown keyword '" + w[0] + "'");
    if (w.size() < 2) return fail("address missing");
    std::vector<std::pair<std::string, std::string>> kv;
    for (size_t i = 2; i < w.size(); ++i) {
      size_t eq = w[i].find('=');
      if (eq == std::string::npos) return fail("expected key=value, got '" + w[i] + "'");
      kv.emplace_back(w[i].substr(0, eq), w[i].substr(eq + 1));
    }

    if (w[0] == "box") {
      uint32_t address = 0;
      if (!ParseLoopback(w[1], address)) return fail("not a 127.x.x.x address: '" + w[1] + "'");
      long type = 1;
      for (const auto& [k, v] : kv)
        if (k == "type" && !ParseNumber(v, 0, 255, type)) return fail("bad type '" + v + "'");
      BoxState b = MakeBox(address, static_cast<uint8_t>(type));
      for (const auto& [k, v] : kv) {
        bool flag = false;
        long num = 0;
        uint32_t a = 0;
        if (k == "type") {
          continue;
        } else if (k == "tcp" || k == "udp" || k == "udp5004" || k == "udplegacy" || k == "animate" ||
                   k == "shortinfo" || k == "redundant" || k == "silent") {
          if (!ParseBool(v, flag)) return fail("bad value for " + k + ": '" + v + "'");
          if (k == "tcp") b.tcp = flag;
          if (k == "udp") b.udp5004 = b.udpLegacy = flag;
          if (k == "udp5004") b.udp5004 = flag;
          if (k == "udplegacy") b.udpLegacy = flag;
          if (k == "animate") b.animate = flag;
          if (k == "shortinfo") b.shortAppInfo = flag;
          if (k == "redundant") b.reportRedundant = flag;
          if (k == "silent") b.silent = flag;
        } else if (k == "name") {
          b.deviceName = v;
        } else if (k == "node") {
          b.nodeName = v;
        } else if (k == "ports") {
          if (!ParseNumber(v, 0, 255, num)) return fail("bad port count '" + v + "'");
          b.portCount = static_cast<uint8_t>(num);
        } else if (k == "fw") {
          if (!ParseVersion(v, b.fwMajor, b.fwMinor)) return fail("bad firmware version '" + v + "'");
        } else if (k == "extra") {
          if (!ParseNumber(v, 0, 255, num)) return fail("bad extra byte '" + v + "'");
          b.appInfoExtra = static_cast<uint8_t>(num);
        } else if (k == "mac") {
          if (!ParseMac(v, b.mac)) return fail("bad MAC address '" + v + "'");
        } else if (k == "ip" || k == "mask" || k == "gw") {
          if (!ParseAddress(v, a)) return fail("bad address '" + v + "'");
          (k == "ip" ? b.ipAddress : k == "mask" ? b.subnetMask : b.gateway) = a;
        } else if (k == "serial") {
          if (v != "long" && v != "short") return fail("serial must be long or short");
          b.serialMaster.longForm = v == "long";
        } else if (k == "fault") {
          uint8_t code = 0;
          Fault f;
          if (!ParseFault(v, code, f)) return fail("bad fault '" + v + "'");
          b.faults[code] = f;
        } else {
          return fail("unknown box key '" + k + "'");
        }
      }
      for (const auto& other : boxes)
        if (other.address == address) return fail("address used twice: " + w[1]);
      boxes.push_back(b);
      continue;
    }

    // bootloader ADDRESS[:PORT]
    BootLoaderConfig c;
    std::string addr = w[1];
    size_t colon = addr.find(':');
    if (colon != std::string::npos) {
      long port = 0;
      if (!ParseNumber(addr.substr(colon + 1), 1, 65535, port)) return fail("bad port in '" + w[1] + "'");
      c.port = static_cast<uint16_t>(port);
      addr.resize(colon);
    }
    if (!ParseLoopback(addr, c.address)) return fail("not a 127.x.x.x address: '" + w[1] + "'");
    for (const auto& [k, v] : kv) {
      bool flag = false;
      long num = 0;
      if (k == "udp" || k == "tcp" || k == "length") {
        if (!ParseBool(v, flag)) return fail("bad value for " + k + ": '" + v + "'");
        if (k == "udp") c.udp = flag;
        if (k == "tcp") c.tcp = flag;
        if (k == "length") c.answerLength = flag;
      } else if (k == "version") {
        if (!ParseVersion(v, c.versionMajor, c.versionMinor)) return fail("bad version '" + v + "'");
      } else if (k == "fw") {
        if (!ParseVersion(v, c.fwMajor, c.fwMinor)) return fail("bad firmware version '" + v + "'");
      } else if (k == "type" || k == "vendor") {
        if (!ParseNumber(v, 0, 255, num)) return fail("bad " + k + " '" + v + "'");
        (k == "type" ? c.appType : c.vendorId) = static_cast<uint8_t>(num);
      } else if (k == "record") {
        if (!ParseNumber(v, 0, 240, num)) return fail("bad record length '" + v + "'");
        c.recordLength = static_cast<int>(num);
      } else if (k == "silent") {
        if (!ParseNumber(v, -1, 1 << 20, num)) return fail("bad block ordinal '" + v + "'");
        c.silentAtBlock = static_cast<int>(num);
      } else if (k == "mac") {
        if (!ParseMac(v, c.mac)) return fail("bad MAC address '" + v + "'");
      } else if (k == "fault") {
        uint8_t code = 0;
        Fault f;
        if (!ParseFault(v, code, f)) return fail("bad fault '" + v + "'");
        c.faults[code] = f;
      } else {
        return fail("unknown bootloader key '" + k + "'");
      }
    }
    if (withBootLoader) return fail("a second bootloader line");
    bootLoader = c;
    withBootLoader = true;
  }
  return true;
}

}  // namespace ostrix::sim
