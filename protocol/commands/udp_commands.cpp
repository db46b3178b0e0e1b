/*
 * Reads and writes a box's MIDI, timecode, RTP-MIDI and UMP parameters, each request being one UDP
 * datagram followed by a wait for a reply with a chosen code from that box. Every read and write
 * goes through Exchange, which sends, awaits and yields the received length or kNothingReceived.
 * The reply is then parsed, or, for writes, only its length is checked against an acknowledgement.
 * The MIDI and timecode paths share ReadConfiguration and WriteConfiguration, which run the
 * configuration exchange and then the name exchange, the second only after the first succeeded.
 * ProbeRtpFirmware runs its own send and wait for the application information.
 */
#include "protocol/commands/udp_commands.h"

#include <algorithm>
#include <cstring>

#include "protocol/net/transport.h"
#include "protocol/net/udp_demux.h"
#include "protocol/wire/bytes.h"
#include "protocol/wire/codes.h"
#include "protocol/wire/results.h"

namespace ostrix {

namespace {

// Every exchange's reply buffer has this size; Exchange passes sizeof buffer as the most the
// awaited reply may fill.
constexpr size_t kReplyBuffer = 256;
// The received length of an exchange that got nothing acceptable.
constexpr int kNothingReceived = -1;
// An acknowledgement: header and code.
constexpr int kAckLength = static_cast<int>(kUdpHeaderSize) + 1;
// The framed application-information reply: header (4), code, type, version
// (2), extra, port count, name length, name.
constexpr size_t kAppInfoBuffer = 255;

// Sends one datagram and waits for `replyCode` from the box; the received
// length, or kNothingReceived.
int Exchange(int socket, uint32_t box, uint16_t port, const uint8_t* request, size_t length,
             uint8_t replyCode, unsigned replyTime, uint8_t (&buffer)[kReplyBuffer]) {
  // The send's own result is not checked here: the outcome rests on the awaited reply alone
  // (ProbeRtpFirmware, by contrast, does check it).
  SendUdp(socket, box, port, request, length);
  int received = 0;
  // Only a datagram from `box` carrying `replyCode` counts; `received` is filled only on success,
  // and any other outcome gives -1, which is below kAckLength, so the write paths treat it as a
  // failed exchange.
  if (!AwaitUdpReply(socket, box, replyCode, sizeof buffer, buffer, received,
                     static_cast<int>(replyTime))) {
    return kNothingReceived;
  }
  return received;
}

// A request of a code alone: the 5-byte array holds the header and the code, with no payload.
void PackShort(uint8_t (&out)[5], uint8_t code) { PackUdpFrame(out, sizeof out, code, nullptr, 0); }

int ReadConfiguration(MidiDeviceKind kind, int socket, UDPMIDIParameters& parameters, uint32_t box,
                      unsigned replyTime, bool port5004) {
  // A missing socket is refused before anything is sent, so parameters stay as the caller passed
  // them.
  if (socket == -1) return kNoSocket;
  // Both exchanges go to the same port, chosen per box and by port5004.
  const uint16_t port = DeviceUdpPort(box, port5004);
  uint8_t request[5];
  uint8_t buffer[kReplyBuffer];
  PackShort(request, kUdpReadConfig);
  int n = Exchange(socket, box, port, request, sizeof request, kUdpConfigReply, replyTime, buffer);
  // A failed configuration reply stops here; the name is not asked for.
  if (!ParseConfigReply(kind, buffer, n, parameters)) return kFirstExchangeFailed;
  PackShort(request, kUdpReadName);
  n = Exchange(socket, box, port, request, sizeof request, kUdpNameReply, replyTime, buffer);
  // kNameExchangeFailed means that the configuration reply parsed but the name did not.
  if (!ParseNameReply(buffer, n, parameters.name)) return kNameExchangeFailed;
  return kOk;
}

int WriteConfiguration(MidiDeviceKind kind, int socket, const UDPMIDIParameters& parameters,
                       uint32_t box, unsigned replyTime, bool port5004) {
  if (socket == -1) return kNoSocket;
  const uint16_t port = DeviceUdpPort(box, port5004);
  uint8_t config[kConfigRequestSize];
  uint8_t buffer[kReplyBuffer];
  PackConfigRequest(kind, parameters, config);
  int n = Exchange(socket, box, port, config, sizeof config, kAckCode, replyTime, buffer);
  // With the 4-byte header, kAckLength is 5: an acknowledgement shorter than that, or none (-1),
  // fails the write before the name is sent.
  if (n < kAckLength) return kFirstExchangeFailed;
  uint8_t name[kNameRequestSize];
  if (!PackNameRequest(parameters.name, name))
    return kNameTooLong;  // configuration already written
  n = Exchange(socket, box, port, name, sizeof name, kAckCode, replyTime, buffer);
  // kOk only when both the configuration and the name were acknowledged.
  return n < kAckLength ? kNameExchangeFailed : kOk;
}

}  // namespace

// These four wrappers only choose the MidiDeviceKind that the shared read and write paths hand to
// the codec.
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

// Writes the configuration and then the name; a failure of the name leaves the configuration
// already sent.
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

int ReadRTPMIDIParameters(int socket, int port, RTPMIDIParameters& parameters, uint32_t boxAddress,
                          unsigned replyTime) {
  // The parameters are reset before the socket check, so every failure, kNoSocket included, leaves
  // defaults rather than the caller's old values.
  parameters = RTPMIDIParameters{};
  if (socket == -1) return kNoSocket;
  // Only the low byte of `port` goes out as the one-byte payload, so 256 would ask for port 0.
  const uint8_t which = static_cast<uint8_t>(port);
  uint8_t request[6];
  // The frame is 6 bytes: the header, the code and the port byte.
  PackUdpFrame(request, sizeof request, kUdpReadPort, &which, 1);
  uint8_t buffer[kReplyBuffer];
  // The RTP-MIDI exchanges use DeviceUdpPort with port5004 forced true, whereas the UMP exchanges
  // use kUdpPort5004 directly.
  int n = Exchange(socket, boxAddress, DeviceUdpPort(boxAddress, true), request, sizeof request,
                   kUdpPortReply, replyTime, buffer);
  return ParseRTPReply(buffer, n, parameters) ? kOk : kFirstExchangeFailed;
}

int WriteRTPMIDIParameters(int socket, int port, const RTPMIDIParameters& parameters,
                           uint32_t boxAddress, unsigned replyTime) {
  if (socket == -1) return kNoSocket;
  uint8_t request[kRTPRequestMax];
  // The request's length varies up to kRTPRequestMax, and only the packed length is sent.
  size_t length = PackRTPRequest(port, parameters, request);
  uint8_t buffer[kReplyBuffer];
  int n = Exchange(socket, boxAddress, DeviceUdpPort(boxAddress, true), request, length, kAckCode,
                   replyTime, buffer);
  // The reply is not parsed: an acknowledgement of at least kAckLength bytes is success.
  return n < kAckLength ? kFirstExchangeFailed : kOk;
}

int ReadUMPParameters(int socket, int endpoint, UMPParameters& parameters, uint32_t boxAddress,
                      unsigned replyTime) {
  if (socket == -1) return kNoSocket;
  const uint8_t which = static_cast<uint8_t>(endpoint);
  uint8_t request[6];
  PackUdpFrame(request, sizeof request, kUdpReadPort, &which, 1);
  uint8_t buffer[kReplyBuffer];
  // Unlike the other reads, the UMP read does not reset `parameters`, so on failure they keep
  // whatever ParseUMPReply left or the caller passed.
  int n = Exchange(socket, boxAddress, kUdpPort5004, request, sizeof request, kUdpPortReply,
                   replyTime, buffer);
  return ParseUMPReply(buffer, n, parameters) ? kOk : kFirstExchangeFailed;
}

int WriteUMPParameters(int socket, int endpoint, const UMPParameters& parameters,
                       uint32_t boxAddress, unsigned replyTime) {
  if (socket == -1) return kNoSocket;
  uint8_t request[kUMPRequestSize];
  PackUMPRequest(endpoint, parameters, request);
  uint8_t buffer[kReplyBuffer];
  int n = Exchange(socket, boxAddress, kUdpPort5004, request, sizeof request, kAckCode, replyTime,
                   buffer);
  return n < kAckLength ? kFirstExchangeFailed : kOk;
}

// There is no socket == -1 check here; a failed send returns false at once instead of waiting
// replyTime for nothing.
bool ProbeRtpFirmware(int socket, uint32_t address, unsigned replyTime) {
  uint8_t request[5];
  PackShort(request, kAppInfoRequest);
  if (SendUdp(socket, address, DeviceUdpPort(address, true), request, sizeof request) < 0) {
    return false;
  }
  // The reply buffer is zeroed and sized kAppInfoBuffer (255), one less than the exchanges'
  // buffer.
  uint8_t reply[kAppInfoBuffer] = {};
  int received = 0;
  if (!AwaitUdpReply(socket, address, kAppInfoReply, sizeof reply, reply, received,
                     static_cast<int>(replyTime))) {
    return false;
  }
  // The firmware check gets the received length, so it sees only the bytes that came.
  return IsRtpCapableFirmware(reply, received);
}

}  // namespace ostrix
