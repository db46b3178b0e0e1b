/*
 * Builds and parses the framed UDP datagrams for the timecode and MIDI configuration, the RTP-MIDI
 * and UMP port settings and a firmware probe, and runs each as request-and-reply exchanges with
 * one box address. Each request starts with PackUdpFrame's 4-byte header and code, so payload
 * fields begin at byte 5. Each reply is checked by code, and by IsUdpReply where a parser does it.
 * Configuration reads and writes are two exchanges in a fixed order, the configuration record
 * first and then the name. Timecode and MIDI share one record layout and differ only in which wire
 * group holds each entry's port.
 */
#include "protocol/udp_commands.h"

#include <algorithm>
#include <cstring>

#include "protocol/codes.h"
#include "protocol/transport.h"
#include "protocol/wire.h"

namespace ostrix {

namespace {

constexpr size_t kReplyBuffer = 256;
// This is the longest name PackNameRequest accepts, though ParseNameReply takes up to 31
// characters.
constexpr size_t kNameMax = 16;
// The framed application-information reply: header (4), code, type, version
// (2), extra, port count, name length, name.
constexpr size_t kAppInfoBuffer = 255;
// The minimum reaches the name-length byte at offset 10, so the port count at offset 9 is always
// inside the reply.
constexpr int kAppInfoMinLength = 11;
constexpr int kPortCountOffset = 9;

// Byte offsets of the four port groups of the configuration datagram; the
// flag byte of a group follows its two port bytes.
constexpr size_t kGroupOffset[4] = {12, 15, 18, 21};
// Wire group (0-based) of each record entry's port, per device kind.
constexpr int kTimecodeGroupOfEntry[4] = {2, 3, 0, 1};
// MIDI entries map straight onto groups. Timecode entry 0's port is in group 2, at bytes 18-19.
constexpr int kMidiGroupOfEntry[4] = {0, 1, 2, 3};

const int* GroupOfEntry(MidiDeviceKind kind) {
  // Any kind other than Timecode uses the MIDI mapping.
  return kind == MidiDeviceKind::Timecode ? kTimecodeGroupOfEntry : kMidiGroupOfEntry;
}

// Sends one datagram and waits for `replyCode` from the box; the received
// length, or -1 when nothing acceptable came.
int Exchange(int socket, uint32_t box, uint16_t port, const uint8_t* request, size_t length,
             uint8_t replyCode, unsigned replyTime, uint8_t (&buffer)[kReplyBuffer]) {
  // The send result is not looked at; a failed send shows only as a missing reply.
  SendUdp(socket, box, port, request, length);
  int received = 0;
  // The reply must carry `replyCode` and come from `box`.
  if (!WaitReply(true, socket, replyCode, sizeof buffer, buffer, received,
                 static_cast<int>(replyTime), box)) {
    return -1;
  }
  return received;
}

// This is the 5-byte request of header and code with no payload, used for the configuration, name
// and application-information reads.
void PackShort(uint8_t (&out)[5], uint8_t code) { PackUdpFrame(out, sizeof out, code, nullptr, 0); }

int ReadConfiguration(MidiDeviceKind kind, int socket, UDPMIDIParameters& parameters,
                      uint32_t box, unsigned replyTime, bool port5004) {
  if (socket == -1) return -1;
  const uint16_t port = DeviceUdpPort(box, port5004);
  uint8_t request[5];
  uint8_t buffer[kReplyBuffer];
  PackShort(request, kUdpReadConfig);
  int n = Exchange(socket, box, port, request, sizeof request, kUdpConfigReply, replyTime, buffer);
  // A bad configuration reply gives -2 before the name is asked for; a bad name reply gives -3,
  // with the configuration fields already filled in.
  if (!ParseConfigReply(kind, buffer, n, parameters)) return -2;
  PackShort(request, kUdpReadName);
  n = Exchange(socket, box, port, request, sizeof request, kUdpNameReply, replyTime, buffer);
  if (!ParseNameReply(buffer, n, parameters.name)) return -3;
  return 0;
}

int WriteConfiguration(MidiDeviceKind kind, int socket, const UDPMIDIParameters& parameters,
                       uint32_t box, unsigned replyTime, bool port5004) {
  if (socket == -1) return -1;
  const uint16_t port = DeviceUdpPort(box, port5004);
  uint8_t config[kConfigRequestSize];
  uint8_t buffer[kReplyBuffer];
  PackConfigRequest(kind, parameters, config);
  int n = Exchange(socket, box, port, config, sizeof config, kAckCode, replyTime, buffer);
  // Exchange has already matched kAckCode, so a length check is all that remains; a missing reply
  // (-1) also fails it.
  if (n < 5) return -2;
  uint8_t name[kNameRequestSize];
  if (!PackNameRequest(parameters.name, name)) return -1;  // configuration already written
  n = Exchange(socket, box, port, name, sizeof name, kAckCode, replyTime, buffer);
  return n < 5 ? -3 : 0;
}

}  // namespace

bool ParseConfigReply(MidiDeviceKind kind, const uint8_t* reply, int length,
                      UDPMIDIParameters& p) {
  // Only 24- or 28-byte replies are accepted. The longer form carries the redundant address in
  // bytes 24-27.
  if (length != 24 && length != 28) return false;
  if (!IsUdpReply(reply, static_cast<size_t>(length), kUdpConfigReply)) return false;
  if (length == 28) {
    std::memcpy(p.redundantAddress, reply + 24, 4);
  } else {
    std::memset(p.redundantAddress, 0, 4);
  }
  // Profile is byte 5, target address bytes 6-9 and control port bytes 10-11; the port groups
  // follow from byte 12.
  p.profile = reply[5];
  std::memcpy(p.targetAddress, reply + 6, 4);
  p.controlPort = GetBE16(reply + 10);
  const int* groupOf = GroupOfEntry(kind);
  for (int e = 0; e < 4; ++e) {
    p.entry[e].port = GetBE16(reply + kGroupOffset[groupOf[e]]);
    // The flag is read from group e's own offset while the port follows the kind's mapping. For
    // timecode entry 0 the port comes from bytes 18-19 and the flag from byte 14.
    // PackConfigRequest places the bytes the same way, so a record read and written back keeps
    // every byte in place.
    p.entry[e].flag = reply[kGroupOffset[e] + 2];
  }
  return true;
}

void PackConfigRequest(MidiDeviceKind kind, const UDPMIDIParameters& p,
                       uint8_t (&out)[kConfigRequestSize]) {
  // Zeroing first leaves every unset byte 0 before the header is written over the start.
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
  // The 22-byte minimum is the header and code plus 17 name bytes.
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
  // Names of 17 or more characters are refused. The accepted bytes are copied without a terminator
  // into the zeroed buffer.
  size_t n = strnlen(name, 32);
  if (n > kNameMax) return false;
  std::memset(out, 0, sizeof out);
  PackUdpFrame(out, sizeof out, kUdpWriteName, nullptr, 0);
  std::memcpy(out + 5, name, n);
  return true;
}

bool ParseRTPReply(const uint8_t* reply, int length, RTPMIDIParameters& p) {
  if (length < 14 || !IsUdpReply(reply, static_cast<size_t>(length), kUdpPortReply)) return false;
  // Byte 5 and byte 12 are not read; the name length is byte 13 and the name starts at byte 14.
  p.remoteAddress = GetBE32(reply + 6);
  p.remotePort = GetBE16(reply + 10);
  // The name is cut to 24 characters and to the bytes actually received.
  size_t n = std::min<size_t>({reply[13], kSessionNameMax, static_cast<size_t>(length) - 14});
  std::memcpy(p.sessionName, reply + 14, n);
  p.sessionName[n] = '\0';
  return true;
}

size_t PackRTPRequest(int port, const RTPMIDIParameters& p, uint8_t (&out)[kRTPRequestMax]) {
  // At most 23 name characters are sent. Byte 12 is always 1, and the length returned is 14 plus
  // the name, so a 5-character name gives 19 bytes.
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
  // The reply needs 41 bytes. Only the option in byte 6 and the name, with its length in byte 8
  // and the text from byte 9, are taken; `reserved` is always set to 0.
  if (length < 41 || !IsUdpReply(reply, static_cast<size_t>(length), kUdpPortReply)) return false;
  p.option = reply[6];
  p.reserved = 0;
  size_t n = std::min<size_t>(reply[8], kEndpointNameMax);
  std::memcpy(p.endpointName, reply + 9, n);
  p.endpointName[n] = '\0';
  return true;
}

void PackUMPRequest(int endpoint, const UMPParameters& p, uint8_t (&out)[kUMPRequestSize]) {
  // The zeroed request leaves the bytes after the name 0; the name goes with its length and no
  // terminator.
  std::memset(out, 0, sizeof out);
  PackUdpFrame(out, sizeof out, kUdpWritePort, nullptr, 0);
  size_t n = strnlen(p.endpointName, kEndpointNameMax);
  out[5] = static_cast<uint8_t>(endpoint);
  out[6] = p.option;
  out[7] = 0;
  out[8] = static_cast<uint8_t>(n);
  std::memcpy(out + 9, p.endpointName, n);
}

// These four wrappers only choose the device kind, which decides the entry-to-group mapping.
int ReadTimecodeParameters(int socket, UDPMIDIParameters& parameters, uint32_t boxAddress,
                           unsigned replyTime, bool port5004) {
  return ReadConfiguration(MidiDeviceKind::Timecode, socket, parameters, boxAddress, replyTime,
                           port5004);
}

int ReadMIDIParameters(int socket, UDPMIDIParameters& parameters, uint32_t boxAddress,
                       unsigned replyTime, bool port5004) {
  return ReadConfiguration(MidiDeviceKind::Midi, socket, parameters, boxAddress, replyTime,
                           port5004);
}

int WriteTimecodeParameters(int socket, const UDPMIDIParameters& parameters, uint32_t boxAddress,
                            unsigned replyTime, bool port5004) {
  return WriteConfiguration(MidiDeviceKind::Timecode, socket, parameters, boxAddress, replyTime,
                            port5004);
}

int WriteMIDIParameters(int socket, const UDPMIDIParameters& parameters, uint32_t boxAddress,
                        unsigned replyTime, bool port5004) {
  return WriteConfiguration(MidiDeviceKind::Midi, socket, parameters, boxAddress, replyTime,
                            port5004);
}

int ReadRTPMIDIParameters(int socket, int port, RTPMIDIParameters& parameters,
                          uint32_t boxAddress, unsigned replyTime) {
  // Clearing first means every failure, socket -1 included, leaves `parameters` empty.
  // ReadUMPParameters does not clear its output.
  parameters = RTPMIDIParameters{};
  if (socket == -1) return -1;
  const uint8_t which = static_cast<uint8_t>(port);
  uint8_t request[6];
  // The 6-byte request is the frame with the port index as its single payload byte.
  PackUdpFrame(request, sizeof request, kUdpReadPort, &which, 1);
  uint8_t buffer[kReplyBuffer];
  // RTP requests always go to DeviceUdpPort with the 5004 choice on, while UMP requests use
  // kUdpPort5004 directly.
  int n = Exchange(socket, boxAddress, DeviceUdpPort(boxAddress, true), request, sizeof request,
                   kUdpPortReply, replyTime, buffer);
  return ParseRTPReply(buffer, n, parameters) ? 0 : -2;
}

int WriteRTPMIDIParameters(int socket, int port, const RTPMIDIParameters& parameters,
                           uint32_t boxAddress, unsigned replyTime) {
  if (socket == -1) return -1;
  uint8_t request[kRTPRequestMax];
  size_t length = PackRTPRequest(port, parameters, request);
  uint8_t buffer[kReplyBuffer];
  int n = Exchange(socket, boxAddress, DeviceUdpPort(boxAddress, true), request, length, kAckCode,
                   replyTime, buffer);
  return n < 5 ? -2 : 0;
}

int ReadUMPParameters(int socket, int endpoint, UMPParameters& parameters, uint32_t boxAddress,
                      unsigned replyTime) {
  if (socket == -1) return -1;
  const uint8_t which = static_cast<uint8_t>(endpoint);
  uint8_t request[6];
  PackUdpFrame(request, sizeof request, kUdpReadPort, &which, 1);
  uint8_t buffer[kReplyBuffer];
  int n = Exchange(socket, boxAddress, kUdpPort5004, request, sizeof request, kUdpPortReply,
                   replyTime, buffer);
  return ParseUMPReply(buffer, n, parameters) ? 0 : -2;
}

int WriteUMPParameters(int socket, int endpoint, const UMPParameters& parameters,
                       uint32_t boxAddress, unsigned replyTime) {
  if (socket == -1) return -1;
  uint8_t request[kUMPRequestSize];
  PackUMPRequest(endpoint, parameters, request);
  uint8_t buffer[kReplyBuffer];
  int n = Exchange(socket, boxAddress, kUdpPort5004, request, sizeof request, kAckCode, replyTime,
                   buffer);
  return n < 5 ? -2 : 0;
}

bool IsRtpCapableFirmware(const uint8_t* reply, int length) {
  // A box that reports zero ports counts as not RTP-capable. The reply code is not checked here;
  // ProbeRtpFirmware's WaitReply has already matched it.
  return length >= kAppInfoMinLength && reply[kPortCountOffset] != 0;
}

bool ProbeRtpFirmware(int socket, uint32_t address, unsigned replyTime) {
  uint8_t request[5];
  PackShort(request, kAppInfoRequest);
  // Unlike Exchange, a send failure is checked here. False comes from a failed send, a timeout or
  // a reply too short or without ports.
  if (SendUdp(socket, address, DeviceUdpPort(address, true), request, sizeof request) < 0) {
    return false;
  }
  uint8_t reply[kAppInfoBuffer] = {};
  int received = 0;
  if (!WaitReply(true, socket, kAppInfoReply, sizeof reply, reply, received,
                 static_cast<int>(replyTime), address)) {
    return false;
  }
  return IsRtpCapableFirmware(reply, received);
}

}  // namespace ostrix
