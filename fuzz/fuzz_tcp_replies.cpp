// Replies to the TCP parameter reads and the monitor reads.
#include "protocol/wire/monitor_codec.h"
#include "protocol/wire/tcp_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace ostrix;
  const int n = static_cast<int>(size);
  uint8_t a, b, c;
  int x, y, z;
  bool flag;
  uint32_t address;
  uint16_t port;
  SerialMasterParameters master;
  SerialPortParameters serial;
  uint8_t levels[16], values[8];
  // Every parser gets the same bytes and its result is ignored; only crashes and writes past the
  // fixed out-arguments count.
  ParseDMXReply(data, n, a, b, c);
  ParseIOArtNetReply(data, n, x, y, z);
  ParseIOCPUReply(data, n, flag, address, port);
  ParseIOSlotReply(data, n, x);
  ParseSerialMasterReply(data, n, master);
  ParseSerialPortReply(data, n, serial);
  ParseDMXMonitorReply(data, n, true, levels);
  ParseDMXMonitorReply(data, n, false, levels);
  // The third argument is the first input byte masked to 0..7, or 0 for empty input.
  ParseIOSlotValuesReply(data, n, size ? data[0] & 7 : 0, values);
  return 0;
}
