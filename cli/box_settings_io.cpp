/*
 * Reads and writes a box's settings one group at a time, each over its own TCP connection to the
 * box's command port or a UDP socket on the local command port. The helpers turn a command's
 * integer result into "" on success or the group's error text. ReadBoxSettings and
 * WriteBoxSettings walk the groups in a fixed order and stop at the first failure, setting
 * `failure` to "group: text". Every UDP exchange holds UdpPortLock for its socket's whole life, so
 * UDP work is serialised across threads while TCP groups are not.
 */
#include "cli/box_settings_io.h"

#include <mutex>

#include "protocol/parameter_rules.h"
#include "protocol/results.h"
#include "protocol/tcp_commands.h"
#include "protocol/transport.h"
#include "protocol/udp_commands.h"

namespace ostrix::cli {

std::mutex& UdpPortLock() {
  // A function-local static is constructed once on first use, thread-safely, so every caller gets
  // the same mutex whatever the order of static initialisation.
  static std::mutex lock;
  return lock;
}

namespace {

const char* const kConnectFailed = "Can not connect to the Ostrix";
const char* const kNoUdpSocket = "Can not create communication socket with the Ostrix";

// One command on a TCP connection of its own, as an editor does it.
// `command` returns the command's result; 0 is success.
std::string OverTcp(const BoxRecord& box, unsigned replyTime,
                    const std::function<int(int socket)>& command, const char* failed) {
  int handle = -1;
  // On a failed connect the command is never run, and the fixed connect text is returned instead
  // of `failed`.
  if (!ConnectTcp(handle, kCommandPort, box.probedAddress, replyTime)) return kConnectFailed;
  Socket socket(handle);
  const int result = command(socket.get());
  // The socket is closed before the result is examined, so each group's connection ends even when
  // the command failed.
  socket.close();
  return result == kOk ? "" : failed;
}

std::string OverUdp(const std::function<int(int socket)>& command, const char* failed) {
  // The lock is taken before the socket opens and held until it closes, so threads take turns on
  // the single local command port.
  std::lock_guard<std::mutex> lock(UdpPortLock());
  int handle = -1;
  // When the socket cannot be opened the command is not run and the socket-creation text is
  // returned.
  if (!OpenUdp(handle, kCommandPort, false)) return kNoUdpSocket;
  Socket socket(handle);
  const int result = command(socket.get());
  socket.close();  // before the lock goes
  return result == kOk ? "" : failed;
}

// The RUD-AZER Izor editor's check before a port is read: the box's firmware
// must speak the port exchange.
std::string CheckRtpFirmware(uint32_t address, unsigned replyTime) {
  // The probe's boolean answer is mapped onto the command result codes so OverUdp can treat it
  // like any other command; a false probe yields the obsolete-firmware text.
  return OverUdp(
      [&](int socket) { return ProbeRtpFirmware(socket, address, replyTime) ? kOk : kNoAnswer; },
      kObsoleteRtpFirmwareText);
}

}  // namespace

bool ReadBoxSettings(const BoxRecord& box, unsigned replyTime, BoxSettings& s,
                     std::vector<std::string>& warnings, std::string& failure) {
  // The settings are reset first, so nothing from an earlier read survives; after a failure `s`
  // keeps only the groups read before it.
  s = BoxSettings{};
  // The layout, chosen from the type and port count, decides which groups exist and how many
  // slots, ports and endpoints are read.
  const SettingsLayout layout = LayoutOfType(box.appType, box.portCount);
  // The TCP read commands take the reply time as an int; the UDP commands below take the unsigned
  // value unchanged.
  const int timeout = static_cast<int>(replyTime);
  const uint32_t address = box.probedAddress;
  // Sets `failure` to "group: text" and returns false, so each group can end the read in one
  // statement.
  auto fail = [&failure](const std::string& where, const std::string& text) {
    failure = where + ": " + text;
    return false;
  };
  std::string error;

  if (layout.dmx) {
    uint8_t protocol = 0, in = 0, out = 0;
    error = OverTcp(
        box, replyTime,
        [&](int socket) { return ReadDMXParameters(socket, protocol, in, out, timeout); },
        "An error occured while reading DMX parameters from the Ostrix");
    if (!error.empty()) return fail("dmx", error);
    s.dmx = DmxSettingsOfReply(protocol, in, out);
  }
  if (layout.ioCpu) {
    bool udp = false;
    uint32_t destination = 0;
    uint16_t port = 0;
    error = OverTcp(
        box, replyTime,
        [&](int socket) { return ReadIOCPUParameters(socket, udp, destination, port, timeout); },
        "An error occured while reading I/O CPU parameters from the Ostrix");
    if (!error.empty()) return fail("readback", error);
    s.ioCpu = IoCpuSettingsOfReply(udp, destination, port);
  }
  if (layout.ioArtNet) {
    int base = 0, in = 0, out = 0;
    error = OverTcp(
        box, replyTime,
        [&](int socket) { return ReadIOArtNetParameters(socket, base, in, out, timeout); },
        "An error occured while reading DMX parameters from the Ostrix");
    if (!error.empty()) return fail("artnet", error);
    s.ioArtNet = IoArtNetSettingsOfReply(base, in, out);
  }
  // Each slot, port and endpoint below gets its own connection or socket; with three slots the box
  // is connected to three times, and a failure at slot 1 leaves one entry in s.ioSlots.
  for (int slot = 0; slot < layout.ioSlots; ++slot) {
    int timeoutMs = 0;
    error = OverTcp(
        box, replyTime,
        [&](int socket) { return ReadIOSlotParameters(socket, slot, timeoutMs, timeout); },
        "An error occured while reading I/O slot parameters from the Ostrix");
    if (!error.empty()) return fail(SlotWhere(slot), error);
    s.ioSlots.push_back(IoSlotSettingsOfReply(slot, timeoutMs));
  }
  if (layout.serialDevice) {
    SerialMasterParameters p;
    error = OverTcp(
        box, replyTime, [&](int socket) { return ReadSerialMasterParameters(socket, p, timeout); },
        "An error occured while reading Serial CPU parameters from the Ostrix");
    if (!error.empty()) return fail("serial", error);
    s.serialDevice = SerialDeviceSettingsOfRecord(p);
  }
  for (int port = 0; port < layout.serialPorts; ++port) {
    SerialPortParameters p;
    error = OverTcp(
        box, replyTime,
        [&](int socket) { return ReadSerialPortParameters(socket, port, p, timeout); },
        "No answer or corrupted answer received from Ostrix");
    if (!error.empty()) return fail(SerialPortWhere(port), error);
    // Warnings are appended and never cleared, so a caller's earlier entries stay; each unknown
    // field in the reply adds one line prefixed with the port's location.
    SerialPortReadWarnings w;
    s.serialPorts.push_back(SerialPortSettingsOfRecord(port, p, w));
    const std::string where = SerialPortWhere(port) + ": ";
    if (w.dataBits) warnings.push_back(where + kUnknownDataBitsText);
    if (w.stopBits) warnings.push_back(where + kUnknownStopBitsText);
    if (w.parity) warnings.push_back(where + kUnknownParityText);
  }
  if (layout.midiDevice) {
    // The layout's MIDI kind picks between the timecode read and the plain MIDI read, and also
    // picks the failure text.
    const bool timecode = layout.midiKind == MidiDeviceKind::Timecode;
    UDPMIDIParameters p;
    error = OverUdp(
        [&](int socket) {
          return timecode ? ReadTimecodeParameters(socket, p, address, replyTime, true)
                          : ReadMIDIParameters(socket, p, address, replyTime, true);
        },
        timecode ? "No answer or corrupted answer received from the Ostrix"
                 : "An error occured while retrieving MIDI parameters");
    if (!error.empty()) return fail("midi", error);
    // The port correction runs only for timecode devices and only after a successful read; when it
    // changed anything the caller is warned, and the corrected values are what go into the
    // settings.
    if (timecode && CorrectTimecodeProfilePorts(p)) {
      warnings.push_back(std::string("midi: ") + kTimecodePortsCorrectedText);
    }
    s.midiDevice = MidiDeviceSettingsOfRecord(layout.midiKind, p);
  }
  // The firmware check runs once, before the first port, and its failure is reported against port
  // 0.
  if (layout.rtpPorts > 0) {
    error = CheckRtpFirmware(address, replyTime);
    if (!error.empty()) return fail(RtpPortWhere(0), error);
  }
  for (int port = 0; port < layout.rtpPorts; ++port) {
    RTPMIDIParameters p;
    error = OverUdp(
        [&](int socket) { return ReadRTPMIDIParameters(socket, port, p, address, replyTime); },
        "An error occured while retrieving RUD-AZER Izor parameters.");
    if (!error.empty()) return fail(RtpPortWhere(port), error);
    s.rtpPorts.push_back(RtpPortSettingsOfRecord(port, p));
  }
  for (int endpoint = 0; endpoint < layout.umpEndpoints; ++endpoint) {
    UMPParameters p;
    error = OverUdp(
        [&](int socket) { return ReadUMPParameters(socket, endpoint, p, address, replyTime); },
        "An error occured while retrieving LX60 parameters.");
    if (!error.empty()) return fail(UmpEndpointWhere(endpoint), error);
    s.umpEndpoints.push_back(UmpEndpointSettingsOfRecord(endpoint, p));
  }
  return true;
}

namespace {

// An editor's upload over TCP: connect, write, then pause for the reply
// time, close and pause again.  The DMX and Art-Net editors close at once
// after a failed write (`pauseOnFailure` false).
std::string UploadOverTcp(const BoxRecord& box, unsigned replyTime,
                          const std::function<int(int socket)>& write, const char* failed,
                          bool pauseOnFailure = true) {
  // Each successful TCP group costs two reply-time pauses: with a 500 ms reply time, a write takes
  // at least a second beyond the connect and the command.
  int handle = -1;
  if (!ConnectTcp(handle, kCommandPort, box.probedAddress, replyTime)) return kConnectFailed;
  Socket socket(handle);
  const int result = write(socket.get());
  // Without pauseOnFailure, a failed write returns at once, skipping both pauses and the explicit
  // close.
  if (result != kOk && !pauseOnFailure) return failed;
  SleepMs(replyTime);
  socket.close();
  SleepMs(replyTime);
  return result == kOk ? "" : failed;
}

}  // namespace

bool WriteBoxSettings(const BoxRecord& box, unsigned replyTime, const BoxSettings& s,
                      std::vector<std::string>& written, std::string& failure,
                      const std::function<void(int, int)>& step, bool* readFailed) {
  // The flag is cleared first, so after any return it is set only when the firmware check failed.
  if (readFailed) *readFailed = false;
  // The firmware check comes before any group, so a box that fails it gets no write at all, not
  // even to the groups written ahead of the ports.
  if (!s.rtpPorts.empty()) {
    const std::string error = CheckRtpFirmware(box.probedAddress, replyTime);
    if (!error.empty()) {
      failure = RtpPortWhere(s.rtpPorts.front().port) + ": " + error;
      if (readFailed) *readFailed = true;
      return false;
    }
  }
  // Here the layout is used only for the MIDI kind, which comes from the box's type, not from the
  // settings.
  const SettingsLayout layout = LayoutOfType(box.appType, box.portCount);
  const uint32_t address = box.probedAddress;
  // Each optional group counts one and each list counts its size: DMX present, two serial ports
  // and one entry in rtpPorts give a total of 4.
  const int total = (s.dmx ? 1 : 0) + (s.ioCpu ? 1 : 0) + (s.ioArtNet ? 1 : 0) +
                    static_cast<int>(s.ioSlots.size()) + (s.serialDevice ? 1 : 0) +
                    static_cast<int>(s.serialPorts.size()) + (s.midiDevice ? 1 : 0) +
                    static_cast<int>(s.rtpPorts.size()) + static_cast<int>(s.umpEndpoints.size());
  int done = 0;
  // Runs one group's write; false (with `failure`) when it failed.
  auto group = [&](const std::string& where, const std::function<std::string()>& write) {
    if (step) step(done, total);
    const std::string error = write();
    ++done;
    if (!error.empty()) {
      failure = where + ": " + error;
      return false;
    }
    written.push_back(where);
    return true;
  };

  // Groups are written in this order: DMX, readback, Art-Net, slots, serial device, serial ports,
  // MIDI, then the UDP ports and endpoints. The first failure returns false, and later groups are
  // not tried.
  if (s.dmx && !group("dmx", [&] {
        const DmxWrite w = DmxWriteOf(*s.dmx);
        return UploadOverTcp(
            box, replyTime,
            [&](int socket) {
              return WriteDMXParameters(socket, w.protocol, w.universeIn, w.universeOut);
            },
            "An error occured while uploading parameters into the Ostrix", false);
      })) {
    return false;
  }
  if (s.ioCpu && !group("readback", [&] {
        const IoCpuWrite w = IoCpuWriteOf(*s.ioCpu);
        return UploadOverTcp(
            box, replyTime,
            [&](int socket) {
              return WriteIOCPUParameters(socket, w.udpReadback, w.destination, w.port);
            },
            "An error occured while uploading I/O CPU parameters");
      })) {
    return false;
  }
  if (s.ioArtNet && !group("artnet", [&] {
        const IoArtNetWrite w = IoArtNetWriteOf(*s.ioArtNet);
        return UploadOverTcp(
            box, replyTime,
            [&](int socket) {
              return WriteIOArtNetParameters(socket, w.baseChannel, w.universeIn, w.universeOut);
            },
            "An error occured while uploading parameters into the Ostrix", false);
      })) {
    return false;
  }
  for (const IoSlotSettings& slot : s.ioSlots) {
    if (!group(SlotWhere(slot.slot), [&] {
          return UploadOverTcp(
              box, replyTime,
              [&](int socket) {
                return WriteIOSlotParameters(socket, slot.slot, SlotTimeoutOf(slot));
              },
              "An error occured while uploading I/O slot parameters");
        })) {
      return false;
    }
  }
  if (s.serialDevice && !group("serial", [&] {
        const SerialMasterParameters p = SerialMasterRecordOf(*s.serialDevice);
        return UploadOverTcp(
            box, replyTime, [&](int socket) { return WriteSerialMasterParameters(socket, p); },
            "An error occured while uploading Serial CPU parameters");
      })) {
    return false;
  }
  for (const SerialPortSettings& port : s.serialPorts) {
    if (!group(SerialPortWhere(port.port), [&] {
          const SerialPortParameters p = SerialPortRecordOf(port);
          return UploadOverTcp(
              box, replyTime,
              [&](int socket) { return WriteSerialPortParameters(socket, port.port, p); },
              "An error occured while uploading serial port parameters");
        })) {
      return false;
    }
  }
  if (s.midiDevice && !group("midi", [&] {
        const bool timecode = layout.midiKind == MidiDeviceKind::Timecode;
        const UDPMIDIParameters p = MidiDeviceRecordOf(layout.midiKind, *s.midiDevice);
        return OverUdp(
            [&](int socket) {
              return timecode ? WriteTimecodeParameters(socket, p, address, replyTime, true)
                              : WriteMIDIParameters(socket, p, address, replyTime, true);
            },
            timecode ? "An error occured while uploading LX40 parameters."
                     : "An error occured while uploading MIDI parameters.");
      })) {
    return false;
  }
  for (const RtpPortSettings& port : s.rtpPorts) {
    if (!group(RtpPortWhere(port.port), [&] {
          const RTPMIDIParameters p = RtpPortRecordOf(port);
          return OverUdp(
              [&](int socket) {
                return WriteRTPMIDIParameters(socket, port.port, p, address, replyTime);
              },
              "An error occured while uploading RUD-AZER Izor parameters.");
        })) {
      return false;
    }
  }
  for (const UmpEndpointSettings& endpoint : s.umpEndpoints) {
    if (!group(UmpEndpointWhere(endpoint.endpoint), [&] {
          const UMPParameters p = UmpEndpointRecordOf(endpoint);
          return OverUdp(
              [&](int socket) {
                return WriteUMPParameters(socket, endpoint.endpoint, p, address, replyTime);
              },
              "An error occured while uploading UMP parameters.");
        })) {
      return false;
    }
  }
  return true;
}

}  // namespace ostrix::cli
