// Moving live values: DMX levels and slot values that change over time, so
// that the monitors have something to show.
#pragma once

#include <cstdint>

#include "sim/box_emulator.h"

namespace ostrix::sim {

// Sets the box's DMX levels and slot values for the moment `ms` (since the
// emulator started) when the box animates; leaves them alone otherwise.
void Animate(BoxState& box, uint64_t ms);

}  // namespace ostrix::sim
