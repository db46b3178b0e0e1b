/*
 * Reads a box's whole settings group by group and writes a chosen set of elements back, optionally
 * only those that changed and optionally recorded as history. WriteBoxSettings marks the box busy
 * and prepares every group present. It then reads the current values when a change filter or
 * history needs them, drops the elements that match, and begins a history record. Finally it sends
 * each element through detail::SendGroup and finishes the record with the outcome. The first
 * failing element stops the work, and its place goes into the failure text.
 */
#include "protocol/commands/box_settings_io.h"

#include "protocol/document/settings_document.h"

namespace ostrix {

namespace {

Outcome At(const std::string& where, const Outcome& outcome) {
  // Keeps the cause and prefixes the text with the place, such as "slot 2: " before the original
  // text.
  return Failure(outcome.cause, where + ": " + outcome.text);
}

}  // namespace

Outcome ReadBoxSettings(const BoxRecord& box, unsigned replyTime, BoxSettings& settings,
                        std::vector<std::string>& warnings) {
  settings = BoxSettings{};
  const SettingsLayout layout = LayoutOfType(box.appType, box.portCount);
  const GroupLink link = LinkTo(box.probedAddress, replyTime, layout);
  Outcome failure;
  ForEachGroup([&](auto group) {
    using G = decltype(group);
    const int count = G::Count(layout);
    if (!failure.Ok() || count == 0) return;
    if (const Outcome o = GroupExchange<G>::Prepare(link); !o.Ok()) {
      failure = At(WhereOfIndex<G>(0), o);
      return;
    }
    for (int index = 0; index < count && failure.Ok(); ++index) {
      typename G::Settings element;
      std::vector<std::string> said;
      if (const Outcome o = ReadGroup<G>(link, index, element, said, GroupCheck::Done); !o.Ok()) {
        failure = At(WhereOfIndex<G>(index), o);
        return;
      }
      for (const std::string& text : said) warnings.push_back(WhereOfIndex<G>(index) + ": " + text);
      AddElement<G>(settings, std::move(element));
    }
  });
  return failure;
}

namespace {

// The checks the groups present make before anything is written.
Outcome PrepareWrites(const GroupLink& link, const BoxSettings& settings) {
  Outcome failure;
  ForEachGroup([&](auto group) {
    using G = decltype(group);
    if (!failure.Ok() || ElementCount<G>(settings) == 0) return;
    const Outcome o = GroupExchange<G>::Prepare(link);
    if (o.Ok()) return;
    std::string where;
    ForEachElement<G>(settings, [&](const typename G::Settings& element) {
      if (where.empty()) where = WhereOf<G>(element);
    });
    // A refused check becomes Cause::PrecheckFailed whatever cause Prepare returned.
    failure = Failure(Cause::PrecheckFailed, where + ": " + o.text);
  });
  return failure;
}

}  // namespace

namespace {

// The elements of `settings` as the box holds them now, in the same order.
Outcome ReadBefore(const GroupLink& link, const BoxSettings& settings, BoxSettings& before) {
  Outcome failure;
  ForEachGroup([&](auto group) {
    using G = decltype(group);
    ForEachElement<G>(settings, [&](const typename G::Settings& element) {
      if (!failure.Ok()) return;
      typename G::Settings now;
      std::vector<std::string> said;
      // Reads through GroupExchange directly, without the group's check, because PrepareWrites has
      // already made it for every group present.
      const Outcome o = GroupExchange<G>::Read(link, IndexOfElement<G>(element), now, said);
      if (!o.Ok()) {
        // A failed read stops the whole write while nothing has been sent yet.
        failure = SnapshotUnread(WhereOf<G>(element), o);
        return;
      }
      AddElement<G>(before, std::move(now));
    });
  });
  return failure;
}

template <typename G>
bool SameElement(const BoxRecord& box, const typename G::Settings& a,
                 const typename G::Settings& b) {
  BoxSettings one, other;
  AddElement<G>(one, a);
  AddElement<G>(other, b);
  // Two elements count as equal when their JSON renderings, each as the only element of an
  // otherwise empty settings, are identical.
  return SettingsJson(box, one) == SettingsJson(box, other);
}

// Keeps in `settings` (and in `before`, read in the same order) the elements
// whose values differ from the box's; names the others in `unchanged`.
void KeepChanged(const BoxRecord& box, BoxSettings& settings, BoxSettings& before,
                 std::vector<std::string>* unchanged) {
  BoxSettings changed, changedBefore;
  ForEachGroup([&](auto group) {
    using G = decltype(group);
    std::vector<const typename G::Settings*> now;
    ForEachElement<G>(before, [&](const typename G::Settings& e) { now.push_back(&e); });
    size_t i = 0;
    ForEachElement<G>(settings, [&](const typename G::Settings& element) {
      // Pairs elements by position: `before` must hold the same elements of G in the same order as
      // `settings`, as ReadBefore builds it.
      const typename G::Settings& was = *now[i++];
      if (SameElement<G>(box, element, was)) {
        if (unchanged) unchanged->push_back(WhereOf<G>(element));
        return;
      }
      AddElement<G>(changed, element);
      AddElement<G>(changedBefore, was);
    });
  });
  settings = std::move(changed);
  before = std::move(changedBefore);
}

bool Empty(const BoxSettings& settings) {
  int count = 0;
  ForEachGroup([&](auto group) { count += ElementCount<decltype(group)>(settings); });
  return count == 0;
}

Outcome WriteElements(const GroupLink& link, const BoxSettings& settings,
                      std::vector<std::string>& written,
                      const std::function<void(int, int)>& step) {
  Outcome failure;
  int total = 0, done = 0;
  ForEachGroup([&](auto group) { total += ElementCount<decltype(group)>(settings); });
  ForEachGroup([&](auto group) {
    using G = decltype(group);
    ForEachElement<G>(settings, [&](const typename G::Settings& element) {
      if (!failure.Ok()) return;
      if (step) step(done, total);
      // SendGroup rather than WriteGroup, so no per-element snapshot is taken; WriteBoxSettings
      // has already taken one for all elements.
      const Outcome o = detail::SendGroup<G>(link, element);
      ++done;
      if (!o.Ok()) {
        failure = At(WhereOf<G>(element), o);
        return;
      }
      written.push_back(WhereOf<G>(element));
    });
  });
  return failure;
}

}  // namespace

Outcome WriteBoxSettings(const BoxRecord& box, unsigned replyTime, const BoxSettings& settings,
                         std::vector<std::string>& written,
                         const std::function<void(int, int)>& step, bool changedOnly,
                         std::vector<std::string>* unchanged) {
  const SettingsLayout layout = LayoutOfType(box.appType, box.portCount);
  const GroupLink link = LinkTo(box.probedAddress, replyTime, layout);
  const BusyBox busy(link.address);  // a watch round leaves the box out meanwhile
  // Prechecks run before any read or write, so a refusal leaves the box untouched and makes no
  // history entry.
  if (const Outcome o = PrepareWrites(link, settings); !o.Ok()) return o;
  Snapshot snapshot;
  snapshot.box = box;
  snapshot.written = settings;
  // The current values are read only when writing changes only or when history is on; otherwise
  // snapshot.before stays empty.
  if (changedOnly || CurrentHistorySettings().on) {
    if (const Outcome o = ReadBefore(link, settings, snapshot.before); !o.Ok()) return o;
  }
  if (changedOnly) {
    KeepChanged(box, snapshot.written, snapshot.before, unchanged);
    // Nothing differs: returns Ok without sending anything or beginning a record, and `written`
    // gets no entries.
    if (Empty(snapshot.written)) return {};
  }
  WriteRecord record;
  // Without history the record is never begun, but Finish below is still called with the outcome.
  if (HistoryWanted()) {
    if (const Outcome o = record.Begin(snapshot); !o.Ok()) return o;
  }
  const Outcome failure = WriteElements(link, snapshot.written, written, step);
  // Finish runs even after a failed write, so a begun entry receives the failure as its result.
  record.Finish(failure);
  return failure;
}

}  // namespace ostrix
