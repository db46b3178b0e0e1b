// The history side of one write to a box, for the write paths
// (box_settings_io, network_change): the entry is stored before the first
// byte of the write goes out, and the write's result is added to it after.
#pragma once

#include <cstdint>
#include <string>

#include "protocol/commands/box_table.h"
#include "protocol/document/write_history.h"
#include "protocol/wire/results.h"

namespace ostrix {

class WriteRecord {
 public:
  // Stores the snapshot as an entry.  Cause::SnapshotNotStored when it could
  // not be: the write must not go out.
  Outcome Begin(const Snapshot& snapshot);
  // The write's result, added to the entry (nothing when none was begun).
  void Finish(const Outcome& result);

 private:
  PendingEntry entry_;
};

// The failure of a write whose values before could not be read
// (Cause::SnapshotUnread): nothing was written.
Outcome SnapshotUnread(const std::string& where, const Outcome& read);

// The box at `address` in the box table (the window's boxes), or a record
// with that address alone when the table has none.
BoxRecord BoxAtAddress(uint32_t address);

}  // namespace ostrix
