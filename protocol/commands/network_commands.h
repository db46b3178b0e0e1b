// Writing a box's network parameters and restarting it, over TCP or UDP.
#pragma once

#include <cstddef>
#include <cstdint>

#include "protocol/wire/network_codec.h"

namespace ostrix {

// kOk, kParametersNotAcknowledged or kRestartNotAcknowledged (protocol/wire/results.h).
int WriteNetworkParameters(bool viaUdp, bool port5004, bool restartAfter, uint32_t boxAddress,
                           unsigned replyTime, const uint8_t ipAddress[4],
                           const uint8_t subnetMask[4], const uint8_t gatewayAddress[4],
                           uint16_t tcpPort, uint16_t udpPort, uint16_t tcpMirrorPort);

bool RestartBox(bool viaUdp, bool port5004, uint32_t boxAddress, unsigned replyTime);

}  // namespace ostrix
