// Every command a box knows, sent twice in one TCP write: the emulator must
// take the receive apart into the two requests by the command's length.  The
// lengths are written out here, apart from the emulator's table.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "protocol/wire/bytes.h"
#include "sim/box_emulator.h"
#include "tests/sim/sim_test_util.h"

using namespace ostrix;
using namespace ostrix::sim;
using test::Bytes;
using test::Framed;

namespace {

// Sends each request of kCases twice in one TCP write and expects the emulator to record exactly
// two requests, each equal to the one sent. The emulator gets one box per type that the cases use,
// with animation off, and each case talks to the box of its own type. Both bare parameter commands
// and framed ones are covered, so the split must work whatever form a request takes.
constexpr uint16_t kCmd = 61166;

// Each type gets its own address, e.g. type 23 gives 127.0.77.43.
uint32_t BoxOfType(uint8_t type) { return MakeAddress(127, 0, 77, 20 + type); }

// Zero-fills to a total length that includes the 4-byte framing header, e.g. 41 bytes for the UMP
// endpoint write.
Bytes Padded(Bytes b, size_t length) {
  b.resize(length, 0);
  return b;
}

struct Case {
  const char* what;
  uint8_t type;
  Bytes request;
};

// The request bytes only have to be the right length and shape for their command; each case is
// sent to a box of the type given with it.
const Case kCases[] = {
    // bare, as the TCP parameter commands go
    {"identity", 1, {0x13}},
    {"application information", 1, {0x15}},
    {"restart", 1, {0x84}},
    {"network parameters", 1, {0x10, 127, 0, 77,   21,   255,  255,  255,  0,    127,
                               0,    77,  1, 0xEE, 0xEE, 0xEE, 0xEF, 0x13, 0x8C, 21}},
    {"read DMX parameters", 1, {0x41}},
    {"write DMX parameters", 1, {0x40, 1, 0, 1}},
    {"write Art-Net parameters", 7, {0x40, 1, 2, 3, 0x00, 0x2C}},
    {"read CPU parameters", 5, {0x21}},
    {"write CPU parameters", 5, {0x20, 1, 127, 0, 0, 1, 0x13, 0x88}},
    {"read slot parameters", 5, {0x31, 2}},
    {"write slot parameters", 5, {0x30, 2, 0x00, 0x32}},
    {"read serial master", 3, {0xA0}},
    {"write serial master", 3, {0xA4, 1, 127, 0, 0, 1, 0x17, 0x70, 0, 0, 127, 0, 0, 2}},
    {"read serial port", 3, {0xA2, 1}},
    {"write serial port", 3, {0xA5, 1, 0, 0x00, 0x18, 8, 0, 1, 0x00, 0x0A}},
    {"DMX output block", 1, {0x3C, 3}},
    {"DMX input block", 1, {0x35, 3}},
    {"slot values", 5, {0x33, 1}},
    // framed, as every datagram and the master block on TCP go
    {"identity, framed", 1, Framed({0x13})},
    {"application information, framed", 1, Framed({0x15})},
    {"restart, framed", 1, Framed({0x84})},
    {"network parameters, framed", 1,
     Framed({0x10, 127, 0, 77,   21,   255,  255,  255,  0,    127,
             0,    77,  1, 0xEE, 0xEE, 0xEE, 0xEF, 0x13, 0x8C, 21})},
    {"prepare master block", 13, Framed({'p'})},
    {"read master block", 13, Framed({'q'})},
    {"read UDP configuration", 4, Framed({'1'})},
    {"write UDP configuration", 4, Padded(Framed({'0', 1, 127, 0, 0, 1}), 28)},
    {"read node name", 2, Framed({'I'})},
    {"write node name", 2, Padded(Framed({'H', 'S', 't', 'a', 'g', 'e'}), 22)},
    {"read port", 20, Framed({'V', 1})},
    {"write RTP port", 20, Framed({'U', 0, 127, 0, 0, 1, 0x13, 0x8C, 1, 3, 'A', 'B', 'C'})},
    {"write UMP endpoint", 23, Padded(Framed({'U', 1, 0, 0, 4, 'L', 'e', 'f', 't'}), 41)},
};

TEST(CommandLengths, RequestsSentBackToBackAreTakenApart) {
  Emulator emu;
  std::map<uint8_t, bool> added;
  for (const Case& c : kCases) {
    // Several cases share a type, and a second box of the same type on the same address would be
    // refused.
    if (added[c.type]) continue;
    BoxState b = MakeBox(BoxOfType(c.type), c.type);
    b.animate = false;
    ASSERT_TRUE(emu.AddBox(b));
    added[c.type] = true;
  }
  ASSERT_TRUE(emu.Start());

  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    test::Tcp tcp(BoxOfType(c.type), kCmd);
    ASSERT_TRUE(tcp.ok());
    // Clearing first leaves only this case's two requests to count.
    emu.ClearRequests();
    Bytes twice = c.request;
    twice.insert(twice.end(), c.request.begin(), c.request.end());
    tcp.Send(twice);
    // The wait's result is not checked, so a missing request shows up in the comparison below.
    emu.WaitForRequests(2, 1000);
    std::vector<Bytes> pieces;
    for (const Request& r : emu.RequestsTo(BoxOfType(c.type))) pieces.push_back(r.bytes);
    EXPECT_EQ(pieces, (std::vector<Bytes>{c.request, c.request}));
  }
}

}  // namespace
