// The parameter datagrams of the MIDI-family boxes (header included), as
// pure functions on bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ostrix {

struct UDPMIDIEntry {
  uint16_t port = 0;
  uint8_t flag = 0;
};

struct UDPMIDIParameters {
  uint8_t profile = 0;
  uint8_t targetAddress[4] = {};
  uint16_t controlPort = 0;
  UDPMIDIEntry entry[4];  // entry[0] is the first record entry
  char name[32] = {};
  uint8_t redundantAddress[4] = {};
};

constexpr size_t kSessionNameMax = 24;
struct RTPMIDIParameters {
  uint32_t remoteAddress = 0;
  uint16_t remotePort = 0;
  char sessionName[kSessionNameMax + 1] = {};
};

constexpr size_t kEndpointNameMax = 32;
struct UMPParameters {
  uint8_t option = 0;
  uint8_t reserved = 0;
  char endpointName[kEndpointNameMax + 1] = {};
};

// Which wire groups the record entries hold differs between the two devices.
enum class MidiDeviceKind { Timecode, Midi };

// The application-information reply of a firmware that speaks the port
// exchange: at least 11 bytes and a port count (byte 9) other than 0.
bool IsRtpCapableFirmware(const uint8_t* reply, int length);
// Pure packers and parsers of the datagrams (header included).
constexpr size_t kConfigRequestSize = 28;
constexpr size_t kNameRequestSize = 22;
constexpr size_t kUMPRequestSize = 41;
constexpr size_t kRTPRequestMax = 14 + 23;
bool ParseConfigReply(MidiDeviceKind kind, const uint8_t* reply, int length,
                      UDPMIDIParameters& parameters);
void PackConfigRequest(MidiDeviceKind kind, const UDPMIDIParameters& parameters,
                       uint8_t (&out)[kConfigRequestSize]);
bool ParseNameReply(const uint8_t* reply, int length, char (&name)[32]);
// false when the name is longer than 16 characters.
bool PackNameRequest(const char* name, uint8_t (&out)[kNameRequestSize]);
bool ParseRTPReply(const uint8_t* reply, int length, RTPMIDIParameters& parameters);
size_t PackRTPRequest(int port, const RTPMIDIParameters& parameters,
                      uint8_t (&out)[kRTPRequestMax]);
bool ParseUMPReply(const uint8_t* reply, int length, UMPParameters& parameters);
void PackUMPRequest(int endpoint, const UMPParameters& parameters, uint8_t (&out)[kUMPRequestSize]);

}  // namespace ostrix
