// The machine's IPv4 interfaces as values: what an interface is, its label in
// the window, the range a scan of its network covers, and finding one by the
// name or address a user typed.  Pure functions; the system's list is
// ListInterfaces() (protocol/net/local_interface.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ostrix {

struct NetInterface {
  std::string name;          // the system's name ("eth0"; the adapter's name on Windows)
  std::string friendlyName;  // Windows' "Ethernet 2"; the name elsewhere
  uint32_t address = 0;      // host order
  uint32_t mask = 0;         // host order
  bool up = false;
  bool loopback = false;
};

// Leading one bits of a mask (a mask with a hole counts up to the hole).
int PrefixLength(uint32_t mask);

// The name the user sees: the friendly name where there is one.
const std::string& ShownName(const NetInterface& net);

// "name — a.b.c.d/nn" (an em dash, UTF-8).
std::string InterfaceLabel(const NetInterface& net);

// The addresses a scan of the interface's network covers: .1 to .254 of its
// network for a /24 or smaller one, otherwise of the /24 that holds the
// interface's own address.  Host order, inclusive.
struct ScanRange {
  uint32_t first = 0;
  uint32_t last = 0;
};
ScanRange SubnetScanRange(uint32_t address, uint32_t mask);

// The interface a user named: by its address ("192.0.2.1"), its name or its
// friendly name (exact, then without regard to case).  Null when none.
const NetInterface* FindInterface(const std::vector<NetInterface>& list, const std::string& text);

}  // namespace ostrix
