// DMX, I/O rack CPU and I/O rack Art-Net editors: what they show and the
// exact requests they send.
#include <clocale>
#include <string>

#include <wx/button.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include "editors/dmx_editor.h"
#include "editors/io_artnet_editor.h"
#include "editors/io_cpu_editor.h"
#include "tests/editors/editor_controls.h"
#include "tests/editors/tcp_editor_fixture.h"

using namespace ostrix;
using namespace ostrix::test;

namespace {

// These are the last address octets passed to `FreshBox`, one per editor. They are used with app
// types 1, 5 and 7 respectively.
constexpr uint8_t kDMXBox = 52, kCPUBox = 53, kArtNetBox = 54;

// Reads a control's text as a UTF-8 `std::string`, so it can be compared with plain literals.
std::string Value(const wxTextCtrl* box) { return std::string(box->GetValue().utf8_str()); }

// 300 digits, far beyond any `int`. Both range checks must refuse it rather than let it wrap into
// range.
const std::string kTooLong = std::string(300, '1');

// ---- DMX ----

TEST(DMXEditor, ReadSelectsTheProtocolAndShowsTheUniverses) {
  // Maps the protocol code the box holds to the one radio button that must be set. Code 7 is not
  // one of 0, 1 or 2, and it shows as Art-Net.
  struct Case {
    uint8_t code;
    bool ostrix, artNet, modbus;
  } cases[] = {{0, true, false, false},
               {1, false, true, false},
               {2, false, false, true},
               {7, false, true, false}};  // unknown codes show as Art-Net
  // One editor is reused across the cases. Each read must therefore replace what the previous box
  // put into the controls.
  Editor<CDMXEditorFrame> editor;
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.code));
    const uint32_t a = FreshBox(kDMXBox, 1, [&](sim::BoxState& b) {
      b.dmxProtocol = c.code;
      b.universeIn = 5;
      b.universeOut = 200;
    });
    editor->ReadFromBox(a, kReply);
    EXPECT_EQ(Controls(editor).m_protocolOstrix->GetValue(), c.ostrix);
    EXPECT_EQ(Controls(editor).m_protocolArtNet->GetValue(), c.artNet);
    EXPECT_EQ(Controls(editor).m_protocolModbus->GetValue(), c.modbus);
    EXPECT_EQ(Value(Controls(editor).m_universeIn), "5");
    EXPECT_EQ(Value(Controls(editor).m_universeOut), "200");
    // A read sends exactly one request, the single byte 0x41.
    EXPECT_EQ(Sent(a), std::vector<Bytes>{{0x41}});
  }
}

// The wire is 0x40, the protocol (Ostrix 0, Art-Net 1, Modbus 2), universe IN, then universe OUT.
// Under `atoi` rules, " 12a" reads 12: the leading space is skipped and reading stops at the "a".
// "+3" reads 3.
TEST(DMXEditor, UploadSendsTheProtocolAndUniversesAsTyped) {
  struct Case {
    wxRadioButton* EditorControls::Dmx::*button;
    const char *in, *out;
    Bytes wire;
  } cases[] = {
      {&EditorControls::Dmx::m_protocolModbus, "5", "6", {0x40, 2, 5, 6}},
      {&EditorControls::Dmx::m_protocolOstrix, "255", "0", {0x40, 0, 255, 0}},
      // atoi rules: empty or letters read 0, reading stops at the first non-digit
      {&EditorControls::Dmx::m_protocolArtNet, "", "abc", {0x40, 1, 0, 0}},
      {&EditorControls::Dmx::m_protocolArtNet, " 12a", "+3", {0x40, 1, 12, 3}},
  };
  Editor<CDMXEditorFrame> editor;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    const uint32_t a = FreshBox(kDMXBox, 1);
    editor->ReadFromBox(a, kReply);
    (Controls(editor).*c.button)->SetValue(true);
    Type(Controls(editor).m_universeIn, c.in);
    Type(Controls(editor).m_universeOut, c.out);
    // Clearing here keeps the read's 0x41 out of `Sent`, so only Upload's requests are compared.
    Emulator().ClearRequests();
    wxTEST_DIALOG(Click(Controls(editor).m_upload),
                  ExpectMessage("DMX Parameters have been uploaded in the Ostrix.\nNew values "
                                "will be taken into acount after reset",
                                "Parameter upload", MessageIcon::Information));
    EXPECT_EQ(Sent(a), std::vector<Bytes>{c.wire});
  }
}

// Where the narrow code page has no euro sign, "12" followed by one is read
// as 12, as atoi reads it, and not as 0.  Every number box of the editors
// reads through the same conversion.
TEST(DMXEditor, UniverseWithACharacterTheCodePageLacksReadsItsDigits) {
  // Keeps the current `LC_CTYPE` name, so it can be restored at the end of the test.
  const std::string before = std::setlocale(LC_CTYPE, nullptr);
  // The "C" locale's narrow code page has no euro sign, which makes the conversion meet a
  // character it cannot represent.
  ASSERT_NE(std::setlocale(LC_CTYPE, "C"), nullptr);
  const wxString euro = wxString::FromUTF8("\xE2\x82\xAC");
  Editor<CDMXEditorFrame> editor;
  const uint32_t a = FreshBox(kDMXBox, 1);
  editor->ReadFromBox(a, kReply);
  Controls(editor).m_protocolArtNet->SetValue(true);
  Type(Controls(editor).m_universeIn, "12" + euro);
  // "7€5" reads 7. Reading stops at the euro sign, so the 5 after it is ignored.
  Type(Controls(editor).m_universeOut, "7" + euro + "5");
  Emulator().ClearRequests();
  wxTEST_DIALOG(Click(Controls(editor).m_upload),
                ExpectMessage("DMX Parameters have been uploaded in the Ostrix.\nNew values "
                              "will be taken into acount after reset",
                              "Parameter upload", MessageIcon::Information));
  // 1 is Art-Net, the button set above. 12 and 7 are the digits read before each euro sign.
  EXPECT_EQ(Sent(a), (std::vector<Bytes>{{0x40, 1, 12, 7}}));
  std::setlocale(LC_CTYPE, before.c_str());
}

TEST(DMXEditor, UniverseOutOfRangeIsRefusedAndNothingSent) {
  // 256 is one above the top of 0..255 and -1 is one below 0. `kTooLong` is tried in each box.
  const std::pair<std::string, std::string> cases[] = {
      {"256", "0"}, {"0", "-1"}, {"1", kTooLong}, {kTooLong, "1"}};
  Editor<CDMXEditorFrame> editor;
  const uint32_t a = FreshBox(kDMXBox, 1);
  editor->ReadFromBox(a, kReply);
  for (const auto& [in, out] : cases) {
    // Trace texts are cut to 10 characters, so the 300-digit cases stay readable.
    SCOPED_TRACE(in.substr(0, 10) + "/" + out.substr(0, 10));
    Type(Controls(editor).m_universeIn, in);
    Type(Controls(editor).m_universeOut, out);
    Emulator().ClearRequests();
    wxTEST_DIALOG(Click(Controls(editor).m_upload),
                  ExpectMessage("Invalid DMX parameter\nPlease check entered values",
                                "Parameter error", MessageIcon::Warning));
    EXPECT_TRUE(Sent(a).empty());
  }
}

// ---- I/O rack CPU ----

TEST(IOCPUEditor, ReadShowsReadbackDestinationAndPort) {
  Editor<CIOCPUEditorFrame> editor;
  uint32_t a = FreshBox(kCPUBox, 5, [](sim::BoxState& b) {
    b.cpuUdpReadback = true;
    b.cpuDestination = 0x0A010203;
    b.cpuDestinationPort = 65535;
  });
  editor->ReadFromBox(a, kReply);
  EXPECT_TRUE(Controls(editor).m_udp->GetValue());
  EXPECT_EQ(Value(Controls(editor).m_destinationAddress), "10.1.2.3");
  EXPECT_EQ(Value(Controls(editor).m_destinationPort), "65535");

  a = FreshBox(kCPUBox, 5, [](sim::BoxState& b) {
    b.cpuUdpReadback = false;
    b.cpuDestination = 0;
    b.cpuDestinationPort = 0;
  });
  editor->ReadFromBox(a, kReply);
  EXPECT_TRUE(Controls(editor).m_tcp->GetValue());
  EXPECT_EQ(Value(Controls(editor).m_destinationAddress), "0.0.0.0");
  EXPECT_EQ(Value(Controls(editor).m_destinationPort), "0");
}

// The wire is 0x20, the UDP flag (1) or TCP (0), four address octets, then the port high byte
// first. 5000 is 0x1388. 99999 is 0x1869F, whose low 16 bits are 0x869F. -1 becomes 0xFFFF, and an
// empty box reads 0.
TEST(IOCPUEditor, UploadSendsThePortsLow16BitsWithoutRangeCheck) {
  struct Case {
    bool udp;
    const char *address, *port;
    Bytes wire;
  } cases[] = {
      {true, "192.168.1.20", "5000", {0x20, 1, 0xC0, 0xA8, 0x01, 0x14, 0x13, 0x88}},
      {false, "10.0.0.1", "99999", {0x20, 0, 10, 0, 0, 1, 0x86, 0x9F}},  // 34463
      {false, "10.0.0.1", "-1", {0x20, 0, 10, 0, 0, 1, 0xFF, 0xFF}},
      {true, "10.0.0.1", "", {0x20, 1, 10, 0, 0, 1, 0, 0}},
  };
  Editor<CIOCPUEditorFrame> editor;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.port);
    const uint32_t a = FreshBox(kCPUBox, 5);
    editor->ReadFromBox(a, kReply);
    (c.udp ? Controls(editor).m_udp : Controls(editor).m_tcp)->SetValue(true);
    Type(Controls(editor).m_destinationAddress, c.address);
    Type(Controls(editor).m_destinationPort, c.port);
    Emulator().ClearRequests();
    wxTEST_DIALOG(Click(Controls(editor).m_upload),
                  ExpectMessage("Parameters for I/O CPU have been uploaded in the Ostrix",
                                "Parameters upload", MessageIcon::Information));
    EXPECT_EQ(Sent(a), std::vector<Bytes>{c.wire});
  }
}

TEST(IOCPUEditor, InvalidDestinationAddressIsRefused) {
  Editor<CIOCPUEditorFrame> editor;
  const uint32_t a = FreshBox(kCPUBox, 5);
  editor->ReadFromBox(a, kReply);
  // Refused: empty, letters, an octet of 256, and the all-ones broadcast address.
  for (const char* address : {"", "abc", "1.2.3.256", "255.255.255.255"}) {
    SCOPED_TRACE(address);
    Type(Controls(editor).m_destinationAddress, address);
    Emulator().ClearRequests();
    wxTEST_DIALOG(
        Click(Controls(editor).m_upload),
        ExpectMessage("Invalid value for destination IP address", "Error", MessageIcon::Error));
    EXPECT_TRUE(Sent(a).empty());
  }
}

// ---- I/O rack Art-Net ----

TEST(IOArtNetEditor, ReadShowsBaseChannelAndUniverses) {
  Editor<CIOArtNetEditorFrame> editor;
  // The base channel is 16 bits on the wire: four and five digits show too.
  for (const uint16_t base : {300, 1000, 65535}) {
    SCOPED_TRACE(base);
    // A fresh box each time, so every base value is read from a box that holds only that value.
    const uint32_t a = FreshBox(kArtNetBox, 7, [&](sim::BoxState& b) {
      b.artnetBase = base;
      b.artnetIn = 2;
      b.artnetOut = 3;
    });
    editor->ReadFromBox(a, kReply);
    EXPECT_EQ(Value(Controls(editor).m_baseChannel), std::to_string(base));
    EXPECT_EQ(Value(Controls(editor).m_universeIn), "2");
    EXPECT_EQ(Value(Controls(editor).m_universeOut), "3");
  }
}

// A box holding base channel 1000 shows it, and an unchanged Upload is
// refused for its value by the range check, with nothing sent.
TEST(IOArtNetEditor, BaseChannelAboveTheRangeShowsAndIsRefusedAsItIs) {
  Editor<CIOArtNetEditorFrame> editor;
  // 1000 lies above 512, the largest base the upload cases accept; 513 is refused below.
  const uint32_t a = FreshBox(kArtNetBox, 7, [](sim::BoxState& b) { b.artnetBase = 1000; });
  editor->ReadFromBox(a, kReply);
  ASSERT_EQ(Value(Controls(editor).m_baseChannel), "1000");
  Emulator().ClearRequests();
  wxTEST_DIALOG(Click(Controls(editor).m_upload),
                ExpectMessage("Invalid ArtNet parameter\nPlease check entered values",
                              "Parameter error", MessageIcon::Warning));
  // The refusal leaves the control as it was. The value is neither clamped nor cleared.
  EXPECT_EQ(Value(Controls(editor).m_baseChannel), "1000");
  EXPECT_TRUE(Sent(a).empty());
}

TEST(IOArtNetEditor, UploadSendsBaseChannelAndUniverses) {
  struct Case {
    const char *base, *in, *out;
    Bytes wire;
  } cases[] = {
      {"300", "2", "3", {0x40, 0x01, 2, 3, 0x01, 0x2C}},
      {"1", "", "", {0x40, 0x01, 0, 0, 0, 1}},  // empty universes read 0
      {"512", "255", "0", {0x40, 0x01, 255, 0, 0x02, 0x00}},
  };
  Editor<CIOArtNetEditorFrame> editor;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.base);
    const uint32_t a = FreshBox(kArtNetBox, 7);
    editor->ReadFromBox(a, kReply);
    Type(Controls(editor).m_baseChannel, c.base);
    Type(Controls(editor).m_universeIn, c.in);
    Type(Controls(editor).m_universeOut, c.out);
    Emulator().ClearRequests();
    wxTEST_DIALOG(Click(Controls(editor).m_upload),
                  ExpectMessage("I/O ArtNet Parameters have been uploaded in the Ostrix.\nNew "
                                "values will be taken into acount after reset",
                                "Parameter upload", MessageIcon::Information));
    EXPECT_EQ(Sent(a), std::vector<Bytes>{c.wire});
  }
}

// A base of 0 or 513 lies outside 1..512, and an empty base reads 0, which is refused too.
// Universes of 256, -1 and `kTooLong` are each refused with an in-range base.
TEST(IOArtNetEditor, OutOfRangeValueIsRefusedAndNothingSent) {
  struct Case {
    std::string base, in, out;
  } cases[] = {{"0", "1", "1"},   {"513", "1", "1"}, {"", "1", "1"},
               {"1", "256", "1"}, {"1", "1", "-1"},  {"1", kTooLong, "1"}};
  Editor<CIOArtNetEditorFrame> editor;
  const uint32_t a = FreshBox(kArtNetBox, 7);
  editor->ReadFromBox(a, kReply);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.base + "/" + c.in.substr(0, 10) + "/" + c.out);
    Type(Controls(editor).m_baseChannel, c.base);
    Type(Controls(editor).m_universeIn, c.in);
    Type(Controls(editor).m_universeOut, c.out);
    Emulator().ClearRequests();
    wxTEST_DIALOG(Click(Controls(editor).m_upload),
                  ExpectMessage("Invalid ArtNet parameter\nPlease check entered values",
                                "Parameter error", MessageIcon::Warning));
    EXPECT_TRUE(Sent(a).empty());
  }
}

}  // namespace
