// An emulated family of boxes on loopback addresses, for tests and for
// trying the program without hardware.  Every box answers the TCP command
// channel on port 61166 and UDP datagrams on port 5004 and 3991 + 4 * N of
// its own address 127.0.0.N, from per-box state.  One background thread
// serves all sockets.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ostrix::sim {

enum class Transport { Tcp, Udp };

// One request as it arrived.
struct Request {
  Transport transport = Transport::Tcp;
  uint32_t box = 0;        // address it was sent to (host order)
  uint16_t localPort = 0;  // port it was sent to
  uint32_t from = 0;       // sender address (host order)
  uint16_t fromPort = 0;
  // Exact bytes: one datagram, or one TCP receive.  A TCP receive that holds
  // several requests of fixed length (writes sent back to back) is recorded
  // as those requests, one each; a boot-loader block in pieces as one.
  std::vector<uint8_t> bytes;
};

enum class FaultKind {
  None,
  NoAnswer,         // the request is recorded and never answered
  WrongCode,        // the reply's code byte is changed (code ^ 0x80)
  Truncated,        // only the first `value` bytes of the reply are sent
  Delay,            // the reply goes `value` ms late
  CloseConnection,  // TCP: the connection is closed instead of an answer
  OtherSender,      // UDP: the reply comes from another loopback address
  StrayFirst,       // a stray TCP chunk or UDP datagram goes before the reply
};

struct Fault {
  FaultKind kind = FaultKind::None;
  int value = 0;
};

struct SerialMaster {
  uint8_t profile = 0;
  uint8_t target[4] = {};
  uint16_t targetPort = 0;
  uint8_t further[2] = {};
  uint8_t redundant[4] = {};
  bool longForm = true;  // answer 14 bytes (true) or the 10-byte short form
};

struct SerialPort {
  uint8_t physicalLayer = 0;
  uint16_t baudDivisor = 24;
  uint8_t dataBits = 8;
  uint8_t parity = 0;
  uint8_t stopBits = 1;
  uint16_t interCharacterTime = 0;
};

struct RtpPort {
  uint32_t remoteAddress = 0;
  uint16_t remotePort = 0;
  std::string sessionName;
};

struct UmpEndpoint {
  uint8_t option = 0;
  std::string name;
};

// Everything a box answers from.  Writes change it; reads report it.
struct BoxState {
  uint32_t address = 0;   // 127.0.0.N it serves on
  bool tcp = true;        // serve the TCP command channel
  bool udp5004 = true;    // serve UDP port 5004
  bool udpLegacy = true;  // serve UDP port 3991 + 4 * N
  // An address where something takes the connection and nothing answers:
  // TCP is accepted, every request and datagram is recorded and dropped.
  bool silent = false;

  // Identity
  uint8_t mac[6] = {0x00, 0x50, 0xC2, 0x00, 0x00, 0x00};
  uint32_t ipAddress = 0, subnetMask = 0xFFFFFF00, gateway = 0;
  uint16_t tcpPort = 61166, tcpMirrorPort = 61167, udpPort = 5004;
  // Application information
  uint8_t appType = 1, fwMajor = 4, fwMinor = 2, appInfoExtra = 0;
  uint8_t modules[8][2] = {};
  std::string deviceName;       // types 20 and 23
  uint8_t portCount = 0;        // types 20 and 23
  bool shortAppInfo = false;    // types 20/23: answer 10 bytes (no count/name)
  uint8_t masterInfo[56] = {};  // type 13

  // TCP-configured parameters
  uint8_t dmxProtocol = 1, universeIn = 0, universeOut = 1;  // type 1
  uint16_t artnetBase = 1;                                   // types 7, 8
  uint8_t artnetIn = 0, artnetOut = 1;
  bool cpuUdpReadback = false;  // types 5, 6
  uint32_t cpuDestination = 0;
  uint16_t cpuDestinationPort = 0;
  uint16_t slotTimeout10ms[8] = {};  // slot parameters, units of 10 ms
  SerialMaster serialMaster;         // types 3, 19
  SerialPort serialPorts[4];

  // UDP-configured parameters (types 2, 4): the 24 bytes of the configuration
  // datagram after header and code ('2'/'0'), and the redundant address.
  uint8_t udpConfig[19] = {};  // bytes 5..23
  uint8_t redundantAddress[4] = {};
  bool reportRedundant = true;    // '2' reply of 28 (true) or 24 bytes
  std::string nodeName = "Node";  // 'J' / 'H'
  RtpPort rtpPorts[2];            // type 20
  UmpEndpoint umpEndpoints[2];    // type 23

  // Live values
  uint8_t dmxOut[512] = {}, dmxIn[512] = {};
  uint8_t slotValues[8][8] = {};
  bool animate = true;  // move DMX levels and slot values over time

  // Per command code (the code byte of the request) faults.
  std::map<uint8_t, Fault> faults;
  // Counts restarts and network writes.
  int restarts = 0;
  int networkWrites = 0;
};

struct BootLoaderConfig {
  uint32_t address = 0x7F0000FD;  // 127.0.0.253
  uint16_t port = 61170;
  bool udp = true;
  bool tcp = true;
  uint8_t versionMajor = 4, versionMinor = 1;
  uint8_t appType = 1, fwMajor = 4, fwMinor = 2, vendorId = 1;
  uint8_t mac[6] = {0x00, 0x50, 0xC2, 0x12, 0x34, 0x56};
  int recordLength = 14;        // bytes of the 0x05 record (code included) sent
  bool answerLength = true;     // answer the 0x20 length announcement
  int silentAtBlock = -1;       // block ordinal (0-based) never acknowledged
  int64_t silentAtOffset = -1;  // every copy of the block at this offset never acknowledged
  // Block ordinal (0-based, as silentAtBlock) whose acknowledgement is held
  // back until the acknowledgement of the next block received (the resend
  // of the same block, when the link resends) has gone; the block itself is
  // taken at once.
  int lateAckAtBlock = -1;
  // From the first copy of the block at this byte offset the boot loader is
  // busy for `busyMs` (a flash sector being erased): the acknowledgements of
  // every block received meanwhile go when that time is up.
  int64_t busyAtOffset = -1;
  int busyMs = 0;
  // Per command code faults, as for a box (SetFault on the boot loader's
  // address lands here too).
  std::map<uint8_t, Fault> faults;
};

struct BootLoaderState {
  uint32_t announcedLength = 0;
  bool lengthAnnounced = false;
  std::map<uint32_t, std::vector<uint8_t>> blocks;  // offset -> 256 bytes acknowledged
  bool started = false;                             // 0x08 received
  // 0x22 blocks received since the last 0x20, the silent one included; the
  // block whose ordinal this counts is the one `silentAtBlock` names.
  int blocksReceived = 0;
  // The image rebuilt from the acknowledged blocks, cut to the announced length.
  std::vector<uint8_t> Image() const;
};

// A box of the given type with state that makes sense for it (modules,
// names, port counts) on address 127.0.0.N.
BoxState MakeBox(uint32_t address, uint8_t appType);

// A silent box on `address` (see BoxState::silent), serving TCP and UDP 5004.
BoxState SilentBox(uint32_t address);

// Short label of an application type for the emulator's own printout.
std::string TypeLabel(uint8_t appType);

// "noanswer", "wrongcode", "truncate", "delay", "close", "othersender",
// "stray" (and "none"); the names the set file uses.
const char* FaultName(FaultKind kind);
// Parses "CODE:KIND[:VALUE]", e.g. "0x15:noanswer" or "19:delay:300".
bool ParseFault(const std::string& text, uint8_t& code, Fault& fault);

class Emulator {
 public:
  Emulator();
  ~Emulator();
  Emulator(const Emulator&) = delete;
  Emulator& operator=(const Emulator&) = delete;

  // Before or after Start(); false when a socket of the box could not be bound
  // or a box already serves that address (the box is then not added).
  // Sockets are bound at once; Stop() closes them and Start() binds again.
  bool AddBox(const BoxState& box);
  // Adds or replaces the boot loader; false when a socket could not be bound.
  bool AddBootLoader(const BootLoaderConfig& config);
  // Both idempotent.  Start() is false when some socket could not be bound
  // again after a Stop(); the boxes that could be bound are served anyway.
  bool Start();
  void Stop();

  // Thread-safe access to a box's state (nullptr-safe: false when unknown).
  // `fn` runs under the emulator's lock: it must not call the emulator.
  bool WithBox(uint32_t address, const std::function<void(BoxState&)>& fn);
  BoxState Box(uint32_t address);
  void SetFault(uint32_t address, uint8_t code, Fault fault);
  void ClearFaults(uint32_t address);

  BootLoaderState BootLoader();
  // Under the lock, as WithBox.  Changing address, port or transports here
  // does not rebind: use AddBootLoader for that.
  void WithBootLoader(const std::function<void(BootLoaderConfig&, BootLoaderState&)>& fn);

  // Every request since the last ClearRequests(), boot loader included.  A
  // boot-loader block that came over TCP in pieces is recorded once, whole.
  // Neither call consumes the log.
  std::vector<Request> Requests();
  // Requests received since the last call / clear, filtered by box address.
  std::vector<Request> RequestsTo(uint32_t address);
  void ClearRequests();
  // Blocks until `n` requests have been recorded (since the last clear) or
  // `ms` passed; true when they have.
  bool WaitForRequests(size_t n, int ms);

  // Human-readable description of what is served (for ostrix-sim).
  std::string Describe();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The demo set of ostrix-sim: one box of every type the program treats
// differently, on 127.0.0.100 upward, plus the boot loader.
std::vector<BoxState> DemoBoxes();

// Reads a set description (see ostrix-sim --help); false with `error` set.
bool LoadSetFile(const std::string& path, std::vector<BoxState>& boxes,
                 BootLoaderConfig& bootLoader, bool& withBootLoader, std::string& error);

}  // namespace ostrix::sim
