// The live reads of the monitor dialogs, on a TCP connection the main window
// keeps open for the dialog's life.
#pragma once

#include <cstdint>

#include "protocol/wire/monitor_codec.h"

namespace ostrix {

// 16 levels of block `block` (0..31) of the DMX output (0x3C) or input (0x35).
// kOk, kNoSocket, kNoAnswer (no acceptable reply within count+1 steps).
int ReadDMXMonitorBlock(int socket, bool output, int block, uint8_t (&levels)[16], int count);

// The eight value bytes of one I/O slot (0x33).  Up to `attempts` waits of
// `waitMs` each for the reply (51 x 100 ms: about 5.1 s at most); returns
// as soon as the reply is there.  Data that holds no reply for this slot is
// dropped and the wait goes on.  kOk; kNoSocket for socket -1 (nothing
// sent); kNoAnswer when no reply came, or at once when the box closed or
// reset the connection.
int ReadIOSlotValues(int socket, int slot, uint8_t (&values)[8], int attempts = 51,
                     unsigned waitMs = 100);

}  // namespace ostrix
