// "Network" -> "Watch boxes": every box of the tree identified again each
// interval, all at once on the concurrent discovery engine, off the window's
// thread.  One round at a time: the window starts a round with the
// addresses to ask, the round runs on a thread of its own and hands its
// answers back to the window's thread, where the watch rule
// (protocol/inventory/box_watch.h) turns them into changes.  Nothing runs and nothing
// is sent while watching is off.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

#include "protocol/commands/box_table.h"

namespace ostrix {

struct WatchRoundResult {
  std::vector<BoxRecord> answered;
  std::vector<uint32_t> held;  // busy with a loop over boxes: not asked
  bool cancelled = false;
};

class BoxWatcher {
 public:
  // `post(work)`: runs `work` later on the window's thread (the window's
  // CallAfter), dropped when the window is gone.
  explicit BoxWatcher(std::function<void(std::function<void()>)> post) : post_(std::move(post)) {}
  ~BoxWatcher() { Stop(); }
  BoxWatcher(const BoxWatcher&) = delete;
  BoxWatcher& operator=(const BoxWatcher&) = delete;

  // Identifies the boxes at once, each over the transport it was found on:
  // `tcp` over TCP alone (the local UDP port stays free for the editors),
  // then `udp` (the port held for about one reply time).  A box that a loop
  // over boxes (a backup, a comparison, a restore) talks to as the round
  // comes to it is not asked but `held` (protocol/net/busy_boxes.h).  `done`
  // runs on the window's thread afterwards.  False (nothing started) while
  // a round runs.  Window side only.
  bool StartRound(std::vector<uint32_t> tcp, std::vector<uint32_t> udp, unsigned replyTime,
                  std::function<void(WatchRoundResult)> done);
  bool Running() const { return running_; }
  // Ends a round under way at once; its `done` still runs, cancelled.
  void Cancel() { cancel_.store(true); }
  // Cancels and joins; a pending `done` is dropped.
  void Stop();

 private:
  std::function<void(std::function<void()>)> post_;
  std::atomic<bool> cancel_{false};
  std::thread thread_;
  bool running_ = false;
  unsigned generation_ = 0;  // a `done` of a stopped round is dropped
};

}  // namespace ostrix
