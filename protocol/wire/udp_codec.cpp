/*
 * Packs and parses the framed parameter datagrams of the MIDI-family boxes. Each datagram starts
 * with the frame header and a letter code at byte 4. The packers zero their buffer where needed,
 * call PackUdpFrame with no payload, and then write the fields from byte 5 on. The parsers check
 * the length and the header before reading. Names travel with a length byte or with zero padding,
 * and they are cut to the limits of their target arrays.
 */
#include "protocol/wire/udp_codec.h"

#include <algorithm>
#include <cstring>

#include "protocol/wire/bytes.h"
#include "protocol/wire/codes.h"
#include "protocol/wire/frame_codec.h"

namespace ostrix {

namespace {

constexpr size_t kNameMax = 16;
// The framed application-information reply: header (4), code, type, version
// (2), extra, port count, name length, name.
constexpr int kAppInfoMinLength = 11;
constexpr int kPortCountOffset = 9;

// Byte offsets of the four port groups of the configuration datagram; the
// flag byte of a group follows its two port bytes.
constexpr size_t kGroupOffset[4] = {12, 15, 18, 21};
// Wire group (0-based) of each record entry's port, per device kind.
constexpr int kTimecodeGroupOfEntry[4] = {2, 3, 0, 1};
constexpr int kMidiGroupOfEntry[4] = {0, 1, 2, 3};

// Timecode devices keep record entry 0 in wire group 2 (offset 18) and entry 2 in group 0 (offset
// 12), while MIDI devices keep the entries in order.
const int* GroupOfEntry(MidiDeviceKind kind) {
  return kind == MidiDeviceKind::Timecode ? kTimecodeGroupOfEntry : kMidiGroupOfEntry;
}

}  // namespace

bool ParseConfigReply(MidiDeviceKind kind, const uint8_t* reply, int length, UDPMIDIParameters& p) {
  // Only two lengths are accepted: 24 bytes without the redundant address, and 28 bytes with it at
  // offset 24.
  if (length != 24 && length != 28) return false;
  if (!IsUdpReply(reply, static_cast<size_t>(length), kUdpConfigReply)) return false;
  if (length == 28) {
    std::memcpy(p.redundantAddress, reply + 24, 4);
  } else {
    std::memset(p.redundantAddress, 0, 4);
  }
  p.profile = reply[5];
  std::memcpy(p.targetAddress, reply + 6, 4);
  p.controlPort = GetBE16(reply + 10);
  const int* groupOf = GroupOfEntry(kind);
  for (int e = 0; e < 4; ++e) {
    p.entry[e].port = GetBE16(reply + kGroupOffset[groupOf[e]]);
    p.entry[e].flag = reply[kGroupOffset[e] + 2];
  }
  return true;
}

void PackConfigRequest(MidiDeviceKind kind, const UDPMIDIParameters& p,
                       uint8_t (&out)[kConfigRequestSize]) {
  // Zeroing first leaves no stale byte in the 28-byte request, and PackUdpFrame cannot fail here
  // because 28 exceeds the 5 bytes it writes.
  std::memset(out, 0, sizeof out);
  PackUdpFrame(out, sizeof out, kUdpWriteConfig, nullptr, 0);
  out[5] = p.profile;
  std::memcpy(out + 6, p.targetAddress, 4);
  PutBE16(out + 10, p.controlPort);
  const int* groupOf = GroupOfEntry(kind);
  for (int e = 0; e < 4; ++e) {
    PutBE16(out + kGroupOffset[groupOf[e]], p.entry[e].port);
    out[kGroupOffset[e] + 2] = p.entry[e].flag;
  }
  std::memcpy(out + 24, p.redundantAddress, 4);
}

bool ParseNameReply(const uint8_t* reply, int length, char (&name)[32]) {
  if (length < 22 || !IsUdpReply(reply, static_cast<size_t>(length), kUdpNameReply)) return false;
  // Copied up to its terminator, the end of the datagram or 31 characters,
  // whichever comes first.
  size_t available = std::min(static_cast<size_t>(length) - 5, sizeof name - 1);
  size_t n = 0;
  while (n < available && reply[5 + n] != 0) ++n;
  std::memcpy(name, reply + 5, n);
  name[n] = '\0';
  return true;
}

bool PackNameRequest(const char* name, uint8_t (&out)[kNameRequestSize]) {
  size_t n = strnlen(name, 32);
  // At most 32 bytes are scanned, so an unterminated array is not overrun; a name of 17 or more
  // characters is refused before out is touched.
  if (n > kNameMax) return false;
  std::memset(out, 0, sizeof out);
  PackUdpFrame(out, sizeof out, kUdpWriteName, nullptr, 0);
  std::memcpy(out + 5, name, n);
  return true;
}

bool ParseRTPReply(const uint8_t* reply, int length, RTPMIDIParameters& p) {
  if (length < 14 || !IsUdpReply(reply, static_cast<size_t>(length), kUdpPortReply)) return false;
  p.remoteAddress = GetBE32(reply + 6);
  p.remotePort = GetBE16(reply + 10);
  // The name is cut to 24 characters and to the bytes actually received.
  size_t n = std::min<size_t>({reply[13], kSessionNameMax, static_cast<size_t>(length) - 14});
  std::memcpy(p.sessionName, reply + 14, n);
  p.sessionName[n] = '\0';
  return true;
}

size_t PackRTPRequest(int port, const RTPMIDIParameters& p, uint8_t (&out)[kRTPRequestMax]) {
  // The name is cut to 23 characters, so the request is 14 to 37 bytes long, and byte 12 is always
  // sent as 1.
  size_t n = std::min<size_t>(strnlen(p.sessionName, sizeof p.sessionName), 23);
  PackUdpFrame(out, sizeof out, kUdpWritePort, nullptr, 0);
  out[5] = static_cast<uint8_t>(port);
  PutBE32(out + 6, p.remoteAddress);
  PutBE16(out + 10, p.remotePort);
  out[12] = 1;
  out[13] = static_cast<uint8_t>(n);
  std::memcpy(out + 14, p.sessionName, n);
  return 14 + n;
}

bool ParseUMPReply(const uint8_t* reply, int length, UMPParameters& p) {
  if (length < 41 || !IsUdpReply(reply, static_cast<size_t>(length), kUdpPortReply)) return false;
  p.option = reply[6];
  p.reserved = 0;
  // The 41-byte minimum covers the name's 32 bytes from offset 9, so any length byte read here
  // stays in bounds.
  size_t n = std::min<size_t>(reply[8], kEndpointNameMax);
  std::memcpy(p.endpointName, reply + 9, n);
  p.endpointName[n] = '\0';
  return true;
}

void PackUMPRequest(int endpoint, const UMPParameters& p, uint8_t (&out)[kUMPRequestSize]) {
  std::memset(out, 0, sizeof out);
  PackUdpFrame(out, sizeof out, kUdpWritePort, nullptr, 0);
  size_t n = strnlen(p.endpointName, kEndpointNameMax);
  out[5] = static_cast<uint8_t>(endpoint);
  out[6] = p.option;
  out[7] = 0;
  out[8] = static_cast<uint8_t>(n);
  std::memcpy(out + 9, p.endpointName, n);
}

bool IsRtpCapableFirmware(const uint8_t* reply, int length) {
  return length >= kAppInfoMinLength && reply[kPortCountOffset] != 0;
}

}  // namespace ostrix
