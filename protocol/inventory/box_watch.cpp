#include "protocol/inventory/box_watch.h"

#include <set>

#include "protocol/inventory/inventory_table.h"
#include "protocol/wire/address_text.h"

namespace ostrix {

std::string WatchChangeText(const WatchChange& change) {
  const std::string time = LocalTimeText(change.at).substr(11);  // "HH:MM:SS"
  return AddressText(change.box.address) + " (" + change.box.mac + ")" +
         (change.online ? " answers again at " : " stopped answering at ") + time;
}

void BoxWatch::Track(const RememberedBox& box, bool online) {
  auto [it, added] = boxes_.emplace(box.mac, State{box, online, 0});
  if (!added) it->second.box = box;
}

void BoxWatch::Untrack(const std::string& mac) { boxes_.erase(mac); }

std::vector<WatchChange> BoxWatch::Check(const std::vector<RememberedBox>& answered,
                                         const std::vector<std::string>& skipped, WallSeconds now,
                                         const std::vector<std::string>& held) {
  std::vector<WatchChange> changes;
  std::set<std::string> heard(skipped.begin(), skipped.end());
  const std::set<std::string> kept(held.begin(), held.end());
  for (const RememberedBox& box : answered) {
    heard.insert(box.mac);
    auto [it, added] = boxes_.emplace(box.mac, State{box, true, 0});
    if (added) continue;
    it->second.box = box;
  }
  for (auto& [mac, state] : boxes_) {
    if (heard.count(mac) != 0) {
      state.misses = 0;
      if (!state.online) {
        state.online = true;
        changes.push_back({state.box, true, now});
      }
    } else if (kept.count(mac) != 0) {
      continue;
    } else if (++state.misses > kMissesAllowed && state.online) {
      state.online = false;
      changes.push_back({state.box, false, now});
    }
  }
  return changes;
}

bool BoxWatch::Online(const std::string& mac) const {
  const auto it = boxes_.find(mac);
  return it != boxes_.end() && it->second.online;
}

const RememberedBox* BoxWatch::Box(const std::string& mac) const {
  const auto it = boxes_.find(mac);
  return it == boxes_.end() ? nullptr : &it->second.box;
}

}  // namespace ostrix
