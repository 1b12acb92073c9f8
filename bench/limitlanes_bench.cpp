// Samples per second on one processor (items_per_second, per CPU second) of
// the Apollonian Tile's limit passes over a view of its gasket, in batches of
// a component's size: BM_ApollonianRows through GenericDiskLimitRow in
// each lane form the processor runs (argument: 4 or 8 lanes),
// BM_ApollonianSamples sample by sample through GenericDiskLimit.
#include <algorithm>
#include <benchmark/benchmark.h>
#include <iterator>
#include <vector>

#include "components/f25/f25_limitlanes.h"

namespace {

constexpr int kColumns = 480, kRows = 270;
constexpr double kHalfHeight = 2.2;

struct Gasket
{
  CILabData lab{};
  dvector3d circles[3];
  cpalette palette{};
  std::vector<double> x, y;
};

// The Tile's set as its member prepares it, and the samples of a 16:9 view
// of half height kHalfHeight about the origin, row by row.
Gasket gasket()
{
  Gasket g;
  g.lab.iterations = 48;
  const dvector3d limits[] = {{0, 0, 1}, {-2, 0, 1}, {2, 0, 1}, {0, 2, 1}, {0, -2, 1}};
  std::copy(std::begin(limits), std::end(limits), g.lab.limit);
  g.lab.limitCount = 5;
  SquareCircleRadius(g.lab.limitCount, g.lab.limit);
  g.circles[0] = F25_lineRecord(2, 0, 2);
  g.circles[1] = F25_lineRecord(5, 0, 2);
  g.circles[2] = F25_lineRecord(7, 0, 0);
  g.lab.circleCount = 3;
  g.lab.period = 8;
  g.palette.count = 2;
  g.palette.colors[0] = {255, 255, 0, 0};
  g.palette.colors[1] = {255, 0, 0, 255};
  const double step = 2 * kHalfHeight / kRows;
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kColumns; ++c) {
      g.x.push_back((c - kColumns / 2) * step);
      g.y.push_back((r - kRows / 2) * step);
    }
  return g;
}

void BM_ApollonianRows(benchmark::State& state)
{
  const KVlanes lanes = state.range(0) == 8 ? KVlanes::eight : KVlanes::four;
  if (KV_lanesUpTo(lanes) != lanes) {
    state.SkipWithError("the processor does not run this lane form");
    return;
  }
  const Gasket g = gasket();
  const int n = int(g.x.size());
  std::vector<F25journey> out(kBatchCapacity);
  for (auto _ : state)
    for (int i = 0; i < n; i += kBatchCapacity) {
      const int count = std::min(kBatchCapacity, n - i);
      GenericDiskLimitRow(g.lab, g.circles, g.palette, &g.x[i], &g.y[i], out.data(), count, lanes);
      benchmark::DoNotOptimize(out.data());
    }
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_ApollonianSamples(benchmark::State& state)
{
  const Gasket g = gasket();
  const int n = int(g.x.size());
  for (auto _ : state)
    for (int i = 0; i < n; ++i) {
      F25journey j = GenericDiskLimit(g.lab, g.circles, g.palette, g.x[i], g.y[i]);
      benchmark::DoNotOptimize(j);
    }
  state.SetItemsProcessed(state.iterations() * n);
}

}  // namespace

BENCHMARK(BM_ApollonianRows)->Arg(4)->Arg(8);
BENCHMARK(BM_ApollonianSamples);
