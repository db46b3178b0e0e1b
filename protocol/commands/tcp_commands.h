// Parameter reads and writes of the boxes configured over the TCP command
// channel.  The caller connects and closes; each function issues one command.
// Results (protocol/wire/results.h): kOk, kNoSocket (nothing sent), kNoAnswer (no
// acceptable answer or a write not taken whole).
#pragma once

#include <cstddef>
#include <cstdint>

#include "protocol/wire/tcp_codec.h"

namespace ostrix {

int ReadDMXParameters(int socket, uint8_t& protocol, uint8_t& universeIn, uint8_t& universeOut,
                      int timeout);
int WriteDMXParameters(int socket, int protocol, int universeIn, int universeOut);
int ReadIOArtNetParameters(int socket, int& baseChannel, int& universeIn, int& universeOut,
                           int timeout);
int WriteIOArtNetParameters(int socket, int baseChannel, int universeIn, int universeOut);
int ReadIOCPUParameters(int socket, bool& udpReadback, uint32_t& destinationAddress,
                        uint16_t& destinationPort, int timeout);
int WriteIOCPUParameters(int socket, bool udpReadback, uint32_t destinationAddress,
                         uint16_t destinationPort);
int ReadIOSlotParameters(int socket, int slot, int& timeoutMs, int timeout);
int WriteIOSlotParameters(int socket, int slot, unsigned timeoutMs);
int ReadSerialMasterParameters(int socket, SerialMasterParameters& parameters, int timeout);
int WriteSerialMasterParameters(int socket, const SerialMasterParameters& parameters);
int ReadSerialPortParameters(int socket, int port, SerialPortParameters& parameters, int timeout);
int WriteSerialPortParameters(int socket, int port, const SerialPortParameters& parameters);

}  // namespace ostrix
