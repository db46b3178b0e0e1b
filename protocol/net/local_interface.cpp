/*
 * Holds the process-wide choice of local interface and applies it to sockets. The choice and the
 * log callback sit behind one mutex, and readers take copies, so the log runs without the lock.
 * BindLocal binds sockets to the chosen address, and on Linux also pins them to the device.
 * CheckLocalInterface re-reads the system's list to tell whether the choice is still there, still
 * has its address, is up and can be bound.
 */
#include "protocol/net/local_interface.h"

#include "protocol/net/socket_platform.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <utility>

#include "protocol/wire/address_text.h"

namespace ostrix {

namespace {

std::mutex gLock;
LocalInterface gChoice;
std::function<void(const std::string&)> gLog;
// Set on the first permission refusal, so that message is logged once per process.
std::atomic<bool> gPinRefusalSaid{false};

#ifdef __linux__
void Say(const std::string& line) {
  std::function<void(const std::string&)> log;
  {
    std::lock_guard<std::mutex> lock(gLock);
    log = gLog;
  }
  if (log) log(line);
}
#endif

// SO_BINDTODEVICE where the system allows it (CAP_NET_RAW); a refusal is
// said once and the address binding alone stays.  False when the device is
// not there.
bool PinToDevice(int handle, const LocalInterface& choice) {
#ifdef __linux__
  if (setsockopt(handle, SOL_SOCKET, SO_BINDTODEVICE, choice.name.c_str(),
                 static_cast<socklen_t>(choice.name.size() + 1)) == 0) {
    return true;
  }
  const int error = errno;
  // A missing capability is not a failure: the bind to the interface's address that follows still
  // applies.
  if (error == EPERM || error == EACCES) {
    if (!gPinRefusalSaid.exchange(true)) {
      Say("The sockets are not pinned to the device " + choice.name +
          " (the system allows that only with CAP_NET_RAW); they still use its address " +
          AddressText(choice.address) + ".");
    }
    return true;
  }
  return false;
#else
  (void)handle;
  (void)choice;
  return true;
#endif
}

}  // namespace

LocalInterface LocalInterfaceOf(const NetInterface& net) {
  return LocalInterface{net.name, ShownName(net), net.address, net.mask};
}

void ChooseLocalInterface(const LocalInterface& choice) {
  std::lock_guard<std::mutex> lock(gLock);
  gChoice = choice;
}

LocalInterface ChosenLocalInterface() {
  std::lock_guard<std::mutex> lock(gLock);
  return gChoice;
}

void SetInterfaceLog(std::function<void(const std::string&)> log) {
  std::lock_guard<std::mutex> lock(gLock);
  gLog = std::move(log);
}

bool BindLocal(int handle, uint16_t port) {
  const LocalInterface choice = ChosenLocalInterface();
  // Automatic with port 0 needs no bind: the system picks the address and port when the socket is
  // used.
  if (choice.Automatic() && port == 0) return true;
  if (!choice.Automatic() && !PinToDevice(handle, choice)) return false;
  // Automatic with a given port binds INADDR_ANY on that port.
  sockaddr_in sa = platform::Ipv4Address(choice.Automatic() ? INADDR_ANY : choice.address, port);
  return bind(handle, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
}

Outcome CheckLocalInterface() {
  const LocalInterface choice = ChosenLocalInterface();
  if (choice.Automatic()) return Outcome{};
  const std::string named = "The network interface " + choice.shownName;
  const std::vector<NetInterface> list = ListInterfaces();
  bool present = false;
  const NetInterface* found = nullptr;
  for (const NetInterface& net : list) {
    // One name can have several entries, one per address. present tracks the name and found tracks
    // the chosen address, which tells the two failures apart.
    if (net.name != choice.name) continue;
    present = true;
    if (net.address == choice.address) found = &net;
  }
  if (!present) return Failure(Cause::NotConnected, named + " is not there any more.");
  if (!found) {
    return Failure(Cause::NotConnected,
                   named + " no longer has the address " + AddressText(choice.address) + ".");
  }
  if (!found->up) return Failure(Cause::NotConnected, named + " is down.");
  // A throwaway UDP socket bound to the address on port 0 shows whether it can still be bound; the
  // socket is released at once.
  const int handle = static_cast<int>(socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP));
  sockaddr_in sa = platform::Ipv4Address(choice.address, 0);
  const bool bound = handle != -1 && bind(handle, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
  if (handle != -1) platform::Release(handle);
  if (!bound) {
    return Failure(Cause::NotConnected, "The address " + AddressText(choice.address) + " of " +
                                            "the network interface " + choice.shownName +
                                            " cannot be bound.");
  }
  return Outcome{};
}

}  // namespace ostrix
