// The settings of a box's application as one whole: every group an editor
// shows and uploads, for every application type, independent of windows,
// sockets and file formats.  Values are held as the user enters them (wide
// integers, dotted address texts, names as bytes) so that the rules of
// parameter_rules.h can refuse or repair them exactly as the editors do;
// conversions to the command records and to the write requests' bytes follow
// from there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "protocol/wire/tcp_codec.h"
#include "protocol/wire/udp_codec.h"

namespace ostrix {

// DMX box (type 1).  protocol: 0 Ostrix, 1 Art-Net, 2 Modbus.
struct DmxSettings {
  int protocol = 1;
  long long universeIn = 0, universeOut = 0;
};

// I/O rack CPU in its own-protocol mode (types 5, 6): automatic readback.
struct IoCpuSettings {
  bool udpReadback = false;
  std::string destination = "0.0.0.0";
  long long port = 0;  // the low 16 bits are sent, as the editor does
};

// I/O rack in Art-Net mode (types 7, 8).
struct IoArtNetSettings {
  long long baseChannel = 1, universeIn = 0, universeOut = 0;
};

// One slot of an I/O rack (types 5 to 8).  timeoutMs 0: time-out disabled.
struct IoSlotSettings {
  int slot = 0;  // 0-based
  long long timeoutMs = 0;
};

// Serial box CPU (types 3, 19).  profile: 0 Polled UDP, 1 Automatic UDP,
// 2 Polled TCP, 3 Automatic TCP, 4 Peer to Peer.
struct SerialDeviceSettings {
  int profile = 0;
  std::string target = "0.0.0.0", redundantTarget = "0.0.0.0";
  long long port = 0;
};

// One port of a serial box.  physicalLayer: 0 RS232, 1 RS422, 2 RS485;
// stopBits: 1, or 2 for 1.5/2; parity: 0 none, 1 odd, 2 even, 3 always 0,
// 4 always 1.  baudDivisor, when not -1, is the divisor the box reported:
// it is written back as it is while `speed` still shows it, so that a
// divisor that no speed gives survives a read and a write.
struct SerialPortSettings {
  int port = 0;  // 0-based
  int physicalLayer = 0;
  long long speed = 9600;
  long long baudDivisor = -1;
  long long dataBits = 8, stopBits = 1, parity = 0;
  long long interCharacterTime = 0;
};

// Timecode (type 4) and MIDI/UDP (type 2) boxes.  Index 0 of the port
// arrays is the first column ("LTC" / "MIDI 1"), 1 the second ("MIDI" /
// "MIDI 2").  The second column's control port is controlPort + 2, kept by
// the box.  profile: 0 peer to peer, 1 standard, 3 SimpleUDP.
struct MidiDeviceSettings {
  int profile = 0;
  std::string target = "0.0.0.0", redundantTarget = "0.0.0.0";
  long long controlPort = 0;
  long long midiIn[2] = {}, midiOut[2] = {};
  bool fullMtc = false;  // timecode box only
  std::string nodeName;  // bytes as sent
};

// One MIDI port of a RUD-AZER Izor box (type 20).  `remote` is the editor's
// Host/Port text: "" for none, "a.b.c.d" (port 5004) or "a.b.c.d:port".
struct RtpPortSettings {
  int port = 0;  // 0-based
  std::string remote;
  std::string sessionName;  // bytes as sent
};

// One endpoint of a UMP box (type 23).
struct UmpEndpointSettings {
  int endpoint = 0;  // 0-based
  std::string name;  // UTF-8 bytes as sent
};

// Every group of one box.  A group that is absent (or an empty list) is
// neither read nor written.
struct BoxSettings {
  std::optional<DmxSettings> dmx;
  std::optional<IoCpuSettings> ioCpu;
  std::optional<IoArtNetSettings> ioArtNet;
  std::vector<IoSlotSettings> ioSlots;
  std::optional<SerialDeviceSettings> serialDevice;
  std::vector<SerialPortSettings> serialPorts;
  std::optional<MidiDeviceSettings> midiDevice;
  std::vector<RtpPortSettings> rtpPorts;
  std::vector<UmpEndpointSettings> umpEndpoints;
};

// Which groups an application type has, as the editors open them: the CPU
// group, and how many elements (slots, serial ports, RUD-AZER Izor ports,
// UMP endpoints) under it.  `portCount` is the identified record's.
struct SettingsLayout {
  bool dmx = false, ioCpu = false, ioArtNet = false, serialDevice = false, midiDevice = false;
  MidiDeviceKind midiKind = MidiDeviceKind::Midi;
  int ioSlots = 0, serialPorts = 0, rtpPorts = 0, umpEndpoints = 0;
  bool Empty() const {
    return !dmx && !ioCpu && !ioArtNet && !serialDevice && !midiDevice && ioSlots == 0 &&
           serialPorts == 0 && rtpPorts == 0 && umpEndpoints == 0;
  }
};
SettingsLayout LayoutOfType(int appType, uint8_t portCount);

// --- From what the read commands return -----------------------------------
// Each applies the editor's reading: codes it cannot show select its default
// (the DMX protocol 7 reads as Art-Net, a serial profile 9 as Polled UDP).

DmxSettings DmxSettingsOfReply(uint8_t protocol, uint8_t universeIn, uint8_t universeOut);
IoCpuSettings IoCpuSettingsOfReply(bool udpReadback, uint32_t destination, uint16_t port);
IoArtNetSettings IoArtNetSettingsOfReply(int baseChannel, int universeIn, int universeOut);
IoSlotSettings IoSlotSettingsOfReply(int slot, int timeoutMs);
SerialDeviceSettings SerialDeviceSettingsOfRecord(const SerialMasterParameters& p);

// What the serial port editor warns about while reading.
struct SerialPortReadWarnings {
  bool dataBits = false, stopBits = false, parity = false;
};
SerialPortSettings SerialPortSettingsOfRecord(int port, const SerialPortParameters& p,
                                              SerialPortReadWarnings& warnings);

MidiDeviceSettings MidiDeviceSettingsOfRecord(MidiDeviceKind kind, const UDPMIDIParameters& p);
// The timecode editor's check of a record just read: profiles 1 and 2 need
// the data ports 5005 (first column) and 5007 (second).  When the MIDI OUT
// ports differ, sets all four data ports so and returns true (the editor
// then warns with kTimecodePortsCorrectedText).
bool CorrectTimecodeProfilePorts(UDPMIDIParameters& p);

RtpPortSettings RtpPortSettingsOfRecord(int port, const RTPMIDIParameters& p);
UmpEndpointSettings UmpEndpointSettingsOfRecord(int endpoint, const UMPParameters& p);

// Port numbers the MIDI-family boxes use with profiles 1 and 2.
constexpr uint16_t kMidiBasePort = 5004;

// --- To what the write commands send -----------------------------------------
// Only for settings that CheckSettings accepted (repairs applied).

struct DmxWrite {
  int protocol, universeIn, universeOut;
};
DmxWrite DmxWriteOf(const DmxSettings& s);
struct IoCpuWrite {
  bool udpReadback;
  uint32_t destination;
  uint16_t port;
};
IoCpuWrite IoCpuWriteOf(const IoCpuSettings& s);
struct IoArtNetWrite {
  int baseChannel, universeIn, universeOut;
};
IoArtNetWrite IoArtNetWriteOf(const IoArtNetSettings& s);
unsigned SlotTimeoutOf(const IoSlotSettings& s);
SerialMasterParameters SerialMasterRecordOf(const SerialDeviceSettings& s);
SerialPortParameters SerialPortRecordOf(const SerialPortSettings& s);
UDPMIDIParameters MidiDeviceRecordOf(MidiDeviceKind kind, const MidiDeviceSettings& s);
RTPMIDIParameters RtpPortRecordOf(const RtpPortSettings& s);
UMPParameters UmpEndpointRecordOf(const UmpEndpointSettings& s);

// One request a write of the settings sends, as the write commands build it.
struct WriteRequest {
  bool viaUdp = false;         // TCP command port, or a UDP datagram to port 5004
  std::string what;            // "dmx", "slot 2", "serial port 1", ...
  std::vector<uint8_t> bytes;  // the request exactly
};
// Every request, in the order the writes go: the CPU group first, then the
// elements in rising order.  The MIDI-family configuration is two requests
// (configuration, then name).  A loop over the groups (parameter_groups.cpp).
std::vector<WriteRequest> WriteRequestsOf(const SettingsLayout& layout,
                                          const BoxSettings& settings);

// A name received from a box as UTF-8 text: kept when it already is valid
// UTF-8, else read byte by byte as Latin-1 (as the editors fall back), so
// that a name is never lost on its way through a text file.
std::string NameText(const char* bytes, size_t maxLength);

}  // namespace ostrix
