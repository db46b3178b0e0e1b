// The boxes a loop over many boxes (box_loops.h: a backup, a comparison, a
// restore) is talking to at this moment, and those a watch round is asking,
// for every thread of the process: the two never meet at one box.  A watch
// round leaves out a box a loop is talking to; a loop that comes to a box
// the watch is asking waits until that box has answered or the round has
// given it up (one reply time at most).
#pragma once

#include <cstdint>
#include <vector>

namespace ostrix {

// A loop's work on one box: the box is busy while this lives.  Waits first
// while a watch round asks the box.
class BusyBox {
 public:
  explicit BusyBox(uint32_t address);
  ~BusyBox();
  BusyBox(const BusyBox&) = delete;
  BusyBox& operator=(const BusyBox&) = delete;

 private:
  uint32_t address_;
};

// True while a loop works on the box.
bool BoxBusy(uint32_t address);

// A watch round's hold on the boxes it asks: of `addresses`, those no loop
// works on are held (Asked()) until released one by one as they answer, or
// all when the hold ends; the others are Busy(), not to be asked.
class WatchHold {
 public:
  explicit WatchHold(const std::vector<uint32_t>& addresses);
  ~WatchHold();
  WatchHold(const WatchHold&) = delete;
  WatchHold& operator=(const WatchHold&) = delete;

  const std::vector<uint32_t>& Asked() const { return asked_; }
  const std::vector<uint32_t>& Busy() const { return busy_; }
  // The round is done with this box (it answered).  Any thread.
  void Release(uint32_t address);

 private:
  std::vector<uint32_t> asked_, busy_;
  std::vector<bool> released_;
};

}  // namespace ostrix
