/*
 * Runs one watch round of discovery at a time on a worker thread and posts its result to the
 * window's thread through post_. A generation counter drops the result of a round that was stopped
 * in the meantime.
 */
#include "app/box_watcher.h"

#include "protocol/commands/discovery.h"
#include "protocol/net/busy_boxes.h"

namespace ostrix {

namespace {

// Identifies the boxes not busy with a loop over boxes (busy_boxes.h); those
// that are go to `held`, not asked.
DiscoveryResult AskBoxes(const std::vector<uint32_t>& addresses, const DiscoveryOptions& options,
                         const std::atomic<bool>& cancel, std::vector<uint32_t>& held) {
  // Addresses busy with another loop are only recorded in held. The callback passes each reported
  // record's probed address to hold.Release.
  WatchHold hold(addresses);
  held.insert(held.end(), hold.Busy().begin(), hold.Busy().end());
  return DiscoverAddresses(
      hold.Asked(), options, [&hold](const BoxRecord& r) { hold.Release(r.probedAddress); },
      &cancel);
}

}  // namespace

bool BoxWatcher::StartRound(std::vector<uint32_t> tcp, std::vector<uint32_t> udp,
                            unsigned replyTime, std::function<void(WatchRoundResult)> done) {
  if (running_) return false;
  // running_ turns false when the posted result runs, but the old thread may still be exiting, so
  // it is joined before the thread object is reused.
  if (thread_.joinable()) thread_.join();  // the last round's, already ended
  cancel_.store(false);
  running_ = true;
  const unsigned generation = ++generation_;
  thread_ = std::thread([this, tcp = std::move(tcp), udp = std::move(udp), replyTime, generation,
                         done = std::move(done)] {
    DiscoveryOptions options;
    options.replyTime = replyTime;
    options.askMasterInfo = false;  // the identity is enough to know it answers
    options.askAppInfo = false;
    options.useUdp = false;
    WatchRoundResult round;
    DiscoveryResult result = AskBoxes(tcp, options, cancel_, round.held);
    // The UDP pass runs only when there are UDP addresses and the TCP pass was not cancelled; its
    // boxes are appended to the TCP ones.
    if (!udp.empty() && !cancel_.load()) {
      options.useUdp = true;
      DiscoveryResult overUdp = AskBoxes(udp, options, cancel_, round.held);
      result.boxes.insert(result.boxes.end(), overUdp.boxes.begin(), overUdp.boxes.end());
      result.cancelled = result.cancelled || overUdp.cancelled;
    }
    round.answered = std::move(result.boxes);
    round.cancelled = result.cancelled;
    post_([this, generation, done, round = std::move(round)]() mutable {
      // Stop increments generation_, so a result posted by a stopped round no longer matches and
      // is dropped.
      if (generation != generation_) return;  // stopped meanwhile
      running_ = false;
      done(std::move(round));
    });
  });
  return true;
}

void BoxWatcher::Stop() {
  cancel_.store(true);
  if (thread_.joinable()) thread_.join();
  ++generation_;
  running_ = false;
}

}  // namespace ostrix
