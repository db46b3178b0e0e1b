// The box table of a large site: 1,000 rows of mixed types, names, states
// and firmware, sorted by each column (the slowest of them shown apart) and
// filtered as the user types.  Each measured step is what one click on a
// header or one key in the filter box costs the window's model.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "protocol/inventory/inventory_table.h"

namespace {

using namespace ostrix;

constexpr int kRows = 1000;

std::vector<InventoryRow> Venue() {
  const int types[] = {1, 3, 5, 6, 13, 19, 20, 23};
  std::vector<InventoryRow> rows(kRows);
  for (int i = 0; i < kRows; ++i) {
    InventoryRow& row = rows[i];
    row.status = static_cast<BoxStatus>(i % 3);
    row.inTree = i % 4 != 0;
    char mac[18];
    std::snprintf(mac, sizeof mac, "00.50.C2.%02X.%02X.%02X", (i * 37) & 0xFF, i >> 8, i & 0xFF);
    row.box.mac = mac;
    row.box.address = 0x0A000000u + static_cast<uint32_t>((i * 7919) % 65000);
    row.box.appType = types[i % 8];
    row.box.name = i % 2 ? "Truss " + std::to_string(i % 40) + " dimmer " + std::to_string(i) : "";
    row.box.firmware = std::to_string(1 + i % 12) + "." + std::to_string(i % 17);
    row.box.interfaceName = i % 5 ? "" : "eth1";
    row.box.lastSeen = 1797195792 - i * 61;
  }
  return rows;
}

void BM_SortByColumn(benchmark::State& state) {
  InventoryTable table;
  table.SetRows(Venue());
  const auto column = static_cast<InventoryColumn>(state.range(0));
  for (auto _ : state) {
    table.SortBy(column);  // each turn reverses the order: a full sort each time
    benchmark::DoNotOptimize(table.Shown().data());
  }
  state.SetLabel(InventoryColumnTitle(column));
}
BENCHMARK(BM_SortByColumn)->DenseRange(0, kVenueColumnCount - 1)->Unit(benchmark::kMillisecond);

// Typing "truss 1" one key at a time, the table sorted by name.
void BM_FilterAsTyped(benchmark::State& state) {
  InventoryTable table;
  table.SetRows(Venue());
  table.SortBy(InventoryColumn::kName);
  const std::string typed = "truss 1";
  for (auto _ : state) {
    for (size_t n = 1; n <= typed.size(); ++n) table.SetFilter(typed.substr(0, n));
    benchmark::DoNotOptimize(table.Shown().data());
  }
  state.counters["keys"] = static_cast<double>(typed.size());
}
BENCHMARK(BM_FilterAsTyped)->Unit(benchmark::kMillisecond);

// The rows replaced (a watch round changed some states), as the window does.
void BM_SetRows(benchmark::State& state) {
  InventoryTable table;
  const std::vector<InventoryRow> rows = Venue();
  table.SortBy(InventoryColumn::kType);
  for (auto _ : state) table.SetRows(rows);
}
BENCHMARK(BM_SetRows)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
