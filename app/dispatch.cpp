/*
 * Builds the window's per-type view table once, by joining the fixed kViewRows with each type's
 * settings from AppTypeOf and choosing the CPU and element editors from those settings. Lookups
 * search the built table by type. A type missing from it gets a default view with no CPU node and
 * the not-available editors. ChooseEditor, HasCpuNode and BoxNodeName read that view, while
 * SlotImage maps a module code to a tree image on its own.
 */
#include "app/dispatch.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "protocol/model/app_types.h"
#include "protocol/wire/codes.h"

namespace ostrix {

namespace {

constexpr CpuNode kAlways = CpuNode::Always, kWithoutPorts = CpuNode::WithoutPorts;
constexpr int kNone = kImageNone;
constexpr bool kQuiet = true;  // no editor and no message where the type has none

// What only the window knows of a type: its nodes' images, the name of its
// box node, and whether a node without an editor stays quiet.  The editors
// follow from the type's parameter groups (protocol/model/app_types.h).
struct ViewRow {
  int type;
  CpuNode cpuNode;
  // Tree images of the CPU node and of the port nodes, kNone where the type shows none.
  int cpuImage, portImage;
  BoxName boxName;
  bool quiet;
};

// clang-format off
constexpr ViewRow kViewRows[] = {
    {1,  kAlways,       kImageDmx,    kNone,        BoxName::TypeName,             false},
    {2,  kAlways,       kImageMidi,   kNone,        BoxName::TypeName,             false},
    {3,  kAlways,       kNone,        kImageSerial, BoxName::TypeName,             false},
    {4,  kAlways,       kImageMidi,   kNone,        BoxName::TypeName,             false},
    {5,  kAlways,       kImageTcpUdp, kNone,        BoxName::TypeName,             false},
    {6,  kAlways,       kImageTcpUdp, kNone,        BoxName::TypeName,             false},
    {7,  kAlways,       kImageDmx,    kNone,        BoxName::TypeName,             false},
    {8,  kAlways,       kImageDmx,    kNone,        BoxName::TypeName,             false},
    {9,  kAlways,       kImageMidi,   kNone,        BoxName::TypeName,             false},
    {10, kAlways,       kImageMidi,   kNone,        BoxName::TypeName,             false},
    {13, kAlways,       kNone,        kNone,        BoxName::TypeName,             false},
    {17, kAlways,       kNone,        kNone,        BoxName::TypeName,             false},
    {18, kAlways,       kNone,        kNone,        BoxName::TypeName,             false},
    {19, kAlways,       kImageTcpUdp, kImageSerial, BoxName::TypeName,             false},
    {20, kWithoutPorts, kImageMidi,   kImageMidi,   BoxName::DeviceNameOrTypeName, false},
    {21, kAlways,       kNone,        kNone,        BoxName::TypeName,             kQuiet},
    {22, kAlways,       kNone,        kNone,        BoxName::TypeName,             kQuiet},
    {23, kWithoutPorts, kImageMidi,   kImageMidi,   BoxName::DeviceName,           kQuiet},
};
// clang-format on

EditorChoice CpuEditorOf(CpuSettings settings, bool quiet) {
  // Each kind of settings maps to its editor. With no CPU settings, a quiet type gets Nothing and
  // any other type gets the not-available message.
  switch (settings) {
    case CpuSettings::Dmx: return EditorChoice::DMX;
    case CpuSettings::Midi: return EditorChoice::MIDIUDP;
    case CpuSettings::Timecode: return EditorChoice::LTC;
    case CpuSettings::SerialDevice: return EditorChoice::SerialMaster;
    case CpuSettings::IoCpu: return EditorChoice::IOCPU;
    case CpuSettings::ArtNet: return EditorChoice::IOArtNet;
    case CpuSettings::None: break;
  }
  return quiet ? EditorChoice::Nothing : EditorChoice::NotAvailableCpu;
}

EditorChoice ElementEditorOf(ElementSettings settings, bool quiet) {
  switch (settings) {
    case ElementSettings::Slots: return EditorChoice::IOSlot;
    case ElementSettings::SerialPorts: return EditorChoice::SerialPort;
    case ElementSettings::RtpPorts: return EditorChoice::RTPMIDI;
    case ElementSettings::UmpEndpoints: return EditorChoice::UMP;
    case ElementSettings::None: break;
  }
  // Same rule for element nodes: with no element settings, a quiet type gets Nothing and any other
  // type gets NotAvailableElement.
  return quiet ? EditorChoice::Nothing : EditorChoice::NotAvailableElement;
}

const std::vector<AppTypeView>& Views() {
  // A function-local static, built once on first use, and C++ makes its initialization
  // thread-safe. Later calls return the same vector, so the pointers from AllAppTypeViews stay
  // valid.
  static const std::vector<AppTypeView> views = [] {
    std::vector<AppTypeView> built;
    for (const ViewRow& v : kViewRows) {
      const AppTypeRow& type = AppTypeOf(v.type);
      built.push_back({v.type, v.cpuNode, v.cpuImage, v.portImage, v.boxName,
                       CpuEditorOf(type.cpuSettings, v.quiet),
                       ElementEditorOf(type.elementSettings, v.quiet)});
    }
    return built;
  }();
  return views;
}

// Default view for an unlisted type: CpuNode::None, no images, TypeName, and the two not-available
// editors.
constexpr AppTypeView kNoView{};

}  // namespace

const AppTypeView& AppTypeViewOf(int appType) {
  const std::vector<AppTypeView>& views = Views();
  const auto found = std::find_if(views.begin(), views.end(),
                                  [appType](const AppTypeView& v) { return v.type == appType; });
  // Linear search over the rows; the first row with the type wins.
  return found == views.end() ? kNoView : *found;
}

AppTypeViews AllAppTypeViews() {
  const std::vector<AppTypeView>& views = Views();
  // A pointer range over the static vector, usable in a range-for.
  return {views.data(), views.data() + views.size()};
}

EditorChoice ChooseEditor(int appType, int element, bool cpuNode) {
  if (cpuNode) return AppTypeViewOf(appType).cpuEditor;
  // Element -1 selects ShowProperties; any other element uses the type's element editor.
  if (element == -1) return EditorChoice::ShowProperties;
  return AppTypeViewOf(appType).elementEditor;
}

int SlotImage(uint8_t moduleCode) {
  // The empty code is checked first, on the whole code. Other codes are sorted by their family
  // bits alone, and an unknown family gives kImageNone.
  if (moduleCode == kModuleEmpty) return kImageEmptySlot;
  switch (moduleCode & kModuleFamilyMask) {
    case kModuleDigitalIn: return kImageDigitalIn;
    case kModuleDigitalOut: return kImageDigitalOut;
    case kModuleAnalogIn: return kImageAnalogIn;
    case kModuleAnalogOut: return kImageAnalogOut;
    default: return kImageNone;
  }
}

bool HasCpuNode(int appType, int portNodes) {
  switch (AppTypeViewOf(appType).cpuNode) {
    case CpuNode::Always: return true;
    // For WithoutPorts, a box reporting 0 port nodes gets a CPU node, while one reporting 2 does
    // not.
    case CpuNode::WithoutPorts: return portNodes == 0;
    case CpuNode::None: break;
  }
  return false;
}

std::string BoxNodeName(const BoxRecord& record) {
  // strnlen stops at the terminator or after kDeviceNameSize bytes, so reading never goes past an
  // unterminated field.
  const std::string deviceName(record.deviceName, strnlen(record.deviceName, kDeviceNameSize));
  switch (AppTypeViewOf(record.appType).boxName) {
    case BoxName::DeviceName: return deviceName;
    case BoxName::DeviceNameOrTypeName:
      // An empty device name falls back to the type's name here, while DeviceName returns it even
      // when it is empty.
      if (!deviceName.empty()) return deviceName;
      break;
    case BoxName::TypeName: break;
  }
  return AppTypeName(record.appType);
}

}  // namespace ostrix
