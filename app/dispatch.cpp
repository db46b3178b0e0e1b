#include "app/dispatch.h"

namespace ostrix {

EditorChoice ChooseEditor(int appType, int element, bool cpuNode) {
  if (cpuNode) {
    switch (appType) {
      case 1: return EditorChoice::DMX;
      case 2: return EditorChoice::MIDIUDP;
      case 3: case 19: return EditorChoice::SerialMaster;
      case 4: return EditorChoice::LTC;
      case 5: case 6: return EditorChoice::IOCPU;
      case 7: case 8: return EditorChoice::IOArtNet;
      case 21: case 22: case 23: return EditorChoice::Nothing;
      default: return EditorChoice::NotAvailableCpu;
    }
  }
  if (element == -1) return EditorChoice::ShowProperties;
  switch (appType) {
    case 3: case 19: return EditorChoice::SerialPort;
    case 5: case 6: case 7: case 8: return EditorChoice::IOSlot;
    case 20: return EditorChoice::RTPMIDI;
    case 23: return EditorChoice::UMP;
    case 21: case 22: return EditorChoice::Nothing;
    default: return EditorChoice::NotAvailableElement;
  }
}

MonitorChoice ChooseMonitor(int appType, int element) {
  switch (appType) {
    case 1: return MonitorChoice::DMX;
    case 5: case 6: case 21: case 22:
      return element == -1 ? MonitorChoice::SelectSlot : MonitorChoice::Slot;
    default: return MonitorChoice::NotSupported;
  }
}

SlotMonitorChoice ChooseSlotMonitor(uint8_t moduleCode) {
  if (moduleCode >= 0x80 && moduleCode <= 0x9F) return SlotMonitorChoice::Digital;
  if (moduleCode >= 0xA0 && moduleCode <= 0xBF) return SlotMonitorChoice::Analog;
  return SlotMonitorChoice::NotPossible;
}

int SlotImage(uint8_t moduleCode) {
  if (moduleCode == 0xFF) return 5;
  switch (moduleCode & 0xF0) {
    case 0x80: return 6;
    case 0x90: return 7;
    case 0xA0: return 8;
    case 0xB0: return 9;
    default: return -1;
  }
}

int SlotCount(int appType) {
  switch (appType) {
    case 5: case 7: case 9: case 21: return 3;
    case 6: case 8: case 10: case 22: return 8;
    case 17: case 18: return 1;
    default: return 0;
  }
}

}  // namespace ostrix
