// ostrixctl interfaces: the machine's IPv4 interfaces; and -i/--interface,
// which makes one of them every socket's for the command that runs.
#include <memory>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "cli/cli_context.h"
#include "cli/text_table.h"
#include "protocol/net/local_interface.h"

namespace ostrix::cli {

// Finds the interface by name or address among those listed now, makes it the one later sockets
// use, then checks it. An unknown or unusable interface gives kExitNoAnswer with the reason; main
// reaches this through context.useInterface.
int UseInterface(Context& context, const std::string& nameOrAddress) {
  const std::vector<NetInterface> list = ListInterfaces();
  const NetInterface* net = FindInterface(list, nameOrAddress);
  if (!net) {
    return Fail(context, kExitNoAnswer,
                "no network interface '" + nameOrAddress +
                    "' here (by name or address); 'ostrixctl interfaces' lists them");
  }
  // The interface is chosen before the check because CheckLocalInterface takes no argument and
  // checks whatever is chosen. Its log lines are passed on as warnings.
  ChooseLocalInterface(LocalInterfaceOf(*net));
  SetInterfaceLog([&context](const std::string& line) { Warn(context, line); });
  const Outcome usable = CheckLocalInterface();
  if (!usable.Ok()) {
    // A failed check puts the default LocalInterface back, so later sockets do not go through the
    // refused interface.
    ChooseLocalInterface(LocalInterface{});
    return Fail(context, kExitNoAnswer, OneLine(usable.text));
  }
  return kExitDone;
}

namespace {

// The interface's address and its mask's prefix length, joined by a slash.
std::string Prefixed(const NetInterface& net) {
  return AddressText(net.address) + "/" + std::to_string(PrefixLength(net.mask));
}

// Prints every interface as a JSON array or a table, and only afterwards fails on an empty list.
// In JSON mode the empty case therefore still prints an empty array before exit 2.
int RunInterfaces(Context& context) {
  const std::vector<NetInterface> list = ListInterfaces();
  if (context.json) {
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const NetInterface& net : list) {
      const ScanRange range = SubnetScanRange(net.address, net.mask);
      out.push_back({{"name", net.name},
                     {"friendlyName", ShownName(net)},
                     {"address", AddressText(net.address)},
                     {"prefixLength", PrefixLength(net.mask)},
                     {"mask", AddressText(net.mask)},
                     {"up", net.up},
                     {"loopback", net.loopback},
                     {"scanRange", AddressText(range.first) + "-" + AddressText(range.last)}});
    }
    *context.out << out.dump(2) << "\n";
  } else {
    TextTable table({"NAME", "ADDRESS", "STATE", "SCAN RANGE"});
    for (const NetInterface& net : list) {
      const ScanRange range = SubnetScanRange(net.address, net.mask);
      std::string state = net.up ? "up" : "down";
      if (net.loopback) state += ", loopback";
      std::string name = ShownName(net);
      // The friendly name comes first, with the system name in parentheses only when the two
      // differ.
      if (name != net.name) name += " (" + net.name + ")";
      table.Add({name, Prefixed(net), state,
                 AddressText(range.first) + "-" + std::to_string(range.last & 0xFF)});
    }
    table.Print(*context.out);
  }
  if (list.empty()) return Fail(context, kExitNoAnswer, "the system lists no IPv4 interface");
  return kExitDone;
}

}  // namespace

void RegisterInterfacesCommand(CLI::App& app, Context& context) {
  CLI::App* command = app.add_subcommand(
      "interfaces", "List the machine's IPv4 network interfaces (name, address, state)");
  // This command adds its own --json flag, which writes into the same context field that the
  // command's output code reads.
  command->add_flag("--json", context.json, "Print JSON instead of text for people");
  command->footer(
      "Give one of them to a command with -i/--interface NAME|ADDRESS: every datagram and\n"
      "connection then leaves through it, and 'scan' without a range scans its /24.\n"
      "The scan range is .1 to .254 of the /24 that holds the interface's address.\n"
      "Exit codes: 0 listed, 2 the system lists none.\n"
      "Example: ostrixctl interfaces --json");
  command->callback([&context] { context.exitCode = RunInterfaces(context); });
}

}  // namespace ostrix::cli
