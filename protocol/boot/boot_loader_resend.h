// When a request to the boot loader over UDP is sent again.  A length
// announcement or a block that went unacknowledged is resent, same bytes,
// after a wait derived from the round trips seen so far; docs/
// firmware-transfer.md explains the rule and why a resend cannot make a late
// acknowledgement count for the next block.  Pure arithmetic: the link
// (boot_loader.cpp) measures and waits.
#pragma once

namespace ostrix {

// Resends of one request before the transfer gives up.
constexpr int kBootMaxResends = 5;
// The shortest wait before a resend, in ms.
constexpr double kBootResendFloorMs = 20.0;

class ResendTimer {
 public:
  // `replyTimeMs` is the longest a reply may take and still count: the
  // longest wait before a resend, and how long a duplicate acknowledgement
  // is waited out.
  explicit ResendTimer(double replyTimeMs, int maxResends = kBootMaxResends);

  // The wait after the copy sent as resend `resend` (0: the first send):
  // the smoothed round trip plus four times its variation, raised to
  // kBootResendFloorMs, then doubled for each resend of the same request,
  // never over the reply time.  The reply time itself before any round trip
  // was measured, and after the last copy.
  double WaitMs(int resend) const;
  // A round trip of a request acknowledged at its first send.  A request
  // that was resent gives no sample: its acknowledgement may answer any of
  // its copies.
  void Sample(double roundTripMs);

  double ReplyTimeMs() const { return replyTimeMs_; }
  int MaxResends() const { return maxResends_; }
  bool HasSample() const { return samples_ > 0; }

 private:
  double replyTimeMs_;
  int maxResends_;
  int samples_ = 0;
  double smoothedMs_ = 0;
  double variationMs_ = 0;
};

}  // namespace ostrix
