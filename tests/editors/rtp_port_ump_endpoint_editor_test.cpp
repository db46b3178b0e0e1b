// The RUD-AZER Izor port editor and the UMP endpoint (LX60) editor against
// emulated boxes: the firmware probe, the Host/Port forms, name lengths in
// bytes, exact datagrams and failure handling.
#include <gtest/gtest.h>

#include <string>

#include <wx/settings.h>

#include "editors/midi_device_editor.h"
#include "editors/rtp_port_editor.h"
#include "editors/ump_endpoint_editor.h"
#include "tests/editors/editor_controls.h"
#include "tests/editors/udp_test_fixture.h"

namespace ostrix::test {
namespace {

// Both editors show this under "System error" when they cannot open their socket. The
// CommunicationFailures tests cause it by holding the command port with a PortBlocker.
const char* const kSocketFailure = "Can not create communication socket with the Ostrix";
// The port editor shows this with an error icon whenever its firmware probe rejects the box: a
// 10-byte reply, a port count of 0, or no reply at all.
const char* const kObsolete =
    "This version of Ostrix Editor is not compatible with the version of RUD-AZER Izor firmware "
    "being run in this MIDI Ostrix.\n\nPlease use a legacy version of the Ostrix or contact Ostrix "
    "to upgrade the CPU";
// Each accepted upload must end with this text, the "Parameters upload" title and an information
// icon. ExpectUploadDone checks all three.
const char* const kRtpDone =
    "RUD-AZER Izor Parameters have been uploaded.\nNew values will be taken into acount after "
    "reset";
const char* const kUmpDone =
    "LX60 parameters have been uploaded.\nNew values will be taken into acount after reset";
// WindowAsBuilt compares this whole text with the read-only help box, so any wording change in the
// editor has to be repeated here.
const char* const kRtpHelp =
    "Enter the IP address and control port number of remote device to automatically open a "
    "RUD-AZER Izor session at startup.\nFormat to use is IP1.IP2.IP3.IP4:Port\n(E.g : "
    "192.168.0.200:5004)\n\nEnter 0.0.0.0 or clear the edition box to disable session "
    "initiator\nDefaut port number is 5004 if no value is entered for the port.";
// This refusal appears when the session name cannot be encoded in the narrow code page. No
// datagram follows it.
const char* const kNameNotSendable =
    "The name contains characters that can not be sent to the Ostrix";
// The limit counts UTF-8 bytes, not characters. Sixteen two-byte characters (32 bytes) fit, but
// eleven three-byte ones (33 bytes) do not.
const char* const kEndpointNameTooLong =
    "LX60 endpoint name is too long.\nIt must fit in 32 bytes once encoded in UTF-8 (accented "
    "and other non-ASCII characters take 2 to 4 bytes each).";

// The 'U' request of a RUD-AZER Izor port.
Bytes RtpWrite(uint8_t port, uint32_t address, uint16_t remotePort, const std::string& name) {
  // The expected layout is the frame with the port, the 4-byte address, the 2-byte remote port, a
  // constant 1, the name length and then the raw name bytes. For example, RtpWrite(1, 0, 5004,
  // "S") ends with 1, 1, 'S'.
  Bytes b = Frame('U', {port});
  Append32(b, address);
  Append16(b, remotePort);
  b.push_back(1);
  b.push_back(static_cast<uint8_t>(name.size()));
  b.insert(b.end(), name.begin(), name.end());
  return b;
}

// The 41-byte 'U' request of a UMP endpoint.
Bytes UmpWrite(uint8_t endpoint, const std::string& name) {
  // The bytes are the endpoint index, two zero bytes and the name length, followed by the name
  // itself. The zeros stay 0 even when the emulated box holds another option value.
  Bytes b = Frame('U', {endpoint, 0, 0, static_cast<uint8_t>(name.size())});
  b.insert(b.end(), name.begin(), name.end());
  // Zero-filling up to 41 bytes gives every expected write the same length whatever the name
  // length, so a short name must arrive padded.
  b.resize(41, 0);
  return b;
}

// Converting to UTF-8 lets the tests compare control texts with byte literals such as "Café"
// without depending on how wxString stores them.
std::string Utf8Of(const wxString& s) { return std::string(s.utf8_str()); }

// --- RUD-AZER Izor ------------------------------------------------------------

class RtpEditorTest : public UdpEditorTest {
 protected:
  // Each test gets a fresh frame from the member initializer below, and each test destroys it
  // here.
  void TearDown() override { frame->Destroy(); }
  // The editor reads from the given port of the emulated box, with kReplyTime as its time-out,
  // once the command port is free.
  void Read(int port = 0) {
    WaitForCommandPort();
    frame->ReadFromBox(kRtpBox, port, kReplyTime);
  }
  // The upload goes through the button, as a user's would, so every validation or result message
  // comes up as a dialog that wxTEST_DIALOG must expect.
  void Upload() {
    WaitForCommandPort();
    Click(Controls(frame).m_upload);
  }
  void ExpectUploadDone() {
    wxTEST_DIALOG(Upload(), ExpectMessage(kRtpDone, "Parameters upload", MessageIcon::Information));
  }
  std::string Shown() {
    return Utf8Of(Controls(frame).m_hostPort->GetValue()) + "|" +
           Utf8Of(Controls(frame).m_sessionName->GetValue());
  }

  CRTPMIDIEditorFrame* frame = new CRTPMIDIEditorFrame(nullptr);
};

// The window must be built with its title, minimum size, stay-on-top flag and the help box's text,
// colours and read-only state.
TEST_F(RtpEditorTest, WindowAsBuilt) {
  EXPECT_EQ(frame->GetTitle(), "RUD-AZER Izor Configuration");
  ExpectSizeAtLeastAndContentFits(frame, wxSize(402, 285));
  EXPECT_TRUE(frame->HasFlag(wxSTAY_ON_TOP));
  EXPECT_EQ(Controls(frame).m_help->GetValue(), kRtpHelp);
  EXPECT_FALSE(Controls(frame).m_help->IsEditable());
  EXPECT_EQ(Controls(frame).m_help->GetForegroundColour(),
            wxSystemSettings::GetColour(wxSYS_COLOUR_CAPTIONTEXT));
  EXPECT_EQ(Controls(frame).m_help->GetBackgroundColour(),
            wxSystemSettings::GetColour(wxSYS_COLOUR_APPWORKSPACE));
  frame->Show();
  // After Close the frame must be hidden, and TearDown still destroys it afterwards.
  frame->Close();
  EXPECT_FALSE(frame->IsShown());
}

TEST_F(RtpEditorTest, LoadShowsRemoteAndSessionName) {
  struct Case {
    int port;
    uint32_t address;
    uint16_t remotePort;
    const char* name;
    const char* shown;
  }
  // clang-format off
  cases[] = {
      {0, MakeAddress(192, 168, 0, 200), 5004, "Session A", "192.168.0.200:5004|Session A"},
      {1, MakeAddress(10, 0, 0, 1), 0, "", "10.0.0.1:0|"},
      {0, 0, 5004, "x", "|x"},        // no remote device, whatever the port
      {1, 0, 6000, "Café", "|Café"},  // the name arrives in UTF-8
      {0, 0, 0, "123456789012345678901234", "|123456789012345678901234"},
  };
  // clang-format on
  for (const auto& k : cases) {
    // Each case rewrites one port of the emulated box before reading it back through the editor.
    Box(kRtpBox, [&](sim::BoxState& b) { b.rtpPorts[k.port] = {k.address, k.remotePort, k.name}; });
    Read(k.port);
    EXPECT_EQ(Shown(), k.shown);
    // Every read sends exactly two requests: the 0x15 probe, then 'V' with the port number. An
    // address of 0 leaves the host box empty and hides the port as well, as the "|x" case shows.
    EXPECT_EQ(Sent(kRtpBox),
              (std::vector<Bytes>{Frame(0x15), Frame('V', {static_cast<uint8_t>(k.port)})}));
  }
}

// Only the length and the port count of the application information decide.
TEST_F(RtpEditorTest, FirmwareProbe) {
  // label feeds SCOPED_TRACE and box alters the emulated reply. silent makes the probe go
  // unanswered, and accepted says whether the read goes on to 'V'.
  struct Case {
    const char* label;
    std::function<void(sim::BoxState&)> box;
    bool silent;
    bool accepted;
    // clang-format off
  } cases[] = {
      {"10-byte reply", [](sim::BoxState& b) { b.shortAppInfo = true; }, false, false},
      {"port count 0", [](sim::BoxState& b) { b.portCount = 0; }, false, false},
      {"no reply", [](sim::BoxState&) {}, true, false},
      {"11 bytes, one port, old version number",
       [](sim::BoxState& b) {
         // An emptied device name and a 1.0 version still pass, because this reply keeps the
         // 11-byte length and a nonzero port count.
         b.deviceName.clear();
         b.portCount = 1;
         b.fwMajor = 1;
         b.fwMinor = 0;
       },
       false, true},
  };
  // clang-format on
  for (const auto& k : cases) {
    SCOPED_TRACE(k.label);
    // Every case starts from a freshly made box and a successful read, so before holds known texts
    // to compare against after a refusal.
    Box(kRtpBox, [](sim::BoxState& b) { b = sim::MakeBox(kRtpBox, 20); });
    Read();
    const std::string before = Shown();
    Box(kRtpBox, [&](sim::BoxState& b) {
      k.box(b);
      // Port 0 is changed so that an accepted read shows visibly different texts.
      b.rtpPorts[0] = {MakeAddress(127, 0, 0, 9), 6000, "Changed"};
    });
    // Clearing faults keeps a NoAnswer set by an earlier case from leaking into this one. Only the
    // silent case silences the probe.
    Emu().ClearFaults(kRtpBox);
    if (k.silent) Fault(kRtpBox, 0x15, sim::FaultKind::NoAnswer);
    // The returned exchanges are discarded here; this is the pattern used throughout so that the
    // later check sees only the next operation.
    Sent(kRtpBox);
    if (k.accepted) {
      Read();
      EXPECT_EQ(Shown(), "127.0.0.9:6000|Changed");
      EXPECT_EQ(Sent(kRtpBox).size(), 2u);
    } else {
      wxTEST_DIALOG(Read(), ExpectMessage(kObsolete, "Obsolete RUD-AZER Izor firmware in device",
                                          MessageIcon::Error));
      EXPECT_EQ(Shown(), before);
      // Waiting after the read would catch a late 'V'. Only the probe may appear.
      EXPECT_EQ(SentAfterPause(kRtpBox), std::vector<Bytes>{Frame(0x15)});  // no 'V'
    }
  }
}

TEST_F(RtpEditorTest, ReadFailureKeepsTheTexts) {
  Read();
  const std::string before = Shown();
  for (auto [kind, value] : {std::pair{sim::FaultKind::NoAnswer, 0},
                             {sim::FaultKind::Truncated, 13},
                             {sim::FaultKind::WrongCode, 0}}) {
    // Whether 'V' gets no answer, a truncated reply or the wrong reply code, the read ends in the
    // communication error and both fields keep their earlier texts.
    Fault(kRtpBox, 'V', kind, value);
    wxTEST_DIALOG(Read(),
                  ExpectMessage("An error occured while retrieving RUD-AZER Izor parameters.",
                                "Communication error", MessageIcon::Error));
    EXPECT_EQ(Shown(), before);
  }
}

TEST_F(RtpEditorTest, HostPortForms) {
  // clang-format off
  struct Case { const char* text; uint32_t address; uint16_t port; const char* refused; } cases[] = {
      {"", 0, 5004, nullptr},
      {"192.168.0.200", MakeAddress(192, 168, 0, 200), 5004, nullptr},
      {"192.168.0.200:", MakeAddress(192, 168, 0, 200), 0, nullptr},
      {"192.168.0.200:6000", MakeAddress(192, 168, 0, 200), 6000, nullptr},
      {"0.0.0.0:6000", 0, 6000, nullptr},
      {"10.0.0.1:65535", MakeAddress(10, 0, 0, 1), 65535, nullptr},
      {"10.0.0.1: 12ab", MakeAddress(10, 0, 0, 1), 12, nullptr},
      {"10.0.0.1:abc", MakeAddress(10, 0, 0, 1), 0, nullptr},
      {"10.0.0.1:6000:7", MakeAddress(10, 0, 0, 1), 6000, nullptr},  // split at the first colon
      {"192.168.0.200:70000", 0, 0, "Destination port is invalid"},
      {"10.0.0.1:-1", 0, 0, "Destination port is invalid"},
      {"300.1.1.1", 0, 0, "Destination IP address is invalid"},
      {"255.255.255.255:5004", 0, 0, "Destination IP address is invalid"},
      {":5004", 0, 0, "Destination IP address is invalid"},
      {"box.local:5004", 0, 0, "Destination IP address is invalid"},
  };
  // clang-format on
  Read(1);
  for (const auto& k : cases) {
    // Both fields are typed for every case so that only the host text varies. A refused case must
    // send nothing.
    Type(Controls(frame).m_hostPort, k.text);
    Type(Controls(frame).m_sessionName, "S");
    Sent(kRtpBox);
    if (k.refused) {
      wxTEST_DIALOG(Upload(), ExpectMessage(k.refused, "Error", MessageIcon::Error));
      EXPECT_TRUE(SentAfterPause(kRtpBox).empty()) << k.text;
    } else {
      ExpectUploadDone();
      EXPECT_EQ(Sent(kRtpBox), std::vector<Bytes>{RtpWrite(1, k.address, k.port, "S")}) << k.text;
    }
  }
  // An address 0 reads back as an empty box.
  Type(Controls(frame).m_hostPort, "0.0.0.0:6000");
  ExpectUploadDone();
  Read(1);
  EXPECT_EQ(Shown(), "|S");
}

// The limit counts bytes in the narrow code page (UTF-8 here), not characters.
TEST_F(RtpEditorTest, SessionNameLengths) {
  // Each é is two bytes, so twelveE is 12 characters but 24 bytes. Cutting it to 22 bytes and
  // adding "x" gives the largest accepted size, 23 bytes.
  const std::string e = "\xC3\xA9";  // é
  std::string twelveE;
  for (int i = 0; i < 12; ++i) twelveE += e;
  // clang-format off
  struct Case { std::string name; bool accepted; } cases[] = {
      {"", true},
      {"12345678901234567890123", true},
      {"Caf" + e, true},
      {"123456789012345678901234", false},
      {twelveE, false},                             // 12 characters, 24 bytes
      {twelveE.substr(0, 22) + "x", true},          // 23 bytes
  };
  // clang-format on
  Read();
  for (const auto& k : cases) {
    // Clearing the host makes every accepted write carry address 0 and port 5004, so only the name
    // changes between cases.
    Type(Controls(frame).m_hostPort, "");
    Type(Controls(frame).m_sessionName, wxString::FromUTF8(k.name.c_str()));
    Sent(kRtpBox);
    if (k.accepted) {
      ExpectUploadDone();
      EXPECT_EQ(Sent(kRtpBox), std::vector<Bytes>{RtpWrite(0, 0, 5004, k.name)}) << k.name;
    } else {
      wxTEST_DIALOG(Upload(), ExpectMessage("RUD-AZER Izor endpoint name is too long", "Error",
                                            MessageIcon::Error));
      EXPECT_TRUE(SentAfterPause(kRtpBox).empty()) << k.name;
    }
  }
}

// With a code page that lacks a character the name cannot go out as typed:
// it is refused rather than sent empty.  A name that is not valid in the
// decoding a box's reply is read with still shows, and goes back as the
// bytes read while it is left as shown.
TEST_F(RtpEditorTest, NamesOutsideTheCodePage) {
  // The "C" locale leaves the narrow code page as ASCII, where é has no encoding.
  LocaleScope ascii("C");
  Box(kRtpBox, [](sim::BoxState& b) {
    b.rtpPorts[0] = {0, 5004, "\xE9t\xE9"};  // no remote device; a Latin-1 name
  });
  // The Latin-1 bytes still show as "été" through a fallback decoding. Left untouched, they go
  // back exactly as read.
  Read();
  EXPECT_EQ(Controls(frame).m_sessionName->GetValue(), wxString::FromUTF8("\xC3\xA9t\xC3\xA9"));
  Sent(kRtpBox);
  ExpectUploadDone();
  EXPECT_EQ(Sent(kRtpBox), std::vector<Bytes>{RtpWrite(0, 0, 5004, "\xE9t\xE9")});

  // Once "Café" is typed, the é has to be encoded in ASCII. That fails, so the editor refuses with
  // kNameNotSendable instead of sending anything.
  Type(Controls(frame).m_sessionName, wxString::FromUTF8("Caf\xC3\xA9"));
  Sent(kRtpBox);
  wxTEST_DIALOG(Upload(), ExpectMessage(kNameNotSendable, "Error", MessageIcon::Error));
  EXPECT_TRUE(SentAfterPause(kRtpBox).empty());
}

// Without a read the editor has no box to write to, so the click sends nothing and no dialog is
// expected.
TEST_F(RtpEditorTest, UploadBeforeAnyLoadDoesNothing) {
  Type(Controls(frame).m_hostPort, "127.0.0.1");
  Upload();
  EXPECT_TRUE(SentAfterPause(kRtpBox).empty());
}

// The box, port and time-out are stored before anything can fail.
TEST_F(RtpEditorTest, UploadAfterAFailedProbeGoesToThatPort) {
  // A port count of 0 makes the probe fail on port 1. The port is still stored, and the following
  // upload goes there and changes the emulated box.
  Box(kRtpBox, [](sim::BoxState& b) { b.portCount = 0; });
  wxTEST_DIALOG(Read(1), ExpectMessage(kObsolete, "Obsolete RUD-AZER Izor firmware in device",
                                       MessageIcon::Error));
  EXPECT_EQ(frame->Port(), 1);
  Type(Controls(frame).m_hostPort, "127.0.0.5:7000");
  Type(Controls(frame).m_sessionName, "After");
  Sent(kRtpBox);
  ExpectUploadDone();
  EXPECT_EQ(Sent(kRtpBox),
            std::vector<Bytes>{RtpWrite(1, MakeAddress(127, 0, 0, 5), 7000, "After")});
  EXPECT_EQ(Emu().Box(kRtpBox).rtpPorts[1].sessionName, "After");
}

TEST_F(RtpEditorTest, CommunicationFailures) {
  Read();
  // An unanswered 'U' gives the upload error. After that, the blocker holds the socket, so both
  // the read and the upload must fail earlier, at socket creation.
  Fault(kRtpBox, 'U', sim::FaultKind::NoAnswer);
  wxTEST_DIALOG(Upload(),
                ExpectMessage("An error occured while uploading RUD-AZER Izor parameters.",
                              "Communication error", MessageIcon::Error));
  PortBlocker blocker;
  // If the blocker could not take the port, the socket error dialogs expected below would never
  // appear.
  ASSERT_TRUE(blocker.Bound());
  wxTEST_DIALOG(Read(), ExpectMessage(kSocketFailure, "System error", MessageIcon::Error));
  wxTEST_DIALOG(Upload(), ExpectMessage(kSocketFailure, "System error", MessageIcon::Error));
}

// --- UMP endpoint -------------------------------------------------------------

class UmpEditorTest : public UdpEditorTest {
 protected:
  void TearDown() override { frame->Destroy(); }
  void Read(int endpoint = 0) {
    WaitForCommandPort();
    frame->ReadFromBox(kUmpBox, endpoint, kReplyTime);
  }
  void Upload() {
    WaitForCommandPort();
    Click(Controls(frame).m_upload);
  }
  void ExpectUploadDone() {
    wxTEST_DIALOG(Upload(), ExpectMessage(kUmpDone, "Parameters upload", MessageIcon::Information));
  }
  // The endpoint editor has a single name field, so Shown returns just that field.
  std::string Shown() { return Utf8Of(Controls(frame).m_name->GetValue()); }

  CLX60EditorFrame* frame = new CLX60EditorFrame(nullptr);
};

TEST_F(UmpEditorTest, WindowAsBuilt) {
  EXPECT_EQ(frame->GetTitle(), "LX60 Endpoint Configuration");
  ExpectSizeAtLeastAndContentFits(frame, wxSize(378, 144));
  EXPECT_TRUE(frame->HasFlag(wxSTAY_ON_TOP));
  frame->Show();
  frame->Close();
  EXPECT_FALSE(frame->IsShown());
}

TEST_F(UmpEditorTest, LoadShowsTheEndpointName) {
  // The default emulated box names endpoint 1 "Endpoint 2". Unlike the port editor, the read sends
  // no probe, only 'V' with the index.
  Read(1);
  EXPECT_EQ(Shown(), "Endpoint 2");
  EXPECT_EQ(Sent(kUmpBox), std::vector<Bytes>{Frame('V', {1})});
}

// Names go out in UTF-8, padded to 32 bytes; the option byte is always 0.
TEST_F(UmpEditorTest, UploadedNames) {
  // The cases check the byte limit. 32 ASCII bytes pass and sixteen ü (32 bytes) pass, while 31
  // ASCII plus ü makes 33 bytes and is refused.
  const std::string u = "\xC3\xBC";         // ü, two bytes
  const std::string euro = "\xE2\x82\xAC";  // €, three bytes
  std::string sixteenU, elevenEuro, thirtyTwo = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";
  for (int i = 0; i < 16; ++i) sixteenU += u;
  for (int i = 0; i < 11; ++i) elevenEuro += euro;
  // clang-format off
  struct Case { std::string name; bool accepted; } cases[] = {
      {"", true},
      {thirtyTwo, true},
      {"K" + u + "hlraum", true},
      {sixteenU, true},     // 16 characters, 32 bytes
      {elevenEuro, false},  // 11 characters, 33 bytes
      {thirtyTwo.substr(0, 31) + u, false},
  };
  // clang-format on
  Box(kUmpBox, [](sim::BoxState& b) { b.umpEndpoints[0].option = 7; });
  // The box is given option 7 before this read, yet UmpWrite expects 0 in every write.
  Read();
  for (const auto& k : cases) {
    Type(Controls(frame).m_name, wxString::FromUTF8(k.name.c_str()));
    // This check makes sure the control holds the typed name unchanged, so a refusal can only come
    // from the length check.
    ASSERT_EQ(Shown(), k.name);
    Sent(kUmpBox);
    if (k.accepted) {
      ExpectUploadDone();
      EXPECT_EQ(Sent(kUmpBox), std::vector<Bytes>{UmpWrite(0, k.name)}) << k.name;
    } else {
      wxTEST_DIALOG(Upload(), ExpectMessage(kEndpointNameTooLong, "Error", MessageIcon::Error));
      EXPECT_TRUE(SentAfterPause(kUmpBox).empty()) << k.name;
    }
  }
}

// A full 32-byte name is written, the field is cleared, and a new read must restore all 32
// characters with none cut off.
TEST_F(UmpEditorTest, ThirtyTwoCharacterNameReadsBackWhole) {
  Read();
  Type(Controls(frame).m_name, "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345");
  ExpectUploadDone();
  Type(Controls(frame).m_name, "");
  Read();
  EXPECT_EQ(Shown(), "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345");
}

// The name goes out in UTF-8 whatever the code page, and comes back readable.
TEST_F(UmpEditorTest, NonAsciiNameWithAnAsciiCodePage) {
  // Even under the ASCII "C" locale, the endpoint name is written as UTF-8 and decoded back to the
  // same text.
  LocaleScope ascii("C");
  Read();
  Type(Controls(frame).m_name, wxString::FromUTF8("K\xC3\xBChlraum"));
  ExpectUploadDone();
  Type(Controls(frame).m_name, "");
  Read();
  EXPECT_EQ(Shown(), "K\xC3\xBChlraum");
}

// A name that only the Latin-1 fallback could show goes back as the bytes
// read while it is left as shown, not in UTF-8.
TEST_F(UmpEditorTest, NameShownThroughTheFallbackGoesBackByteForByte) {
  // The single-byte Latin-1 ü shows as ü through the fallback. Left untouched, it goes back as
  // that one byte rather than re-encoded.
  Box(kUmpBox, [](sim::BoxState& b) { b.umpEndpoints[0].name = "K\xFChlraum"; });  // Latin-1
  Read();
  ASSERT_EQ(Shown(), "K\xC3\xBChlraum");
  Sent(kUmpBox);
  ExpectUploadDone();
  EXPECT_EQ(Sent(kUmpBox), std::vector<Bytes>{UmpWrite(0, "K\xFChlraum")});
}

TEST_F(UmpEditorTest, UploadBeforeAnyLoadDoesNothing) {
  // Before any read there is no box to write to, so the click sends nothing.
  Upload();
  EXPECT_TRUE(SentAfterPause(kUmpBox).empty());
}

TEST_F(UmpEditorTest, ReadFailureKeepsTheText) {
  // The first read loads endpoint 0 as "Endpoint 1". Each failed read of endpoint 1 keeps that
  // text, although the editor's endpoint already reads 1.
  Read();
  for (auto [kind, value] : {std::pair{sim::FaultKind::NoAnswer, 0},
                             {sim::FaultKind::Truncated, 40},
                             {sim::FaultKind::WrongCode, 0}}) {
    Fault(kUmpBox, 'V', kind, value);
    wxTEST_DIALOG(Read(1), ExpectMessage("An error occured while retrieving LX60 parameters.",
                                         "Communication error", MessageIcon::Error));
    EXPECT_EQ(Shown(), "Endpoint 1");
    EXPECT_EQ(frame->Endpoint(), 1);  // stored before the failure
  }
}

TEST_F(UmpEditorTest, CommunicationFailures) {
  Read();
  Fault(kUmpBox, 'U', sim::FaultKind::NoAnswer);
  // The upload failure text names UMP parameters, unlike the read failure text, so each one is
  // checked separately.
  wxTEST_DIALOG(Upload(), ExpectMessage("An error occured while uploading UMP parameters.",
                                        "Communication error", MessageIcon::Error));
  PortBlocker blocker;
  ASSERT_TRUE(blocker.Bound());
  wxTEST_DIALOG(Read(), ExpectMessage(kSocketFailure, "System error", MessageIcon::Error));
  wxTEST_DIALOG(Upload(), ExpectMessage(kSocketFailure, "System error", MessageIcon::Error));
}

}  // namespace
}  // namespace ostrix::test
