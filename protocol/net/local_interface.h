// The network interface every socket of the process goes out through: the
// one the user chose (its address becomes the local address of every socket,
// and on Linux the sockets are pinned to its device where the system allows
// it), or Automatic, where the routing table picks as it always did.
//
// Every socket the protocol layer makes is bound here (transport.cpp's one
// helper), so that no part of the program leaves through another interface.
// A chosen interface that is gone, down or cannot be bound is never replaced
// by another: the socket fails, and CheckLocalInterface() says why before an
// action starts.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "protocol/model/net_interfaces.h"
#include "protocol/wire/results.h"

namespace ostrix {

// The machine's IPv4 interfaces, one entry per address, in the system's
// order; empty when the system cannot list them.
std::vector<NetInterface> ListInterfaces();

struct LocalInterface {
  std::string name;  // the system's name; empty for Automatic
  std::string shownName;
  uint32_t address = 0;  // host order
  uint32_t mask = 0;
  bool Automatic() const { return name.empty(); }
};
LocalInterface LocalInterfaceOf(const NetInterface& net);

// The process-wide choice (Automatic at start); safe from any thread.
void ChooseLocalInterface(const LocalInterface& choice);
LocalInterface ChosenLocalInterface();

// Where the one line goes that says the sockets cannot be pinned to the
// device (said once per process); called on the thread that made the socket.
void SetInterfaceLog(std::function<void(const std::string&)> log);

// Binds a new socket as the choice says: the chosen address with `port`
// (and the device, where allowed), or under Automatic any address with
// `port` (nothing at all for port 0).  False when that fails.
bool BindLocal(int handle, uint16_t port);

// Whether the chosen interface can be used now: it is there, up, holds its
// address and that address can be bound.  Ok under Automatic; otherwise
// Cause::NotConnected with a text that names the interface.
Outcome CheckLocalInterface();

}  // namespace ostrix
