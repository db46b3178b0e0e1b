#include "app/scan_thread.h"

#include <sched.h>

#include <algorithm>
#include <cstdio>

#include "protocol/address_text.h"
#include "protocol/box_table.h"
#include "protocol/results.h"
#include "protocol/transport.h"

namespace ostrix {

CThread::CThread(ThreadFunction function, int priority, void* owner)
    : schedulingParameter_(priority), owner_(owner), function_(function) {
  if (pthread_attr_init(&attributes_) != 0) return;
  attributesInitialised_ = true;
  // The requested priority is kept within what the attributes' scheduling
  // policy allows (ordinary threads on Linux accept only 0); otherwise the
  // scan thread could never start here.
  int policy = SCHED_OTHER;
  pthread_attr_getschedpolicy(&attributes_, &policy);
  sched_param param{};
  param.sched_priority =
      std::clamp(priority, sched_get_priority_min(policy), sched_get_priority_max(policy));
  int error = pthread_attr_setschedparam(&attributes_, &param);
  if (error != 0) {
    std::printf("CThread : pthread_attr_setschedparam failed (%d)\n", error);
    return;
  }
  stopRequested_.store(false);
  finished_.store(false);
  if (pthread_create(&thread_, &attributes_, &CThread::Trampoline, this) == 0) {
    threadCreated_ = true;
  } else {
    finished_.store(true);
  }
}

void* CThread::Trampoline(void* self) {
  auto* thread = static_cast<CThread*>(self);
  thread->function_(thread);
  return nullptr;
}

int CThread::Stop(int timeoutMs) {
  stopRequested_.store(true);
  for (int i = 0; i < timeoutMs && !finished_.load(); ++i) ostrix::SleepMs(1);
  return finished_.load() ? 0 : -1;
}

CThread::~CThread() {
  if (!finished_.load()) {
    stopRequested_.store(true);
    for (int i = 0; i < 2000 && !finished_.load(); ++i) ostrix::SleepMs(1);
  }
  // The thread reads its owner's state until it leaves; the owner goes away
  // right after this, so wait for the thread (a probe in progress ends
  // within its own bounded waits).
  if (threadCreated_) pthread_join(thread_, nullptr);
  if (attributesInitialised_) pthread_attr_destroy(&attributes_);
}

namespace {

// Pauses between looks at the shared flags.  A hand-off waits for the
// window's next 100 ms tick anyway, and between passes nothing is urgent:
// short enough to be prompt, long enough that an idle program costs next to
// no processor time.
constexpr unsigned kHandOffPauseMs = 5;
constexpr unsigned kIdlePauseMs = 20;

// True while `pass` is the pass the window wants run.
bool Current(const ScanShared& shared, uint32_t pass) {
  return shared.scanning.load() && shared.generation.load() == pass;
}

// Hand-off: waits until the window has taken the line.  False when the pass
// was cancelled or replaced (or the thread is asked to stop) first.
bool WaitHandOff(CThread* thread, ScanShared& shared, uint32_t pass) {
  for (;;) {
    if (shared.logConsumed.load()) return true;
    if (!Current(shared, pass) || thread->StopRequested()) return false;
    ostrix::SleepMs(kHandOffPauseMs);
  }
}

// A cancelled pass: the window no longer takes its lines, so the pending one
// is withdrawn before the next pass can post again.
void LeavePass(ScanShared& shared) {
  shared.logReady.store(false);
  shared.logConsumed.store(false);
  shared.treeRefreshPending.store(true);
}

void Post(ScanShared& shared, uint32_t pass, const char* format, uint32_t address) {
  std::snprintf(shared.logText, sizeof shared.logText, format,
                ostrix::AddressText(address).c_str());
  shared.logGeneration.store(pass);
  shared.logReady.store(true);
}

// One pass, from its own start address: it never reads an address that an
// earlier pass left behind.
void RunPass(CThread* thread, ScanShared& shared) {
  const uint32_t pass = shared.generation.load();
  uint32_t next = shared.scanStart.load();
  const uint32_t end = shared.scanEnd.load();
  for (;;) {
    if (!Current(shared, pass)) {
      LeavePass(shared);
      return;
    }
    if (next > end) {  // the pass is over
      shared.scanning.store(false);
      shared.treeRefreshPending.store(true);
      return;
    }
    Post(shared, pass, "Trying to connect to Ostrix %s...\n", next);
    if (!WaitHandOff(thread, shared, pass)) {
      LeavePass(shared);
      return;
    }
    shared.logConsumed.store(false);
    const int found =
        ostrix::ProbeBox(next, static_cast<unsigned>(shared.replyTime.load()), thread->StopFlag());
    Post(shared, pass, found == ostrix::kBoxFound ? "Ostrix at %s found\n" : "Ostrix not found!\n",
         next);
    if (!WaitHandOff(thread, shared, pass)) {
      LeavePass(shared);
      return;
    }
    shared.logConsumed.store(false);
    ++next;  // an end address never exceeds x.x.x.254: no wrap
    if (Current(shared, pass)) shared.scanNext.store(next);
  }
}

}  // namespace

void StartPass(ScanShared& shared, uint32_t first, uint32_t end, int replyTime) {
  shared.scanStart.store(first);
  shared.scanNext.store(first);
  shared.scanEnd.store(end);
  shared.replyTime.store(replyTime);
  shared.generation.fetch_add(1);
  shared.scanning.store(true);
}

bool TakeScanLine(ScanShared& shared, std::string& line) {
  if (!shared.logReady.load() || shared.logGeneration.load() != shared.generation.load()) {
    return false;
  }
  shared.logReady.store(false);
  line = shared.logText;
  shared.logConsumed.store(true);
  return true;
}

void ScanThreadMain(CThread* thread) {
  auto& shared = *static_cast<ScanShared*>(thread->Owner());
  while (!thread->StopRequested()) {
    if (shared.scanning.load()) {
      shared.busy.store(true);
      RunPass(thread, shared);
      shared.busy.store(false);
    } else {
      ostrix::SleepMs(kIdlePauseMs);
    }
  }
  thread->MarkFinished();
}

}  // namespace ostrix
