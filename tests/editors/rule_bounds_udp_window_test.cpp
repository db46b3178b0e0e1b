// The window's half of the rules table (tests/protocol/rule_bounds.h) for the
// names of the UDP-configured editors: the longest name accepted, typed into
// its editor, is uploaded and held by the box; one byte more is refused with
// the row's text and nothing is sent, whether it is a letter typed after the
// longest name (where the editor's box does not stop it first) or a last
// letter of two bytes.
#include <functional>
#include <string>

#include "editors/midi_device_editor.h"
#include "editors/rtp_port_editor.h"
#include "editors/ump_endpoint_editor.h"
#include "tests/editors/editor_controls.h"
#include "tests/editors/udp_test_fixture.h"
#include "tests/protocol/rule_bounds.h"

namespace ostrix::test {
namespace {

// A name row's editor, open on its box and ready for the name.
struct NameEditor {
  uint32_t box;
  std::function<wxTextCtrl*()> name;
  std::function<void()> upload;
  const char* done;
  std::function<std::string(const sim::BoxState&)> held;
};

class RuleBoundsOfNames : public UdpEditorTest {
 protected:
  void TearDown() override {
    for (wxWindow* w : windows) w->Destroy();
    Pump();
  }
  template <class Frame>
  Frame* Shown(Frame* frame) {
    windows.push_back(frame);
    frame->Show();
    return frame;
  }
  // The editor of a row's field, read from its box; false for the rows of
  // other editors.
  bool Open(WindowField field, NameEditor& editor) {
    WaitForCommandPort();
    switch (field) {
      case WindowField::kMidiNodeName: {
        Box(kMidiBox, [](sim::BoxState& b) { UdpConfig{}.Store(b); });
        auto* frame = Shown(new CMIDIUDPEditorFrame(nullptr));
        frame->ReadFromBox(kMidiBox, kReplyTime);
        auto c = Controls(frame);
        Type(c.m_controlPort[0], "5004");
        Type(c.m_controlPort[1], "5006");
        Type(c.m_midiIn[0], "5005");
        Type(c.m_midiIn[1], "5007");
        Type(c.m_midiOut[0], "5005");
        Type(c.m_midiOut[1], "5007");
        Type(c.m_target, "127.0.0.5");
        Type(c.m_redundant, "127.0.0.6");
        editor = {kMidiBox, [c] { return c.m_name; }, [c] { Click(c.m_upload); },
                  "Parameters for LX50 have been uploaded in the Ostrix",
                  [](const sim::BoxState& b) { return b.nodeName; }};
        return true;
      }
      case WindowField::kSessionName: {
        auto* frame = Shown(new CRTPMIDIEditorFrame(nullptr));
        frame->ReadFromBox(kRtpBox, 0, kReplyTime);
        auto c = Controls(frame);
        Type(c.m_hostPort, "");
        editor = {kRtpBox, [c] { return c.m_sessionName; }, [c] { Click(c.m_upload); },
                  "RUD-AZER Izor Parameters have been uploaded.\nNew values will be taken into "
                  "acount after reset",
                  [](const sim::BoxState& b) { return b.rtpPorts[0].sessionName; }};
        return true;
      }
      case WindowField::kUmpEndpointName: {
        auto* frame = Shown(new CLX60EditorFrame(nullptr));
        frame->ReadFromBox(kUmpBox, 0, kReplyTime);
        auto c = Controls(frame);
        editor = {kUmpBox, [c] { return c.m_name; }, [c] { Click(c.m_upload); },
                  "LX60 parameters have been uploaded.\nNew values will be taken into acount "
                  "after reset",
                  [](const sim::BoxState& b) { return b.umpEndpoints[0].name; }};
        return true;
      }
      default: return false;
    }
  }

  std::vector<wxWindow*> windows;
};

TEST_F(RuleBoundsOfNames, TheLongestNameIsSentAndOneByteMoreIsNot) {
  int rows = 0;
  for (const Bound& b : RuleBounds()) {
    NameEditor editor;
    if (!Open(b.field, editor)) continue;
    SCOPED_TRACE(b.what);
    ++rows;
    const std::string longest = NameOfBytes(b.accepted), tooLong = NameOfBytes(b.refused);
    Type(editor.name(), longest);
    Sent(editor.box);
    wxTEST_DIALOG(editor.upload(),
                  ExpectMessage(editor.done, "Parameters upload", MessageIcon::Information));
    EXPECT_EQ(editor.held(Emu().Box(editor.box)), longest);

    // One byte more: an ASCII letter typed after the longest name (which
    // the editor's box may stop), and a last letter of two bytes.
    ASSERT_EQ(b.refused, b.accepted + 1);
    const std::string twoByteLast = NameOfBytes(b.accepted - 1) + "\xC3\xA9";  // é
    for (const bool typedAfter : {true, false}) {
      SCOPED_TRACE(typedAfter ? "x typed after" : "a last letter of two bytes");
      if (typedAfter) {
        editor.name()->AppendText("x");
        if (editor.name()->GetValue() == longest) continue;  // the box stops at the limit
      } else {
        Type(editor.name(), wxString::FromUTF8(twoByteLast));
      }
      ASSERT_EQ(std::string(editor.name()->GetValue().utf8_str()),
                typedAfter ? tooLong : twoByteLast);
      Sent(editor.box);
      WaitForCommandPort();
      wxTEST_DIALOG(editor.upload(), ExpectMessage(b.text, "Error", MessageIcon::Error));
      EXPECT_TRUE(SentAfterPause(editor.box).empty());
    }
  }
  EXPECT_EQ(rows, 3);
}

}  // namespace
}  // namespace ostrix::test
