// Names shown for application and module type codes (the per-type facts
// are the rows of app_types.h).
#pragma once

#include <cstdint>

namespace ostrix {

const char* AppTypeName(int appType);
const char* CpuSetupLabel(int appType);
const char* ModuleTypeName(uint8_t moduleType);
bool IsUdpConfiguredType(int appType);

}  // namespace ostrix
