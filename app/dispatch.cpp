#include "app/dispatch.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "protocol/app_types.h"
#include "protocol/codes.h"

namespace ostrix {

namespace {

using E = EditorChoice;
constexpr CpuNode kAlways = CpuNode::Always, kWithoutPorts = CpuNode::WithoutPorts;
constexpr int kNone = kImageNone;

// type, CPU node, its image, image of the port nodes, box name, CPU editor,
// element editor.
constexpr AppTypeView kViews[] = {
    {1, kAlways, kImageDmx, kNone, BoxName::TypeName, E::DMX, E::NotAvailableElement},
    {2, kAlways, kImageMidi, kNone, BoxName::TypeName, E::MIDIUDP, E::NotAvailableElement},
    {3, kAlways, kNone, kImageSerial, BoxName::TypeName, E::SerialMaster, E::SerialPort},
    {4, kAlways, kImageMidi, kNone, BoxName::TypeName, E::LTC, E::NotAvailableElement},
    {5, kAlways, kImageTcpUdp, kNone, BoxName::TypeName, E::IOCPU, E::IOSlot},
    {6, kAlways, kImageTcpUdp, kNone, BoxName::TypeName, E::IOCPU, E::IOSlot},
    {7, kAlways, kImageDmx, kNone, BoxName::TypeName, E::IOArtNet, E::IOSlot},
    {8, kAlways, kImageDmx, kNone, BoxName::TypeName, E::IOArtNet, E::IOSlot},
    {9, kAlways, kImageMidi, kNone, BoxName::TypeName, E::NotAvailableCpu, E::NotAvailableElement},
    {10, kAlways, kImageMidi, kNone, BoxName::TypeName, E::NotAvailableCpu, E::NotAvailableElement},
    {13, kAlways, kNone, kNone, BoxName::TypeName, E::NotAvailableCpu, E::NotAvailableElement},
    {17, kAlways, kNone, kNone, BoxName::TypeName, E::NotAvailableCpu, E::NotAvailableElement},
    {18, kAlways, kNone, kNone, BoxName::TypeName, E::NotAvailableCpu, E::NotAvailableElement},
    {19, kAlways, kImageTcpUdp, kImageSerial, BoxName::TypeName, E::SerialMaster, E::SerialPort},
    {20, kWithoutPorts, kImageMidi, kImageMidi, BoxName::DeviceNameOrTypeName, E::NotAvailableCpu,
     E::RTPMIDI},
    {21, kAlways, kNone, kNone, BoxName::TypeName, E::Nothing, E::Nothing},
    {22, kAlways, kNone, kNone, BoxName::TypeName, E::Nothing, E::Nothing},
    {23, kWithoutPorts, kImageMidi, kImageMidi, BoxName::DeviceName, E::Nothing, E::UMP},
};

constexpr AppTypeView kNoView{};

}  // namespace

const AppTypeView& AppTypeViewOf(int appType) {
  const auto found = std::find_if(std::begin(kViews), std::end(kViews),
                                  [appType](const AppTypeView& v) { return v.type == appType; });
  return found == std::end(kViews) ? kNoView : *found;
}

AppTypeViews AllAppTypeViews() { return {std::begin(kViews), std::end(kViews)}; }

EditorChoice ChooseEditor(int appType, int element, bool cpuNode) {
  if (cpuNode) return AppTypeViewOf(appType).cpuEditor;
  if (element == -1) return EditorChoice::ShowProperties;
  return AppTypeViewOf(appType).elementEditor;
}

MonitorChoice ChooseMonitor(int appType, int element) {
  switch (AppTypeOf(appType).live) {
    case LiveReads::DmxLevels: return MonitorChoice::DMX;
    case LiveReads::SlotValues:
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

int SlotImage(uint8_t moduleCode) {
  if (moduleCode == kModuleEmpty) return kImageEmptySlot;
  switch (moduleCode & kModuleFamilyMask) {
    case kModuleDigitalIn: return kImageDigitalIn;
    case kModuleDigitalOut: return kImageDigitalOut;
    case kModuleAnalogIn: return kImageAnalogIn;
    case kModuleAnalogOut: return kImageAnalogOut;
    default: return kImageNone;
  }
}

int SlotCount(int appType) { return AppTypeOf(appType).slots; }

bool HasCpuNode(int appType, int portNodes) {
  switch (AppTypeViewOf(appType).cpuNode) {
    case CpuNode::Always: return true;
    case CpuNode::WithoutPorts: return portNodes == 0;
    case CpuNode::None: break;
  }
  return false;
}

std::string BoxNodeName(const BoxRecord& record) {
  const std::string deviceName(record.deviceName, strnlen(record.deviceName, kDeviceNameSize));
  switch (AppTypeViewOf(record.appType).boxName) {
    case BoxName::DeviceName: return deviceName;
    case BoxName::DeviceNameOrTypeName:
      if (!deviceName.empty()) return deviceName;
      break;
    case BoxName::TypeName: break;
  }
  return AppTypeName(record.appType);
}

}  // namespace ostrix
