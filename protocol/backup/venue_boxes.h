// Where a venue's boxes come from: the boxes found on the network (their
// settings read side by side), or a backup folder, with no box needed.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "protocol/backup/backup_folder.h"
#include "protocol/backup/box_loops.h"
#include "protocol/model/venue_checks.h"

namespace ostrix {

// The identity and network settings a document's "box" holds, as the box
// answered when the document was made.  Cause::NotADocument ("box.mac:
// missing or not understood") when a value the checks need is missing or
// malformed.
Outcome BoxRecordOfDocument(const nlohmann::ordered_json& box, BoxRecord& record);

// The boxes of a backup that hold a document; a line in `notes` for each that
// does not ("MAC (at ADDRESS when backed up): no backup of this box (why)").
// Cause::NotADocument, the text naming the file, when a document's "box"
// cannot be read.
Outcome VenueOfBackup(const Backup& backup, std::vector<VenueBox>& venue,
                      std::vector<std::string>& notes);

// The boxes found, their settings read side by side; a line in `notes` for
// each box whose settings could not be read ("ADDRESS: why").
std::vector<VenueBox> ReadVenue(const std::vector<BoxRecord>& boxes, unsigned replyTime,
                                const LoopControl& control, std::vector<std::string>& notes);

}  // namespace ostrix
