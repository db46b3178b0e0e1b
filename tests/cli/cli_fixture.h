// Emulated boxes on 127.0.14.x for the ostrixctl tests, and what they
// received, as text a failing comparison shows whole.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "sim/box_emulator.h"
#include "tests/cli/run_ostrixctl.h"
#include "tests/support/bytes.h"

namespace ostrix::test {

constexpr uint32_t At(unsigned n) { return ostrix::test::Loopback(0, 14, static_cast<uint8_t>(n)); }
std::string Dotted(uint32_t address);

// The shortest reply time the program offers: tests run on loopback.
constexpr const char* kReplyTime = "250";

// "tcp 40 02 03 FF" or "udp 5004 FF FF 45 44 ..." per request, without the
// identification exchanges every command starts with.
std::vector<std::string> Written(const std::vector<sim::Request>& requests);

// Hex text of bytes as written in the tests: "40 02 03 FF".
std::string Hex(const std::vector<uint8_t>& bytes);

class CliTest : public ::testing::Test {
 protected:
  void Serve(const sim::BoxState& box) {
    ASSERT_TRUE(emulator_.AddBox(box)) << Dotted(box.address);
  }
  void Start() { ASSERT_TRUE(emulator_.Start()); }

  // ostrixctl with the test reply time appended.
  Outcome Run(std::vector<std::string> arguments, const std::string& input = "") {
    arguments.push_back("--reply-time");
    arguments.push_back(kReplyTime);
    return RunOstrixctl(arguments, input);
  }

  std::vector<std::string> WrittenTo(uint32_t box) { return Written(emulator_.RequestsTo(box)); }

  sim::Emulator emulator_;
};

}  // namespace ostrix::test
