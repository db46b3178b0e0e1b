#include "protocol/boot_loader_resend.h"

#include <algorithm>
#include <cmath>

namespace ostrix {

ResendTimer::ResendTimer(double replyTimeMs, int maxResends)
    : replyTimeMs_(std::max(replyTimeMs, kBootResendFloorMs)),
      maxResends_(std::max(maxResends, 0)) {}

double ResendTimer::WaitMs(int resend) const {
  double wait = replyTimeMs_;
  if (samples_ > 0) {
    wait = smoothedMs_ + 4.0 * variationMs_;
    for (int i = 0; i < resend && wait < replyTimeMs_; ++i) wait *= 2.0;
  }
  return std::clamp(wait, kBootResendFloorMs, replyTimeMs_);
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
