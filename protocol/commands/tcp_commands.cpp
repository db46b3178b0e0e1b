/*
 * Parameter reads and writes over a TCP socket the caller already holds. Each read sends a one- or
 * two-byte request, waits through Query for the matching reply code, and hands the received bytes
 * to the codec's parser. Each write packs its request with the codec and sends it with SendWhole,
 * without waiting for any acknowledgement. Reads check for socket -1 before sending, while writes
 * leave that check to SendWhole, after packing.
 */
#include "protocol/commands/tcp_commands.h"

#include <cstring>

#include "protocol/net/transport.h"
#include "protocol/wire/bytes.h"
#include "protocol/wire/codes.h"
#include "protocol/wire/results.h"

namespace ostrix {

namespace {

// The most bytes WaitReply may put into a reply buffer.
constexpr size_t kReplyBuffer = 256;
// The received length of a wait that got nothing acceptable: every parser
// refuses it.
constexpr int kNothingReceived = -1;

// Sends a 1- or 2-byte read request (the send result is not looked at) and
// waits for the reply code; returns the received length or kNothingReceived.
int Query(int socket, const uint8_t* request, size_t length, uint8_t replyCode, int timeout,
          uint8_t (&buffer)[kReplyBuffer]) {
  // The send result is ignored, so a failed send shows up only as a wait that gets no reply.
  SendTcp(socket, request, length);
  int received = 0;
  // The first argument, false, makes the wait on TCP, so no box address is given.
  if (!WaitReply(false, socket, replyCode, sizeof buffer, buffer, received, timeout, 0))
    return kNothingReceived;
  return received;
}

int SendWhole(int socket, const uint8_t* request, size_t length) {
  if (socket == -1) return kNoSocket;
  // A short send is kNoAnswer: for example, 3 bytes taken of a 4-byte request gives n = 3, which
  // is not 4. A negative n is kNoAnswer too.
  long n = SendTcp(socket, request, length);
  return n == static_cast<long>(length) ? kOk : kNoAnswer;
}

}  // namespace

int ReadDMXParameters(int socket, uint8_t& protocol, uint8_t& universeIn, uint8_t& universeOut,
                      int timeout) {
  if (socket == -1) return kNoSocket;
  const uint8_t request[] = {kReadDMXCode};
  uint8_t buffer[kReplyBuffer];
  int n = Query(socket, request, sizeof request, kDMXReply, timeout, buffer);
  // A refused parse and a wait with no acceptable reply both end as kNoAnswer.
  return ParseDMXReply(buffer, n, protocol, universeIn, universeOut) ? kOk : kNoAnswer;
}

int WriteDMXParameters(int socket, int protocol, int universeIn, int universeOut) {
  uint8_t request[4];
  // PackWriteDMX returns the length it filled, and that length must fit the 4-byte request. The
  // socket is checked only inside SendWhole.
  return SendWhole(socket, request, PackWriteDMX(request, protocol, universeIn, universeOut));
}

int ReadIOArtNetParameters(int socket, int& baseChannel, int& universeIn, int& universeOut,
                           int timeout) {
  if (socket == -1) return kNoSocket;
  // This read uses the same request code and reply code as the DMX read, and only the parser reads
  // the reply differently.
  const uint8_t request[] = {kReadDMXCode};
  uint8_t buffer[kReplyBuffer];
  int n = Query(socket, request, sizeof request, kDMXReply, timeout, buffer);
  return ParseIOArtNetReply(buffer, n, baseChannel, universeIn, universeOut) ? kOk : kNoAnswer;
}

int WriteIOArtNetParameters(int socket, int baseChannel, int universeIn, int universeOut) {
  uint8_t request[6];
  // The pack must fit the 6-byte buffer, and its returned length is what gets sent.
  return SendWhole(socket, request,
                   PackWriteIOArtNet(request, baseChannel, universeIn, universeOut));
}

int ReadIOCPUParameters(int socket, bool& udpReadback, uint32_t& destinationAddress,
                        uint16_t& destinationPort, int timeout) {
  if (socket == -1) return kNoSocket;
  const uint8_t request[] = {kReadIOCPUCode};
  uint8_t buffer[kReplyBuffer];
  int n = Query(socket, request, sizeof request, kIOCPUReply, timeout, buffer);
  return ParseIOCPUReply(buffer, n, udpReadback, destinationAddress, destinationPort) ? kOk
                                                                                      : kNoAnswer;
}

int WriteIOCPUParameters(int socket, bool udpReadback, uint32_t destinationAddress,
                         uint16_t destinationPort) {
  uint8_t request[8];
  return SendWhole(socket, request,
                   PackWriteIOCPU(request, udpReadback, destinationAddress, destinationPort));
}

int ReadIOSlotParameters(int socket, int slot, int& timeoutMs, int timeout) {
  if (socket == -1) return kNoSocket;
  // The slot number is sent as one byte, so it wraps: for example, 256 goes out as 0.
  const uint8_t request[] = {kReadIOSlotCode, static_cast<uint8_t>(slot)};
  uint8_t buffer[kReplyBuffer];
  int n = Query(socket, request, sizeof request, kIOSlotReply, timeout, buffer);
  return ParseIOSlotReply(buffer, n, timeoutMs) ? kOk : kNoAnswer;
}

// `timeoutMs` here is the slot's own parameter value, not a wait on the socket.
int WriteIOSlotParameters(int socket, int slot, unsigned timeoutMs) {
  uint8_t request[4];
  return SendWhole(socket, request, PackWriteIOSlot(request, slot, timeoutMs));
}

int ReadSerialMasterParameters(int socket, SerialMasterParameters& parameters, int timeout) {
  if (socket == -1) return kNoSocket;
  const uint8_t request[] = {kReadSerialMasterCode};
  uint8_t buffer[kReplyBuffer];
  int n = Query(socket, request, sizeof request, kSerialMasterReply, timeout, buffer);
  return ParseSerialMasterReply(buffer, n, parameters) ? kOk : kNoAnswer;
}

int WriteSerialMasterParameters(int socket, const SerialMasterParameters& parameters) {
  // PackWriteSerialMaster must fit the 14-byte buffer.
  uint8_t request[14];
  return SendWhole(socket, request, PackWriteSerialMaster(request, parameters));
}

int ReadSerialPortParameters(int socket, int port, SerialPortParameters& parameters, int timeout) {
  if (socket == -1) return kNoSocket;
  // As with the slot read, `port` is truncated to one byte in the request.
  const uint8_t request[] = {kReadSerialPortCode, static_cast<uint8_t>(port)};
  uint8_t buffer[kReplyBuffer];
  int n = Query(socket, request, sizeof request, kSerialPortReply, timeout, buffer);
  return ParseSerialPortReply(buffer, n, parameters) ? kOk : kNoAnswer;
}

int WriteSerialPortParameters(int socket, int port, const SerialPortParameters& parameters) {
  uint8_t request[10];
  return SendWhole(socket, request, PackWriteSerialPort(request, port, parameters));
}

}  // namespace ostrix
