// ostrix-sim: serves emulated boxes on loopback addresses until SIGINT or
// SIGTERM, so that the program can be tried without hardware.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "sim/box_emulator.h"
#include "sim/text.h"

namespace {

using namespace ostrix::sim;

// Printed for --help or -h.
const char kHelp[] =
    "Usage: ostrix-sim [--set FILE] [--silent FIRST-LAST ...] [--help]\n"
    "\n"
    "Serves emulated boxes on loopback addresses 127.x.x.x until interrupted\n"
    "(Ctrl-C, SIGTERM).  Every box answers the TCP command channel on port\n"
    "61166 and UDP on port 5004 and 3991 + 4 * N of its address 127.0.0.N.\n"
    "Scan 127.0.0.100 to 127.0.0.119 in the program to find the demo set.\n"
    "\n"
    "Without options: one box of each of the types 1-10, 13, 17-23 on\n"
    "127.0.0.100 upward, then a DMX box that never answers the application-\n"
    "information request (0x15) and a UDP-only timecode box, plus the boot\n"
    "loader on 127.0.0.253:61170 (UDP and TCP).\n"
    "\n"
    "--silent FIRST-LAST  also make the addresses FIRST to LAST (e.g.\n"
    "            127.0.0.120-127.0.0.130; LAST may be a last octet, 130)\n"
    "            silent: they accept TCP connections on 61166 and drop every\n"
    "            request and datagram, as an address that swallows the\n"
    "            traffic does.  Repeatable; at most 1024 addresses each;\n"
    "            addresses that already serve a box keep it.\n"
    "\n"
    "--set FILE  serve the boxes described in FILE instead.  One item a line;\n"
    "            '#' starts a comment; values with blanks go in \"quotes\":\n"
    "\n"
    "  box ADDRESS [key=value ...]\n"
    "    type=N          application type (default 1); the state a box of\n"
    "                    that type has (modules, names, ports) follows it\n"
    "    tcp=0|1         serve TCP 61166 (0: a connect is refused)\n"
    "    udp=0|1         serve both UDP ports; udp5004=0|1, udplegacy=0|1 each\n"
    "    name=TEXT       device name (types 20, 23)   ports=N  port count\n"
    "    node=TEXT       node name ('J' reply)        fw=MAJOR.MINOR\n"
    "    mac=aa:bb:cc:dd:ee:ff  ip=A.B.C.D  mask=A.B.C.D  gw=A.B.C.D  extra=N\n"
    "    shortinfo=0|1   types 20/23: 10-byte application info, no name\n"
    "    redundant=0|1   '2' reply of 28 (1) or 24 (0) bytes\n"
    "    serial=long|short  14- or 10-byte serial master reply\n"
    "    animate=0|1     moving DMX levels and slot values\n"
    "    silent=0|1      accept TCP, answer nothing (as --silent)\n"
    "    fault=CODE:KIND[:VALUE]  repeatable; CODE is the request's code byte,\n"
    "                    KIND one of noanswer, wrongcode (code ^ 0x80),\n"
    "                    truncate:BYTES, delay:MS, close (TCP connection\n"
    "                    closed), othersender (UDP reply from another\n"
    "                    address), stray[:MS] (stray bytes, then the reply)\n"
    "\n"
    "  bootloader ADDRESS[:PORT] [key=value ...]   (at most one; port 61170)\n"
    "    udp=0|1 tcp=0|1  version=MAJOR.MINOR  type=N  fw=MAJOR.MINOR\n"
    "    vendor=N  mac=...  record=N (bytes of the 0x05 record sent, 14)\n"
    "    length=0|1 (answer the length announcement)  silent=N (block\n"
    "    ordinal never acknowledged)  fault=CODE:KIND[:VALUE]\n"
    "\n"
    "Example:\n"
    "  box 127.0.0.101 type=1\n"
    "  box 127.0.0.102 type=23 name=\"Stage left\" ports=2 fault=0x15:delay:300\n"
    "  box 127.0.0.103 type=4 tcp=0\n"
    "  bootloader 127.0.0.253:61170 udp=1 tcp=1 version=4.1\n";

// The handler does nothing. Installing it keeps SIGINT and SIGTERM from staying ignored, so
// sigwait can take them.
void NoteSignal(int) {}

// At most this many addresses in one --silent range.
constexpr uint32_t kMaxSilentRange = 1024;

// "FIRST-LAST" with LAST a whole address or the last octet of one.
bool ParseRange(const std::string& text, uint32_t& first, uint32_t& last) {
  const size_t dash = text.find('-');
  // With no dash the range is one address, and last is set to first.
  if (dash == std::string::npos) return ParseLoopback(text, first) && ((last = first), true);
  const std::string end = text.substr(dash + 1);
  if (!ParseLoopback(text.substr(0, dash), first)) return false;
  if (end.find('.') != std::string::npos) {
    if (!ParseLoopback(end, last)) return false;
  } else {
    char* stop = nullptr;
    long octet = std::strtol(end.c_str(), &stop, 10);
    if (end.empty() || *stop != '\0' || octet < 0 || octet > 255) return false;
    last = (first & 0xFFFFFF00u) | static_cast<uint32_t>(octet);
  }
  return first <= last && last - first < kMaxSilentRange;
}

struct Options {
  std::string setFile;
  std::vector<std::pair<uint32_t, uint32_t>> silentRanges;
};

// -1 when the program goes on; otherwise its exit code.
int ParseArguments(int argc, char** argv, Options& options) {
  // Arguments are read in order. --set or --silent as the last argument falls through to the
  // unknown-argument error, and a repeated --set keeps the last file.
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
      std::fputs(kHelp, stdout);
      // Help ends the program at once, before any later argument is looked at.
      return 0;
    }
    if (!std::strcmp(argv[i], "--set") && i + 1 < argc) {
      options.setFile = argv[++i];
      continue;
    }
    if (!std::strcmp(argv[i], "--silent") && i + 1 < argc) {
      uint32_t first = 0, last = 0;
      if (!ParseRange(argv[++i], first, last)) {
        std::fprintf(stderr, "ostrix-sim: bad --silent range '%s' (try --help)\n", argv[i]);
        return 2;
      }
      options.silentRanges.emplace_back(first, last);
      continue;
    }
    std::fprintf(stderr, "ostrix-sim: unknown argument '%s' (try --help)\n", argv[i]);
    return 2;
  }
  return -1;
}

// Silent boxes on the addresses of the ranges that serve no box yet.
void AddSilentBoxes(const Options& options, std::vector<BoxState>& boxes) {
  for (const auto& [first, last] : options.silentRanges) {
    // A 64-bit counter, so a last address of 0xFFFFFFFF cannot wrap and loop forever.
    for (uint64_t a = first; a <= last; ++a) {
      bool taken = false;
      // The check covers the silent boxes added by earlier ranges too, so overlapping ranges add
      // one box per address.
      for (const BoxState& b : boxes) taken = taken || b.address == a;
      if (!taken) boxes.push_back(SilentBox(static_cast<uint32_t>(a)));
    }
  }
}

// The signals are taken by sigwait; they are blocked before the serving
// thread exists so that it inherits the mask.  A handler of our own makes
// sure they are not ignored (a background job starts with SIGINT ignored).
sigset_t BlockStopSignals() {
  struct sigaction sa {};
  sa.sa_handler = NoteSignal;
  // The handlers go in before the mask, so the signals are neither ignored nor delivered while
  // sigwait waits.
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  // Blocked in this thread before the Emulator and its thread exist, so every thread it starts
  // inherits the mask.
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  return signals;
}

// How many of the boxes and the boot loader could be served.
int AddAll(Emulator& emulator, const std::vector<BoxState>& boxes, const BootLoaderConfig& boot,
           bool withBoot) {
  // A box that cannot be served is reported and skipped; the rest are still tried.
  int served = 0;
  for (const BoxState& b : boxes) {
    if (emulator.AddBox(b))
      ++served;
    else
      std::fprintf(stderr, "ostrix-sim: cannot serve %s (address or port in use?)\n",
                   Dotted(b.address).c_str());
  }
  if (withBoot) {
    if (emulator.AddBootLoader(boot))
      ++served;
    else
      std::fprintf(stderr, "ostrix-sim: cannot serve the boot loader on port %u\n", boot.port);
  }
  return served;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  // A parse result of 0 (help) or 2 (error) ends the program before anything is served.
  if (int code = ParseArguments(argc, argv, options); code >= 0) return code;

  std::vector<BoxState> boxes;
  BootLoaderConfig boot;
  bool withBoot = true;
  // Without --set, the demo set is served, with the boot loader on its default configuration.
  if (options.setFile.empty()) {
    boxes = DemoBoxes();
  } else {
    std::string error;
    if (!LoadSetFile(options.setFile, boxes, boot, withBoot, error)) {
      std::fprintf(stderr, "ostrix-sim: %s\n", error.c_str());
      return 2;
    }
  }

  sigset_t signals = BlockStopSignals();
  // Silent ranges are added after the demo set or the set file, so they never replace a box
  // already listed.
  AddSilentBoxes(options, boxes);
  Emulator emulator;
  // The program exits 1 only when nothing at all could be served; a partial set is served as it
  // is.
  if (AddAll(emulator, boxes, boot, withBoot) == 0) {
    std::fprintf(stderr, "ostrix-sim: nothing to serve\n");
    return 1;
  }
  emulator.Start();
  std::printf("%s", emulator.Describe().c_str());
  std::printf("ostrix-sim: serving; Ctrl-C to stop\n");
  std::fflush(stdout);

  int sig = 0;
  // The blocked signals wait here; the serving thread runs until one arrives.
  sigwait(&signals, &sig);
  emulator.Stop();
  std::printf("ostrix-sim: stopped (%s)\n", sig == SIGINT ? "SIGINT" : "SIGTERM");
  return 0;
}
