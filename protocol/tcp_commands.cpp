/*
 * Packs and parses the TCP request and reply records for the DMX, IOArtNet, IOCPU, IOSlot, serial
 * master and serial port parameters, and runs each as a command on an open socket. The packers
 * fill a fixed-size array and return its full size. The parsers check the reply through Accept
 * before reading fields, with multi-byte values big-endian. Each Read command sends a one- or
 * two-byte request through Query, which waits for the matching reply code, and then hands the
 * buffer to its parser. Each Write command packs its request and sends it through SendWhole, and
 * waits for no answer.
 */
#include "protocol/tcp_commands.h"

#include <cstring>

#include "protocol/codes.h"
#include "protocol/transport.h"
#include "protocol/wire.h"

namespace ostrix {

namespace {

// Size of every reply buffer here; WaitReply is told it may fill at most this many bytes.
constexpr size_t kReplyBuffer = 256;

// Sends a 1- or 2-byte read request (the send result is not looked at) and
// waits for the reply code; returns the received length or -1.
int Query(int socket, const uint8_t* request, size_t length, uint8_t replyCode, int timeout,
          uint8_t (&buffer)[kReplyBuffer]) {
  SendTcp(socket, request, length);
  int received = 0;
  // On a timeout or a wrong code the -1 reaches the parsers as the reply length, and every
  // parser's minimum-length check then fails. So a read without an answer reports -2, not -1.
  if (!WaitReply(false, socket, replyCode, sizeof buffer, buffer, received, timeout, 0)) return -1;
  return received;
}

int SendWhole(int socket, const uint8_t* request, size_t length) {
  // Writes return -1 only for socket -1. A 0 result means only that every byte left, since no
  // acknowledgement is awaited.
  if (socket == -1) return -1;
  long n = SendTcp(socket, request, length);
  // A short or failed send counts as failure: a 10-byte request of which only 6 bytes went out
  // gives -2.
  return n == static_cast<long>(length) ? 0 : -2;
}

bool Accept(const uint8_t* reply, int length, uint8_t code, int minimum) {
  // This is the guard shared by every parser. A null reply, a length below the record's minimum
  // (including the -1 from Query) or a different first byte rejects the reply before any field is
  // read.
  return reply != nullptr && length >= minimum && reply[0] == code;
}

}  // namespace

// --- Pure packers and parsers --------------------------------------------

size_t PackWriteDMX(uint8_t (&out)[4], int protocol, int universeIn, int universeOut) {
  out[0] = kWriteDMXCode;
  // Each value keeps only its low 8 bits, so universe 300 goes out as 44.
  out[1] = static_cast<uint8_t>(protocol);
  out[2] = static_cast<uint8_t>(universeIn);
  out[3] = static_cast<uint8_t>(universeOut);
  return sizeof out;
}

bool ParseDMXReply(const uint8_t* reply, int length, uint8_t& protocol, uint8_t& universeIn,
                   uint8_t& universeOut) {
  // The reply bytes are code, protocol, universe in and universe out; any bytes past the fourth
  // are ignored.
  if (!Accept(reply, length, kDMXReply, 4)) return false;
  protocol = reply[1];
  universeIn = reply[2];
  universeOut = reply[3];
  return true;
}

size_t PackWriteIOArtNet(uint8_t (&out)[6], int baseChannel, int universeIn, int universeOut) {
  // This packer uses the same write code as PackWriteDMX, with kWriteIOArtNetMark in byte 1 where
  // DMX puts its protocol.
  out[0] = kWriteDMXCode;
  out[1] = kWriteIOArtNetMark;
  out[2] = static_cast<uint8_t>(universeIn);
  out[3] = static_cast<uint8_t>(universeOut);
  // The base channel goes big-endian in bytes 4-5, so channel 513 is sent as 0x02 0x01.
  PutBE16(out + 4, static_cast<uint16_t>(baseChannel));
  return sizeof out;
}

bool ParseIOArtNetReply(const uint8_t* reply, int length, int& baseChannel, int& universeIn,
                        int& universeOut) {
  // It reads the same kDMXReply record as ParseDMXReply but needs 6 bytes, and byte 1 is not read.
  if (!Accept(reply, length, kDMXReply, 6)) return false;
  universeIn = reply[2];
  universeOut = reply[3];
  baseChannel = GetBE16(reply + 4);
  return true;
}

size_t PackWriteIOCPU(uint8_t (&out)[8], bool udpReadback, uint32_t destinationAddress,
                      uint16_t destinationPort) {
  out[0] = kWriteIOCPUCode;
  // The layout is code, readback flag 0 or 1, the destination address in bytes 2-5 and the port in
  // bytes 6-7.
  out[1] = udpReadback ? 1 : 0;
  PutBE32(out + 2, destinationAddress);
  PutBE16(out + 6, destinationPort);
  return sizeof out;
}

bool ParseIOCPUReply(const uint8_t* reply, int length, bool& udpReadback,
                     uint32_t& destinationAddress, uint16_t& destinationPort) {
  if (!Accept(reply, length, kIOCPUReply, 8)) return false;
  udpReadback = reply[1] != 0;
  destinationAddress = GetBE32(reply + 2);
  destinationPort = GetBE16(reply + 6);
  return true;
}

size_t PackWriteIOSlot(uint8_t (&out)[4], int slot, unsigned timeoutMs) {
  out[0] = kWriteIOSlotCode;
  out[1] = static_cast<uint8_t>(slot);
  // The timeout travels in units of 10 ms, rounded down. 1234 ms goes out as 123 and reads back as
  // 1230.
  PutBE16(out + 2, static_cast<uint16_t>(timeoutMs / 10));
  return sizeof out;
}

bool ParseIOSlotReply(const uint8_t* reply, int length, int& timeoutMs) {
  if (!Accept(reply, length, kIOSlotReply, 4)) return false;
  // The slot byte 1 is not compared with the slot that was asked for.
  timeoutMs = GetBE16(reply + 2) * 10;
  return true;
}

size_t PackWriteSerialMaster(uint8_t (&out)[14], const SerialMasterParameters& p) {
  out[0] = kWriteSerialMasterCode;
  out[1] = p.profile;
  std::memcpy(out + 2, p.targetAddress, 4);
  PutBE16(out + 6, p.targetPort);
  out[8] = 0;  // the two further bytes always go as zeros
  out[9] = 0;
  std::memcpy(out + 10, p.redundantAddress, 4);
  return sizeof out;
}

bool ParseSerialMasterReply(const uint8_t* reply, int length, SerialMasterParameters& p) {
  // At least 10 bytes are needed. Only a reply of exactly 14 bytes carries the redundant address;
  // lengths 10 to 13, and any other length, leave it zeroed.
  if (!Accept(reply, length, kSerialMasterReply, 10)) return false;
  p.profile = reply[1];
  std::memcpy(p.targetAddress, reply + 2, 4);
  p.targetPort = GetBE16(reply + 6);
  p.further[0] = reply[8];
  p.further[1] = reply[9];
  if (length == 14) {
    std::memcpy(p.redundantAddress, reply + 10, 4);
  } else {
    std::memset(p.redundantAddress, 0, 4);  // short form: no redundant target
  }
  return true;
}

size_t PackWriteSerialPort(uint8_t (&out)[10], int port, const SerialPortParameters& p) {
  // The 10-byte layout is code, port, physical layer, baud divisor in bytes 3-4, data bits,
  // parity, stop bits, and inter-character time in bytes 8-9.
  out[0] = kWriteSerialPortCode;
  out[1] = static_cast<uint8_t>(port);
  out[2] = p.physicalLayer;
  PutBE16(out + 3, p.baudDivisor);
  out[5] = p.dataBits;
  out[6] = p.parity;
  out[7] = p.stopBits;
  PutBE16(out + 8, p.interCharacterTime);
  return sizeof out;
}

bool ParseSerialPortReply(const uint8_t* reply, int length, SerialPortParameters& p) {
  if (!Accept(reply, length, kSerialPortReply, 10)) return false;
  // Byte 1, the port number, is neither read nor checked against the request.
  p.physicalLayer = reply[2];
  p.baudDivisor = GetBE16(reply + 3);
  p.dataBits = reply[5];
  p.parity = reply[6];
  p.stopBits = reply[7];
  p.interCharacterTime = GetBE16(reply + 8);
  return true;
}

// --- Commands -------------------------------------------------------------

int ReadDMXParameters(int socket, uint8_t& protocol, uint8_t& universeIn, uint8_t& universeOut,
                      int timeout) {
  // Reads return -1 only for socket -1; a missing, short or mismatched reply gives -2.
  if (socket == -1) return -1;
  const uint8_t request[] = {kReadDMXCode};
  uint8_t buffer[kReplyBuffer];
  int n = Query(socket, request, sizeof request, kDMXReply, timeout, buffer);
  return ParseDMXReply(buffer, n, protocol, universeIn, universeOut) ? 0 : -2;
}

int WriteDMXParameters(int socket, int protocol, int universeIn, int universeOut) {
  uint8_t request[4];
  return SendWhole(socket, request, PackWriteDMX(request, protocol, universeIn, universeOut));
}

int ReadIOArtNetParameters(int socket, int& baseChannel, int& universeIn, int& universeOut,
                           int timeout) {
  if (socket == -1) return -1;
  // This sends the same read code as ReadDMXParameters. The parser called on the reply decides how
  // the record is understood.
  const uint8_t request[] = {kReadDMXCode};
  uint8_t buffer[kReplyBuffer];
  int n = Query(socket, request, sizeof request, kDMXReply, timeout, buffer);
  return ParseIOArtNetReply(buffer, n, baseChannel, universeIn, universeOut) ? 0 : -2;
}

int WriteIOArtNetParameters(int socket, int baseChannel, int universeIn, int universeOut) {
  uint8_t request[6];
  return SendWhole(socket, request,
                   PackWriteIOArtNet(request, baseChannel, universeIn, universeOut));
}

int ReadIOCPUParameters(int socket, bool& udpReadback, uint32_t& destinationAddress,
                        uint16_t& destinationPort, int timeout) {
  if (socket == -1) return -1;
  const uint8_t request[] = {kReadIOCPUCode};
  uint8_t buffer[kReplyBuffer];
  int n = Query(socket, request, sizeof request, kIOCPUReply, timeout, buffer);
  return ParseIOCPUReply(buffer, n, udpReadback, destinationAddress, destinationPort) ? 0 : -2;
}

int WriteIOCPUParameters(int socket, bool udpReadback, uint32_t destinationAddress,
                         uint16_t destinationPort) {
  uint8_t request[8];
  return SendWhole(socket, request,
                   PackWriteIOCPU(request, udpReadback, destinationAddress, destinationPort));
}

int ReadIOSlotParameters(int socket, int slot, int& timeoutMs, int timeout) {
  if (socket == -1) return -1;
  // Slot and port requests carry the index as a second byte, truncated to 8 bits.
  const uint8_t request[] = {kReadIOSlotCode, static_cast<uint8_t>(slot)};
  uint8_t buffer[kReplyBuffer];
  int n = Query(socket, request, sizeof request, kIOSlotReply, timeout, buffer);
  return ParseIOSlotReply(buffer, n, timeoutMs) ? 0 : -2;
}

int WriteIOSlotParameters(int socket, int slot, unsigned timeoutMs) {
  uint8_t request[4];
  return SendWhole(socket, request, PackWriteIOSlot(request, slot, timeoutMs));
}

int ReadSerialMasterParameters(int socket, SerialMasterParameters& parameters, int timeout) {
  if (socket == -1) return -1;
  const uint8_t request[] = {kReadSerialMasterCode};
  uint8_t buffer[kReplyBuffer];
  int n = Query(socket, request, sizeof request, kSerialMasterReply, timeout, buffer);
  return ParseSerialMasterReply(buffer, n, parameters) ? 0 : -2;
}

int WriteSerialMasterParameters(int socket, const SerialMasterParameters& parameters) {
  uint8_t request[14];
  return SendWhole(socket, request, PackWriteSerialMaster(request, parameters));
}

int ReadSerialPortParameters(int socket, int port, SerialPortParameters& parameters, int timeout) {
  if (socket == -1) return -1;
  const uint8_t request[] = {kReadSerialPortCode, static_cast<uint8_t>(port)};
  uint8_t buffer[kReplyBuffer];
  int n = Query(socket, request, sizeof request, kSerialPortReply, timeout, buffer);
  return ParseSerialPortReply(buffer, n, parameters) ? 0 : -2;
}

int WriteSerialPortParameters(int socket, int port, const SerialPortParameters& parameters) {
  uint8_t request[10];
  return SendWhole(socket, request, PackWriteSerialPort(request, port, parameters));
}

}  // namespace ostrix
