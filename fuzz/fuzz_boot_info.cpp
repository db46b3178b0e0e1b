// The boot loader's discovery record, over either transport.
#include <initializer_list>

#include "protocol/wire/boot_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace ostrix;
  for (bool viaUdp : {false, true}) {
    BootLoaderInfo info;
    if (ParseBootLoaderInfo(data, static_cast<int>(size), viaUdp, info)) {
      const int version = BootVersionFromRecord(info, viaUdp);
      if (version < 0 || version > 5) __builtin_trap();
      if (info.HasMac()) (void)info.Mac()[5];
    }
  }
  return 0;
}
