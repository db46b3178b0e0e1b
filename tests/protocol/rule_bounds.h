// Every numeric and length rule of the settings at its edges: the last value
// accepted and the first refused, on each side the rule has one, with the
// refusal's text, and where the window takes the value.  One table for both
// front ends: rule_bounds_test puts each row through CheckSettings (what
// `ostrixctl set` and `restore` apply), the editors' tests type it into the
// window and press Upload.  A bound moved by one either way fails a row.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "protocol/model/parameters.h"

namespace ostrix::test {

// The editor's control the value is typed into, or why the window has none.
enum class WindowField {
  kDmxUniverseIn,
  kDmxUniverseOut,
  kArtNetBase,
  kArtNetUniverseIn,
  kArtNetUniverseOut,
  kSlotTimeout,
  kSerialDestinationPort,
  kMidiNodeName,
  kSessionName,
  kUmpEndpointName,
  kDataBitsChoice,  // lists of the values the rule accepts: nothing else can be chosen
  kStopBitsChoice,
  kParityChoice,
  kFollowsFromSpeed  // the baud divisor is worked out from the speed typed
};

struct Bound {
  const char* what;
  std::function<void(BoxSettings&, long long)> set;  // the value into a valid group
  long long accepted, refused;
  const char* where;
  const char* text;
  WindowField field;
};

// A name of `n` bytes, for the length rules.
inline std::string NameOfBytes(long long n) { return std::string(static_cast<size_t>(n), 'x'); }

inline const std::vector<Bound>& RuleBounds() {
  using F = WindowField;
  using S = BoxSettings;
  const auto dmx = [](S& s, long long in, long long out) { s.dmx = DmxSettings{1, in, out}; };
  const auto artNet = [](S& s, long long base, long long in, long long out) {
    s.ioArtNet = IoArtNetSettings{base, in, out};
  };
  const auto serial = [](S& s, long long v) {
    s.serialDevice = SerialDeviceSettings{0, "0.0.0.0", "0.0.0.0", v};
  };
  const auto port = [](S& s) -> SerialPortSettings& { return s.serialPorts.emplace_back(); };
  const char* dmxText = "Invalid DMX parameter\nPlease check entered values";
  const char* artNetText = "Invalid ArtNet parameter\nPlease check entered values";
  const char* timeout = "Invalid value for timeout";
  const char* portText = "Invalid value for destination port";
  const char* dataBits = "Invalid value for data bits (5 to 8)";
  const char* stopBits = "Invalid value for stop bits (1, or 2 for 1.5/2)";
  const char* parity = "Invalid value for parity";
  const char* divisor = "Invalid value for baud divisor (0 to 65535)";
  // clang-format off
  static const std::vector<Bound> bounds = {
      {"DMX universe in, top",      [=](S& s, long long v) { dmx(s, v, 0); }, 255, 256, "dmx", dmxText, F::kDmxUniverseIn},
      {"DMX universe in, bottom",   [=](S& s, long long v) { dmx(s, v, 0); }, 0, -1, "dmx", dmxText, F::kDmxUniverseIn},
      {"DMX universe out, top",     [=](S& s, long long v) { dmx(s, 0, v); }, 255, 256, "dmx", dmxText, F::kDmxUniverseOut},
      {"DMX universe out, bottom",  [=](S& s, long long v) { dmx(s, 0, v); }, 0, -1, "dmx", dmxText, F::kDmxUniverseOut},
      {"Art-Net base, top",         [=](S& s, long long v) { artNet(s, v, 0, 0); }, 512, 513, "artnet", artNetText, F::kArtNetBase},
      {"Art-Net base, bottom",      [=](S& s, long long v) { artNet(s, v, 0, 0); }, 1, 0, "artnet", artNetText, F::kArtNetBase},
      {"Art-Net universe in",       [=](S& s, long long v) { artNet(s, 1, v, 0); }, 255, 256, "artnet", artNetText, F::kArtNetUniverseIn},
      {"Art-Net universe in, low",  [=](S& s, long long v) { artNet(s, 1, v, 0); }, 0, -1, "artnet", artNetText, F::kArtNetUniverseIn},
      {"Art-Net universe out",      [=](S& s, long long v) { artNet(s, 1, 0, v); }, 255, 256, "artnet", artNetText, F::kArtNetUniverseOut},
      {"Art-Net universe out, low", [=](S& s, long long v) { artNet(s, 1, 0, v); }, 0, -1, "artnet", artNetText, F::kArtNetUniverseOut},
      {"slot time-out, top",        [](S& s, long long v) { s.ioSlots.push_back({0, v}); }, 655350, 655351, "slot 1", timeout, F::kSlotTimeout},
      {"slot time-out, bottom",     [](S& s, long long v) { s.ioSlots.push_back({0, v}); }, 0, -1, "slot 1", timeout, F::kSlotTimeout},
      {"serial destination port",   serial, 65535, 65536, "serial", portText, F::kSerialDestinationPort},
      {"serial destination port, low", serial, 0, -1, "serial", portText, F::kSerialDestinationPort},
      {"data bits, top",            [=](S& s, long long v) { port(s).dataBits = v; }, 8, 9, "serial port 1", dataBits, F::kDataBitsChoice},
      {"data bits, bottom",         [=](S& s, long long v) { port(s).dataBits = v; }, 5, 4, "serial port 1", dataBits, F::kDataBitsChoice},
      {"stop bits, top",            [=](S& s, long long v) { port(s).stopBits = v; }, 2, 3, "serial port 1", stopBits, F::kStopBitsChoice},
      {"stop bits, bottom",         [=](S& s, long long v) { port(s).stopBits = v; }, 1, 0, "serial port 1", stopBits, F::kStopBitsChoice},
      {"parity, top",               [=](S& s, long long v) { port(s).parity = v; }, 4, 5, "serial port 1", parity, F::kParityChoice},
      {"parity, bottom",            [=](S& s, long long v) { port(s).parity = v; }, 0, -1, "serial port 1", parity, F::kParityChoice},
      {"baud divisor, top",         [=](S& s, long long v) { port(s).baudDivisor = v; }, 65535, 65536, "serial port 1", divisor, F::kFollowsFromSpeed},
      {"baud divisor, bottom",      [=](S& s, long long v) { port(s).baudDivisor = v; }, -1, -2, "serial port 1", divisor, F::kFollowsFromSpeed},
      {"MIDI node name bytes",      [](S& s, long long v) { s.midiDevice.emplace().nodeName = NameOfBytes(v); }, 16, 17, "midi", "RUD-AZER izor name is too long", F::kMidiNodeName},
      {"session name bytes",        [](S& s, long long v) { s.rtpPorts.push_back({0, "", NameOfBytes(v)}); }, 23, 24, "RUD-AZER Izor port 1", "RUD-AZER Izor endpoint name is too long", F::kSessionName},
      {"UMP endpoint name bytes",   [](S& s, long long v) { s.umpEndpoints.push_back({0, NameOfBytes(v)}); }, 32, 33, "endpoint 1",
       "LX60 endpoint name is too long.\nIt must fit in 32 bytes once encoded in UTF-8 (accented "
       "and other non-ASCII characters take 2 to 4 bytes each).", F::kUmpEndpointName},
  };
  // clang-format on
  return bounds;
}

}  // namespace ostrix::test
