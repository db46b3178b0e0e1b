// ostrixctl net ADDR [...] and ostrixctl restart ADDR: a box's network
// settings and its restart.
#include <limits>
#include <memory>
#include <optional>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "cli/boxes.h"
#include "cli/cli_context.h"
#include "cli/option_checks.h"
#include "protocol/commands/network_change.h"
#include "protocol/commands/write_record.h"
#include "protocol/document/box_document.h"
#include "protocol/model/parameter_rules.h"
#include "protocol/wire/results.h"

namespace ostrix::cli {

namespace {

// With no setting given and no --restart, this only prints the box's network settings. Otherwise
// it merges the given settings into the box's current ones, checks them, writes them and, with
// restart, has the box restart.
int RunNet(Context& context, const std::string& addressText, const NetworkChange& change,
           bool restart) {
  BoxRecord box;
  if (const int code = FindBox(context, addressText, box)) return code;
  // Each setting is an optional that is filled only when its option was given on the command line.
  const bool anything = change.ip || change.mask || change.gateway || change.tcpPort ||
                        change.udpPort || change.mirrorPort;
  if (!anything && !restart) {
    if (context.json) {
      *context.out << NetworkJson(box).dump(2) << "\n";
    } else {
      // In text form each JSON member becomes one "key value" line. Strings are printed as they
      // are, null as N/A, and other values as their JSON text, e.g. a port 5000 as 5000 and a flag
      // as true.
      const nlohmann::ordered_json n = NetworkJson(box);
      for (const auto& item : n.items()) {
        const nlohmann::ordered_json& value = item.value();
        *context.out << item.key() << " "
                     << (value.is_string() ? value.get<std::string>()
                         : value.is_null() ? std::string("N/A")
                                           : value.dump())
                     << "\n";
      }
    }
    return kExitDone;
  }
  NetworkValues values;
  std::string refusal;
  // ApplyNetworkChange fills values from the box's current settings and the given ones, or sets
  // refusal. A refused value ends the command here with exit 3, before anything is sent.
  if (!ApplyNetworkChange(box, change, values, refusal)) {
    return Fail(context, kExitRefused, addressText + ": " + refusal + "; nothing was sent");
  }
  const Outcome sent = WriteNetwork(box, context.replyTime, values, restart);
  // A restart that was not acknowledged is tested before the general failure so that its message
  // gets the extra sentence. Both cases give exit 4.
  if (sent.cause == Cause::RestartNotAcknowledged) {
    return Fail(context, kExitWriteFailed,
                addressText + ": " + sent.text + ": The Ostrix can not be restarted!");
  }
  if (!sent.Ok()) return Fail(context, kExitWriteFailed, addressText + ": " + sent.text);
  // The report shows the record with the written values applied; the box is not read again.
  const BoxRecord written = WithNetwork(box, values);
  if (context.json) {
    *context.out << nlohmann::ordered_json{{"address", addressText},
                                           {"network", NetworkJson(written)},
                                           {"restarted", restart}}
                        .dump(2)
                 << "\n";
  } else {
    *context.out << addressText << ": network parameters written"
                 << (restart ? " and the box restarted" : "; they are used after a restart")
                 << "\n";
  }
  return kExitDone;
}

// Finds the box, then sends the restart. FindBox's code is returned for a bad address or no
// answer, and 4 when the restart is not acknowledged.
int RunRestart(Context& context, const std::string& addressText) {
  BoxRecord box;
  if (const int code = FindBox(context, addressText, box)) return code;
  // Over the transport the box answered the identification on.
  if (const Outcome restarted = RestartBoxAt(box, context.replyTime); !restarted.Ok()) {
    return Fail(context, kExitWriteFailed, addressText + ": " + restarted.text);
  }
  if (context.json) {
    *context.out << nlohmann::ordered_json{{"address", addressText}, {"restarted", true}}.dump(2)
                 << "\n";
  } else {
    *context.out << addressText << ": The Ostrix has been restarted successfully.\n";
  }
  return kExitDone;
}

void RegisterRestartCommand(CLI::App& app, Context& context) {
  // Shared with the callback so the address stays alive after registration.
  auto address = std::make_shared<std::string>();
  CLI::App* restart = app.add_subcommand("restart", "Restart a box");
  restart->add_option("ADDR", *address, "Address of the box")->required();
  AddBoxOptions(*restart, context);
  restart->footer(
      "Sends the restart request over the transport (TCP or UDP) the box answered on.\n"
      "Exit codes: 0 restarted, 1 bad address, 2 no box answered, 4 not acknowledged.");
  restart->callback([&context, address] { context.exitCode = RunRestart(context, *address); });
}

}  // namespace

// Registers both net and restart. The option callbacks write into fields of one shared NetOptions
// that the command callback also holds, so the references taken below stay valid while the command
// line is parsed.
void RegisterNetCommands(CLI::App& app, Context& context) {
  struct NetOptions {
    std::string address;
    NetworkChange change;
    bool restartAfter = false;
  };
  auto options = std::make_shared<NetOptions>();
  NetworkChange& change = options->change;

  CLI::App* net = app.add_subcommand(
      "net", "Show or change a box's network settings (address, mask, gateway, ports)");
  net->add_option("ADDR", options->address, "Address the box answers on now")->required();
  // Address options are stored as typed. They are not checked here; ApplyNetworkChange checks them
  // later against the box.
  auto text = [net](const char* name, std::optional<std::string>& out, const char* help) {
    net->add_option_function<std::string>(
           name, [&out](const std::string& v) { out = v; }, help)
        ->option_text("A.B.C.D");
  };
  // The validator only requires a whole number within int's range. So "abc" is refused here with
  // the port text, while 70000 passes and reaches the port rule later.
  auto number = [net](const char* name, std::optional<long long>& out, const char* help) {
    // The range is the editors' rule's, refused with its text.
    net->add_option_function<long long>(
           name, [&out](const long long& v) { out = v; }, help)
        ->check(WholeNumber(std::numeric_limits<int>::min(), std::numeric_limits<int>::max(),
                            "a port number, 1 to 65535"))
        ->option_text("PORT");
  };
  text("--ip", change.ip, "New IP address of the box");
  text("--mask", change.mask, "New network mask");
  text("--gateway", change.gateway, "New gateway address");
  number("--tcp-port", change.tcpPort, "New TCP port (not for boxes configured over UDP)");
  number("--mirror-port", change.mirrorPort, "New TCP mirror port (idem)");
  number("--udp-port", change.udpPort, "New UDP port (idem)");
  net->add_flag("--restart", options->restartAfter,
                "Restart the box after the write, so that it uses them");
  AddHistoryOption(*net);
  AddBoxOptions(*net, context);
  net->footer(
      "Without a setting to change, prints the box's network settings.  Settings not given\n"
      "keep the box's current values.  Boxes configured over UDP (MIDI, timecode, RUD-AZER\n"
      "Izor, UMP, partner types) are written over UDP and their ports can not be changed;\n"
      "a box that answers only over UDP is written over UDP too, the others over TCP.\n"
      "A box uses new settings after a restart (--restart, or 'ostrixctl restart').\n"
      "The box's settings before are stored in its history first (--no-history: not).\n"
      "Exit codes: 0 written, 1 usage, 2 no box answered, 3 a value was refused (nothing\n"
      "sent), 4 the box did not acknowledge, or the history entry could not be stored\n"
      "(nothing sent).\n"
      "Example: ostrixctl net 192.168.1.20 --ip 192.168.1.30 --restart");
  // The exit code goes into context.exitCode, which main returns once parsing is done.
  net->callback([&context, options] {
    context.exitCode = RunNet(context, options->address, options->change, options->restartAfter);
  });
  // restart is registered here too, as its own top-level command.
  RegisterRestartCommand(app, context);
}

}  // namespace ostrix::cli
