/*
 * Runs a range discovery on a worker thread, times it, and folds the outcome back into the shared
 * box table on the GUI thread. KnownBoxes copies the table's answered records before the thread
 * starts, so the worker reads only its own copy. StoreFastScan then picks each address's record
 * with RecordFor, and FastScanLog turns the stored addresses and a summary into log lines.
 */
#include "app/fast_scan.h"

#include <chrono>
#include <utility>

#include "protocol/net/transport.h"
#include "ui/wx_text.h"

namespace ostrix {

bool FastScan::Start(uint32_t first, uint32_t last, unsigned replyTime,
                     std::map<uint32_t, BoxRecord> known) {
  // Everything the lambda uses is captured by value, with `known` moved in, so the thread shares
  // no state with the window.
  return worker_.Start(
      [first, last, replyTime, known = std::move(known)](const CancelFlag& cancel) {
        FastScanOutcome outcome;
        outcome.first = first;
        outcome.last = last;
        DiscoveryOptions options;
        options.replyTime = replyTime;
        // An address missing from `known` starts from an empty BoxRecord.
        options.startRecord = [&known](uint32_t address) {
          auto it = known.find(address);
          return it == known.end() ? BoxRecord{} : it->second;
        };
        const auto start = std::chrono::steady_clock::now();
        // cancel.Flag() lets Cancel end the discovery early; a cancelled result still comes back
        // through Take, with its `cancelled` flag set.
        outcome.result = DiscoverBoxes(first, last, options, {}, cancel.Flag());
        outcome.seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return outcome;
      });
}

std::map<uint32_t, BoxRecord> KnownBoxes(uint32_t first, uint32_t last) {
  std::map<uint32_t, BoxRecord> known;
  for (int i = 0; i < kBoxTableSize; ++i) {  // the highest index wins, as in ProbeBox
    BoxRecord r;
    if (BoxTableGet(i, r) && r.answered == 1 && r.probedAddress >= first &&
        r.probedAddress <= last) {
      known[r.probedAddress] = r;
    }
  }
  return known;
}

namespace {

// ProbeBox's choice of record: the highest in use for the address, else the
// lowest free one, else -1.
int RecordFor(uint32_t address) {
  int index = -1;
  for (int i = 0; i < kBoxTableSize; ++i) {
    BoxRecord r;
    if (BoxTableGet(i, r) && r.answered == 1 && r.probedAddress == address) index = i;
  }
  // `index < 0` stops this loop at the first free record, which is therefore the lowest one; the
  // first loop scans every record, so it keeps the highest index in use.
  for (int i = 0; i < kBoxTableSize && index < 0; ++i) {
    BoxRecord r;
    if (BoxTableGet(i, r) && r.answered == 0) index = i;
  }
  return index;
}

}  // namespace

std::vector<uint32_t> StoreFastScan(const FastScanOutcome& outcome) {
  std::map<uint32_t, const BoxRecord*> found;
  for (const BoxRecord& r : outcome.result.boxes) found[r.probedAddress] = &r;
  const bool complete = !outcome.result.cancelled;
  std::vector<uint32_t> stored;
  // The counter is 64-bit because a 32-bit counter would wrap to 0 when `last` is 0xFFFFFFFF and
  // never pass it.
  for (uint64_t a = outcome.first; a <= outcome.last; ++a) {
    const uint32_t address = static_cast<uint32_t>(a);
    auto box = found.find(address);
    // After a cancel, an address that did not answer may simply not have been reached, so its
    // record is left alone; only a run that completed frees records.
    if (box == found.end() && !complete) continue;  // not asked to its end
    const int index = RecordFor(address);
    if (index < 0) continue;  // the table is full
    BoxRecord record;
    BoxTableGet(index, record);
    if (box == found.end()) {
      // As a failed identify leaves it: free, without an application type.
      if (record.answered == 0) continue;
      record.answered = 0;
      record.appType = 0;
    } else {
      // The discovered record replaces the stored one whole; for a known box, discovery started
      // from that same record through startRecord.
      record = *box->second;
      stored.push_back(address);
    }
    BoxTableSet(index, record);
  }
  return stored;
}

std::vector<std::string> FastScanLog(const FastScanOutcome& outcome,
                                     const std::vector<uint32_t>& stored) {
  std::vector<std::string> lines;
  for (uint32_t a : stored) {
    // One "found" line per stored address, in address order; a box that got no record because the
    // table was full is not logged.
    lines.push_back(Utf8(wxString::Format(_("Ostrix at %s found\n"), AddressText(a))));
  }
  if (!outcome.result.udpAvailable) {
    lines.push_back(
        Utf8(_("Fast scan: UDP port 61166 is in use, boxes reached over UDP are missing\n")));
  }
  // The count is of stored boxes, not of discovered ones, so a full table gives a lower count.
  const wxString summary = outcome.result.cancelled
                               ? _("Fast scan aborted: %d Ostrix found in %.1f s\n")
                               : _("Fast scan: %d Ostrix found in %.1f s\n");
  lines.push_back(
      Utf8(wxString::Format(summary, static_cast<int>(stored.size()), outcome.seconds)));
  return lines;
}

}  // namespace ostrix
