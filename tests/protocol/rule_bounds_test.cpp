// Every numeric and length rule of the settings at its edges, through
// CheckSettings (what `ostrixctl set` and `restore` apply): the last value
// accepted and the first refused, on each side the rule has one, with the
// refusal's text.  A bound moved by one either way fails a row.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "protocol/model/parameter_rules.h"
#include "protocol/model/parameters.h"

using namespace ostrix;

namespace {

struct Bound {
  const char* what;
  std::function<void(BoxSettings&, long long)> set;  // the value into a valid group
  long long accepted, refused;
  const char* where;
  const char* text;
};

SettingsLayout Everything() {
  SettingsLayout layout;
  layout.dmx = layout.ioArtNet = layout.serialDevice = layout.midiDevice = true;
  layout.ioSlots = layout.serialPorts = layout.rtpPorts = layout.umpEndpoints = 1;
  return layout;
}

void Dmx(BoxSettings& s, long long in, long long out) { s.dmx = DmxSettings{1, in, out}; }
void ArtNet(BoxSettings& s, long long base, long long in, long long out) {
  s.ioArtNet = IoArtNetSettings{base, in, out};
}
SerialPortSettings& Port(BoxSettings& s) { return s.serialPorts.emplace_back(); }
std::string Bytes(long long n) { return std::string(static_cast<size_t>(n), 'x'); }

TEST(RuleBounds, LastAcceptedAndFirstRefusedOfEveryRule) {
  const char* dmx = "Invalid DMX parameter\nPlease check entered values";
  const char* artNet = "Invalid ArtNet parameter\nPlease check entered values";
  const char* timeout = "Invalid value for timeout";
  const char* port = "Invalid value for destination port";
  const char* dataBits = "Invalid value for data bits (5 to 8)";
  const char* stopBits = "Invalid value for stop bits (1, or 2 for 1.5/2)";
  const char* parity = "Invalid value for parity";
  const char* divisor = "Invalid value for baud divisor (0 to 65535)";
  // clang-format off
  const std::vector<Bound> bounds = {
      {"DMX universe in, top",      [](BoxSettings& s, long long v) { Dmx(s, v, 0); }, 255, 256, "dmx", dmx},
      {"DMX universe in, bottom",   [](BoxSettings& s, long long v) { Dmx(s, v, 0); }, 0, -1, "dmx", dmx},
      {"DMX universe out, top",     [](BoxSettings& s, long long v) { Dmx(s, 0, v); }, 255, 256, "dmx", dmx},
      {"DMX universe out, bottom",  [](BoxSettings& s, long long v) { Dmx(s, 0, v); }, 0, -1, "dmx", dmx},
      {"Art-Net base, top",         [](BoxSettings& s, long long v) { ArtNet(s, v, 0, 0); }, 512, 513, "artnet", artNet},
      {"Art-Net base, bottom",      [](BoxSettings& s, long long v) { ArtNet(s, v, 0, 0); }, 1, 0, "artnet", artNet},
      {"Art-Net universe in",       [](BoxSettings& s, long long v) { ArtNet(s, 1, v, 0); }, 255, 256, "artnet", artNet},
      {"Art-Net universe in, low",  [](BoxSettings& s, long long v) { ArtNet(s, 1, v, 0); }, 0, -1, "artnet", artNet},
      {"Art-Net universe out",      [](BoxSettings& s, long long v) { ArtNet(s, 1, 0, v); }, 255, 256, "artnet", artNet},
      {"Art-Net universe out, low", [](BoxSettings& s, long long v) { ArtNet(s, 1, 0, v); }, 0, -1, "artnet", artNet},
      {"slot time-out, top",        [](BoxSettings& s, long long v) { s.ioSlots.push_back({0, v}); }, 655350, 655351, "slot 1", timeout},
      {"slot time-out, bottom",     [](BoxSettings& s, long long v) { s.ioSlots.push_back({0, v}); }, 0, -1, "slot 1", timeout},
      {"serial destination port",   [](BoxSettings& s, long long v) { s.serialDevice = SerialDeviceSettings{0, "0.0.0.0", "0.0.0.0", v}; }, 65535, 65536, "serial", port},
      {"serial destination port, low", [](BoxSettings& s, long long v) { s.serialDevice = SerialDeviceSettings{0, "0.0.0.0", "0.0.0.0", v}; }, 0, -1, "serial", port},
      {"data bits, top",            [](BoxSettings& s, long long v) { Port(s).dataBits = v; }, 8, 9, "serial port 1", dataBits},
      {"data bits, bottom",         [](BoxSettings& s, long long v) { Port(s).dataBits = v; }, 5, 4, "serial port 1", dataBits},
      {"stop bits, top",            [](BoxSettings& s, long long v) { Port(s).stopBits = v; }, 2, 3, "serial port 1", stopBits},
      {"stop bits, bottom",         [](BoxSettings& s, long long v) { Port(s).stopBits = v; }, 1, 0, "serial port 1", stopBits},
      {"parity, top",               [](BoxSettings& s, long long v) { Port(s).parity = v; }, 4, 5, "serial port 1", parity},
      {"parity, bottom",            [](BoxSettings& s, long long v) { Port(s).parity = v; }, 0, -1, "serial port 1", parity},
      {"baud divisor, top",         [](BoxSettings& s, long long v) { Port(s).baudDivisor = v; }, 65535, 65536, "serial port 1", divisor},
      {"baud divisor, bottom",      [](BoxSettings& s, long long v) { Port(s).baudDivisor = v; }, -1, -2, "serial port 1", divisor},
      {"MIDI node name bytes",      [](BoxSettings& s, long long v) { s.midiDevice.emplace().nodeName = Bytes(v); }, 16, 17, "midi", "RUD-AZER izor name is too long"},
      {"session name bytes",        [](BoxSettings& s, long long v) { s.rtpPorts.push_back({0, "", Bytes(v)}); }, 23, 24, "RUD-AZER Izor port 1", "RUD-AZER Izor endpoint name is too long"},
      {"UMP endpoint name bytes",   [](BoxSettings& s, long long v) { s.umpEndpoints.push_back({0, Bytes(v)}); }, 32, 33, "endpoint 1",
       "LX60 endpoint name is too long.\nIt must fit in 32 bytes once encoded in UTF-8 (accented "
       "and other non-ASCII characters take 2 to 4 bytes each)."},
  };
  // clang-format on
  for (const Bound& b : bounds) {
    SCOPED_TRACE(b.what);
    BoxSettings accepted;
    b.set(accepted, b.accepted);
    std::vector<RuleNotice> notices;
    EXPECT_TRUE(CheckSettings(Everything(), accepted, notices)) << b.accepted;
    for (const RuleNotice& n : notices) EXPECT_FALSE(n.refused) << n.where << ": " << n.text;

    BoxSettings refused;
    b.set(refused, b.refused);
    notices.clear();
    EXPECT_FALSE(CheckSettings(Everything(), refused, notices)) << b.refused;
    ASSERT_EQ(notices.size(), 1u) << b.refused;
    EXPECT_TRUE(notices[0].refused);
    EXPECT_EQ(notices[0].where, b.where);
    EXPECT_EQ(notices[0].text, b.text);
  }
}

}  // namespace
