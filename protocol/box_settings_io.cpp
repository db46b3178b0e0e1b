/*
 * Reads or writes every settings group of one box, walking the group table in order through a link
 * built from the box's layout and probed address. Reading prepares each group once, then reads its
 * elements by index. Writing prepares every group present before sending anything, then writes
 * element by element. Both stop at the first failure and return it, with its text prefixed by the
 * group's place.
 */
#include "protocol/box_settings_io.h"

namespace ostrix {

namespace {

Outcome At(const std::string& where, const Outcome& outcome) {
  return Failure(outcome.code, where + ": " + outcome.text);
}

}  // namespace

Outcome ReadBoxSettings(const BoxRecord& box, unsigned replyTime, BoxSettings& settings,
                        std::vector<std::string>& warnings) {
  // Cleared first, so after a failure `settings` holds only the groups read before it, not the
  // caller's old contents.
  settings = BoxSettings{};
  const SettingsLayout layout = LayoutOfType(box.appType, box.portCount);
  const GroupLink link = LinkTo(box.probedAddress, replyTime, layout);
  Outcome failure;
  ForEachGroup([&](auto group) {
    using G = decltype(group);
    const int count = G::Count(layout);
    // Once a group has failed, later groups are skipped; a group for which the layout counts no
    // elements is neither prepared nor read.
    if (!failure.Ok() || count == 0) return;
    if (const Outcome o = GroupExchange<G>::Prepare(link); !o.Ok()) {
      failure = At(WhereOfIndex<G>(0), o);
      return;
    }
    for (int index = 0; index < count && failure.Ok(); ++index) {
      typename G::Settings element;
      std::vector<std::string> said;
      // GroupCheck::Done because Prepare has just run once for the whole group.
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
    // Whatever code Prepare gave, a refusal is reported as kPrecheckFailed and named after the
    // group's first element present.
    failure = Failure(kPrecheckFailed, where + ": " + o.text);
  });
  return failure;
}

}  // namespace

Outcome WriteBoxSettings(const BoxRecord& box, unsigned replyTime, const BoxSettings& settings,
                         std::vector<std::string>& written,
                         const std::function<void(int, int)>& step) {
  const SettingsLayout layout = LayoutOfType(box.appType, box.portCount);
  const GroupLink link = LinkTo(box.probedAddress, replyTime, layout);
  Outcome failure = PrepareWrites(link, settings);
  if (!failure.Ok()) return failure;
  int total = 0, done = 0;
  ForEachGroup([&](auto group) { total += ElementCount<decltype(group)>(settings); });
  ForEachGroup([&](auto group) {
    using G = decltype(group);
    ForEachElement<G>(settings, [&](const typename G::Settings& element) {
      if (!failure.Ok()) return;
      // step gets the count done before this element, so with 3 elements it sees (0,3), (1,3) and
      // (2,3), and never (3,3).
      if (step) step(done, total);
      const Outcome o = WriteGroup<G>(link, element);
      // Counted even when the write fails, before the failure is recorded.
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

}  // namespace ostrix
