// Serial device (CPU) and serial port editors.
#include <string>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include "editors/serial_device_editor.h"
#include "editors/serial_port_editor.h"
#include "protocol/model/parameter_rules.h"
#include "tests/editors/editor_controls.h"
#include "tests/editors/tcp_editor_fixture.h"

using namespace ostrix;
using namespace ostrix::test;

namespace {

// Last octet of each box's loopback address; kPort is the serial port index the port editor reads
// and writes.
constexpr uint8_t kMasterBox = 56, kPortBox = 57;
constexpr int kPort = 3;

std::string Value(const wxTextCtrl* box) { return std::string(box->GetValue().utf8_str()); }

// ---- serial CPU ----

uint32_t SerialBox(uint8_t profile, bool longForm) {
  // Type 3 box whose serial master holds fixed target addresses and port 6000, with only the
  // profile and the answer length varying per test.
  return FreshBox(kMasterBox, 3, [&](sim::BoxState& b) {
    sim::SerialMaster& m = b.serialMaster;
    m.profile = profile;
    const uint8_t target[4] = {10, 0, 0, 5}, redundant[4] = {10, 0, 0, 6};
    std::copy(target, target + 4, m.target);
    std::copy(redundant, redundant + 4, m.redundant);
    m.targetPort = 6000;
    m.further[0] = 0xAB;  // never sent back
    m.further[1] = 0xCD;
    m.longForm = longForm;
  });
}

// Clicks upload and expects the information box that follows a successful upload; wxTEST_DIALOG
// fails the test if that dialog differs or never appears.
void ExpectMasterUploaded(CSerialMasterEditorFrame* editor) {
  wxTEST_DIALOG(Click(Controls(editor).m_upload),
                ExpectMessage("Parameters for Serial CPU have been uploaded in the Ostrix",
                              "Parameters upload", MessageIcon::Information));
}

TEST(SerialMasterEditor, ReadShowsProfileAndTargetsAndUploadSendsThemBack) {
  Editor<CSerialMasterEditorFrame> editor;
  // One editor is reused while each pass builds a fresh box and reads it again, so the shown
  // values come from the latest read.
  for (uint8_t profile = 0; profile <= 4; ++profile) {
    SCOPED_TRACE(int(profile));
    const uint32_t a = SerialBox(profile, true);
    editor->ReadFromBox(a, kReply);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Controls(editor).m_profile[i]->GetValue(), i == profile);
    EXPECT_EQ(Value(Controls(editor).m_targetAddress), "10.0.0.5");
    EXPECT_EQ(Value(Controls(editor).m_redundantAddress), "10.0.0.6");
    EXPECT_EQ(Value(Controls(editor).m_destinationPort), "6000");
    if (profile != 3) continue;
    // Drops the read request so that Sent holds the upload alone.
    Emulator().ClearRequests();
    ExpectMasterUploaded(editor.get());
    // Layout: 0xA4, profile, target, port 6000 big-endian as 0x17 0x70, two zero bytes where the
    // box held 0xAB 0xCD, then the redundant address.
    EXPECT_EQ(Sent(a), (std::vector<Bytes>{{0xA4, 3, 10, 0, 0, 5, 0x17, 0x70, 0, 0, 10, 0, 0, 6}}));
  }
}

TEST(SerialMasterEditor, ShortAnswerAndUnknownProfileUploadAsZeros) {
  Editor<CSerialMasterEditorFrame> editor;
  // Profile 9 lies outside the five radio buttons, and the short answer leaves the redundant
  // address at 0.0.0.0.
  const uint32_t a = SerialBox(9, false);
  editor->ReadFromBox(a, kReply);
  EXPECT_TRUE(Controls(editor).m_profile[0]->GetValue());  // unknown profile: Polled UDP
  EXPECT_EQ(Value(Controls(editor).m_redundantAddress), "0.0.0.0");
  Emulator().ClearRequests();
  ExpectMasterUploaded(editor.get());
  // Profile byte 0 comes from the fallback radio button, followed by four zero bytes for the
  // redundant address.
  EXPECT_EQ(Sent(a), (std::vector<Bytes>{{0xA4, 0, 10, 0, 0, 5, 0x17, 0x70, 0, 0, 0, 0, 0, 0}}));
}

TEST(SerialMasterEditor, PortLimitsAreAccepted) {
  Editor<CSerialMasterEditorFrame> editor;
  const uint32_t a = SerialBox(0, true);
  editor->ReadFromBox(a, kReply);
  // Both ends of the 16-bit range are accepted.
  for (const auto& [text, port] : {std::pair<const char*, uint16_t>{"0", 0}, {"65535", 65535}}) {
    Type(Controls(editor).m_destinationPort, text);
    Emulator().ClearRequests();
    ExpectMasterUploaded(editor.get());
    const std::vector<Bytes> sent = Sent(a);
    ASSERT_EQ(sent.size(), 1u);
    // Bytes 6 and 7 carry the port high byte first; for example, 65535 gives 0xFF 0xFF.
    EXPECT_EQ((Bytes{sent[0][6], sent[0][7]}), (Bytes{uint8_t(port >> 8), uint8_t(port)}));
  }
}

// Checked in order: target, redundant address, port; the first bad one is
// reported and nothing is sent.
TEST(SerialMasterEditor, InvalidFieldsAreRefusedInOrder) {
  // Each case fails at exactly one field. Later fields may hold bad values too: the second case
  // has an all-ones target, an empty redundant address and port -1, yet only the target is named.
  struct Case {
    const char *target, *redundant, *port, *message, *caption;
  } cases[] = {
      {"", "10.0.0.6", "1", "Invalid value for destination IP address", "Error"},
      {"255.255.255.255", "", "-1", "Invalid value for destination IP address", "Error"},
      {"10.0.0.5", "", "-1", "Invalid value for redundant destination IP address", "Error"},
      {"10.0.0.5", "10.0.0.6", "65536", "Invalid value for destination port", "Invalid parameter"},
      {"10.0.0.5", "10.0.0.6", "99999", "Invalid value for destination port", "Invalid parameter"},
      {"10.0.0.5", "10.0.0.6", "-1", "Invalid value for destination port", "Invalid parameter"},
  };
  Editor<CSerialMasterEditorFrame> editor;
  const uint32_t a = SerialBox(0, true);
  editor->ReadFromBox(a, kReply);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.target) + " / " + c.redundant + " / " + c.port);
    Type(Controls(editor).m_targetAddress, c.target);
    Type(Controls(editor).m_redundantAddress, c.redundant);
    Type(Controls(editor).m_destinationPort, c.port);
    Emulator().ClearRequests();
    // Address errors use the caption Error, and port errors use Invalid parameter.
    wxTEST_DIALOG(Click(Controls(editor).m_upload),
                  ExpectMessage(c.message, c.caption, MessageIcon::Error));
    EXPECT_TRUE(Sent(a).empty());
  }
}

// ---- serial port ----

TEST(SerialPortSpeed, DivisorAndSpeedConversions) {
  using namespace ostrix;
  // Pairs of divisor and shown speed: 230400 divided by the divisor, truncated, so 7 gives 32914
  // and 65535 gives 3. Divisor 0 is shown as 1200.
  const std::pair<uint16_t, unsigned> shown[] = {{24, 9600}, {2, 115200}, {0, 1200},
                                                 {7, 32914}, {1, 230400}, {65535, 3}};
  for (const auto& [divisor, speed] : shown)
    EXPECT_EQ(SerialSpeedOfDivisor(divisor), speed) << divisor;
  // Reverse direction: 230400 divided by the speed, truncated and capped at 65535. For example,
  // 1200 gives 192, 3 or 1 give 65535, and any speed above 230400 gives 0.
  const std::pair<int, uint16_t> sent[] = {{9600, 24},  {115200, 2}, {3, 65535},  {1, 65535},
                                           {230400, 1}, {230401, 0}, {1200, 192}, {2147483647, 0}};
  for (const auto& [speed, divisor] : sent)
    EXPECT_EQ(SerialDivisorOfSpeed(speed), divisor) << speed;
}

uint32_t PortBox(const sim::SerialPort& port) {
  return FreshBox(kPortBox, 3, [&](sim::BoxState& b) { b.serialPorts[kPort] = port; });
}

TEST(SerialPortEditor, ReadShowsLayerSpeedFormatAndTime) {
  struct Case {
    // Positional fields, as the cases read them back: layer, divisor, data bits, parity, stop
    // bits, inter-character time.
    sim::SerialPort port;
    int layer;  // 0 RS232, 1 RS422, 2 RS485
    const char* speed;
    // Choice indexes: data bits 5 to 8 map to 0 to 3, one or two stop bits map to 0 or 1, and
    // parity maps to its own value.
    int data, stop, parity;
  } cases[] = {
      {{1, 24, 7, 2, 2, 100}, 1, "9600", 2, 1, 2},
      {{2, 2, 5, 4, 1, 65535}, 2, "115200", 0, 0, 4},
      {{5, 0, 8, 0, 1, 0}, 0, "1200", 3, 0, 0},  // unknown layer: RS232; divisor 0: 1200
      {{0, 7, 6, 3, 1, 7}, 0, "32914", 1, 0, 3},
  };
  Editor<CSerialPortEditorFrame> editor;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    const uint32_t a = PortBox(c.port);
    editor->ReadFromBox(a, kPort, kReply);
    // Reading a port sends only 0xA2 and the port index.
    EXPECT_EQ(Sent(a), (std::vector<Bytes>{{0xA2, kPort}}));
    wxRadioButton* layers[] = {Controls(editor).m_rs232, Controls(editor).m_rs422,
                               Controls(editor).m_rs485};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(layers[i]->GetValue(), i == c.layer);
    EXPECT_EQ(Value(Controls(editor).m_speed), c.speed);
    EXPECT_EQ(Controls(editor).m_dataBits->GetSelection(), c.data);
    EXPECT_EQ(Controls(editor).m_stopBits->GetSelection(), c.stop);
    EXPECT_EQ(Controls(editor).m_parity->GetSelection(), c.parity);
    EXPECT_EQ(Value(Controls(editor).m_interCharacterTime),
              std::to_string(c.port.interCharacterTime));
  }
}

TEST(SerialPortEditor, UnknownValuesWarnInOrderAndStillFillEveryControl) {
  Editor<CSerialPortEditorFrame> editor;
  // Data bits 9, parity 7 and stop bits 3 are all unknown. The warnings come as data bits, stop
  // bits, parity, which is not the field order.
  const uint32_t a = PortBox({2, 2, 9, 7, 3, 321});
  wxTEST_DIALOG(
      editor->ReadFromBox(a, kPort, kReply),
      ExpectMessage(
          "Unknown value received from Ostrix for data bits.\nDefault value set to 8 bits",
          "Warning", MessageIcon::Warning),
      ExpectMessage(
          "Unknown value received from Ostrix for stop bits.\nDefault value set to 1 stopbit",
          "Warning", MessageIcon::Warning),
      ExpectMessage(
          "Unknown value received from Ostrix for parity bit.\nDefault value set to no parity",
          "Warning", MessageIcon::Warning));
  // The known layer and divisor still come through beside the defaults.
  EXPECT_TRUE(Controls(editor).m_rs485->GetValue());
  EXPECT_EQ(Value(Controls(editor).m_speed), "115200");
  EXPECT_EQ(Controls(editor).m_dataBits->GetSelection(), 3);
  EXPECT_EQ(Controls(editor).m_stopBits->GetSelection(), 0);
  EXPECT_EQ(Controls(editor).m_parity->GetSelection(), 0);
  EXPECT_EQ(Value(Controls(editor).m_interCharacterTime), "321");
}

const char* const kPortUploaded = "Parameters for serial port have been uploaded in the Ostrix";

TEST(SerialPortEditor, UploadSendsTheChosenSettings) {
  struct Case {
    int layer, data, stop, parity;
    const char *speed, *interCharacter;
    // Wire: 0xA5, port, layer, divisor high then low, data bits, parity, stop bits, time high then
    // low.
    Bytes wire;
  } cases[] = {
      {2, 2, 1, 4, "9600", "65535", {0xA5, kPort, 2, 0, 24, 7, 4, 2, 0xFF, 0xFF}},
      {1, 3, 0, 0, "115200", "0", {0xA5, kPort, 1, 0, 2, 8, 0, 1, 0, 0}},
      {0, 0, 0, 2, "3", "10", {0xA5, kPort, 0, 0xFF, 0xFF, 5, 2, 1, 0, 10}},
      // above 230400 the divisor is 0, which the box reports back as 1200
      {0, 3, 0, 0, "300000", "1", {0xA5, kPort, 0, 0, 0, 8, 0, 1, 0, 1}},
  };
  Editor<CSerialPortEditorFrame> editor;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    // A default port is read first so the editor has a port open to upload to.
    const uint32_t a = PortBox({});
    editor->ReadFromBox(a, kPort, kReply);
    wxRadioButton* layers[] = {Controls(editor).m_rs232, Controls(editor).m_rs422,
                               Controls(editor).m_rs485};
    // SetValue runs no handler; the upload reads the controls as they stand.
    layers[c.layer]->SetValue(true);
    Controls(editor).m_dataBits->SetSelection(c.data);
    Controls(editor).m_stopBits->SetSelection(c.stop);
    Controls(editor).m_parity->SetSelection(c.parity);
    Type(Controls(editor).m_speed, c.speed);
    Type(Controls(editor).m_interCharacterTime, c.interCharacter);
    Emulator().ClearRequests();
    wxTEST_DIALOG(Click(Controls(editor).m_upload),
                  ExpectMessage(kPortUploaded, "Parameters upload", MessageIcon::Information));
    EXPECT_EQ(Sent(a), std::vector<Bytes>{c.wire});
  }
  // The box still holds the last case's upload, divisor 0, which reads back as 1200.
  editor->ReadFromBox(Loopback(kPortBox), kPort, kReply);
  EXPECT_EQ(Value(Controls(editor).m_speed), "1200");
}

// Bad typed values are repaired with a warning each (speed first), the
// boxes show the repaired values and the upload goes on with them.
TEST(SerialPortEditor, BadSpeedAndTimeAreRepairedWithWarnings) {
  const ExpectMessage speedWarning(
      "Invalid baud rate entered.\nBaud rate will be set to 1200 bauds by default", "Warning",
      MessageIcon::Warning);
  const ExpectMessage timeWarning(
      "Invalid value entered for inter-character timeout.\nValue will be set to 0 by default",
      "Warning", MessageIcon::Warning);
  const ExpectMessage uploaded(kPortUploaded, "Parameters upload", MessageIcon::Information);
  // Three hundred digits, far past any integer.
  const std::string tooLong(300, '9');

  Editor<CSerialPortEditorFrame> editor;
  const uint32_t a = PortBox({0, 24, 8, 0, 1, 5});
  editor->ReadFromBox(a, kPort, kReply);

  // Empty, zero, negative and overlong speeds all draw the speed warning and are replaced by 1200,
  // which is divisor 192.
  for (const std::string& speed : {std::string(""), std::string("0"), std::string("-5"), tooLong}) {
    SCOPED_TRACE(speed.substr(0, 10));
    Type(Controls(editor).m_speed, speed);
    Type(Controls(editor).m_interCharacterTime, "5");
    Emulator().ClearRequests();
    wxTEST_DIALOG(Click(Controls(editor).m_upload), speedWarning, uploaded);
    EXPECT_EQ(Value(Controls(editor).m_speed), "1200");
    // Layer, data bits, parity and stop bits are those read from the box; only the divisor
    // changes, from 24 to 192.
    EXPECT_EQ(Sent(a), (std::vector<Bytes>{{0xA5, kPort, 0, 0, 192, 8, 0, 1, 0, 5}}));
  }
  // A time outside 0 to 65535 adds its warning after the speed warning and is sent as 0.
  for (const char* time : {"65536", "-1"}) {
    SCOPED_TRACE(time);
    Type(Controls(editor).m_speed, "0");
    Type(Controls(editor).m_interCharacterTime, time);
    Emulator().ClearRequests();
    wxTEST_DIALOG(Click(Controls(editor).m_upload), speedWarning, timeWarning, uploaded);
    EXPECT_EQ(Value(Controls(editor).m_speed), "1200");
    EXPECT_EQ(Value(Controls(editor).m_interCharacterTime), "0");
    EXPECT_EQ(Sent(a), (std::vector<Bytes>{{0xA5, kPort, 0, 0, 192, 8, 0, 1, 0, 0}}));
  }
}

TEST(SerialPortEditor, UploadBeforeAnyPortWasOpenedDoesNothing) {
  Editor<CSerialPortEditorFrame> editor;
  // The box exists but was never read, so the editor has no port.
  const uint32_t a = FreshBox(kPortBox, 3);
  Type(Controls(editor).m_speed, "0");  // would warn if the upload went on
  Click(Controls(editor).m_upload);
  // Gives a stray request time to reach the emulator before the check.
  Pump(50);
  EXPECT_TRUE(Sent(a).empty());
  // -1 marks that no port has been read.
  EXPECT_EQ(editor->Port(), -1);
}

}  // namespace
