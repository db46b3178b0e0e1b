#include "protocol/boot/boot_loader_resend.h"

#include <algorithm>
#include <cmath>

namespace ostrix {

ResendTimer::ResendTimer(double replyTimeMs, int maxResends)
    : replyTimeMs_(std::max(replyTimeMs, kBootResendFloorMs)),
      maxResends_(std::max(maxResends, 0)) {}

// The doubling starts from the floor: on a fast link every wait would
// otherwise sit at the floor, and six copies would be given up within six
// floors, long before the reply time, at the first stall of a busy box or a
// loaded machine.  The last copy gets the whole reply time, so a request is
// given up only after one reply time without an answer.
double ResendTimer::WaitMs(int resend) const {
  if (samples_ == 0 || resend >= maxResends_) return replyTimeMs_;
  double wait = std::max(smoothedMs_ + 4.0 * variationMs_, kBootResendFloorMs);
  for (int i = 0; i < resend && wait < replyTimeMs_; ++i) wait *= 2.0;
  return std::min(wait, replyTimeMs_);
}

// The smoothing of TCP's retransmission timer: gains 1/8 for the mean and
// 1/4 for the variation; the first sample sets the mean and half of it the
// variation.
void ResendTimer::Sample(double roundTripMs) {
  if (!(roundTripMs >= 0.0)) return;  // also refuses NaN
  if (samples_++ == 0) {
    smoothedMs_ = roundTripMs;
    variationMs_ = roundTripMs / 2.0;
    return;
  }
  variationMs_ = 0.75 * variationMs_ + 0.25 * std::fabs(smoothedMs_ - roundTripMs);
  smoothedMs_ = 0.875 * smoothedMs_ + 0.125 * roundTripMs;
}

}  // namespace ostrix
