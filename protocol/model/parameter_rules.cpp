/*
 * Holds the checks the editors apply to entered settings before anything is sent, together with
 * the texts they show and the conversions those checks share. Parsing comes first:
 * ReadDecimalNumber reads number boxes, ParseDottedAddress reads addresses and ParseRtpRemote
 * reads a Host/Port text. The name tables turn choice codes into names and back. Each Check*
 * function returns null or its first refusal text. Only CheckSerialPort changes its argument,
 * repairing speed and inter-character time and reporting warnings. ApplyNetworkAddresses and
 * ApplyNetworkPorts check each given network field and store it straight into the values to send.
 */
#include "protocol/model/parameter_rules.h"

#include <algorithm>
#include <cctype>
#include <climits>

#include "protocol/wire/address_text.h"
#include "protocol/wire/window_text.h"

namespace ostrix {

int ReadDecimalNumber(const std::string& text) {
  // Long text is rejected before any parsing, so the digit loop below never runs more than 255
  // times.
  if (text.size() > 255) return kNumberTooLong;
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  // The sign is read only right after the blanks; a sign elsewhere ends the digits, so "12-3"
  // reads 12.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    // value never exceeds 2147483648 before this step, so value * 10 + 9 cannot overflow a long
    // long.
    value = value * 10 + (text[i] - '0');
    // The cap keeps one past INT_MAX so that a negative number can still reach INT_MIN:
    // "-3000000000" caps at 2147483648 and negates to INT_MIN, while "3000000000" is clamped below
    // to INT_MAX.
    if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) value = -value;
  return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

bool ParseDottedAddress(const std::string& text, uint32_t& address) {
  // Delegates to InetAddr with the string's C text.
  return InetAddr(text.c_str(), address);
}

namespace {

// The position in each table is the code, so the order of names must match the codes the box uses.
const char* const kDmxProtocols[] = {"Ostrix", "Art-Net", "Modbus"};
const char* const kSerialProfiles[] = {OSTRIX_TEXT("Polled UDP"), OSTRIX_TEXT("Automatic UDP"),
                                       OSTRIX_TEXT("Polled TCP"), OSTRIX_TEXT("Automatic TCP"),
                                       OSTRIX_TEXT("Peer to Peer")};
// Code 2 has no entry, so MidiProfileName(2) gives null and CodeOf never returns 2.
const char* const kMidiProfiles[] = {"Ostrix Peer to Peer", "Standard RUD-AZER Izor", nullptr,
                                     "SimpleUDP"};
const char* const kPhysicalLayers[] = {"RS232", "RS422", "RS485"};

template <size_t N>
const char* NameOf(const char* const (&names)[N], int code) {
  // Negative or too-large codes give null instead of reading outside the table.
  return code >= 0 && static_cast<size_t>(code) < N ? names[code] : nullptr;
}
template <size_t N>
int CodeOf(const char* const (&names)[N], const std::string& name) {
  for (size_t i = 0; i < N; ++i) {
    // Null entries are skipped so that a gap in a table cannot match any name.
    if (names[i] && name == names[i]) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

const char* DmxProtocolName(int code) { return NameOf(kDmxProtocols, code); }
const char* SerialProfileName(int code) { return NameOf(kSerialProfiles, code); }
const char* MidiProfileName(int code) { return NameOf(kMidiProfiles, code); }
const char* PhysicalLayerName(int code) { return NameOf(kPhysicalLayers, code); }
int DmxProtocolCode(const std::string& name) { return CodeOf(kDmxProtocols, name); }
int SerialProfileCode(const std::string& name) { return CodeOf(kSerialProfiles, name); }
int MidiProfileCode(const std::string& name) { return CodeOf(kMidiProfiles, name); }
int PhysicalLayerCode(const std::string& name) { return CodeOf(kPhysicalLayers, name); }

const char* const kDmxInvalidText =
    OSTRIX_TEXT("Invalid DMX parameter\nPlease check entered values");
const char* const kArtNetInvalidText =
    OSTRIX_TEXT("Invalid ArtNet parameter\nPlease check entered values");
const char* const kInvalidDestinationAddressText =
    OSTRIX_TEXT("Invalid value for destination IP address");
const char* const kInvalidTimeoutText = OSTRIX_TEXT("Invalid value for timeout");
const char* const kInvalidRedundantDestinationText =
    OSTRIX_TEXT("Invalid value for redundant destination IP address");
const char* const kInvalidDestinationPortText = OSTRIX_TEXT("Invalid value for destination port");
const char* const kInvalidSpeedText =
    OSTRIX_TEXT("Invalid baud rate entered.\nBaud rate will be set to 1200 bauds by default");
const char* const kInvalidInterCharacterText = OSTRIX_TEXT(
    "Invalid value entered for inter-character timeout.\nValue will be set to 0 by default");
const char* const kUnknownDataBitsText =
    OSTRIX_TEXT("Unknown value received from Ostrix for data bits.\nDefault value set to 8 bits");
const char* const kUnknownStopBitsText = OSTRIX_TEXT(
    "Unknown value received from Ostrix for stop bits.\nDefault value set to 1 stopbit");
const char* const kUnknownParityText = OSTRIX_TEXT(
    "Unknown value received from Ostrix for parity bit.\nDefault value set to no parity");
const char* const kTimecodePortsCorrectedText = OSTRIX_TEXT(
    "The MIDI Data ports returned by the Ostrix are not valid for the current configuration "
    "profile.\r\nThis may occur if you just changed the Ostrix IP address.\r\n\r\nThe Editor has "
    "corrected them automatically but you have to click on 'Upload' button to confirm the change.");
const char* const kTimecodePortsCorrectedInReadText =
    "the MIDI data ports returned by the Ostrix are not valid for the current configuration "
    "profile (this may occur after its IP address changed); the settings read hold them "
    "corrected, and writing them back stores the correction";
const char* const kObsoleteRtpFirmwareText = OSTRIX_TEXT(
    "This version of Ostrix Editor is not compatible with the version of RUD-AZER Izor firmware "
    "being run in this MIDI Ostrix.\n\nPlease use a legacy version of the Ostrix or contact "
    "Ostrix to upgrade the CPU");
const char* const kMidiInvalidTargetText = OSTRIX_TEXT("Invalid value for IP address");
const char* const kMidiInvalidRedundantText = OSTRIX_TEXT("Invalid value for redundant IP address");
const char* const kNodeNameTooLongText = OSTRIX_TEXT("RUD-AZER izor name is too long");
const char* const kRtpInvalidAddressText = OSTRIX_TEXT("Destination IP address is invalid");
const char* const kRtpInvalidPortText = OSTRIX_TEXT("Destination port is invalid");
const char* const kSessionNameTooLongText = OSTRIX_TEXT("RUD-AZER Izor endpoint name is too long");
const char* const kUmpNameTooLongText = OSTRIX_TEXT(
    "LX60 endpoint name is too long.\nIt must fit in 32 bytes once encoded in UTF-8 (accented "
    "and other non-ASCII characters take 2 to 4 bytes each).");

namespace {

// Values an editor's radio buttons or lists cannot hold; only a document
// written by hand can, and these say so.
const char* const kInvalidChoiceText = "Invalid choice: not one the editor offers";
const char* const kInvalidDataBitsText = "Invalid value for data bits (5 to 8)";
const char* const kInvalidStopBitsText = "Invalid value for stop bits (1, or 2 for 1.5/2)";
const char* const kInvalidParityText = "Invalid value for parity";
const char* const kInvalidDivisorText = "Invalid value for baud divisor (0 to 65535)";
const char* const kNoFullMtcText = "Only a timecode box has the full MTC message option";

// Divisors are taken of this clock: divisor 24 means 230400 / 24 = 9600 bit/s.
constexpr unsigned kSerialClock = 230400;

// Only whether the text parses matters here; the parsed value is discarded.
bool Address(const std::string& text) {
  uint32_t address = 0;
  return ParseDottedAddress(text, address);
}

}  // namespace

unsigned SerialSpeedOfDivisor(uint16_t divisor) {
  // Divisor 0 would divide by zero, so it reads as 1200 bit/s instead.
  return divisor == 0 ? 1200u : kSerialClock / divisor;
}

uint16_t SerialDivisorOfSpeed(long long speed) {
  if (speed < 1) speed = 1200;  // repaired before; never divide by zero
  // Integer division, so speeds above 230400 give divisor 0, and speed 1 gives 230400, which the
  // next line caps at 65535.
  const long long divisor = kSerialClock / speed;
  return static_cast<uint16_t>(divisor > 65535 ? 65535 : divisor);
}

const char* MidiPortText(MidiDeviceKind kind, int field) {
  // clang-format off
  static const char* const kTimecode[6] = {
      OSTRIX_TEXT("Invalid value for MIDI control port"), OSTRIX_TEXT("Invalid value for LTC control port"),
      OSTRIX_TEXT("Invalid value for MIDI IN port"),      OSTRIX_TEXT("Invalid value for LTC IN port"),
      OSTRIX_TEXT("Invalid value for MIDI OUT port"),     OSTRIX_TEXT("Invalid value for LTC OUT port")};
  // clang-format on
  static const char* const kMidi[6] = {OSTRIX_TEXT("Invalid value for MIDI 1 control port"),
                                       OSTRIX_TEXT("Invalid value for MIDI 2 control port"),
                                       OSTRIX_TEXT("Invalid value for MIDI IN 1 port"),
                                       OSTRIX_TEXT("Invalid value for MIDI IN 2 port"),
                                       OSTRIX_TEXT("Invalid value for MIDI OUT 1 port"),
                                       OSTRIX_TEXT("Invalid value for MIDI OUT 2 port")};
  // The field index follows the port order CheckMidiFields uses; anything outside 0 to 5 has no
  // text.
  if (field < 0 || field > 5) return nullptr;
  return kind == MidiDeviceKind::Timecode ? kTimecode[field] : kMidi[field];
}

std::string RtpRemoteText(uint32_t address, uint16_t port) {
  // Address 0 means no remote and shows as empty text, which ParseRtpRemote reads back as address
  // 0.
  if (address == 0) return "";
  return AddressText(address) + ":" + std::to_string(port);
}

const char* ParseRtpRemote(const std::string& text, uint32_t& address, uint16_t& port) {
  if (text.empty()) {
    address = 0;
    port = kDefaultRtpRemotePort;
    return nullptr;
  }
  const size_t colon = text.find(':');
  const std::string host = colon == std::string::npos ? text : text.substr(0, colon);
  const int number = colon == std::string::npos ? kDefaultRtpRemotePort
                                                : ReadDecimalNumber(text.substr(colon + 1));
  uint32_t parsed = 0;
  if (!ParseDottedAddress(host, parsed)) return kRtpInvalidAddressText;  // 0.0.0.0: no remote
  if (!IsPortNumber(number)) return kRtpInvalidPortText;
  // The outputs are written only once both parts are accepted; on a refusal the caller's address
  // and port are left unchanged.
  address = parsed;
  port = static_cast<uint16_t>(number);
  return nullptr;
}

// --- the groups -------------------------------------------------------------------

const char* CheckDmx(const DmxSettings& s) {
  // A protocol code with no name, meaning anything outside 0 to 2, is a choice the editor never
  // offers.
  if (!DmxProtocolName(s.protocol)) return kInvalidChoiceText;
  const auto universe = [](long long u) { return u >= 0 && u <= 255; };
  // Both universes must fit 0 to 255; either one out of range gives the same text.
  if (!universe(s.universeIn) || !universe(s.universeOut)) return kDmxInvalidText;
  return nullptr;
}

const char* CheckIOCpu(const IoCpuSettings& s) {
  // The port is not checked: its low 16 bits are sent.
  if (!Address(s.destination)) return kInvalidDestinationAddressText;
  return nullptr;
}

const char* CheckIOArtNet(const IoArtNetSettings& s) {
  const auto universe = [](long long u) { return u >= 0 && u <= 255; };
  // The base channel is 1-based and runs to 512; any one bad field gives the single shared text.
  if (s.baseChannel < 1 || s.baseChannel > 512 || !universe(s.universeIn) ||
      !universe(s.universeOut)) {
    return kArtNetInvalidText;
  }
  return nullptr;
}

const char* CheckSlot(const IoSlotSettings& s) {
  // kMaxSlotTimeoutMs is 655350, the largest value the wire's tens-of-ms field can carry.
  if (s.timeoutMs < 0 || s.timeoutMs > kMaxSlotTimeoutMs) return kInvalidTimeoutText;
  return nullptr;
}

const char* CheckSerialDevice(const SerialDeviceSettings& s) {
  // The checks run in the editor's order, so the text returned is the editor's first complaint.
  if (!SerialProfileName(s.profile)) return kInvalidChoiceText;
  if (!Address(s.target)) return kInvalidDestinationAddressText;
  if (!Address(s.redundantTarget)) return kInvalidRedundantDestinationText;
  if (!IsPortNumber(s.port)) return kInvalidDestinationPortText;
  return nullptr;
}

const char* CheckSerialPort(SerialPortSettings& s, std::vector<const char*>& warnings) {
  // All refusals come before the repairs, so a refused port is returned unmodified and gains no
  // warnings.
  if (!PhysicalLayerName(s.physicalLayer)) return kInvalidChoiceText;
  if (s.dataBits < 5 || s.dataBits > 8) return kInvalidDataBitsText;
  if (s.stopBits != 1 && s.stopBits != 2) return kInvalidStopBitsText;
  if (s.parity < 0 || s.parity > 4) return kInvalidParityText;
  // -1 is allowed as "no divisor"; SerialPortRecordOf then derives the divisor from the speed.
  if (s.baudDivisor < -1 || s.baudDivisor > 65535) return kInvalidDivisorText;
  if (s.speed < 1) {
    warnings.push_back(kInvalidSpeedText);
    s.speed = 1200;
    // Clearing the divisor makes SerialPortRecordOf compute it from the repaired 1200 bit/s
    // instead of keeping the old one.
    s.baudDivisor = -1;
  }
  // The wire field is 16 bits wide, so anything outside 0 to 65535 is reset to 0 with a warning.
  if (s.interCharacterTime < 0 || s.interCharacterTime > 65535) {
    warnings.push_back(kInvalidInterCharacterText);
    s.interCharacterTime = 0;
  }
  return nullptr;
}

namespace {

const char* CheckMidiFields(MidiDeviceKind kind, const MidiDeviceSettings& s) {
  if (!MidiProfileName(s.profile)) return kInvalidChoiceText;
  // Full MTC is refused on a plain MIDI box only; on a timecode box it passes.
  if (kind == MidiDeviceKind::Midi && s.fullMtc) return kNoFullMtcText;
  if (!Address(s.target)) return kMidiInvalidTargetText;
  if (!Address(s.redundantTarget)) return kMidiInvalidRedundantText;
  // The second column's control port is neither sent nor editable: the box
  // derives it as the first + 2 in its 16-bit arithmetic (65534 gives 0), so
  // it is never refused.
  const long long ports[6] = {s.controlPort, 0,           s.midiIn[0], s.midiIn[1],
                              s.midiOut[0],  s.midiOut[1]};
  for (int field = 0; field < 6; ++field) {
    // The index of the first bad port picks its text, so ports[1], fixed at 0, can never be the
    // one named.
    if (!IsPortNumber(ports[field])) return MidiPortText(kind, field);
  }
  // The name datagram carries 16 characters; a longer name would be refused
  // only after the configuration had been written.
  if (s.nodeName.size() > kNodeNameLimit) return kNodeNameTooLongText;
  return nullptr;
}

}  // namespace

const char* CheckMidiDevice(MidiDeviceKind kind, const MidiDeviceSettings& s) {
  return CheckMidiFields(kind, s);
}

const char* CheckRtpPort(const RtpPortSettings& s) {
  uint32_t address = 0;
  uint16_t port = 0;
  if (const char* refused = ParseRtpRemote(s.remote, address, port)) return refused;
  // Refused from 24 bytes, so at most 23 bytes pass; size() counts bytes, not characters.
  if (s.sessionName.size() >= kSessionNameRefusedFrom) return kSessionNameTooLongText;
  return nullptr;
}

const char* CheckUmpEndpoint(const UmpEndpointSettings& s) {
  // Like the other name limits, this counts UTF-8 bytes, so 16 two-byte characters already fill
  // all 32.
  if (s.name.size() > kUmpNameLimit) return kUmpNameTooLongText;
  return nullptr;
}

// The argument is 0-based: slot 1 is shown as "slot 2", and likewise for the functions below.
std::string SlotWhere(int slot) { return "slot " + std::to_string(slot + 1); }
std::string SerialPortWhere(int port) { return "serial port " + std::to_string(port + 1); }
std::string RtpPortWhere(int port) { return "RUD-AZER Izor port " + std::to_string(port + 1); }
std::string UmpEndpointWhere(int endpoint) { return "endpoint " + std::to_string(endpoint + 1); }

// --- network settings ---------------------------------------------------------------

const char* const kInvalidIpAddressText = OSTRIX_TEXT("Invalid value for IP address");
const char* const kInvalidSubnetMaskText = OSTRIX_TEXT("Invalid value for subnet mask");
const char* const kInvalidGatewayText = OSTRIX_TEXT("Invalid value for gateway address");
const char* const kInvalidTcpPortText = OSTRIX_TEXT("Invalid value for TCP port");
const char* const kInvalidUdpPortText = OSTRIX_TEXT("Invalid value for UDP port");
const char* const kInvalidTcpMirrorPortText = OSTRIX_TEXT("Invalid value for TCP Mirror port");

const char* ApplyNetworkAddresses(const NetworkChange& entry, NetworkValues& values) {
  // Each row binds by reference one optional input, its destination in values and its text, so one
  // loop handles all three fields.
  const struct {
    const std::optional<std::string>& text;
    uint32_t& value;
    const char* refusal;
  } fields[] = {{entry.ip, values.ip, kInvalidIpAddressText},
                {entry.mask, values.mask, kInvalidSubnetMaskText},
                {entry.gateway, values.gateway, kInvalidGatewayText}};
  for (const auto& field : fields) {
    // A missing field is skipped; a given one is parsed straight into its value, and the first
    // failure returns that field's text at once.
    if (field.text && !ParseDottedAddress(*field.text, field.value)) return field.refusal;
  }
  return nullptr;
}

const char* ApplyNetworkPorts(const NetworkChange& entry, NetworkValues& values) {
  const struct {
    const std::optional<long long>& number;
    uint16_t& value;
    const char* refusal;
  } fields[] = {{entry.tcpPort, values.tcpPort, kInvalidTcpPortText},
                {entry.udpPort, values.udpPort, kInvalidUdpPortText},
                {entry.mirrorPort, values.mirrorPort, kInvalidTcpMirrorPortText}};
  for (const auto& field : fields) {
    if (!field.number) continue;
    if (!IsPortNumber(*field.number)) return field.refusal;
    // The value is stored only after the range check, so a refused port never overwrites the
    // stored one.
    field.value = static_cast<uint16_t>(*field.number);
  }
  return nullptr;
}

}  // namespace ostrix
