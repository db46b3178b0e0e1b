/*
 * Pure helpers over NetInterface values: the label shown in a window, the /24 range a subnet scan
 * covers, and finding an interface from a name or address a user typed. The interface list comes
 * from the caller.
 */
#include "protocol/model/net_interfaces.h"

#include <algorithm>
#include <cctype>

#include "protocol/wire/address_text.h"

namespace ostrix {

int PrefixLength(uint32_t mask) {
  int bits = 0;
  while (bits < 32 && (mask & (0x80000000u >> bits))) ++bits;
  return bits;
}

const std::string& ShownName(const NetInterface& net) {
  return net.friendlyName.empty() ? net.name : net.friendlyName;
}

std::string InterfaceLabel(const NetInterface& net) {
  // The escape bytes are the UTF-8 em dash.
  return ShownName(net) + " \xE2\x80\x94 " + AddressText(net.address) + "/" +
         std::to_string(PrefixLength(net.mask));
}

ScanRange SubnetScanRange(uint32_t address, uint32_t mask) {
  // A /24 or smaller network lies inside the /24 that holds the address, and
  // a wider one is cut to that /24: either way the scan covers that /24.
  (void)mask;
  const uint32_t base = address & 0xFFFFFF00u;
  return ScanRange{base | 1u, base | 254u};
}

namespace {

bool SameIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

const NetInterface* FindInterface(const std::vector<NetInterface>& list, const std::string& text) {
  if (text.empty()) return nullptr;
  uint32_t address = 0;
  // Text that parses as an address is matched by address only and never by name.
  if (InetAddr(text.c_str(), address)) {
    for (const NetInterface& net : list)
      if (net.address == address) return &net;
    return nullptr;
  }
  for (const NetInterface& net : list)
    if (net.name == text || net.friendlyName == text) return &net;
  // The case-blind pass runs only after the exact pass fails, so an exact match wins over another
  // interface that matches only without regard to case.
  for (const NetInterface& net : list)
    if (SameIgnoringCase(net.name, text) || SameIgnoringCase(net.friendlyName, text)) return &net;
  return nullptr;
}

}  // namespace ostrix
