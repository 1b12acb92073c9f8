// Samples per second on one processor (items_per_second, per CPU second) of
// the noise paths: fPerlinNoise2D, a 16-octave fractal sum over it, each one
// sample per call, as a batch of 16 samples (the evaluators' batch) and as a
// row of 1920 samples (a full-screen row in one call), and the table sine.
#include <benchmark/benchmark.h>
#include <memory>

#include "noise/drivers.h"
#include "noise/noises.h"
#include "noise/tables.h"

namespace {

std::unique_ptr<KVtables> benchTables()
{
  auto t = std::make_unique<KVtables>();
  SetRndTempTables(t.get(), 1234);
  return t;
}

// Coordinates of a 16-sample batch along a row, moving on every batch.
constexpr int kBatch = 16;

void BM_fPerlinNoise2D(benchmark::State& state)
{
  auto t = benchTables();
  double y = -3.3;
  for (auto _ : state) {
    double sum = 0.0;
    for (int i = 0; i < kBatch; i++)
      sum += fPerlinNoise2D(t.get(), i * 0.173 - 1.1, y);
    benchmark::DoNotOptimize(sum);
    y += 0.0137;
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_fPerlinNoise2D);

void BM_fPerlinNoise2D_batch(benchmark::State& state)
{
  auto t = benchTables();
  double x[kBatch], y[kBatch], out[kBatch];
  for (int i = 0; i < kBatch; i++)
    x[i] = i * 0.173 - 1.1;
  double row = -3.3;
  for (auto _ : state) {
    for (int i = 0; i < kBatch; i++)
      y[i] = row;
    fPerlinNoise2D_batch(t.get(), x, y, out, kBatch);
    benchmark::DoNotOptimize(out);
    row += 0.0137;
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_fPerlinNoise2D_batch);

// A row of a full-screen render, 1920 samples at one y, in one call.
constexpr int kRow = 1920;

struct Row
{
  double x[kRow], y[kRow], out[kRow];
  explicit Row(double step)
  {
    for (int i = 0; i < kRow; i++)
      x[i] = i * step - 1.1;
  }
  void at(double y0)
  {
    for (int i = 0; i < kRow; i++)
      y[i] = y0;
  }
};

void BM_fPerlinNoise2D_row(benchmark::State& state)
{
  auto t = benchTables();
  auto row = std::make_unique<Row>(0.0173);
  double y = -3.3;
  for (auto _ : state) {
    row->at(y);
    fPerlinNoise2D_batch(t.get(), row->x, row->y, row->out, kRow);
    benchmark::DoNotOptimize(row->out);
    y += 0.0137;
  }
  state.SetItemsProcessed(state.iterations() * kRow);
}
BENCHMARK(BM_fPerlinNoise2D_row);

void BM_fractal2D_16octaves(benchmark::State& state)
{
  auto t = benchTables();
  fractalsinfos fi;
  Kovrelin_DefaultFractGlobals(&fi);
  fi.octaves = 16;
  fi.tables = t.get();
  double y = 0.25;
  for (auto _ : state) {
    double sum = 0.0;
    // fmax far above the 16th octave's frequency: all 16 octaves run.
    for (int i = 0; i < kBatch; i++)
      sum += fractal2D_procptr(&fi, fPerlinNoise2D, i * 0.0173, y, 1.0, 1e7, 1.0, 0.3, 0.5);
    benchmark::DoNotOptimize(sum);
    y += 0.0011;
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_fractal2D_16octaves);

void BM_fractal2D_16octaves_batch(benchmark::State& state)
{
  auto t = benchTables();
  fractalsinfos fi;
  Kovrelin_DefaultFractGlobals(&fi);
  fi.octaves = 16;
  fi.tables = t.get();
  double x[kBatch], y[kBatch], out[kBatch];
  for (int i = 0; i < kBatch; i++)
    x[i] = i * 0.0173;
  double row = 0.25;
  for (auto _ : state) {
    for (int i = 0; i < kBatch; i++)
      y[i] = row;
    fractal2D_batch(&fi, fPerlinNoise2D, x, y, out, kBatch, 1.0, 1e7, 1.0, 0.3, 0.5);
    benchmark::DoNotOptimize(out);
    row += 0.0011;
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_fractal2D_16octaves_batch);

void BM_fractal2D_16octaves_row(benchmark::State& state)
{
  auto t = benchTables();
  fractalsinfos fi;
  Kovrelin_DefaultFractGlobals(&fi);
  fi.octaves = 16;
  fi.tables = t.get();
  auto row = std::make_unique<Row>(0.00173);
  double y = 0.25;
  for (auto _ : state) {
    row->at(y);
    fractal2D_batch(&fi, fPerlinNoise2D, row->x, row->y, row->out, kRow, 1.0, 1e7, 1.0, 0.3, 0.5);
    benchmark::DoNotOptimize(row->out);
    y += 0.0011;
  }
  state.SetItemsProcessed(state.iterations() * kRow);
}
BENCHMARK(BM_fractal2D_16octaves_row);

void BM_TableSin(benchmark::State& state)
{
  double x = -50.0;
  for (auto _ : state) {
    double sum = 0.0;
    for (int i = 0; i < kBatch; i++)
      sum += TableSin(x + i * 0.37);
    benchmark::DoNotOptimize(sum);
    x += 0.001;
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_TableSin);

}  // namespace
