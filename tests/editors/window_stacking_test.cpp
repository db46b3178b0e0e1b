// Message boxes that an editor (while it opens) or the upload wizard shows,
// under a real window manager: the box must be stacked above that window,
// which stays on top of other windows, and not hide under it.  The fixture starts openbox on the
// test's display and ends it by its PID; the stacking order is read from the
// root window's _NET_CLIENT_LIST_STACKING, as the window manager publishes it.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <wx/frame.h>

#include "editors/dmx_editor.h"
#include "editors/timecode_editor.h"
#include "firmware/upload_wizard.h"
#include "protocol/net/transport.h"
#include "sim/box_emulator.h"
#include "tests/editors/x_desktop.h"
#include "tests/support/bytes.h"
#include "tests/support/gui_test.h"

extern char** environ;

using namespace ostrix;
using ostrix::test::Desktop;
using ostrix::test::Loopback;
using ostrix::test::XWindowId;

namespace {

constexpr uint32_t kTimecodeBox = Loopback(0, 11, 60);
constexpr uint32_t kNoBox = Loopback(0, 11, 61);  // nothing answers there
constexpr unsigned kReplyTime = 250;
// Every case's box comes after a few reply times at most; the window
// manager activates a new box at once.  Generous bounds on both.
constexpr auto kShowWithin = std::chrono::milliseconds(20 * kReplyTime);
constexpr auto kActiveWithin = std::chrono::milliseconds(8 * kReplyTime);
constexpr auto kCloseWithin = std::chrono::milliseconds(8 * kReplyTime);
const char kMainTitle[] = "Stacking test main window";

// Where two windows stand in the stacking order when the message box showed.
struct Seen {
  bool box = false;
  bool active = false;  // the window manager made the box the active window
  int boxIndex = -1, editorIndex = -1;
  std::string others;  // titles of the windows closed when the box never showed
};

// Watches the display from a thread of its own while the modal box runs on
// the window thread: when a window titled `boxTitle` is managed and the
// window manager has activated it (done placing it), notes its place and
// that of `editorTitle`, then closes the box.  When no such box shows in
// time, it closes every window but the editor and the main window, so that
// a modal box of another title ends too; when the window thread is still
// held after that, the test program stops with a message instead of hanging.
class BoxWatcher {
 public:
  BoxWatcher(std::string boxTitle, std::string editorTitle)
      : boxTitle_(std::move(boxTitle)),
        editorTitle_(std::move(editorTitle)),
        thread_([this] { Run(); }) {}
  ~BoxWatcher() { Result(); }
  Seen Result() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    return seen_;
  }

 private:
  using Clock = std::chrono::steady_clock;

  // Polls `done` every 20 ms until it holds, the window thread is through or `until` passed.
  bool PollUntil(const std::function<bool()>& done, Clock::time_point until) {
    for (;;) {
      if (done()) return true;
      if (stop_ || Clock::now() >= until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  void Run() {
    Desktop x;
    if (!x.Open()) return;
    XWindowId box = 0;
    const bool shown = PollUntil(
        [&] {
          for (XWindowId w : x.Stacking()) {
            if (x.Title(w) == boxTitle_) box = w;
          }
          return box != 0;
        },
        Clock::now() + kShowWithin);
    if (shown) {
      const bool active =
          PollUntil([&] { return x.Active() == box; }, Clock::now() + kActiveWithin);
      const std::vector<XWindowId> order = x.Stacking();
      Seen seen;
      seen.box = true;
      seen.active = active;
      for (size_t i = 0; i < order.size(); ++i) {
        if (order[i] == box) seen.boxIndex = static_cast<int>(i);
        if (x.Title(order[i]) == editorTitle_) seen.editorIndex = static_cast<int>(i);
      }
      seen_ = seen;
      x.Close(box);
    } else if (!stop_) {
      for (XWindowId w : x.Stacking()) {
        const std::string title = x.Title(w);
        if (title == editorTitle_ || title == kMainTitle) continue;
        seen_.others += "'" + title + "' ";
        x.Close(w);
      }
    }
    if (!PollUntil([] { return false; }, Clock::now() + kCloseWithin)) {
      if (stop_) return;
      std::fprintf(stderr,
                   "window_stacking_test: the window thread is still held %lld ms after "
                   "the box '%s' was due; windows closed: %s\n",
                   static_cast<long long>(kCloseWithin.count()), boxTitle_.c_str(),
                   seen_.others.c_str());
      std::_Exit(1);
    }
  }

  std::string boxTitle_, editorTitle_;
  Seen seen_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

class Stacking : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::setlocale(LC_CTYPE, "C.UTF-8");
    // openbox's own output would only clutter the test log.
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    char program[] = "openbox", option[] = "--sm-disable";
    char* argv[] = {program, option, nullptr};
    if (posix_spawnp(&manager_, "openbox", &files, nullptr, argv, environ) != 0) manager_ = -1;
    posix_spawn_file_actions_destroy(&files);

    emulator_ = std::make_unique<sim::Emulator>();
    if (!emulator_->AddBox(sim::MakeBox(kTimecodeBox, 4)) || !emulator_->Start()) {
      ADD_FAILURE() << "cannot serve the timecode box";
    }
  }

  static void TearDownTestSuite() {
    emulator_.reset();
    if (manager_ > 0) {
      kill(manager_, SIGTERM);
      waitpid(manager_, nullptr, 0);
      manager_ = -1;
    }
  }

  void SetUp() override {
    ASSERT_GT(manager_, 0) << "openbox could not be started (is it installed?)";
    ASSERT_TRUE(x_.Open()) << "no display";
    ASSERT_TRUE(test::PumpUntil([&] { return x_.ManagerRunning(); }, 10000))
        << "openbox did not take the display";
    // The main window, active, as when the user opens an editor from it.
    main_ = new wxFrame(nullptr, wxID_ANY, kMainTitle, wxDefaultPosition, wxSize(600, 400));
    main_->Show();
    main_->Raise();
    ASSERT_TRUE(test::PumpUntil([&] { return Managed(kMainTitle); }, 5000));
    test::PumpUntil([&] { return wxGetActiveWindow() == main_; }, 2000);
  }

  void TearDown() override {
    if (main_) main_->Destroy();  // and the editors it owns
    test::Pump(50);
  }

  bool Managed(const std::string& title) {
    for (XWindowId w : x_.Stacking()) {
      if (x_.Title(w) == title) return true;
    }
    return false;
  }

  // Opens an editor as the main window does (show, raise, read at once) and
  // looks at where the box the read shows is stacked.
  Seen OpenAndWatch(const std::string& boxTitle, const std::string& editorTitle,
                    const std::function<void()>& open) {
    test::RealDialogs real;
    BoxWatcher watcher(boxTitle, editorTitle);
    open();  // returns when the watcher has closed the box
    return watcher.Result();
  }

  static inline pid_t manager_ = -1;
  static inline std::unique_ptr<sim::Emulator> emulator_;
  Desktop x_;
  wxFrame* main_ = nullptr;
};

TEST_F(Stacking, MessagesShowAboveTheWindowThatShowsThem) {
  struct Case {
    const char* name;
    const char* boxTitle;
    const char* editorTitle;
    std::function<void(wxFrame* main)> open;
  } cases[] = {
      {"timecode editor, data ports corrected", "Configuration error", "LX40 Configuration",
       [](wxFrame* main) {
         // Profile 1 with data ports 0: the read corrects them and says so.
         emulator_->WithBox(kTimecodeBox, [](sim::BoxState& b) {
           std::fill(std::begin(b.udpConfig), std::end(b.udpConfig), 0);
           b.udpConfig[0] = 1;
         });
         auto* editor = new CLTCEditorFrame(main);
         editor->Show();
         editor->Raise();
         editor->ReadFromBox(kTimecodeBox, kReplyTime);
       }},
      {"DMX editor, no box", "Error", "LX10 Configuration",
       [](wxFrame* main) {
         auto* editor = new CDMXEditorFrame(main);
         editor->Show();
         editor->Raise();
         editor->ReadFromBox(kNoBox, kReplyTime);
       }},
      {"upload wizard, Back on its first page", "Action not allowed", "Firmware upload wizard",
       [](wxFrame* main) {
         auto* wizard = new CUploadWizardFrame(main, kNoBox, kCommandPort);
         wizard->Show();
         wizard->Raise();
         test::Click(wizard->BackButton());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Seen seen = OpenAndWatch(c.boxTitle, c.editorTitle, [&] { c.open(main_); });
    ASSERT_TRUE(seen.box) << "the message box never showed; windows closed: " << seen.others;
    EXPECT_TRUE(seen.active) << "the window manager did not activate the message box";
    ASSERT_GE(seen.editorIndex, 0) << "the editor is not managed";
    EXPECT_GT(seen.boxIndex, seen.editorIndex) << "the message box is stacked under the editor";
  }
}

}  // namespace
