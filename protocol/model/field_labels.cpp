#include "protocol/model/field_labels.h"

#include <cstdlib>

#include "protocol/model/parameter_groups.h"

namespace ostrix {

namespace {

// A group's own row has an empty field key; "%d" in its name is the
// element's number, from 1.  The names are the editors' labels, the tree's
// node names and, for the identity, the main window's property labels.
struct LabelRow {
  const char* group;
  const char* field;
  const char* label;
};

// clang-format off
const LabelRow kLabels[] = {
    {"box",          "",                   "Box"},
    {"box",          "address",            "Address"},
    {"box",          "transport",          "Transport"},
    {"box",          "type",               "Application Type"},
    {"box",          "typeName",           "Application Type"},
    {"box",          "firmware",           "Firmware version"},
    {"box",          "mac",                "MAC Address"},
    {"box",          "name",               "Name"},
    {"box",          "ports",              "Ports"},
    {"network",      "",                   "Network"},
    {"network",      "ip",                 "Ostrix Address"},
    {"network",      "mask",               "Network Mask"},
    {"network",      "gateway",            "Gateway Address"},
    {"network",      "tcpPort",            "TCP Port"},
    {"network",      "tcpMirrorPort",      "TCP Mirror Port"},
    {"network",      "udpPort",            "UDP Port"},
    {"dmx",          "",                   "DMX"},
    {"dmx",          "protocol",           "Protocol"},
    {"dmx",          "universeIn",         "Universe IN"},
    {"dmx",          "universeOut",        "Universe OUT"},
    {"ioCpu",        "",                   "I/O CPU"},
    {"ioCpu",        "protocol",           "Protocol for automatic readback"},
    {"ioCpu",        "destination",        "Destination IP address for UDP"},
    {"ioCpu",        "port",               "Destination port for UDP"},
    {"ioArtNet",     "",                   "Art-Net"},
    {"ioArtNet",     "baseChannel",        "DMX Base Channel"},
    {"ioArtNet",     "universeIn",         "Universe IN"},
    {"ioArtNet",     "universeOut",        "Universe OUT"},
    {"ioSlots",      "",                   "Slot %d"},
    {"ioSlots",      "module",             "Module"},
    {"ioSlots",      "timeoutMs",          "Time-out value (ms)"},
    {"serialDevice", "",                   "Serial device"},
    {"serialDevice", "profile",            "Application profile"},
    {"serialDevice", "target",             "Target IP Address"},
    {"serialDevice", "redundantTarget",    "Redundant target IP Address"},
    {"serialDevice", "port",               "Destination port"},
    {"serialPorts",  "",                   "Serial port %d"},
    {"serialPorts",  "layer",              "Physical Layer"},
    {"serialPorts",  "speed",              "Speed (bps)"},
    {"serialPorts",  "baudDivisor",        "Baud divisor"},
    {"serialPorts",  "dataBits",           "Data bits"},
    {"serialPorts",  "stopBits",           "Stop bits"},
    {"serialPorts",  "parity",             "Parity bits"},
    {"serialPorts",  "interCharacterTime", "Inter-character time"},
    {"midiDevice",   "",                   "MIDI/UDP device"},
    {"midiDevice",   "profile",            "Application Profile"},
    {"midiDevice",   "target",             "Target IP Address"},
    {"midiDevice",   "redundantTarget",    "Redundant target IP Address"},
    {"midiDevice",   "controlPort",        "Control Port"},
    {"midiDevice",   "midiIn",             "MIDI IN"},
    {"midiDevice",   "midiOut",            "MIDI OUT"},
    {"midiDevice",   "fullMtc",            "Full MTC message (SYSEX) for LTC input"},
    {"midiDevice",   "nodeName",           "RTP Node Name"},
    {"rtpPorts",     "",                   "MIDI IN/OUT %d"},
    {"rtpPorts",     "remote",             "Host/Port"},
    {"rtpPorts",     "sessionName",        "Bonjour / Session name"},
    {"umpEndpoints", "",                   "Endpoint %d"},
    {"umpEndpoints", "name",               "Endpoint name"},
};
// clang-format on

// More elements than any layout has; the search for an element's name ends there.
constexpr int kMostElements = 64;

// The group key and element index of a path's first part ("dmx", "slot 2",
// "box"); false when it names no group.
bool GroupOfWhere(const std::string& where, std::string& key, int& index) {
  if (where == "box" || where == "network") {
    key = where;
    index = -1;
    return true;
  }
  bool found = false;
  ForEachGroup([&](auto group) {
    using G = decltype(group);
    if (found) return;
    if constexpr (G::kList) {
      for (int i = 0; i < kMostElements && !found; ++i) {
        // A list element without its number is named by its place: "serialPorts[0]".
        if (where == G::Where(i) || where == std::string(G::kKey) + "[" + std::to_string(i) + "]") {
          found = true;
          index = i;
        }
      }
    } else if (where == G::kWhere) {
      found = true;
      index = -1;
    }
    if (found) key = G::kKey;
  });
  return found;
}

}  // namespace

const char* FieldLabel(const std::string& groupKey, const std::string& fieldKey) {
  if (fieldKey.empty()) return nullptr;
  for (const LabelRow& row : kLabels) {
    if (groupKey == row.group && fieldKey == row.field) return row.label;
  }
  return nullptr;
}

std::string GroupLabel(const std::string& groupKey, int index) {
  for (const LabelRow& row : kLabels) {
    if (groupKey != row.group || *row.field) continue;
    std::string label = row.label;
    const size_t number = label.find("%d");
    if (number != std::string::npos) label.replace(number, 2, std::to_string(index + 1));
    return label;
  }
  return "";
}

ShownPath ShowPath(const std::string& path) {
  const size_t dot = path.find('.');
  ShownPath shown{path.substr(0, dot), dot == std::string::npos ? "" : path.substr(dot + 1)};
  std::string key;
  int index = -1;
  if (!GroupOfWhere(shown.group, key, index)) return shown;
  const std::string group = GroupLabel(key, index);
  if (!group.empty()) shown.group = group;
  // "midiIn[1]": the field and its column, from 1.
  const size_t bracket = shown.field.find('[');
  const char* label = FieldLabel(key, shown.field.substr(0, bracket));
  if (!label) return shown;
  std::string field = label;
  if (bracket != std::string::npos) {
    field += " " + std::to_string(std::atoi(shown.field.c_str() + bracket + 1) + 1);
  }
  shown.field = field;
  return shown;
}

}  // namespace ostrix
