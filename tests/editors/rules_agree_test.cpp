// The window and the command line refuse with one text: a value the rules
// refuse is refused by the editor's Upload (its message box) and by
// CheckSettings, which `ostrixctl set` applies, with the same words.  The
// editors refuse before they connect, so no box is needed.
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "protocol/model/parameter_rules.h"
#include "protocol/model/parameters.h"
#include "tests/editors/editor_controls.h"
#include "tests/editors/tcp_editor_fixture.h"

using namespace ostrix;
using namespace ostrix::test;

namespace {

// One value the rules refuse, written out twice: once as `BoxSettings` for `CheckSettings`, and
// once as typing into an editor. `appType` picks the layout through `LayoutOfType(appType, 0)`.
// `text`, `caption` and `icon` are the message box the window must show, and `text` must also
// equal the command line's single notice.
struct Case {
  const char* what;
  int appType;
  std::function<void(BoxSettings&)> settings;  // the same values, for CheckSettings
  std::function<void(const ExpectMessage&)> window;
  const char* text;
  const char* caption;
  MessageIcon icon;
};

// Builds a closure that opens a fresh editor, lets `fill` type into its controls and clicks
// Upload. No box is read first, so the refusal must come from the check alone. `wxTEST_DIALOG`
// fails the test unless exactly the expected message box appears.
template <class Frame, class Fill>
std::function<void(const ExpectMessage&)> Upload(Fill fill) {
  return [fill](const ExpectMessage& expected) {
    Editor<Frame> editor;
    fill(Controls(editor));
    wxTEST_DIALOG(Click(Controls(editor).m_upload), expected);
  };
}

}  // namespace

TEST(RulesAgree, TheWindowAndTheCommandLineRefuseWithOneText) {
  const Case cases[] = {
      {"DMX universe IN 256", 1,
       [](BoxSettings& s) {
         // Only the universe IN of 256 is out of range here. The other values stay in range
         // because the check below requires exactly one notice.
         s.dmx = DmxSettings{1, 256, 0};
       },
       Upload<CDMXEditorFrame>([](auto c) {
         Type(c.m_universeIn, "256");
         Type(c.m_universeOut, "0");
       }),
       "Invalid DMX parameter\nPlease check entered values", "Parameter error",
       MessageIcon::Warning},
      {"Art-Net base channel 513", 7,
       [](BoxSettings& s) {
         s.ioArtNet = IoArtNetSettings{513, 0, 0};
       },
       Upload<CIOArtNetEditorFrame>([](auto c) {
         Type(c.m_baseChannel, "513");
         Type(c.m_universeIn, "0");
         Type(c.m_universeOut, "0");
       }),
       "Invalid ArtNet parameter\nPlease check entered values", "Parameter error",
       MessageIcon::Warning},
      {"readback destination 255.255.255.255", 5,
       [](BoxSettings& s) {
         s.ioCpu = IoCpuSettings{true, "255.255.255.255", 0};
       },
       Upload<CIOCPUEditorFrame>([](auto c) {
         Type(c.m_destinationAddress, "255.255.255.255");
         Type(c.m_destinationPort, "0");
       }),
       "Invalid value for destination IP address", "Error", MessageIcon::Error},
      {"serial redundant target 300.1.1.1", 3,
       [](BoxSettings& s) {
         s.serialDevice = SerialDeviceSettings{0, "0.0.0.0", "300.1.1.1", 0};
       },
       Upload<CSerialMasterEditorFrame>([](auto c) {
         Type(c.m_targetAddress, "0.0.0.0");
         Type(c.m_redundantAddress, "300.1.1.1");
         Type(c.m_destinationPort, "0");
       }),
       "Invalid value for redundant destination IP address", "Error", MessageIcon::Error},
      {"serial destination port 65536", 3,
       [](BoxSettings& s) {
         s.serialDevice = SerialDeviceSettings{0, "0.0.0.0", "0.0.0.0", 65536};
       },
       Upload<CSerialMasterEditorFrame>([](auto c) {
         Type(c.m_targetAddress, "0.0.0.0");
         Type(c.m_redundantAddress, "0.0.0.0");
         Type(c.m_destinationPort, "65536");
       }),
       "Invalid value for destination port", "Invalid parameter", MessageIcon::Error},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The window path runs first, and the same text then has to come from `CheckSettings`.
    c.window(ExpectMessage(c.text, c.caption, c.icon));
    BoxSettings settings;
    c.settings(settings);
    std::vector<RuleNotice> notices;
    // `CheckSettings` returns false on a refusal. It must leave exactly one notice, marked
    // refused, whose text is word for word the window's message.
    EXPECT_FALSE(CheckSettings(LayoutOfType(c.appType, 0), settings, notices));
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_TRUE(notices[0].refused);
    EXPECT_EQ(notices[0].text, c.text);
  }
}
