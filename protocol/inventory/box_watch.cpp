/*
 * Keeps, per MAC address, each watched box's last facts, whether it counts as online, and how many
 * checks in a row it missed. Check folds one round of answers into that map and returns only the
 * transitions. WatchChangeText turns each transition into one line with the local time.
 */
#include "protocol/inventory/box_watch.h"

#include <cstdio>
#include <set>

#include "protocol/inventory/inventory_table.h"
#include "protocol/wire/address_text.h"
#include "protocol/wire/window_text.h"

namespace ostrix {

const char* const kWatchAnswersAgain = OSTRIX_TEXT("%s (%s) answers again at %s");
const char* const kWatchStoppedAnswering = OSTRIX_TEXT("%s (%s) stopped answering at %s");

std::string WatchChangeText(const WatchChange& change, const char* answersAgain,
                            const char* stoppedAnswering) {
  // Characters from 11 on of "YYYY-MM-DD HH:MM:SS" are the clock time.
  const std::string time = LocalTimeText(change.at).substr(11);  // "HH:MM:SS"
  const std::string address = AddressText(change.box.address);
  const char* format = change.online ? answersAgain : stoppedAnswering;
  // A first snprintf with no buffer measures the text. The string gets one more byte for the
  // terminator, which resize drops again.
  const int size =
      std::snprintf(nullptr, 0, format, address.c_str(), change.box.mac.c_str(), time.c_str());
  if (size <= 0) return "";
  std::string text(static_cast<size_t>(size) + 1, '\0');
  std::snprintf(text.data(), text.size(), format, address.c_str(), change.box.mac.c_str(),
                time.c_str());
  text.resize(static_cast<size_t>(size));
  return text;
}

void BoxWatch::Track(const RememberedBox& box, bool online) {
  // emplace leaves a watched box's online state and misses as they were; only its facts are
  // refreshed.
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
    // A box answering for the first time starts online with no misses and is not reported as a
    // change.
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
