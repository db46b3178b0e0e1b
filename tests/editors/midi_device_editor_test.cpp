// The timecode (LX40) and MIDI/UDP (LX50) editors against emulated boxes:
// what a load shows, what an upload sends byte for byte, what is refused,
// and how failures are handled.
#include <gtest/gtest.h>

#include <string>

#include "editors/midi_device_editor.h"
#include "editors/timecode_editor.h"
#include "tests/editors/editor_controls.h"
#include "tests/editors/udp_test_fixture.h"

namespace ostrix::test {
namespace {

// The two windows behind one interface, so that shared behaviour is tested
// on both from one table.
struct Editor {
  virtual ~Editor() = default;
  virtual COXEditorMidiPortsEditFrame& Window() = 0;
  virtual void Read(uint32_t address) = 0;
  // Acts through the window's upload button after the same WaitForCommandPort call that Read
  // makes, so the tests see what the button's handler does, messages included.
  void Upload() {
    WaitForCommandPort();
    Click(Controls(Window()).m_upload);
  }
};

struct LtcEditor : Editor {
  // A top-level frame with no parent; the destructor ends it with Destroy, which wxWidgets uses
  // for top-level windows instead of delete.
  CLTCEditorFrame* frame = new CLTCEditorFrame(nullptr);
  ~LtcEditor() override { frame->Destroy(); }
  // Hands out the frame as the shared base class, the only view the table-driven tests use; Read
  // stays per kind because each frame class has its own ReadFromBox.
  COXEditorMidiPortsEditFrame& Window() override { return *frame; }
  void Read(uint32_t address) override {
    WaitForCommandPort();
    frame->ReadFromBox(address, kReplyTime);
  }
};

// The same arrangement as LtcEditor, for the MIDI/UDP frame.
struct MidiEditor : Editor {
  CMIDIUDPEditorFrame* frame = new CMIDIUDPEditorFrame(nullptr);
  ~MidiEditor() override { frame->Destroy(); }
  COXEditorMidiPortsEditFrame& Window() override { return *frame; }
  void Read(uint32_t address) override {
    WaitForCommandPort();
    frame->ReadFromBox(address, kReplyTime);
  }
};

// Per-kind facts the tests need.
struct Variant {
  const char* label;
  bool timecode;
  uint32_t box;
  // Compared whole with the text of the dialog that a successful upload ends in.
  const char* uploadDone;
  const char* uploadFailed;
  // Messages for the six port fields, in the order of the fields array in
  // RefusedFieldsSendNothing: first and second control port, first and second MIDI IN, first and
  // second MIDI OUT. The second entry is never expected, because no case pairs that field with a
  // message.
  const char* portMessage[6];
};

// clang-format off
const Variant kLtc = {
    "LX40", true, kLtcBox, "Parameters for LX40 have been uploaded in the Ostrix",
    "An error occured while uploading LX40 parameters.",
    {"Invalid value for MIDI control port", "Invalid value for LTC control port",
     "Invalid value for MIDI IN port", "Invalid value for LTC IN port",
     "Invalid value for MIDI OUT port", "Invalid value for LTC OUT port"}};
// clang-format on
const Variant kMidi = {
    "LX50",
    false,
    kMidiBox,
    "Parameters for LX50 have been uploaded in the Ostrix",
    "An error occured while uploading MIDI parameters.",
    {"Invalid value for MIDI 1 control port", "Invalid value for MIDI 2 control port",
     "Invalid value for MIDI IN 1 port", "Invalid value for MIDI IN 2 port",
     "Invalid value for MIDI OUT 1 port", "Invalid value for MIDI OUT 2 port"}};

// The warning the timecode editor shows when a load replaces the data ports; it is compared whole,
// CRLF line ends included.
const char* const kCorrection =
    "The MIDI Data ports returned by the Ostrix are not valid for the current configuration "
    "profile.\r\nThis may occur if you just changed the Ostrix IP address.\r\n\r\nThe Editor has "
    "corrected them automatically but you have to click on 'Upload' button to confirm the "
    "change.";

// Each instance runs with one Variant and builds the matching window in SetUp, after the UDP
// fixture's own SetUp.
class MidiPortsTest : public UdpEditorTest, public ::testing::WithParamInterface<const Variant*> {
 protected:
  void SetUp() override {
    UdpEditorTest::SetUp();
    v = GetParam();
    if (v->timecode) {
      editor = std::make_unique<LtcEditor>();
    } else {
      editor = std::make_unique<MidiEditor>();
    }
  }
  // Resetting the editor destroys its frame before the next test builds one.
  void TearDown() override { editor.reset(); }

  COXEditorMidiPortsEditFrame& W() { return editor->Window(); }
  // The record and the node name go into the emulated box in one Box call.
  void BoxConfig(const UdpConfig& c, const std::string& name) {
    Box(v->box, [&](sim::BoxState& b) {
      c.Store(b);
      b.nodeName = name;
    });
  }
  // Everything the window shows, in one string, for compact comparisons.
  std::string Shown() {
    auto& w = W();
    std::string s = Controls(w).m_profilePeer->GetValue()       ? "peer"
                    : Controls(w).m_profileStandard->GetValue() ? "standard"
                                                                : "simple";
    if (Controls(w).m_fullMtc) s += Controls(w).m_fullMtc->GetValue() ? " mtc" : " -";
    for (wxTextCtrl* t :
         {Controls(w).m_controlPort[0], Controls(w).m_controlPort[1], Controls(w).m_midiIn[0],
          Controls(w).m_midiIn[1], Controls(w).m_midiOut[0], Controls(w).m_midiOut[1],
          Controls(w).m_target, Controls(w).m_redundant, Controls(w).m_name}) {
      s += " " + std::string(t->GetValue().utf8_str());
    }
    return s;
  }
  // Leaves the profile buttons, the check box and the second control port as they are.
  void Fill(const char* control1, const char* in1, const char* in2, const char* out1,
            const char* out2, const char* target, const char* redundant, const char* name) {
    auto& w = W();
    Type(Controls(w).m_controlPort[0], control1);
    Type(Controls(w).m_midiIn[0], in1);
    Type(Controls(w).m_midiIn[1], in2);
    Type(Controls(w).m_midiOut[0], out1);
    Type(Controls(w).m_midiOut[1], out2);
    Type(Controls(w).m_target, target);
    Type(Controls(w).m_redundant, redundant);
    Type(Controls(w).m_name, name);
  }
  // The upload must end in the information message with the kind's done text under the title
  // "Parameters upload"; wxTEST_DIALOG fails the test if another dialog appears instead.
  void ExpectUploadDone() {
    wxTEST_DIALOG(editor->Upload(),
                  ExpectMessage(v->uploadDone, "Parameters upload", MessageIcon::Information));
  }

  const Variant* v = nullptr;
  std::unique_ptr<Editor> editor;
};

// Test names end in the kind's label.
INSTANTIATE_TEST_SUITE_P(Both, MidiPortsTest, ::testing::Values(&kLtc, &kMidi),
                         [](const auto& info) { return std::string(info.param->label); });

TEST_P(MidiPortsTest, WindowAsBuilt) {
  auto& w = W();
  EXPECT_EQ(w.GetTitle(), v->timecode ? "LX40 Configuration" : "LX50 Configuration");
  // The timecode window is asked to be 31 pixels taller than the MIDI/UDP one.
  ExpectSizeAtLeastAndContentFits(&w, wxSize(348, v->timecode ? 423 : 392));
  EXPECT_TRUE(w.HasFlag(wxSTAY_ON_TOP));
  EXPECT_FALSE(w.HasFlag(wxRESIZE_BORDER) || w.HasFlag(wxMAXIMIZE_BOX) ||
               w.HasFlag(wxMINIMIZE_BOX));
  EXPECT_TRUE(Controls(w).m_profilePeer->GetValue());
  EXPECT_EQ(Controls(w).m_fullMtc != nullptr, v->timecode);
  if (Controls(w).m_fullMtc) {
    EXPECT_EQ(Controls(w).m_fullMtc->GetLabel(), "Full MTC message (SYSEX) for LTC input");
  }
  // A new window is in the peer profile; its control ports cannot be typed in, while the data
  // ports can.
  EXPECT_FALSE(Controls(w).m_controlPort[0]->IsEnabled());
  EXPECT_FALSE(Controls(w).m_controlPort[1]->IsEnabled());
  EXPECT_TRUE(Controls(w).m_midiIn[0]->IsEnabled());

  w.Show();
  w.Close();  // the close box only hides it
  EXPECT_FALSE(w.IsShown());
  Pump(20);
  // After events are pumped the window is still found by its ID, so closing it did not destroy it.
  EXPECT_NE(wxWindow::FindWindowById(w.GetId()), nullptr);
}

// Each column shows the same wire groups on both boxes although the two keep
// them in different record entries.
TEST_P(MidiPortsTest, LoadShowsTheBoxSettings) {
  UdpConfig c;
  c.profile = 3;
  c.target = MakeAddress(192, 168, 0, 200);
  c.controlPort = 6100;
  c.in1 = 6101, c.in2 = 6102, c.out1 = 6103, c.out2 = 6104;
  c.flags[0] = 1;
  c.redundant = MakeAddress(10, 1, 2, 3);
  BoxConfig(c, "Stage left");
  editor->Read(v->box);
  // The second control port shows as the first + 2 (6100 gives 6102), and the MIDI IN ports show
  // the box's in1 and in2. flags[0] = 1 shows as " mtc" only where the check box exists.
  EXPECT_EQ(Shown(), std::string("simple") + (v->timecode ? " mtc" : "") +
                         " 6100 6102 6101 6102 6103 6104 192.168.0.200 10.1.2.3 Stage left");
  // A load is two requests, the configuration ('1') and then the name ('I'), and nothing else.
  EXPECT_EQ(Sent(v->box), (std::vector<Bytes>{Frame('1'), Frame('I')}));
}

TEST_P(MidiPortsTest, ProfileCodesSelectTheRadioButtons) {
  struct Case {
    uint8_t profile;
    const char* shown;
  } cases[] = {{0, "peer"}, {1, "standard"}, {2, "standard"}, {3, "simple"}, {7, "standard"}};
  // Code 0 shows as peer and 3 as simple; every other code tried, 7 included, shows as standard.
  for (const auto& k : cases) {
    UdpConfig c;
    c.profile = k.profile;
    c.out1 = 5005, c.out2 = 5007;  // passes the timecode profile check
    BoxConfig(c, "n");
    editor->Read(v->box);
    // Only the profile word, up to the first space, is compared.
    EXPECT_EQ(Shown().substr(0, Shown().find(' ')), k.shown) << int(k.profile);
  }
}

// Reading and writing back unchanged reproduces the box's bytes, which
// proves each column's data ports go back to the wire groups they came from.
TEST_P(MidiPortsTest, UnchangedUploadWritesBackWhatWasRead) {
  UdpConfig c;
  c.profile = 3;
  c.target = MakeAddress(127, 0, 0, 9);
  c.controlPort = 5004;
  c.in1 = 1111, c.in2 = 2222, c.out1 = 3333, c.out2 = 4444;
  // The MIDI/UDP window has no full-MTC box and writes 0 in that byte, so a 1 would not come back
  // unchanged.
  c.flags[0] = v->timecode ? 1 : 0;
  c.redundant = MakeAddress(127, 0, 0, 10);
  BoxConfig(c, "Sixteen chars ok");
  editor->Read(v->box);
  // Sent drains what the box has received, so the load's requests are dropped here and the next
  // Sent holds only the upload's.
  Sent(v->box);
  ExpectUploadDone();
  EXPECT_EQ(Sent(v->box), (std::vector<Bytes>{c.WriteRequest(), NameRequest("Sixteen chars ok")}));
}

// A name that only a fallback decoding could show goes back as the bytes
// read while the user leaves it: Latin-1 bytes in a UTF-8 code page (whose
// UTF-8 form would not fit the 16-byte field), and UTF-8 bytes in an ASCII
// code page (which could not encode the text at all).  A changed name is
// encoded anew.
TEST_P(MidiPortsTest, NameShownThroughAFallbackGoesBackByteForByte) {
  struct Case {
    const char* locale;
    std::string bytes;
    const char* shownUtf8;
    // clang-format off
  } cases[] = {
      {"C.UTF-8", "\xC9t\xE9 \xE0 la r\xE9gie!!", "\xC3\x89t\xC3\xA9 \xC3\xA0 la r\xC3\xA9gie!!"},
      {"C", "\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
  };
  // clang-format on
  UdpConfig c;
  c.profile = 3;  // no data-port correction
  c.controlPort = 5004;
  // Each case loads the box's name bytes under its own locale, checks what the window shows, then
  // uploads without touching the name.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.locale);
    LocaleScope locale(k.locale);
    BoxConfig(c, k.bytes);
    editor->Read(v->box);
    // ASSERT ends the case at a wrong decoding, before an upload whose check would only repeat the
    // failure.
    ASSERT_EQ(Controls(W()).m_name->GetValue(), wxString::FromUTF8(k.shownUtf8));
    Sent(v->box);
    ExpectUploadDone();
    // The name request carries the bytes as they were read, not the shown text encoded again.
    EXPECT_EQ(Sent(v->box), (std::vector<Bytes>{c.WriteRequest(), NameRequest(k.bytes)}));
  }
  Type(Controls(W()).m_name, wxString::FromUTF8("\xC3\xA9t\xC3\xA9!"));  // changed: UTF-8 again
  ExpectUploadDone();
  // Only the last request, the name, is checked here.
  EXPECT_EQ(Sent(v->box).back(), NameRequest("\xC3\xA9t\xC3\xA9!"));
}

TEST_P(MidiPortsTest, UploadSendsTheTypedValues) {
  BoxConfig(UdpConfig{}, "n");
  editor->Read(v->box);
  Sent(v->box);
  ClickRadio(Controls(W()).m_profileSimple);
  // " 700x" is read as 700, "abc" as 0 and "+7003" as 7003, and 65535 is kept, as the expected
  // record below shows.
  Fill(" 700x", "7001", "abc", "+7003", "65535", "10.0.0.1", "0.0.0.0", "New name");
  Type(Controls(W()).m_controlPort[1], "9");  // checked but never sent
  if (Controls(W()).m_fullMtc) Controls(W()).m_fullMtc->SetValue(true);
  ExpectUploadDone();

  UdpConfig c;
  c.profile = 3;
  c.target = MakeAddress(10, 0, 0, 1);
  c.controlPort = 700;
  c.in1 = 7001, c.in2 = 0, c.out1 = 7003, c.out2 = 65535;
  // The check box was set only on the timecode window, and only there does it reach the flags
  // byte.
  c.flags[0] = v->timecode ? 1 : 0;
  EXPECT_EQ(Sent(v->box), (std::vector<Bytes>{c.WriteRequest(), NameRequest("New name")}));
  // The box took it.
  const auto box = Emu().Box(v->box);
  const Bytes body = c.Body();
  // The emulated box stored the first 19 bytes of the written record.
  EXPECT_EQ(Bytes(box.udpConfig, box.udpConfig + 19), Bytes(body.begin(), body.begin() + 19));
  EXPECT_EQ(box.nodeName, "New name");
}

TEST_P(MidiPortsTest, RadioButtonsPresetThePorts) {
  UdpConfig c;
  c.controlPort = 1, c.in1 = 2, c.in2 = 3, c.out1 = 4, c.out2 = 5;
  BoxConfig(c, "n");
  editor->Read(v->box);
  const std::string tail = std::string(" 0.0.0.0 0.0.0.0 n");
  const std::string mtc = v->timecode ? " -" : "";
  ClickRadio(Controls(W()).m_profileSimple);
  // Simple sets only the control ports, to 5004 and 5006, and keeps the data ports the box sent (2
  // 3 4 5). Standard also sets the data ports, to 5005 5007 5005 5007.
  EXPECT_EQ(Shown(), "simple" + mtc + " 5004 5006 2 3 4 5" + tail);
  ClickRadio(Controls(W()).m_profileStandard);
  EXPECT_EQ(Shown(), "standard" + mtc + " 5004 5006 5005 5007 5005 5007" + tail);
  Type(Controls(W()).m_midiIn[0], "6000");
  ClickRadio(Controls(W()).m_profilePeer);
  // Peer keeps the data ports as they stand, the typed 6000 included.
  EXPECT_EQ(Shown(), "peer" + mtc + " 5004 5006 6000 5007 5005 5007" + tail);
  // Clicking the profile buttons changes only the window and sends nothing.
  EXPECT_TRUE(SentAfterPause(v->box).size() == 2u);  // only the load's '1' and 'I'
}

// Each refused field gives its own message and nothing is sent.
// The second control port is the first + 2 in the box's 16-bit arithmetic:
// a box at 65534 or 65535 implies 0 or 1.  It is not sent, so an unchanged
// upload writes the box's settings back instead of refusing it.
TEST_P(MidiPortsTest, SecondControlPortOfAControlPortAtTheTopOfTheRange) {
  // The second control port is the first + 2 wrapped to 16 bits: 65534 + 2 = 65536 shows as 0,
  // 65535 shows as 1, and 65533 gives 65535 with no wrap.
  for (const auto& [first, second] : {std::pair{65534, "0"}, {65535, "1"}, {65533, "65535"}}) {
    SCOPED_TRACE(first);
    UdpConfig c;
    c.profile = 3;
    c.controlPort = static_cast<uint16_t>(first);
    c.in1 = 1, c.in2 = 2, c.out1 = 3, c.out2 = 4;
    BoxConfig(c, "n");
    editor->Read(v->box);
    EXPECT_EQ(Controls(W()).m_controlPort[0]->GetValue(), std::to_string(first));
    EXPECT_EQ(Controls(W()).m_controlPort[1]->GetValue(), second);
    Sent(v->box);
    ExpectUploadDone();
    // The upload goes through and writes the box's record back unchanged.
    EXPECT_EQ(Sent(v->box), (std::vector<Bytes>{c.WriteRequest(), NameRequest("n")}));
  }
}

TEST_P(MidiPortsTest, RefusedFieldsSendNothing) {
  // clang-format off
  struct Case { int field; const char* text; const char* message; } cases[] = {
      {6, "255.255.255.255", "Invalid value for IP address"},
      {6, "300.1.1.1", "Invalid value for IP address"},
      {6, "", "Invalid value for IP address"},
      {7, "1.2.3", nullptr},  // inet_addr accepts the short form
      {7, "a.b.c.d", "Invalid value for redundant IP address"},
      {0, "-1", v->portMessage[0]},
      {1, "65536", nullptr},  // the second control port is neither sent nor editable
      {2, "99999", v->portMessage[2]},
      {3, "-5", v->portMessage[3]},
      {4, "70000", v->portMessage[4]},
      {5, "65536", v->portMessage[5]},
  };
  // clang-format on
  BoxConfig(UdpConfig{}, "n");
  editor->Read(v->box);
  for (const auto& k : cases) {
    auto& w = W();
    // Every field is reset to an accepted value in each case, so only the one field set below can
    // be refused.
    Fill("5004", "5005", "5007", "5005", "5007", "127.0.0.5", "127.0.0.6", "Name");
    Type(Controls(w).m_controlPort[1], "5006");
    wxTextCtrl* fields[9] = {
        Controls(w).m_controlPort[0], Controls(w).m_controlPort[1], Controls(w).m_midiIn[0],
        Controls(w).m_midiIn[1],      Controls(w).m_midiOut[0],     Controls(w).m_midiOut[1],
        Controls(w).m_target,         Controls(w).m_redundant,      Controls(w).m_name};
    // ChangeValue sets the text without sending a text-changed event, so no handler rewrites the
    // other fields.
    fields[k.field]->ChangeValue(k.text);
    Sent(v->box);
    if (k.message) {
      wxTEST_DIALOG(editor->Upload(), ExpectMessage(k.message, "Error", MessageIcon::Error));
      // SentAfterPause shows that nothing reaches the box, even after a wait.
      EXPECT_TRUE(SentAfterPause(v->box).empty()) << k.text;
    } else {
      ExpectUploadDone();
      // Accepted cases send the configuration and the name.
      EXPECT_EQ(Sent(v->box).size(), 2u) << k.text;
    }
  }
}

// The name datagram carries 16 characters: longer names are refused before
// anything is sent (the window's box stops at 16, the check guards the rest).
TEST(MidiPortsRecord, NodeNameLengths) {
  struct Case {
    const char* name;
    bool accepted;
  } cases[] = {{"", true},
               {"ABCDEFGHIJKLMNOP", true},
               {"ABCDEFGHIJKLMNOPQ", false},
               {"Twenty-three characters", false},
               {"Twenty-four characters!!", false}};
  for (const MidiPortsEditorKind* kind : {&kTimecodeEditorKind, &kMidiUdpEditorKind}) {
    for (const auto& k : cases) {
      MidiPortsForm form;
      // Both addresses are valid, so only the name can be refused.
      form.target = form.redundant = "0.0.0.0";
      form.name = k.name;
      UDPMIDIParameters p;
      // The form is turned into the record p; an empty string means the form was accepted, and any
      // other string is the refusal text.
      const wxString refused = MidiPortsRecordFromForm(*kind, form, p);
      EXPECT_EQ(refused, k.accepted ? "" : "RUD-AZER izor name is too long") << k.name;
      if (k.accepted) {
        // An accepted name is copied into the record whole, 16 characters included.
        EXPECT_STREQ(p.name, k.name);
      }
    }
  }
}

TEST_P(MidiPortsTest, NameFromTheBoxLongerThanTheBoxIsCut) {
  BoxConfig(UdpConfig{}, "Seventeen chars!!");
  editor->Read(v->box);
  // A 17-byte name from the box is shown cut to its first 16 bytes.
  EXPECT_EQ(Controls(W()).m_name->GetValue(), "Seventeen chars!");
}

TEST_P(MidiPortsTest, SixteenCharacterNameIsSentWhole) {
  BoxConfig(UdpConfig{}, "n");
  editor->Read(v->box);
  Type(Controls(W()).m_name, "ABCDEFGHIJKLMNOP");
  Sent(v->box);
  ExpectUploadDone();
  auto sent = Sent(v->box);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1], NameRequest("ABCDEFGHIJKLMNOP"));
}

TEST_P(MidiPortsTest, RedundantAddressMissingFromTheReplyReadsAsZero) {
  UdpConfig c;
  c.redundant = MakeAddress(127, 0, 0, 7);
  BoxConfig(c, "n");
  Box(v->box, [](sim::BoxState& b) { b.reportRedundant = false; });  // 24-byte reply
  editor->Read(v->box);
  EXPECT_EQ(Controls(W()).m_redundant->GetValue(), "0.0.0.0");
  Sent(v->box);
  ExpectUploadDone();
  auto sent = Sent(v->box);
  ASSERT_EQ(sent.size(), 2u);
  ASSERT_EQ(sent[0].size(), 28u);
  // The upload still sends the full 28-byte request, with the redundant address as four zero bytes
  // at offsets 24 to 27.
  EXPECT_EQ(Bytes(sent[0].begin() + 24, sent[0].end()), Bytes(4, 0));
}

TEST_P(MidiPortsTest, FailedWriteIsReported) {
  BoxConfig(UdpConfig{}, "n");
  // The box stops answering one upload request code at a time; in either case the upload reports
  // the kind's failure text.
  for (uint8_t code : {uint8_t('0'), uint8_t('H')}) {
    editor->Read(v->box);
    Fault(v->box, code, sim::FaultKind::NoAnswer);
    wxTEST_DIALOG(editor->Upload(),
                  ExpectMessage(v->uploadFailed, "Communication error", MessageIcon::Error));
    // Clearing the fault lets the next round's load get its answers.
    Emu().ClearFaults(v->box);
  }
}

TEST_P(MidiPortsTest, NoSocketIsReported) {
  BoxConfig(UdpConfig{}, "n");
  editor->Read(v->box);
  // While the blocker is bound, the editor cannot create its socket; Bound() confirms the block is
  // in place before any check relies on it.
  PortBlocker blocker;
  ASSERT_TRUE(blocker.Bound());
  // Only the load's title differs between the kinds; the upload says "System error" on both.
  const char* loadTitle = v->timecode ? "Communication error" : "System error";
  const std::string before = Shown();
  wxTEST_DIALOG(editor->Read(v->box),
                ExpectMessage("Can not create communication socket with the Ostrix", loadTitle,
                              MessageIcon::Error));
  // A load that gets no socket leaves the window as it was.
  EXPECT_EQ(Shown(), before);
  wxTEST_DIALOG(editor->Upload(),
                ExpectMessage("Can not create communication socket with the Ostrix", "System error",
                              MessageIcon::Error));
}

// Before any box was loaded there is nowhere to send to.
TEST_P(MidiPortsTest, UploadBeforeAnyLoadDoesNothing) {
  // With no box loaded, no request goes out.
  editor->Upload();
  EXPECT_TRUE(Emu().Requests().empty());
}

// --- read failures: the timecode editor still fills its controls, the MIDI
// editor leaves them as they were.

struct ReadFailure {
  const char* label;
  uint8_t code;
  sim::FaultKind kind;
  // Passed to the fault. For Truncated it is the length of the cut reply, for example 25 bytes of
  // configuration or 21 bytes of name.
  int value;
  bool configLost;  // the configuration exchange itself failed
};

// clang-format off
const ReadFailure kReadFailures[] = {
    {"config silent", '1', sim::FaultKind::NoAnswer, 0, true},
    {"config wrong letter", '1', sim::FaultKind::WrongCode, 0, true},
    {"config 25 bytes", '1', sim::FaultKind::Truncated, 25, true},
    {"config from another sender", '1', sim::FaultKind::OtherSender, 0, true},
    {"name silent", 'I', sim::FaultKind::NoAnswer, 0, false},
    {"name 21 bytes", 'I', sim::FaultKind::Truncated, 21, false},
};
// clang-format on

TEST_P(MidiPortsTest, ReadFailures) {
  UdpConfig c;
  c.profile = 3;
  c.target = MakeAddress(127, 0, 0, 9);
  c.controlPort = 6000;
  c.in1 = 6001, c.in2 = 6002, c.out1 = 6003, c.out2 = 6004;
  c.flags[0] = 1;
  for (const auto& f : kReadFailures) {
    SCOPED_TRACE(f.label);
    // The previous box's values are on show.
    BoxConfig(UdpConfig{}, "Previous");
    Box(v->box, [](sim::BoxState& b) { b.udpConfig[5] = 0x12; });  // control port 0x1200 = 4608
    editor->Read(v->box);
    // The window as it was before the failing load, for comparison on the MIDI/UDP window.
    const std::string previous = Shown();

    BoxConfig(c, "Current");
    Fault(v->box, f.code, f.kind, f.value);
    if (v->timecode) {
      wxTEST_DIALOG(editor->Read(v->box),
                    ExpectMessage("No answer or corrupted answer received from the Ostrix",
                                  "Communication error", MessageIcon::Error));
      // On the timecode window, a lost configuration exchange leaves a zeroed record: peer,
      // control ports 0 and 2 (0 + 2), and an empty name. A lost name exchange shows the current
      // configuration with an empty name.
      EXPECT_EQ(Shown(), f.configLost
                             ? "peer - 0 2 0 0 0 0 0.0.0.0 0.0.0.0 "
                             : "simple mtc 6000 6002 6001 6002 6003 6004 127.0.0.9 0.0.0.0 ");
    } else {
      wxTEST_DIALOG(editor->Read(v->box),
                    ExpectMessage("An error occured while retrieving MIDI parameters",
                                  "Communication error", MessageIcon::Error));
      // The MIDI/UDP window still shows the previous box.
      EXPECT_EQ(Shown(), previous);
    }
    Emu().ClearFaults(v->box);
  }
}

TEST_P(MidiPortsTest, SilentBoxIsReportedAndUploadStillGoesToIt) {
  if (v->timecode) {
    wxTEST_DIALOG(editor->Read(kSilentBox),
                  ExpectMessage("No answer or corrupted answer received from the Ostrix",
                                "Communication error", MessageIcon::Error));
  } else {
    wxTEST_DIALOG(editor->Read(kSilentBox),
                  ExpectMessage("An error occured while retrieving MIDI parameters",
                                "Communication error", MessageIcon::Error));
    // The fields are filled with values that pass the upload checks, so the upload gets as far as
    // the silent box.
    Fill("0", "0", "0", "0", "0", "0.0.0.0", "0.0.0.0", "");
  }
  // The failed load still set the box the upload goes to, so the upload reports a communication
  // failure instead of doing nothing as in UploadBeforeAnyLoadDoesNothing.
  wxTEST_DIALOG(editor->Upload(),
                ExpectMessage(v->uploadFailed, "Communication error", MessageIcon::Error));
}

// --- the timecode editor's profile check ---

class TimecodeProfileTest : public MidiPortsTest {};
// Only the timecode kind runs these tests.
INSTANTIATE_TEST_SUITE_P(Ltc, TimecodeProfileTest, ::testing::Values(&kLtc),
                         [](const auto& info) { return std::string(info.param->label); });

TEST_P(TimecodeProfileTest, DataPortsAreCheckedAgainstTheProfile) {
  struct Case {
    uint8_t profile;
    uint16_t in1, in2, out1, out2;
    // Whether loading this case must show kCorrection.
    bool corrected;
    const char* shown;
    // clang-format off
  } cases[] = {
      // Only the MIDI OUT ports are compared.
      {1, 6000, 6001, 5005, 5007, false, "standard - 5004 5006 6000 6001 5005 5007"},
      {2, 6000, 6001, 5005, 5008, true, "standard - 5004 5006 5005 5007 5005 5007"},
      {1, 1, 2, 3, 4, true, "standard - 5004 5006 5005 5007 5005 5007"},
      {0, 1, 2, 3, 4, false, "peer - 5004 5006 1 2 3 4"},
      {3, 1, 2, 3, 4, false, "simple - 5004 5006 1 2 3 4"},
  };
  // clang-format on
  for (const auto& k : cases) {
    UdpConfig c;
    c.profile = k.profile;
    c.controlPort = 5004;
    c.in1 = k.in1, c.in2 = k.in2, c.out1 = k.out1, c.out2 = k.out2;
    c.target = MakeAddress(127, 0, 0, 1);
    BoxConfig(c, "n");
    // Profile 2 with MIDI OUT 5005/5008, and profile 1 with ports 1 to 4, both end as standard
    // with 5005 5007 5005 5007; peer and simple keep the box's ports.
    if (k.corrected) {
      wxTEST_DIALOG(editor->Read(v->box),
                    ExpectMessage(kCorrection, "Configuration error", MessageIcon::Warning));
    } else {
      editor->Read(v->box);
    }
    // The addresses and the name are the same in every case.
    EXPECT_EQ(Shown(), std::string(k.shown) + " 127.0.0.1 0.0.0.0 n") << int(k.profile);
    // The correction is only in the window.
    EXPECT_EQ(Sent(v->box), (std::vector<Bytes>{Frame('1'), Frame('I')}));
  }
  // After the last correction an upload writes profile 1 and the corrected ports.
  UdpConfig expected;  // the control port stays as the box reported it
  expected.profile = 1;
  expected.in1 = 5005, expected.in2 = 5007, expected.out1 = 5005, expected.out2 = 5007;
  expected.target = MakeAddress(127, 0, 0, 1);
  BoxConfig(UdpConfig{}, "n");
  // Profile 2 with the default ports, which the load then corrects.
  Box(v->box, [](sim::BoxState& b) { b.udpConfig[0] = 2; });
  wxTEST_DIALOG(editor->Read(v->box),
                ExpectMessage(kCorrection, "Configuration error", MessageIcon::Warning));
  // Typed so that the upload's target matches the expected record.
  Type(Controls(W()).m_target, "127.0.0.1");
  Sent(v->box);
  ExpectUploadDone();
  // The corrected profile and data ports reach the box only through this upload.
  EXPECT_EQ(Sent(v->box), (std::vector<Bytes>{expected.WriteRequest(), NameRequest("n")}));
}

// The MIDI/UDP editor never adjusts ports on load.
class MidiUdpOnlyTest : public MidiPortsTest {};
INSTANTIATE_TEST_SUITE_P(Midi, MidiUdpOnlyTest, ::testing::Values(&kMidi),
                         [](const auto& info) { return std::string(info.param->label); });

TEST_P(MidiUdpOnlyTest, LoadKeepsPortsThatDoNotMatchTheProfile) {
  UdpConfig c;
  c.profile = 1;
  c.controlPort = 5004;
  c.in1 = 6000, c.in2 = 6001, c.out1 = 6002, c.out2 = 6003;
  BoxConfig(c, "n");
  editor->Read(v->box);
  // Profile 1 is shown as standard, with the box's 6000 to 6003 kept and no warning.
  EXPECT_EQ(Shown(), "standard 5004 5006 6000 6001 6002 6003 0.0.0.0 0.0.0.0 n");
}

// --- the pure pieces, without a window ---

TEST(MidiPortsRecord, ColumnsGoToTheSameWireGroupsOnBothBoxes) {
  MidiPortsForm form;
  form.target = "1.2.3.4";
  form.redundant = "5.6.7.8";
  form.controlPort[0] = "10";
  form.controlPort[1] = "12";
  form.midiIn[0] = "11";
  form.midiIn[1] = "13";
  form.midiOut[0] = "21";
  form.midiOut[1] = "23";
  form.fullMtc = true;
  for (const MidiPortsEditorKind* kind : {&kTimecodeEditorKind, &kMidiUdpEditorKind}) {
    UDPMIDIParameters p;
    // Both kinds accept the form.
    ASSERT_TRUE(MidiPortsRecordFromForm(*kind, form, p).empty());
    uint8_t wire[kConfigRequestSize];
    PackConfigRequest(
        kind == &kTimecodeEditorKind ? MidiDeviceKind::Timecode : MidiDeviceKind::Midi, p, wire);
    // Column [0]'s MIDI IN goes to the big-endian 16-bit value at offset 12 and column [1]'s to
    // offset 15; MIDI OUT goes to offsets 18 and 21. Each port takes three bytes, at the same
    // offsets for both kinds.
    EXPECT_EQ(GetBE16(wire + 12), 11);
    EXPECT_EQ(GetBE16(wire + 15), 13);
    EXPECT_EQ(GetBE16(wire + 18), 21);
    EXPECT_EQ(GetBE16(wire + 21), 23);
    EXPECT_EQ(wire[14], kind == &kTimecodeEditorKind ? 1 : 0);  // no check box on the MIDI box
    // The bytes after the other three ports stay 0 on both kinds.
    EXPECT_EQ(wire[17] | wire[20] | wire[23], 0);
  }
}

}  // namespace
}  // namespace ostrix::test
