// A whole firmware transfer over a boot-loader link, driven in one call:
// the length announcement, every block as soon as the one before it was
// acknowledged (or one block per 100 ms when paced), and the start command
// once every block was acknowledged.  The block acknowledgement is the only
// flow control the boot loader has; nothing is sent past a block that went
// unacknowledged.  Over UDP the announcement and each block may be resent
// (`resend`), by the rule of boot_loader_resend.h.
#pragma once

#include <cstdint>
#include <functional>

#include "protocol/boot/boot_loader.h"
#include "protocol/boot/firmware_image.h"

namespace ostrix {

// Period of a paced transfer: one block per tick, as the wizard sends them.
constexpr unsigned kPacedBlockMs = 100;

struct TransferProgress {
  int32_t blocksDone = 0;  // blocks acknowledged so far
  int32_t blockCount = 0;  // blocks of the image
  int32_t bytesDone = 0;   // image bytes acknowledged (never past the length)
  int32_t length = 0;      // the image length
};

struct TransferOptions {
  // One block per kPacedBlockMs (the first at once), and the start command
  // one period after the last block.
  bool paced = false;
  // Called once before the first block (0 done) and after every
  // acknowledged block.
  std::function<void(const TransferProgress&)> progress;
  // Asked before the announcement and before every block (and every few
  // milliseconds while a paced transfer waits); true stops there, once the
  // block being sent is acknowledged or not.  After the last block it only
  // shortens the pause before the start command.
  std::function<bool()> stopRequested;
  // Over UDP, resend an unacknowledged announcement or block (at most
  // kBootMaxResends times, waits bounded by the link's reply time) instead
  // of giving up at once.  TCP, which cannot lose an acknowledgement, keeps
  // one try.
  bool resend = false;
};

enum class TransferResult {
  Done,            // every block acknowledged and the start command sent
  StartFailed,     // every block acknowledged; the start command's TCP send failed
  NotUploadable,   // the link found no boot loader of version 3 to 5; nothing sent
  EmptyImage,      // no image bytes; nothing sent
  AnnounceFailed,  // the length announcement got no acknowledgement
  BlockFailed,     // a block got no acknowledgement; nothing was sent after it
  Stopped,         // stopRequested said so; the box may hold part of the image
};

struct TransferOutcome {
  TransferResult result = TransferResult::EmptyImage;
  int32_t blocksDone = 0;     // blocks acknowledged
  int32_t failedOffset = -1;  // offset of the unacknowledged block (BlockFailed)
  int resends = 0;            // copies sent again (announcement and blocks)
};

// Runs the transfer of `image` (its length and blocks) over `link`, which
// discovery has already set up.  The link's transfer socket is closed on
// every return.
TransferOutcome RunFirmwareTransfer(BootLoaderLink& link, const FirmwareImage& image,
                                    const TransferOptions& options = {});

// True for the two results after which every block is in the box.
inline bool AllBlocksAcknowledged(TransferResult r) {
  return r == TransferResult::Done || r == TransferResult::StartFailed;
}

}  // namespace ostrix
