// ostrixctl: the boxes from the command line.  Each command lives in its own
// file and registers itself here (see cli/cli_context.h).
#include <unistd.h>

#include <exception>
#include <optional>
#include <string>

#include <CLI/CLI.hpp>

#include "cli/cli_context.h"
#include "cli/option_checks.h"
#include "protocol/net/transport.h"
#include "protocol/version.h"

namespace {

using namespace ostrix::cli;

// "ostrixctl help" is "ostrixctl --help"; a word that is no command is
// named as such, rather than reported as a missing command.  The exit code
// when the program ends here.
std::optional<int> FirstWord(CLI::App& app, Context& context, int argc, char** argv) {
  if (argc < 2 || argv[1][0] == '-') return std::nullopt;
  const std::string word = argv[1];
  if (word == "help") {
    *context.out << app.help();
    return kExitDone;
  }
  const auto commands = app.get_subcommands([&word](CLI::App* c) { return c->check_name(word); });
  if (commands.empty()) {
    return Fail(context, kExitUsage,
                "unknown command '" + word + "'; 'ostrixctl --help' lists the commands");
  }
  return std::nullopt;
}

// Every subcommand, then the help's footer (which a subcommand added later
// would take over as its own).
void RegisterCommands(CLI::App& app, Context& context) {
  RegisterScanCommand(app, context);
  RegisterInfoCommand(app, context);
  RegisterParamsCommands(app, context);
  RegisterNetCommands(app, context);
  RegisterBackupCommands(app, context);
  RegisterWatchCommand(app, context);
  RegisterFlashCommand(app, context);
  RegisterStatusCommands(app, context);
  RegisterInterfacesCommand(app, context);
  RegisterHistoryCommands(app, context);
  RegisterVenueCommands(app, context);
  // After the subcommands, which would take it over as their own.
  app.footer(
      "Getting started, with the emulator's demo set ('ostrix-sim' serves it on loopback):\n"
      "  ostrixctl scan 127.0.0.100-130          list the boxes that answer\n"
      "  ostrixctl get 127.0.0.100 > dmx.json    one box's parameters as a JSON document\n"
      "  ostrixctl set 127.0.0.100 dmx.json      write it back (after editing it)\n"
      "  ostrixctl backup 127.0.0.100-130 demo   one document per box in ./demo\n"
      "  ostrixctl diff demo                     what changed since the backup\n"
      "  ostrixctl restore demo                  write the backup back, boxes found by MAC\n"
      "  ostrixctl history 127.0.0.100           every write to the box, newest first\n"
      "  ostrixctl revert 127.0.0.100            undo the last write\n"
      "  ostrixctl status 127.0.0.100-130        which boxes answer, boxes seen before included\n"
      "\n"
      "Exit codes: 0 done, 1 usage, 2 no box answered or a read failed, 3 a value was refused\n"
      "(nothing sent), 4 a write failed, 5 'diff' found a difference, 6 partly done (some boxes\n"
      "done, others not, each named; 'status': a box seen before did not answer), 7 'check' or\n"
      "'apply' found a problem between boxes, 130 interrupted (Ctrl+C, SIGTERM, SIGHUP).\n"
      "Run 'ostrixctl COMMAND --help' for the arguments and options of a command.");
}

}  // namespace

int main(int argc, char** argv) {
  Context context;
  context.errIsTerminal = isatty(STDERR_FILENO) == 1;
  StartHistory(context);

  CLI::App app{
      "ostrixctl: find, read, write, back up, restore and watch Ostrix boxes from the command "
      "line.",
      "ostrixctl"};
  app.require_subcommand(1);
  app.set_version_flag("--version", std::string("ostrixctl ") + ostrix::kVersionText,
                       "Print the version and exit");
  // Taken over by every subcommand added after it.
  app.failure_message(ParseFailureText);

  RegisterCommands(app, context);

  context.useInterface = [&context](const std::string& text) {
    return UseInterface(context, text);
  };

  if (const std::optional<int> code = FirstWord(app, context, argc, argv)) return *code;

  if (!ostrix::StartSocketLayer())
    return Fail(context, kExitNoAnswer, "the sockets could not be started");
  try {
    app.parse(argc, argv);
  } catch (const CLI::RuntimeError& e) {  // refused before the command ran, already said
    ostrix::StopSocketLayer();
    return e.get_exit_code();
  } catch (const CLI::ParseError& e) {
    const int code = app.exit(e);
    ostrix::StopSocketLayer();
    return code == 0 ? kExitDone : kExitUsage;
  } catch (const std::exception& e) {
    // Nothing is expected here; say it rather than abort.
    ostrix::StopSocketLayer();
    return Fail(context, kExitUsage, std::string("stopped by an unexpected error: ") + e.what());
  }
  ostrix::StopSocketLayer();
  return context.exitCode;
}
