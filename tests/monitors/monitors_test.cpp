// The three live monitor dialogs against emulated boxes on loopback
// (127.0.0.80..89), connected the way the main window connects them, and the
// slot-values read they share.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/radiobut.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "monitors/aio_monitor.h"
#include "monitors/dio_monitor.h"
#include "monitors/dmx_monitor.h"
#include "monitors/monitor_common.h"
#include "protocol/commands/monitor_commands.h"
#include "protocol/net/transport.h"
#include "resources/lamp_off.xpm"
#include "resources/lamp_on.xpm"
#include "sim/box_emulator.h"
#include "tests/support/bytes.h"
#include "tests/support/gui_test.h"

using namespace ostrix;
using ostrix::sim::BoxState;
using ostrix::sim::Emulator;
using ostrix::sim::FaultKind;
using ostrix::test::Bytes;
using ostrix::test::Loopback;

namespace {

std::string Text(const wxStaticText* label) { return std::string(label->GetLabel().utf8_str()); }

// Runs `body` on the dialog in place of its modal loop, then closes it as
// "&Done" does.
template <class Dialog>
class RunModal : public wxExpectModalBase<Dialog, RunModal<Dialog>> {
 public:
  explicit RunModal(std::function<void(Dialog&)> body) : body_(std::move(body)) {}

 protected:
  int OnInvoked(Dialog* dialog) const override {
    body_(*dialog);
    return wxID_CANCEL;
  }

 private:
  std::function<void(Dialog&)> body_;
};

// The failure message of a poll; polling must already have stopped when it
// shows, since the main window's timer keeps ticking under a message box.
class ExpectPollFailure : public test::ExpectMessage {
 public:
  explicit ExpectPollFailure(std::function<int()> socketOfDialog)
      : ExpectMessage("Communication error with Ostrix", "Error", MessageIcon::Warning),
        socketOfDialog_(std::move(socketOfDialog)) {}

 protected:
  int OnInvoked(wxMessageDialog* dialog) const override {
    EXPECT_EQ(socketOfDialog_(), -1) << "still polling while the message is shown";
    return ExpectMessage::OnInvoked(dialog);
  }

 private:
  std::function<int()> socketOfDialog_;
};

// One emulated box, connected to on its command port.
class BoxTest : public ::testing::Test {
 protected:
  BoxTest(uint32_t address, uint8_t appType) : address_(address), appType_(appType) {}

  void SetUp() override {
    BoxState box = sim::MakeBox(address_, appType_);
    box.animate = false;
    SetUpBox(box);
    ASSERT_TRUE(emu_.AddBox(box));
    ASSERT_TRUE(emu_.Start());
    ASSERT_TRUE(ConnectTcp(socket_, kCommandPort, address_, 250));
    emu_.ClearRequests();
  }
  void TearDown() override {
    if (socket_ != -1) CloseSocket(socket_);
    emu_.Stop();
  }
  virtual void SetUpBox(BoxState&) {}

  // Bytes of every request the box received since the last clear.
  std::vector<Bytes> Received() {
    std::vector<Bytes> out;
    for (const auto& r : emu_.Requests()) {
      if (r.box == address_) out.push_back(r.bytes);
    }
    return out;
  }
  void Inject(uint8_t code, FaultKind kind, int value = 0) {
    emu_.SetFault(address_, code, sim::Fault{kind, value});
  }

  const uint32_t address_;
  const uint8_t appType_;
  Emulator emu_;
  int socket_ = -1;
};

// --- the bars -------------------------------------------------------------

wxImage Render(const std::function<void(wxDC&)>& draw, int width, int height) {
  wxBitmap bitmap(width, height, 24);
  {
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    draw(dc);
  }
  return bitmap.ConvertToImage();
}

// Shows the dialog (not modally) and lets it be painted.
void ShowOnScreen(wxDialog& dialog) {
  dialog.Show();
  EXPECT_TRUE(test::PumpUntil([&] { return dialog.IsShownOnScreen(); }, 2000));
  test::Pump(100);
}

// What the window shows on screen now, from the top left of its client area.
wxImage Capture(wxWindow& window, int width, int height) {
  wxClientDC screen(&window);
  wxBitmap bitmap(width, height, 24);
  {
    wxMemoryDC dc(bitmap);
    EXPECT_TRUE(dc.Blit(0, 0, width, height, &screen, 0, 0));
  }
  return bitmap.ConvertToImage();
}

// Column `column` as drawn on a white ground: black 30 x 130 frame at
// x - 1, 20; inside it light grey above a red part `redHeight` high that
// stands on the frame's bottom (127, the top level, fills all 128 rows);
// nothing drawn on the `ground` around the frame.
void ExpectBar(const wxImage& image, int column, int redHeight,
               const wxColour& ground = wxColour(255, 255, 255)) {
  const wxColour black(0, 0, 0), grey(192, 192, 192), red(255, 0, 0);
  const int x = 20 + 40 * column;
  const int redRows = redHeight == 127 ? 128 : redHeight;
  int wrong = 0;
  std::string first;  // the first few wrong pixels
  auto check = [&](int px, int py, const wxColour& want) {
    wxColour got(image.GetRed(px, py), image.GetGreen(px, py), image.GetBlue(px, py));
    if (got != want && wrong++ < 4) {
      first += " (" + std::to_string(px) + "," + std::to_string(py) + ") is " +
               std::string(got.GetAsString(wxC2S_CSS_SYNTAX).utf8_str()) + ", wanted " +
               std::string(want.GetAsString(wxC2S_CSS_SYNTAX).utf8_str()) + ";";
    }
  };
  for (int py = 19; py <= 150; ++py) {
    for (int px = x - 2; px <= x + 29; ++px) {
      const bool outside = px == x - 2 || px == x + 29 || py == 19 || py == 150;
      const bool frame = px == x - 1 || px == x + 28 || py == 20 || py == 149;
      if (outside)
        check(px, py, ground);
      else if (frame)
        check(px, py, black);
      else
        check(px, py, py >= 149 - redRows ? red : grey);
    }
  }
  EXPECT_EQ(wrong, 0) << "column " << column << ", red part " << redHeight << ":" << first;
}

TEST(LevelBars, HeightsAndColoursFollowTheLevel) {
  const uint8_t levels[] = {0, 1, 2, 100, 253, 254, 255};
  const int heights[] = {0, 0, 1, 50, 126, 127, 127};
  const int count = static_cast<int>(sizeof levels);
  const wxImage image = Render([&](wxDC& dc) { DrawLevelBars(dc, levels, count); }, 320, 170);
  for (int i = 0; i < count; ++i) ExpectBar(image, i, heights[i]);
  EXPECT_EQ(LevelBarsArea(count), wxRect(19, 20, 40 * 6 + 30, 130));
}

// --- DMX monitor ------------------------------------------------------------

class DmxMonitorTest : public BoxTest {
 protected:
  DmxMonitorTest() : BoxTest(Loopback(80), 1) {}
  void SetUpBox(BoxState& box) override {
    for (int i = 0; i < 512; ++i) {
      box.dmxOut[i] = static_cast<uint8_t>(i * 7);
      box.dmxIn[i] = static_cast<uint8_t>(255 - i);
    }
  }
  static void ExpectLabels(const CDMXMonitorDlg& dlg, int firstChannel) {
    for (int i = 0; i < 16; ++i) {
      EXPECT_EQ(Text(dlg.ChannelLabel(i)), std::to_string(firstChannel + i)) << "column " << i;
    }
  }
};

TEST_F(DmxMonitorTest, StartsOnOutputBlock0AndShowsTheLevelsRead) {
  CDMXMonitorDlg dlg(nullptr, socket_, "DMX");
  wxTEST_DIALOG(EXPECT_EQ(dlg.ShowModal(), wxID_CANCEL), RunModal<CDMXMonitorDlg>([&](auto& d) {
                  EXPECT_EQ(d.GetTitle(), "DMX");
                  EXPECT_EQ(d.DoneButton()->GetId(), wxID_CANCEL);
                  EXPECT_EQ(d.DoneButton()->GetLabel(), "&Done");
                  EXPECT_TRUE(d.OutputRadio()->GetValue());
                  EXPECT_FALSE(d.InputRadio()->GetValue());
                  ExpectLabels(d, 1);
                  for (int i = 0; i < 16; ++i) EXPECT_EQ(Text(d.LevelLabel(i)), "0");

                  d.Poll();
                  EXPECT_EQ(Received(), std::vector<Bytes>({{0x3C, 0x00}}));
                  for (int i = 0; i < 16; ++i) {
                    EXPECT_EQ(Text(d.LevelLabel(i)), std::to_string(static_cast<uint8_t>(i * 7)));
                  }
                  // What a paint shows comes from the levels just read.
                  const wxImage image = Render([&](wxDC& dc) { d.DrawBars(dc); }, 670, 170);
                  for (int i = 0; i < 16; ++i) ExpectBar(image, i, static_cast<uint8_t>(i * 7) / 2);
                }));
}

TEST_F(DmxMonitorTest, InputBlock2ReadsChannels33To48) {
  CDMXMonitorDlg dlg(nullptr, socket_, "DMX");
  dlg.InputRadio()->SetValue(true);
  test::Click(dlg.NextButton());
  test::Click(dlg.NextButton());
  ExpectLabels(dlg, 33);
  dlg.Poll();
  EXPECT_EQ(Received(), std::vector<Bytes>({{0x35, 0x02}}));
  for (int i = 0; i < 16; ++i) EXPECT_EQ(dlg.Levels()[i], 255 - (32 + i));
  EXPECT_EQ(Text(dlg.LevelLabel(0)), "223");
}

TEST_F(DmxMonitorTest, PagingStaysWithinTheBlocks) {
  CDMXMonitorDlg dlg(nullptr, socket_, "DMX");
  dlg.Poll();
  test::Click(dlg.PreviousButton());  // already at block 0
  EXPECT_EQ(dlg.Block(), 0);
  ExpectLabels(dlg, 1);
  for (int press = 1; press <= 31; ++press) test::Click(dlg.NextButton());
  EXPECT_EQ(dlg.Block(), 31);
  ExpectLabels(dlg, 497);
  test::Click(dlg.NextButton());  // a 32nd press changes nothing
  EXPECT_EQ(dlg.Block(), 31);
  ExpectLabels(dlg, 497);
  test::Click(dlg.PreviousButton());
  EXPECT_EQ(dlg.Block(), 30);
  ExpectLabels(dlg, 481);
  // Paging leaves the levels shown until the next poll reads the new block.
  EXPECT_EQ(Text(dlg.LevelLabel(1)), "7");
  EXPECT_EQ(dlg.Levels()[1], 7);
  dlg.Poll();
  EXPECT_EQ(Received().back(), Bytes({0x3C, 30}));
  EXPECT_EQ(dlg.Levels()[1], static_cast<uint8_t>((30 * 16 + 1) * 7));
}

// Replies of at least 17 bytes with the right code count; anything else stops
// polling for good with one message and leaves the last levels shown.
TEST_F(DmxMonitorTest, ReplyCodeAndLengthDecideWhetherPollingGoesOn) {
  struct Case {
    FaultKind kind;
    int value;
    bool accepted;
    // clang-format off
  } cases[] = {
      {FaultKind::Truncated, 17, true},
      {FaultKind::Truncated, 16, false},
      {FaultKind::WrongCode, 0, false},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(sim::FaultName(c.kind)) + " " + std::to_string(c.value));
    emu_.ClearFaults(address_);
    CDMXMonitorDlg dlg(nullptr, socket_, "DMX");
    dlg.Poll();  // block 0: levels 0, 7, 14, ...
    test::Click(dlg.NextButton());
    Inject(0x3C, c.kind, c.value);
    emu_.ClearRequests();
    if (c.accepted) {
      dlg.Poll();
      EXPECT_EQ(dlg.Socket(), socket_);
      EXPECT_EQ(Text(dlg.LevelLabel(0)), std::to_string(static_cast<uint8_t>(16 * 7)));
      continue;
    }
    wxTEST_DIALOG(
        {
          dlg.Poll();
          dlg.Poll();  // stopped: sends nothing, shows nothing
        },
        ExpectPollFailure([&] { return dlg.Socket(); }));
    EXPECT_EQ(Received(), std::vector<Bytes>({{0x3C, 0x01}}));
    EXPECT_EQ(Text(dlg.LevelLabel(1)), "7");
    EXPECT_EQ(dlg.Levels()[1], 7);
  }
}

// On screen, the bars of a poll are drawn at once, not at some later paint.
TEST_F(DmxMonitorTest, PaintsEachPollOnScreenAtOnce) {
  CDMXMonitorDlg dlg(nullptr, socket_, "DMX");
  ShowOnScreen(dlg);
  dlg.Poll();
  test::Pump(50);
  emu_.WithBox(address_, [](BoxState& b) {
    for (int i = 0; i < 16; ++i) b.dmxOut[i] = static_cast<uint8_t>(255 - 16 * i);
  });
  dlg.Poll();
  const wxImage shown = Capture(dlg, 670, 170);  // no event handled in between
  for (int i = 0; i < 16; ++i) ExpectBar(shown, i, (255 - 16 * i) / 2, dlg.GetBackgroundColour());
  EXPECT_EQ(Text(dlg.LevelLabel(2)), "223");
  EXPECT_EQ(Received(), std::vector<Bytes>(2, Bytes{0x3C, 0x00}));
}

// --- slot values --------------------------------------------------------------

class SlotValuesTest : public BoxTest {
 protected:
  SlotValuesTest() : BoxTest(Loopback(83), 6) {}
  void SetUpBox(BoxState& box) override {
    for (int s = 0; s < 8; ++s) {
      for (int c = 0; c < 8; ++c) box.slotValues[s][c] = static_cast<uint8_t>(16 * s + c);
    }
  }
};

// A reply that is not a full answer for the slot asked is dropped and the
// read waits on for the right one.
TEST_F(SlotValuesTest, DropsRepliesForOtherSlotsAndShortOnesThenWaitsOn) {
  struct Case {
    const char* name;
    Bytes strayRequest;  // its reply is waiting on the socket before the read
    int truncateTo;      // 0: whole
    // clang-format off
  } cases[] = {
      {"reply for slot 3", {0x33, 0x03}, 0},
      {"9-byte reply for slot 2", {0x33, 0x02}, 9},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    emu_.ClearFaults(address_);
    if (c.truncateTo) Inject(0x33, FaultKind::Truncated, c.truncateTo);
    ASSERT_EQ(SendTcp(socket_, c.strayRequest.data(), c.strayRequest.size()), 2);
    ASSERT_TRUE(WaitReadable(socket_, 1000));
    Inject(0x33, FaultKind::Delay, 200);  // the right reply comes later
    emu_.ClearRequests();

    uint8_t values[8] = {};
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ReadIOSlotValues(socket_, 2, values, 20, 50), 0);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(150));
    EXPECT_EQ(Bytes(values, values + 8), Bytes({32, 33, 34, 35, 36, 37, 38, 39}));
    EXPECT_EQ(Received(), std::vector<Bytes>({{0x33, 0x02}}));
  }
}

TEST_F(SlotValuesTest, FailsWithoutTouchingTheValues) {
  uint8_t values[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  const Bytes before(values, values + 8);
  EXPECT_EQ(ReadIOSlotValues(-1, 2, values, 3, 10), -1);

  Inject(0x33, FaultKind::Truncated, 9);  // only short replies come
  EXPECT_EQ(ReadIOSlotValues(socket_, 2, values, 3, 10), -2);
  EXPECT_EQ(Bytes(values, values + 8), before);
  EXPECT_EQ(Received(), std::vector<Bytes>({{0x33, 0x02}}));  // nothing sent for -1
}

// A box of the test's own on 127.0.11.84, for what the emulator does not do:
// it takes the request, waits, then does what the case says with its end
// of the connection.
class RawBox {
 public:
  static constexpr uint32_t kAddress = Loopback(0, 11, 84);

  RawBox() {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(kAddress);
    socklen_t length = sizeof sa;
    if (bind(listener_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0 &&
        listen(listener_, 1) == 0 &&
        getsockname(listener_, reinterpret_cast<sockaddr*>(&sa), &length) == 0) {
      port_ = ntohs(sa.sin_port);
    }
  }
  ~RawBox() {
    if (thread_.joinable()) thread_.join();
    if (box_ >= 0) close(box_);
    close(listener_);
  }

  // Connects `client` as the main window does.
  bool Connect(int& client) {
    if (port_ == 0 || !ConnectTcp(client, port_, kAddress, 250)) return false;
    box_ = accept(listener_, nullptr, nullptr);
    return box_ >= 0;
  }
  // `act` may close the box's end; it then sets the descriptor to -1.
  void Answer(int delayMs, std::function<void(int& box)> act) {
    thread_ = std::thread([this, delayMs, act = std::move(act)] {
      uint8_t request[2];
      if (recv(box_, request, sizeof request, MSG_WAITALL) != 2) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
      act(box_);
    });
  }

 private:
  int listener_ = -1, box_ = -1;
  uint16_t port_ = 0;
  std::thread thread_;
};

void SendBytes(int box, const Bytes& bytes) { send(box, bytes.data(), bytes.size(), MSG_NOSIGNAL); }

// Each wait for the reply lasts up to its whole length, but the read returns
// as soon as the reply is there, and at once when the box hangs up.  The
// waits here are 2 s long: a read that only looked between fixed pauses
// would take at least one whole pause for each of these cases.
TEST(SlotValuesWait, EndsAsSoonAsTheReplyOrTheHangUpComes) {
  const Bytes reply = {0x34, 0x02, 1, 0, 0, 0, 0, 0, 0, 0xFF};
  Bytes strayThenReply = {0xEE, 0xEE, 0xEE};
  strayThenReply.insert(strayThenReply.end(), reply.begin(), reply.end());
  struct Case {
    const char* name;
    int delayMs;
    std::function<void(int&)> act;
    int result;
    // clang-format off
  } cases[] = {
      {"reply 300 ms late", 300, [&](int& box) { SendBytes(box, reply); }, 0},
      {"stray bytes and the reply in one segment", 0,
       [&](int& box) { SendBytes(box, strayThenReply); }, 0},
      {"connection closed", 100,
       [](int& box) {
         close(box);
         box = -1;
       },
       -2},
      {"connection reset", 100,
       [](int& box) {
         const linger abort = {1, 0};  // closing now sends a reset
         setsockopt(box, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
         close(box);
         box = -1;
       },
       -2},
  };
  // clang-format on
  constexpr int kWaitMs = 2000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RawBox box;
    int client = -1;
    ASSERT_TRUE(box.Connect(client));
    box.Answer(c.delayMs, c.act);
    uint8_t values[8] = {};
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ReadIOSlotValues(client, 2, values, 3, kWaitMs), c.result);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, std::chrono::milliseconds(c.delayMs));
    // A read that sat out a whole wait would take kWaitMs more: half of it is the bound.
    EXPECT_LT(took, std::chrono::milliseconds(c.delayMs + kWaitMs / 2)) << "waited past the event";
    if (c.result == 0) {
      EXPECT_EQ(values[0], 1);
      EXPECT_EQ(values[7], 0xFF);
    }
    CloseSocket(client);
  }
}

// --- digital I/O monitor ------------------------------------------------------

// The two lamps differ only in the body: dark teal off, red on, on the same
// light ground, ring and highlight.
TEST(Lamps, DifferOnlyInTheBodyColour) {
  const wxImage off = wxBitmap(lamp_off_xpm).ConvertToImage();
  const wxImage on = wxBitmap(lamp_on_xpm).ConvertToImage();
  ASSERT_EQ(off.GetSize(), wxSize(19, 19));
  ASSERT_EQ(on.GetSize(), wxSize(19, 19));
  auto colour = [](const wxImage& image, int x, int y) {
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
  };
  const wxColour ground(0xF0, 0xF0, 0xF0), ring(0xC0, 0xC0, 0xC0);
  const wxColour teal(0x00, 0x40, 0x40), red(0xED, 0x1C, 0x24);
  int body = 0;
  for (int y = 0; y < 19; ++y) {
    for (int x = 0; x < 19; ++x) {
      const wxColour a = colour(off, x, y), b = colour(on, x, y);
      if (x < 2 || x > 16 || y < 2 || y > 16) {
        EXPECT_EQ(a, ground) << x << "," << y;
      }
      if (a == teal) {
        EXPECT_EQ(b, red) << x << "," << y;
        ++body;
      } else {
        EXPECT_EQ(a, b) << x << "," << y;
      }
    }
  }
  EXPECT_EQ(colour(off, 9, 9), teal);
  EXPECT_EQ(colour(off, 9, 2), ring);  // top of the disc
  EXPECT_EQ(colour(off, 2, 9), ring);
  EXPECT_GT(body, 100);
}

class DioMonitorTest : public BoxTest {
 protected:
  DioMonitorTest() : BoxTest(Loopback(81), 6) {}
  void SetUpBox(BoxState& box) override {
    const uint8_t values[8] = {0x01, 0, 0, 0, 0, 0, 0, 0xFF};
    std::copy(values, values + 8, box.slotValues[2]);
  }
  void SetSlot2(std::initializer_list<uint8_t> values) {
    emu_.WithBox(address_,
                 [&](BoxState& b) { std::copy(values.begin(), values.end(), b.slotValues[2]); });
  }
  static std::string Lamps(const CDIOMonitorDlg& dlg) {
    std::string lit;
    for (int c = 0; c < 8; ++c) {
      // Exactly one of the two images of a channel is visible.
      EXPECT_NE(dlg.OnLamp(c)->IsShown(), dlg.OffLamp(c)->IsShown()) << "channel " << c + 1;
      lit += dlg.LampShownOn(c) ? '1' : '0';
    }
    return lit;
  }
};

TEST_F(DioMonitorTest, LampsFollowTheValuesOfTheSlot) {
  CDIOMonitorDlg dlg(nullptr, socket_, 2, "DI/DO Monitor");
  wxTEST_DIALOG(
      EXPECT_EQ(dlg.ShowModal(), wxID_CANCEL), RunModal<CDIOMonitorDlg>([&](auto& d) {
        EXPECT_EQ(d.DoneButton()->GetId(), wxID_CANCEL);
        EXPECT_EQ(d.DoneButton()->GetLabel(), "&Done");
        EXPECT_EQ(Lamps(d), "00000000");
        for (int c = 0; c < 8; ++c) EXPECT_EQ(Text(d.ChannelLabel(c)), std::to_string(c + 1));

        d.Poll();
        EXPECT_EQ(Received(), std::vector<Bytes>({{0x33, 0x02}}));
        EXPECT_EQ(Lamps(d), "10000001");

        SetSlot2({0x00, 0x02, 0x80, 0x00, 0x01, 0x00, 0x00, 0x00});  // any non-zero lights
        d.Poll();
        EXPECT_EQ(Lamps(d), "01101000");
      }));
}

TEST_F(DioMonitorTest, SilenceStopsPollingWithOneMessageAndKeepsTheLamps) {
  CDIOMonitorDlg dlg(nullptr, socket_, 2, "DI/DO Monitor");
  dlg.Poll();
  Inject(0x33, FaultKind::NoAnswer);
  emu_.ClearRequests();
  wxTEST_DIALOG(
      {
        dlg.Poll();  // about 5 s
        dlg.Poll();
      },
      ExpectPollFailure([&] { return dlg.Socket(); }));
  EXPECT_EQ(Received(), std::vector<Bytes>({{0x33, 0x02}}));
  EXPECT_EQ(Lamps(dlg), "10000001");
}

// --- analog I/O monitor -------------------------------------------------------

class AioMonitorTest : public BoxTest {
 protected:
  AioMonitorTest() : BoxTest(Loopback(82), 6) {}
  void SetUpBox(BoxState& box) override {
    const uint8_t values[8] = {0x00, 0x01, 0x02, 0x80, 0xFE, 0xFF, 0x10, 0x64};
    std::copy(values, values + 8, box.slotValues[5]);
  }
  static void ExpectValueLabels(const CAIOMonitorDlg& dlg, const std::vector<std::string>& want) {
    for (int c = 0; c < 8; ++c) EXPECT_EQ(Text(dlg.ValueLabel(c)), want[c]) << "channel " << c + 1;
  }
};

TEST_F(AioMonitorTest, BarsAndLabelsShowTheValuesOfTheSlot) {
  CAIOMonitorDlg dlg(nullptr, socket_, 5, "AI/AO Monitor");
  wxTEST_DIALOG(EXPECT_EQ(dlg.ShowModal(), wxID_CANCEL), RunModal<CAIOMonitorDlg>([&](auto& d) {
                  EXPECT_EQ(d.DoneButton()->GetId(), wxID_CANCEL);
                  EXPECT_EQ(d.DoneButton()->GetLabel(), "&Done");
                  ExpectValueLabels(d, {"0", "0", "0", "0", "0", "0", "0", "0"});
                  for (int c = 0; c < 8; ++c)
                    EXPECT_EQ(Text(d.ChannelLabel(c)), std::to_string(c + 1));
                  {
                    SCOPED_TRACE("before the first poll");
                    const wxImage image = Render([&](wxDC& dc) { d.DrawBars(dc); }, 348, 170);
                    for (int c = 0; c < 8; ++c) ExpectBar(image, c, 0);
                  }

                  d.Poll();
                  EXPECT_EQ(Received(), std::vector<Bytes>({{0x33, 0x05}}));
                  ExpectValueLabels(d, {"0", "1", "2", "128", "254", "255", "16", "100"});
                  const wxImage image = Render([&](wxDC& dc) { d.DrawBars(dc); }, 348, 170);
                  const int heights[8] = {0, 0, 1, 64, 127, 127, 8, 50};
                  for (int c = 0; c < 8; ++c) ExpectBar(image, c, heights[c]);
                }));
}

// On screen: grey bars until the first poll, then the values, drawn at once.
TEST_F(AioMonitorTest, PaintsTheBarsOnScreen) {
  CAIOMonitorDlg dlg(nullptr, socket_, 5, "AI/AO Monitor");
  ShowOnScreen(dlg);
  const wxImage before = Capture(dlg, 348, 170);
  for (int c = 0; c < 8; ++c) ExpectBar(before, c, 0, dlg.GetBackgroundColour());
  dlg.Poll();
  const wxImage polled = Capture(dlg, 348, 170);
  const int heights[8] = {0, 0, 1, 64, 127, 127, 8, 50};
  for (int c = 0; c < 8; ++c) ExpectBar(polled, c, heights[c], dlg.GetBackgroundColour());
}

TEST_F(AioMonitorTest, SilenceStopsPollingWithOneMessageAndKeepsTheValues) {
  CAIOMonitorDlg dlg(nullptr, socket_, 5, "AI/AO Monitor");
  dlg.Poll();
  Inject(0x33, FaultKind::CloseConnection);  // the box hangs up instead
  emu_.ClearRequests();
  const auto start = std::chrono::steady_clock::now();
  wxTEST_DIALOG(
      {
        dlg.Poll();  // at once: nothing more can come
        dlg.Poll();
      },
      ExpectPollFailure([&] { return dlg.Socket(); }));
  // Far below the 51 waits of 100 ms that silence takes: half of it is the bound.
  constexpr int kSilenceMs = 51 * 100;
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(kSilenceMs / 2));
  EXPECT_EQ(Received(), std::vector<Bytes>({{0x33, 0x05}}));
  ExpectValueLabels(dlg, {"0", "1", "2", "128", "254", "255", "16", "100"});
  EXPECT_EQ(dlg.Values()[7], 100);
}

}  // namespace
