// One row per application type a box reports: its names, how it is
// configured, what its application information carries, its element nodes
// and the parameter groups it has.  A new type is one row here (and one in
// the window's table beside app/dispatch.h when it has nodes or editors).
#pragma once

#include <cstdint>

#include "protocol/wire/window_text.h"

namespace ostrix {

// What the application information carries after its first four bytes.
enum class AppInfoTail : uint8_t {
  None,
  Modules,         // eight module pairs, slot 0 first
  FixedModule,     // nothing: slot 0 holds the type's fixed board
  ClearedModules,  // nothing: the first four module pairs read as 0
  NameAndPorts,    // a port count and a device name
};

// The live reads a box of the type answers, for the monitors.
enum class LiveReads : uint8_t { None, DmxLevels, SlotValues };

// The parameter group of the CPU, and the one of each element.
enum class CpuSettings : uint8_t { None, Dmx, Midi, Timecode, SerialDevice, IoCpu, ArtNet };
enum class ElementSettings : uint8_t { None, Slots, SerialPorts, RtpPorts, UmpEndpoints };

// Element nodes that are ports rather than slots: one label per port.  A
// type whose box reports its port count has up to `count` of them, as many
// as it reports; the others always have `count`.
struct PortNodes {
  const char* const* labels = nullptr;
  int count = 0;
  bool reported = false;
  const char* countTitle = nullptr;  // what a reported count is called
};

struct AppTypeRow {
  int type = 0;
  const char* name = "Unknown Ostrix type";
  const char* cpuLabel = OSTRIX_TEXT("Unknown CPU module");
  bool udpConfigured = false;  // network settings and parameters over UDP
  int slots = 0;               // I/O slots
  AppInfoTail appInfo = AppInfoTail::None;
  uint8_t fixedModule = 0;               // with AppInfoTail::FixedModule
  const char* shortReplyName = nullptr;  // device name when the reply has none
  bool masterInfo = false;               // the 'p'/'q' exchange for the master block
  PortNodes ports;
  LiveReads live = LiveReads::None;
  CpuSettings cpuSettings = CpuSettings::None;
  ElementSettings elementSettings = ElementSettings::None;
};

// The row of a type; the row of type 0 (all defaults) for a type without one.
const AppTypeRow& AppTypeOf(int appType);

// Every row, types in ascending order.
struct AppTypeRows {
  const AppTypeRow* first;
  const AppTypeRow* last;
  const AppTypeRow* begin() const { return first; }
  const AppTypeRow* end() const { return last; }
};
AppTypeRows AllAppTypes();

// How many port nodes a box of the type has, given the port count it reported.
int PortNodeCount(int appType, uint8_t reportedPorts);

}  // namespace ostrix
