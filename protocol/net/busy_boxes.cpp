/*
 * Keeps one process-wide table, under one mutex, of per-address counts of working loops and asking
 * watch rounds. BusyBox waits until no round asks its box, then counts as working until it is
 * destroyed. WatchHold holds the free boxes until each is released, and every release wakes the
 * waiting loops.
 */
#include "protocol/net/busy_boxes.h"

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>

namespace ostrix {

namespace {

// How many loops work on each box, and how many watch rounds ask it.
struct BusyTable {
  std::mutex lock;
  std::condition_variable released;  // a watch round let a box go
  std::map<uint32_t, int> working, asking;
};

BusyTable& Table() {
  static BusyTable table;
  return table;
}

void Drop(std::map<uint32_t, int>& counts, uint32_t address) {
  const auto it = counts.find(address);
  // A count that reaches zero is erased, so count() tells whether any holder is left.
  if (it != counts.end() && --it->second == 0) counts.erase(it);
}

}  // namespace

BusyBox::BusyBox(uint32_t address) : address_(address) {
  BusyTable& t = Table();
  std::unique_lock<std::mutex> hold(t.lock);
  // The predicate is checked again on each wake, so the loop waits until every round asking this
  // box has let it go.
  t.released.wait(hold, [&] { return t.asking.count(address) == 0; });
  ++t.working[address];
}

BusyBox::~BusyBox() {
  BusyTable& t = Table();
  std::lock_guard<std::mutex> hold(t.lock);
  Drop(t.working, address_);
}

bool BoxBusy(uint32_t address) {
  BusyTable& t = Table();
  std::lock_guard<std::mutex> hold(t.lock);
  return t.working.count(address) != 0;
}

WatchHold::WatchHold(const std::vector<uint32_t>& addresses) {
  BusyTable& t = Table();
  std::lock_guard<std::mutex> hold(t.lock);
  for (uint32_t address : addresses) {
    if (t.working.count(address) != 0) {
      busy_.push_back(address);
    } else {
      asked_.push_back(address);
      ++t.asking[address];
    }
  }
  released_.assign(asked_.size(), false);
}

WatchHold::~WatchHold() {
  BusyTable& t = Table();
  {
    std::lock_guard<std::mutex> hold(t.lock);
    for (size_t i = 0; i < asked_.size(); ++i) {
      if (!released_[i]) Drop(t.asking, asked_[i]);
    }
  }
  t.released.notify_all();
}

void WatchHold::Release(uint32_t address) {
  BusyTable& t = Table();
  {
    std::lock_guard<std::mutex> hold(t.lock);
    const auto it = std::find(asked_.begin(), asked_.end(), address);
    if (it == asked_.end()) return;
    const size_t i = static_cast<size_t>(it - asked_.begin());
    // A second Release of the same box returns at once, so one hold takes at most one off the
    // count; the destructor skips released entries for the same reason.
    if (released_[i]) return;
    released_[i] = true;
    Drop(t.asking, address);
  }
  t.released.notify_all();
}

}  // namespace ostrix
