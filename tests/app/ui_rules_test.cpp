// The shared reading rules for number and address boxes, and the message
// box helper.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <clocale>

#include <wx/frame.h>

#include "tests/support/gui_test.h"
#include "ui/input_rules.h"
#include "ui/message_box.h"
#include "ui/wx_text.h"

using namespace ostrix;

TEST(ReadNumber, FollowsAtoiRules) {
  // clang-format off
  struct Case { const char* text; int value; } cases[] = {
      {"12", 12}, {"  12x", 12}, {" 12a3", 12}, {"-1", -1}, {"+7", 7}, {"", 0}, {"abc", 0},
      {"- 5", 0}, {"\t\n 255", 255}, {"0x10", 0}, {"65536", 65536},
      {"99999999999999999999", 2147483647}, {"-99999999999999999999", kNumberTooLong},
  };
  // clang-format on
  for (const auto& c : cases) EXPECT_EQ(ReadDecimalNumber(c.text), c.value) << "'" << c.text << "'";
}

TEST(ReadNumber, TextLongerThanTheReadBufferIsRefused) {
  std::string text(255, ' ');
  text.back() = '7';
  EXPECT_EQ(ReadDecimalNumber(text), 7);
  EXPECT_EQ(ReadDecimalNumber(text + "0"), kNumberTooLong);
}

// A character the narrow code page lacks ends the number like any other
// character; it does not turn the whole text into nothing (read as 0).
TEST(ReadNumberText, StopsAtACharacterTheCodePageLacks) {
  const std::string before = std::setlocale(LC_CTYPE, nullptr);
  const wxString euro = wxString::FromUTF8("\xE2\x82\xAC");
  // clang-format off
  struct Case { wxString text; int value; } cases[] = {
      {"12" + euro, 12}, {"5000" + euro, 5000}, {" 7" + euro + "9", 7}, {euro + "12", 0},
      {"-3" + euro, -3}, {"42", 42},
      {wxString(255, ' ') + euro, kNumberTooLong},  // the character counts towards the length
  };
  // clang-format on
  for (const char* locale : {"C", "C.UTF-8"}) {  // without and with the euro sign
    SCOPED_TRACE(locale);
    ASSERT_NE(std::setlocale(LC_CTYPE, locale), nullptr);
    for (const auto& c : cases) {
      EXPECT_EQ(ReadNumberText(c.text), c.value) << c.text.utf8_str();
    }
  }
  std::setlocale(LC_CTYPE, "C");
  EXPECT_EQ(NarrowForReading("5000" + euro + "x"), "5000?x");
  std::setlocale(LC_CTYPE, before.c_str());
}

TEST(ReadAddress, FollowsInetAddrRules) {
  uint32_t a = 0;
  ASSERT_TRUE(ParseDottedAddress("10.1.2.3", a));
  EXPECT_EQ(a, 0x0A010203u);
  ASSERT_TRUE(ParseDottedAddress("0.0.0.0", a));
  EXPECT_EQ(a, 0u);
  ASSERT_TRUE(ParseDottedAddress("127.1", a));  // classic short forms are accepted
  EXPECT_EQ(a, 0x7F000001u);
  for (const char* bad : {"", "abc", "1.2.3.4.5", "256.1.1.1", "255.255.255.255"}) {
    EXPECT_FALSE(ParseDottedAddress(bad, a)) << bad;
  }
  EXPECT_EQ(AddressText(0xC0A8000Au), "192.168.0.10");
}

TEST(MessageBox, ShowsTextCaptionAndIcon) {
  wxTEST_DIALOG(ShowMessage("Line one\nLine two", "Caption", MessageIcon::Warning),
                test::ExpectMessage("Line one\nLine two", "Caption", MessageIcon::Warning));
}

TEST(MessageBox, AnUnexpectedBoxFailsTheTestInsteadOfBlocking) {
  ::testing::TestPartResultArray failures;
  {
    ::testing::ScopedFakeTestPartResultReporter reporter(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
    ShowMessage("Nobody expects this", "Surprise", MessageIcon::Information);
  }
  ASSERT_EQ(failures.size(), 1);
  EXPECT_NE(std::string(failures.GetTestPartResult(0).message()).find("Nobody expects this"),
            std::string::npos);
}
