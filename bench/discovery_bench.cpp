// Discovering a whole /24 on loopback: 20 boxes of mixed types (two of them
// reached over UDP only) among 234 silent addresses that accept a TCP
// connection and never answer, the costliest kind of empty address on
// loopback.  The concurrent engine against the one-by-one identify of the
// scan thread.  Counters: wall time in ms, wall time / reply time, and the
// processor time of the calling thread (the engine) and of the whole
// process (engine and emulator) per wall time.
#include <sys/resource.h>

#include <chrono>
#include <ctime>
#include <vector>

#include <benchmark/benchmark.h>

#include "protocol/commands/box_table.h"
#include "protocol/commands/discovery.h"
#include "protocol/wire/bytes.h"
#include "sim/box_emulator.h"

namespace {

using namespace ostrix;

constexpr uint32_t kFirst = 0x7F000D01;  // 127.0.13.1
constexpr uint32_t kLast = 0x7F000DFE;   // 127.0.13.254
constexpr size_t kBoxes = 20;

double Seconds(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The emulator holds about 530 sockets and one per open connection; the
// engine up to 254 more.  Some systems start with a soft limit of 1024.
void RaiseDescriptorLimit() {
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) != 0) return;
  const rlim_t want = 4096;
  if (files.rlim_cur == RLIM_INFINITY || files.rlim_cur >= want) return;
  files.rlim_cur = files.rlim_max == RLIM_INFINITY ? want : std::min(want, files.rlim_max);
  setrlimit(RLIMIT_NOFILE, &files);
}

sim::Emulator& Subnet() {
  static sim::Emulator* emulator = [] {
    RaiseDescriptorLimit();
    static const uint8_t kTypes[kBoxes] = {1,  2,  3,  4,  5,  6,  7,  8,  9, 10,
                                           15, 17, 18, 19, 20, 21, 22, 23, 1, 4};
    auto* e = new sim::Emulator;
    size_t box = 0;
    for (uint32_t a = kFirst; a <= kLast; ++a) {
      if ((a - kFirst) % 12 == 0 && box < kBoxes) {
        sim::BoxState b = sim::MakeBox(a, kTypes[box]);
        b.tcp = box < kBoxes - 2;  // the last two over UDP only
        e->AddBox(b);
        ++box;
      } else {
        e->AddBox(sim::SilentBox(a));
      }
    }
    e->Start();
    return e;
  }();
  return *emulator;
}

struct Clocks {
  double wall = 0, thread = 0, process = 0;
  static Clocks Now() {
    return {Seconds(CLOCK_MONOTONIC), Seconds(CLOCK_THREAD_CPUTIME_ID),
            Seconds(CLOCK_PROCESS_CPUTIME_ID)};
  }
};

void Report(benchmark::State& state, const Clocks& total, unsigned replyTime, size_t found) {
  const double runs = static_cast<double>(state.iterations());
  const double wallMs = total.wall * 1000 / runs;
  state.counters["wall_ms"] = wallMs;
  state.counters["x_reply_time"] = wallMs / replyTime;
  state.counters["engine_cpu_per_wall"] = total.thread / total.wall;
  state.counters["process_cpu_per_wall"] = total.process / total.wall;
  state.counters["boxes"] = static_cast<double>(found);
}

void ConcurrentDiscovery(benchmark::State& state) {
  sim::Emulator& emulator = Subnet();
  const unsigned replyTime = static_cast<unsigned>(state.range(0));
  Clocks total;
  size_t found = 0;
  for (auto _ : state) {
    emulator.ClearRequests();
    DiscoveryOptions options;
    options.replyTime = replyTime;
    const Clocks start = Clocks::Now();
    DiscoveryResult result = DiscoverBoxes(kFirst, kLast, options);
    const Clocks end = Clocks::Now();
    total.wall += end.wall - start.wall;
    total.thread += end.thread - start.thread;
    total.process += end.process - start.process;
    found = result.boxes.size();
    if (found != kBoxes || !result.udpAvailable) state.SkipWithError("not every box found");
  }
  Report(state, total, replyTime, found);
}

void OneByOneIdentify(benchmark::State& state) {
  sim::Emulator& emulator = Subnet();
  const unsigned replyTime = static_cast<unsigned>(state.range(0));
  Clocks total;
  size_t found = 0;
  for (auto _ : state) {
    emulator.ClearRequests();
    const Clocks start = Clocks::Now();
    found = 0;
    for (uint32_t a = kFirst; a <= kLast; ++a) {
      BoxRecord record;
      IdentifyBox(record, a, replyTime);
      found += record.answered;
    }
    const Clocks end = Clocks::Now();
    total.wall += end.wall - start.wall;
    total.thread += end.thread - start.thread;
    total.process += end.process - start.process;
    if (found != kBoxes) state.SkipWithError("not every box found");
  }
  Report(state, total, replyTime, found);
}

// A round of "Watch boxes" (scripts/measure-watch.sh's boxes: 200 of every
// type on 127.0.21.1-200, ten of them over UDP only): every box identified
// again at once, without its application information, TCP then UDP.
// Counters: the engine's processor time per round, user and system.
void WatchRound(benchmark::State& state) {
  static const std::vector<sim::BoxState> boxes = [] {
    RaiseDescriptorLimit();
    std::vector<sim::BoxState> all;
    const std::vector<sim::BoxState> demo = sim::DemoBoxes();
    for (uint32_t i = 0; i < 200; ++i) {
      sim::BoxState box = demo[i % demo.size()];
      box.address = 0x7F001501u + i;  // 127.0.21.1-200
      box.mac[4] = static_cast<uint8_t>(i >> 8);
      box.mac[5] = static_cast<uint8_t>(i);
      all.push_back(box);
    }
    static sim::Emulator emulator;
    for (const sim::BoxState& b : all) emulator.AddBox(b);
    emulator.Start();
    return all;
  }();
  std::vector<uint32_t> tcp, udp;
  for (const sim::BoxState& b : boxes) (b.tcp ? tcp : udp).push_back(b.address);
  double user = 0, system = 0;
  size_t found = 0;
  for (auto _ : state) {
    rusage before{}, after{};
    getrusage(RUSAGE_THREAD, &before);
    DiscoveryOptions options;
    options.replyTime = 250;
    options.askMasterInfo = false;
    options.askAppInfo = state.range(0) != 0;
    options.useUdp = false;
    found = DiscoverAddresses(tcp, options).boxes.size();
    options.useUdp = true;
    found += DiscoverAddresses(udp, options).boxes.size();
    getrusage(RUSAGE_THREAD, &after);
    const auto ms = [](const timeval& a, const timeval& b) {
      return static_cast<double>(b.tv_sec - a.tv_sec) * 1e3 +
             static_cast<double>(b.tv_usec - a.tv_usec) * 1e-3;
    };
    user += ms(before.ru_utime, after.ru_utime);
    system += ms(before.ru_stime, after.ru_stime);
    if (found != boxes.size()) state.SkipWithError("not every box answered");
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["user_ms"] = user / runs;
  state.counters["system_ms"] = system / runs;
  state.counters["boxes"] = static_cast<double>(found);
}

}  // namespace

BENCHMARK(WatchRound)->Arg(1)->Arg(0)->Iterations(20)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ConcurrentDiscovery)
    ->Arg(250)
    ->Arg(500)
    ->Iterations(5)
    ->Repetitions(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(OneByOneIdentify)->Arg(250)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
