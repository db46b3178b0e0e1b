#include "app/scan_thread.h"

#include <sched.h>

#include <algorithm>
#include <cstdio>

#include "app/input_rules.h"
#include "protocol/box_table.h"
#include "protocol/transport.h"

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
  param.sched_priority = std::clamp(priority, sched_get_priority_min(policy),
                                    sched_get_priority_max(policy));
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

// Hand-off: waits until the window has taken the line.  False when the pass
// was cancelled (or the thread is asked to stop) first.
bool WaitHandOff(CThread* thread, ScanShared& shared) {
  for (;;) {
    if (shared.logConsumed.load()) return true;
    if (!shared.scanning.load() || thread->StopRequested()) return false;
    ostrix::SleepMs(kHandOffPauseMs);
  }
}

// A cancelled pass: the window no longer takes lines, so the pending one is
// withdrawn before the next pass can post again.
void LeavePass(ScanShared& shared) {
  shared.logReady.store(false);
  shared.logConsumed.store(false);
  shared.treeRefreshPending.store(true);
}

void Post(ScanShared& shared, const char* format, uint32_t address) {
  std::snprintf(shared.logText, sizeof shared.logText, format, (address >> 24) & 0xFF,
                (address >> 16) & 0xFF, (address >> 8) & 0xFF, address & 0xFF);
  shared.logReady.store(true);
}

}  // namespace

void ScanThreadMain(CThread* thread) {
  auto& shared = *static_cast<ScanShared*>(thread->Owner());
  while (!thread->StopRequested()) {
    if (shared.scanning.load()) {
      const uint32_t next = shared.scanNext.load();
      if (next > shared.scanEnd.load()) {
        shared.scanning.store(false);
        shared.treeRefreshPending.store(true);
      } else {
        Post(shared, "Trying to connect to Ostrix %u.%u.%u.%u...\n", next);
        if (!WaitHandOff(thread, shared)) {
          LeavePass(shared);
        } else {
          shared.logConsumed.store(false);
          int found = ostrix::ProbeBox(next, static_cast<unsigned>(shared.replyTime.load()));
          if (found == 1) {
            Post(shared, "Ostrix at %u.%u.%u.%u found\n", next);
          } else {
            std::snprintf(shared.logText, sizeof shared.logText, "Ostrix not found!\n");
            shared.logReady.store(true);
          }
          if (!WaitHandOff(thread, shared)) {
            LeavePass(shared);
          } else {
            shared.scanNext.store(next + 1);
            shared.logConsumed.store(false);
          }
        }
      }
    } else {
      ostrix::SleepMs(kIdlePauseMs);
    }
  }
  thread->MarkFinished();
}

bool ParseAddressBoxes(const std::string (&octets)[4], uint32_t& address) {
  int value[4];
  for (int i = 0; i < 4; ++i) value[i] = ostrix::ReadNumber(octets[i]);
  for (int i = 0; i < 3; ++i) {
    if (value[i] < 0 || value[i] > 255) return false;
  }
  if (value[3] < 0 || value[3] > 254) return false;
  address = (static_cast<uint32_t>(value[0]) << 24) | (static_cast<uint32_t>(value[1]) << 16) |
            (static_cast<uint32_t>(value[2]) << 8) | static_cast<uint32_t>(value[3]);
  return true;
}
