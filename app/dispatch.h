// Which window the main window opens for a tree node or for "Monitor",
// decided from the box's application type and the kind of node, and the
// window's table of application types: tree nodes and editors.
#pragma once

#include <cstdint>
#include <string>

#include "protocol/commands/box_table.h"
#include "protocol/model/monitor_choice.h"

namespace ostrix {

enum class EditorChoice {
  ShowProperties,       // root or box node
  Nothing,              // no editor and no message (Modbus racks, UMP CPU node)
  NotAvailableCpu,      // "Editor not available for this Ostrix CPU"
  NotAvailableElement,  // "Editor not available for this Ostrix element"
  DMX,
  MIDIUDP,
  SerialMaster,
  LTC,
  IOCPU,
  IOArtNet,  // CPU nodes
  SerialPort,
  IOSlot,
  RTPMIDI,
  UMP,  // element nodes
};

EditorChoice ChooseEditor(int appType, int element, bool cpuNode);

// The monitor's choice is protocol/model/monitor_choice.h's, shared with
// `ostrixctl watch`.

// Images of the device tree, in the order of the window's image list.
constexpr int kImageNone = -1;
constexpr int kImageBox = 0, kImageMidi = 1, kImageDmx = 2, kImageSerial = 3, kImageTcpUdp = 4;
constexpr int kImageEmptySlot = 5, kImageDigitalIn = 6, kImageDigitalOut = 7;
constexpr int kImageAnalogIn = 8, kImageAnalogOut = 9, kImageNetwork = 10;

// Tree image of a slot node, -1 for none.
int SlotImage(uint8_t moduleCode);

// When a box node has a CPU node: never, always, or only while the box
// reports no ports (its port nodes then hang under the box node).
enum class CpuNode { None, Always, WithoutPorts };
// Which name labels a box node.
enum class BoxName { TypeName, DeviceName, DeviceNameOrTypeName };

// The window's row of an application type; slot and port nodes come from
// the type's row in protocol/model/app_types.h.
struct AppTypeView {
  int type = 0;
  CpuNode cpuNode = CpuNode::None;
  int cpuImage = kImageNone;
  int portImage = kImageNone;
  BoxName boxName = BoxName::TypeName;
  EditorChoice cpuEditor = EditorChoice::NotAvailableCpu;
  EditorChoice elementEditor = EditorChoice::NotAvailableElement;
};
// The row of a type; a row with no CPU node and no editor for a type
// without one.
const AppTypeView& AppTypeViewOf(int appType);
struct AppTypeViews {
  const AppTypeView* first;
  const AppTypeView* last;
  const AppTypeView* begin() const { return first; }
  const AppTypeView* end() const { return last; }
};
AppTypeViews AllAppTypeViews();

// Whether a box of the type with `portNodes` port nodes has a CPU node.
bool HasCpuNode(int appType, int portNodes);
// The name in front of the address on a box node: the record's device name
// (up to its terminator or the end of the field) or the type's name.
std::string BoxNodeName(const BoxRecord& record);

}  // namespace ostrix
