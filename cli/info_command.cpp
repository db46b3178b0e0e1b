// ostrixctl info ADDR: identity, network settings and application
// information of one box.
#include <cstdio>
#include <memory>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "cli/boxes.h"
#include "cli/cli_context.h"
#include "cli/text_table.h"
#include "protocol/document/box_document.h"
#include "protocol/model/app_types.h"

namespace ostrix::cli {

namespace {

// Returns FindBox's nonzero code unchanged when the address is bad or no box answers. Otherwise it
// prints the box either as InfoJson's document or as a two-column table, and returns kExitDone.
int RunInfo(Context& context, const std::string& addressText) {
  BoxRecord box;
  if (const int code = FindBox(context, addressText, box)) return code;
  if (context.json) {
    *context.out << InfoJson(box).dump(2) << "\n";
    return kExitDone;
  }
  // For application types configured over UDP, the three port rows read "N/A" instead of the
  // stored numbers. For the other types each port is printed in decimal, e.g. 5000 as "5000".
  const bool udpConfigured = IsUdpConfiguredType(box.appType);
  auto port = [udpConfigured](uint16_t value) {
    return udpConfigured ? std::string("N/A") : std::to_string(value);
  };
  // The first row shows the address the box answered the identification on, and the transport it
  // answered over. It is kept apart from the configured IP address row further down.
  TextTable table({"Address", AddressText(box.probedAddress) +
                                  (box.viaUdp ? " (answers over UDP)" : " (answers over TCP)")});
  table.Add({"Application type",
             std::string(AppTypeName(box.appType)) + " (" + std::to_string(box.appType) + ")"});
  table.Add({"CPU", CpuSetupLabel(box.appType)});
  table.Add({"Firmware version", std::to_string(box.fwMajor) + "." + std::to_string(box.fwMinor)});
  table.Add({"MAC address", MacText(box.mac)});
  table.Add({"IP address", AddressText(box.ipAddress)});
  table.Add({"Network mask", AddressText(box.subnetMask)});
  table.Add({"Gateway address", AddressText(box.gatewayAddress)});
  table.Add({"TCP port", port(box.tcpPort)});
  table.Add({"TCP mirror port", port(box.tcpMirrorPort)});
  table.Add({"UDP port", port(box.udpPort)});
  const AppTypeRow& type = AppTypeOf(box.appType);
  // Only types whose row asks for name and ports get these two rows. The port count's label comes
  // from the type's row rather than from a fixed title.
  if (type.appInfo == AppInfoTail::NameAndPorts) {
    table.Add({"Device name", DeviceName(box)});
    table.Add({type.ports.countTitle, std::to_string(box.portCount)});
  }
  // One row per slot of the type, numbered from 1. Each row names the module given by the first
  // byte of its entry and shows that byte in hex, e.g. 10 as "0x0A", which with its terminator
  // fits in code[8].
  for (int i = 0; i < AppTypeOf(box.appType).slots; ++i) {
    char code[8];
    std::snprintf(code, sizeof code, "0x%02X", box.modules[i][0]);
    table.Add({"Slot " + std::to_string(i + 1),
               std::string(ModuleTypeName(box.modules[i][0])) + " (" + code + ")"});
  }
  // This row reuses the masterInfo value of the JSON form, so text and JSON show the same block.
  // It appears only when NeedsMasterInfo holds for the box.
  if (NeedsMasterInfo(box)) table.Add({"Master block", InfoJson(box)["masterInfo"]});
  table.Print(*context.out);
  return kExitDone;
}

}  // namespace

// The options live in a shared_ptr that the callback owns, so ADDR stays valid after this function
// returns. The context is captured by reference and must outlive parsing.
void RegisterInfoCommand(CLI::App& app, Context& context) {
  CLI::App* info = app.add_subcommand(
      "info", "Show one box: identity, network settings and application information");
  struct InfoOptions {
    std::string address;
  };
  auto options = std::make_shared<InfoOptions>();
  info->add_option("ADDR", options->address, "Address of the box, e.g. 192.168.1.20")->required();
  AddBoxOptions(*info, context);
  info->footer(
      "Shows what the box reports when it is identified: application type, firmware, MAC\n"
      "address, network settings, and per type its I/O modules, device name and ports.\n"
      "Exit codes: 0 shown, 1 bad address, 2 no box answered.");
  info->callback([&context, options] { context.exitCode = RunInfo(context, options->address); });
}

}  // namespace ostrix::cli
