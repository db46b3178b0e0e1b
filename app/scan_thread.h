// The background network scan: the thread wrapper, the state the scan
// thread shares with the main window, and the reading of octet boxes.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <string>

namespace ostrix {

class CThread {
 public:
  using ThreadFunction = void (*)(CThread* thread);

  // Starts `function(this)` on a new thread; `owner` is handed to it.
  CThread(ThreadFunction function, int priority, void* owner);
  // Ends the thread as far as it can, then waits for it to leave (see .cpp).
  ~CThread();
  CThread(const CThread&) = delete;
  CThread& operator=(const CThread&) = delete;

  // 0 when the thread finished within `timeoutMs`, -1 otherwise.
  int Stop(int timeoutMs);

  void* Owner() const { return owner_; }
  bool StopRequested() const { return stopRequested_.load(); }
  // The stop request as a flag that long waits of the thread can watch.
  const std::atomic<bool>* StopFlag() const { return &stopRequested_; }
  // The thread function's last act.
  void MarkFinished() { finished_.store(true); }
  bool Finished() const { return finished_.load(); }

 private:
  static void* Trampoline(void* self);

  pthread_attr_t attributes_{};
  bool attributesInitialised_ = false;
  int schedulingParameter_ = 0;
  pthread_t thread_{};
  bool threadCreated_ = false;
  void* owner_ = nullptr;
  std::atomic<bool> stopRequested_{true};
  std::atomic<bool> finished_{true};
  ThreadFunction function_ = nullptr;
};

// What the scan thread and the window share.  Every flag and address is
// atomic; `logText` is written by the thread only while `logReady` is clear
// and read by the window between clearing `logReady` and setting
// `logConsumed`.
//
// Each pass has an identity, `generation`, which the window bumps when it
// starts one.  The thread tags every line with the pass it belongs to and
// leaves a pass as soon as it is no longer the current one, so a line or an
// address of an earlier (aborted) pass is never taken by a later one.
// `busy` is set by the thread from the moment it takes up a pass until it
// has left it, its probe included: the window starts nothing that probes
// (a pass, "Add Box", a fast scan) until the thread is idle.
struct ScanShared {
  std::atomic<bool> scanning{false};
  std::atomic<uint32_t> scanStart{0};
  std::atomic<uint32_t> scanNext{0};
  std::atomic<uint32_t> scanEnd{0};
  std::atomic<bool> logReady{false};
  std::atomic<bool> logConsumed{false};
  std::atomic<bool> treeRefreshPending{false};
  std::atomic<int> replyTime{500};
  std::atomic<uint32_t> generation{0};
  std::atomic<uint32_t> logGeneration{0};
  std::atomic<bool> busy{false};
  char logText[255] = {};
};

// The window's side of the scan state.
// True when no pass is under way and the thread has left the last one.
inline bool ScanIdle(const ScanShared& shared) {
  return !shared.scanning.load() && !shared.busy.load();
}
// Starts a pass over [first, end]; the caller has checked ScanIdle.
void StartPass(ScanShared& shared, uint32_t first, uint32_t end, int replyTime);
// The timer's hand-off: when the current pass has posted a line, takes it
// into `line` and tells the thread so.  A line of an earlier pass is left
// for the thread to withdraw.
bool TakeScanLine(ScanShared& shared, std::string& line);

// Thread function of the scan; the CThread's owner is a ScanShared.
void ScanThreadMain(CThread* thread);

}  // namespace ostrix
