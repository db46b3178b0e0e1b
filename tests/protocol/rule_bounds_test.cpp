// Every numeric and length rule of the settings at its edges (the table of
// rule_bounds.h), through CheckSettings: what `ostrixctl set` and `restore`
// apply.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "protocol/model/parameter_rules.h"
#include "protocol/model/parameters.h"
#include "tests/protocol/rule_bounds.h"

using namespace ostrix;
using namespace ostrix::test;

namespace {

// Checks each entry of the RuleBounds table at both edges through CheckSettings. The accepted
// value must pass with no refusing notice. The refused value must fail with exactly one refusing
// notice, whose place and text equal the table's. Everything switches on every optional group and
// one of each counted item, so every bound's field is present to be checked.
SettingsLayout Everything() {
  SettingsLayout layout;
  layout.dmx = layout.ioArtNet = layout.serialDevice = layout.midiDevice = true;
  layout.ioSlots = layout.serialPorts = layout.rtpPorts = layout.umpEndpoints = 1;
  return layout;
}

TEST(RuleBounds, LastAcceptedAndFirstRefusedOfEveryRule) {
  for (const Bound& b : RuleBounds()) {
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
    // A count other than one ends the whole test here, leaving the later bounds unchecked, and
    // keeps notices[0] below in range.
    ASSERT_EQ(notices.size(), 1u) << b.refused;
    EXPECT_TRUE(notices[0].refused);
    EXPECT_EQ(notices[0].where, b.where);
    EXPECT_EQ(notices[0].text, b.text);
  }
}

}  // namespace
