// Reading and writing a box's settings over the network, group by group,
// with the same commands, connections and pauses as the editors: loops over
// the group table (parameter_groups.h).  One group's element alone is read
// or written with ReadGroup / WriteGroup (an editor's read and upload).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "protocol/commands/box_table.h"
#include "protocol/commands/group_exchanges.h"
#include "protocol/commands/write_record.h"
#include "protocol/model/parameter_groups.h"
#include "protocol/model/parameters.h"
#include "protocol/net/busy_boxes.h"
#include "protocol/wire/results.h"

namespace ostrix {

// Reads every group of the box's type.  Ok, or the failure of the first
// group that could not be read, its text prefixed with the group
// ("slot 2: An error occured ...").  The editors' reading warnings go to
// `warnings` ("serial port 1: text").
Outcome ReadBoxSettings(const BoxRecord& box, unsigned replyTime, BoxSettings& settings,
                        std::vector<std::string>& warnings);

// Writes the groups present, in WriteRequestsOf's order: a TCP group on a
// connection of its own followed by the editors' pauses, a UDP group
// awaiting its acknowledgement.  Stops at the first group that fails, its
// text prefixed with the group.  `written` receives each group written;
// `step` is told before each group (done, total).  Boxes may be written from
// several threads at once, one box per thread.  A group whose editor reads
// before it writes (the RUD-AZER Izor ports' firmware check) is checked
// before anything is written: when that fails, nothing is written and the
// fault is Cause::PrecheckFailed.
//
// With history on (write_history.h), the elements about to be written are
// read from the box first and stored as an entry before the first byte of
// the write goes out; the result is added to the entry after.  When that
// read or store fails nothing is written (Cause::SnapshotUnread,
// Cause::SnapshotNotStored).  With `changedOnly`, only the elements whose values
// differ from the box's are written (the box is read first, history on or
// off); the others are named in `unchanged`, and when none differs nothing
// is sent and no entry is made.
Outcome WriteBoxSettings(const BoxRecord& box, unsigned replyTime, const BoxSettings& settings,
                         std::vector<std::string>& written,
                         const std::function<void(int, int)>& step = {}, bool changedOnly = false,
                         std::vector<std::string>* unchanged = nullptr);

// --- one element: the single way in and out of a group ----------------------
// Every window and loop that reads or writes a box's group goes through
// ReadGroup / WriteGroup below (WriteBoxSettings included): a write to a box
// passes WriteGroup and nowhere else.

// Whether ReadGroup makes the group's check before reading (the RUD-AZER
// Izor ports' firmware check): a loop that made it once for every element
// says Done.
enum class GroupCheck { Run, Done };

namespace detail {
template <typename G>
Outcome PrepareGroup(const GroupLink& link, GroupCheck check) {
  if (check == GroupCheck::Done) return {};
  const Outcome prepared = GroupExchange<G>::Prepare(link);
  if (prepared.Ok() || prepared.cause == Cause::NotConnected) return prepared;
  return Failure(Cause::PrecheckFailed, prepared.text);
}
// The write itself, without a snapshot: WriteGroup, and WriteBoxSettings,
// which takes one snapshot of every element it writes.
template <typename G>
Outcome SendGroup(const GroupLink& link, const typename G::Settings& settings) {
  return GroupExchange<G>::Write(link, settings);
}
}  // namespace detail

// Element `index` (0 for a group of one) of group G of the box at `link`, as
// its editor reads it: the group's check first (a refusal is
// Cause::PrecheckFailed with the check's text), then the read.
template <typename G>
Outcome ReadGroup(const GroupLink& link, int index, typename G::Settings& settings,
                  std::vector<std::string>& warnings, GroupCheck check = GroupCheck::Run) {
  const Outcome prepared = detail::PrepareGroup<G>(link, check);
  if (!prepared.Ok()) return prepared;
  return GroupExchange<G>::Read(link, index, settings, warnings);
}

// The same read for an editor that shows the record as the box sent it
// (names as received bytes; a group with a Record type).  After a failed
// read `record` holds what had come.
template <typename G>
Outcome ReadGroup(const GroupLink& link, int index, typename GroupExchange<G>::Record& record) {
  const Outcome prepared = detail::PrepareGroup<G>(link, GroupCheck::Run);
  if (!prepared.Ok()) return prepared;
  return GroupExchange<G>::ReadRecord(link, index, record);
}

// The number of an element of group G (0 for a group of one).
template <typename G>
int IndexOfElement(const typename G::Settings& element) {
  if constexpr (G::kList) {
    return G::IndexOf(element);
  } else {
    return 0;
  }
}

// One element of group G, written as its editor uploads it (checked by
// CheckSettings or the group's rule first; the group's check, when it has
// one, made by the caller).  With history on, the element is read first and
// stored as an entry of the box (found in the box table by its address)
// before the write, as WriteBoxSettings does for many.
template <typename G>
Outcome WriteGroup(const GroupLink& link, const typename G::Settings& settings) {
  const BusyBox busy(link.address);  // a watch round leaves the box out meanwhile
  WriteRecord record;
  if (HistoryWanted()) {
    Snapshot snapshot;
    snapshot.box = BoxAtAddress(link.address);
    AddElement<G>(snapshot.written, settings);
    typename G::Settings before;
    std::vector<std::string> said;
    const Outcome read = GroupExchange<G>::Read(link, IndexOfElement<G>(settings), before, said);
    if (!read.Ok()) return SnapshotUnread(WhereOf<G>(settings), read);
    AddElement<G>(snapshot.before, std::move(before));
    if (const Outcome stored = record.Begin(snapshot); !stored.Ok()) return stored;
  }
  const Outcome written = detail::SendGroup<G>(link, settings);
  record.Finish(written);
  return written;
}

}  // namespace ostrix
