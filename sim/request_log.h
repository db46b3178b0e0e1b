// Every request the emulator received, in order, for tests to read.  It is
// guarded by the emulator's lock: every call expects it held.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

#include "sim/box_emulator.h"

namespace ostrix::sim {

class RequestLog {
 public:
  void Add(Request r) {
    requests_.push_back(std::move(r));
    changed_.notify_all();
  }
  const std::vector<Request>& All() const { return requests_; }
  std::vector<Request> To(uint32_t address) const {
    std::vector<Request> out;
    for (const auto& r : requests_)
      if (r.box == address) out.push_back(r);
    return out;
  }
  void Clear() { requests_.clear(); }
  // Waits, the lock released meanwhile, until `n` requests are in or `ms` passed.
  bool WaitFor(std::unique_lock<std::mutex>& lock, size_t n, int ms) {
    return changed_.wait_for(lock, std::chrono::milliseconds(std::max(ms, 0)),
                             [&] { return requests_.size() >= n; });
  }

 private:
  std::vector<Request> requests_;
  std::condition_variable changed_;
};

}  // namespace ostrix::sim
