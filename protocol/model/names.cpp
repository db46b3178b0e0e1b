// Display names of application and module type codes.
#include "protocol/model/names.h"

#include "protocol/model/app_types.h"
#include "protocol/wire/codes.h"

namespace ostrix {

// Reads the name from the type's row through AppTypeOf.
const char* AppTypeName(int appType) { return AppTypeOf(appType).name; }

// Reads the CPU setup label from the same type row.
const char* CpuSetupLabel(int appType) { return AppTypeOf(appType).cpuLabel; }

// Exact codes are tried first; 0x94 and 0x95 share the name "OUT4-E".
const char* ModuleTypeName(uint8_t moduleType) {
  switch (moduleType) {
    case 0x81: return "IN8-A";
    case 0x82: return "IN4-B";
    case 0x83: return "IN4-C";
    case 0x90: return "OUT4-A";
    case 0x91: return "OUT4-B";
    case 0x92: return "OUT8-C";
    case 0x93: return "OUT8-D";
    case 0x94:
    case 0x95: return "OUT4-E";
    case 0x96: return "OUT4-F";
    case 0x97: return "OUT4-G";
    case kModuleMainsBoard4: return "Mains Board 4";
    case kModuleMainsBoard6: return "Mains Board 6";
    case 0xA0: return "ADC8-A";
    case 0xA1: return "ADC8-B";
    case 0xA2: return "ADC4-C";
    case 0xB0: return "DAC8-A";
    case 0xB1: return "DAC4-B";
    case 0xC0: return "Audio Player";
    case 0xD0: return "Stage Unit";
    case kModuleEmpty: return "Empty";
    default: break;
  }
  // A code not listed above is named by its family bits, so an unlisted digital, analog, input or
  // output module still gets its kind in the text.
  switch (moduleType & kModuleFamilyMask) {
    case kModuleDigitalIn: return "Unknown digital input module type";
    case kModuleDigitalOut: return "Unknown digital output module type";
    case kModuleAnalogIn: return "Unknown analog input module type";
    case kModuleAnalogOut: return "Unknown analog output module type";
    default: return "Unknown I/O module type";
  }
}

// Comes from the row's udpConfigured flag.
bool IsUdpConfiguredType(int appType) { return AppTypeOf(appType).udpConfigured; }

}  // namespace ostrix
