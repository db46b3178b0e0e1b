/*
 * Walks an address range one address at a time, identifying each address and collecting, and
 * reporting through onFound, every box that answered.
 */
#include "protocol/discovery.h"

namespace ostrix {

// Placeholder: one address after the other.
DiscoveryResult DiscoverBoxes(uint32_t first, uint32_t last, const DiscoveryOptions& options,
                              const std::function<void(const BoxRecord&)>& onFound,
                              const std::atomic<bool>* cancel) {
  DiscoveryResult result;
  // The 64-bit counter lets last == 0xFFFFFFFF end the loop, where a 32-bit one would wrap to 0;
  // first > last gives an empty result.
  for (uint64_t a = first; a <= last; ++a) {
    // Cancellation is checked before each address; the boxes found so far stay in the result.
    if (cancel && cancel->load()) {
      result.cancelled = true;
      break;
    }
    BoxRecord record;
    IdentifyBox(record, static_cast<uint32_t>(a), options.replyTime);
    // Only an answered value of exactly 1 counts as found.
    if (record.answered != 1) continue;
    if (onFound) onFound(record);
    result.boxes.push_back(record);
  }
  return result;
}

}  // namespace ostrix
