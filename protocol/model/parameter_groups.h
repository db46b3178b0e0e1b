// The parameter groups of a box, described once.  Each group is a trait:
//   Settings               its settings struct (parameters.h)
//   kKey, kFormat1Key      its key in the parameter document (and in format 1)
//   kWhere / Where(index)  its name in messages ("dmx", "slot 2", ...)
//   kList                  one per box, or a list of elements (slots, ports)
//   Count(layout)          how many of it a type's layout has (0 or 1 for one)
//   Fields(visitor, s)     its fields with their names and kinds, in order
//   Check(...)             the editor's rule (parameter_rules.h)
//   Requests(...)          the bytes its write sends
// Its exchanges with a box (Prepare, Read, Write) are GroupExchange<G>, in
// protocol/commands/group_exchanges.h, on the socket side.
// ForEachGroup walks them in the order the editors read and write them; the
// loops in parameter_groups.cpp, box_settings_io.cpp and cli/ are built on it.
//
// No sockets here: the socket-free library ostrix_codec uses it all.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "protocol/model/parameter_rules.h"
#include "protocol/model/parameters.h"
#include "protocol/wire/tcp_codec.h"
#include "protocol/wire/udp_codec.h"

namespace ostrix {

// The choices of a field whose value is one of a few names.
struct ChoiceList {
  const char* (*nameOf)(int code);         // null when the code has no name
  int (*codeOf)(const std::string& name);  // -1 when the name is none of them
  const char* choices;                     // "\"Ostrix\", \"Art-Net\", \"Modbus\""
};
extern const ChoiceList kDmxProtocolChoices;
extern const ChoiceList kReadbackChoices;  // "TCP", "UDP"
extern const ChoiceList kSerialProfileChoices;
extern const ChoiceList kPhysicalLayerChoices;
extern const ChoiceList kParityChoices;  // "none" ... "mark"; "none" for an unknown code
extern const ChoiceList kMidiProfileChoices;

// The kinds of field a visitor of Fields is called with (`key` is the
// field's name in the document):
//   Index(key, int&)                 the element's number, 0-based (1-based in text)
//   Module(key, int slot)            the slot's module, shown only: never read
//   Choice(key, T&, ChoiceList)      a code shown by its name (T: int, bool, long long)
//   Number(key, long long&)          a whole number
//   OptionalNumber(key, long long&)  shown when not negative; may be left out
//   Text(key, std::string&)          an address, a Host/Port text or a name
//   TimecodeFlag(key, bool&)         shown for the timecode box; may be left out
//   Pair(key, long long (&)[2])      [first column, second column]
// With a const Settings the references are const.

// One request of a group's write.
template <size_t N>
void AddRequest(std::vector<WriteRequest>& out, bool viaUdp, std::string what,
                const uint8_t (&bytes)[N], size_t length) {
  out.push_back({viaUdp, std::move(what), std::vector<uint8_t>(bytes, bytes + length)});
}

// What the traits of one group and of a list share.
template <typename S, std::optional<S> BoxSettings::*member, bool SettingsLayout::*has>
struct OneGroup {
  using Settings = S;
  static constexpr bool kList = false;
  template <typename B>
  static auto& Member(B& settings) {
    return settings.*member;
  }
  static int Count(const SettingsLayout& layout) { return layout.*has ? 1 : 0; }
};

template <typename S, std::vector<S> BoxSettings::*member, int SettingsLayout::*count,
          int S::*index>
struct ListGroup {
  using Settings = S;
  static constexpr bool kList = true;
  template <typename B>
  static auto& Member(B& settings) {
    return settings.*member;
  }
  static int Count(const SettingsLayout& layout) { return layout.*count; }
  static int IndexOf(const S& s) { return s.*index; }
};

// --- the groups ---------------------------------------------------------------

struct DmxGroup : OneGroup<DmxSettings, &BoxSettings::dmx, &SettingsLayout::dmx> {
  static constexpr const char* kKey = "dmx";
  static constexpr const char* kFormat1Key = "dmx";
  static constexpr const char* kWhere = "dmx";
  template <typename V, typename T>
  static void Fields(V& v, T& s) {
    v.Choice("protocol", s.protocol, kDmxProtocolChoices);
    v.Number("universeIn", s.universeIn);
    v.Number("universeOut", s.universeOut);
  }
  static const char* Check(const SettingsLayout&, Settings& s, std::vector<const char*>&) {
    return CheckDmx(s);
  }
  static void Requests(MidiDeviceKind, const Settings& s, std::vector<WriteRequest>& out) {
    const DmxWrite w = DmxWriteOf(s);
    uint8_t bytes[4];
    AddRequest(out, false, kWhere, bytes,
               PackWriteDMX(bytes, w.protocol, w.universeIn, w.universeOut));
  }
};

struct IoCpuGroup : OneGroup<IoCpuSettings, &BoxSettings::ioCpu, &SettingsLayout::ioCpu> {
  static constexpr const char* kKey = "ioCpu";
  static constexpr const char* kFormat1Key = "readback";
  static constexpr const char* kWhere = "readback";
  template <typename V, typename T>
  static void Fields(V& v, T& s) {
    v.Choice("protocol", s.udpReadback, kReadbackChoices);
    v.Text("destination", s.destination);
    v.Number("port", s.port);
  }
  static const char* Check(const SettingsLayout&, Settings& s, std::vector<const char*>&) {
    return CheckIOCpu(s);
  }
  static void Requests(MidiDeviceKind, const Settings& s, std::vector<WriteRequest>& out) {
    const IoCpuWrite w = IoCpuWriteOf(s);
    uint8_t bytes[8];
    AddRequest(out, false, kWhere, bytes,
               PackWriteIOCPU(bytes, w.udpReadback, w.destination, w.port));
  }
};

struct IoArtNetGroup
    : OneGroup<IoArtNetSettings, &BoxSettings::ioArtNet, &SettingsLayout::ioArtNet> {
  static constexpr const char* kKey = "ioArtNet";
  static constexpr const char* kFormat1Key = "artnet";
  static constexpr const char* kWhere = "artnet";
  template <typename V, typename T>
  static void Fields(V& v, T& s) {
    v.Number("baseChannel", s.baseChannel);
    v.Number("universeIn", s.universeIn);
    v.Number("universeOut", s.universeOut);
  }
  static const char* Check(const SettingsLayout&, Settings& s, std::vector<const char*>&) {
    return CheckIOArtNet(s);
  }
  static void Requests(MidiDeviceKind, const Settings& s, std::vector<WriteRequest>& out) {
    const IoArtNetWrite w = IoArtNetWriteOf(s);
    uint8_t bytes[6];
    AddRequest(out, false, kWhere, bytes,
               PackWriteIOArtNet(bytes, w.baseChannel, w.universeIn, w.universeOut));
  }
};

struct IoSlotGroup : ListGroup<IoSlotSettings, &BoxSettings::ioSlots, &SettingsLayout::ioSlots,
                               &IoSlotSettings::slot> {
  static constexpr const char* kKey = "ioSlots";
  static constexpr const char* kFormat1Key = "slots";
  static constexpr const char* kElementKey = "slot";
  static constexpr const char* kElementsName = "slots";
  static std::string Where(int slot) { return SlotWhere(slot); }
  template <typename V, typename T>
  static void Fields(V& v, T& s) {
    v.Index("slot", s.slot);
    v.Module("module", s.slot);
    v.Number("timeoutMs", s.timeoutMs);
  }
  static const char* Check(const SettingsLayout&, Settings& s, std::vector<const char*>&) {
    return CheckSlot(s);
  }
  static void Requests(MidiDeviceKind, const Settings& s, std::vector<WriteRequest>& out) {
    uint8_t bytes[4];
    AddRequest(out, false, Where(s.slot), bytes, PackWriteIOSlot(bytes, s.slot, SlotTimeoutOf(s)));
  }
};

struct SerialDeviceGroup
    : OneGroup<SerialDeviceSettings, &BoxSettings::serialDevice, &SettingsLayout::serialDevice> {
  static constexpr const char* kKey = "serialDevice";
  static constexpr const char* kFormat1Key = "serial";
  static constexpr const char* kWhere = "serial";
  template <typename V, typename T>
  static void Fields(V& v, T& s) {
    v.Choice("profile", s.profile, kSerialProfileChoices);
    v.Text("target", s.target);
    v.Text("redundantTarget", s.redundantTarget);
    v.Number("port", s.port);
  }
  static const char* Check(const SettingsLayout&, Settings& s, std::vector<const char*>&) {
    return CheckSerialDevice(s);
  }
  static void Requests(MidiDeviceKind, const Settings& s, std::vector<WriteRequest>& out) {
    uint8_t bytes[14];
    AddRequest(out, false, kWhere, bytes, PackWriteSerialMaster(bytes, SerialMasterRecordOf(s)));
  }
};

struct SerialPortGroup : ListGroup<SerialPortSettings, &BoxSettings::serialPorts,
                                   &SettingsLayout::serialPorts, &SerialPortSettings::port> {
  static constexpr const char* kKey = "serialPorts";
  static constexpr const char* kFormat1Key = "serialPorts";
  static constexpr const char* kElementKey = "port";
  static constexpr const char* kElementsName = "serial ports";
  static std::string Where(int port) { return SerialPortWhere(port); }
  template <typename V, typename T>
  static void Fields(V& v, T& s) {
    v.Index("port", s.port);
    v.Choice("layer", s.physicalLayer, kPhysicalLayerChoices);
    v.Number("speed", s.speed);
    v.OptionalNumber("baudDivisor", s.baudDivisor);
    v.Number("dataBits", s.dataBits);
    v.Number("stopBits", s.stopBits);
    v.Choice("parity", s.parity, kParityChoices);
    v.Number("interCharacterTime", s.interCharacterTime);
  }
  static const char* Check(const SettingsLayout&, Settings& s, std::vector<const char*>& warnings) {
    return CheckSerialPort(s, warnings);
  }
  static void Requests(MidiDeviceKind, const Settings& s, std::vector<WriteRequest>& out) {
    uint8_t bytes[10];
    AddRequest(out, false, Where(s.port), bytes,
               PackWriteSerialPort(bytes, s.port, SerialPortRecordOf(s)));
  }
};

struct MidiDeviceGroup
    : OneGroup<MidiDeviceSettings, &BoxSettings::midiDevice, &SettingsLayout::midiDevice> {
  static constexpr const char* kKey = "midiDevice";
  static constexpr const char* kFormat1Key = "midi";
  static constexpr const char* kWhere = "midi";
  template <typename V, typename T>
  static void Fields(V& v, T& s) {
    v.Choice("profile", s.profile, kMidiProfileChoices);
    v.Text("target", s.target);
    v.Text("redundantTarget", s.redundantTarget);
    v.Number("controlPort", s.controlPort);
    v.Pair("midiIn", s.midiIn);
    v.Pair("midiOut", s.midiOut);
    v.TimecodeFlag("fullMtc", s.fullMtc);
    v.Text("nodeName", s.nodeName);
  }
  static const char* Check(const SettingsLayout& layout, Settings& s, std::vector<const char*>&) {
    return CheckMidiDevice(layout.midiKind, s);
  }
  // Two requests: the configuration, then the node name.
  static void Requests(MidiDeviceKind kind, const Settings& s, std::vector<WriteRequest>& out) {
    const UDPMIDIParameters p = MidiDeviceRecordOf(kind, s);
    uint8_t config[kConfigRequestSize];
    PackConfigRequest(kind, p, config);
    AddRequest(out, true, kWhere, config, sizeof config);
    uint8_t name[kNameRequestSize];
    PackNameRequest(p.name, name);
    AddRequest(out, true, kWhere, name, sizeof name);
  }
};

struct RtpPortGroup : ListGroup<RtpPortSettings, &BoxSettings::rtpPorts, &SettingsLayout::rtpPorts,
                                &RtpPortSettings::port> {
  static constexpr const char* kKey = "rtpPorts";
  static constexpr const char* kFormat1Key = "rtpPorts";
  static constexpr const char* kElementKey = "port";
  static constexpr const char* kElementsName = "RUD-AZER Izor ports";
  static std::string Where(int port) { return RtpPortWhere(port); }
  template <typename V, typename T>
  static void Fields(V& v, T& s) {
    v.Index("port", s.port);
    v.Text("remote", s.remote);
    v.Text("sessionName", s.sessionName);
  }
  static const char* Check(const SettingsLayout&, Settings& s, std::vector<const char*>&) {
    return CheckRtpPort(s);
  }
  static void Requests(MidiDeviceKind, const Settings& s, std::vector<WriteRequest>& out) {
    uint8_t bytes[kRTPRequestMax];
    AddRequest(out, true, Where(s.port), bytes, PackRTPRequest(s.port, RtpPortRecordOf(s), bytes));
  }
};

struct UmpEndpointGroup : ListGroup<UmpEndpointSettings, &BoxSettings::umpEndpoints,
                                    &SettingsLayout::umpEndpoints, &UmpEndpointSettings::endpoint> {
  static constexpr const char* kKey = "umpEndpoints";
  static constexpr const char* kFormat1Key = "endpoints";
  static constexpr const char* kElementKey = "endpoint";
  static constexpr const char* kElementsName = "endpoints";
  static std::string Where(int endpoint) { return UmpEndpointWhere(endpoint); }
  template <typename V, typename T>
  static void Fields(V& v, T& s) {
    v.Index("endpoint", s.endpoint);
    v.Text("name", s.name);
  }
  static const char* Check(const SettingsLayout&, Settings& s, std::vector<const char*>&) {
    return CheckUmpEndpoint(s);
  }
  static void Requests(MidiDeviceKind, const Settings& s, std::vector<WriteRequest>& out) {
    uint8_t bytes[kUMPRequestSize];
    PackUMPRequest(s.endpoint, UmpEndpointRecordOf(s), bytes);
    AddRequest(out, true, Where(s.endpoint), bytes, sizeof bytes);
  }
};

// Every group, in the order the editors' groups are read, checked and
// written: the CPU groups and their elements as a box's tree shows them.
// `f` is called with a value of each trait (a generic lambda takes `auto`).
// A new group is a trait above and one line here.
template <typename F>
void ForEachGroup(F&& f) {
  f(DmxGroup{});
  f(IoCpuGroup{});
  f(IoArtNetGroup{});
  f(IoSlotGroup{});
  f(SerialDeviceGroup{});
  f(SerialPortGroup{});
  f(MidiDeviceGroup{});
  f(RtpPortGroup{});
  f(UmpEndpointGroup{});
}

// --- one group's elements in a BoxSettings ------------------------------------

// Calls `f` with each element of group G present in `settings` (const or not).
template <typename G, typename B, typename F>
void ForEachElement(B& settings, F&& f) {
  auto& member = G::Member(settings);
  if constexpr (G::kList) {
    for (auto& element : member) f(element);
  } else if (member) {
    f(*member);
  }
}

template <typename G>
int ElementCount(const BoxSettings& settings) {
  if constexpr (G::kList) {
    return static_cast<int>(G::Member(settings).size());
  } else {
    return G::Member(settings) ? 1 : 0;
  }
}

// Adds an element read from a box (or from a document) to `settings`.
template <typename G>
void AddElement(BoxSettings& settings, typename G::Settings element) {
  if constexpr (G::kList) {
    G::Member(settings).push_back(std::move(element));
  } else {
    G::Member(settings) = std::move(element);
  }
}

// The element's name in messages: "dmx", "slot 2", "serial port 1", ...
template <typename G>
std::string WhereOf(const typename G::Settings& element) {
  if constexpr (G::kList) {
    return G::Where(G::IndexOf(element));
  } else {
    return G::kWhere;
  }
}

// The name of group G's element `index` (ignored for a group of one).
template <typename G>
std::string WhereOfIndex(int index) {
  if constexpr (G::kList) {
    return G::Where(index);
  } else {
    return G::kWhere;
  }
}

}  // namespace ostrix
