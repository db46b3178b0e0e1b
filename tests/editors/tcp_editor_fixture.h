// Shared pieces of the TCP editor tests: one emulator for the whole run,
// fresh boxes per test, the bytes a box received, and small window helpers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/checkbox.h>

#include "sim/box_emulator.h"
#include "tests/editors/no_history.h"
#include "tests/support/bytes.h"
#include "tests/support/gui_test.h"

namespace ostrix::test {

// Reply time of every test.
constexpr unsigned kReply = 250;
// Address where no box listens: connections are refused.
constexpr uint32_t kNoBox = Loopback(59);

// The emulator shared by every test, started on first use.
sim::Emulator& Emulator();
// Puts a fresh box of `type` on 127.0.0.n (TCP only), with no faults and no
// recorded requests; `change` may adjust its state.  Returns its address.
uint32_t FreshBox(uint8_t n, uint8_t type,
                  const std::function<void(sim::BoxState&)>& change = nullptr);
// The TCP requests a box received since the last FreshBox/ClearRequests.
std::vector<Bytes> Sent(uint32_t address);

// A shown editor window, destroyed at the end of the test.
template <class Frame>
class Editor {
 public:
  Editor() : frame_(new Frame(nullptr)) {
    NoHistory();
    frame_->Show();
    Pump(30);
  }
  ~Editor() {
    frame_->Destroy();
    Pump();
  }
  Editor(const Editor&) = delete;
  Editor& operator=(const Editor&) = delete;
  Frame* operator->() const { return frame_; }
  Frame* get() const { return frame_; }

 private:
  Frame* frame_;
};

// Ticks or clears a check box as a user's click does (its handler runs).
void SetCheck(wxCheckBox* box, bool ticked);

// Every control's state (texts, enabled, radio buttons, check boxes,
// choices) in creation order, to compare a window before and after.
std::string FormSnapshot(wxWindow* window);

}  // namespace ostrix::test
