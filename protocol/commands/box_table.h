// The table of boxes found on the network and their identification.  The
// record, its decoders and the type names live in identity_codec.h and
// names.h, included here for the table's callers.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "protocol/model/app_types.h"
#include "protocol/model/identity_codec.h"
#include "protocol/model/names.h"
#include "protocol/wire/codes.h"

namespace ostrix {

constexpr int kBoxTableSize = 256;

// The table is one process-wide array of 256 records guarded by a lock: the
// scan thread publishes whole records, the window reads copies.  The window
// keeps its tree nodes of each record apart (app/tree_items.h).
bool BoxTableCreate();  // true when a record could not be created
void BoxTableDestroy();

// Copy of record `index`; false when the index is out of range or no table.
bool BoxTableGet(int index, BoxRecord& out);
// Replaces record `index`; false when the index is out of range or no table.
bool BoxTableSet(int index, const BoxRecord& record);

// The identify exchange (its codes are in codes.h): the reply buffer and the
// pause before the type-13 'q' request.
constexpr size_t kIdentifyReplyBuffer = 255;
constexpr unsigned kMasterPauseMs = 2000;

// kBoxFound, kBoxNotFound or kBoxTableFull (protocol/wire/results.h).  The record chosen (the
// highest one in use for the address, else the lowest free one) is reserved for the probe until it
// is published, so probes running at once never share a free record.  Every wait of the exchange
// ends early once `cancel` (when given) reads true; a cancelled probe publishes nothing and returns
// kBoxNotFound.
int ProbeBox(uint32_t address, unsigned replyTime, const std::atomic<bool>* cancel = nullptr);
void IdentifyBox(BoxRecord& record, uint32_t address, unsigned replyTime,
                 const std::atomic<bool>* cancel = nullptr);

}  // namespace ostrix
