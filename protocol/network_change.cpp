#include "protocol/network_change.h"

#include "protocol/app_types.h"
#include "protocol/network_commands.h"
#include "protocol/parameter_rules.h"

namespace ostrix {

bool ApplyNetworkChange(const BoxRecord& box, const NetworkChange& change, NetworkValues& values,
                        std::string& refusal) {
  values = {box.ipAddress, box.subnetMask,    box.gatewayAddress,
            box.tcpPort,   box.tcpMirrorPort, box.udpPort};
  const NetworkEntry entry{change.ip,      change.mask,    change.gateway,
                           change.tcpPort, change.udpPort, change.mirrorPort};
  NetworkFieldValues checked{values.ip,      values.mask,    values.gateway,
                             values.tcpPort, values.udpPort, values.mirrorPort};
  // The fields accepted before a refusal stay in `values`, as in the window.
  const auto finish = [&](const char* text) {
    values = {checked.ip,      checked.mask,       checked.gateway,
              checked.tcpPort, checked.mirrorPort, checked.udpPort};
    if (!text) return true;
    refusal = text;
    return false;
  };
  if (const char* text = ApplyNetworkAddresses(entry, checked)) return finish(text);
  const bool portsGiven = change.tcpPort || change.udpPort || change.mirrorPort;
  if (portsGiven && IsUdpConfiguredType(box.appType)) {
    // Reached only from the command line's net command: a restore leaves
    // these ports out.
    refusal = std::string("a '") + AppTypeName(box.appType) +
              "' is configured over UDP and has no ports to change (its ports show as N/A): "
              "leave out --tcp-port, --mirror-port and --udp-port";
    return false;
  }
  return finish(ApplyNetworkPorts(entry, checked));
}

int WriteNetwork(const BoxRecord& box, unsigned replyTime, const NetworkValues& v, bool restart) {
  uint8_t ip[4], mask[4], gateway[4];
  AddressOctets(v.ip, ip);
  AddressOctets(v.mask, mask);
  AddressOctets(v.gateway, gateway);
  // As the main window's upload, over UDP to port 5004 for the types
  // configured over UDP; and over UDP too for a box that answered only over
  // UDP, whose TCP command port is closed.
  const bool viaUdp = box.viaUdp != 0 || IsUdpConfiguredType(box.appType);
  return WriteNetworkParameters(viaUdp, true, restart, box.probedAddress, replyTime, ip, mask,
                                gateway, v.tcpPort, v.udpPort, v.mirrorPort);
}

}  // namespace ostrix
