// Per-type box state and the demo set of ostrix-sim.
#include <string>
#include <vector>

#include "protocol/wire/bytes.h"
#include "sim/box_emulator.h"

namespace ostrix::sim {

std::string TypeLabel(uint8_t t) {
  // clang-format off
  static const char* const kLabels[] = {
      "unknown",          "DMX node",         "MIDI node (UDP)",  "serial node x4",  "timecode node",
      "I/O rack 3 OX",    "I/O rack 8 OX",    "I/O rack 3 Art-Net", "I/O rack 8 Art-Net", "I/O rack 3 MIDI",
      "I/O rack 8 MIDI",  "partner MIDI A",   "partner MIDI B",   "partner master C", "partner node D",
      "DMX node x2",      "stage node",       "relay node 4",     "relay node 6",    "serial node x2",
      "RUD-AZER Izor",    "I/O rack 3 Modbus", "I/O rack 8 Modbus", "UMP node",        "DALI node x2",
      "CAN node"};
  // clang-format on
  return t < sizeof kLabels / sizeof kLabels[0] ? kLabels[t] : "unknown";
}

namespace {

const uint32_t kHost = MakeAddress(127, 0, 0, 1);

void PutAddress(uint8_t* p, uint32_t a) { PutBE32(p, a); }

void FillModules(BoxState& b, const uint8_t (&codes)[8]) {
  for (int s = 0; s < 8; ++s) {
    b.modules[s][0] = codes[s];
    b.modules[s][1] = codes[s] == 0xFF ? 0 : 1;  // board revision, not interpreted
  }
}

// Identity and the parameters that any box may be asked about.
void CommonDefaults(BoxState& b, uint32_t address, uint8_t appType) {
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

  b.cpuDestination = kHost;
  b.cpuDestinationPort = 5000;
  for (int s = 0; s < 8; ++s) b.slotTimeout10ms[s] = static_cast<uint16_t>(s == 0 ? 0 : 50 * s);
  b.serialMaster.profile = 1;
  PutAddress(b.serialMaster.target, kHost);
  b.serialMaster.targetPort = 6000;
  static const uint8_t kLayers[4] = {0, 1, 2, 0};
  static const uint16_t kDivisors[4] = {24, 12, 2, 1};  // 9600, 19200, 115200, 230400 bit/s
  for (int p = 0; p < 4; ++p) {
    b.serialPorts[p].physicalLayer = kLayers[p];
    b.serialPorts[p].baudDivisor = kDivisors[p];
    b.serialPorts[p].parity = static_cast<uint8_t>(p == 1 ? 2 : 0);
    b.serialPorts[p].interCharacterTime = static_cast<uint16_t>(10 * p);
  }
}

// MIDI / timecode over UDP: profile, target, control port, four groups.
void UdpConfigured(BoxState& b, uint8_t n) {
  const bool timecode = b.appType == 4;
  uint8_t* c = b.udpConfig;
  c[0] = timecode ? 1 : 0;
  PutAddress(c + 1, kHost);
  PutBE16(c + 5, 5004);
  PutBE16(c + 7, 5008);     // MIDI IN, first column
  c[9] = timecode ? 1 : 0;  // full MTC flag on the timecode node
  PutBE16(c + 10, 5010);    // MIDI IN, second column
  PutBE16(c + 13, 5012);    // MIDI OUT, first column
  PutBE16(c + 16, 5014);    // MIDI OUT, second column
  PutAddress(b.redundantAddress, MakeAddress(127, 0, 0, 2));
  b.nodeName = (timecode ? "Timecode " : "MIDI ") + std::to_string(n);
}

// What a box of its type has: modules, names, ports.
void TypeDefaults(BoxState& b, uint8_t n) {
  static const uint8_t kRack3[8] = {0x81, 0xA0, 0xFF, 0xFF,
                                    0xFF, 0xFF, 0xFF, 0xFF};  // digital, analog, empty
  static const uint8_t kRack8[8] = {0x81, 0x92, 0xA0, 0xB0,
                                    0xFF, 0x83, 0xA2, 0x9E};  // both families, one empty
  switch (b.appType) {
    case 1:
    case 15:  // DMX
      b.dmxProtocol = 1;
      b.universeIn = 0;
      b.universeOut = 1;
      break;
    case 2:
    case 4: UdpConfigured(b, n); break;
    case 19:
      b.serialMaster.profile = 0;
      b.serialMaster.longForm = false;  // older firmware: 10-byte answer
      break;
    case 5:
    case 7:
    case 9:
    case 21: FillModules(b, kRack3); break;
    case 6:
    case 8:
    case 10:
    case 22: FillModules(b, kRack8); break;
    case 17:  // relay nodes: the program knows the board; we animate it
      b.modules[0][0] = 0x9E;
      break;
    case 18: b.modules[0][0] = 0x9F; break;
    case 13:
      for (int i = 0; i < 56; ++i) b.masterInfo[i] = static_cast<uint8_t>(i + 1);
      break;
    case 20:
      b.deviceName = "Izor Studio " + std::to_string(n);
      b.portCount = 2;
      b.rtpPorts[0] = {kHost, 5004, "Session A"};
      b.rtpPorts[1] = {0, 0, "Session B"};
      break;
    case 23:
      b.deviceName = "UMP Node " + std::to_string(n);
      b.portCount = 2;
      b.umpEndpoints[0] = {0, "Endpoint 1"};
      b.umpEndpoints[1] = {0, "Endpoint 2"};
      break;
    default:  // type 3 among them: the defaults above
      break;
  }
}

}  // namespace

BoxState MakeBox(uint32_t address, uint8_t appType) {
  BoxState b;
  CommonDefaults(b, address, appType);
  TypeDefaults(b, static_cast<uint8_t>(address));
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

}  // namespace ostrix::sim
