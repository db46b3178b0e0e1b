/*
 * Fills a box's live values from the time in milliseconds using triangle waves. The DMX levels and
 * the analog slot channels ramp up and down, and the digital slot channels show one lit channel
 * stepping along.
 */
#include "sim/animation.h"

namespace ostrix::sim {

namespace {

uint8_t Triangle(uint64_t phase) {
  unsigned p = static_cast<unsigned>(phase % 510);
  // Phase 300 gives 510 - 300 = 210: the wave climbs from 0 to 255 and falls back over 510 steps.
  return static_cast<uint8_t>(p < 255 ? p : 510 - p);
}

}  // namespace

void Animate(BoxState& b, uint64_t t) {
  if (!b.animate) return;
  for (int i = 0; i < 512; ++i) {
    b.dmxOut[i] = Triangle(t / 4 + static_cast<uint64_t>(i) * 16);
    b.dmxIn[i] = Triangle(t / 8 + static_cast<uint64_t>(i) * 32 + 255);
  }
  for (int s = 0; s < 8; ++s) {
    uint8_t module = b.modules[s][0];
    for (int c = 0; c < 8; ++c) {
      if (module >= 0x80 && module <= 0x9F) {  // digital: a running light
        b.slotValues[s][c] = static_cast<uint8_t>((t / 250 + static_cast<uint64_t>(s)) % 8 ==
                                                  static_cast<uint64_t>(c));
      } else if (module >= 0xA0 && module <= 0xBF) {  // analog: ramps
        b.slotValues[s][c] = Triangle(t / 8 + static_cast<uint64_t>(c) * 64);
      }
    }
  }
}

}  // namespace ostrix::sim
