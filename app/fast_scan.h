// "Fast scan": the concurrent discovery of an address range on a thread of
// its own, and what the main window does with its outcome (box table, log).
// No windows here: the main window starts it, polls it from its timer and
// shows the lines.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "protocol/commands/box_table.h"
#include "protocol/commands/discovery.h"
#include "ui/gui_worker.h"

namespace ostrix {

struct FastScanOutcome {
  uint32_t first = 0, last = 0;
  DiscoveryResult result;
  double seconds = 0;
};

// The discovery on a worker (ui/gui_worker.h), owned and joined by this
// object; the outcome is handed over on the GUI thread by Take.
class FastScan {
 public:
  // Starts discovering [first, last]; false (nothing started) while one
  // runs or waits to be collected.  `known` holds the box table's records
  // of addresses in the range: a box found again starts from its record, as
  // identifying it again does.
  bool Start(uint32_t first, uint32_t last, unsigned replyTime,
             std::map<uint32_t, BoxRecord> known);
  // From Start until the outcome is taken (or Stop).  Window side only.
  bool Running() const { return worker_.Running(); }
  // Asks the discovery to end now; its outcome still comes through Take.
  void Cancel() { worker_.Cancel(); }
  // When the discovery has ended: joins its thread, hands the outcome over
  // and returns true.
  bool Take(FastScanOutcome& outcome) { return worker_.Take(outcome); }
  // Cancels, waits for the thread and drops the outcome.
  void Stop() { worker_.Stop(); }

 private:
  GuiWorker<FastScanOutcome> worker_;
};

// The records of the box table whose box answered at an address of
// [first, last].
std::map<uint32_t, BoxRecord> KnownBoxes(uint32_t first, uint32_t last);

// Writes the outcome into the box table the way probing the range address
// by address does: a box already in the table keeps its record (and its
// tree handles), a new one takes the lowest free record, and, when the
// discovery ran to its end, a record whose box no longer answers becomes
// free.  Returns the addresses of the boxes stored, in address order (a box
// finds no record when the table is full).
std::vector<uint32_t> StoreFastScan(const FastScanOutcome& outcome);

// The log lines of an ended fast scan, each ending with a line feed.
std::vector<std::string> FastScanLog(const FastScanOutcome& outcome,
                                     const std::vector<uint32_t>& stored);

}  // namespace ostrix
