/*
 * Picks the monitor a box's node opens from its type's live reads, and a slot's monitor from its
 * module's family; no other input decides.
 */
#include "protocol/model/monitor_choice.h"

#include "protocol/model/app_types.h"
#include "protocol/wire/codes.h"
#include "protocol/wire/window_text.h"

namespace ostrix {

const char* const kSlotNotMonitorableText =
    OSTRIX_TEXT("Monitoring is not possible on this type of I/O module");

MonitorChoice ChooseMonitor(int appType, int element) {
  switch (AppTypeOf(appType).live) {
    case LiveReads::DmxLevels: return MonitorChoice::DMX;
    case LiveReads::SlotValues:
      // -1 means no slot is selected, so the user is asked to pick one first.
      return element == -1 ? MonitorChoice::SelectSlot : MonitorChoice::Slot;
    case LiveReads::None: break;
  }
  return MonitorChoice::NotSupported;
}

SlotMonitorChoice ChooseSlotMonitor(uint8_t moduleCode) {
  if (IsDigitalModule(moduleCode)) return SlotMonitorChoice::Digital;
  if (IsAnalogModule(moduleCode)) return SlotMonitorChoice::Analog;
  return SlotMonitorChoice::NotPossible;
}

}  // namespace ostrix
