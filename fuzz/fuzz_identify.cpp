// Identity, application-information and type-13 replies, over either channel.
#include <cstring>
#include <initializer_list>

#include "protocol/model/identity_codec.h"
#include "protocol/model/names.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int length = static_cast<int>(size);
  for (bool viaUdp : {false, true}) {
    ostrix::BoxRecord record;
    // All three decoders fill the same record in turn, so each sees what the previous one left
    // there; no result is checked.
    ostrix::DecodeIdentityReply(data, length, viaUdp, record);
    ostrix::DecodeAppInfoReply(data, length, viaUdp, record);
    ostrix::DecodeMasterInfoReply(data, length, record);
    // Whatever was decoded, the device name must end inside its field; the name lookups then run
    // on any type byte.
    if (record.deviceName[ostrix::kDeviceNameSize - 1] != '\0') __builtin_trap();
    if (std::strlen(record.deviceName) >= ostrix::kDeviceNameSize) __builtin_trap();
    (void)ostrix::AppTypeName(record.appType);
    (void)ostrix::CpuSetupLabel(record.appType);
    for (const auto& module : record.modules) (void)ostrix::ModuleTypeName(module[0]);
  }
  return 0;
}
