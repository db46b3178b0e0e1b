// Which monitor a box's node or a slot gets: the one decision behind the main
// window's "Monitor" and `ostrixctl watch`.  No sockets.
#pragma once

#include <cstdint>

namespace ostrix {

enum class MonitorChoice {
  NotSupported,  // "Monitoring function not available for this module or slot"
  SelectSlot,    // rack without a selected slot
  DMX,
  Slot,  // connect, then decide by the slot's module (ChooseSlotMonitor)
};

// By the type's live reads; `element` is the selected slot, -1 for none.
MonitorChoice ChooseMonitor(int appType, int element);

enum class SlotMonitorChoice { Digital, Analog, NotPossible };

SlotMonitorChoice ChooseSlotMonitor(uint8_t moduleCode);

// A slot whose module has no values to show (SlotMonitorChoice::NotPossible).
extern const char* const kSlotNotMonitorableText;

}  // namespace ostrix
