/*
 * Holds the table of application types as constant rows built at compile time by the Row builder.
 * Each row starts from AppTypeRow's defaults and sets only what its calls name. AppTypeOf searches
 * the table linearly and returns an all-default row of type 0 for a type without a row.
 * AllAppTypes exposes the table as a range, and PortNodeCount combines a row's port nodes with the
 * count a box reports.
 */
#include "protocol/model/app_types.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

#include "protocol/wire/codes.h"
#include "protocol/wire/window_text.h"

namespace ostrix {

namespace {

// A row built column by column; columns not named keep their defaults.
struct Row {
  AppTypeRow row;
  // A null cpuLabel keeps the default "Unknown CPU module" label, as for types 24 and 25.
  constexpr Row(int type, const char* name, const char* cpuLabel) {
    row.type = type;
    row.name = name;
    if (cpuLabel) row.cpuLabel = cpuLabel;
  }
  constexpr Row& Udp() {
    row.udpConfigured = true;
    return *this;
  }
  // I/O slots whose modules the application information lists.
  constexpr Row& Slots(int count) {
    row.slots = count;
    // Every call that sets the tail overwrites it, so the last of Slots, Board, ClearedModules or
    // NamedPorts in a chain decides appInfo.
    row.appInfo = AppInfoTail::Modules;
    return *this;
  }
  // One slot holding a board the type always has.
  constexpr Row& Board(uint8_t module) {
    row.slots = 1;
    row.appInfo = AppInfoTail::FixedModule;
    row.fixedModule = module;
    return *this;
  }
  constexpr Row& ClearedModules() {
    row.appInfo = AppInfoTail::ClearedModules;
    return *this;
  }
  constexpr Row& MasterInfo() {
    row.masterInfo = true;
    return *this;
  }
  template <size_t N>
  constexpr Row& Ports(const char* const (&labels)[N]) {
    row.ports.labels = labels;
    row.ports.count = static_cast<int>(N);
    return *this;
  }
  // Ports the box counts in its application information, with its name.
  template <size_t N>
  constexpr Row& NamedPorts(const char* const (&labels)[N], const char* countTitle,
                            const char* shortReplyName) {
    // Builds on Ports and then marks the count as reported, so PortNodeCount caps what the box
    // reports at the number of labels.
    Ports(labels);
    row.ports.reported = true;
    row.ports.countTitle = countTitle;
    row.appInfo = AppInfoTail::NameAndPorts;
    row.shortReplyName = shortReplyName;
    return *this;
  }
  constexpr Row& Live(LiveReads reads) {
    row.live = reads;
    return *this;
  }
  constexpr Row& Settings(CpuSettings cpu, ElementSettings elements = ElementSettings::None) {
    row.cpuSettings = cpu;
    row.elementSettings = elements;
    return *this;
  }
  constexpr Row& ElementsOnly(ElementSettings elements) {
    row.elementSettings = elements;
    return *this;
  }
};

// Setup labels shared by several rows.
constexpr const char* kDmxSetup = OSTRIX_TEXT("DMX Node Setup");
constexpr const char* kMidiSetup = OSTRIX_TEXT("MIDI Node Setup");
constexpr const char* kRackSetup = OSTRIX_TEXT("I/O Rack Setup");
constexpr const char* kRackArtNetSetup = OSTRIX_TEXT("I/O Rack Art-Net Setup");

// Port labels; each row using one of these arrays gets as many port nodes as the array has
// entries.
constexpr const char* kSerialPorts4[] = {OSTRIX_TEXT("Serial port 1"), OSTRIX_TEXT("Serial port 2"),
                                         OSTRIX_TEXT("Serial port 3"),
                                         OSTRIX_TEXT("Serial port 4")};
constexpr const char* kSerialPorts2[] = {OSTRIX_TEXT("Serial port 1"),
                                         OSTRIX_TEXT("Serial port 2")};
constexpr const char* kRtpPorts[] = {OSTRIX_TEXT("MIDI IN/OUT 1 (Port 5004)"),
                                     OSTRIX_TEXT("MIDI IN/OUT 2 (Port 5006)")};
constexpr const char* kUmpEndpoints[] = {OSTRIX_TEXT("Endpoint 1 (Port 5004)"),
                                         OSTRIX_TEXT("Endpoint 2 (Port 5005)")};

using Cpu = CpuSettings;
using Elements = ElementSettings;

// Rows are listed by ascending type, which AllAppTypes relies on; each chain ends in .row, copying
// the built AppTypeRow out of the temporary builder.
constexpr AppTypeRow kRows[] = {
    Row(1, "DMX Node", kDmxSetup).Live(LiveReads::DmxLevels).Settings(Cpu::Dmx).row,
    Row(2, "MIDI Node (UDP)", kMidiSetup).Udp().Settings(Cpu::Midi).row,
    Row(3, "Serial Node x4", OSTRIX_TEXT("Serial Node x4 Setup"))
        .ClearedModules()
        .Ports(kSerialPorts4)
        .Settings(Cpu::SerialDevice, Elements::SerialPorts)
        .row,
    Row(4, "Timecode Node", OSTRIX_TEXT("Timecode Node Setup")).Udp().Settings(Cpu::Timecode).row,
    Row(5, "I/O Rack 3 - OX mode", kRackSetup)
        .Slots(3)
        .Live(LiveReads::SlotValues)
        .Settings(Cpu::IoCpu, Elements::Slots)
        .row,
    Row(6, "I/O Rack 8 - OX mode", kRackSetup)
        .Slots(8)
        .Live(LiveReads::SlotValues)
        .Settings(Cpu::IoCpu, Elements::Slots)
        .row,
    Row(7, "I/O Rack 3 - Art-Net mode", kRackArtNetSetup)
        .Slots(3)
        .Settings(Cpu::ArtNet, Elements::Slots)
        .row,
    Row(8, "I/O Rack 8 - Art-Net mode", kRackArtNetSetup)
        .Slots(8)
        .Settings(Cpu::ArtNet, Elements::Slots)
        .row,
    Row(9, "I/O Rack 3 - MIDI mode", kMidiSetup).Udp().Slots(3).row,
    Row(10, "I/O Rack 8 - MIDI mode", kMidiSetup).Udp().Slots(8).row,
    Row(11, "Partner MIDI A", kMidiSetup).Udp().row,
    Row(12, "Partner MIDI B", OSTRIX_TEXT("MIDI Service Setup")).row,
    Row(13, "Partner Master C", kMidiSetup).Udp().MasterInfo().row,
    Row(14, "Partner Node D", kMidiSetup).Udp().row,
    Row(15, "DMX Node x2", kDmxSetup).row,
    Row(16, "Stage Node", kMidiSetup).row,
    Row(17, "Relay Node 4", kRackSetup).Board(kModuleMainsBoard4).row,
    Row(18, "Relay Node 6", kRackSetup).Board(kModuleMainsBoard6).row,
    Row(19, "Serial Node x2", OSTRIX_TEXT("Serial Node x2 Setup"))
        .Ports(kSerialPorts2)
        .Settings(Cpu::SerialDevice, Elements::SerialPorts)
        .row,
    Row(20, "RUD-AZER Izor", OSTRIX_TEXT("RUD-AZER Izor Setup"))
        .Udp()
        .NamedPorts(kRtpPorts, "MIDI ports", nullptr)
        .ElementsOnly(Elements::RtpPorts)
        .row,
    Row(21, "I/O Rack 3 - Modbus mode", kRackSetup).Slots(3).Live(LiveReads::SlotValues).row,
    Row(22, "I/O Rack 8 - Modbus mode", kRackSetup).Slots(8).Live(LiveReads::SlotValues).row,
    Row(23, "UMP Node", OSTRIX_TEXT("UMP Node Setup"))
        .Udp()
        .NamedPorts(kUmpEndpoints, "Endpoints", "UMP Node device")
        .ElementsOnly(Elements::UmpEndpoints)
        .row,
    Row(24, "DALI Node x2", nullptr).row,
    Row(25, "CAN Node", nullptr).row,
};

// Type 0 with every default; no row in kRows has type 0, so AppTypeOf(0) also returns this.
constexpr AppTypeRow kUnknown{};

}  // namespace

const AppTypeRow& AppTypeOf(int appType) {
  const auto found = std::find_if(std::begin(kRows), std::end(kRows),
                                  [appType](const AppTypeRow& r) { return r.type == appType; });
  return found == std::end(kRows) ? kUnknown : *found;
}

// The range covers kRows in place, so its pointers stay valid for the program's life.
AppTypeRows AllAppTypes() { return {std::begin(kRows), std::end(kRows)}; }

// For a type with a reported count, the box's number is capped at the table's count: type 20 has
// two labels, so a report of 5 gives 2 and a report of 1 gives 1. Other types always give their
// fixed count, such as 4 for type 3, and 0 for a type without a row.
int PortNodeCount(int appType, uint8_t reportedPorts) {
  const PortNodes& ports = AppTypeOf(appType).ports;
  return ports.reported ? std::min<int>(reportedPorts, ports.count) : ports.count;
}

}  // namespace ostrix
