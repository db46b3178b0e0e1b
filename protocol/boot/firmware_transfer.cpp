#include "protocol/boot/firmware_transfer.h"

#include <algorithm>
#include <chrono>
#include <optional>

#include "protocol/net/transport.h"

namespace ostrix {

namespace {

using Clock = std::chrono::steady_clock;

bool StopAsked(const TransferOptions& options) {
  return options.stopRequested && options.stopRequested();
}

// Waits until `when`, asking about a stop every few milliseconds; false
// when a stop was asked.
bool WaitUntil(Clock::time_point when, const TransferOptions& options) {
  for (;;) {
    if (StopAsked(options)) return false;
    const Clock::time_point now = Clock::now();
    if (now >= when) return true;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(when - now).count();
    SleepMs(static_cast<unsigned>(std::min<long long>(left, 10)));
  }
}

}  // namespace

TransferOutcome RunFirmwareTransfer(BootLoaderLink& link, const FirmwareImage& image,
                                    const TransferOptions& options) {
  TransferOutcome outcome;
  TransferProgress progress;
  progress.length = image.length;
  progress.blockCount = image.BlockCount();
  std::optional<ResendTimer> timer;
  if (options.resend) timer.emplace(link.ReplyTimeMs());
  ResendTimer* resend = timer ? &*timer : nullptr;
  auto finish = [&](TransferResult result) {
    outcome.resends = link.Resends();
    link.CloseTransfer();
    outcome.result = result;
    return outcome;
  };

  if (!link.CanUpload()) return finish(TransferResult::NotUploadable);
  if (image.length <= 0 || image.length > kFirmwareCapacity)
    return finish(TransferResult::EmptyImage);
  if (StopAsked(options)) return finish(TransferResult::Stopped);
  if (!link.BootAnnounceLength(image.length, resend)) return finish(TransferResult::AnnounceFailed);
  if (options.progress) options.progress(progress);

  const auto period = std::chrono::milliseconds(kPacedBlockMs);
  const Clock::time_point first = Clock::now();
  for (int32_t block = 0; block < progress.blockCount; ++block) {
    const bool go =
        options.paced ? WaitUntil(first + block * period, options) : !StopAsked(options);
    if (!go) return finish(TransferResult::Stopped);
    const int32_t offset = block * kFirmwareBlockSize;
    // A failed block has closed the link; nothing more goes to the box.
    if (!link.BootWriteBlock(offset, image.BlockAt(offset), resend)) {
      outcome.failedOffset = offset;
      return finish(TransferResult::BlockFailed);
    }
    outcome.blocksDone = progress.blocksDone = block + 1;
    progress.bytesDone = std::min(image.length, progress.blocksDone * kFirmwareBlockSize);
    if (options.progress) options.progress(progress);
  }

  // Every block is in: a stop asked now only cuts the last pause short, and
  // the new firmware is started rather than left waiting in the box.
  if (options.paced) WaitUntil(first + progress.blockCount * period, options);
  return finish(link.BootStartFirmware() ? TransferResult::Done : TransferResult::StartFailed);
}

}  // namespace ostrix
