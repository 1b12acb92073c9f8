// Samples per second on one processor (items_per_second, per CPU second) of
// the fractured-rocks driver of the Strata Rocks B theme, over rows of
// sixteen samples as the theme filter's batches request them: a gentle
// altitude and the pixel spacing of a wide view; in four lanes (argument 4)
// or eight (8).
#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>
#include <vector>

#include "components/f44/rocklanes.h"
#include "noise/drivers.h"
#include "noise/tables.h"

namespace {

constexpr int kRow = 1920;
constexpr int kBatch = 16;

void BM_FracturedRocksDRow(benchmark::State& state)
{
  auto t = std::make_unique<KVtables>();
  SetRndTempTables(t.get(), 1234);
  fractalsinfos fi;
  Kovrelin_DefaultFractGlobals(&fi);
  fi.tables = t.get();
  const KVlanes lanes = state.range(0) == 8 ? KVlanes::eight : KVlanes::four;
  std::vector<double> x(kRow), y(kRow), z(kRow), value(kRow), second(kRow);
  for (int i = 0; i < kRow; ++i) {
    x[i] = -64.0 + i * (128.0 / kRow);
    y[i] = 21.5;
    z[i] = 3.0 + 2.0 * std::sin(x[i] * 0.07);
  }
  for (auto _ : state) {
    for (int i = 0; i < kRow; i += kBatch)
      fracturedRocksDRow(&fi, &x[i], &y[i], &z[i], 1.6, 0.02, 2.80969, 0.5, &value[i], &second[i],
                         kBatch, lanes);
    benchmark::DoNotOptimize(value.data());
  }
  state.SetItemsProcessed(state.iterations() * kRow);
}
BENCHMARK(BM_FracturedRocksDRow)->Arg(4)->Arg(8);

}  // namespace
