// The one way a window hands work off the GUI thread: the work runs on a
// worker thread of its own with a cancel flag; its result is handed over on
// the GUI thread, by Take (a window's timer asks) or through the
// application's event queue (Start with a delivery), and never reaches a
// window that has gone: the worker is a member of the window, and its
// destructor cancels the work, waits for it and drops the result.
//
// Used by the fast scan, the upload wizard's fast transfer and the box loops
// (backup, compare, restore).  The scan thread (app/scan_thread.h) keeps its
// own thread: it reports line by line as the user watches.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include <wx/app.h>

namespace ostrix {

// What the work is given: its cancel flag, which it watches between steps.
class CancelFlag {
 public:
  bool Cancelled() const { return flag_.load(); }
  void Cancel() { flag_.store(true); }
  void Reset() { flag_.store(false); }
  // For the protocol's loops that poll an atomic flag (DiscoverBoxes).
  const std::atomic<bool>* Flag() const { return &flag_; }

 private:
  std::atomic<bool> flag_{false};
};

template <class Result>
class GuiWorker {
 public:
  using Work = std::function<Result(const CancelFlag& cancel)>;
  using Delivery = std::function<void(Result)>;

  GuiWorker() = default;
  ~GuiWorker() { Stop(); }
  GuiWorker(const GuiWorker&) = delete;
  GuiWorker& operator=(const GuiWorker&) = delete;

  // Starts `work` on a worker thread; false (nothing started) while a work
  // runs or its result waits to be taken.  With `deliver`, the result is
  // handed to it on the GUI thread as soon as the work ends (unless this
  // worker has been stopped or destroyed by then); without, Take hands it
  // over.  GUI thread only.
  bool Start(Work work, Delivery deliver = {}) {
    if (running_) return false;
    running_ = true;
    state_ = std::make_shared<State>();
    state_->cancel.Reset();
    std::shared_ptr<State> state = state_;
    thread_ = std::thread([this, state, work = std::move(work), deliver = std::move(deliver)] {
      Result result = work(state->cancel);
      {
        std::lock_guard<std::mutex> lock(state->mutex);
        state->result = std::move(result);
      }
      // `this` is touched on the GUI thread only, and only while the result
      // is neither taken nor dropped: Stop (the destructor's too) drops it
      // on the GUI thread before this worker goes.
      if (deliver && wxTheApp) {
        wxTheApp->CallAfter([this, state, deliver] {
          Result delivered;
          if (!state->taken && Take(delivered)) deliver(std::move(delivered));
        });
      }
    });
    return true;
  }

  // From Start until the result is taken (or Stop).  GUI thread only.
  bool Running() const { return running_; }
  // Asks the work to end now; its result still comes.
  void Cancel() {
    if (state_) state_->cancel.Cancel();
  }
  bool Cancelled() const { return state_ && state_->cancel.Cancelled(); }
  // The work has ended; its result waits (thread-safe).
  bool Ended() const {
    if (!state_) return false;
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->result.has_value();
  }

  // When the work has ended: waits for its thread, hands the result over and
  // returns true.  GUI thread only.
  bool Take(Result& result) {
    if (!running_ || !Ended() || state_->taken) return false;
    thread_.join();
    std::lock_guard<std::mutex> lock(state_->mutex);
    result = std::move(*state_->result);
    state_->result.reset();
    state_->taken = true;
    running_ = false;
    return true;
  }

  // Cancels, waits for the thread and drops the result: nothing is
  // delivered after this.
  void Stop() {
    if (state_) {
      state_->cancel.Cancel();
      state_->taken = true;
    }
    if (thread_.joinable()) thread_.join();
    running_ = false;
  }

 private:
  struct State {
    CancelFlag cancel;
    std::mutex mutex;
    std::optional<Result> result;  // guarded by mutex
    // Taken or dropped: set and read on the GUI thread only.
    bool taken = false;
  };

  std::shared_ptr<State> state_;
  bool running_ = false;
  std::thread thread_;
};

}  // namespace ostrix
