// What identifying one address costs: a box that answers over TCP, and an
// address where nobody answers (connect steps, then the UDP wait).
#include <benchmark/benchmark.h>

#include "protocol/commands/box_table.h"
#include "sim/box_emulator.h"

namespace {

constexpr uint32_t kPresent = 0x7F0000E0;  // 127.0.0.224
constexpr uint32_t kAbsent = 0x7F0000E1;

void IdentifyPresentTcpBox(benchmark::State& state) {
  ostrix::sim::Emulator emulator;
  emulator.AddBox(ostrix::sim::MakeBox(kPresent, 1));
  emulator.Start();
  for (auto _ : state) {
    ostrix::BoxRecord record;
    ostrix::IdentifyBox(record, kPresent, static_cast<unsigned>(state.range(0)));
    if (record.answered != 1) state.SkipWithError("box not found");
  }
}

void IdentifyAbsentAddress(benchmark::State& state) {
  for (auto _ : state) {
    ostrix::BoxRecord record;
    ostrix::IdentifyBox(record, kAbsent, static_cast<unsigned>(state.range(0)));
  }
}

}  // namespace

BENCHMARK(IdentifyPresentTcpBox)
    ->Arg(250)
    ->Arg(500)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(IdentifyAbsentAddress)
    ->Arg(250)
    ->Arg(500)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK_MAIN();
