/*
 * Keeps the history entry of one write to a box. Begin stores a snapshot as a pending entry before
 * anything is sent, and Finish adds the write's result to that entry afterwards. Alongside these
 * are a helper for the failure when the earlier values could not be read, and a lookup of a box in
 * the box table by its probed address.
 */
#include "protocol/commands/write_record.h"

namespace ostrix {

Outcome WriteRecord::Begin(const Snapshot& snapshot) {
  const Outcome stored = StoreEntry(snapshot, entry_);
  if (stored.Ok()) return {};
  // The entry is cleared on failure, so a later Finish sees an empty file and records nothing.
  entry_ = {};
  return Failure(Cause::SnapshotNotStored, "the history entry of this write could not be stored (" +
                                               stored.text + "); nothing was written");
}

void WriteRecord::Finish(const Outcome& result) {
  // An entry with no file means Begin was never called or failed; nothing is recorded.
  if (entry_.file.empty()) return;
  // A PrecheckFailed result is recorded as "refused" and every other failure as "failed"; a
  // success carries no text.
  const char* what = result.Ok()                             ? "written"
                     : result.cause == Cause::PrecheckFailed ? "refused"
                                                             : "failed";
  RecordResult(entry_, what, result.Ok() ? "" : result.text);
}

Outcome SnapshotUnread(const std::string& where, const Outcome& read) {
  return Failure(Cause::SnapshotUnread, where +
                                            ": the values before the write could not be read (" +
                                            read.text + "); nothing was written");
}

BoxRecord BoxAtAddress(uint32_t address) {
  BoxRecord box;
  for (int i = 0; i < kBoxTableSize; ++i) {
    // The first answered table row probed at `address` wins; unanswered rows are skipped even when
    // the address matches.
    if (BoxTableGet(i, box) && box.answered && box.probedAddress == address) return box;
  }
  box = BoxRecord{};
  box.probedAddress = address;
  return box;
}

}  // namespace ostrix
