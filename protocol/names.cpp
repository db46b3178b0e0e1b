// Display names of application and module type codes.
#include "protocol/box_table.h"

namespace ostrix {

const char* AppTypeName(int appType) {
  static const char* const kNames[] = {
      "DMX Node",                   // 1
      "MIDI Node (UDP)",            // 2
      "Serial Node x4",             // 3
      "Timecode Node",              // 4
      "I/O Rack 3 - OX mode",       // 5
      "I/O Rack 8 - OX mode",       // 6
      "I/O Rack 3 - Art-Net mode",  // 7
      "I/O Rack 8 - Art-Net mode",  // 8
      "I/O Rack 3 - MIDI mode",     // 9
      "I/O Rack 8 - MIDI mode",     // 10
      "Partner MIDI A",             // 11
      "Partner MIDI B",             // 12
      "Partner Master C",           // 13
      "Partner Node D",             // 14
      "DMX Node x2",                // 15
      "Stage Node",                 // 16
      "Relay Node 4",               // 17
      "Relay Node 6",               // 18
      "Serial Node x2",             // 19
      "RUD-AZER Izor",              // 20
      "I/O Rack 3 - Modbus mode",   // 21
      "I/O Rack 8 - Modbus mode",   // 22
      "UMP Node",                   // 23
      "DALI Node x2",               // 24
      "CAN Node",                   // 25
  };
  // The table is in code order from 1, so code n is entry n-1; 0, negative codes and codes above
  // 25 get the unknown text.
  if (appType >= 1 && appType <= 25) return kNames[appType - 1];
  return "Unknown Ostrix type";
}

const char* CpuSetupLabel(int appType) {
  // Several codes share one label; codes 24 and 25, and any code outside 1..25, get "Unknown CPU
  // module".
  switch (appType) {
    case 1: case 15: return "DMX Node Setup";
    case 3: return "Serial Node x4 Setup";
    case 4: return "Timecode Node Setup";
    case 5: case 6: case 17: case 18: case 21: case 22: return "I/O Rack Setup";
    case 7: case 8: return "I/O Rack Art-Net Setup";
    case 12: return "MIDI Service Setup";
    case 19: return "Serial Node x2 Setup";
    case 20: return "RUD-AZER Izor Setup";
    case 23: return "UMP Node Setup";
    case 2: case 9: case 10: case 11: case 13: case 14: case 16: return "MIDI Node Setup";
    default: return "Unknown CPU module";
  }
}

const char* ModuleTypeName(uint8_t moduleType) {
  switch (moduleType) {
    case 0x81: return "IN8-A";
    case 0x82: return "IN4-B";
    case 0x83: return "IN4-C";
    case 0x90: return "OUT4-A";
    case 0x91: return "OUT4-B";
    case 0x92: return "OUT8-C";
    case 0x93: return "OUT8-D";
    // 0x94 and 0x95 share one name.
    case 0x94: case 0x95: return "OUT4-E";
    case 0x96: return "OUT4-F";
    case 0x97: return "OUT4-G";
    case 0x9E: return "Mains Board 4";
    case 0x9F: return "Mains Board 6";
    case 0xA0: return "ADC8-A";
    case 0xA1: return "ADC8-B";
    case 0xA2: return "ADC4-C";
    case 0xB0: return "DAC8-A";
    case 0xB1: return "DAC4-B";
    case 0xC0: return "Audio Player";
    case 0xD0: return "Stage Unit";
    case 0xFF: return "Empty";
    default: break;
  }
  // A code without a name of its own is classed by its high nibble. For example, 0x84 gives 0x80,
  // an unknown digital input, and 0xC1 falls to the general text.
  switch (moduleType & 0xF0) {
    case 0x80: return "Unknown digital input module type";
    case 0x90: return "Unknown digital output module type";
    case 0xA0: return "Unknown analog input module type";
    case 0xB0: return "Unknown analog output module type";
    default: return "Unknown I/O module type";
  }
}

bool IsUdpConfiguredType(int appType) {
  // True only for the nine codes listed; every other code, known or not, gives false.
  switch (appType) {
    case 2: case 4: case 9: case 10: case 11: case 13: case 14: case 20: case 23: return true;
    default: return false;
  }
}

}  // namespace ostrix
