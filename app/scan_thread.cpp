#include "app/scan_thread.h"

#include <chrono>

#include "protocol/commands/box_table.h"
#include "protocol/wire/address_text.h"
#include "protocol/wire/results.h"

namespace ostrix {

std::string ScanLine(const std::string& text, const std::string& address) {
  const size_t at = text.find("%s");
  return at == std::string::npos ? text : text.substr(0, at) + address + text.substr(at + 2);
}

void ScanThread::SetTexts(ScanTexts texts) {
  std::lock_guard<std::mutex> hold(mutex_);
  texts_ = std::move(texts);
}

ScanThread::~ScanThread() {
  Stop(0);
  if (thread_.joinable()) thread_.join();
}

bool ScanThread::Idle() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return !scanning_ && !busy_;
}

bool ScanThread::Scanning() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return scanning_;
}

void ScanThread::StartPass(uint32_t first, uint32_t end, int replyTime) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (stop_) return;
  if (busy_) cancelProbe_.store(true);  // the pass it probes for is replaced
  first_ = first;
  next_ = first;
  end_ = end;
  replyTime_ = replyTime;
  ++generation_;
  scanning_ = true;
  if (!started_) {
    started_ = true;
    thread_ = std::thread([this] { Run(); });
  }
  changed_.notify_all();
}

void ScanThread::SetReplyTime(int replyTime) {
  std::lock_guard<std::mutex> lock(mutex_);
  replyTime_ = replyTime;
}

void ScanThread::Abort() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!scanning_) return;
  scanning_ = false;
  cancelProbe_.store(true);
  changed_.notify_all();
}

bool ScanThread::TakeLine(std::string& line) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A line of an earlier pass is left for the thread to withdraw.
  if (!scanning_ || !lineReady_ || lineGeneration_ != generation_) return false;
  lineReady_ = false;
  lineTaken_ = true;
  line = line_;
  changed_.notify_all();
  return true;
}

bool ScanThread::TreeRefreshPending() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return treeRefreshPending_;
}

bool ScanThread::TakeTreeRefresh() {
  std::lock_guard<std::mutex> lock(mutex_);
  const bool pending = treeRefreshPending_;
  treeRefreshPending_ = false;
  return pending;
}

uint32_t ScanThread::NextAddress() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return next_;
}

bool ScanThread::Stop(int timeoutMs) {
  std::unique_lock<std::mutex> lock(mutex_);
  scanning_ = false;
  stop_ = true;
  cancelProbe_.store(true);
  changed_.notify_all();
  if (!started_) return true;
  return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [this] { return finished_; });
}

void ScanThread::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stop_ || scanning_; });
    if (stop_) break;
    busy_ = true;
    cancelProbe_.store(false);
    RunPass(lock);
    busy_ = false;
    changed_.notify_all();
  }
  finished_ = true;
  changed_.notify_all();
}

// Posts `line` and waits until the window has taken it.  False when the pass
// was cancelled or replaced (or the thread is asked to stop) first.
bool ScanThread::HandOff(std::unique_lock<std::mutex>& lock, uint32_t pass, std::string line) {
  line_ = std::move(line);
  lineGeneration_ = pass;
  lineReady_ = true;
  lineTaken_ = false;
  changed_.wait(lock, [&] { return lineTaken_ || !Current(pass) || stop_; });
  const bool taken = lineTaken_;
  lineTaken_ = false;
  return taken;
}

// A cancelled pass: the window no longer takes its lines, so the pending one
// is withdrawn before the next pass can post again.
void ScanThread::LeavePass() {
  lineReady_ = false;
  lineTaken_ = false;
  treeRefreshPending_ = true;
}

// One pass, from its own start address: it never reads an address that an
// earlier pass left behind.  The lock is held except around the probe.
void ScanThread::RunPass(std::unique_lock<std::mutex>& lock) {
  const uint32_t pass = generation_;
  uint32_t next = first_;
  const uint32_t end = end_;
  for (;;) {
    if (!Current(pass)) return LeavePass();
    if (next > end) {  // the pass is over
      scanning_ = false;
      treeRefreshPending_ = true;
      return;
    }
    if (!HandOff(lock, pass, ScanLine(texts_.trying, AddressText(next)))) {
      return LeavePass();
    }
    const auto replyTime = static_cast<unsigned>(replyTime_);
    lock.unlock();
    const int found = ProbeBox(next, replyTime, &cancelProbe_);
    lock.lock();
    const std::string line =
        found == kBoxFound ? ScanLine(texts_.found, AddressText(next)) : texts_.notFound;
    if (!HandOff(lock, pass, line)) return LeavePass();
    ++next;  // an end address never exceeds x.x.x.254: no wrap
    if (Current(pass)) next_ = next;
  }
}

}  // namespace ostrix
