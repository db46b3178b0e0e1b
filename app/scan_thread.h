// The background network scan: the thread that probes a range address by
// address and hands each log line to the main window.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace ostrix {

// The texts of a pass's lines, in the window's language (UTF-8), with the
// address where "%s" stands; English unless the window sets others.
struct ScanTexts {
  std::string trying = "Trying to connect to Ostrix %s...\n";
  std::string found = "Ostrix at %s found\n";
  std::string notFound = "Ostrix not found!\n";
};

// A scan text with `address` in place of its "%s".
std::string ScanLine(const std::string& text, const std::string& address);

// The scan's thread and what it shares with the window, under one mutex.
// The thread is started by the first pass and waits on a condition variable
// between passes and hand-offs: idle, it costs nothing.
//
// Each pass has an identity, bumped when the window starts one.  The thread
// tags every line with the pass it belongs to and leaves a pass as soon as
// it is no longer the current one, so a line or an address of an earlier
// (aborted) pass is never taken by a later one.  An abort, a replaced pass
// or the end of the thread also ends the probe under way at once; a probe
// ended that way stores nothing.  The thread is busy from the moment it
// takes up a pass until it has left it, its probe included: the window
// starts nothing that probes (a pass, "Add Box", a fast scan) until it is
// idle.
class ScanThread {
 public:
  ScanThread() = default;
  // Ends the probe under way and waits for the thread.
  ~ScanThread();
  ScanThread(const ScanThread&) = delete;
  ScanThread& operator=(const ScanThread&) = delete;

  // True when no pass is under way and the thread has left the last one.
  bool Idle() const;
  // A pass is under way: started, and neither over nor aborted.
  bool Scanning() const;
  // Starts a pass over [first, end] (the caller has checked Idle).
  void StartPass(uint32_t first, uint32_t end, int replyTime);
  // The texts of the lines from the next one on.
  void SetTexts(ScanTexts texts);
  // The reply time of the probes from the next one on.
  void SetReplyTime(int replyTime);
  // Ends the current pass, the probe under way included.
  void Abort();
  // The window's hand-off: when the current pass has posted a line, takes
  // it into `line` and lets the thread go on.
  bool TakeLine(std::string& line);
  // A pass has ended or was left since the tree was last rebuilt.
  bool TreeRefreshPending() const;
  // True once for each such moment: the window rebuilds the tree.
  bool TakeTreeRefresh();
  // The address the current pass probes next.
  uint32_t NextAddress() const;
  // Ends the pass and the thread; false when the thread did not finish
  // within `timeoutMs` (it is still waited for when this object goes).
  bool Stop(int timeoutMs);

 private:
  void Run();
  void RunPass(std::unique_lock<std::mutex>& lock);
  bool Current(uint32_t pass) const { return scanning_ && generation_ == pass; }
  bool HandOff(std::unique_lock<std::mutex>& lock, uint32_t pass, std::string line);
  void LeavePass();

  mutable std::mutex mutex_;
  std::condition_variable changed_;  // any change of the state below
  bool started_ = false;
  bool stop_ = false;
  bool finished_ = false;
  bool scanning_ = false;
  bool busy_ = false;
  uint32_t generation_ = 0;
  uint32_t first_ = 0, next_ = 0, end_ = 0;
  int replyTime_ = 500;
  ScanTexts texts_;
  std::string line_;
  uint32_t lineGeneration_ = 0;
  bool lineReady_ = false;
  bool lineTaken_ = false;
  bool treeRefreshPending_ = false;
  // The probe's own stop flag (its waits watch it): set on an abort, a
  // replaced pass or the end of the thread, cleared when a pass starts.
  std::atomic<bool> cancelProbe_{false};
  std::thread thread_;  // last: started once the state above exists
};

}  // namespace ostrix
