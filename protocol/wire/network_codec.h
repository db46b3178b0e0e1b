// The network-parameters request, as a pure function on bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ostrix {

constexpr size_t kNetworkRequestSize = 20;

// The 20-byte 0x10 request.
void PackNetworkParameters(uint8_t (&out)[kNetworkRequestSize], const uint8_t ipAddress[4],
                           const uint8_t subnetMask[4], const uint8_t gatewayAddress[4],
                           uint16_t tcpPort, uint16_t udpPort, uint16_t tcpMirrorPort);

// Four octets, first dotted octet first, of a host-order address.
void AddressOctets(uint32_t address, uint8_t (&out)[4]);

}  // namespace ostrix
