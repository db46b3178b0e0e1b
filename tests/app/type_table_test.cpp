// The two tables of application types, the protocol's and the window's:
// they cover the types the boxes report and agree with each other.
#include <set>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "app/dispatch.h"
#include "protocol/model/app_types.h"
#include "protocol/model/parameters.h"
#include "sim/box_emulator.h"

using namespace ostrix;

// A type the boxes report without a row is named "Unknown Ostrix type" and
// shown as a bare box node: every type of the demo set needs a row in both
// tables, and every named type one in the protocol's.
TEST(TypeTables, EveryTypeTheBoxesReportHasItsRows) {
  std::set<int> demoTypes;
  for (const sim::BoxState& box : sim::DemoBoxes()) demoTypes.insert(box.appType);
  ASSERT_GE(demoTypes.size(), 18u);
  for (int t : demoTypes) {
    EXPECT_EQ(AppTypeOf(t).type, t) << "type " << t;
    EXPECT_EQ(AppTypeViewOf(t).type, t) << "type " << t;
  }
  int previous = 0;
  for (const AppTypeRow& row : AllAppTypes()) {
    EXPECT_EQ(row.type, previous + 1) << "types 1 to 25, each once, in order";
    previous = row.type;
  }
  EXPECT_EQ(previous, 25);
  for (const AppTypeView& view : AllAppTypeViews()) {
    EXPECT_EQ(AppTypeOf(view.type).type, view.type) << "window row without a type: " << view.type;
  }
  EXPECT_EQ(AppTypeOf(0).type, 0);
  EXPECT_EQ(AppTypeOf(26).type, 0);
  EXPECT_EQ(AppTypeViewOf(26).cpuNode, CpuNode::None);
}

namespace {

// The editor the window must open for the CPU node, from the groups the
// command line reads and writes; ShowProperties stands for "none".
EditorChoice CpuEditorOf(const SettingsLayout& layout) {
  if (layout.dmx) return EditorChoice::DMX;
  if (layout.midiDevice) {
    return layout.midiKind == MidiDeviceKind::Timecode ? EditorChoice::LTC : EditorChoice::MIDIUDP;
  }
  if (layout.serialDevice) return EditorChoice::SerialMaster;
  if (layout.ioCpu) return EditorChoice::IOCPU;
  if (layout.ioArtNet) return EditorChoice::IOArtNet;
  return EditorChoice::ShowProperties;
}

// The element editor and the number of elements it edits.
std::pair<EditorChoice, int> ElementEditorOf(const SettingsLayout& layout) {
  if (layout.ioSlots > 0) return {EditorChoice::IOSlot, layout.ioSlots};
  if (layout.serialPorts > 0) return {EditorChoice::SerialPort, layout.serialPorts};
  if (layout.rtpPorts > 0) return {EditorChoice::RTPMIDI, layout.rtpPorts};
  if (layout.umpEndpoints > 0) return {EditorChoice::UMP, layout.umpEndpoints};
  return {EditorChoice::ShowProperties, 0};
}

bool NoEditor(EditorChoice choice) {
  return choice == EditorChoice::Nothing || choice == EditorChoice::NotAvailableCpu ||
         choice == EditorChoice::NotAvailableElement;
}

}  // namespace

// What the window edits and what a settings file of the command line holds
// are the same groups, with one element node per element of the layout.
TEST(TypeTables, TheWindowEditsTheGroupsOfTheSettingsLayout) {
  for (const AppTypeRow& row : AllAppTypes()) {
    for (uint8_t reported : {0, 1, 2, 5}) {
      SCOPED_TRACE("type " + std::to_string(row.type) + ", " + std::to_string(reported) +
                   " ports reported");
      const SettingsLayout layout = LayoutOfType(row.type, reported);
      const EditorChoice cpu = ChooseEditor(row.type, -1, true);
      const EditorChoice wantedCpu = CpuEditorOf(layout);
      if (wantedCpu == EditorChoice::ShowProperties) {
        EXPECT_TRUE(NoEditor(cpu));
      } else {
        EXPECT_EQ(cpu, wantedCpu);
      }
      const int elements = AppTypeOf(row.type).slots + PortNodeCount(row.type, reported);
      const EditorChoice element = ChooseEditor(row.type, 0, false);
      const auto wanted = ElementEditorOf(layout);
      if (wanted.first != EditorChoice::ShowProperties) {
        EXPECT_EQ(element, wanted.first);
        EXPECT_EQ(elements, wanted.second);
      } else if (elements > 0) {
        EXPECT_TRUE(NoEditor(element));
      }
    }
  }
}

// The tree is built from the rows alone: slot nodes need the CPU node above
// them, every element a handle of the record, every port node a label.
TEST(TypeTables, EveryNodeHasItsParentLabelAndHandle) {
  for (const AppTypeRow& row : AllAppTypes()) {
    SCOPED_TRACE("type " + std::to_string(row.type));
    for (uint8_t reported : {0, 1, 2, 3, 8, 255}) {
      const int ports = PortNodeCount(row.type, reported);
      EXPECT_LE(AppTypeOf(row.type).slots + ports, kMaxElements);
      if (AppTypeOf(row.type).slots > 0) {
        EXPECT_TRUE(HasCpuNode(row.type, ports));
      }
      for (int i = 0; i < ports; ++i) EXPECT_NE(row.ports.labels[i], nullptr);
    }
    if (row.live == LiveReads::SlotValues) {
      EXPECT_GT(AppTypeOf(row.type).slots, 0);
    }
    if (row.appInfo == AppInfoTail::NameAndPorts) {
      EXPECT_NE(row.ports.countTitle, nullptr);
    }
  }

  // Types outside the demo set; 15 has a CPU label but no CPU node.
  struct {
    int type;
    uint8_t reported;
    bool cpu;
    int elements;
  } cases[] = {
      {0, 0, false, 0},  {11, 0, false, 0}, {12, 0, false, 0}, {14, 0, false, 0},
      {15, 0, false, 0}, {16, 0, false, 0}, {24, 0, false, 0}, {25, 0, false, 0},
      {20, 0, true, 0},  {20, 3, false, 2}, {23, 0, true, 0},  {23, 1, false, 1},
  };
  for (const auto& c : cases) {
    const int ports = PortNodeCount(c.type, c.reported);
    EXPECT_EQ(HasCpuNode(c.type, ports), c.cpu) << c.type;
    EXPECT_EQ(AppTypeOf(c.type).slots + ports, c.elements) << c.type;
  }
}

// The window's table written out by hand: the editor of the CPU node and of
// the element nodes of every type, and the types without a window row.
TEST(TypeTables, TheEditorOfEveryNodeAsTheWindowOpensIt) {
  using E = EditorChoice;
  struct Row {
    int type;
    EditorChoice cpu, element;
  };
  // clang-format off
  const Row rows[] = {
      {1,  E::DMX,             E::NotAvailableElement},
      {2,  E::MIDIUDP,         E::NotAvailableElement},
      {3,  E::SerialMaster,    E::SerialPort},
      {4,  E::LTC,             E::NotAvailableElement},
      {5,  E::IOCPU,           E::IOSlot},
      {6,  E::IOCPU,           E::IOSlot},
      {7,  E::IOArtNet,        E::IOSlot},
      {8,  E::IOArtNet,        E::IOSlot},
      {9,  E::NotAvailableCpu, E::NotAvailableElement},
      {10, E::NotAvailableCpu, E::NotAvailableElement},
      {11, E::NotAvailableCpu, E::NotAvailableElement},  // no window row
      {13, E::NotAvailableCpu, E::NotAvailableElement},
      {17, E::NotAvailableCpu, E::NotAvailableElement},
      {18, E::NotAvailableCpu, E::NotAvailableElement},
      {19, E::SerialMaster,    E::SerialPort},
      {20, E::NotAvailableCpu, E::RTPMIDI},
      {21, E::Nothing,         E::Nothing},
      {22, E::Nothing,         E::Nothing},
      {23, E::Nothing,         E::UMP},
      {26, E::NotAvailableCpu, E::NotAvailableElement},  // no row anywhere
  };
  // clang-format on
  for (const Row& row : rows) {
    EXPECT_EQ(ChooseEditor(row.type, -1, true), row.cpu) << "type " << row.type;
    EXPECT_EQ(ChooseEditor(row.type, 0, false), row.element) << "type " << row.type;
    EXPECT_EQ(ChooseEditor(row.type, -1, false), EditorChoice::ShowProperties) << row.type;
  }
  int windowRows = 0;
  for (const AppTypeView& view : AllAppTypeViews()) {
    (void)view;
    ++windowRows;
  }
  EXPECT_EQ(windowRows, 18);
}
