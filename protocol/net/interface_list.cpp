// ListInterfaces(): getifaddrs on POSIX, GetAdaptersAddresses on Windows.
// A file of its own: the Windows list needs Winsock 2's headers, which the
// socket layer (Winsock 1.1, socket_platform.h) must not meet.
#include "protocol/net/local_interface.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
// winsock2.h first
#include <iphlpapi.h>
#include <windows.h>
#else
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#endif

namespace ostrix {

namespace {

// A network-order address as it lies in memory, to host order.
uint32_t HostOrder(const void* networkOrder) {
  // Reads the four bytes most significant first, so no byte-order call is needed: bytes
  // 192,168,1,10 give 0xC0A8010A.
  const auto* b = static_cast<const unsigned char*>(networkOrder);
  return static_cast<uint32_t>(b[0]) << 24 | static_cast<uint32_t>(b[1]) << 16 |
         static_cast<uint32_t>(b[2]) << 8 | b[3];
}

#ifdef _WIN32
std::string Utf8(const wchar_t* text) {
  if (!text || !*text) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  // The size counts the terminating null, so 1 or less means nothing to convert; the second call
  // writes that null too, and resize drops it.
  if (size <= 1) return {};
  std::string out(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, &out[0], size, nullptr, nullptr);
  out.resize(static_cast<size_t>(size - 1));
  return out;
}
#endif

}  // namespace

#ifdef _WIN32

std::vector<NetInterface> ListInterfaces() {
  std::vector<NetInterface> list;
  const ULONG flags = GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER;
  ULONG size = 16 * 1024;
  std::vector<unsigned char> buffer;
  ULONG rc = ERROR_BUFFER_OVERFLOW;
  // When the buffer is too small the call sets size to what it needs, so there are up to three
  // tries; any other error, or overflow on all three, returns an empty list.
  for (int attempt = 0; attempt < 3 && rc == ERROR_BUFFER_OVERFLOW; ++attempt) {
    buffer.assign(size, 0);
    rc = GetAdaptersAddresses(AF_INET, flags, nullptr,
                              reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
  }
  if (rc != NO_ERROR) return list;
  for (auto* a = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()); a; a = a->Next) {
    // Each IPv4 unicast address of an adapter becomes an entry of its own, with the adapter's
    // names and state.
    for (IP_ADAPTER_UNICAST_ADDRESS* u = a->FirstUnicastAddress; u; u = u->Next) {
      const sockaddr* sa = u->Address.lpSockaddr;
      if (!sa || sa->sa_family != AF_INET) continue;
      NetInterface net;
      net.name = a->AdapterName ? a->AdapterName : "";
      net.friendlyName = Utf8(a->FriendlyName);
      net.address = HostOrder(&reinterpret_cast<const sockaddr_in*>(sa)->sin_addr);
      const unsigned prefix = u->OnLinkPrefixLength > 32 ? 32 : u->OnLinkPrefixLength;
      // The prefix becomes a mask with that many leading ones: 24 gives 0xFFFFFF00. A prefix of 0
      // is handled apart because shifting a 32-bit value by 32 is undefined.
      net.mask = prefix == 0 ? 0 : 0xFFFFFFFFu << (32 - prefix);
      net.up = a->OperStatus == IfOperStatusUp;
      net.loopback = a->IfType == IF_TYPE_SOFTWARE_LOOPBACK;
      list.push_back(net);
    }
  }
  return list;
}

#else

std::vector<NetInterface> ListInterfaces() {
  std::vector<NetInterface> list;
  ifaddrs* all = nullptr;
  if (getifaddrs(&all) != 0) return list;
  for (const ifaddrs* i = all; i; i = i->ifa_next) {
    // Only IPv4 entries are kept; getifaddrs gives one entry per address, so an interface can
    // appear more than once.
    if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || !i->ifa_name) continue;
    NetInterface net;
    net.name = i->ifa_name;
    net.address = HostOrder(&reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr);
    // Without an IPv4 netmask, the mask keeps the value NetInterface gives it.
    if (i->ifa_netmask && i->ifa_netmask->sa_family == AF_INET)
      net.mask = HostOrder(&reinterpret_cast<const sockaddr_in*>(i->ifa_netmask)->sin_addr);
    net.up = (i->ifa_flags & IFF_UP) != 0;
    net.loopback = (i->ifa_flags & IFF_LOOPBACK) != 0;
    list.push_back(net);
  }
  freeifaddrs(all);
  return list;
}

#endif

}  // namespace ostrix
