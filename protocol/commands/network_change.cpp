/*
 * Checks and writes a box's network settings. ApplyNetworkChange starts from the box's current
 * values, applies the address fields and then the port fields, and stops at the first refusal.
 * WriteNetwork holds a BusyBox for the whole write, stores a history snapshot built with
 * WithNetwork when history is wanted, turns the addresses into octets, sends them with
 * WriteNetworkParameters, and maps the returned code to an Outcome. RestartBoxAt restarts the box
 * on the transport it answered on, and SameNetwork tells whether a candidate set equals the box's
 * own values.
 */
#include "protocol/commands/network_change.h"

#include "protocol/commands/network_commands.h"
#include "protocol/commands/write_record.h"
#include "protocol/model/app_types.h"
#include "protocol/model/parameter_rules.h"
#include "protocol/net/busy_boxes.h"
#include "protocol/wire/results.h"

namespace ostrix {

const char* const kNetworkWriteFailedText =
    "An error occured while writing network parameters in the Ostrix";
const char* const kRestartFailedText =
    "network parameters written, but the restart was not acknowledged";
const char* const kRestartRefusedText = "The Ostrix can not be restarted!";

bool ApplyNetworkChange(const BoxRecord& box, const NetworkChange& change, NetworkValues& values,
                        std::string& refusal) {
  // `values` begins as the box's current settings, and the two Apply steps below work on that
  // copy.
  values = {box.ipAddress, box.subnetMask,    box.gatewayAddress,
            box.tcpPort,   box.tcpMirrorPort, box.udpPort};
  // The fields accepted before a refusal stay in `values`, as in the window.
  const auto finish = [&](const char* text) {
    // A null text from a step means nothing was refused, so the check passes.
    if (!text) return true;
    refusal = text;
    return false;
  };
  // Addresses are checked before ports, so a refused address returns without the ports being
  // looked at.
  if (const char* text = ApplyNetworkAddresses(change, values)) return finish(text);
  // Any one port field being set counts as ports given.
  const bool portsGiven = change.tcpPort || change.udpPort || change.mirrorPort;
  if (portsGiven && IsUdpConfiguredType(box.appType)) {
    // Reached only from the command line's net command: a restore leaves
    // these ports out.
    refusal = std::string("a '") + AppTypeName(box.appType) +
              "' is configured over UDP and has no ports to change (its ports show as N/A): "
              "leave out --tcp-port, --mirror-port and --udp-port";
    return false;
  }
  // The port step decides the result: null passes and a text refuses.
  return finish(ApplyNetworkPorts(change, values));
}

BoxRecord WithNetwork(const BoxRecord& box, const NetworkValues& v) {
  BoxRecord after = box;
  after.ipAddress = v.ip;
  after.subnetMask = v.mask;
  after.gatewayAddress = v.gateway;
  after.tcpPort = v.tcpPort;
  after.tcpMirrorPort = v.mirrorPort;
  after.udpPort = v.udpPort;
  return after;
}

bool SameNetwork(const BoxRecord& box, const NetworkValues& v) {
  return box.ipAddress == v.ip && box.subnetMask == v.mask && box.gatewayAddress == v.gateway &&
         box.tcpPort == v.tcpPort && box.tcpMirrorPort == v.mirrorPort && box.udpPort == v.udpPort;
}

Outcome RestartBoxAt(const BoxRecord& box, unsigned replyTime) {
  // The BusyBox lives until the function returns, so it covers the whole restart exchange.
  const BusyBox busy(box.probedAddress);
  // An empty Outcome is success.
  if (RestartBox(box.viaUdp != 0, box.usePort5004 != 0, box.probedAddress, replyTime)) return {};
  return Failure(Cause::NoAnswer, kRestartRefusedText);
}

Outcome WriteNetwork(const BoxRecord& box, unsigned replyTime, const NetworkValues& v, bool restart,
                     NetworkRoute route) {
  const BusyBox busy(box.probedAddress);  // a watch round leaves the box out meanwhile
  WriteRecord record;
  // The snapshot is stored before anything is sent, so a failed store returns at once and the box
  // is never touched.
  if (HistoryWanted()) {
    Snapshot snapshot;
    snapshot.box = box;
    snapshot.network = true;
    snapshot.networkAfter = WithNetwork(box, v);
    if (Outcome stored = record.Begin(snapshot); !stored.Ok()) return stored;
  }
  uint8_t ip[4], mask[4], gateway[4];
  AddressOctets(v.ip, ip);
  AddressOctets(v.mask, mask);
  AddressOctets(v.gateway, gateway);
  // Over UDP to port 5004 for the types configured over UDP; and, as
  // `route` says, for a box that answered only over UDP.
  const bool udpOnly = route == NetworkRoute::UdpWhenOnlyUdpAnswered && box.viaUdp != 0;
  // For example, a TCP-configured type that answered only over UDP goes over UDP with the default
  // route, but over TCP with ByType.
  const bool viaUdp = udpOnly || IsUdpConfiguredType(box.appType);
  const Cause cause =
      CauseOfCommand(CommandCodes::Network,
                     WriteNetworkParameters(viaUdp, true, restart, box.probedAddress, replyTime, ip,
                                            mask, gateway, v.tcpPort, v.udpPort, v.mirrorPort));
  // Any cause other than a refused restart gets the general write-failed text.
  const Outcome result = cause == Cause::None ? Outcome{}
                         : cause == Cause::RestartNotAcknowledged
                             ? Failure(cause, kRestartFailedText)
                             : Failure(cause, kNetworkWriteFailedText);
  // Finish runs on every path that reached the send, whether or not Begin was called.
  record.Finish(result);
  return result;
}

}  // namespace ostrix
