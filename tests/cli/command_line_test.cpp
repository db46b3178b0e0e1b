// ostrixctl's own words: option values refused with the option, the value
// and what is allowed; help that belongs to its command; and one answer
// about the ports of a box configured over UDP, in every command.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/cli/cli_fixture.h"

namespace ostrix::test {
namespace {

using Json = nlohmann::ordered_json;

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Each refused by the option parser, before any box is asked.
TEST_F(CliTest, AValueNotAllowedIsRefusedWithTheOptionAndWhatIsAllowed) {
  Serve(sim::MakeBox(At(150), 1));
  Start();
  const std::string box = Dotted(At(150));
  struct Case {
    std::vector<std::string> arguments;
    const char* error;
    // clang-format off
  } cases[] = {
      {{"watch", "dmx", box, "--count", "-1"},
       "--count: '-1' is not allowed: a whole number of polls, 0 or more (0: until interrupted)\n"
       "'ostrixctl watch dmx --help' describes its arguments and options."},
      {{"watch", "dmx", box, "--count", "1.5"},
       "--count: '1.5' is not allowed: a whole number of polls, 0 or more (0: until interrupted)\n"},
      {{"watch", "dmx", box, "--interval", "5"},
       "--interval: '5' is not allowed: a whole number of ms from 10 to 60000\n"},
      {{"watch", "io", box, "first"},
       "SLOT: 'first' is not allowed: a slot number, 1 or more\n"
       "'ostrixctl watch io --help' describes its arguments and options."},
      {{"get", box, "--reply-time", "abc"},
       "--reply-time: 'abc' is not allowed: 250, 500, 1000 or 2000 (ms)\n"
       "'ostrixctl get --help' describes its arguments and options."},
      {{"scan", box, "--reply-time", "300"},
       "--reply-time: '300' is not allowed: 250, 500, 1000 or 2000 (ms)\n"},
      {{"flash", "new.ox5", "--reply-time", "0x1F4"},
       "--reply-time: '0x1F4' is not allowed: 250, 500, 1000 or 2000 (ms)\n"},
      {{"net", box, "--tcp-port", "http"},
       "--tcp-port: 'http' is not allowed: a port number, 1 to 65535\n"},
  };
  // clang-format on
  for (const Case& c : cases) {
    const Outcome run = RunOstrixctl(c.arguments);
    SCOPED_TRACE(Describe(run));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind(std::string("ostrixctl: ") + c.error, 0), 0u);
  }
  EXPECT_TRUE(emulator_.RequestsTo(At(150)).empty());
  // A port out of range is the editor's refusal, after the box is found.
  const Outcome range = Run({"net", box, "--tcp-port", "70000"});
  EXPECT_EQ(range.exitCode, 3) << Describe(range);
  EXPECT_TRUE(Contains(range.err, "nothing was sent")) << range.err;
}

TEST(CommandLine, HelpBelongsToItsCommand) {
  const Outcome top = RunOstrixctl({"--help"});
  EXPECT_EQ(top.exitCode, 0) << Describe(top);
  EXPECT_TRUE(Contains(top.out, "Getting started")) << top.out;
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"watch"}, {"watch", "dmx"}, {"get"}, {"flash"}}) {
    std::vector<std::string> arguments = command;
    arguments.push_back("--help");
    const Outcome help = RunOstrixctl(arguments);
    SCOPED_TRACE(Describe(help));
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_FALSE(Contains(help.out, "Getting started"));
  }
  EXPECT_TRUE(Contains(RunOstrixctl({"watch", "io", "--help"}).out, "--count 0 is the"));
  EXPECT_TRUE(Contains(RunOstrixctl({"get", "--help"}).out, "the document is JSON either way"));
}

// A MIDI box is configured over UDP: no ports of its own, whatever its
// identification reply holds.
TEST_F(CliTest, ABoxConfiguredOverUdpHasNoPortsAnywhere) {
  Serve(sim::MakeBox(At(151), 2));
  Start();
  const std::string box = Dotted(At(151));
  const Json noPorts = {{"tcpPort", nullptr}, {"tcpMirrorPort", nullptr}, {"udpPort", nullptr}};

  const Outcome info = Run({"info", box, "--json"});
  ASSERT_EQ(info.exitCode, 0) << Describe(info);
  const Outcome net = Run({"net", box, "--json"});
  ASSERT_EQ(net.exitCode, 0) << Describe(net);
  for (const Json& network : {info.Json()["network"], net.Json()}) {
    for (const auto& port : noPorts.items()) {
      EXPECT_TRUE(network.contains(port.key()) && network[port.key()].is_null()) << network.dump();
    }
  }
  const Outcome infoText = Run({"info", box});
  EXPECT_TRUE(Contains(infoText.out, "TCP port          N/A\n")) << infoText.out;
  const Outcome netText = Run({"net", box});
  EXPECT_TRUE(Contains(netText.out, "tcpPort N/A\ntcpMirrorPort N/A\nudpPort N/A\n"))
      << netText.out;

  emulator_.ClearRequests();
  const Outcome change = Run({"net", box, "--tcp-port", "5000"});
  EXPECT_EQ(change.exitCode, 3) << Describe(change);
  EXPECT_EQ(change.err, "ostrixctl: " + box +
                            ": a 'MIDI Node (UDP)' is configured over UDP and has no ports to "
                            "change (its ports show as N/A): leave out --tcp-port, --mirror-port "
                            "and --udp-port; nothing was sent\n");
  EXPECT_TRUE(WrittenTo(At(151)).empty());

  // Its document loads back, and a backup written before the ports were
  // null (they held the reply's values) shows no difference.
  const Outcome get = Run({"get", box});
  ASSERT_EQ(get.exitCode, 0) << Describe(get);
  EXPECT_EQ(Run({"set", box, "-", "--dry-run"}, get.out).exitCode, 0);
  char name[] = "/tmp/ostrixctl-udp-XXXXXX";
  const std::string directory = std::string(mkdtemp(name)) + "/backup";
  ASSERT_EQ(Run({"backup", box, directory}).exitCode, 0);
  const Json index = Json::parse(std::ifstream(directory + "/index.json"));
  const std::string file = directory + "/" + index["boxes"][0]["file"].get<std::string>();
  Json document = Json::parse(std::ifstream(file));
  document["box"]["network"].update(
      Json{{"tcpPort", 61166}, {"tcpMirrorPort", 61167}, {"udpPort", 5004}});
  std::ofstream(file) << document.dump(2);
  const Outcome diff = Run({"diff", directory});
  EXPECT_EQ(diff.exitCode, 0) << Describe(diff);
  std::filesystem::remove_all(std::filesystem::path(directory).parent_path());
}

// The timecode editor's correction of ports that do not fit the profile,
// said without telling anyone to click.
TEST_F(CliTest, ACorrectionOnReadingIsSaidInTheCommandLinesWords) {
  sim::BoxState timecode = sim::MakeBox(At(152), 4);
  timecode.udpConfig[0] = 1;  // a profile with fixed data ports
  for (int group = 0; group < 4; ++group) {
    timecode.udpConfig[7 + 3 * group] = 0x17;  // port 6000 in every group
    timecode.udpConfig[8 + 3 * group] = 0x70;
  }
  Serve(timecode);
  Start();
  const Outcome get = Run({"get", Dotted(At(152))});
  EXPECT_EQ(get.exitCode, 0) << Describe(get);
  EXPECT_TRUE(Contains(get.err,
                       "the MIDI data ports returned by the Ostrix are not valid for the current "
                       "configuration profile (this may occur after its IP address changed); the "
                       "settings read hold them corrected, and writing them back stores the "
                       "correction\n"))
      << get.err;
  EXPECT_FALSE(Contains(get.err, "click")) << get.err;
}

}  // namespace
}  // namespace ostrix::test
