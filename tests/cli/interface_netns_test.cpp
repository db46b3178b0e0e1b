// ostrixctl -i/--interface on a machine with two network links.  The test
// moves itself into a network namespace of its own and makes two veth links
// there, each to a namespace of boxes (emulated, served from a thread that
// lives in that namespace):
//   oxa 192.0.2.1/24    <->  boxes 192.0.2.10 (TCP and UDP), 192.0.2.11 (UDP only)
//   oxb 198.51.100.1/24 <->  boxes 198.51.100.10, 198.51.100.11 (likewise)
// The emulators log the source of every request.  Where namespaces or veth
// links are not allowed, every test is skipped and says why.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <future>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "protocol/address_text.h"
#include "sim/box_emulator.h"
#include "tests/cli/run_ostrixctl.h"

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
  Link(std::string name, std::string net) : name_(std::move(name)), net_(std::move(net)) {}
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
        served.set_value(std::string("unshare: ") + std::strerror(errno));
        releaseReady.wait();
        return;
      }
      tid.set_value(static_cast<long>(syscall(SYS_gettid)));
      linkedReady.wait();
      const std::string peer = name_ + "-box";
      if (!Shell("ip link set lo up && ip addr add " + Box(10) + "/24 dev " + peer +
                 " && ip addr add " + Box(11) + "/24 dev " + peer + " && ip link set " + peer +
                 " up")) {
        served.set_value("the boxes' end of the veth link could not be set up");
        releaseReady.wait();
        return;
      }
      emulator_ = std::make_unique<sim::Emulator>();
      sim::BoxState udpOnly = sim::MakeBox(Address(Box(11)), 4);
      udpOnly.tcp = false;
      const bool added = emulator_->AddBox(sim::MakeBox(Address(Box(10)), 1)) &&
                         emulator_->AddBox(udpOnly) && emulator_->Start();
      served.set_value(added ? "" : "the emulator could not serve the boxes");
      releaseReady.wait();
      emulator_.reset();
    });
    const long boxesTid = tidReady.get();
    if (boxesTid > 0) {
      const bool made = Shell("ip link add " + name_ + " type veth peer name " + name_ +
                              "-box netns " + std::to_string(boxesTid)) &&
                        Shell("ip addr add " + HostAddress() + "/24 dev " + name_ +
                              " && ip link set " + name_ + " up");
      if (!made) {
        linked.set_value();
        servedReady.wait();
        return "veth links are not allowed here (ip link add ... type veth failed)";
      }
    }
    linked.set_value();
    return servedReady.get();
  }

 private:
  std::string name_, net_;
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
    if (!gWhyNot.empty()) GTEST_SKIP() << gWhyNot;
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
  const std::set<std::string> atB = Sources(*gB);
  EXPECT_TRUE(atB.empty() || atB == std::set<std::string>{"192.0.2.1"});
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
  Link a("oxa", "192.0.2"), b("oxb", "198.51.100");
  if (unshare(CLONE_NEWNET) != 0) {
    gWhyNot =
        "network namespaces are not allowed here (unshare: " + std::string(std::strerror(errno)) +
        ")";
  } else if (!Shell("ip link set lo up")) {
    gWhyNot = "the loopback of the test's own network namespace could not be brought up";
  } else if (std::string why = a.Make(); !why.empty()) {
    gWhyNot = why;
  } else if (std::string whyB = b.Make(); !whyB.empty()) {
    gWhyNot = whyB;
  }
  gA = &a;
  gB = &b;
  return RUN_ALL_TESTS();
}
