/*
 * Maps the keys of parameter paths to the labels people see. kLabels pairs a group key and a field
 * key with a label, and a group's own name sits under an empty field key. GroupOfWhere turns a
 * path's first part into a group key and element index by walking the groups ForEachGroup offers.
 * GroupLabel and FieldLabel look labels up, and ShowPath and WhereShown combine them, passing each
 * label through the optional lookup before a number goes in. Any part not recognised is handed
 * back as written.
 */
#include "protocol/model/field_labels.h"

#include <cstdlib>

#include "protocol/model/parameter_groups.h"
#include "protocol/wire/window_text.h"

namespace ostrix {

namespace {

// A group's own row has an empty field key; "%d" in its name is the
// element's number, from 1.  The names are the editors' labels, the tree's
// node names and, for the identity, the main window's property labels; the
// windows show them in the user's language (a numbered one's pattern looked
// up before the number goes in).
struct LabelRow {
  const char* group;
  const char* field;
  const char* label;
};

// clang-format off
const LabelRow kLabels[] = {
    {"box",          "",                   OSTRIX_TEXT("Box")},
    {"box",          "address",            OSTRIX_TEXT("Address")},
    {"box",          "transport",          OSTRIX_TEXT("Transport")},
    {"box",          "type",               OSTRIX_TEXT("Application Type")},
    {"box",          "typeName",           OSTRIX_TEXT("Application Type")},
    {"box",          "firmware",           OSTRIX_TEXT("Firmware version")},
    {"box",          "mac",                OSTRIX_TEXT("MAC Address")},
    {"box",          "name",               OSTRIX_TEXT("Name")},
    {"box",          "ports",              OSTRIX_TEXT("Ports")},
    {"network",      "",                   OSTRIX_TEXT("Network")},
    {"network",      "ip",                 OSTRIX_TEXT("Ostrix Address")},
    {"network",      "mask",               OSTRIX_TEXT("Network Mask")},
    {"network",      "gateway",            OSTRIX_TEXT("Gateway Address")},
    {"network",      "tcpPort",            OSTRIX_TEXT("TCP Port")},
    {"network",      "tcpMirrorPort",      OSTRIX_TEXT("TCP Mirror Port")},
    {"network",      "udpPort",            OSTRIX_TEXT("UDP Port")},
    {"dmx",          "",                   OSTRIX_TEXT("DMX")},
    {"dmx",          "protocol",           OSTRIX_TEXT("Protocol")},
    {"dmx",          "universeIn",         OSTRIX_TEXT("Universe IN")},
    {"dmx",          "universeOut",        OSTRIX_TEXT("Universe OUT")},
    {"ioCpu",        "",                   OSTRIX_TEXT("I/O CPU")},
    {"ioCpu",        "protocol",           OSTRIX_TEXT("Protocol for automatic readback")},
    {"ioCpu",        "destination",        OSTRIX_TEXT("Destination IP address for UDP")},
    {"ioCpu",        "port",               OSTRIX_TEXT("Destination port for UDP")},
    {"ioArtNet",     "",                   OSTRIX_TEXT("Art-Net")},
    {"ioArtNet",     "baseChannel",        OSTRIX_TEXT("DMX Base Channel")},
    {"ioArtNet",     "universeIn",         OSTRIX_TEXT("Universe IN")},
    {"ioArtNet",     "universeOut",        OSTRIX_TEXT("Universe OUT")},
    {"ioSlots",      "",                   OSTRIX_TEXT("Slot %d")},
    {"ioSlots",      "module",             OSTRIX_TEXT("Module")},
    {"ioSlots",      "timeoutMs",          OSTRIX_TEXT("Time-out value (ms)")},
    {"serialDevice", "",                   OSTRIX_TEXT("Serial device")},
    {"serialDevice", "profile",            OSTRIX_TEXT("Application profile")},
    {"serialDevice", "target",             OSTRIX_TEXT("Target IP Address")},
    {"serialDevice", "redundantTarget",    OSTRIX_TEXT("Redundant target IP Address")},
    {"serialDevice", "port",               OSTRIX_TEXT("Destination port")},
    {"serialPorts",  "",                   OSTRIX_TEXT("Serial port %d")},
    {"serialPorts",  "layer",              OSTRIX_TEXT("Physical Layer")},
    {"serialPorts",  "speed",              OSTRIX_TEXT("Speed (bps)")},
    {"serialPorts",  "baudDivisor",        OSTRIX_TEXT("Baud divisor")},
    {"serialPorts",  "dataBits",           OSTRIX_TEXT("Data bits")},
    {"serialPorts",  "stopBits",           OSTRIX_TEXT("Stop bits")},
    {"serialPorts",  "parity",             OSTRIX_TEXT("Parity bits")},
    {"serialPorts",  "interCharacterTime", OSTRIX_TEXT("Inter-character time")},
    {"midiDevice",   "",                   OSTRIX_TEXT("MIDI/UDP device")},
    {"midiDevice",   "profile",            OSTRIX_TEXT("Application Profile")},
    {"midiDevice",   "target",             OSTRIX_TEXT("Target IP Address")},
    {"midiDevice",   "redundantTarget",    OSTRIX_TEXT("Redundant target IP Address")},
    {"midiDevice",   "controlPort",        OSTRIX_TEXT("Control Port")},
    {"midiDevice",   "midiIn",             OSTRIX_TEXT("MIDI IN")},
    {"midiDevice",   "midiOut",            OSTRIX_TEXT("MIDI OUT")},
    {"midiDevice",   "fullMtc",            OSTRIX_TEXT("Full MTC message (SYSEX) for LTC input")},
    {"midiDevice",   "nodeName",           OSTRIX_TEXT("RTP Node Name")},
    {"rtpPorts",     "",                   OSTRIX_TEXT("MIDI IN/OUT %d")},
    {"rtpPorts",     "remote",             OSTRIX_TEXT("Host/Port")},
    {"rtpPorts",     "sessionName",        OSTRIX_TEXT("Bonjour / Session name")},
    {"umpEndpoints", "",                   OSTRIX_TEXT("Endpoint %d")},
    {"umpEndpoints", "name",               OSTRIX_TEXT("Endpoint name")},
};
// clang-format on

// More elements than any layout has; the search for an element's name ends there.
constexpr int kMostElements = 64;

// The group key and element index of a path's first part ("dmx", "slot 2",
// "box"); false when it names no group.
bool GroupOfWhere(const std::string& where, std::string& key, int& index) {
  // "box" and "network" are matched by name here, with index -1, without walking the groups.
  if (where == "box" || where == "network") {
    key = where;
    index = -1;
    return true;
  }
  bool found = false;
  // ForEachGroup calls the lambda once per group type; once `found` is set, the remaining calls
  // return at once, so the first matching group wins.
  ForEachGroup([&](auto group) {
    using G = decltype(group);
    if (found) return;
    if constexpr (G::kList) {
      // A list group is tried at each index below kMostElements, both by G::Where(i) and by its
      // key with the index in brackets, so "serialPorts[1]" gives key "serialPorts" and index 1.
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
  // An empty field key returns null instead of the group's own row, which also has an empty field;
  // an unknown pair returns null too.
  if (fieldKey.empty()) return nullptr;
  for (const LabelRow& row : kLabels) {
    if (groupKey == row.group && fieldKey == row.field) return row.label;
  }
  return nullptr;
}

std::string GroupLabel(const std::string& groupKey, int index, const LabelLookup& lookup) {
  for (const LabelRow& row : kLabels) {
    // Uses the first row of the group with an empty field. The lookup translates the pattern with
    // "%d" still in it, then the first "%d" becomes index + 1, so "ioSlots" at index 2 gives "Slot
    // 3". A group without such a row gives "".
    if (groupKey != row.group || *row.field) continue;
    std::string label = lookup ? lookup(row.label) : std::string(row.label);
    const size_t number = label.find("%d");
    if (number != std::string::npos) label.replace(number, 2, std::to_string(index + 1));
    return label;
  }
  return "";
}

ShownPath ShowPath(const std::string& path, const LabelLookup& lookup) {
  const size_t dot = path.find('.');
  // The path splits at its first dot: "dmx.universeIn" gives group "dmx" and field "universeIn",
  // and a path without a dot has an empty field.
  ShownPath shown{path.substr(0, dot), dot == std::string::npos ? "" : path.substr(dot + 1)};
  std::string key;
  int index = -1;
  // A group part that names no group leaves both parts as written.
  if (!GroupOfWhere(shown.group, key, index)) return shown;
  const std::string group = GroupLabel(key, index, lookup);
  if (!group.empty()) shown.group = group;
  // "midiIn[1]": the field and its column, from 1.
  const size_t bracket = shown.field.find('[');
  const char* label = FieldLabel(key, shown.field.substr(0, bracket));
  // An unknown or empty field keeps its text as written, while the group may already have been
  // replaced.
  if (!label) return shown;
  std::string field = lookup ? lookup(label) : std::string(label);
  if (bracket != std::string::npos) {
    // The number after '[' is read with atoi and shown from 1, so field "midiIn[1]" of group
    // "midiDevice" becomes "MIDI IN 2".
    field += " " + std::to_string(std::atoi(shown.field.c_str() + bracket + 1) + 1);
  }
  shown.field = field;
  return shown;
}

std::string WhereShown(const std::string& where, const LabelLookup& lookup) {
  std::string key;
  int index = -1;
  // Without a lookup the where text comes back unchanged even for a known group, whereas ShowPath
  // then still labels the group in English.
  if (!lookup || !GroupOfWhere(where, key, index)) return where;
  const std::string group = GroupLabel(key, index, lookup);
  return group.empty() ? where : group;
}

}  // namespace ostrix
