// Configuration, name, RUD-AZER Izor port and UMP endpoint datagrams.  What
// is decoded is also packed again: no name may overrun its field.
#include <cstring>
#include <initializer_list>

#include "protocol/wire/udp_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace ostrix;
  const int n = static_cast<int>(size);
  // Config replies are tried for both device kinds; one that parses is packed back into a request
  // of fixed size.
  for (MidiDeviceKind kind : {MidiDeviceKind::Timecode, MidiDeviceKind::Midi}) {
    UDPMIDIParameters p;
    if (ParseConfigReply(kind, data, n, p)) {
      uint8_t out[kConfigRequestSize];
      PackConfigRequest(kind, p, out);
    }
    // The name parse reuses `p` from the config attempt; a parsed name must end inside its array
    // before it is packed.
    if (ParseNameReply(data, n, p.name)) {
      if (std::strlen(p.name) >= sizeof p.name) __builtin_trap();
      uint8_t out[kNameRequestSize];
      PackNameRequest(p.name, out);
    }
  }
  RTPMIDIParameters rtp;
  if (ParseRTPReply(data, n, rtp)) {
    if (std::strlen(rtp.sessionName) > kSessionNameMax) __builtin_trap();
    uint8_t out[kRTPRequestMax];
    // The length PackRTPRequest returns must fit the buffer it just wrote.
    if (PackRTPRequest(1, rtp, out) > sizeof out) __builtin_trap();
  }
  UMPParameters ump;
  if (ParseUMPReply(data, n, ump)) {
    if (std::strlen(ump.endpointName) > kEndpointNameMax) __builtin_trap();
    uint8_t out[kUMPRequestSize];
    PackUMPRequest(0, ump, out);
    // Byte 8 of the packed UMP request must not exceed kEndpointNameMax.
    if (out[8] > kEndpointNameMax) __builtin_trap();
  }
  return 0;
}
