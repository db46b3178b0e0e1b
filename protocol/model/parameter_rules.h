// The rules the editors apply to what the user enters before anything is
// sent: ranges, address rules, the values they repair with a warning, and
// the texts they say.  Pure functions on the settings of parameters.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "protocol/model/parameters.h"
#include "protocol/wire/address_text.h"

namespace ostrix {

// A number as the editors read their number boxes, by atoi rules: leading
// blanks, an optional sign, the digits up to the first other character; no
// digits give 0.  A number too large for an int is clamped, and a text
// longer than 255 characters reads as kNumberTooLong, which no range takes.
constexpr int kNumberTooLong = -2147483647 - 1;
int ReadDecimalNumber(const std::string& text);

// A dotted address by the sockets interface's inet_addr rules, host order.
// False for text inet_addr rejects and for 255.255.255.255, which it cannot
// tell apart from a failure.
bool ParseDottedAddress(const std::string& text, uint32_t& address);

// A port number of a network setting or a target: 0 to 65535.
inline bool IsPortNumber(long long value) { return value >= 0 && value <= 65535; }

// The choices of the editors' radio buttons and lists, by code.  Null for a
// code that has no choice.
const char* DmxProtocolName(int code);    // "Ostrix", "Art-Net", "Modbus"
const char* SerialProfileName(int code);  // "Polled UDP" ... "Peer to Peer"
const char* MidiProfileName(int code);    // "Ostrix Peer to Peer", ... (0, 1, 3)
const char* PhysicalLayerName(int code);  // "RS232", "RS422", "RS485"
// -1 when the name is none of them.
int DmxProtocolCode(const std::string& name);
int SerialProfileCode(const std::string& name);
int MidiProfileCode(const std::string& name);
int PhysicalLayerCode(const std::string& name);

// The editors' texts (refusals, warnings) that the rules below give.
extern const char* const kDmxInvalidText;
extern const char* const kArtNetInvalidText;
extern const char* const kInvalidDestinationAddressText;
extern const char* const kInvalidTimeoutText;
extern const char* const kInvalidRedundantDestinationText;
extern const char* const kInvalidDestinationPortText;
extern const char* const kInvalidSpeedText;           // warning, repaired to 1200
extern const char* const kInvalidInterCharacterText;  // warning, repaired to 0
extern const char* const kUnknownDataBitsText;        // warnings on reading a port
extern const char* const kUnknownStopBitsText;
extern const char* const kUnknownParityText;
extern const char* const kTimecodePortsCorrectedText;
// The same correction said where no window shows it (a group's Read).
extern const char* const kTimecodePortsCorrectedInReadText;
extern const char* const kObsoleteRtpFirmwareText;
extern const char* const kMidiInvalidTargetText;
extern const char* const kMidiInvalidRedundantText;
extern const char* const kNodeNameTooLongText;
extern const char* const kRtpInvalidAddressText;
extern const char* const kRtpInvalidPortText;
extern const char* const kSessionNameTooLongText;
extern const char* const kUmpNameTooLongText;

// Longest timeout a slot takes, in ms (the wire carries tens of ms).
constexpr long long kMaxSlotTimeoutMs = 655350;
// Longest names, in bytes: node name (its datagram carries 16 characters),
// session name (24 bytes or more are refused), UMP endpoint name.
constexpr size_t kNodeNameLimit = 16;
constexpr size_t kSessionNameRefusedFrom = 24;
constexpr size_t kUmpNameLimit = 32;
// Remote port of a RUD-AZER Izor port whose Host/Port text names no port.
constexpr uint16_t kDefaultRtpRemotePort = 5004;

// The serial port editor's conversions between its speed and the divisor of
// 230400 bit/s the box keeps.
unsigned SerialSpeedOfDivisor(uint16_t divisor);  // 1200 for 0
uint16_t SerialDivisorOfSpeed(long long speed);   // capped at 65535; 0 above 230400

// The port text per port field of the MIDI-family editors, in the order they
// check them: control port 1 and 2, MIDI IN 1 and 2, MIDI OUT 1 and 2.
const char* MidiPortText(MidiDeviceKind kind, int field);

// The Host/Port text of a RUD-AZER Izor port: "" for address 0, else
// "a.b.c.d:port".  And back: null when accepted, else the refusal text.
std::string RtpRemoteText(uint32_t address, uint16_t port);
const char* ParseRtpRemote(const std::string& text, uint32_t& address, uint16_t& port);

// One thing a rule said about a group: a refusal (nothing may be sent) or a
// warning (the value was repaired as the editor repairs it, and is sent).
struct RuleNotice {
  bool refused = true;
  std::string where;  // "dmx", "slot 2", "serial port 1", "midi", ...
  std::string text;   // the editor's text
};

// Checks every group present as its editor checks it, in the editor's order,
// stopping at a group's first refusal; repairs what the editor repairs.
// Elements the layout does not have, and groups the type does not have, are
// refused too.  True when nothing was refused.  A loop over the groups
// (parameter_groups.cpp).
bool CheckSettings(const SettingsLayout& layout, BoxSettings& settings,
                   std::vector<RuleNotice>& notices);

// Each group's check alone; null when accepted, else the refusal text.
const char* CheckDmx(const DmxSettings& s);
const char* CheckIOCpu(const IoCpuSettings& s);
const char* CheckIOArtNet(const IoArtNetSettings& s);
const char* CheckSlot(const IoSlotSettings& s);
const char* CheckSerialDevice(const SerialDeviceSettings& s);
// Repairs speed and inter-character time; `warnings` receives their texts.
const char* CheckSerialPort(SerialPortSettings& s, std::vector<const char*>& warnings);
const char* CheckMidiDevice(MidiDeviceKind kind, const MidiDeviceSettings& s);
const char* CheckRtpPort(const RtpPortSettings& s);
const char* CheckUmpEndpoint(const UmpEndpointSettings& s);

// 1-based names of elements as the device tree shows them.
std::string SlotWhere(int slot);
std::string SerialPortWhere(int port);
std::string RtpPortWhere(int port);
std::string UmpEndpointWhere(int endpoint);

// --- Network settings of a box (the main window's network fields) -----------

extern const char* const kInvalidIpAddressText;
extern const char* const kInvalidSubnetMaskText;
extern const char* const kInvalidGatewayText;
extern const char* const kInvalidTcpPortText;
extern const char* const kInvalidUdpPortText;
extern const char* const kInvalidTcpMirrorPortText;

// The network fields to change (the main window's boxes, `ostrixctl net`'s
// options, a backup's network); a field not given keeps the box's value.
struct NetworkChange {
  std::optional<std::string> ip, mask, gateway;  // dotted addresses
  std::optional<long long> tcpPort, mirrorPort, udpPort;
};

// The values the network write sends.
struct NetworkValues {
  uint32_t ip = 0, mask = 0, gateway = 0;
  uint16_t tcpPort = 0, mirrorPort = 0, udpPort = 0;
};

// Each given field in the window's order (IP address, subnet mask, gateway;
// TCP port, UDP port, TCP mirror port) is checked and stored in `values`;
// the first refused one stops, the fields before it stay stored.  Null when
// every field was accepted, else the refusal text.
const char* ApplyNetworkAddresses(const NetworkChange& change, NetworkValues& values);
const char* ApplyNetworkPorts(const NetworkChange& change, NetworkValues& values);

}  // namespace ostrix
