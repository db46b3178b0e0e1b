/*
 * Lays out the network-parameters request byte by byte: the addresses go as four raw octets each,
 * and the ports go big-endian.
 */
#include "protocol/wire/network_codec.h"

#include <cstring>

#include "protocol/wire/bytes.h"
#include "protocol/wire/codes.h"

namespace ostrix {

void AddressOctets(uint32_t address, uint8_t (&out)[4]) { PutBE32(out, address); }

void PackNetworkParameters(uint8_t (&out)[kNetworkRequestSize], const uint8_t ipAddress[4],
                           const uint8_t subnetMask[4], const uint8_t gatewayAddress[4],
                           uint16_t tcpPort, uint16_t udpPort, uint16_t tcpMirrorPort) {
  out[0] = kWriteNetworkCode;
  std::memcpy(out + 1, ipAddress, 4);
  std::memcpy(out + 5, subnetMask, 4);
  std::memcpy(out + 9, gatewayAddress, 4);
  PutBE16(out + 13, tcpPort);
  // The mirror port goes before the UDP port on the wire, even though it is the last argument.
  PutBE16(out + 15, tcpMirrorPort);
  PutBE16(out + 17, udpPort);
  // Byte 19 repeats the address's last octet.
  out[19] = ipAddress[3];
}

}  // namespace ostrix
