// The set files of ostrix-sim.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "protocol/wire/bytes.h"
#include "sim/box_emulator.h"

using namespace ostrix;
using namespace ostrix::sim;

namespace {

// Writes `text` to a temporary file that lives as long as the object.
struct TempFile {
  // Loads set files written to temporary files and checks the boxes, the boot loader and the error
  // messages that LoadSetFile reports, and the fault syntax of ParseFault.
  std::string path;
  explicit TempFile(const std::string& text) {
    // mkstemp replaces the trailing XXXXXX in place, so the array must be writable and end in
    // those six characters.
    char name[] = "/tmp/ostrix-set-XXXXXX";
    int fd = mkstemp(name);
    // The descriptor is closed at once and the file reopened by name, to be written through the
    // stream.
    close(fd);
    path = name;
    std::ofstream(path) << text;
  }
  // The file is removed when the object goes out of scope, also when an assertion ends the test
  // early.
  ~TempFile() { std::remove(path.c_str()); }
};

TEST(SetFile, ReadsBoxesAndBootLoader) {
  // Comment lines, blank lines and a trailing # comment after the keys are skipped.
  TempFile f(
      "# two boxes and the boot loader\n"
      "\n"
      "box 127.0.0.101 type=23 name=\"Stage left\" ports=3 fault=0x15:delay:300 fault=19:noanswer\n"
      "box 127.0.0.102 type=4 tcp=0 udplegacy=0 shortinfo=1 fw=5.3 mac=02:00:00:00:00:2a  # "
      "comment\n"
      "bootloader 127.0.0.252:61180 tcp=0 version=2.0 record=10 silent=3 length=0\n");
  std::vector<BoxState> boxes;
  BootLoaderConfig boot;
  bool withBoot = false;
  std::string error;
  ASSERT_TRUE(LoadSetFile(f.path, boxes, boot, withBoot, error)) << error;
  ASSERT_EQ(boxes.size(), 2u);

  EXPECT_EQ(boxes[0].address, MakeAddress(127, 0, 0, 101));
  EXPECT_EQ(boxes[0].appType, 23);
  EXPECT_EQ(boxes[0].deviceName, "Stage left");
  EXPECT_EQ(boxes[0].portCount, 3);
  EXPECT_EQ(boxes[0].faults.at(0x15).kind, FaultKind::Delay);
  EXPECT_EQ(boxes[0].faults.at(0x15).value, 300);
  // The decimal code 19 in the file is 0x13.
  EXPECT_EQ(boxes[0].faults.at(0x13).kind, FaultKind::NoAnswer);
  // Endpoint names not set in the file keep the ones MakeBox gives the type.
  EXPECT_EQ(boxes[0].umpEndpoints[0].name, MakeBox(boxes[0].address, 23).umpEndpoints[0].name);

  EXPECT_FALSE(boxes[1].tcp);
  // tcp=0 leaves UDP on port 5004 enabled.
  EXPECT_TRUE(boxes[1].udp5004);
  EXPECT_FALSE(boxes[1].udpLegacy);
  EXPECT_TRUE(boxes[1].shortAppInfo);
  EXPECT_EQ(boxes[1].fwMajor, 5);
  EXPECT_EQ(boxes[1].fwMinor, 3);
  EXPECT_EQ(boxes[1].mac[5], 0x2A);

  EXPECT_TRUE(withBoot);
  EXPECT_EQ(boot.address, MakeAddress(127, 0, 0, 252));
  EXPECT_EQ(boot.port, 61180);
  EXPECT_TRUE(boot.udp);
  EXPECT_FALSE(boot.tcp);
  EXPECT_EQ(boot.versionMajor, 2);
  EXPECT_EQ(boot.recordLength, 10);
  EXPECT_EQ(boot.silentAtBlock, 3);
  // length=0 turns off the answer to the length announcement.
  EXPECT_FALSE(boot.answerLength);
}

TEST(SetFile, ErrorsNameTheLine) {
  struct Case {
    const char* text;
    // Messages name the line as ':N:', so the second line's error begins with ':2:'.
    const char* expect;  // part of the message
  };
  const Case cases[] = {
      {"box 127.0.0.1 type=1\nbox 192.168.0.10 type=1\n", ":2: not a 127.x.x.x address"},
      {"box 127.0.0.1 colour=red\n", ":1: unknown box key 'colour'"},
      {"box 127.0.0.1 fault=0x15:explode\n", ":1: bad fault"},
      {"box 127.0.0.1 type=300\n", ":1: bad type"},
      {"box 127.0.0.1\nbox 127.0.0.1\n", ":2: address used twice"},
      {"bootloader 127.0.0.253:0\n", ":1: bad port"},
      {"server 127.0.0.1\n", ":1: unknown keyword"},
      {"box 127.0.0.1 tcp=maybe\n", ":1: bad value for tcp"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    TempFile f(k.text);
    std::vector<BoxState> boxes;
    BootLoaderConfig boot;
    bool withBoot = false;
    std::string error;
    EXPECT_FALSE(LoadSetFile(f.path, boxes, boot, withBoot, error));
    EXPECT_NE(error.find(k.expect), std::string::npos) << error;
  }
  std::vector<BoxState> boxes;
  BootLoaderConfig boot;
  bool withBoot = false;
  std::string error;
  // A file that cannot be opened fails too; its message is not checked.
  EXPECT_FALSE(LoadSetFile("/nonexistent/ostrix.set", boxes, boot, withBoot, error));
}

TEST(SetFile, FaultSyntax) {
  uint8_t code = 0;
  Fault f;
  ASSERT_TRUE(ParseFault("0xA0:truncate:9", code, f));
  EXPECT_EQ(code, 0xA0);
  EXPECT_EQ(f.kind, FaultKind::Truncated);
  EXPECT_EQ(f.value, 9);
  // The code is read as decimal without the 0x prefix, so 21 is 0x15.
  ASSERT_TRUE(ParseFault("21:stray", code, f));
  EXPECT_EQ(code, 21);
  EXPECT_EQ(f.kind, FaultKind::StrayFirst);
  for (const char* bad :
       {"", "0x15", "0x100:noanswer", "0x15:delay:-5", "0x15:delay:5:6", "x:close"})
    EXPECT_FALSE(ParseFault(bad, code, f)) << bad;
}

}  // namespace
