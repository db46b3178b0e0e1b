// ostrixctl -i/--interface on a machine with two network links.  The test
// moves itself into a network namespace of its own and makes two veth links
// there, each to a namespace of boxes (emulated, served from a thread that
// lives in that namespace):
//   oxa 192.0.2.1/24    <->  boxes 192.0.2.10 (TCP and UDP), 192.0.2.11 (UDP only)
//   oxb 198.51.100.1/24 <->  boxes 198.51.100.10, 198.51.100.11 (likewise)
// A's side also has a boot loader on 192.0.2.12 (UDP port 61173), and B's
// side serves A's addresses 192.0.2.10 and .12 as well, as another box (other
// MAC address) and boot loader: with a route for them through oxb, routing
// alone would reach B's where A's are meant.
// The emulators log the source of every request.  Where namespaces or veth
// links are refused, every test is skipped (failed with
// OSTRIX_REQUIRE_ISOLATION=1) and says what was refused:
// tests/support/isolation.h.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <future>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "protocol/wire/address_text.h"
#include "sim/box_emulator.h"
#include "tests/cli/run_ostrixctl.h"
#include "tests/firmware/test_files.h"
#include "tests/support/isolation.h"

using namespace ostrix;

namespace {

bool Shell(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

uint32_t Address(const std::string& text) {
  uint32_t address = 0;
  EXPECT_TRUE(InetAddr(text.c_str(), address)) << text;
  return address;
}

// One link: a veth pair from the test's namespace to a namespace of boxes.
class Link {
 public:
  // `shadow`: another link's subnet whose .10 and .12 this link's side serves too.
  Link(std::string name, std::string net, std::string shadow = "")
      : name_(std::move(name)), net_(std::move(net)), shadow_(std::move(shadow)) {}
  ~Link() {
    if (thread_.joinable()) {
      release_.set_value();
      thread_.join();
    }
  }
  const std::string& name() const { return name_; }
  std::string HostAddress() const { return net_ + ".1"; }
  std::string Box(int last) const { return net_ + "." + std::to_string(last); }
  sim::Emulator& emulator() { return *emulator_; }

  // "" when the link serves its boxes, else why not.
  std::string Make() {
    std::promise<long> tid;
    std::promise<void> linked;
    std::promise<std::string> served;
    auto tidReady = tid.get_future();
    auto servedReady = served.get_future();
    auto linkedReady = linked.get_future().share();
    auto releaseReady = release_.get_future();
    thread_ = std::thread([&, linkedReady, releaseReady = std::move(releaseReady)]() mutable {
      // This thread alone moves to the boxes' namespace: what it starts
      // (the ip commands, the emulator's sockets) is made there.
      if (unshare(CLONE_NEWNET) != 0) {
        tid.set_value(-1);
        served.set_value(std::string("a network namespace for the boxes was refused (unshare: ") +
                         std::strerror(errno) + ")");
        releaseReady.wait();
        return;
      }
      tid.set_value(static_cast<long>(syscall(SYS_gettid)));
      linkedReady.wait();
      const std::string peer = name_ + "-box";
      std::string addresses;
      for (const std::string& a : {Box(10), Box(11), Box(12)})
        addresses += " && ip addr add " + a + "/24 dev " + peer;
      if (!shadow_.empty())
        for (const std::string& a : {shadow_ + ".10", shadow_ + ".12"})
          addresses += " && ip addr add " + a + "/24 dev " + peer;
      const std::string refusal =
          test::SetUpStep("the boxes' end of the veth link",
                          "ip link set lo up" + addresses + " && ip link set " + peer + " up");
      if (!refusal.empty()) {
        served.set_value(refusal);
        releaseReady.wait();
        return;
      }
      served.set_value(Serve() ? "" : "the emulator could not serve the boxes");
      releaseReady.wait();
      emulator_.reset();
    });
    const long boxesTid = tidReady.get();
    if (boxesTid > 0) {
      std::string refusal = test::MakeVeth(name_, name_ + "-box", std::to_string(boxesTid));
      if (refusal.empty())
        refusal = test::SetUpStep("the test's end of the veth link",
                                  "ip addr add " + HostAddress() + "/24 dev " + name_ +
                                      " && ip link set " + name_ + " up");
      if (!refusal.empty()) {
        linked.set_value();
        servedReady.wait();
        return refusal;
      }
    }
    linked.set_value();
    return servedReady.get();
  }

 private:
  // On the link's thread, in the boxes' namespace.
  bool Serve() {
    emulator_ = std::make_unique<sim::Emulator>();
    sim::BoxState udpOnly = sim::MakeBox(Address(Box(11)), 4);
    udpOnly.tcp = false;
    bool added = emulator_->AddBox(sim::MakeBox(Address(Box(10)), 1)) && emulator_->AddBox(udpOnly);
    if (shadow_.empty()) return added && AddBootLoader(Box(12)) && emulator_->Start();
    sim::BoxState other = sim::MakeBox(Address(shadow_ + ".10"), 1);
    other.mac[3] = 0xBB;  // another box than the one of that address behind A
    return added && emulator_->AddBox(other) && AddBootLoader(shadow_ + ".12") &&
           emulator_->Start();
  }
  bool AddBootLoader(const std::string& address) {
    sim::BootLoaderConfig config;
    config.address = Address(address);
    config.port = 61173;
    return emulator_->AddBootLoader(config);
  }

  std::string name_, net_, shadow_;
  std::thread thread_;
  std::promise<void> release_;
  std::unique_ptr<sim::Emulator> emulator_;
};

std::string gWhyNot;
Link* gA = nullptr;
Link* gB = nullptr;

class InterfaceChoice : public ::testing::Test {
 protected:
  void SetUp() override {
    OSTRIX_NEEDS(gWhyNot);
    gA->emulator().ClearRequests();
    gB->emulator().ClearRequests();
  }
  static test::Outcome Ctl(std::vector<std::string> arguments) {
    arguments.push_back("--reply-time");
    arguments.push_back("250");
    return test::RunOstrixctl(arguments);
  }
  // The boxes a `scan --json` listed.
  static std::set<std::string> Found(const test::Outcome& run) {
    std::set<std::string> found;
    const auto list = run.Json();
    if (list.is_array())
      for (const auto& box : list) found.insert(box.value("address", ""));
    return found;
  }
  // Every source address the link's boxes saw.
  static std::set<std::string> Sources(Link& link) {
    std::set<std::string> sources;
    for (const sim::Request& r : link.emulator().Requests()) sources.insert(AddressText(r.from));
    return sources;
  }
};

TEST_F(InterfaceChoice, ListsBothLinks) {
  const test::Outcome run = test::RunOstrixctl({"interfaces", "--json"});
  ASSERT_EQ(run.exitCode, 0) << test::Describe(run);
  std::set<std::string> seen;
  for (const auto& net : run.Json()) {
    if (net["name"] == "oxa" || net["name"] == "oxb") {
      seen.insert(net["name"].get<std::string>() + " " + net["address"].get<std::string>() + "/" +
                  std::to_string(net["prefixLength"].get<int>()) + " " +
                  net["scanRange"].get<std::string>() + (net["up"].get<bool>() ? " up" : " down"));
    }
  }
  EXPECT_EQ(seen, (std::set<std::string>{"oxa 192.0.2.1/24 192.0.2.1-192.0.2.254 up",
                                         "oxb 198.51.100.1/24 198.51.100.1-198.51.100.254 up"}));
}

TEST_F(InterfaceChoice, ChosenLinkCarriesEveryRequestAndFindsOnlyItsBoxes) {
  // No range: the interface's /24.
  test::Outcome run = Ctl({"scan", "-i", "oxa", "--json"});
  ASSERT_EQ(run.exitCode, 0) << test::Describe(run);
  EXPECT_EQ(Found(run), (std::set<std::string>{"192.0.2.10", "192.0.2.11"}));
  // A TCP exchange and the UDP-only box's, chosen by address this time.
  run = Ctl({"info", "192.0.2.10", "--interface", "192.0.2.1"});
  EXPECT_EQ(run.exitCode, 0) << test::Describe(run);
  run = Ctl({"get", "192.0.2.11", "-i", "oxa"});
  EXPECT_EQ(run.exitCode, 0) << test::Describe(run);
  // B's boxes are not reached through A.
  run = Ctl({"scan", "198.51.100.10-11", "-i", "oxa", "--json"});
  EXPECT_EQ(run.exitCode, 2) << test::Describe(run);
  EXPECT_TRUE(Found(run).empty()) << test::Describe(run);

  EXPECT_EQ(Sources(*gA), std::set<std::string>{"192.0.2.1"});
  EXPECT_EQ(Sources(*gB), std::set<std::string>{});  // a socket pinned to oxa cannot reach B
}

// While it lives, A's box and boot loader are routed through B's link, where
// other ones answer at the same addresses.
class RoutedThroughB {
 public:
  RoutedThroughB() { made_ = Shell("ip route add 192.0.2.8/29 dev oxb"); }
  ~RoutedThroughB() { Shell("ip route del 192.0.2.8/29 dev oxb"); }
  bool made() const { return made_; }

 private:
  bool made_ = false;
};

const char kMacOfA[] = "00.50.C2.02.01.0A";  // 192.0.2.10 behind oxa
const char kMacOfB[] = "00.50.C2.BB.01.0A";  // 192.0.2.10 behind oxb

TEST_F(InterfaceChoice, RoutingAloneWouldReachTheOtherLinksBoxes) {
  RoutedThroughB route;
  ASSERT_TRUE(route.made());
  const test::Outcome run = Ctl({"info", "192.0.2.10"});  // Automatic
  ASSERT_EQ(run.exitCode, 0) << test::Describe(run);
  EXPECT_NE(run.out.find(kMacOfB), std::string::npos) << run.out;
  EXPECT_TRUE(Sources(*gA).empty());
}

// Every command that talks to boxes, with -i oxa where the routing table
// points at B: each reaches A's box or boot loader, and nothing reaches B.
TEST_F(InterfaceChoice, EveryCommandKeepsToTheChosenLinkAgainstTheRoutes) {
  RoutedThroughB route;
  ASSERT_TRUE(route.made());
  test::ScratchFolder folder;
  const std::string dir = folder.Path() + "/backup";
  const std::string image = folder.Write("new.ox5", test::Pattern(4096, 3));
  const std::string document = folder.Path() + "/box.json";
  struct Row {
    std::vector<std::string> arguments;
    const char* shows;  // in the standard output, or nullptr
  };
  // clang-format off
  const std::vector<Row> rows = {
      {{"info", "192.0.2.10"},                                 kMacOfA},
      {{"get", "192.0.2.10"},                                  nullptr},
      {{"set", "192.0.2.10", document},                        nullptr},
      {{"backup", "192.0.2.10", dir},                          nullptr},
      {{"restore", dir, "192.0.2.10"},                         nullptr},  // found by MAC
      {{"diff", dir, "192.0.2.10"},                            nullptr},
      {{"flash", image, "--bootloader", "192.0.2.12:61173", "--yes"}, nullptr},
      {{"watch", "dmx", "192.0.2.10", "--count", "1", "--json"}, nullptr},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(row.arguments[0]);
    gA->emulator().ClearRequests();
    gB->emulator().ClearRequests();
    std::vector<std::string> arguments = row.arguments;
    arguments.insert(arguments.end(), {"-i", "oxa"});
    const test::Outcome run = Ctl(arguments);
    EXPECT_EQ(run.exitCode, 0) << test::Describe(run);
    if (row.shows) {
      EXPECT_NE(run.out.find(row.shows), std::string::npos) << run.out;
    }
    if (row.arguments[0] == "get") {
      std::ofstream(document) << run.out;
    }
    EXPECT_EQ(Sources(*gA), std::set<std::string>{"192.0.2.1"});
    EXPECT_EQ(Sources(*gB), std::set<std::string>{});
  }
}

// Where the system refuses to pin a socket to its device (EPERM, as without
// CAP_NET_RAW; here a preloaded setsockopt refuses it), the sockets keep the
// address but not the device: one line says so, once, and the routes then
// decide (here: B's box answers).
TEST_F(InterfaceChoice, NotPinnedWhereRefusedSaysSoOnce) {
  RoutedThroughB route;
  ASSERT_TRUE(route.made());
  const char* asan = std::getenv("ASAN_OPTIONS");
  const test::Outcome run = test::RunProgram(
      "/usr/bin/env", {std::string("LD_PRELOAD=") + REFUSE_DEVICE_BINDING,
                       // the preloaded library comes before a sanitizer's runtime
                       std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") +
                           "verify_asan_link_order=0",
                       OSTRIXCTL_PATH, "info", "192.0.2.10", "-i", "oxa", "--reply-time", "250"});
  ASSERT_EQ(run.exitCode, 0) << test::Describe(run);
  const std::string line =
      "ostrixctl: warning: The sockets are not pinned to the device oxa (the system allows that "
      "only with CAP_NET_RAW); they still use its address 192.0.2.1.\n";
  const size_t at = run.err.find(line);
  EXPECT_NE(at, std::string::npos) << run.err;
  EXPECT_EQ(run.err.find(line, at + 1), std::string::npos) << "said more than once: " << run.err;
  EXPECT_NE(run.out.find(kMacOfB), std::string::npos) << run.out;
  EXPECT_EQ(Sources(*gB), std::set<std::string>{"192.0.2.1"});
  EXPECT_TRUE(Sources(*gA).empty());
}

TEST_F(InterfaceChoice, OtherLinkFindsItsOwnBoxes) {
  const test::Outcome run = Ctl({"scan", "-i", "oxb", "--json"});
  ASSERT_EQ(run.exitCode, 0) << test::Describe(run);
  EXPECT_EQ(Found(run), (std::set<std::string>{"198.51.100.10", "198.51.100.11"}));
  EXPECT_EQ(Sources(*gB), std::set<std::string>{"198.51.100.1"});
  EXPECT_TRUE(Sources(*gA).empty());
}

TEST_F(InterfaceChoice, AutomaticFindsBoth) {
  test::Outcome run = Ctl({"scan", "192.0.2.10-11", "--json"});
  ASSERT_EQ(run.exitCode, 0) << test::Describe(run);
  EXPECT_EQ(Found(run), (std::set<std::string>{"192.0.2.10", "192.0.2.11"}));
  run = Ctl({"scan", "198.51.100.10-11", "--json"});
  ASSERT_EQ(run.exitCode, 0) << test::Describe(run);
  EXPECT_EQ(Found(run), (std::set<std::string>{"198.51.100.10", "198.51.100.11"}));
  // Under Automatic a scan needs its range, as it always did.
  run = Ctl({"scan"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("RANGE is required"), std::string::npos) << run.err;
}

TEST_F(InterfaceChoice, DownOrRemovedInterfaceIsAClearError) {
  ASSERT_TRUE(
      Shell("ip link add oxc type veth peer name oxc-peer && "
            "ip addr add 192.0.2.200/32 dev oxc && ip link set oxc up"));
  ASSERT_TRUE(Shell("ip link set oxc down"));
  test::Outcome run = Ctl({"scan", "-i", "oxc"});
  EXPECT_EQ(run.exitCode, 2) << test::Describe(run);
  EXPECT_EQ(run.err, "ostrixctl: The network interface oxc is down.\n");
  ASSERT_TRUE(Shell("ip link del oxc"));
  for (const char* given : {"oxc", "192.0.2.200"}) {
    run = Ctl({"info", "192.0.2.10", "-i", given});
    EXPECT_EQ(run.exitCode, 2) << test::Describe(run);
    EXPECT_EQ(run.err, std::string("ostrixctl: no network interface '") + given +
                           "' here (by name or address); 'ostrixctl interfaces' lists them\n");
  }
  EXPECT_TRUE(gA->emulator().Requests().empty());  // nothing went out another way
}

}  // namespace

// Into a network namespace of our own before any thread starts.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  Link a("oxa", "192.0.2"), b("oxb", "198.51.100", "192.0.2");
  gWhyNot = test::EnterOwnNetwork();
  if (gWhyNot.empty()) gWhyNot = a.Make();
  if (gWhyNot.empty()) gWhyNot = b.Make();
  gA = &a;
  gB = &b;
  return test::ExitCode(RUN_ALL_TESTS());
}
