// Each parameter group's exchanges with a box, as its editor makes them:
// the check before (Prepare, for the RUD-AZER Izor ports' firmware), the read
// of one element (Read; ReadRecord for the editors that show a record as the
// box sent it), the write (Write), on TcpExchange/UdpExchange of
// protocol/net/box_exchange.h.  The socket side of the group table in
// protocol/model/parameter_groups.h; ReadGroup / WriteGroup
// (protocol/commands/box_settings_io.h) are the one way to them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "protocol/commands/tcp_commands.h"
#include "protocol/commands/udp_commands.h"
#include "protocol/model/parameter_groups.h"
#include "protocol/model/parameter_rules.h"
#include "protocol/model/parameters.h"
#include "protocol/net/box_exchange.h"
#include "protocol/wire/results.h"
#include "protocol/wire/window_text.h"

namespace ostrix {

// The box a group is read from or written to.
struct GroupLink {
  // The box's address, handed unchanged to TcpExchange or UdpExchange and, for the UDP groups, to
  // the read and write commands as well.
  uint32_t address = 0;
  // Given as is to the exchanges and the UDP commands; the TCP read commands get it through
  // Timeout instead.
  unsigned replyTime = 0;
  // Read only by the MIDI device group: Timecode selects the timecode commands and texts, and any
  // other kind, the default Midi included, takes the MIDI ones.
  MidiDeviceKind midiKind = MidiDeviceKind::Midi;
  // The TCP read commands take their timeout as an int; the writes here are given none.
  int Timeout() const { return static_cast<int>(replyTime); }
};

// The link to a box for its groups' exchanges.
inline GroupLink LinkTo(uint32_t address, unsigned replyTime, const SettingsLayout& layout) {
  // Only the MIDI kind is copied out of the layout, so the link holds plain values and does not
  // depend on the layout afterwards.
  return {address, replyTime, layout.midiKind};
}

// What a group without a check before its exchanges has.
struct NoGroupCheck {
  // Returns an Outcome built from empty braces; every group below inherits this except
  // RtpPortGroup, which defines its own Prepare.
  static Outcome Prepare(const GroupLink&) { return {}; }
};

// Declared only, so naming the exchanges of a group with no specialisation below fails to compile.
template <typename G>
struct GroupExchange;

template <>
struct GroupExchange<DmxGroup> : NoGroupCheck {
  using Settings = DmxGroup::Settings;
  // The element index is ignored and no warning is ever added.
  static Outcome Read(const GroupLink& box, int, Settings& s, std::vector<std::string>&) {
    uint8_t protocol = 0, in = 0, out = 0;
    // The lambda captures by reference, so the command writes straight into the three locals
    // above.
    const Outcome o = TcpExchange(
        box.address, box.replyTime,
        [&](int socket) { return ReadDMXParameters(socket, protocol, in, out, box.Timeout()); },
        OSTRIX_TEXT("An error occured while reading DMX parameters from the Ostrix"));
    // The conversion runs only on success, so a failed read leaves `s` as the caller passed it.
    if (o.Ok()) s = DmxSettingsOfReply(protocol, in, out);
    return o;
  }
  static Outcome Write(const GroupLink& box, const Settings& s) {
    // Settings become wire values before TcpExchange is called, so the lambda only sends them.
    const DmxWrite w = DmxWriteOf(s);
    // OnlyOnSuccess is passed here and in the I/O Art-Net write; the I/O CPU, I/O slot and both
    // serial writes pass Always.
    return TcpExchange(
        box.address, box.replyTime,
        [&](int socket) {
          return WriteDMXParameters(socket, w.protocol, w.universeIn, w.universeOut);
        },
        OSTRIX_TEXT("An error occured while uploading parameters into the Ostrix"),
        PauseAfterWrite::OnlyOnSuccess);
  }
};

template <>
struct GroupExchange<IoCpuGroup> : NoGroupCheck {
  using Settings = IoCpuGroup::Settings;
  // Same pattern as DMX: the index is ignored and `s` changes only after a successful read.
  static Outcome Read(const GroupLink& box, int, Settings& s, std::vector<std::string>&) {
    bool udp = false;
    uint32_t destination = 0;
    uint16_t port = 0;
    const Outcome o = TcpExchange(
        box.address, box.replyTime,
        [&](int socket) {
          return ReadIOCPUParameters(socket, udp, destination, port, box.Timeout());
        },
        OSTRIX_TEXT("An error occured while reading I/O CPU parameters from the Ostrix"));
    // The protocol flag, destination and port come back as separate values and are combined into
    // settings only here.
    if (o.Ok()) s = IoCpuSettingsOfReply(udp, destination, port);
    return o;
  }
  static Outcome Write(const GroupLink& box, const Settings& s) {
    const IoCpuWrite w = IoCpuWriteOf(s);
    return TcpExchange(
        box.address, box.replyTime,
        [&](int socket) {
          // The write struct's udpReadback field fills the command's bool argument.
          return WriteIOCPUParameters(socket, w.udpReadback, w.destination, w.port);
        },
        OSTRIX_TEXT("An error occured while uploading I/O CPU parameters"),
        PauseAfterWrite::Always);
  }
};

template <>
struct GroupExchange<IoArtNetGroup> : NoGroupCheck {
  using Settings = IoArtNetGroup::Settings;
  // The index is ignored; base channel and both universes come back as ints.
  static Outcome Read(const GroupLink& box, int, Settings& s, std::vector<std::string>&) {
    int base = 0, in = 0, out = 0;
    const Outcome o = TcpExchange(
        box.address, box.replyTime,
        [&](int socket) { return ReadIOArtNetParameters(socket, base, in, out, box.Timeout()); },
        OSTRIX_TEXT("An error occured while reading DMX parameters from the Ostrix"));
    if (o.Ok()) s = IoArtNetSettingsOfReply(base, in, out);
    return o;
  }
  static Outcome Write(const GroupLink& box, const Settings& s) {
    const IoArtNetWrite w = IoArtNetWriteOf(s);
    return TcpExchange(
        box.address, box.replyTime,
        [&](int socket) {
          return WriteIOArtNetParameters(socket, w.baseChannel, w.universeIn, w.universeOut);
        },
        OSTRIX_TEXT("An error occured while uploading parameters into the Ostrix"),
        PauseAfterWrite::OnlyOnSuccess);
  }
};

template <>
struct GroupExchange<IoSlotGroup> : NoGroupCheck {
  using Settings = IoSlotGroup::Settings;
  // Here the index is the slot: it is sent in the read and handed to the conversion, while Write
  // takes the slot back from `s.slot`.
  static Outcome Read(const GroupLink& box, int slot, Settings& s, std::vector<std::string>&) {
    int timeoutMs = 0;
    const Outcome o = TcpExchange(
        box.address, box.replyTime,
        [&](int socket) { return ReadIOSlotParameters(socket, slot, timeoutMs, box.Timeout()); },
        OSTRIX_TEXT("An error occured while reading I/O slot parameters from the Ostrix"));
    if (o.Ok()) s = IoSlotSettingsOfReply(slot, timeoutMs);
    return o;
  }
  static Outcome Write(const GroupLink& box, const Settings& s) {
    // SlotTimeoutOf converts the settings' timeout for the command; the slot goes unconverted.
    return TcpExchange(
        box.address, box.replyTime,
        [&](int socket) { return WriteIOSlotParameters(socket, s.slot, SlotTimeoutOf(s)); },
        OSTRIX_TEXT("An error occured while uploading I/O slot parameters"),
        PauseAfterWrite::Always);
  }
};

template <>
struct GroupExchange<SerialDeviceGroup> : NoGroupCheck {
  using Settings = SerialDeviceGroup::Settings;
  static Outcome Read(const GroupLink& box, int, Settings& s, std::vector<std::string>&) {
    SerialMasterParameters p;
    // The serial master record is read whole and converted in one call, rather than field by
    // field.
    const Outcome o = TcpExchange(
        box.address, box.replyTime,
        [&](int socket) { return ReadSerialMasterParameters(socket, p, box.Timeout()); },
        OSTRIX_TEXT("An error occured while reading Serial CPU parameters from the Ostrix"));
    if (o.Ok()) s = SerialDeviceSettingsOfRecord(p);
    return o;
  }
  static Outcome Write(const GroupLink& box, const Settings& s) {
    const SerialMasterParameters p = SerialMasterRecordOf(s);
    return TcpExchange(
        box.address, box.replyTime,
        [&](int socket) { return WriteSerialMasterParameters(socket, p); },
        OSTRIX_TEXT("An error occured while uploading Serial CPU parameters"),
        PauseAfterWrite::Always);
  }
};

template <>
struct GroupExchange<SerialPortGroup> : NoGroupCheck {
  using Settings = SerialPortGroup::Settings;
  // The index is the serial port; it goes to the command and to the conversion.
  static Outcome Read(const GroupLink& box, int port, Settings& s,
                      std::vector<std::string>& warnings) {
    SerialPortParameters p;
    const Outcome o = TcpExchange(
        box.address, box.replyTime,
        [&](int socket) { return ReadSerialPortParameters(socket, port, p, box.Timeout()); },
        OSTRIX_TEXT("No answer or corrupted answer received from Ostrix"));
    // Returning before the decode means a failed read changes neither `s` nor `warnings`.
    if (!o.Ok()) return o;
    SerialPortReadWarnings w;
    // The decode fills `s` even when it meets unknown values; it reports them only through the
    // flags in `w`.
    s = SerialPortSettingsOfRecord(port, p, w);
    // Each flag appends its fixed text; the list is never cleared, so entries the caller already
    // holds stay.
    if (w.dataBits) warnings.push_back(kUnknownDataBitsText);
    if (w.stopBits) warnings.push_back(kUnknownStopBitsText);
    if (w.parity) warnings.push_back(kUnknownParityText);
    return o;
  }
  static Outcome Write(const GroupLink& box, const Settings& s) {
    const SerialPortParameters p = SerialPortRecordOf(s);
    return TcpExchange(
        box.address, box.replyTime,
        [&](int socket) { return WriteSerialPortParameters(socket, s.port, p); },
        OSTRIX_TEXT("An error occured while uploading serial port parameters"),
        PauseAfterWrite::Always);
  }
};

template <>
struct GroupExchange<MidiDeviceGroup> : NoGroupCheck {
  using Settings = MidiDeviceGroup::Settings;
  // The configuration as the box sent it: after a failure, as far as it
  // came (the timecode editor shows it all the same).
  using Record = UDPMIDIParameters;
  // The index is ignored; `p` is written directly by the command, so the caller sees whatever
  // arrived even when the Outcome is a failure.
  static Outcome ReadRecord(const GroupLink& box, int, Record& p) {
    const bool timecode = box.midiKind == MidiDeviceKind::Timecode;
    return UdpExchange(
        box.address,
        [&](int socket) {
          // The same trailing true is passed to both commands, and to both writes below.
          return timecode ? ReadTimecodeParameters(socket, p, box.address, box.replyTime, true)
                          : ReadMIDIParameters(socket, p, box.address, box.replyTime, true);
        },
        timecode ? OSTRIX_TEXT("No answer or corrupted answer received from the Ostrix")
                 : OSTRIX_TEXT("An error occured while retrieving MIDI parameters"));
  }
  static Outcome Read(const GroupLink& box, int, Settings& s, std::vector<std::string>& warnings) {
    UDPMIDIParameters p;
    // Index 0 is passed because ReadRecord ignores it.
    const Outcome o = ReadRecord(box, 0, p);
    if (!o.Ok()) return o;
    // Only timecode records go through CorrectTimecodeProfilePorts; when it returns true a warning
    // is added, and the record it corrected is what gets decoded.
    if (box.midiKind == MidiDeviceKind::Timecode && CorrectTimecodeProfilePorts(p))
      warnings.push_back(kTimecodePortsCorrectedInReadText);
    s = MidiDeviceSettingsOfRecord(box.midiKind, p);
    return o;
  }
  static Outcome Write(const GroupLink& box, const Settings& s) {
    const bool timecode = box.midiKind == MidiDeviceKind::Timecode;
    const UDPMIDIParameters p = MidiDeviceRecordOf(box.midiKind, s);
    // Unlike the RTP and UMP writes, this one passes CommandCodes::UdpConfigWrite to UdpExchange.
    return UdpExchange(
        box.address,
        [&](int socket) {
          return timecode ? WriteTimecodeParameters(socket, p, box.address, box.replyTime, true)
                          : WriteMIDIParameters(socket, p, box.address, box.replyTime, true);
        },
        timecode ? OSTRIX_TEXT("An error occured while uploading LX40 parameters.")
                 : OSTRIX_TEXT("An error occured while uploading MIDI parameters."),
        CommandCodes::UdpConfigWrite);
  }
};

// The only group with its own Prepare instead of NoGroupCheck's.
template <>
struct GroupExchange<RtpPortGroup> {
  using Settings = RtpPortGroup::Settings;
  // The editor's check before a port is read or written: the box's firmware
  // must speak the port exchange.
  static Outcome Prepare(const GroupLink& box) {
    return UdpExchange(
        box.address,
        [&](int socket) {
          // A false probe becomes kFirstExchangeFailed, which UdpExchange pairs with the
          // obsolete-firmware text.
          return ProbeRtpFirmware(socket, box.address, box.replyTime) ? kOk : kFirstExchangeFailed;
        },
        kObsoleteRtpFirmwareText);
  }
  using Record = RTPMIDIParameters;  // the session name as the box sent it
  // The index is the port, passed to the read command; on failure `p` keeps what the command left
  // in it.
  static Outcome ReadRecord(const GroupLink& box, int port, Record& p) {
    return UdpExchange(
        box.address,
        [&](int socket) {
          return ReadRTPMIDIParameters(socket, port, p, box.address, box.replyTime);
        },
        OSTRIX_TEXT("An error occured while retrieving RUD-AZER Izor parameters."));
  }
  static Outcome Read(const GroupLink& box, int port, Settings& s, std::vector<std::string>&) {
    RTPMIDIParameters p;
    const Outcome o = ReadRecord(box, port, p);
    // The port is handed to the conversion as well, so the settings carry it for Write.
    if (o.Ok()) s = RtpPortSettingsOfRecord(port, p);
    return o;
  }
  static Outcome Write(const GroupLink& box, const Settings& s) {
    const RTPMIDIParameters p = RtpPortRecordOf(s);
    return UdpExchange(
        box.address,
        [&](int socket) {
          // The port comes from `s.port`, not from an index argument.
          return WriteRTPMIDIParameters(socket, s.port, p, box.address, box.replyTime);
        },
        OSTRIX_TEXT("An error occured while uploading RUD-AZER Izor parameters."));
  }
};

template <>
struct GroupExchange<UmpEndpointGroup> : NoGroupCheck {
  using Settings = UmpEndpointGroup::Settings;
  using Record = UMPParameters;  // the endpoint name as the box sent it
  // The index is the endpoint number, sent with the read.
  static Outcome ReadRecord(const GroupLink& box, int endpoint, Record& p) {
    return UdpExchange(
        box.address,
        [&](int socket) {
          return ReadUMPParameters(socket, endpoint, p, box.address, box.replyTime);
        },
        OSTRIX_TEXT("An error occured while retrieving LX60 parameters."));
  }
  static Outcome Read(const GroupLink& box, int endpoint, Settings& s, std::vector<std::string>&) {
    UMPParameters p;
    const Outcome o = ReadRecord(box, endpoint, p);
    // The conversion runs only on success, so a failed read leaves `s` unchanged.
    if (o.Ok()) s = UmpEndpointSettingsOfRecord(endpoint, p);
    return o;
  }
  static Outcome Write(const GroupLink& box, const Settings& s) {
    const UMPParameters p = UmpEndpointRecordOf(s);
    return UdpExchange(
        box.address,
        [&](int socket) {
          // The endpoint comes from `s.endpoint`, as the read's index came from the caller.
          return WriteUMPParameters(socket, s.endpoint, p, box.address, box.replyTime);
        },
        OSTRIX_TEXT("An error occured while uploading UMP parameters."));
  }
};

}  // namespace ostrix
