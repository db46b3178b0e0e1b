// The editor tests check each editor's own exchanges, byte for byte: the
// history's read before a write (protocol/document/write_history.h, tested with the
// write paths) is turned off for them.
#pragma once

#include "protocol/document/write_history.h"

namespace ostrix::test {

inline void NoHistory() {
  HistorySettings settings = CurrentHistorySettings();
  settings.on = false;
  settings.say = nullptr;
  SetHistorySettings(settings);
}

}  // namespace ostrix::test
