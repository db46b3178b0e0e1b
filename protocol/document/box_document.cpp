/*
 * Builds JSON views of a BoxRecord for output. IdentityJson holds address, transport, type,
 * firmware, MAC and the network block, and adds the name and port count only for types whose
 * application information ends in a name and ports. InfoJson takes the identity and adds the CPU
 * label, the extra byte, one entry per I/O module slot of the type and, when needed, the master
 * block as hex. NetworkJson writes null ports for UDP-configured types.
 */
#include "protocol/document/box_document.h"

#include <cstdio>
#include <cstring>

#include "protocol/model/app_types.h"
#include "protocol/model/names.h"
#include "protocol/model/parameters.h"
#include "protocol/wire/address_text.h"

namespace ostrix {

namespace {
// A name exists only for types whose application-information tail is NameAndPorts; the name and
// the port count share this test.
bool HasDeviceName(int appType) { return AppTypeOf(appType).appInfo == AppInfoTail::NameAndPorts; }
}  // namespace

std::string DeviceName(const BoxRecord& box) {
  if (!HasDeviceName(box.appType)) return "";
  // The name is read from a fixed field of kDeviceNameSize bytes.
  return NameText(box.deviceName, kDeviceNameSize);
}

nlohmann::ordered_json NetworkJson(const BoxRecord& box) {
  // A box configured over UDP has no ports of its own to show (its editor
  // shows N/A): null, whatever the identification reply holds.
  const bool noPorts = IsUdpConfiguredType(box.appType);
  // Each port becomes JSON null for UDP-configured types and the number otherwise, so the keys are
  // always present.
  const auto port = [noPorts](uint16_t value) {
    return noPorts ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(value);
  };
  return {{"ip", AddressText(box.ipAddress)},           {"mask", AddressText(box.subnetMask)},
          {"gateway", AddressText(box.gatewayAddress)}, {"tcpPort", port(box.tcpPort)},
          {"tcpMirrorPort", port(box.tcpMirrorPort)},   {"udpPort", port(box.udpPort)}};
}

nlohmann::ordered_json IdentityJson(const BoxRecord& box) {
  nlohmann::ordered_json j = {
      {"address", AddressText(box.probedAddress)},
      {"transport", box.viaUdp ? "udp" : "tcp"},
      {"type", box.appType},
      {"typeName", AppTypeName(box.appType)},
      {"firmware", std::to_string(box.fwMajor) + "." + std::to_string(box.fwMinor)},
      {"mac", MacText(box.mac)},
  };
  // The same test as DeviceName, so "name" and "ports" appear together or not at all.
  if (HasDeviceName(box.appType)) {
    j["name"] = DeviceName(box);
    j["ports"] = box.portCount;
  }
  j["network"] = NetworkJson(box);
  return j;
}

nlohmann::ordered_json InfoJson(const BoxRecord& box) {
  nlohmann::ordered_json j = IdentityJson(box);
  j["cpu"] = CpuSetupLabel(box.appType);
  j["appInfoExtra"] = box.appInfoExtra;
  // The type's slot count drives the list: slots are numbered from 1 and each shows the first byte
  // of its module row and that code's name; a type with no slots has no "modules" key.
  const int slots = AppTypeOf(box.appType).slots;
  if (slots > 0) {
    nlohmann::ordered_json modules = nlohmann::ordered_json::array();
    for (int i = 0; i < slots; ++i) {
      modules.push_back({{"slot", i + 1},
                         {"code", box.modules[i][0]},
                         {"name", ModuleTypeName(box.modules[i][0])}});
    }
    j["modules"] = modules;
  }
  if (NeedsMasterInfo(box)) {
    std::string hex;
    char byte[3];
    for (uint8_t b : box.masterInfo) {
      // Uppercase, two digits per byte, so bytes 0x0A, 0xFF give "0AFF"; the 3-byte buffer holds
      // the two digits and the terminator.
      std::snprintf(byte, sizeof byte, "%02X", b);
      hex += byte;
    }
    j["masterInfo"] = hex;
  }
  return j;
}

}  // namespace ostrix
