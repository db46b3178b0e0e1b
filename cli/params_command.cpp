// ostrixctl get ADDR / set ADDR FILE|-: every parameter of a box's
// application as one JSON document, and back.
#include <cstdio>
#include <memory>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "cli/boxes.h"
#include "cli/cli_context.h"
#include "cli/params.h"
#include "protocol/backup/backup_folder.h"
#include "protocol/commands/box_settings_io.h"
#include "protocol/document/box_document.h"
#include "protocol/document/settings_document.h"
#include "protocol/document/text_files.h"
#include "protocol/model/parameter_rules.h"
#include "protocol/net/transport.h"
#include "protocol/wire/results.h"

namespace ostrix::cli {

namespace {

// Bytes as two-digit uppercase hex separated by single spaces, e.g. {0x01, 0xAB} as "01 AB"; an
// empty vector gives "". byte[4] holds a space, two digits and the terminator.
std::string HexBytes(const std::vector<uint8_t>& bytes) {
  std::string text;
  char byte[4];
  for (size_t i = 0; i < bytes.size(); ++i) {
    std::snprintf(byte, sizeof byte, i ? " %02X" : "%02X", bytes[i]);
    text += byte;
  }
  return text;
}

// Reads a box's settings and prints them as one document. A box whose settings can not be read (a
// non-empty UnreadReason) and a failed read both give exit 2 with nothing on stdout.
int RunGet(Context& context, const std::string& addressText) {
  BoxRecord box;
  if (const int code = FindBox(context, addressText, box)) return code;
  if (const std::string unread = UnreadReason(box); !unread.empty()) {
    return Fail(context, kExitNoAnswer, addressText + ": " + unread);
  }
  BoxSettings settings;
  std::vector<std::string> warnings;
  Outcome read;
  {
    Progress progress(context, "reading " + addressText);
    read = ReadBoxSettings(box, context.replyTime, settings, warnings);
  }
  // Warnings are said even when the read then fails, and they come before its failure.
  for (const std::string& w : warnings) Warn(context, addressText + " " + OneLine(w));
  if (!read.Ok()) return Fail(context, kExitNoAnswer, addressText + " " + OneLine(read.text));
  // A type without settings still gets its document printed; it only draws a warning.
  if (LayoutOfType(box.appType, box.portCount).Empty()) {
    Warn(context, addressText + " is a '" + AppTypeName(box.appType) +
                      "', which has no settings an editor changes");
  }
  *context.out << DocumentJson(box, settings).dump(2) << "\n";
  return kExitDone;
}

}  // namespace

// Failures of the reads done before a write (the firmware precheck and the history snapshot) map
// to 2. Every other cause, SnapshotNotStored included, maps to 4.
int WriteFailureCode(const Outcome& outcome) {
  switch (outcome.cause) {
    case Cause::PrecheckFailed:
    case Cause::SnapshotUnread: return kExitNoAnswer;
    default: return kExitWriteFailed;
  }
}

// A wrong application type ends the check at once. Otherwise every notice is said, refused ones as
// errors and the rest as warnings, so the user sees all refusals together rather than only the
// first.
int CheckDocumentAgainstBox(Context& context, const nlohmann::ordered_json& document,
                            const BoxRecord& box, BoxSettings& settings, const std::string& where) {
  const DocumentCheck check = CheckDocumentForBox(document, box, settings);
  if (!check.typeRefusal.empty()) {
    return Fail(context, kExitRefused, where + ": " + check.typeRefusal + "; nothing was sent");
  }
  for (const RuleNotice& n : check.notices) {
    const std::string line = where + " " + n.where + ": " + OneLine(n.text);
    // Fail's return value is dropped here; the exit code comes from check.accepted below.
    if (n.refused)
      Fail(context, kExitRefused, line);
    else
      Warn(context, line);
  }
  // After all notices, one closing line is written straight to context.err, naming where and that
  // nothing was sent.
  if (!check.accepted) {
    *context.err << "ostrixctl: " << where << ": nothing was sent\n";
    return kExitRefused;
  }
  return kExitDone;
}

namespace {

struct GetOptions {
  std::string address;
};

struct SetOptions {
  std::string address, file;
  bool dryRun = false;
};

// --dry-run: the requests a write would send, one a line (or a JSON list).
int PrintRequests(Context& context, const BoxRecord& box,
                  const std::vector<WriteRequest>& requests) {
  // In JSON mode the requests are collected and printed as one array at the end. In text mode each
  // request is one line, like "tcp ADDR:PORT  group: 01 AB".
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const WriteRequest& r : requests) {
    const std::string transport = r.viaUdp ? "udp" : "tcp";
    // UDP requests go to the box's UDP port on the address it answered on; TCP requests go to
    // kCommandPort.
    const unsigned port = r.viaUdp ? DeviceUdpPort(box.probedAddress, true) : kCommandPort;
    if (context.json) {
      list.push_back({{"group", r.what},
                      {"transport", transport},
                      {"to", AddressText(box.probedAddress) + ":" + std::to_string(port)},
                      {"bytes", HexBytes(r.bytes)}});
    } else {
      *context.out << transport << " " << AddressText(box.probedAddress) << ":" << port << "  "
                   << r.what << ": " << HexBytes(r.bytes) << "\n";
    }
  }
  if (context.json) *context.out << list.dump(2) << "\n";
  return kExitDone;
}

// Steps run in order: read the file, parse it and take its settings (exit 1 on failure), find the
// box, check the document against it (exit 3), and build the requests. It then either prints them
// for --dry-run or writes them.
int RunSet(Context& context, const SetOptions& options) {
  const std::string& addressText = options.address;
  const std::string& path = options.file;
  std::string text;
  Outcome read = ReadTextFile(path, text);
  if (!read.Ok()) return Fail(context, kExitUsage, read.text);
  nlohmann::ordered_json document;
  BoxSettings settings;
  // Names the input in messages; a path of "-" is called standard input.
  const std::string source = path == "-" ? "standard input" : path;
  read = ParseDocument(text, document);
  // Settings are taken only from a document that parsed.
  if (read.Ok()) read = SettingsOfDocument(document, settings);
  if (!read.Ok()) return Fail(context, kExitUsage, source + ": " + read.text);
  BoxRecord box;
  if (const int code = FindBox(context, addressText, box)) return code;
  if (const int code = CheckDocumentAgainstBox(context, document, box, settings, addressText)) {
    return code;
  }
  const SettingsLayout layout = LayoutOfType(box.appType, box.portCount);
  const std::vector<WriteRequest> requests = WriteRequestsOf(layout, settings);
  // A document with no groups is not an error: it draws a warning and gives exit 0 with nothing
  // written.
  if (requests.empty()) {
    Warn(context, source + " holds no parameters; nothing was sent to " + addressText);
    return kExitDone;
  }
  // The dry run comes after every check and after the requests are built, so it prints exactly
  // what a write would send.
  if (options.dryRun) return PrintRequests(context, box, requests);
  std::vector<std::string> written;
  Outcome outcome;
  {
    Progress progress(context, "writing " + addressText);
    // The write reports each finished request, so the progress line shows how many of the total
    // are done.
    outcome = WriteBoxSettings(box, context.replyTime, settings, written,
                               [&progress](int done, int total) { progress.Update(done, total); });
  }
  std::string list;
  // The written groups are joined with ", ", e.g. dmx and artnet as "dmx, artnet". The list is
  // used in both the failure and the success message.
  for (const std::string& w : written) list += (list.empty() ? "" : ", ") + w;
  // A snapshot failure stops the write before any request is sent, so it is reported without the
  // written-before list. SnapshotUnread gives 2 and SnapshotNotStored gives 4.
  if (outcome.cause == Cause::SnapshotUnread || outcome.cause == Cause::SnapshotNotStored) {
    return Fail(context, WriteFailureCode(outcome), addressText + " " + OneLine(outcome.text));
  }
  // Any other failure can happen part way through, so the groups written before it are named.
  if (!outcome.Ok()) {
    return Fail(context, WriteFailureCode(outcome),
                addressText + " " + OneLine(outcome.text) +
                    (written.empty() ? "; nothing was written" : "; written before: " + list));
  }
  if (context.json) {
    *context.out << nlohmann::ordered_json{{"address", addressText}, {"written", written}}.dump(2)
                 << "\n";
  } else {
    *context.out << addressText << ": written " << list << "\n";
  }
  return kExitDone;
}

}  // namespace

void RegisterParamsCommands(CLI::App& app, Context& context) {
  // The options live in shared_ptrs that the callbacks own, so they outlive this function.
  auto getOptions = std::make_shared<GetOptions>();
  auto setOptions = std::make_shared<SetOptions>();

  CLI::App* get =
      app.add_subcommand("get", "Read every parameter of a box's application as one JSON document");
  get->add_option("ADDR", getOptions->address, "Address of the box")->required();
  AddBoxOptions(*get, context);
  // This line must follow AddBoxOptions, because CLI11's get_option throws when --json has not
  // been added yet. Only the option's help text is changed.
  get->get_option("--json")->description(
      "Changes nothing: the document is JSON either way (accepted as by every command)");
  get->footer(
      "Reads what the box's editor shows: DMX protocol and universes, I/O readback target,\n"
      "Art-Net base channel and universes, each slot's time-out, the serial device and each\n"
      "serial port, the timecode/MIDI configuration and node name, each RUD-AZER Izor port,\n"
      "each UMP endpoint -- whatever the box's type has.  The document (\"format\": 2) is\n"
      "described in docs/ostrixctl-json.md; 'ostrixctl set' writes it back.\n"
      "Exit codes: 0 read, 1 bad address, 2 no box answered or a read failed (a box that\n"
      "answers but not the application-information request has unknown settings: nothing\n"
      "is printed).\n"
      "Example: ostrixctl get 192.168.1.20 > box.json");
  get->callback(
      [&context, getOptions] { context.exitCode = RunGet(context, getOptions->address); });

  CLI::App* set =
      app.add_subcommand("set", "Write a parameter document (from 'get', edited) back into a box");
  set->add_option("ADDR", setOptions->address, "Address of the box")->required();
  set->add_option("FILE", setOptions->file, "The document, or - for standard input")->required();
  set->add_flag("--dry-run", setOptions->dryRun,
                "Check the document and print the requests that would be sent; send nothing");
  AddHistoryOption(*set);
  AddBoxOptions(*set, context);
  set->footer(
      "Every value is first checked with the editors' rules and ranges; when one is refused,\n"
      "the editor's message is printed and nothing is sent.  Only the groups present in the\n"
      "document are written, each as its editor writes it (with the same pauses after a\n"
      "write over TCP).  Most boxes use new values after a restart ('ostrixctl restart').\n"
      "The groups' values before are read and stored in the box's history first\n"
      "('ostrixctl history', 'ostrixctl revert'; --no-history leaves that out).\n"
      "Exit codes: 0 written, 1 bad address or document, 2 no box answered or the values\n"
      "before could not be read, 3 a value was refused (nothing sent), 4 a write failed or\n"
      "its history entry could not be stored (nothing sent).\n"
      "Example: ostrixctl get 192.168.1.20 | jq '.parameters.dmx.universeOut = 3' |\n"
      "         ostrixctl set 192.168.1.20 -");
  set->callback([&context, setOptions] { context.exitCode = RunSet(context, *setOptions); });
}

}  // namespace ostrix::cli
