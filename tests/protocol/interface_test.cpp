// The interface values: the scan range an interface's network gives, its
// label in the window, and finding one by what a user typed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/model/net_interfaces.h"
#include "protocol/wire/address_text.h"

using namespace ostrix;

namespace {

uint32_t A(const char* text) {
  if (std::string(text) == "255.255.255.255") return 0xFFFFFFFFu;  // InetAddr refuses it
  uint32_t address = 0;
  EXPECT_TRUE(InetAddr(text, address)) << text;
  return address;
}

TEST(ScanRangeOfInterface, IsTheSlash24HoldingTheAddress) {
  struct Case {
    const char* address;
    const char* mask;
    const char* first;
    const char* last;
  };
  // clang-format off
  const Case cases[] = {
      {"192.0.2.1",      "255.255.255.0",   "192.0.2.1",     "192.0.2.254"},    // /24
      {"192.0.2.77",     "255.255.255.0",   "192.0.2.1",     "192.0.2.254"},
      {"198.51.100.200", "255.255.255.128", "198.51.100.1",  "198.51.100.254"}, // /25, upper half
      {"198.51.100.9",   "255.255.255.252", "198.51.100.1",  "198.51.100.254"}, // /30
      {"10.1.2.3",       "255.0.0.0",       "10.1.2.1",      "10.1.2.254"},     // /8: the address's /24
      {"172.20.7.254",   "255.255.240.0",   "172.20.7.1",    "172.20.7.254"},   // /20
      {"127.0.0.1",      "255.0.0.0",       "127.0.0.1",     "127.0.0.254"},    // loopback /8
      {"203.0.113.5",    "255.255.255.255", "203.0.113.1",   "203.0.113.254"},  // /32
      {"192.0.2.0",      "0.0.0.0",         "192.0.2.1",     "192.0.2.254"},    // no mask
  };
  // clang-format on
  for (const Case& c : cases) {
    const ScanRange range = SubnetScanRange(A(c.address), A(c.mask));
    EXPECT_EQ(AddressText(range.first), c.first) << c.address << "/" << c.mask;
    EXPECT_EQ(AddressText(range.last), c.last) << c.address << "/" << c.mask;
  }
}

TEST(InterfaceLabel, IsNameEmDashAddressAndPrefix) {
  NetInterface net{"eth1", "", A("192.0.2.1"), A("255.255.255.0"), true, false};
  EXPECT_EQ(InterfaceLabel(net), "eth1 \xE2\x80\x94 192.0.2.1/24");
  net.mask = A("255.255.252.0");
  EXPECT_EQ(InterfaceLabel(net), "eth1 \xE2\x80\x94 192.0.2.1/22");
  NetInterface lo{"lo", "", A("127.0.0.1"), A("255.0.0.0"), true, true};
  EXPECT_EQ(InterfaceLabel(lo), "lo \xE2\x80\x94 127.0.0.1/8");
  // Windows: the friendly name, not the adapter's GUID.
  NetInterface win{"{4D36E972-E325}", "Ethernet 2", A("198.51.100.7"), 0xFFFFFF80u, true, false};
  EXPECT_EQ(InterfaceLabel(win), "Ethernet 2 \xE2\x80\x94 198.51.100.7/25");
  EXPECT_EQ(PrefixLength(0), 0);
  EXPECT_EQ(PrefixLength(0xFFFFFFFFu), 32);
}

TEST(FindInterface, ByAddressNameOrFriendlyName) {
  const std::vector<NetInterface> list = {
      {"lo", "", A("127.0.0.1"), A("255.0.0.0"), true, true},
      {"eth0", "", A("192.0.2.1"), A("255.255.255.0"), true, false},
      {"{GUID-1}", "Wi-Fi", A("198.51.100.7"), A("255.255.255.0"), false, false},
  };
  struct Case {
    const char* text;
    const char* name;  // null: none
  };
  // clang-format off
  const Case cases[] = {
      {"eth0",         "eth0"},
      {"ETH0",         "eth0"},      // case is not asked for
      {"192.0.2.1",    "eth0"},
      {"127.0.0.1",    "lo"},
      {"Wi-Fi",        "{GUID-1}"},  // the friendly name
      {"wi-fi",        "{GUID-1}"},
      {"{GUID-1}",     "{GUID-1}"},
      {"198.51.100.7", "{GUID-1}"},  // found even when down: the caller says so
      {"192.0.2.2",    nullptr},     // an address no interface holds
      {"eth9",         nullptr},
      {"",             nullptr},
  };
  // clang-format on
  for (const Case& c : cases) {
    const NetInterface* found = FindInterface(list, c.text);
    if (!c.name) {
      EXPECT_EQ(found, nullptr) << c.text;
    } else {
      ASSERT_NE(found, nullptr) << c.text;
      EXPECT_EQ(found->name, c.name) << c.text;
    }
  }
}

}  // namespace
