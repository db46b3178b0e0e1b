// Reading and writing a box's settings over the network, group by group,
// with the same commands, connections and pauses as the editors.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "protocol/box_table.h"
#include "protocol/parameters.h"

namespace ostrix::cli {

// The local UDP command port can be bound by one socket at a time: every
// exchange over UDP holds this lock, so that boxes can be written from
// several threads at once.
std::mutex& UdpPortLock();

// Reads every group of the box's type.  False with `failure` set (the group
// and the editor's text) at the first group that could not be read; the
// editors' reading warnings go to `warnings` ("group: text").
bool ReadBoxSettings(const BoxRecord& box, unsigned replyTime, BoxSettings& settings,
                     std::vector<std::string>& warnings, std::string& failure);

// Writes the groups present, in WriteRequestsOf's order: a TCP group on a
// connection of its own followed by the editors' pauses (reply time, close,
// reply time), a UDP group awaiting its acknowledgement.  Stops at the first
// group that fails, with `failure` set.  `written` receives each group
// written; `step` is told before each group (done, total).  Boxes may be
// written from several threads at once, one box per thread.  RUD-AZER Izor
// ports are written only after the box's firmware passed the editor's check
// (as ReadBoxSettings does): otherwise nothing is written, and `readFailed`,
// when given, is set.
bool WriteBoxSettings(const BoxRecord& box, unsigned replyTime, const BoxSettings& settings,
                      std::vector<std::string>& written, std::string& failure,
                      const std::function<void(int, int)>& step = {}, bool* readFailed = nullptr);

}  // namespace ostrix::cli
