/*
 * Packs the TCP parameter writes into fixed arrays and parses their replies. Each packer fills
 * every byte of its array and returns its size. Each parser first lets Accept refuse a null, short
 * or wrongly coded reply, and only then overwrites the caller's fields, so on false those fields
 * are left as they were. Multi-byte fields are big-endian.
 */
#include "protocol/wire/tcp_codec.h"

#include <cstring>

#include "protocol/wire/bytes.h"
#include "protocol/wire/codes.h"

namespace ostrix {

namespace {

// The minimum must cover every byte its parser reads unconditionally.
bool Accept(const uint8_t* reply, int length, uint8_t code, int minimum) {
  return reply != nullptr && length >= minimum && reply[0] == code;
}

}  // namespace

size_t PackWriteDMX(uint8_t (&out)[4], int protocol, int universeIn, int universeOut) {
  out[0] = kWriteDMXCode;
  // The int arguments are cut to their low byte, so a universe of 258 goes out as 2.
  out[1] = static_cast<uint8_t>(protocol);
  out[2] = static_cast<uint8_t>(universeIn);
  out[3] = static_cast<uint8_t>(universeOut);
  return sizeof out;
}

bool ParseDMXReply(const uint8_t* reply, int length, uint8_t& protocol, uint8_t& universeIn,
                   uint8_t& universeOut) {
  if (!Accept(reply, length, kDMXReply, 4)) return false;
  protocol = reply[1];
  universeIn = reply[2];
  universeOut = reply[3];
  return true;
}

size_t PackWriteIOArtNet(uint8_t (&out)[6], int baseChannel, int universeIn, int universeOut) {
  out[0] = kWriteDMXCode;
  // The mark in byte 1 tells the rack's Art-Net write apart from the DMX box's write, which
  // carries the protocol there; the reply parser skips that byte.
  out[1] = kWriteIOArtNetMark;
  out[2] = static_cast<uint8_t>(universeIn);
  out[3] = static_cast<uint8_t>(universeOut);
  PutBE16(out + 4, static_cast<uint16_t>(baseChannel));
  return sizeof out;
}

bool ParseIOArtNetReply(const uint8_t* reply, int length, int& baseChannel, int& universeIn,
                        int& universeOut) {
  if (!Accept(reply, length, kDMXReply, 6)) return false;
  universeIn = reply[2];
  universeOut = reply[3];
  baseChannel = GetBE16(reply + 4);
  return true;
}

size_t PackWriteIOCPU(uint8_t (&out)[8], bool udpReadback, uint32_t destinationAddress,
                      uint16_t destinationPort) {
  out[0] = kWriteIOCPUCode;
  // Byte 1 is 1 for UDP readback and 0 otherwise, and the parser takes any non-zero byte as true.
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
  // The timeout travels in tens of milliseconds, truncated: 1234 ms goes out as 123 and reads back
  // as 1230 ms.
  PutBE16(out + 2, static_cast<uint16_t>(timeoutMs / 10));
  return sizeof out;
}

bool ParseIOSlotReply(const uint8_t* reply, int length, int& timeoutMs) {
  if (!Accept(reply, length, kIOSlotReply, 4)) return false;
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
  if (!Accept(reply, length, kSerialMasterReply, 10)) return false;
  p.profile = reply[1];
  std::memcpy(p.targetAddress, reply + 2, 4);
  p.targetPort = GetBE16(reply + 6);
  p.further[0] = reply[8];
  p.further[1] = reply[9];
  // A reply of exactly 14 bytes carries the redundant target; any other length of 10 or more gets
  // it zeroed.
  if (length == 14) {
    std::memcpy(p.redundantAddress, reply + 10, 4);
  } else {
    std::memset(p.redundantAddress, 0, 4);  // short form: no redundant target
  }
  return true;
}

size_t PackWriteSerialPort(uint8_t (&out)[10], int port, const SerialPortParameters& p) {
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
  // Byte 1, the port number, is not read back; the fields start at byte 2, as in the write.
  p.physicalLayer = reply[2];
  p.baudDivisor = GetBE16(reply + 3);
  p.dataBits = reply[5];
  p.parity = reply[6];
  p.stopBits = reply[7];
  p.interCharacterTime = GetBE16(reply + 8);
  return true;
}

}  // namespace ostrix
