// What the six TCP editors share: their window, the close box, reading a
// box that fails in every way, and the stored box after a second opening.
#include <functional>

#include <wx/app.h>
#include <wx/button.h>

#include "editors/dmx_editor.h"
#include "editors/io_artnet_editor.h"
#include "editors/io_cpu_editor.h"
#include "editors/io_slot_editor.h"
#include "editors/serial_device_editor.h"
#include "editors/serial_port_editor.h"
#include "tests/editors/tcp_editor_fixture.h"

using namespace ostrix;
using namespace ostrix::test;

namespace {

struct Text {
  const char* text;
  const char* caption;
  MessageIcon icon;
};

ExpectMessage Expect(const Text& m) { return ExpectMessage(m.text, m.caption, m.icon); }

const Text kConnectWarning = {"Can not connect to the Ostrix", "Error", MessageIcon::Warning};

// One editor kind, as the tests below drive it.
struct Kind {
  const char* name;
  uint8_t boxA, boxB;  // last octets of two boxes of the kind
  uint8_t appType;
  uint8_t readCode;
  int minReply;  // shortest answer the read accepts
  const char* title;
  wxSize size;
  Text readFailed;
  MessageIcon readConnectIcon;
  Text uploaded;
  std::function<wxFrame*()> make;
  // ReadFromBox; element editors open element 1.
  std::function<void(wxFrame*, uint32_t)> read;
  // Changes the box so that its editor shows something else.
  std::function<void(sim::BoxState&)> vary;
};

template <class F>
std::function<wxFrame*()> Make() {
  return [] { return new F(nullptr); };
}
template <class F>
std::function<void(wxFrame*, uint32_t)> Read() {
  return [](wxFrame* f, uint32_t a) { static_cast<F*>(f)->ReadFromBox(a, kReply); };
}
template <class F>
std::function<void(wxFrame*, uint32_t)> ReadElement() {
  return [](wxFrame* f, uint32_t a) { static_cast<F*>(f)->ReadFromBox(a, 1, kReply); };
}

// clang-format off
const Kind kKinds[] = {
    {"DMX", 40, 41, 1, 0x41, 4, "LX10 Configuration", wxSize(338, 219),
     {"An error occured while reading DMX parameters from the Ostrix", "Communication error",
      MessageIcon::Warning},
     MessageIcon::Warning,
     {"DMX Parameters have been uploaded in the Ostrix.\nNew values will be taken into acount "
      "after reset",
      "Parameter upload", MessageIcon::Information},
     Make<CDMXEditorFrame>(), Read<CDMXEditorFrame>(),
     [](sim::BoxState& b) { b.universeIn = 77; }},
    {"IOCPU", 42, 43, 5, 0x21, 8, "I/O CPU Configuration", wxSize(423, 185),
     {"An error occured while reading I/O CPU parameters from the Ostrix", "Communication error",
      MessageIcon::Warning},
     MessageIcon::Warning,
     {"Parameters for I/O CPU have been uploaded in the Ostrix", "Parameters upload",
      MessageIcon::Information},
     Make<CIOCPUEditorFrame>(), Read<CIOCPUEditorFrame>(),
     [](sim::BoxState& b) { b.cpuDestinationPort = 1234; }},
    {"IOArtNet", 44, 45, 7, 0x41, 6, "LX31/LX32 ArtNet Configuration", wxSize(327, 181),
     {"An error occured while reading DMX parameters from the Ostrix", "Communication error",
      MessageIcon::Warning},
     MessageIcon::Warning,
     {"I/O ArtNet Parameters have been uploaded in the Ostrix.\nNew values will be taken into "
      "acount after reset",
      "Parameter upload", MessageIcon::Information},
     Make<CIOArtNetEditorFrame>(), Read<CIOArtNetEditorFrame>(),
     [](sim::BoxState& b) { b.artnetBase = 99; }},
    {"IOSlot", 46, 47, 5, 0x31, 4, "I/O Slot Configuration", wxSize(360, 155),
     {"An error occured while reading I/O slot parameters from the Ostrix",
      "Communication error", MessageIcon::Warning},
     MessageIcon::Warning,
     {"Parameters for I/O slot have been uploaded in the Ostrix", "Parameters upload",
      MessageIcon::Information},
     Make<CIOSlotEditorFrame>(), ReadElement<CIOSlotEditorFrame>(),
     [](sim::BoxState& b) { b.slotTimeout10ms[1] = 77; }},
    {"SerialMaster", 48, 49, 3, 0xA0, 10, "LX70 Main Configuration", wxSize(345, 323),
     {"An error occured while reading Serial CPU parameters from the Ostrix",
      "Communication error", MessageIcon::Warning},
     MessageIcon::Warning,
     {"Parameters for Serial CPU have been uploaded in the Ostrix", "Parameters upload",
      MessageIcon::Information},
     Make<CSerialMasterEditorFrame>(), Read<CSerialMasterEditorFrame>(),
     [](sim::BoxState& b) { b.serialMaster.targetPort = 4321; }},
    {"SerialPort", 50, 51, 3, 0xA2, 10, "LX70 Port Configuration", wxSize(392, 298),
     {"No answer or corrupted answer received from Ostrix", "Error", MessageIcon::Error},
     MessageIcon::Error,
     {"Parameters for serial port have been uploaded in the Ostrix", "Parameters upload",
      MessageIcon::Information},
     Make<CSerialPortEditorFrame>(), ReadElement<CSerialPortEditorFrame>(),
     [](sim::BoxState& b) { b.serialPorts[1].baudDivisor = 2; }},
};
// clang-format on

class EditorKinds : public ::testing::TestWithParam<Kind> {
 protected:
  void SetUp() override {
    frame_ = GetParam().make();
    frame_->Show();
    Pump(30);  // let the toolkit finish showing before the test hides it
  }
  void TearDown() override {
    frame_->Destroy();
    Pump();
  }
  wxButton* UploadButton() {
    return dynamic_cast<wxButton*>(wxWindow::FindWindowByLabel("Upload", frame_));
  }
  void ReadOk(uint32_t address) { GetParam().read(frame_, address); }

  wxFrame* frame_ = nullptr;
};

std::string KindName(const ::testing::TestParamInfo<Kind>& info) { return info.param.name; }

TEST_P(EditorKinds, WindowHasItsTitleSizeAndFixedOnTopStyle) {
  const Kind& k = GetParam();
  EXPECT_EQ(std::string(frame_->GetTitle().utf8_str()), k.title);
  ExpectSizeAtLeastAndContentFits(frame_, k.size);
  EXPECT_TRUE(frame_->HasFlag(wxSTAY_ON_TOP));
  EXPECT_TRUE(frame_->HasFlag(wxCLOSE_BOX));
  EXPECT_TRUE(frame_->HasFlag(wxCAPTION));
  EXPECT_FALSE(frame_->HasFlag(wxRESIZE_BORDER));
  EXPECT_FALSE(frame_->HasFlag(wxMINIMIZE_BOX));
  EXPECT_FALSE(frame_->HasFlag(wxMAXIMIZE_BOX));
  ASSERT_NE(UploadButton(), nullptr);
}

TEST_P(EditorKinds, CloseBoxHidesAndReopeningReadsAfresh) {
  const Kind& k = GetParam();
  const uint32_t a = FreshBox(k.boxA, k.appType);
  ReadOk(a);
  const std::string first = FormSnapshot(frame_);

  EXPECT_FALSE(frame_->Close());  // refused: the window only hides
  Pump(20);
  EXPECT_FALSE(frame_->IsShown());
  EXPECT_FALSE(wxTheApp->IsScheduledForDestruction(frame_));
  EXPECT_EQ(FormSnapshot(frame_), first);

  Emulator().WithBox(a, k.vary);
  frame_->Show();
  ReadOk(a);
  EXPECT_NE(FormSnapshot(frame_), first);
}

// Every way a read can fail keeps what the controls showed.
TEST_P(EditorKinds, FailedReadShowsItsMessageAndKeepsTheControls) {
  const Kind& k = GetParam();
  const uint32_t a = FreshBox(k.boxA, k.appType);
  const std::string unread = FormSnapshot(frame_);
  ReadOk(a);
  const std::string before = FormSnapshot(frame_);
  ASSERT_NE(before, unread);

  // The editor waits for a reply one 1-ms poll per millisecond of reply
  // time; on a loaded machine each poll takes longer, so a reply only just
  // after the reply time can still come within the wait.  The late reply
  // comes at many times the reply time, after any such wait.
  const int late = 8 * static_cast<int>(kReply);
  // clang-format off
  const sim::Fault faults[] = {
      {sim::FaultKind::NoAnswer, 0},
      {sim::FaultKind::WrongCode, 0},
      {sim::FaultKind::Truncated, k.minReply - 1},
      {sim::FaultKind::CloseConnection, 0},
      {sim::FaultKind::Delay, late},
  };
  // clang-format on
  Emulator().WithBox(a, k.vary);  // a successful read would now change the controls
  for (const sim::Fault& fault : faults) {
    SCOPED_TRACE(sim::FaultName(fault.kind));
    Emulator().SetFault(a, k.readCode, fault);
    wxTEST_DIALOG(GetParam().read(frame_, a), Expect(k.readFailed));
    EXPECT_EQ(FormSnapshot(frame_), before);
  }

  const Text connect = {"Can not connect to the Ostrix", "Error", k.readConnectIcon};
  wxTEST_DIALOG(GetParam().read(frame_, kNoBox), Expect(connect));
  EXPECT_EQ(FormSnapshot(frame_), before);
  EXPECT_TRUE(frame_->IsShown());
}

// The editor opened for a second box shows that box and uploads to it; after
// a failed opening the upload goes to the newly chosen box, not the old one.
TEST_P(EditorKinds, SecondOpeningRedirectsTheEditor) {
  const Kind& k = GetParam();
  const uint32_t a = FreshBox(k.boxA, k.appType);
  const uint32_t b = FreshBox(k.boxB, k.appType, k.vary);
  ReadOk(a);
  const std::string shownA = FormSnapshot(frame_);
  ReadOk(b);
  EXPECT_NE(FormSnapshot(frame_), shownA);

  Emulator().ClearRequests();
  wxTEST_DIALOG(test::Click(UploadButton()), Expect(k.uploaded));
  EXPECT_TRUE(Sent(a).empty());
  EXPECT_EQ(Sent(b).size(), 1u);

  const Text connectRead = {"Can not connect to the Ostrix", "Error", k.readConnectIcon};
  wxTEST_DIALOG(GetParam().read(frame_, kNoBox), Expect(connectRead));
  Emulator().ClearRequests();
  wxTEST_DIALOG(test::Click(UploadButton()), Expect(kConnectWarning));
  EXPECT_TRUE(Sent(a).empty());
  EXPECT_TRUE(Sent(b).empty());
}

INSTANTIATE_TEST_SUITE_P(Tcp, EditorKinds, ::testing::ValuesIn(kKinds), KindName);

}  // namespace
