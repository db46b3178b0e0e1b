// Tests that need a network of their own: a network namespace, veth links,
// nftables rules.  One policy for all of them:
//  - the set-up steps return "" when done, else a message that names what was
//    refused (the system call or command, and its error);
//  - OSTRIX_NEEDS(refusal) at the top of a test skips it with that message, or
//    fails it where OSTRIX_REQUIRE_ISOLATION=1 (as the CI run sets), so that a
//    machine that refuses them can never pass for one that tested them;
//  - the program's main returns ExitCode(RUN_ALL_TESTS()), which is
//    kSkipExitCode when something was skipped and nothing failed, and each
//    such test is a ctest entry of its own with SKIP_RETURN_CODE
//    (ostrix_isolated_tests() in tests/CMakeLists.txt): ctest reports it as
//    skipped, never as passed.
#pragma once

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace ostrix::test {

constexpr int kSkipExitCode = 77;

inline bool IsolationRequired() {
  const char* value = std::getenv("OSTRIX_REQUIRE_ISOLATION");
  return value != nullptr && std::string(value) == "1";
}

// Runs a shell command quietly: "" when it succeeds, else "WHAT was refused
// (`COMMAND` exited with N)".
inline std::string SetUpStep(const std::string& what, const std::string& command) {
  const int status = std::system((command + " >/dev/null 2>&1").c_str());
  if (status == 0) return "";
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return what + " was refused (`" + command + "` exited with " + std::to_string(code) + ")";
}

// Moves the calling thread (before any other starts: the whole program) into a
// new network namespace with its loopback up.
inline std::string EnterOwnNetwork() {
  if (unshare(CLONE_NEWNET) != 0)
    return std::string(
               "a network namespace of the test's own was refused (unshare(CLONE_NEWNET): ") +
           std::strerror(errno) + ")";
  return SetUpStep("the loopback of the test's own network namespace", "ip link set lo up");
}

// A veth pair NAME <-> PEER in the current namespace (PEER moved to the
// namespace of thread or process PEER_NS when it is given).
inline std::string MakeVeth(const std::string& name, const std::string& peer,
                            const std::string& peerNs = "") {
  return SetUpStep("a veth link (kernel module veth)",
                   "ip link add " + name + " type veth peer name " + peer +
                       (peerNs.empty() ? "" : " netns " + peerNs));
}

// An nftables table may be made here (and is removed again).
inline std::string NftablesRefusal() {
  return SetUpStep("an nftables table (nft, kernel module nf_tables)",
                   "nft add table inet ostrixprobe && nft delete table inet ostrixprobe");
}

inline int ExitCode(int runAllTestsResult) {
  const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
  if (runAllTestsResult == 0 && unit.skipped_test_count() > 0) return kSkipExitCode;
  return runAllTestsResult;
}

}  // namespace ostrix::test

// At the top of a test (or SetUp) that needs what `refusal` describes.
#define OSTRIX_NEEDS(refusal)                                                          \
  do {                                                                                 \
    const std::string ostrix_refusal_ = (refusal);                                     \
    if (!ostrix_refusal_.empty()) {                                                    \
      if (::ostrix::test::IsolationRequired())                                         \
        FAIL() << ostrix_refusal_ << " (OSTRIX_REQUIRE_ISOLATION=1: no skip allowed)"; \
      GTEST_SKIP() << ostrix_refusal_;                                                 \
    }                                                                                  \
  } while (0)
