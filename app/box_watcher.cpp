#include "app/box_watcher.h"

#include "protocol/commands/discovery.h"

namespace ostrix {

bool BoxWatcher::StartRound(std::vector<uint32_t> tcp, std::vector<uint32_t> udp,
                            unsigned replyTime,
                            std::function<void(std::vector<BoxRecord>, bool)> done) {
  if (running_) return false;
  if (thread_.joinable()) thread_.join();  // the last round's, already ended
  cancel_.store(false);
  running_ = true;
  const unsigned generation = ++generation_;
  thread_ = std::thread([this, tcp = std::move(tcp), udp = std::move(udp), replyTime, generation,
                         done = std::move(done)] {
    DiscoveryOptions options;
    options.replyTime = replyTime;
    options.askMasterInfo = false;  // the identity is enough to know it answers
    options.useUdp = false;
    DiscoveryResult result = DiscoverAddresses(tcp, options, {}, &cancel_);
    if (!udp.empty() && !cancel_.load()) {
      options.useUdp = true;
      DiscoveryResult overUdp = DiscoverAddresses(udp, options, {}, &cancel_);
      result.boxes.insert(result.boxes.end(), overUdp.boxes.begin(), overUdp.boxes.end());
      result.cancelled = result.cancelled || overUdp.cancelled;
    }
    post_([this, generation, done, boxes = std::move(result.boxes),
           cancelled = result.cancelled]() mutable {
      if (generation != generation_) return;  // stopped meanwhile
      running_ = false;
      done(std::move(boxes), cancelled);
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
