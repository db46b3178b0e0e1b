// ostrixctl flash FILE: a firmware image to a box in boot-loader mode, each
// block sent as soon as the boot loader acknowledged the one before it.
// Says what it found and what it is about to write (file, size, SHA-256),
// asks on a terminal, shows progress, and claims success only when every
// block was acknowledged.  Over UDP an unacknowledged announcement or block
// is resent (docs/firmware-transfer.md).  Ctrl+C stops after the block
// being sent.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "cli/address_range.h"
#include "cli/cli_context.h"
#include "cli/option_checks.h"
#include "cli/sha256.h"
#include "protocol/boot/boot_loader.h"
#include "protocol/boot/firmware_image.h"
#include "protocol/boot/firmware_texts.h"
#include "protocol/boot/firmware_transfer.h"
#include "protocol/commands/box_table.h"
#include "protocol/net/transport.h"
#include "protocol/wire/results.h"

namespace ostrix::cli {

namespace {

using Clock = std::chrono::steady_clock;
using Json = nlohmann::ordered_json;

constexpr const char* kDefaultBootLoader = "192.168.0.253:61166";

// Filled by CLI11 and shared with the callback through a shared_ptr. `replyTime` goes to SetTiming
// as the boot loader's reply time.
struct FlashOptions {
  std::string file;
  std::string bootLoader = kDefaultBootLoader;
  bool yes = false;
  bool paced = false;
  bool noRetry = false;
  unsigned replyTime = kBootReplyCount;
};

// "ADDR" or "ADDR:PORT"; the port defaults to the command port.
bool ParseEndpoint(const std::string& text, uint32_t& address, uint16_t& port) {
  const size_t colon = text.find(':');
  port = kCommandPort;
  if (colon != std::string::npos) {
    const std::string digits = text.substr(colon + 1);
    if (digits.empty() || digits.size() > 5 ||
        digits.find_first_not_of("0123456789") != std::string::npos)
      return false;
    const unsigned long value = std::stoul(digits);
    if (value == 0 || value > 65535) return false;
    port = static_cast<uint16_t>(value);
  }
  return ParseAddress(text.substr(0, colon), address);
}

std::string VersionText(int major, int minor) {
  return std::to_string(major) + "." + std::to_string(minor);
}

std::string EndpointText(const BootLoaderLink& link) {
  return AddressText(link.Address()) + ":" + std::to_string(link.Port());
}

void PrintFound(Context& context, const BootLoaderLink& link, const BootLoaderInfo& info) {
  const char* transport = link.ViaUdp() ? "UDP" : "TCP";
  std::string mac;
  // The MAC is only shown when the boot loader reports one; its six bytes are copied into an array
  // for MacText.
  if (info.HasMac()) {
    uint8_t bytes[6];
    std::copy(info.Mac(), info.Mac() + 6, bytes);
    mac = MacText(bytes);
  }
  // One JSON object per line. "mac" is null when no MAC was reported, so the key is always
  // present.
  if (context.json) {
    Json found = {{"event", "found"},
                  {"address", AddressText(link.Address())},
                  {"port", link.Port()},
                  {"transport", link.ViaUdp() ? "udp" : "tcp"},
                  {"type", AppTypeName(info.AppType())},
                  {"appType", info.AppType()},
                  {"bootloader", VersionText(info.BootMajor(), info.BootMinor())},
                  {"bootloaderVersion", link.Version()},
                  {"firmware", VersionText(info.FirmwareMajor(), info.FirmwareMinor())},
                  {"vendorId", info.VendorId()}};
    found["mac"] = info.HasMac() ? Json(mac) : Json(nullptr);
    *context.out << found.dump() << "\n" << std::flush;
    return;
  }
  std::ostream& out = *context.out;
  out << "Boot loader found at " << EndpointText(link) << " over " << transport << ":\n"
      << "  " << AppTypeName(info.AppType()) << "\n"
      << "  Bootloader V" << VersionText(info.BootMajor(), info.BootMinor()) << "\n"
      << "  Application firmware V" << VersionText(info.FirmwareMajor(), info.FirmwareMinor())
      << "\n";
  // Vendor 1 is named. Any other id is printed as a number; int() keeps the stream from treating
  // it as a character.
  if (info.VendorId() == 1)
    out << "  Vendor ID:1 (Ostrix)\n";
  else
    out << "  Vendor ID:" << int(info.VendorId()) << "\n";
  if (info.HasMac()) out << "  MAC address " << mac << "\n";
  out << std::flush;
}

void PrintImage(Context& context, const std::string& path, const FirmwareImage& image,
                const std::string& sha256) {
  if (context.json) {
    const Json described = {{"event", "image"},
                            {"file", path},
                            {"size", image.length},
                            {"blocks", image.BlockCount()},
                            {"sha256", sha256}};
    *context.out << described.dump() << "\n" << std::flush;
  } else {
    *context.out << "File:    " << path << "\n"
                 << "Size:    " << image.length << " bytes (" << image.BlockCount()
                 << (image.BlockCount() == 1 ? " block" : " blocks") << " of 256)\n"
                 << "SHA-256: " << sha256 << "\n"
                 << std::flush;
  }
}

// Yes when the user types y or yes.  End of input is a no.
bool Confirm(Context& context, const BootLoaderLink& link) {
  *context.err << "Write this image to the Ostrix at " << EndpointText(link)
               << "? Do not power it off during the transfer. [y/N] " << std::flush;
  // Only the exact answers below count as yes ("yES" is a no). At end of input a newline ends the
  // prompt's line before the refusal is printed.
  std::string answer;
  if (!std::getline(std::cin, answer)) {
    *context.err << "\n";
    return false;
  }
  return answer == "y" || answer == "Y" || answer == "yes" || answer == "YES" || answer == "Yes";
}

// Picks the largest unit the rate reaches. For example, 1536 B/s gives "1.5 KiB/s", and 900 B/s
// gives "900 B/s".
std::string RateText(double bytesPerSecond) {
  char text[32];
  if (bytesPerSecond >= 1024.0 * 1024.0)
    std::snprintf(text, sizeof text, "%.1f MiB/s", bytesPerSecond / (1024.0 * 1024.0));
  else if (bytesPerSecond >= 1024.0)
    std::snprintf(text, sizeof text, "%.1f KiB/s", bytesPerSecond / 1024.0);
  else
    std::snprintf(text, sizeof text, "%.0f B/s", bytesPerSecond);
  return text;
}

// The progress bar on a terminal and the JSON lines, fed by the transfer.
class FlashProgress {
 public:
  explicit FlashProgress(Context& context) : context_(context), start_(Clock::now()) {}

  // The bar is redrawn for the first block, the last one, or when 100 ms have passed since the
  // last draw. `drawn_` starts at the clock's epoch, so the first call always draws.
  void Update(const TransferProgress& p) {
    last_ = p;
    const Clock::time_point now = Clock::now();
    const bool end = p.blocksDone == p.blockCount;
    if (context_.errIsTerminal && (end || p.blocksDone == 0 || now - drawn_ >= kRedraw)) {
      Draw(p, now);
      drawn_ = now;
    }
    // One JSON line each time the tenth reached rises, so at most ten lines (10 % to 100 %), and
    // never one for 0 %. The int64 product avoids overflow. For example, 65536 of 131072 bytes
    // gives tenth 5, reported as 50 %.
    if (context_.json && p.length > 0) {
      const int tenth = static_cast<int>(int64_t(p.bytesDone) * 10 / p.length);
      if (tenth > tenthsShown_) {
        tenthsShown_ = tenth;
        const Json line = {{"event", "progress"},    {"percent", tenth * 10},
                           {"blocks", p.blocksDone}, {"blockCount", p.blockCount},
                           {"bytes", p.bytesDone},   {"length", p.length},
                           {"seconds", Seconds(now)}};
        *context_.out << line.dump() << "\n" << std::flush;
      }
    }
  }

  // Ends the bar's line, so that what follows starts on a line of its own.
  void Finish() {
    // Writes a newline only if an update with blocks was seen on a terminal, that is, when a bar
    // may have been drawn.
    if (context_.errIsTerminal && last_.blockCount > 0) *context_.err << "\n" << std::flush;
  }

  double Seconds(Clock::time_point now) const {
    return std::chrono::duration<double>(now - start_).count();
  }

 private:
  static constexpr std::chrono::milliseconds kRedraw{100};

  void Draw(const TransferProgress& p, Clock::time_point now) {
    constexpr int kWidth = 30;
    // Bar width is proportional to blocks. For example, 256 of 512 blocks fills 15 of 30 cells.
    // The time left is the remaining bytes divided by the average rate since `start_`, and is
    // omitted while the rate is 0.
    const int filled = p.blockCount > 0 ? p.blocksDone * kWidth / p.blockCount : 0;
    const int percent = p.length > 0 ? static_cast<int>(int64_t(p.bytesDone) * 100 / p.length) : 0;
    const double elapsed = Seconds(now);
    const double rate = elapsed > 0 ? p.bytesDone / elapsed : 0;
    char left[32] = "";
    if (rate > 0)
      std::snprintf(left, sizeof left, "  %.1f s left", (p.length - p.bytesDone) / rate);
    *context_.err << "\r\033[K[" << std::string(filled, '#') << std::string(kWidth - filled, '.')
                  << "] " << percent << "%  " << p.blocksDone << "/" << p.blockCount << " blocks  "
                  << p.bytesDone << "/" << p.length << " bytes  " << RateText(rate) << left
                  << std::flush;
  }

  Context& context_;
  Clock::time_point start_;
  Clock::time_point drawn_{};
  TransferProgress last_;
  int tenthsShown_ = 0;
};

// These are the names of the "result" field in the JSON result line. "unknown" covers a value
// outside the enum.
const char* ResultName(TransferResult result) {
  switch (result) {
    case TransferResult::Done: return "done";
    case TransferResult::StartFailed: return "start-failed";
    case TransferResult::NotUploadable: return "not-uploadable";
    case TransferResult::EmptyImage: return "empty-image";
    case TransferResult::AnnounceFailed: return "announce-failed";
    case TransferResult::BlockFailed: return "block-failed";
    case TransferResult::Stopped: return "stopped";
  }
  return "unknown";
}

// Only with --json; text output is left to TransferExitCode.
void PrintResult(Context& context, const TransferOutcome& outcome, const FirmwareImage& image,
                 double seconds) {
  if (!context.json) return;
  Json line = {{"event", "result"},
               {"result", ResultName(outcome.result)},
               {"blocks", outcome.blocksDone},
               {"blockCount", image.BlockCount()},
               {"seconds", seconds}};
  line["resends"] = outcome.resends;
  if (outcome.result == TransferResult::BlockFailed) {
    // Block numbers are 1-based. For example, offset 512 with a block size of 256 is block 3.
    line["failedBlock"] = outcome.failedOffset / kFirmwareBlockSize + 1;
    line["failedOffset"] = outcome.failedOffset;
  }
  *context.out << line.dump() << "\n" << std::flush;
}

// A flash that ends before any block is sent: the failure said on stderr and,
// with --json, the result line every run ends with.  The exit code.
int Stop(Context& context, int code, const char* result, const std::string& what) {
  // Even a run that ends before any block is sent prints a JSON result line with 0 blocks. Fail
  // then prints the message on stderr and returns `code`.
  if (context.json) {
    const Json line = {{"event", "result"}, {"result", result}, {"blocks", 0}, {"message", what}};
    *context.out << line.dump() << "\n" << std::flush;
  }
  return Fail(context, code, what);
}

// The image read before any boot loader is asked.  Cause::FileUnreadable for
// a file that cannot be read, Cause::Refused for one that is no image (empty,
// too large, a path too long).
Outcome LoadImage(const std::string& path, FirmwareImage& image) {
  // The error_code overload keeps a missing path from throwing. A folder is refused before
  // LoadFirmwareImage is tried.
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  if (std::filesystem::is_directory(status)) {
    return Failure(Cause::FileUnreadable, path + ": it is a folder, not a file");
  }
  const int32_t loaded = LoadFirmwareImage(image, path);
  const char* refusal = LoadResultText(loaded);
  if (!refusal) return {};
  if (loaded == kLoadTooLarge) {
    return Failure(Cause::Refused, path + ": " + refusal + ": " +
                                       std::to_string(std::filesystem::file_size(path, error)) +
                                       " bytes, and an image holds at most " +
                                       std::to_string(kFirmwareCapacity));
  }
  // kLoadNotFound for a path that exists means it could not be opened, so it is reported as
  // unreadable rather than missing.
  if (loaded == kLoadNotFound && std::filesystem::exists(status))
    return Failure(Cause::FileUnreadable, path + ": the file can not be read");
  // Any other refusal is Refused, except not-found, which is FileUnreadable.
  return Failure(loaded == kLoadNotFound ? Cause::FileUnreadable : Cause::Refused,
                 path + ": " + refusal);
}

// What a transfer came to, said as the upload wizard says it; the exit code.
int TransferExitCode(Context& context, const TransferOutcome& outcome, const FirmwareImage& image) {
  const std::string blocks =
      std::to_string(outcome.blocksDone) + " of " + std::to_string(image.BlockCount()) + " blocks";
  switch (outcome.result) {
    // Done and StartFailed both mean every block was written, so both print the update text.
    // StartFailed then exits with 4, because the box did not start.
    case TransferResult::Done:
    case TransferResult::StartFailed:
      if (!context.json) {
        *context.out << kFirmwareUpdatedText;
        for (const char* line : kAfterUpdateLines) *context.out << line;
        *context.out << std::flush;
      }
      if (outcome.result == TransferResult::StartFailed)
        return Fail(context, kExitWriteFailed, kStartFailedText);
      return kExitDone;
    case TransferResult::AnnounceFailed:
      return Fail(context, kExitWriteFailed, kAnnounceFailedText);
    case TransferResult::BlockFailed:
      // The message names the first unacknowledged block (1-based) and its offset, and warns that
      // the box holds a partial image.
      return Fail(context, kExitWriteFailed,
                  std::string("File transfer aborted: ") + kTransferAbortedText + " (block #" +
                      std::to_string(outcome.failedOffset / kFirmwareBlockSize + 1) +
                      " at offset " + std::to_string(outcome.failedOffset) +
                      " was not acknowledged; " + blocks +
                      " written). The Ostrix holds a partial image: flash it again before you "
                      "restart it.");
    case TransferResult::Stopped:
      return Fail(context, kExitWriteFailed,
                  "File transfer stopped (" + blocks +
                      " written). The Ostrix holds a partial image: flash it again before you "
                      "restart it.");
    case TransferResult::NotUploadable: return Fail(context, kExitRefused, kOldBootLoaderText);
    case TransferResult::EmptyImage: return Fail(context, kExitRefused, LoadResultText(kLoadEmpty));
  }
  // Reached only for a value outside the enum.
  return kExitWriteFailed;
}

// Steps run in order: endpoint, image, discovery, found, upload check, image summary, warning,
// confirmation, transfer. Each exit before the transfer goes through Stop, so --json output ends
// with a result line.
int RunFlash(Context& context, const FlashOptions& options) {
  uint32_t address = 0;
  uint16_t port = 0;
  if (!ParseEndpoint(options.bootLoader, address, port))
    return Stop(
        context, kExitUsage, "usage",
        "'" + options.bootLoader + "' is not an address, or an address and a port (ADDR[:PORT])");
  // The file first: a wrong name is said as such, with or without a boot
  // loader on the network.
  auto image = std::make_unique<FirmwareImage>();
  if (const Outcome loaded = LoadImage(options.file, *image); !loaded.Ok())
    return Stop(context, kExitRefused, "file-refused", loaded.text);

  BootLoaderLink link(address, port);
  // The reply time also bounds the wait before a resend, as the --reply-time help says.
  link.SetTiming(static_cast<int>(options.replyTime), kBootStartPauseMs);
  BootLoaderInfo info;
  const BootDiscoverResult found = link.BootDiscoverBoth(info);
  // Failed (communication error) and NotFound (no answer) share exit code 2 but have different
  // result names.
  if (found == BootDiscoverResult::Failed)
    return Stop(context, kExitNoAnswer, "communication-error",
                "Communication error with the Ostrix");
  if (found == BootDiscoverResult::NotFound) {
    *context.err << kNoBootLoaderLines[0] << kNoBootLoaderLines[1];
    return Stop(context, kExitNoAnswer, "no-boot-loader",
                "no boot loader answered at " + EndpointText(link));
  }
  PrintFound(context, link, info);
  // A boot loader that cannot take an upload is refused here, before anything is sent.
  if (!link.CanUpload()) return Stop(context, kExitRefused, "not-uploadable", kOldBootLoaderText);

  PrintImage(context, options.file, *image,
             Sha256Hex(image->bytes, static_cast<size_t>(image->length)));
  *context.err << kV4IntoV5WarningText << std::flush;

  // With --yes there is no question. Without it, both stdin and stderr must be terminals.
  if (!options.yes) {
    // The question is read from standard input and asked on standard error:
    // both must be the terminal, or nobody sees what is being answered.
    if (isatty(STDIN_FILENO) != 1 || !context.errIsTerminal)
      return Stop(context, kExitRefused, "not-confirmed",
                  "nothing was sent: add --yes to write without a question when the input or "
                  "the error output is not a terminal");
    if (!Confirm(context, link))
      return Stop(context, kExitRefused, "not-confirmed", "nothing was sent");
  }

  // `progress` must outlive the transfer, because the callback captures it by reference.
  // stopRequested polls StopAsked before the next block.
  FlashProgress progress(context);
  TransferOptions transfer;
  transfer.paced = options.paced;
  transfer.resend = !options.noRetry;
  transfer.progress = [&progress](const TransferProgress& p) { progress.Update(p); };
  transfer.stopRequested = [] { return StopAsked(); };
  // Kept to the end: the result is written to a stdout that may be gone.
  // Stops after the current block, so that the link is closed in order.
  StopSignals signals(StopSignals::Kind::Transfer);
  const TransferOutcome outcome = RunFirmwareTransfer(link, *image, transfer);
  // Ends the bar's line before the result, so the JSON line and the messages on stderr start on a
  // line of their own.
  progress.Finish();
  // Seconds are counted from FlashProgress's construction, just before the transfer starts.
  PrintResult(context, outcome, *image, progress.Seconds(Clock::now()));

  return TransferExitCode(context, outcome, *image);
}

}  // namespace

// `options` is a shared_ptr kept alive by the callback. `context` is captured by reference, so it
// must outlive the app's parse.
void RegisterFlashCommand(CLI::App& app, Context& context) {
  CLI::App* flash = app.add_subcommand(
      "flash", "Write a firmware image to a box in boot-loader mode and start it");
  auto options = std::make_shared<FlashOptions>();
  flash
      ->add_option("FILE", options->file, "The firmware image (.ox4 or .ox5), at most 131072 bytes")
      ->required();
  flash
      ->add_option("--bootloader", options->bootLoader,
                   "Where the boot loader answers, over UDP and TCP alike")
      ->option_text("ADDR[:PORT] (default 192.168.0.253:61166)");
  flash->add_flag("--yes", options->yes,
                  "Write without asking (needed when the input or the error output is not a "
                  "terminal)");
  flash->add_flag("--paced", options->paced,
                  "One block per 100 ms, as the upload wizard sends them, instead of each block "
                  "as soon as the previous one is acknowledged");
  flash->add_flag("--no-retry", options->noRetry,
                  "Over UDP, give up at the first unacknowledged block or announcement instead "
                  "of sending it again (up to 5 times)");
  // Flash has its own --reply-time, checked against the same four values, so it adds
  // AddInterfaceOption and --json on their own instead of AddBoxOptions.
  flash
      ->add_option("--reply-time", options->replyTime,
                   "Time the boot loader is given to answer, in ms: 250, 500, 1000 or 2000; "
                   "also the longest wait before a resend")
      ->check(OneOf({250, 500, 1000, 2000}, kReplyTimesText))
      ->option_text("MS (default 1000)");
  AddInterfaceOption(*flash, context);
  flash->add_flag(
      "--json", context.json,
      "JSON lines on stdout: what was found, the image, progress per 10 % and, last in every "
      "run, the result");
  flash->footer(
      "Put the box in boot-loader mode first (hold its button while it powers up, until the blue "
      "LED blinks fast). The file is checked before the boot loader is looked for. Discovery asks "
      "over UDP and TCP at once and takes TCP when both answer. "
      "Over UDP an unacknowledged block is sent again, at most 5 times. Ctrl+C stops after the "
      "current block; the box then holds a partial image.\n"
      "Exit codes: 0 written and started, 1 usage, 2 no boot loader answered, 3 refused (file, "
      "boot-loader version or answer; nothing sent), 4 the transfer or the start failed.\n"
      "Example: ostrixctl flash new.ox5 --bootloader 192.168.0.253");
  // The exit code goes into context.exitCode, as for every command.
  flash->callback([&context, options] { context.exitCode = RunFlash(context, *options); });
}

}  // namespace ostrix::cli
