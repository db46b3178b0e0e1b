// Which watched boxes are online: the rule of "Watch boxes" and of
// `ostrixctl status --watch`, apart from the checks themselves.  A box that
// misses two checks in a row is offline; one answer brings it back.  Each
// change is reported once.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "protocol/inventory/remembered_boxes.h"

namespace ostrix {

// Checks a box may miss in a row and still count as online.
constexpr int kMissesAllowed = 1;

struct WatchChange {
  RememberedBox box;  // its last known facts (lastSeen: its last answer)
  bool online = false;
  WallSeconds at = 0;  // the check that found the change
};

// The formats of WatchChangeText, each with the address, the MAC address and
// the time: "%s (%s) answers again at %s", "%s (%s) stopped answering at %s".
// A window passes them to WatchChangeText in its own language.
extern const char* const kWatchAnswersAgain;
extern const char* const kWatchStoppedAnswering;

// "127.0.0.105 (00.50.C2.12.34.56) stopped answering at 21:03:12" or
// "... answers again at ...", in local time; or `answersAgain` or
// `stoppedAnswering` (the placeholders of the formats above, in their order)
// with the box and the time.
std::string WatchChangeText(const WatchChange& change,
                            const char* answersAgain = kWatchAnswersAgain,
                            const char* stoppedAnswering = kWatchStoppedAnswering);

class BoxWatch {
 public:
  // Starts to watch a box (by its MAC address), online or not; a box watched
  // already keeps its state.
  void Track(const RememberedBox& box, bool online);
  void Untrack(const std::string& mac);
  // One check of every watched box: `answered` are the boxes that answered
  // (their facts are taken), `skipped` the MAC addresses not asked because
  // the program talks to them otherwise (they count as answering, their
  // facts stay), `held` those not asked because a backup, comparison or
  // restore talked to them (neither an answer nor a miss: they stay as they
  // were).  Boxes answering that were not watched start to be, online.
  // Returns the changes of this check.
  std::vector<WatchChange> Check(const std::vector<RememberedBox>& answered,
                                 const std::vector<std::string>& skipped, WallSeconds now,
                                 const std::vector<std::string>& held = {});
  bool Online(const std::string& mac) const;
  bool Watched(const std::string& mac) const { return boxes_.count(mac) != 0; }
  const RememberedBox* Box(const std::string& mac) const;

 private:
  struct State {
    RememberedBox box;
    bool online = false;
    int misses = 0;
  };
  std::map<std::string, State> boxes_;
};

}  // namespace ostrix
