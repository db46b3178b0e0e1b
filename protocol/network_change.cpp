#include "protocol/network_change.h"

#include "protocol/app_types.h"
#include "protocol/network_commands.h"
#include "protocol/parameter_rules.h"

namespace ostrix {

bool ApplyNetworkChange(const BoxRecord& box, const NetworkChange& change, NetworkValues& values,
                        std::string& refusal) {
  values = {box.ipAddress, box.subnetMask,    box.gatewayAddress,
            box.tcpPort,   box.tcpMirrorPort, box.udpPort};
  // The fields accepted before a refusal stay in `values`, as in the window.
  const auto finish = [&](const char* text) {
    if (!text) return true;
    refusal = text;
    return false;
  };
  if (const char* text = ApplyNetworkAddresses(change, values)) return finish(text);
  const bool portsGiven = change.tcpPort || change.udpPort || change.mirrorPort;
  if (portsGiven && IsUdpConfiguredType(box.appType)) {
    // Reached only from the command line's net command: a restore leaves
    // these ports out.
    refusal = std::string("a '") + AppTypeName(box.appType) +
              "' is configured over UDP and has no ports to change (its ports show as N/A): "
              "leave out --tcp-port, --mirror-port and --udp-port";
    return false;
  }
  return finish(ApplyNetworkPorts(change, values));
}

int WriteNetwork(const BoxRecord& box, unsigned replyTime, const NetworkValues& v, bool restart,
                 NetworkRoute route) {
  uint8_t ip[4], mask[4], gateway[4];
  AddressOctets(v.ip, ip);
  AddressOctets(v.mask, mask);
  AddressOctets(v.gateway, gateway);
  // Over UDP to port 5004 for the types configured over UDP; and, as
  // `route` says, for a box that answered only over UDP.
  const bool udpOnly = route == NetworkRoute::UdpWhenOnlyUdpAnswered && box.viaUdp != 0;
  const bool viaUdp = udpOnly || IsUdpConfiguredType(box.appType);
  return WriteNetworkParameters(viaUdp, true, restart, box.probedAddress, replyTime, ip, mask,
                                gateway, v.tcpPort, v.udpPort, v.mirrorPort);
}

}  // namespace ostrix
