// ostrixctl: the boxes from the command line.  Each command lives in its own
// file and registers itself here (see cli/cli_context.h).
#include <unistd.h>

#include <CLI/CLI.hpp>

#include "cli/cli_context.h"
#include "protocol/transport.h"

int main(int argc, char** argv) {
  using namespace ostrix::cli;
  Context context;
  context.errIsTerminal = isatty(STDERR_FILENO) == 1;

  CLI::App app{
      "ostrixctl: find, read, write, back up, restore and watch Ostrix boxes from the command "
      "line.",
      "ostrixctl"};
  app.require_subcommand(1);
  app.footer(
      "Exit codes: 0 done, 1 usage, 2 no box answered or a read failed, 3 a value was refused "
      "(nothing sent), 4 a write failed.\n"
      "Run 'ostrixctl COMMAND --help' for the options of a command.");

  RegisterScanCommand(app, context);
  RegisterFlashCommand(app, context);

  if (!ostrix::StartSocketLayer()) return Fail(context, kExitNoAnswer, "the sockets could not be started");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int code = app.exit(e);
    ostrix::StopSocketLayer();
    return code == 0 ? kExitDone : kExitUsage;
  }
  ostrix::StopSocketLayer();
  return context.exitCode;
}
