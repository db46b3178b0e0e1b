// The names the tables show for the document's groups and fields: every
// field of every group has its editor's name, and a changed value's path
// reads as the editors name it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/model/field_labels.h"
#include "protocol/model/parameter_groups.h"

using namespace ostrix;

namespace {

// The document keys of a group's fields, as its Fields visitor gives them
// (the element's number is not a field: it names the element).
struct FieldKeys {
  std::vector<std::string> keys;
  template <typename T>
  void Index(const char*, T&) {}
  void Module(const char* key, int) { keys.push_back(key); }
  template <typename T, typename C>
  void Choice(const char* key, T&, const C&) {
    keys.push_back(key);
  }
  template <typename T>
  void Number(const char* key, T&) {
    keys.push_back(key);
  }
  template <typename T>
  void OptionalNumber(const char* key, T&) {
    keys.push_back(key);
  }
  template <typename T>
  void Text(const char* key, T&) {
    keys.push_back(key);
  }
  template <typename T>
  void TimecodeFlag(const char* key, T&) {
    keys.push_back(key);
  }
  template <typename T>
  void Pair(const char* key, T&) {
    keys.push_back(key);
  }
};

}  // namespace

TEST(FieldLabels, EveryFieldOfEveryGroupHasItsEditorsName) {
  int groups = 0;
  ForEachGroup([&](auto group) {
    using G = decltype(group);
    ++groups;
    EXPECT_FALSE(GroupLabel(G::kKey, 0).empty()) << G::kKey;
    typename G::Settings settings{};
    FieldKeys fields;
    G::Fields(fields, settings);
    EXPECT_FALSE(fields.keys.empty()) << G::kKey;
    for (const std::string& key : fields.keys) {
      const char* label = FieldLabel(G::kKey, key);
      EXPECT_NE(label, nullptr) << G::kKey << "." << key;
      if (label) {
        EXPECT_NE(std::string(label), key) << G::kKey << "." << key;
      }
    }
  });
  EXPECT_GE(groups, 9);
}

TEST(FieldLabels, ChangedValuesReadAsTheEditorsNameThem) {
  // clang-format off
  struct Case { const char* path; const char* group; const char* field; } cases[] = {
      {"dmx.universeOut",                     "DMX",             "Universe OUT"},
      {"dmx.protocol",                        "DMX",             "Protocol"},
      {"readback.destination",                "I/O CPU",         "Destination IP address for UDP"},
      {"artnet.baseChannel",                  "Art-Net",         "DMX Base Channel"},
      {"slot 3.timeoutMs",                    "Slot 3",          "Time-out value (ms)"},
      {"slot 1.module",                       "Slot 1",          "Module"},
      {"serial.redundantTarget",              "Serial device",   "Redundant target IP Address"},
      {"serial port 2.interCharacterTime",    "Serial port 2",   "Inter-character time"},
      {"serial port 4.parity",                "Serial port 4",   "Parity bits"},
      {"midi.midiIn[1]",                      "MIDI/UDP device", "MIDI IN 2"},
      {"midi.fullMtc",                        "MIDI/UDP device", "Full MTC message (SYSEX) for LTC input"},
      {"RUD-AZER Izor port 2.sessionName",    "MIDI IN/OUT 2",   "Bonjour / Session name"},
      {"endpoint 1.name",                     "Endpoint 1",      "Endpoint name"},
      {"serialPorts[0].speed",                "Serial port 1",   "Speed (bps)"},
      {"network.ip",                          "Network",         "Ostrix Address"},
      {"box.name",                            "Box",             "Name"},
      // What the table does not know is kept as the document names it.
      {"dmx.newField",                        "DMX",             "newField"},
      {"lighting.desk",                       "lighting",        "desk"},
      {"orphan",                              "orphan",          ""},
  };
  // clang-format on
  for (const Case& c : cases) {
    const ShownPath shown = ShowPath(c.path);
    EXPECT_EQ(shown.group, c.group) << c.path;
    EXPECT_EQ(shown.field, c.field) << c.path;
  }
}
