// I/O slot editor: the time-out in milliseconds against its 10 ms units on
// the wire, and the "Disable time-out" check box.
#include <string>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/textctrl.h>

#include "editors/io_slot_editor.h"
#include "tests/editors/editor_controls.h"
#include "tests/editors/tcp_editor_fixture.h"

using namespace ostrix;
using namespace ostrix::test;

namespace {

// Last octet of the rack's loopback address, and the slot index used for every read and upload.
constexpr uint8_t kSlotBox = 55;
constexpr int kSlot = 2;

std::string Value(const wxTextCtrl* box) { return std::string(box->GetValue().utf8_str()); }

// Type 5 box whose timeout for kSlot is held in 10 ms units.
uint32_t RackWithTimeout(uint16_t units) {
  return FreshBox(kSlotBox, 5, [&](sim::BoxState& b) { b.slotTimeout10ms[kSlot] = units; });
}

void ExpectUploaded(CIOSlotEditorFrame* editor) {
  wxTEST_DIALOG(Click(Controls(editor).m_upload),
                ExpectMessage("Parameters for I/O slot have been uploaded in the Ostrix",
                              "Parameters upload", MessageIcon::Information));
}

TEST(IOSlotEditor, ReadShowsTheTimeoutOrDisablesIt) {
  // The editor shows units times ten, in milliseconds. Zero units means disabled, shown as N/A
  // with the text control greyed out.
  struct Case {
    uint16_t units;
    const char* shown;
    bool disabled;
  } cases[] = {{123, "1230", false},
               {0, "N/A", true},
               {65535, "655350", false},  // more digits than can be typed
               {1, "10", false}};
  Editor<CIOSlotEditorFrame> editor;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.units);
    const uint32_t a = RackWithTimeout(c.units);
    editor->ReadFromBox(a, kSlot, kReply);
    // Reading a slot sends only 0x31 and the slot index.
    EXPECT_EQ(Sent(a), (std::vector<Bytes>{{0x31, kSlot}}));
    EXPECT_EQ(Value(Controls(editor).m_timeout), c.shown);
    EXPECT_EQ(Controls(editor).m_disableTimeout->GetValue(), c.disabled);
    EXPECT_EQ(Controls(editor).m_timeout->IsEnabled(), !c.disabled);
  }
}

// Clearing the check box after ticking it shows 1000 ms, not the 1230 read before.
TEST(IOSlotEditor, CheckBoxSwitchesBetweenNAAndThousand) {
  Editor<CIOSlotEditorFrame> editor;
  editor->ReadFromBox(RackWithTimeout(123), kSlot, kReply);
  SetCheck(Controls(editor).m_disableTimeout, true);
  EXPECT_EQ(Value(Controls(editor).m_timeout), "N/A");
  EXPECT_FALSE(Controls(editor).m_timeout->IsEnabled());
  SetCheck(Controls(editor).m_disableTimeout, false);
  EXPECT_EQ(Value(Controls(editor).m_timeout), "1000");
  EXPECT_TRUE(Controls(editor).m_timeout->IsEnabled());
}

TEST(IOSlotEditor, UploadSendsTheTimeoutInTensOfMilliseconds) {
  // Typed milliseconds are divided by ten and truncated: 1234 gives 123, 15 gives 1 and 5 gives 0.
  // Empty text, a tick or N/A also send 0.
  struct Case {
    uint16_t boxUnits;  // what the box held when opened
    const char* typed;  // nullptr: leave what was read
    bool tick;          // tick "Disable time-out" before uploading
    uint16_t sent;
    // clang-format off
  } cases[] = {
      {123, "1234", false, 123},
      {123, "5", false, 0},            // below 10 ms: the box disables the timed control
      {123, "15", false, 1},
      {123, "", false, 0},
      {123, nullptr, true, 0},
      {0, nullptr, false, 0},          // opened disabled ("N/A")
      {65535, nullptr, false, 0xFFFF}, // six digits uploaded unchanged
  };
  // clang-format on
  Editor<CIOSlotEditorFrame> editor;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed ? c.typed : "(as read)");
    const uint32_t a = RackWithTimeout(c.boxUnits);
    // Each case reads a fresh box first, so the upload starts from that box's value.
    editor->ReadFromBox(a, kSlot, kReply);
    if (c.typed) Type(Controls(editor).m_timeout, c.typed);
    if (c.tick) SetCheck(Controls(editor).m_disableTimeout, true);
    Emulator().ClearRequests();
    ExpectUploaded(editor.get());
    // Wire: 0x30, slot index, units high byte first.
    EXPECT_EQ(Sent(a), (std::vector<Bytes>{{0x30, kSlot, uint8_t(c.sent >> 8), uint8_t(c.sent)}}));
  }
}

TEST(IOSlotEditor, ClearingTheCheckBoxUploadsThousandMilliseconds) {
  Editor<CIOSlotEditorFrame> editor;
  // The slot starts disabled, so clearing the check box puts 1000 ms in the text.
  const uint32_t a = RackWithTimeout(0);
  editor->ReadFromBox(a, kSlot, kReply);
  SetCheck(Controls(editor).m_disableTimeout, false);
  Emulator().ClearRequests();
  ExpectUploaded(editor.get());
  // 0x0064 is 100 units, the 1000 ms that the cleared check box shows.
  EXPECT_EQ(Sent(a), (std::vector<Bytes>{{0x30, kSlot, 0x00, 0x64}}));
  // 15 ms goes out as 1 unit and reads back as 10 ms
  Type(Controls(editor).m_timeout, "15");
  // No ClearRequests here, because only the value read back is checked.
  ExpectUploaded(editor.get());
  editor->ReadFromBox(a, kSlot, kReply);
  EXPECT_EQ(Value(Controls(editor).m_timeout), "10");
}

TEST(IOSlotEditor, NegativeOrTooLargeTimeoutIsRefused) {
  Editor<CIOSlotEditorFrame> editor;
  const uint32_t a = RackWithTimeout(100);
  editor->ReadFromBox(a, kSlot, kReply);
  // The accepted range is 0 to 655350 ms, which is 65535 units. Values past either end bring an
  // error and send nothing.
  for (const char* typed : {"-1", "655351", "-99999"}) {
    SCOPED_TRACE(typed);
    Type(Controls(editor).m_timeout, typed);
    Emulator().ClearRequests();
    wxTEST_DIALOG(Click(Controls(editor).m_upload),
                  ExpectMessage("Invalid value for timeout", "Error", MessageIcon::Error));
    EXPECT_TRUE(Sent(a).empty());
  }
}

TEST(IOSlotEditor, UploadBeforeAnySlotWasOpenedDoesNothing) {
  Editor<CIOSlotEditorFrame> editor;
  // The box exists, but the editor never read a slot.
  const uint32_t a = FreshBox(kSlotBox, 5);
  Type(Controls(editor).m_timeout, "100");
  Click(Controls(editor).m_upload);  // no message box either
  Pump(50);
  EXPECT_TRUE(Sent(a).empty());
  // -1 marks that no slot has been read.
  EXPECT_EQ(editor->Slot(), -1);
}

}  // namespace
