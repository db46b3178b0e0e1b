// ostrixctl status and inventory against emulated boxes on 127.0.22.x, with
// the remembered boxes in a data folder of the test's own: a box that stops
// answering is listed offline (exit 6) with the time it was last seen,
// `status --watch --json` reports it going and coming back once each, and
// `inventory --format csv` reads back with the table's rows.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "sim/box_emulator.h"
#include "tests/cli/run_ostrixctl.h"
#include "tests/support/bytes.h"

namespace ostrix::test {
namespace {

constexpr uint32_t At(uint8_t n) { return Loopback(0, 22, n); }
const char* const kRange = "127.0.22.1-20";

// RFC 4180 records: quoted fields, doubled quotes, CRLF line ends.
std::vector<std::vector<std::string>> ParseCsv(const std::string& text) {
  std::vector<std::vector<std::string>> rows(1);
  std::string field;
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      rows.back().push_back(field);
      field.clear();
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      rows.back().push_back(field);
      field.clear();
      rows.emplace_back();
      ++i;
    } else {
      field += c;
    }
  }
  if (rows.back().empty()) rows.pop_back();
  return rows;
}

class VenueCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data_ = std::filesystem::temp_directory_path() / ("venue-cli-" + std::to_string(getpid()));
    std::filesystem::remove_all(data_);
    setenv("XDG_DATA_HOME", data_.c_str(), 1);  // the children's data folder
    const uint8_t types[] = {1, 3, 23};
    for (uint8_t n = 1; n <= 3; ++n) {
      sim::BoxState box = sim::MakeBox(At(n), types[n - 1]);
      const uint8_t mac[6] = {0x00, 0x50, 0xC2, 0x00, 0x00, n};
      std::copy(mac, mac + 6, box.mac);
      ASSERT_TRUE(emulator_.AddBox(box));
    }
    ASSERT_TRUE(emulator_.Start());
  }
  void TearDown() override { std::filesystem::remove_all(data_); }
  void Silence(uint8_t n, bool silent) {
    emulator_.WithBox(At(n), [silent](sim::BoxState& box) { box.silent = silent; });
  }
  Outcome Run(std::vector<std::string> arguments, const WhileRunning& whileRunning = {}) {
    arguments.insert(arguments.end(), {"--reply-time", "250"});
    return RunOstrixctl(arguments, "", 120, whileRunning);
  }
  std::filesystem::path data_;
  sim::Emulator emulator_;
};

TEST_F(VenueCommandsTest, SilentBoxIsOfflineWithLastSeenAndInTheCsv) {
  Outcome first = Run({"status", kRange, "--json"});
  ASSERT_EQ(first.exitCode, 0) << Describe(first);
  const nlohmann::ordered_json firstList = first.Json();
  ASSERT_EQ(firstList.size(), 3u) << first.out;
  EXPECT_EQ(firstList[1]["status"], "online");
  EXPECT_EQ(firstList[1]["lastSeen"], "now");
  EXPECT_TRUE(std::filesystem::exists(data_ / "ostrix-editor" / "boxes.json"));

  Silence(2, true);
  Outcome second = Run({"status", kRange});
  EXPECT_EQ(second.exitCode, 6) << Describe(second);
  std::istringstream lines(second.out);
  std::string header, line;
  std::getline(lines, header);
  EXPECT_EQ(header.substr(0, 6), "STATUS");
  std::set<std::string> offline;
  while (std::getline(lines, line)) {
    if (line.rfind("offline", 0) == 0) offline.insert(line);
  }
  ASSERT_EQ(offline.size(), 1u) << second.out;
  EXPECT_NE(offline.begin()->find("127.0.22.2"), std::string::npos);
  EXPECT_NE(offline.begin()->find("00.50.C2.00.00.02"), std::string::npos);
  EXPECT_EQ(offline.begin()->find(" now"), std::string::npos);  // a time, not "now"

  const Outcome csv = Run({"inventory", kRange, "--format", "csv"});
  ASSERT_EQ(csv.exitCode, 0) << Describe(csv);
  const auto rows = ParseCsv(csv.out);
  ASSERT_EQ(rows.size(), 4u) << csv.out;
  EXPECT_EQ(rows[0], (std::vector<std::string>{"Status", "Name", "Type", "Address", "MAC address",
                                               "Firmware", "Last seen", "Interface"}));
  const Outcome json = Run({"inventory", kRange, "--format", "json"});
  ASSERT_EQ(json.exitCode, 0) << Describe(json);
  const nlohmann::ordered_json list = json.Json();
  ASSERT_EQ(list.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {  // the same rows both ways, address order
    const auto& object = list[i];
    EXPECT_EQ(rows[i + 1][0], object["status"]);
    EXPECT_EQ(rows[i + 1][1], object["name"]);
    EXPECT_EQ(rows[i + 1][3], object["address"]);
    EXPECT_EQ(rows[i + 1][4], object["mac"]);
    EXPECT_EQ(rows[i + 1][7], "Automatic");
  }
  EXPECT_EQ(rows[2][0], "offline");
  EXPECT_EQ(rows[2][3], "127.0.22.2");
  EXPECT_EQ(rows[2][6].size(), 19u) << rows[2][6];  // "YYYY-MM-DD HH:MM:SS"
}

// Box 2 goes silent after the first check and answers again after two
// missed ones: one offline line, one online line, nothing else.
TEST_F(VenueCommandsTest, WatchJsonReportsEachChangeOnce) {
  auto requests = [this] { return emulator_.RequestsTo(At(2)).size(); };
  auto waitFor = [&](size_t n) {
    for (int i = 0; i < 400 && requests() < n; ++i) emulator_.WaitForRequests(1000000, 50);
    return requests() >= n;
  };
  emulator_.ClearRequests();
  const Outcome watch =
      Run({"status", kRange, "--watch", "--json", "--interval", "2", "--count", "5"}, [&](int) {
        ASSERT_TRUE(waitFor(2));  // identity and application information of check 1
        Silence(2, true);
        ASSERT_TRUE(waitFor(4));  // the identity requests of checks 2 and 3, unanswered
        Silence(2, false);
      });
  ASSERT_EQ(watch.exitCode, 0) << Describe(watch);
  std::vector<nlohmann::json> events;
  std::istringstream lines(watch.out);
  std::string line;
  while (std::getline(lines, line)) events.push_back(nlohmann::json::parse(line));
  ASSERT_EQ(events.size(), 5u) << watch.out;
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(events[i]["event"], "online") << watch.out;
  EXPECT_EQ(events[3]["event"], "offline");
  EXPECT_EQ(events[3]["address"], "127.0.22.2");
  EXPECT_EQ(events[3]["mac"], "00.50.C2.00.00.02");
  EXPECT_EQ(events[4]["event"], "online");
  EXPECT_EQ(events[4]["address"], "127.0.22.2");
}

}  // namespace
}  // namespace ostrix::test
