// Every command of the box protocol against every fault an emulated box can
// show: the result the command reports, within a hang guard derived from the
// reply time, and no socket left open afterwards.  One row per command and
// fault; the rows run in sequence against one emulator on 127.0.17.x.
#include <dirent.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "protocol/boot/boot_loader.h"
#include "protocol/commands/box_table.h"
#include "protocol/commands/monitor_commands.h"
#include "protocol/commands/network_commands.h"
#include "protocol/commands/tcp_commands.h"
#include "protocol/commands/udp_commands.h"
#include "protocol/net/transport.h"
#include "protocol/wire/bytes.h"
#include "sim/box_emulator.h"
#include "tests/support/bytes.h"

using namespace ostrix;
using sim::FaultKind;
using Clock = std::chrono::steady_clock;

namespace {

constexpr unsigned kReplyTime = 250;
constexpr int kCount = static_cast<int>(kReplyTime);
// A delayed reply comes well after the count + 1 steps of a wait have run out,
// with room for those 1 ms steps to stretch on a busy machine.
constexpr int kDelayMs = 4 * kCount + 200;
// ConnectTcp polls reply time / 10 steps; the boot-loader link always 100.
constexpr int kConnectMs = kCount / 10;
constexpr int kBootConnectMs = static_cast<int>(kBootConnectTime / 10);
// The slot-value read with 6 waits of 50 ms instead of 51 waits of 100 ms,
// so that a failing row lasts about one reply time.
constexpr int kSlotAttempts = 6;
constexpr unsigned kSlotPauseMs = 50;

constexpr uint32_t Box(int n) { return ostrix::test::Loopback(0, 17, static_cast<uint8_t>(n)); }
const uint32_t kDmx = Box(10), kDmxUdpOnly = Box(11), kArtNetRack = Box(12), kRack = Box(13),
               kSerial = Box(14), kTimecode = Box(15), kMidi = Box(16), kIzor = Box(17),
               kUmp = Box(18), kBoot = Box(253);
constexpr uint16_t kBootPort = 61170;

// What a command reports, folded to one vocabulary.
enum class Outcome {
  NA,           // the fault does not apply to the command's transport
  Ok,           // 0, true, found, acknowledged
  Fail,         // false, not found
  Minus1,       // -1
  Minus2,       // -2
  Minus3,       // -3
  NoType,       // identified, but without application information (appType 0)
  NoChannel,    // the test could not open its own socket
  SetupFailed,  // a boot-loader step before the one under test failed
  LeftOpen,     // failed, yet the transfer socket stayed open
  Other,
};

const char* OutcomeName(Outcome o) {
  switch (o) {
    case Outcome::NA: return "n/a";
    case Outcome::Ok: return "ok";
    case Outcome::Fail: return "fail";
    case Outcome::Minus1: return "-1";
    case Outcome::Minus2: return "-2";
    case Outcome::Minus3: return "-3";
    case Outcome::NoType: return "found, no type";
    case Outcome::NoChannel: return "no channel";
    case Outcome::SetupFailed: return "setup failed";
    case Outcome::LeftOpen: return "failed, socket left open";
    case Outcome::Other: return "other";
  }
  return "?";
}
void PrintTo(Outcome o, std::ostream* os) { *os << OutcomeName(o); }

Outcome FromCode(int result) {
  switch (result) {
    case 0: return Outcome::Ok;
    case -1: return Outcome::Minus1;
    case -2: return Outcome::Minus2;
    case -3: return Outcome::Minus3;
    default: return Outcome::Other;
  }
}
Outcome FromBool(bool ok) { return ok ? Outcome::Ok : Outcome::Fail; }

enum Fault { kNoAnswer, kWrongCode, kTruncated, kDelayed, kClosed, kOtherSender, kStray, kFaults };
const char* const kFaultNames[kFaults] = {"NoAnswer", "WrongCode",   "Truncated", "Delayed",
                                          "Closed",   "OtherSender", "StrayFirst"};

enum class Via { Tcp, Udp };

// The emulator's fault for a column.  A truncated reply keeps its header and
// code and loses its payload: an acknowledgement stays whole, a read falls
// short of its minimum length.
sim::Fault EmulatorFault(Fault f, Via via) {
  switch (f) {
    case kNoAnswer: return {FaultKind::NoAnswer, 0};
    case kWrongCode: return {FaultKind::WrongCode, 0};
    case kTruncated: return {FaultKind::Truncated, via == Via::Udp ? 5 : 1};
    case kDelayed: return {FaultKind::Delay, kDelayMs};
    case kClosed: return {FaultKind::CloseConnection, 0};
    case kOtherSender: return {FaultKind::OtherSender, 0};
    case kStray: return {FaultKind::StrayFirst, 0};  // the reply follows 20 ms later
    default: return {};
  }
}
// How long after the request the emulator may still send something.
int LastSendMs(Fault f) { return f == kDelayed ? kDelayMs : f == kStray ? 20 : 0; }

// --- Running one command ---------------------------------------------------

// The caller-side socket of the parameter and monitor commands.
template <class F>
Outcome OverTcp(uint32_t box, F call) {
  int s = -1;
  if (!ConnectTcp(s, kCommandPort, box, kReplyTime)) return Outcome::NoChannel;
  const int result = call(s);
  CloseSocket(s);
  return FromCode(result);
}

template <class F>
Outcome OverUdp(F call) {
  int s = -1;
  if (!OpenUdp(s, kCommandPort, false)) return Outcome::NoChannel;
  const int result = call(s);
  CloseSocket(s);
  return FromCode(result);
}

Outcome Identify(uint32_t box) {
  const int probed = ProbeBox(box, kReplyTime);
  if (probed != 1) return probed == 0 ? Outcome::Fail : Outcome::Other;
  for (int i = 0; i < kBoxTableSize; ++i) {
    BoxRecord r;
    if (BoxTableGet(i, r) && r.answered == 1 && r.probedAddress == box)
      return r.appType == 0 ? Outcome::NoType : Outcome::Ok;
  }
  return Outcome::Other;
}

const uint8_t kIp[4] = {127, 0, 17, 11}, kMask[4] = {255, 255, 255, 0}, kGw[4] = {127, 0, 17, 1};

Outcome NetworkParameters(bool viaUdp, bool restartAfter) {
  const uint32_t box = viaUdp ? kDmxUdpOnly : kDmx;
  return FromCode(WriteNetworkParameters(viaUdp, true, restartAfter, box, kReplyTime, kIp, kMask,
                                         kGw, 61166, 5004, 61167));
}

Outcome Restart(bool viaUdp) {
  return FromBool(RestartBox(viaUdp, true, viaUdp ? kDmxUdpOnly : kDmx, kReplyTime));
}

UDPMIDIParameters MidiRecord() {
  UDPMIDIParameters p;
  p.profile = 1;
  p.controlPort = 5004;
  std::snprintf(p.name, sizeof p.name, "Stage left");
  return p;
}

// The boot-loader steps up to the one under test, on a boot loader that
// answers only over `via`.  The short reply count keeps failing waits short;
// the pause after the start command is the one fixed wait kept.
constexpr unsigned kStartPauseMs = 50;
enum class BootStep { Discover, Announce, Block, Start };

Outcome RunBoot(Via via, BootStep step) {
  BootLoaderLink link(kBoot, kBootPort);
  link.SetTiming(kCount, kStartPauseMs);
  BootLoaderInfo info;
  const BootDiscoverResult found = link.BootDiscover(info);
  if (step == BootStep::Discover) {
    if (found == BootDiscoverResult::Failed) return Outcome::Other;
    return FromBool(found == BootDiscoverResult::Found);
  }
  if (found != BootDiscoverResult::Found || link.ViaUdp() != (via == Via::Udp))
    return Outcome::SetupFailed;
  const bool announced = link.BootAnnounceLength(1000);
  if (step == BootStep::Announce) {
    if (announced) return Outcome::Ok;
    return link.TransferOpen() ? Outcome::LeftOpen : Outcome::Fail;
  }
  if (!announced) return Outcome::SetupFailed;
  const std::vector<uint8_t> block(kBootBlockSize, 0x5A);
  const bool written = link.BootWriteBlock(0, block.data());
  if (step == BootStep::Block) {
    if (written) return Outcome::Ok;
    return link.TransferOpen() ? Outcome::LeftOpen : Outcome::Fail;
  }
  if (!written) return Outcome::SetupFailed;
  return FromBool(link.BootStartFirmware());  // the link closes the socket when it goes
}

// --- The table of commands -------------------------------------------------

struct Command {
  const char* name;
  uint8_t code;  // the request code the fault is set on
  Via via;
  uint32_t box;  // where the fault is set
  int budgetMs;  // the fixed waits and reply waits of one run
  Outcome (*run)();
  // Per fault, in the order of kFaultNames.  A truncated reply still
  // carries its code (see EmulatorFault).
  std::array<Outcome, kFaults> expected;
  // A row whose result the code gets wrong: it runs, its guard and sockets
  // are checked, and its result must be the known wrong one, so that a mend
  // fails the row until `expected` is the outcome and the known fault goes.
  Fault knownFault = kFaults;
  Outcome knownOutcome = Outcome::NA;
  const char* knownWhy = nullptr;
};

constexpr Outcome NA = Outcome::NA, OK = Outcome::Ok, F = Outcome::Fail, M1 = Outcome::Minus1,
                  M2 = Outcome::Minus2, M3 = Outcome::Minus3, NT = Outcome::NoType;

// Budgets: one reply wait is the reply time, a connect kConnectMs.
constexpr int W = kCount;
constexpr int kBootDiscoverMs = W + kBootConnectMs + W;  // UDP probe, TCP connect and probe
constexpr int kBootAnnounceMs = kBootDiscoverMs + kBootConnectMs + W;
constexpr int kBootBlockMs = kBootAnnounceMs + W;

// Column "OtherSender" (UDP only): the program takes a reply only from the
// box it asked and waits on past anyone else's datagram, so the exchange
// fails when only a foreign datagram comes.  The socket layer as described
// does not look at the sender and would report success; a datagram from any
// host on the command port would then pass for the box's answer.
//
// Column "Truncated": the identity reply's length is not compared with its
// payload, so a bare 0x14 still counts as an answer; application information
// cut to its code gives type 0 (bytes not received read as 0).  A boot
// record cut to its code has no version byte: over TCP that is version 1
// (found), over UDP no version, and the TCP probe then finds nothing.
//
// Column "StrayFirst": the reply wait judges the first data that arrives, so
// stray bytes end every wait with failure, over TCP and UDP alike; only the
// slot-value read looks past them for its reply.
const std::vector<Command>& Commands() {
  // clang-format off
  static const std::vector<Command> commands = {
      // Identification: the identity request, then the application information.
      {"IdentifyBoxTcp", 0x13, Via::Tcp, kDmx, kConnectMs + 2 * W,
       [] { return Identify(kDmx); }, {F, F, OK, F, F, NA, F}},
      {"IdentifyBoxUdp", 0x13, Via::Udp, kDmxUdpOnly, kConnectMs + 2 * W,
       [] { return Identify(kDmxUdpOnly); }, {F, F, OK, F, NA, F, F}},
      {"IdentifyAppInfoTcp", 0x15, Via::Tcp, kDmx, kConnectMs + 2 * W,
       [] { return Identify(kDmx); }, {NT, NT, NT, NT, NT, NA, NT}},
      {"IdentifyAppInfoUdp", 0x15, Via::Udp, kDmxUdpOnly, kConnectMs + 2 * W,
       [] { return Identify(kDmxUdpOnly); }, {NT, NT, NT, NT, NA, NT, NT}},

      // Network parameters and restart.
      {"WriteNetworkParametersTcp", 0x10, Via::Tcp, kDmx, kConnectMs + W,
       [] { return NetworkParameters(false, false); }, {M1, M1, OK, M1, M1, NA, M1}},
      {"WriteNetworkParametersUdp", 0x10, Via::Udp, kDmxUdpOnly, W,
       [] { return NetworkParameters(true, false); }, {M1, M1, OK, M1, NA, M1, M1}},
      {"WriteNetworkParametersRestartTcp", 0x84, Via::Tcp, kDmx, 2 * (kConnectMs + W),
       [] { return NetworkParameters(false, true); }, {M2, M2, OK, M2, M2, NA, M2}},
      {"WriteNetworkParametersRestartUdp", 0x84, Via::Udp, kDmxUdpOnly, 2 * W,
       [] { return NetworkParameters(true, true); }, {M2, M2, OK, M2, NA, M2, M2}},
      {"RestartBoxTcp", 0x84, Via::Tcp, kDmx, kConnectMs + W, [] { return Restart(false); },
       {F, F, OK, F, F, NA, F}},
      {"RestartBoxUdp", 0x84, Via::Udp, kDmxUdpOnly, W, [] { return Restart(true); },
       {F, F, OK, F, NA, F, F}},

      // TCP parameter commands: reads wait for their reply, writes for none.
      {"ReadDMXParameters", 0x41, Via::Tcp, kDmx, kConnectMs + W,
       [] {
         return OverTcp(kDmx, [](int s) {
           uint8_t protocol, in, out;
           return ReadDMXParameters(s, protocol, in, out, kCount);
         });
       },
       {M2, M2, M2, M2, M2, NA, M2}},
      {"WriteDMXParameters", 0x40, Via::Tcp, kDmx, kConnectMs,
       [] { return OverTcp(kDmx, [](int s) { return WriteDMXParameters(s, 1, 2, 3); }); },
       {OK, OK, OK, OK, OK, NA, OK}},
      {"ReadIOArtNetParameters", 0x41, Via::Tcp, kArtNetRack, kConnectMs + W,
       [] {
         return OverTcp(kArtNetRack, [](int s) {
           int base, in, out;
           return ReadIOArtNetParameters(s, base, in, out, kCount);
         });
       },
       {M2, M2, M2, M2, M2, NA, M2}},
      {"WriteIOArtNetParameters", 0x40, Via::Tcp, kArtNetRack, kConnectMs,
       [] {
         return OverTcp(kArtNetRack, [](int s) { return WriteIOArtNetParameters(s, 300, 2, 3); });
       },
       {OK, OK, OK, OK, OK, NA, OK}},
      {"ReadIOCPUParameters", 0x21, Via::Tcp, kRack, kConnectMs + W,
       [] {
         return OverTcp(kRack, [](int s) {
           bool udp;
           uint32_t address;
           uint16_t port;
           return ReadIOCPUParameters(s, udp, address, port, kCount);
         });
       },
       {M2, M2, M2, M2, M2, NA, M2}},
      {"WriteIOCPUParameters", 0x20, Via::Tcp, kRack, kConnectMs,
       [] {
         return OverTcp(kRack,
                        [](int s) { return WriteIOCPUParameters(s, true, Box(1), 5000); });
       },
       {OK, OK, OK, OK, OK, NA, OK}},
      {"ReadIOSlotParameters", 0x31, Via::Tcp, kRack, kConnectMs + W,
       [] {
         return OverTcp(kRack, [](int s) {
           int timeoutMs;
           return ReadIOSlotParameters(s, 1, timeoutMs, kCount);
         });
       },
       {M2, M2, M2, M2, M2, NA, M2}},
      {"WriteIOSlotParameters", 0x30, Via::Tcp, kRack, kConnectMs,
       [] { return OverTcp(kRack, [](int s) { return WriteIOSlotParameters(s, 1, 1230); }); },
       {OK, OK, OK, OK, OK, NA, OK}},
      {"ReadSerialMasterParameters", 0xA0, Via::Tcp, kSerial, kConnectMs + W,
       [] {
         return OverTcp(kSerial, [](int s) {
           SerialMasterParameters p;
           return ReadSerialMasterParameters(s, p, kCount);
         });
       },
       {M2, M2, M2, M2, M2, NA, M2}},
      {"WriteSerialMasterParameters", 0xA4, Via::Tcp, kSerial, kConnectMs,
       [] {
         return OverTcp(kSerial, [](int s) {
           return WriteSerialMasterParameters(s, SerialMasterParameters{});
         });
       },
       {OK, OK, OK, OK, OK, NA, OK}},
      {"ReadSerialPortParameters", 0xA2, Via::Tcp, kSerial, kConnectMs + W,
       [] {
         return OverTcp(kSerial, [](int s) {
           SerialPortParameters p;
           return ReadSerialPortParameters(s, 2, p, kCount);
         });
       },
       {M2, M2, M2, M2, M2, NA, M2}},
      {"WriteSerialPortParameters", 0xA5, Via::Tcp, kSerial, kConnectMs,
       [] {
         return OverTcp(kSerial, [](int s) {
           return WriteSerialPortParameters(s, 2, SerialPortParameters{});
         });
       },
       {OK, OK, OK, OK, OK, NA, OK}},

      // UDP parameter commands: the configuration functions make two
      // exchanges, a failure of the second gives -3.
      {"ReadTimecodeParametersConfig", '1', Via::Udp, kTimecode, 2 * W,
       [] {
         return OverUdp([](int s) {
           UDPMIDIParameters p;
           return ReadTimecodeParameters(s, p, kTimecode, kReplyTime, true);
         });
       },
       {M2, M2, M2, M2, NA, M2, M2}},
      {"ReadTimecodeParametersName", 'I', Via::Udp, kTimecode, 2 * W,
       [] {
         return OverUdp([](int s) {
           UDPMIDIParameters p;
           return ReadTimecodeParameters(s, p, kTimecode, kReplyTime, true);
         });
       },
       {M3, M3, M3, M3, NA, M3, M3}},
      {"ReadMIDIParametersConfig", '1', Via::Udp, kMidi, 2 * W,
       [] {
         return OverUdp([](int s) {
           UDPMIDIParameters p;
           return ReadMIDIParameters(s, p, kMidi, kReplyTime, true);
         });
       },
       {M2, M2, M2, M2, NA, M2, M2}},
      {"ReadMIDIParametersName", 'I', Via::Udp, kMidi, 2 * W,
       [] {
         return OverUdp([](int s) {
           UDPMIDIParameters p;
           return ReadMIDIParameters(s, p, kMidi, kReplyTime, true);
         });
       },
       {M3, M3, M3, M3, NA, M3, M3}},
      {"WriteTimecodeParametersConfig", '0', Via::Udp, kTimecode, 2 * W,
       [] {
         return OverUdp([](int s) {
           return WriteTimecodeParameters(s, MidiRecord(), kTimecode, kReplyTime, true);
         });
       },
       {M2, M2, OK, M2, NA, M2, M2}},
      {"WriteTimecodeParametersName", 'H', Via::Udp, kTimecode, 2 * W,
       [] {
         return OverUdp([](int s) {
           return WriteTimecodeParameters(s, MidiRecord(), kTimecode, kReplyTime, true);
         });
       },
       {M3, M3, OK, M3, NA, M3, M3}},
      {"WriteMIDIParametersConfig", '0', Via::Udp, kMidi, 2 * W,
       [] {
         return OverUdp(
             [](int s) { return WriteMIDIParameters(s, MidiRecord(), kMidi, kReplyTime, true); });
       },
       {M2, M2, OK, M2, NA, M2, M2}},
      {"WriteMIDIParametersName", 'H', Via::Udp, kMidi, 2 * W,
       [] {
         return OverUdp(
             [](int s) { return WriteMIDIParameters(s, MidiRecord(), kMidi, kReplyTime, true); });
       },
       {M3, M3, OK, M3, NA, M3, M3}},
      {"ReadRTPMIDIParameters", 'V', Via::Udp, kIzor, W,
       [] {
         return OverUdp([](int s) {
           RTPMIDIParameters p;
           return ReadRTPMIDIParameters(s, 1, p, kIzor, kReplyTime);
         });
       },
       {M2, M2, M2, M2, NA, M2, M2}},
      {"WriteRTPMIDIParameters", 'U', Via::Udp, kIzor, W,
       [] {
         return OverUdp([](int s) {
           RTPMIDIParameters p;
           p.remoteAddress = Box(1);
           p.remotePort = 5004;
           std::snprintf(p.sessionName, sizeof p.sessionName, "Session");
           return WriteRTPMIDIParameters(s, 1, p, kIzor, kReplyTime);
         });
       },
       {M2, M2, OK, M2, NA, M2, M2}},
      {"ReadUMPParameters", 'V', Via::Udp, kUmp, W,
       [] {
         return OverUdp([](int s) {
           UMPParameters p;
           return ReadUMPParameters(s, 0, p, kUmp, kReplyTime);
         });
       },
       {M2, M2, M2, M2, NA, M2, M2}},
      {"WriteUMPParameters", 'U', Via::Udp, kUmp, W,
       [] {
         return OverUdp([](int s) {
           UMPParameters p;
           std::snprintf(p.endpointName, sizeof p.endpointName, "Endpoint");
           return WriteUMPParameters(s, 0, p, kUmp, kReplyTime);
         });
       },
       {M2, M2, OK, M2, NA, M2, M2}},

      // Monitor reads on a connection of their own.
      {"ReadDMXMonitorBlockOut", 0x3C, Via::Tcp, kDmx, kConnectMs + W,
       [] {
         return OverTcp(kDmx, [](int s) {
           uint8_t levels[16];
           return ReadDMXMonitorBlock(s, true, 3, levels, kCount);
         });
       },
       {M2, M2, M2, M2, M2, NA, M2}},
      {"ReadDMXMonitorBlockIn", 0x35, Via::Tcp, kDmx, kConnectMs + W,
       [] {
         return OverTcp(kDmx, [](int s) {
           uint8_t levels[16];
           return ReadDMXMonitorBlock(s, false, 3, levels, kCount);
         });
       },
       {M2, M2, M2, M2, M2, NA, M2}},
      // Replies that do not match are dropped and the wait goes on; a reply
      // shorter than 10 bytes is dropped too.  Stray bytes that come in the
      // same receive as the reply are skipped; a closed connection fails the
      // read at once.
      {"ReadIOSlotValues", 0x33, Via::Tcp, kRack, kConnectMs + kSlotAttempts * 50,
       [] {
         return OverTcp(kRack, [](int s) {
           uint8_t values[8];
           return ReadIOSlotValues(s, 1, values, kSlotAttempts, kSlotPauseMs);
         });
       },
       {M2, M2, M2, M2, M2, NA, OK}},

      // The boot-loader link, on a boot loader that answers over one transport.
      {"BootDiscoverUdp", kBootDiscoverCode, Via::Udp, kBoot, kBootDiscoverMs,
       [] { return RunBoot(Via::Udp, BootStep::Discover); }, {F, F, F, F, NA, F, F}},
      {"BootDiscoverTcp", kBootDiscoverCode, Via::Tcp, kBoot, kBootDiscoverMs,
       [] { return RunBoot(Via::Tcp, BootStep::Discover); }, {F, F, OK, F, F, NA, F}},
      {"BootAnnounceLengthUdp", kBootLengthCode, Via::Udp, kBoot, kBootAnnounceMs,
       [] { return RunBoot(Via::Udp, BootStep::Announce); }, {F, F, OK, F, NA, F, F}},
      {"BootAnnounceLengthTcp", kBootLengthCode, Via::Tcp, kBoot, kBootAnnounceMs,
       [] { return RunBoot(Via::Tcp, BootStep::Announce); }, {F, F, OK, F, F, NA, F}},
      {"BootWriteBlockUdp", kBootBlockCode, Via::Udp, kBoot, kBootBlockMs,
       [] { return RunBoot(Via::Udp, BootStep::Block); }, {F, F, OK, F, NA, F, F}},
      {"BootWriteBlockTcp", kBootBlockCode, Via::Tcp, kBoot, kBootBlockMs,
       [] { return RunBoot(Via::Tcp, BootStep::Block); }, {F, F, OK, F, F, NA, F}},
      {"BootStartFirmwareUdp", kBootStartCode, Via::Udp, kBoot, kBootBlockMs + kStartPauseMs,
       [] { return RunBoot(Via::Udp, BootStep::Start); }, {OK, OK, OK, OK, NA, OK, OK}},
      {"BootStartFirmwareTcp", kBootStartCode, Via::Tcp, kBoot, kBootBlockMs + kStartPauseMs,
       [] { return RunBoot(Via::Tcp, BootStep::Start); }, {OK, OK, OK, OK, OK, NA, OK}},
  };
  // clang-format on
  return commands;
}

struct Row {
  const Command* command;
  Fault fault;
};

std::vector<Row> Rows() {
  std::vector<Row> rows;
  for (const Command& c : Commands()) {
    for (int f = 0; f < kFaults; ++f) {
      if (c.expected[f] != Outcome::NA) rows.push_back({&c, static_cast<Fault>(f)});
    }
  }
  return rows;
}

std::string RowName(const ::testing::TestParamInfo<Row>& info) {
  return std::string(info.param.command->name) + "_" + kFaultNames[info.param.fault];
}
void PrintTo(const Row& row, std::ostream* os) {
  *os << row.command->name << " with fault " << kFaultNames[row.fault];
}

int OpenDescriptors() {
  DIR* dir = opendir("/proc/self/fd");
  if (!dir) return -1;
  int n = 0;
  while (const dirent* e = readdir(dir)) {
    if (e->d_name[0] != '.') ++n;
  }
  closedir(dir);
  return n;
}

// Another program holding the local command port makes a UDP exchange fail
// at once; give it a moment to let go.
bool CommandPortFree(int waitMs) {
  for (int waited = 0;; waited += 50) {
    int s = -1;
    if (OpenUdp(s, kCommandPort, false)) {
      CloseSocket(s);
      return true;
    }
    if (waited >= waitMs) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

long long MsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// --- The fixture -------------------------------------------------------------

class FaultMatrix : public ::testing::TestWithParam<Row> {
 protected:
  static void SetUpTestSuite() {
    BoxTableCreate();
    emulator_ = std::make_unique<sim::Emulator>();
    sim::BoxState udpOnly = sim::MakeBox(kDmxUdpOnly, 1);
    udpOnly.tcp = false;
    const sim::BoxState boxes[] = {sim::MakeBox(kDmx, 1),        udpOnly,
                                   sim::MakeBox(kArtNetRack, 7), sim::MakeBox(kRack, 5),
                                   sim::MakeBox(kSerial, 3),     sim::MakeBox(kTimecode, 4),
                                   sim::MakeBox(kMidi, 2),       sim::MakeBox(kIzor, 20),
                                   sim::MakeBox(kUmp, 23)};
    for (const auto& b : boxes) ASSERT_TRUE(emulator_->AddBox(b));
    ASSERT_TRUE(emulator_->Start());
    WarmUpOtherSender();
  }

  static void TearDownTestSuite() {
    emulator_.reset();
    BoxTableDestroy();
  }

  // The emulator opens the socket of its "other sender" on first use; open it
  // now so that it does not count as a socket a row left open.
  static void WarmUpOtherSender() {
    emulator_->SetFault(kMidi, 'I', {FaultKind::OtherSender, 0});
    int s = -1;
    ASSERT_TRUE(OpenUdp(s, 0, false));
    uint8_t frame[5];
    PackUdpFrame(frame, sizeof frame, 'I', nullptr, 0);
    SendUdp(s, kMidi, kUdpPort5004, frame, sizeof frame);
    EXPECT_TRUE(WaitReadable(s, 1000));
    CloseSocket(s);
    emulator_->ClearFaults(kMidi);
  }

  // A boot loader that answers only over `via`.
  static void BootLoaderOver(Via via) {
    sim::BootLoaderConfig config;
    config.address = kBoot;
    config.port = kBootPort;
    config.udp = via == Via::Udp;
    config.tcp = via == Via::Tcp;
    ASSERT_TRUE(emulator_->AddBootLoader(config));
  }

  // Waits until the emulator has closed its side of the row's connections.
  static int DescriptorsSettledAt(int expected) {
    int n = OpenDescriptors();
    for (int i = 0; i < 200 && n != expected; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      n = OpenDescriptors();
    }
    return n;
  }

  static std::unique_ptr<sim::Emulator> emulator_;
};

std::unique_ptr<sim::Emulator> FaultMatrix::emulator_;

TEST_P(FaultMatrix, ResultWithinGuardAndNoSocketLeft) {
  const Command& c = *GetParam().command;
  const Fault fault = GetParam().fault;
  const Outcome expected = c.expected[fault];
  SCOPED_TRACE(std::string(c.name) + " with fault " + kFaultNames[fault]);

  if (c.via == Via::Udp || c.box == kBoot) {
    ASSERT_TRUE(CommandPortFree(10000)) << "local UDP port 61166 is held by another program";
  }
  if (c.box == kBoot) BootLoaderOver(c.via);
  int before = 0;
  Outcome outcome{};
  long long elapsed = 0;
  auto runOnce = [&] {
    emulator_->ClearFaults(c.box);
    emulator_->SetFault(c.box, c.code, EmulatorFault(fault, c.via));
    before = DescriptorsSettledAt(OpenDescriptors());

    const auto start = Clock::now();
    outcome = c.run();
    elapsed = MsSince(start);

    // A late reply or the reply after a stray datagram must not reach the next
    // row's socket on the command port.
    const long long quiet = LastSendMs(fault) + 250 - MsSince(start);
    if (c.via == Via::Udp && quiet > 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(quiet));
    emulator_->ClearFaults(c.box);
  };
  runOnce();
  // A wait counts its 1 ms steps; on a machine busy enough to stretch them past
  // the delay, the delayed reply arrives within the wait and the row shows
  // nothing.  Such a row runs again, a few times at most.
  const Outcome wanted = fault == c.knownFault ? c.knownOutcome : expected;
  for (int again = 0; fault == kDelayed && elapsed >= kDelayMs && outcome != wanted; ++again) {
    if (again == 3) {
      ADD_FAILURE() << "the machine is too busy: every wait outlasted the delay of " << kDelayMs
                    << " ms";
      break;
    }
    std::cerr << c.name << " with a delayed reply: the wait lasted " << elapsed
              << " ms, past the delay of " << kDelayMs << " ms; running the row again\n";
    DescriptorsSettledAt(before);
    runOnce();
  }

  const int guard = c.budgetMs * 3 + 500;
  EXPECT_LE(elapsed, guard) << "hang guard";
  EXPECT_EQ(DescriptorsSettledAt(before), before) << "descriptors open before and after";
  RecordProperty("outcome", OutcomeName(outcome));
  RecordProperty("ms", static_cast<int>(elapsed));
  if (fault == c.knownFault) {
    EXPECT_EQ(outcome, c.knownOutcome)
        << "known fault (" << c.knownWhy << ") no longer as it was: the right outcome is "
        << OutcomeName(expected) << "; if that is what came, mend the row";
    return;
  }
  EXPECT_EQ(outcome, expected) << "after " << elapsed << " ms";
}

INSTANTIATE_TEST_SUITE_P(Protocol, FaultMatrix, ::testing::ValuesIn(Rows()), RowName);

}  // namespace
