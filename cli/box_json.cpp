/*
 * Builds the JSON views of a discovered box: identity fields, a nested network object, and a
 * device name that only two application types carry.
 */
#include "cli/box_json.h"

#include <cstring>

#include "cli/cli_context.h"

namespace ostrix::cli {

namespace {
bool HasDeviceName(int appType) { return appType == 20 || appType == 23; }
}  // namespace

std::string DeviceName(const BoxRecord& box) {
  if (!HasDeviceName(box.appType)) return "";
  // The name field need not be terminated: strnlen stops at kDeviceNameSize, so a full field
  // yields all its bytes.
  return std::string(box.deviceName, strnlen(box.deviceName, kDeviceNameSize));
}

nlohmann::ordered_json NetworkJson(const BoxRecord& box) {
  return {{"ip", AddressString(box.ipAddress)},
          {"mask", AddressString(box.subnetMask)},
          {"gateway", AddressString(box.gatewayAddress)},
          {"tcpPort", box.tcpPort},
          {"tcpMirrorPort", box.tcpMirrorPort},
          {"udpPort", box.udpPort}};
}

nlohmann::ordered_json IdentityJson(const BoxRecord& box) {
  nlohmann::ordered_json j = {
      {"address", AddressString(box.probedAddress)},
      {"transport", box.viaUdp ? "udp" : "tcp"},
      {"type", box.appType},
      {"typeName", AppTypeName(box.appType)},
      {"firmware", std::to_string(box.fwMajor) + "." + std::to_string(box.fwMinor)},
      {"mac", MacText(box.mac)},
  };
  // Keys keep insertion order, so name and ports follow mac and precede network, and they appear
  // only for the types that carry a name.
  if (HasDeviceName(box.appType)) {
    j["name"] = DeviceName(box);
    j["ports"] = box.portCount;
  }
  j["network"] = NetworkJson(box);
  return j;
}

}  // namespace ostrix::cli
