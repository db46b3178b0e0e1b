// The window's half of the rules table (tests/protocol/rule_bounds.h) for the
// TCP-configured editors: each row's last accepted value, typed into its
// editor's control, is uploaded and held by the box; the first refused gives
// the row's text in the editor's message box and sends nothing.  Where the
// window offers a list, the list holds the accepted value and not the refused
// one.  The name rows are the UDP editors' (rule_bounds_udp_window_test).
#include <functional>
#include <string>

#include <wx/choice.h>
#include <wx/textctrl.h>

#include "editors/dmx_editor.h"
#include "editors/io_artnet_editor.h"
#include "editors/io_slot_editor.h"
#include "editors/serial_device_editor.h"
#include "editors/serial_port_editor.h"
#include "tests/editors/editor_controls.h"
#include "tests/editors/tcp_editor_fixture.h"
#include "tests/protocol/rule_bounds.h"

using namespace ostrix;
using namespace ostrix::test;

namespace {

constexpr uint8_t kDmxBox = 52, kArtNetBox = 54, kSlotBox = 55, kMasterBox = 56;
constexpr int kSlot = 2;

// Reads the box into its editor: the element's editors take the element.
template <class Frame>
auto Open(Frame* editor, uint32_t address, int element, int)
    -> decltype(editor->ReadFromBox(address, element, kReply)) {
  editor->ReadFromBox(address, element, kReply);
}
template <class Frame>
void Open(Frame* editor, uint32_t address, int, long) {
  editor->ReadFromBox(address, kReply);
}

// Opens a fresh box's editor (of element `element` where the editor has
// elements), types `text` into the control `pick` chooses and presses
// Upload, expecting `message`.  The box's address.
template <class Frame, class Pick>
uint32_t TypeAndUpload(uint8_t n, uint8_t type, int element, Pick pick, const std::string& text,
                       const ExpectMessage& message) {
  // Values no bound has, so that a value held shows it was sent; a slot's
  // time-out on (0 shows "N/A" with "Disable time-out" ticked).
  const uint32_t address = FreshBox(n, type, [](sim::BoxState& b) {
    b.universeIn = b.universeOut = b.artnetIn = b.artnetOut = 7;
    b.artnetBase = 7;
    b.slotTimeout10ms[kSlot] = 100;
    b.serialMaster.targetPort = 7;
  });
  Editor<Frame> editor;
  Open(editor.get(), address, element, 0);
  Type(pick(Controls(editor)), wxString::FromUTF8(text));
  Emulator().ClearRequests();
  wxTEST_DIALOG(Click(Controls(editor).m_upload), message);
  return address;
}

// A field's editor: its upload, the message of a value sent, the caption
// and icon of a refusal, and the value as the box holds it.
struct Field {
  std::function<uint32_t(const std::string&, const ExpectMessage&)> upload;
  Message done;
  const char* refusedCaption;
  MessageIcon refusedIcon;
  std::function<long long(const sim::BoxState&)> held;
};

template <class Frame, class Pick>
std::function<uint32_t(const std::string&, const ExpectMessage&)> Upload(uint8_t n, uint8_t type,
                                                                         int element, Pick pick) {
  return [=](const std::string& text, const ExpectMessage& message) {
    return TypeAndUpload<Frame>(n, type, element, pick, text, message);
  };
}

bool FieldOf(WindowField f, Field& field) {
  const Message dmxDone = {
      "DMX Parameters have been uploaded in the Ostrix.\nNew values will be taken into acount "
      "after reset",
      "Parameter upload", MessageIcon::Information};
  const Message artNetDone = {
      "I/O ArtNet Parameters have been uploaded in the Ostrix.\nNew values will be taken into "
      "acount after reset",
      "Parameter upload", MessageIcon::Information};
  const auto in = [](auto c) { return c.m_universeIn; };
  const auto out = [](auto c) { return c.m_universeOut; };
  switch (f) {
    case WindowField::kDmxUniverseIn:
      field = {Upload<CDMXEditorFrame>(kDmxBox, 1, -1, in), dmxDone, "Parameter error",
               MessageIcon::Warning, [](const sim::BoxState& b) { return b.universeIn; }};
      return true;
    case WindowField::kDmxUniverseOut:
      field = {Upload<CDMXEditorFrame>(kDmxBox, 1, -1, out), dmxDone, "Parameter error",
               MessageIcon::Warning, [](const sim::BoxState& b) { return b.universeOut; }};
      return true;
    case WindowField::kArtNetBase:
      field = {
          Upload<CIOArtNetEditorFrame>(kArtNetBox, 7, -1, [](auto c) { return c.m_baseChannel; }),
          artNetDone, "Parameter error", MessageIcon::Warning,
          [](const sim::BoxState& b) { return b.artnetBase; }};
      return true;
    case WindowField::kArtNetUniverseIn:
      field = {Upload<CIOArtNetEditorFrame>(kArtNetBox, 7, -1, in), artNetDone, "Parameter error",
               MessageIcon::Warning, [](const sim::BoxState& b) { return b.artnetIn; }};
      return true;
    case WindowField::kArtNetUniverseOut:
      field = {Upload<CIOArtNetEditorFrame>(kArtNetBox, 7, -1, out), artNetDone, "Parameter error",
               MessageIcon::Warning, [](const sim::BoxState& b) { return b.artnetOut; }};
      return true;
    case WindowField::kSlotTimeout:
      field = {Upload<CIOSlotEditorFrame>(kSlotBox, 5, kSlot, [](auto c) { return c.m_timeout; }),
               {"Parameters for I/O slot have been uploaded in the Ostrix", "Parameters upload",
                MessageIcon::Information},
               "Error",
               MessageIcon::Error,
               [](const sim::BoxState& b) { return b.slotTimeout10ms[kSlot] * 10LL; }};
      return true;
    case WindowField::kSerialDestinationPort:
      field = {Upload<CSerialMasterEditorFrame>(kMasterBox, 3, -1,
                                                [](auto c) { return c.m_destinationPort; }),
               {"Parameters for Serial CPU have been uploaded in the Ostrix", "Parameters upload",
                MessageIcon::Information},
               "Invalid parameter",
               MessageIcon::Error,
               [](const sim::BoxState& b) { return b.serialMaster.targetPort; }};
      return true;
    default: return false;
  }
}

// The serial port editor's list of a choice row and the value of its first item.
wxChoice* ListOf(WindowField f, const EditorControls::SerialPort& c, long long& first) {
  switch (f) {
    case WindowField::kDataBitsChoice: first = 5; return c.m_dataBits;
    case WindowField::kStopBitsChoice: first = 1; return c.m_stopBits;
    case WindowField::kParityChoice: first = 0; return c.m_parity;
    default: return nullptr;
  }
}

TEST(RuleBoundsInTheWindow, TheLastAcceptedIsSentAndTheFirstRefusedIsRefused) {
  int rows = 0;
  for (const Bound& b : RuleBounds()) {
    Field field;
    if (!FieldOf(b.field, field)) continue;
    SCOPED_TRACE(b.what);
    ++rows;
    uint32_t box =
        field.upload(std::to_string(b.accepted),
                     ExpectMessage(field.done.text, field.done.caption, field.done.icon));
    EXPECT_EQ(field.held(Emulator().Box(box)), b.accepted);
    box = field.upload(std::to_string(b.refused),
                       ExpectMessage(b.text, field.refusedCaption, field.refusedIcon));
    EXPECT_TRUE(Sent(box).empty());
  }
  EXPECT_EQ(rows, 14);
}

TEST(RuleBoundsInTheWindow, AListOffersTheLastAcceptedAndNotTheFirstRefused) {
  Editor<CSerialPortEditorFrame> editor;
  int rows = 0;
  for (const Bound& b : RuleBounds()) {
    long long first = 0;
    wxChoice* list = ListOf(b.field, Controls(editor), first);
    if (!list) continue;
    SCOPED_TRACE(b.what);
    ++rows;
    const long long count = list->GetCount();
    EXPECT_TRUE(b.accepted >= first && b.accepted < first + count) << b.accepted;
    EXPECT_FALSE(b.refused >= first && b.refused < first + count) << b.refused;
  }
  EXPECT_EQ(rows, 6);
}

}  // namespace
