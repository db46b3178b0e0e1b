// The live reads of the monitor dialogs, on a TCP connection the main window
// keeps open for the dialog's life.
#pragma once

#include <cstdint>

namespace ostrix {

// 16 levels of block `block` (0..31) of the DMX output (0x3C) or input (0x35).
// 0 ok, -1 no socket, -2 no acceptable reply within count+1 steps.
int ReadDMXMonitorBlock(int socket, bool output, int block, uint8_t (&levels)[16], int count);

// The eight value bytes of one I/O slot (0x33).  Up to `attempts` looks at
// the socket, `pauseMs` apart; replies for another slot are dropped.
int ReadIOSlotValues(int socket, int slot, uint8_t (&values)[8], int attempts = 51,
                     unsigned pauseMs = 100);

bool ParseDMXMonitorReply(const uint8_t* reply, int length, bool output, uint8_t (&levels)[16]);
bool ParseIOSlotValuesReply(const uint8_t* reply, int length, int slot, uint8_t (&values)[8]);

}  // namespace ostrix
