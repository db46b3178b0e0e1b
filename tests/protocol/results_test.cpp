// The one translation of the command functions' codes into Causes, and the
// text of each Cause.
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "protocol/wire/results.h"

using namespace ostrix;

namespace {

// Gives a family's name for the failure trace; any value outside the four named families falls
// through the switch to "?".
const char* FamilyName(CommandCodes codes) {
  switch (codes) {
    case CommandCodes::Tcp: return "Tcp";
    case CommandCodes::Udp: return "Udp";
    case CommandCodes::UdpConfigWrite: return "UdpConfigWrite";
    case CommandCodes::Network: return "Network";
  }
  return "?";
}

}  // namespace

// The same code means different things in different families: -1 is NoSocket for Tcp but
// NameTooLong for UdpConfigWrite, and -3 is UnknownCode for Tcp but NameExchangeFailed for Udp.
// Codes a family does not define, such as Tcp 1, map to UnknownCode.
TEST(Results, EachCommandCodeHasOneCause) {
  // clang-format off
  struct Case { CommandCodes codes; int code; Cause cause; const char* text; } cases[] = {
      // TCP parameter commands and monitor reads
      {CommandCodes::Tcp, 0, Cause::None, "done"},
      {CommandCodes::Tcp, -1, Cause::NoSocket, "no socket: nothing was sent"},
      {CommandCodes::Tcp, -2, Cause::NoAnswer, "no answer from the box"},
      {CommandCodes::Tcp, -3, Cause::UnknownCode, "an unknown result"},
      {CommandCodes::Tcp, 1, Cause::UnknownCode, "an unknown result"},
      // UDP reads, port and endpoint writes
      {CommandCodes::Udp, 0, Cause::None, "done"},
      {CommandCodes::Udp, -1, Cause::NoSocket, "no socket: nothing was sent"},
      {CommandCodes::Udp, -2, Cause::FirstExchangeFailed, "the box did not answer the first exchange"},
      {CommandCodes::Udp, -3, Cause::NameExchangeFailed, "the box did not answer the name exchange"},
      {CommandCodes::Udp, -4, Cause::UnknownCode, "an unknown result"},
      // MIDI-family configuration writes
      {CommandCodes::UdpConfigWrite, 0, Cause::None, "done"},
      {CommandCodes::UdpConfigWrite, -1, Cause::NameTooLong, "the name is longer than 16 characters"},
      {CommandCodes::UdpConfigWrite, -2, Cause::FirstExchangeFailed, "the box did not answer the first exchange"},
      {CommandCodes::UdpConfigWrite, -3, Cause::NameExchangeFailed, "the box did not answer the name exchange"},
      // the network write
      {CommandCodes::Network, 0, Cause::None, "done"},
      {CommandCodes::Network, -1, Cause::ParametersNotAcknowledged, "the network parameters were not acknowledged"},
      {CommandCodes::Network, -2, Cause::RestartNotAcknowledged, "the restart was not acknowledged"},
      {CommandCodes::Network, -3, Cause::UnknownCode, "an unknown result"},
  };
  // clang-format on
  for (const Case& c : cases) {
    // Labels each failing row with its family and code, for example "Udp -2".
    SCOPED_TRACE(std::string(FamilyName(c.codes)) + " " + std::to_string(c.code));
    const Cause cause = CauseOfCommand(c.codes, c.code);
    // Compared as ints, so a mismatch prints the two numbers.
    EXPECT_EQ(int(cause), int(c.cause));
    EXPECT_STREQ(CauseText(cause), c.text);
  }
}

// Each Cause must give a non-empty text of its own, so no two failures read the same.
TEST(Results, EveryCauseHasATextOfItsOwn) {
  std::set<std::string> texts;
  // Cause::NotADocument is the last value.
  for (int f = int(Cause::None); f <= int(Cause::NotADocument); ++f) {
    // Each integer from None to NotADocument is cast back to a Cause, so every value in that span
    // is checked.
    const std::string text = CauseText(Cause(f));
    EXPECT_FALSE(text.empty()) << f;
    // insert's second is false when the text is already in the set, so the later of two Causes
    // sharing a text fails with its number.
    EXPECT_TRUE(texts.insert(text).second) << f << " says what another says: " << text;
  }
}

// Ok depends on the Cause alone: a Failure with an empty text is still not Ok, and a default
// Outcome is.
TEST(Results, OnlyNoneIsOk) {
  EXPECT_TRUE(Outcome{}.Ok());
  EXPECT_FALSE(Failure(Cause::Refused, "").Ok());
  EXPECT_FALSE(Failure(Cause::NoAnswer, "no answer").Ok());
}
