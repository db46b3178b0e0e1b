/*
 * Converts between the box's wire records and the settings the editors and rules work on, and
 * picks each box type's layout. Reading functions map codes the editors cannot show to a default,
 * and report bad serial fields as warnings. Writing functions turn settings back into records by
 * plain casts, so they rely on CheckSettings having accepted the values. Both directions share
 * EntryOfGroup, so that timecode and MIDI boxes place their IN and OUT ports in different record
 * entries. NameText makes every name read from a record valid UTF-8.
 */
#include "protocol/model/parameters.h"

#include <cstring>

#include "protocol/model/app_types.h"
#include "protocol/model/parameter_rules.h"
#include "protocol/wire/bytes.h"

namespace ostrix {

SettingsLayout LayoutOfType(int appType, uint8_t portCount) {
  SettingsLayout layout;
  const AppTypeRow& type = AppTypeOf(appType);
  // The CPU setting picks at most one CPU group; a timecode box reuses the MIDI device group with
  // its own kind.
  switch (type.cpuSettings) {
    case CpuSettings::Dmx: layout.dmx = true; break;
    case CpuSettings::Midi:
      layout.midiDevice = true;
      layout.midiKind = MidiDeviceKind::Midi;
      break;
    case CpuSettings::Timecode:
      layout.midiDevice = true;
      layout.midiKind = MidiDeviceKind::Timecode;
      break;
    case CpuSettings::SerialDevice: layout.serialDevice = true; break;
    case CpuSettings::IoCpu: layout.ioCpu = true; break;
    case CpuSettings::ArtNet: layout.ioArtNet = true; break;
    case CpuSettings::None: break;
  }
  // Slot counts come from the type row itself, while the other element kinds take their count from
  // PortNodeCount.
  const int ports = PortNodeCount(appType, portCount);
  switch (type.elementSettings) {
    case ElementSettings::Slots: layout.ioSlots = type.slots; break;
    case ElementSettings::SerialPorts: layout.serialPorts = ports; break;
    case ElementSettings::RtpPorts: layout.rtpPorts = ports; break;
    case ElementSettings::UmpEndpoints: layout.umpEndpoints = ports; break;
    case ElementSettings::None: break;
  }
  return layout;
}

namespace {

// Record entry (0-based) that holds the port of wire group 1..4.
const int kTimecodeEntryOfGroup[4] = {2, 3, 0, 1};
// For MIDI boxes the groups map to entries in the same order; for timecode, MIDI IN 1 lives in
// entry 2 and MIDI OUT 1 in entry 0.
const int kMidiEntryOfGroup[4] = {0, 1, 2, 3};
const int* EntryOfGroup(MidiDeviceKind kind) {
  return kind == MidiDeviceKind::Timecode ? kTimecodeEntryOfGroup : kMidiEntryOfGroup;
}

uint32_t AddressOf(const uint8_t (&octets)[4]) { return GetBE32(octets); }
void PutAddress(const std::string& text, uint8_t (&octets)[4]) {
  uint32_t address = 0;
  // The parse result is not looked at here; the address written is whatever the parse left in the
  // zero-initialised local.
  ParseDottedAddress(text, address);
  PutBE32(octets, address);
}
uint32_t AddressOfText(const std::string& text) {
  uint32_t address = 0;
  ParseDottedAddress(text, address);
  return address;
}

// Length of the valid UTF-8 sequence starting at s[i], or 0.
size_t Utf8Sequence(const unsigned char* s, size_t n, size_t i) {
  const unsigned char c = s[i];
  size_t length = 0;
  uint32_t code = 0;
  if (c < 0x80) return 1;
  // The lead byte gives the length and its payload bits: 110xxxxx means 2 bytes, 1110xxxx means 3
  // and 11110xxx means 4, and a stray continuation byte gives 0.
  if ((c & 0xE0) == 0xC0)
    length = 2, code = c & 0x1F;
  else if ((c & 0xF0) == 0xE0)
    length = 3, code = c & 0x0F;
  else if ((c & 0xF8) == 0xF0)
    length = 4, code = c & 0x07;
  else
    return 0;
  // A sequence cut off by the end of the field is invalid.
  if (i + length > n) return 0;
  for (size_t k = 1; k < length; ++k) {
    if ((s[i + k] & 0xC0) != 0x80) return 0;
    code = (code << 6) | (s[i + k] & 0x3F);
  }
  const uint32_t smallest[5] = {0, 0, 0x80, 0x800, 0x10000};
  // Rejects overlong forms (C0 80 decodes to 0, below the 2-byte minimum of 0x80), code points
  // past 0x10FFFF and the UTF-16 surrogate range.
  if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

}  // namespace

std::string NameText(const char* bytes, size_t maxLength) {
  // strnlen stops at maxLength, so a field filled without a terminator is still read only up to
  // its size.
  const size_t n = strnlen(bytes, maxLength);
  const auto* s = reinterpret_cast<const unsigned char*>(bytes);
  bool valid = true;
  for (size_t i = 0; i < n && valid;) {
    const size_t length = Utf8Sequence(s, n, i);
    valid = length != 0;
    i += length;
  }
  // Valid UTF-8 is kept byte for byte; a single bad sequence makes the whole field be read the
  // other way below.
  if (valid) return std::string(bytes, n);
  std::string text;
  for (size_t i = 0; i < n; ++i) {
    if (s[i] < 0x80) {
      text += static_cast<char>(s[i]);
    } else {
      // Each high byte is taken as the code point of the same value and re-encoded: 0xE9 becomes
      // C3 A9.
      text += static_cast<char>(0xC0 | (s[i] >> 6));
      text += static_cast<char>(0x80 | (s[i] & 0x3F));
    }
  }
  return text;
}

// --- reading ------------------------------------------------------------------

DmxSettings DmxSettingsOfReply(uint8_t protocol, uint8_t universeIn, uint8_t universeOut) {
  DmxSettings s;
  // Protocol bytes 0 and 2 are kept, and any other byte shows as code 1.
  s.protocol = protocol == 0 ? 0 : protocol == 2 ? 2 : 1;
  s.universeIn = universeIn;
  s.universeOut = universeOut;
  return s;
}

IoCpuSettings IoCpuSettingsOfReply(bool udpReadback, uint32_t destination, uint16_t port) {
  IoCpuSettings s;
  s.udpReadback = udpReadback;
  s.destination = AddressText(destination);
  s.port = port;
  return s;
}

IoArtNetSettings IoArtNetSettingsOfReply(int baseChannel, int universeIn, int universeOut) {
  IoArtNetSettings s;
  s.baseChannel = baseChannel;
  s.universeIn = universeIn;
  s.universeOut = universeOut;
  return s;
}

IoSlotSettings IoSlotSettingsOfReply(int slot, int timeoutMs) {
  IoSlotSettings s;
  s.slot = slot;
  s.timeoutMs = timeoutMs;
  return s;
}

SerialDeviceSettings SerialDeviceSettingsOfRecord(const SerialMasterParameters& p) {
  SerialDeviceSettings s;
  // Profiles above 4 have no name in the editor, so they read as profile 0.
  s.profile = p.profile <= 4 ? p.profile : 0;
  s.target = AddressText(AddressOf(p.targetAddress));
  s.redundantTarget = AddressText(AddressOf(p.redundantAddress));
  s.port = p.targetPort;
  return s;
}

SerialPortSettings SerialPortSettingsOfRecord(int port, const SerialPortParameters& p,
                                              SerialPortReadWarnings& warnings) {
  SerialPortSettings s;
  s.port = port;
  s.physicalLayer = p.physicalLayer == 1 ? 1 : p.physicalLayer == 2 ? 2 : 0;
  // The raw divisor is kept beside the speed so that SerialPortRecordOf can write it back
  // unchanged if the speed is not edited.
  s.speed = SerialSpeedOfDivisor(p.baudDivisor);
  s.baudDivisor = p.baudDivisor;
  // Warnings are reset first, so each flag reflects only this record; a flagged field takes the
  // default its warning text names.
  warnings = SerialPortReadWarnings{};
  warnings.dataBits = p.dataBits < 5 || p.dataBits > 8;
  s.dataBits = warnings.dataBits ? 8 : p.dataBits;
  warnings.stopBits = p.stopBits != 1 && p.stopBits != 2;
  s.stopBits = warnings.stopBits ? 1 : p.stopBits;
  warnings.parity = p.parity > 4;
  s.parity = warnings.parity ? 0 : p.parity;
  s.interCharacterTime = p.interCharacterTime;
  return s;
}

MidiDeviceSettings MidiDeviceSettingsOfRecord(MidiDeviceKind kind, const UDPMIDIParameters& p) {
  const int* entry = EntryOfGroup(kind);
  MidiDeviceSettings s;
  // Only profiles 0 and 3 are kept; everything else, including 2, which has no name, reads as 1.
  s.profile = p.profile == 0 ? 0 : p.profile == 3 ? 3 : 1;
  s.target = AddressText(AddressOf(p.targetAddress));
  s.redundantTarget = AddressText(AddressOf(p.redundantAddress));
  s.controlPort = p.controlPort;
  for (int column = 0; column < 2; ++column) {
    // EntryOfGroup gives the record entries for IN 1, IN 2, OUT 1 and OUT 2 in that order, so
    // columns 0 and 1 pick each pair.
    s.midiIn[column] = p.entry[entry[column]].port;
    s.midiOut[column] = p.entry[entry[2 + column]].port;
  }
  // The flag lives on record entry 0 whatever port that entry holds, and it counts only on a
  // timecode box.
  s.fullMtc = kind == MidiDeviceKind::Timecode && p.entry[0].flag != 0;
  s.nodeName = NameText(p.name, sizeof p.name);
  return s;
}

bool CorrectTimecodeProfilePorts(UDPMIDIParameters& p) {
  // Only profiles 1 and 2 have fixed ports; for any other profile the record is left alone.
  if (p.profile != 1 && p.profile != 2) return false;
  const int* entry = EntryOfGroup(MidiDeviceKind::Timecode);
  const uint16_t first = kMidiBasePort + 1, second = kMidiBasePort + 3;
  UDPMIDIEntry& out1 = p.entry[entry[2]];
  UDPMIDIEntry& out2 = p.entry[entry[3]];
  // The check looks at the OUT entries only: when they already match, the IN entries are not
  // rewritten even if they differ.
  if (out1.port == first && out2.port == second) return false;
  p.entry[entry[0]].port = first;
  p.entry[entry[1]].port = second;
  out1.port = first;
  out2.port = second;
  // True tells the caller the record was changed and must be written back.
  return true;
}

RtpPortSettings RtpPortSettingsOfRecord(int port, const RTPMIDIParameters& p) {
  RtpPortSettings s;
  s.port = port;
  s.remote = RtpRemoteText(p.remoteAddress, p.remotePort);
  s.sessionName = NameText(p.sessionName, sizeof p.sessionName);
  return s;
}

UmpEndpointSettings UmpEndpointSettingsOfRecord(int endpoint, const UMPParameters& p) {
  UmpEndpointSettings s;
  s.endpoint = endpoint;
  s.name = NameText(p.endpointName, sizeof p.endpointName);
  return s;
}

// --- writing --------------------------------------------------------------------

DmxWrite DmxWriteOf(const DmxSettings& s) {
  return {s.protocol, static_cast<int>(s.universeIn), static_cast<int>(s.universeOut)};
}

IoCpuWrite IoCpuWriteOf(const IoCpuSettings& s) {
  // No range check: the low 16 bits of the number, as the editor sends them.
  return {s.udpReadback, AddressOfText(s.destination),
          static_cast<uint16_t>(static_cast<unsigned long long>(s.port) & 0xFFFFu)};
}

IoArtNetWrite IoArtNetWriteOf(const IoArtNetSettings& s) {
  return {static_cast<int>(s.baseChannel), static_cast<int>(s.universeIn),
          static_cast<int>(s.universeOut)};
}

unsigned SlotTimeoutOf(const IoSlotSettings& s) { return static_cast<unsigned>(s.timeoutMs); }

SerialMasterParameters SerialMasterRecordOf(const SerialDeviceSettings& s) {
  SerialMasterParameters p;  // the two further bytes stay zero
  p.profile = static_cast<uint8_t>(s.profile);
  PutAddress(s.target, p.targetAddress);
  p.targetPort = static_cast<uint16_t>(s.port);
  PutAddress(s.redundantTarget, p.redundantAddress);
  return p;
}

SerialPortParameters SerialPortRecordOf(const SerialPortSettings& s) {
  SerialPortParameters p;
  p.physicalLayer = static_cast<uint8_t>(s.physicalLayer);
  // The speed is an integer quotient, so recomputing it can drift: divisor 1000 reads as 230
  // bit/s, and 230400 / 230 gives 1001. The kept divisor avoids this whenever the speed still
  // matches it.
  const bool keepDivisor = s.baudDivisor >= 0 && s.baudDivisor <= 65535 &&
                           SerialSpeedOfDivisor(static_cast<uint16_t>(s.baudDivisor)) == s.speed;
  p.baudDivisor =
      keepDivisor ? static_cast<uint16_t>(s.baudDivisor) : SerialDivisorOfSpeed(s.speed);
  p.dataBits = static_cast<uint8_t>(s.dataBits);
  p.parity = static_cast<uint8_t>(s.parity);
  p.stopBits = static_cast<uint8_t>(s.stopBits);
  p.interCharacterTime = static_cast<uint16_t>(s.interCharacterTime);
  return p;
}

UDPMIDIParameters MidiDeviceRecordOf(MidiDeviceKind kind, const MidiDeviceSettings& s) {
  const int* entry = EntryOfGroup(kind);
  UDPMIDIParameters p;
  p.profile = static_cast<uint8_t>(s.profile);
  PutAddress(s.target, p.targetAddress);
  PutAddress(s.redundantTarget, p.redundantAddress);
  p.controlPort = static_cast<uint16_t>(s.controlPort);
  const long long groups[4] = {s.midiIn[0], s.midiIn[1], s.midiOut[0], s.midiOut[1]};
  for (int group = 0; group < 4; ++group) {
    // Groups go to record entries through the same map used for reading, so a read followed by a
    // write keeps each port in its entry.
    p.entry[entry[group]].port = static_cast<uint16_t>(groups[group]);
  }
  // Entry 0 carries the full MTC flag for either kind, and it is written only for a timecode box.
  p.entry[0].flag = kind == MidiDeviceKind::Timecode && s.fullMtc ? 1 : 0;
  // A name shorter than the field is copied without its terminator; a longer one is cut to the
  // field size minus one byte.
  const size_t n = s.nodeName.size() < sizeof p.name ? s.nodeName.size() : sizeof p.name - 1;
  std::memcpy(p.name, s.nodeName.data(), n);
  return p;
}

RTPMIDIParameters RtpPortRecordOf(const RtpPortSettings& s) {
  RTPMIDIParameters p;
  // The parse result is ignored; p's remote fields keep whatever they held if the text is refused.
  ParseRtpRemote(s.remote, p.remoteAddress, p.remotePort);
  // Longer names are cut to kSessionNameMax bytes, which can split a multi-byte UTF-8 character.
  const size_t n = s.sessionName.size() <= kSessionNameMax ? s.sessionName.size() : kSessionNameMax;
  std::memcpy(p.sessionName, s.sessionName.data(), n);
  return p;
}

UMPParameters UmpEndpointRecordOf(const UmpEndpointSettings& s) {
  UMPParameters p;  // option and the second byte 0, as the editor writes them
  // The name is cut at kEndpointNameMax bytes; CheckUmpEndpoint refuses longer names before this
  // point.
  const size_t n = s.name.size() <= kEndpointNameMax ? s.name.size() : kEndpointNameMax;
  std::memcpy(p.endpointName, s.name.data(), n);
  return p;
}

}  // namespace ostrix
