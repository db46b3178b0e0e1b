// A full 131072-byte image (512 blocks) to the emulated boot loader on
// loopback, each block sent as soon as the previous one is acknowledged,
// over TCP and over UDP.  The wizard sends one block per 100 ms tick: 51.2 s
// for the same image.  Counters: wall time in ms and its ratio to 51.2 s.
// The 500 ms pause after the start command is left out, as it is from the
// 51.2 s.
#include <algorithm>
#include <chrono>
#include <memory>

#include <benchmark/benchmark.h>

#include "protocol/boot/boot_loader.h"
#include "protocol/boot/firmware_image.h"
#include "protocol/boot/firmware_transfer.h"
#include "sim/box_emulator.h"

namespace {

using namespace ostrix;

constexpr uint32_t kBootAddress = 0x7F001002;  // 127.0.16.2
constexpr uint16_t kTcpPort = 61166;
// The link binds local UDP port 61166, so the boot loader's UDP socket
// takes another one.
constexpr uint16_t kUdpPort = 61172;
constexpr double kWizardMs = 512 * 100.0;

void Flash(benchmark::State& state) {
  const bool udp = state.range(0) != 0;
  sim::Emulator emulator;
  sim::BootLoaderConfig config;
  config.address = kBootAddress;
  config.port = udp ? kUdpPort : kTcpPort;
  config.udp = udp;
  config.tcp = !udp;
  if (!emulator.AddBootLoader(config) || !emulator.Start()) {
    state.SkipWithError("the boot loader could not be served");
    return;
  }
  BootLoaderLink link(kBootAddress, config.port);
  link.SetTiming(kBootReplyCount, 0);
  BootLoaderInfo info;
  if (link.BootDiscover(info) != BootDiscoverResult::Found || link.ViaUdp() != udp) {
    state.SkipWithError("boot loader not found over the wanted transport");
    return;
  }
  auto image = std::make_unique<FirmwareImage>();
  for (int32_t i = 0; i < kFirmwareCapacity; ++i) image->bytes[i] = static_cast<uint8_t>(i * 7 + 1);
  image->length = kFirmwareCapacity;

  double totalMs = 0;
  for (auto _ : state) {
    emulator.ClearRequests();
    const auto start = std::chrono::steady_clock::now();
    const TransferOutcome outcome = RunFirmwareTransfer(link, *image);
    const auto end = std::chrono::steady_clock::now();
    totalMs += std::chrono::duration<double, std::milli>(end - start).count();
    if (outcome.result != TransferResult::Done) state.SkipWithError("transfer not done");
  }
  const auto received = emulator.BootLoader().Image();
  if (received.size() != static_cast<size_t>(kFirmwareCapacity) ||
      !std::equal(received.begin(), received.end(), image->bytes))
    state.SkipWithError("the boot loader holds another image");
  const double wallMs = totalMs / static_cast<double>(state.iterations());
  state.counters["wall_ms"] = wallMs;
  state.counters["ratio_to_51_2s"] = wallMs / kWizardMs;
  state.counters["times_faster"] = kWizardMs / wallMs;
}

}  // namespace

BENCHMARK(Flash)
    ->ArgName("udp")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(10)
    ->Repetitions(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
