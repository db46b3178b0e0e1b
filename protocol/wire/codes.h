// Every command and reply code of the box protocol, and the module type
// codes a rack reports.  Grep a name to find every sender and receiver.
// A read's reply code is its command code plus one.
#pragma once

#include <cstdint>

namespace ostrix {

// --- Identification (TCP: the bare code; UDP: framed) ---------------------
constexpr uint8_t kIdentifyRequest = 0x13, kIdentifyReply = 0x14;
constexpr uint8_t kAppInfoRequest = 0x15, kAppInfoReply = 0x16;
// The type-13 master block: 'p', a pause, 'q', then 't'.  Always framed.
constexpr uint8_t kMasterRequestP = 0x70, kMasterRequestQ = 0x71, kMasterInfoReply = 0x74;

// --- Network parameters and restart (TCP or UDP) --------------------------
constexpr uint8_t kWriteNetworkCode = 0x10;
constexpr uint8_t kRestartCode = 0x84;
// Acknowledges the network write, the restart and every UDP parameter write.
constexpr uint8_t kAckCode = 0x11;

// --- Parameters over the TCP command channel ------------------------------
constexpr uint8_t kWriteIOCPUCode = 0x20, kReadIOCPUCode = 0x21, kIOCPUReply = 0x22;
constexpr uint8_t kWriteIOSlotCode = 0x30, kReadIOSlotCode = 0x31, kIOSlotReply = 0x32;
// Shared by the DMX box and the I/O rack in Art-Net mode; the rack's write
// carries kWriteIOArtNetMark as its second byte.
constexpr uint8_t kWriteDMXCode = 0x40, kReadDMXCode = 0x41, kDMXReply = 0x42;
constexpr uint8_t kWriteIOArtNetMark = 0x01;
constexpr uint8_t kReadSerialMasterCode = 0xA0, kSerialMasterReply = 0xA1;
constexpr uint8_t kReadSerialPortCode = 0xA2, kSerialPortReply = 0xA3;
constexpr uint8_t kWriteSerialMasterCode = 0xA4, kWriteSerialPortCode = 0xA5;

// --- Live reads of the monitors (TCP) -------------------------------------
constexpr uint8_t kReadSlotValuesCode = 0x33, kSlotValuesReply = 0x34;
constexpr uint8_t kReadDMXInCode = 0x35, kDMXInReply = 0x36;
constexpr uint8_t kReadDMXOutCode = 0x3C, kDMXOutReply = 0x3D;

// --- Parameters of the MIDI-family boxes (UDP datagrams, letters) ---------
constexpr uint8_t kUdpWriteConfig = '0', kUdpReadConfig = '1', kUdpConfigReply = '2';
constexpr uint8_t kUdpWriteName = 'H', kUdpReadName = 'I', kUdpNameReply = 'J';
// One RUD-AZER Izor port or one UMP endpoint.
constexpr uint8_t kUdpWritePort = 'U', kUdpReadPort = 'V', kUdpPortReply = 'W';

// --- Boot loader (UDP or TCP) ---------------------------------------------
constexpr uint8_t kBootDiscoverCode = 0x04;
constexpr uint8_t kBootInfoCode = 0x05;
constexpr uint8_t kBootLengthCode = 0x20;
constexpr uint8_t kBootLengthAck = 0x21;
constexpr uint8_t kBootBlockCode = 0x22;
constexpr uint8_t kBootBlockAck = 0x23;
constexpr uint8_t kBootStartCode = 0x08;

// --- Module type codes of the application information ---------------------
// The high nibble gives the family of a module.
constexpr uint8_t kModuleFamilyMask = 0xF0;
constexpr uint8_t kModuleDigitalIn = 0x80, kModuleDigitalOut = 0x90;
constexpr uint8_t kModuleAnalogIn = 0xA0, kModuleAnalogOut = 0xB0;
constexpr uint8_t kModuleEmpty = 0xFF;
// The fixed boards of the relay nodes.
constexpr uint8_t kModuleMainsBoard4 = 0x9E, kModuleMainsBoard6 = 0x9F;

// Digital modules (inputs and outputs), and analog ones.
constexpr bool IsDigitalModule(uint8_t code) {
  const uint8_t family = code & kModuleFamilyMask;
  return family == kModuleDigitalIn || family == kModuleDigitalOut;
}
constexpr bool IsAnalogModule(uint8_t code) {
  const uint8_t family = code & kModuleFamilyMask;
  return family == kModuleAnalogIn || family == kModuleAnalogOut;
}

}  // namespace ostrix
