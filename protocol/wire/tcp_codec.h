// Requests and replies of the parameter commands over the TCP command
// channel, as pure functions on bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ostrix {

struct SerialMasterParameters {
  uint8_t profile = 0;
  uint8_t targetAddress[4] = {};
  uint16_t targetPort = 0;
  uint8_t further[2] = {};
  uint8_t redundantAddress[4] = {};
};

struct SerialPortParameters {
  uint8_t physicalLayer = 0;
  uint16_t baudDivisor = 0;
  uint8_t dataBits = 0;
  uint8_t parity = 0;
  uint8_t stopBits = 0;
  uint16_t interCharacterTime = 0;
};

// Pure packers (return the request length) and parsers (false when the reply
// is refused: wrong code or shorter than the command's minimum).
size_t PackWriteDMX(uint8_t (&out)[4], int protocol, int universeIn, int universeOut);
bool ParseDMXReply(const uint8_t* reply, int length, uint8_t& protocol, uint8_t& universeIn,
                   uint8_t& universeOut);
size_t PackWriteIOArtNet(uint8_t (&out)[6], int baseChannel, int universeIn, int universeOut);
bool ParseIOArtNetReply(const uint8_t* reply, int length, int& baseChannel, int& universeIn,
                        int& universeOut);
size_t PackWriteIOCPU(uint8_t (&out)[8], bool udpReadback, uint32_t destinationAddress,
                      uint16_t destinationPort);
bool ParseIOCPUReply(const uint8_t* reply, int length, bool& udpReadback,
                     uint32_t& destinationAddress, uint16_t& destinationPort);
size_t PackWriteIOSlot(uint8_t (&out)[4], int slot, unsigned timeoutMs);
bool ParseIOSlotReply(const uint8_t* reply, int length, int& timeoutMs);
size_t PackWriteSerialMaster(uint8_t (&out)[14], const SerialMasterParameters& parameters);
bool ParseSerialMasterReply(const uint8_t* reply, int length, SerialMasterParameters& parameters);
size_t PackWriteSerialPort(uint8_t (&out)[10], int port, const SerialPortParameters& parameters);
bool ParseSerialPortReply(const uint8_t* reply, int length, SerialPortParameters& parameters);

}  // namespace ostrix
