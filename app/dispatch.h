// Which window the main window opens for a tree node or for "Monitor",
// decided from the box's application type and the kind of node.
#pragma once

#include <cstdint>

namespace ostrix {

enum class EditorChoice {
  ShowProperties,       // root or box node
  Nothing,              // no editor and no message (Modbus racks, UMP CPU node)
  NotAvailableCpu,      // "Editor not available for this Ostrix CPU"
  NotAvailableElement,  // "Editor not available for this Ostrix element"
  DMX, MIDIUDP, SerialMaster, LTC, IOCPU, IOArtNet,  // CPU nodes
  SerialPort, IOSlot, RTPMIDI, UMP,                  // element nodes
};

EditorChoice ChooseEditor(int appType, int element, bool cpuNode);

enum class MonitorChoice {
  NotSupported,  // "Monitoring function not available for this module or slot"
  SelectSlot,    // rack without a selected slot
  DMX,
  Slot,          // connect, then decide by the slot's module (ChooseSlotMonitor)
};

enum class SlotMonitorChoice { Digital, Analog, NotPossible };

MonitorChoice ChooseMonitor(int appType, int element);
SlotMonitorChoice ChooseSlotMonitor(uint8_t moduleCode);

// Tree image of a slot node, -1 for none.
int SlotImage(uint8_t moduleCode);
// Number of slot nodes of a rack type, 0 for other types.
int SlotCount(int appType);

}  // namespace ostrix
