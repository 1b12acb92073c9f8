// Samples per second on one processor (items_per_second, per CPU second) of
// the noise paths: fPerlinNoise2D, a 16-octave fractal sum over it, each one
// sample per call, as a batch of 16 samples (the evaluators' batch) and as a
// row of 1920 samples (a full-screen row in one call), and the table sine.
//
// The value noise and the 3D noises over rows follow (the 3D ones one
// sample at a time, as members call them).
//
// Configured with -DKV_NOISE_ANCHOR=/path/FastNoiseLite.h, it also measures
// that scalar single-header library's counterparts (BM_anchor_...): its
// Perlin and value noises, plain (frequency 1) and as 16-octave FBm, at the
// same coordinates: the anchor the noises' speed is measured against.
// KV_NOISE_LANES=avx2 or plain runs the noises in narrower lanes
// (noise/lane_choice.h); bench/noise_rounds.sh runs interleaved rounds.
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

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

// A noise's row form over rows of 1920 samples, y moving on every row.
void noiseRows(benchmark::State& state,
               void (*batch)(const KVtables*, const double*, const double*, double*, int))
{
  auto t = benchTables();
  auto row = std::make_unique<Row>(0.0173);
  double y = -3.3;
  for (auto _ : state) {
    row->at(y);
    batch(t.get(), row->x, row->y, row->out, kRow);
    benchmark::DoNotOptimize(row->out);
    y += 0.0137;
  }
  state.SetItemsProcessed(state.iterations() * kRow);
}

void BM_fPerlinNoise2D_row(benchmark::State& state)
{
  noiseRows(state, fPerlinNoise2D_batch);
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

// The 16-octave fractal over a basis, over rows of 1920 samples.
void fractalRows(benchmark::State& state, NoiseBasisProc2D basis)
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
    fractal2D_batch(&fi, basis, row->x, row->y, row->out, kRow, 1.0, 1e7, 1.0, 0.3, 0.5);
    benchmark::DoNotOptimize(row->out);
    y += 0.0011;
  }
  state.SetItemsProcessed(state.iterations() * kRow);
}

void BM_fractal2D_16octaves_row(benchmark::State& state)
{
  fractalRows(state, fPerlinNoise2D);
}
BENCHMARK(BM_fractal2D_16octaves_row);

// The value noise and its 16-octave fractal over a row, as the Perlin rows.
void BM_frandom2D_row(benchmark::State& state)
{
  noiseRows(state, frandom2D_batch);
}
BENCHMARK(BM_frandom2D_row);

void BM_fractal2D_random_16octaves_row(benchmark::State& state)
{
  fractalRows(state, frandom2D);
}
BENCHMARK(BM_fractal2D_random_16octaves_row);

// The 3D noises, which members call one sample at a time, over a row at a
// fixed z, and the 16-octave fractal over the 3D Perlin noise.
template <class Sample>
void row3D(benchmark::State& state, double step, double y0, double dy, Sample sample)
{
  auto row = std::make_unique<Row>(step);
  double y = y0;
  for (auto _ : state) {
    for (int i = 0; i < kRow; i++)
      row->out[i] = sample(row->x[i], y, 0.37);
    benchmark::DoNotOptimize(row->out);
    y += dy;
  }
  state.SetItemsProcessed(state.iterations() * kRow);
}

void BM_fPerlinNoise3D_row(benchmark::State& state)
{
  auto t = benchTables();
  row3D(state, 0.0173, -3.3, 0.0137,
        [&](double x, double y, double z) { return fPerlinNoise3D(t.get(), x, y, z); });
}
BENCHMARK(BM_fPerlinNoise3D_row);

void BM_frandom3D_row(benchmark::State& state)
{
  auto t = benchTables();
  row3D(state, 0.0173, -3.3, 0.0137,
        [&](double x, double y, double z) { return frandom3D(t.get(), x, y, z); });
}
BENCHMARK(BM_frandom3D_row);

void BM_fractal3D_16octaves_row(benchmark::State& state)
{
  auto t = benchTables();
  fractalsinfos fi;
  Kovrelin_DefaultFractGlobals(&fi);
  fi.octaves = 16;
  fi.tables = t.get();
  row3D(state, 0.00173, 0.25, 0.0011, [&](double x, double y, double z) {
    return fractal3D_procptr(&fi, fPerlinNoise3D, x, y, z, 1.0, 1e7, 1.0, 0.3, 0.5);
  });
}
BENCHMARK(BM_fractal3D_16octaves_row);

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

#ifdef KV_NOISE_ANCHOR_HEADER
#include KV_NOISE_ANCHOR_HEADER

namespace {

// The anchor's counterpart of each benchmark above, BM_anchor_NAME for
// BM_NAME: its Perlin (or value) noise, plain or as FBm of 16 octaves, at
// frequency 1, over the same coordinates (as floats, its usual input). Each
// form is a template of its own, so that the compiler knows the settings
// and may fold the library's choice of noise and fractal away: the anchor
// at its fastest.
template <FastNoiseLite::NoiseType type, bool fractal>
FastNoiseLite anchorNoise()
{
  FastNoiseLite n;
  n.SetNoiseType(type);
  n.SetFrequency(1.0f);
  if (fractal) {
    n.SetFractalType(FastNoiseLite::FractalType_FBm);
    n.SetFractalOctaves(16);
  }
  return n;
}

// The anchor over a row of n samples at x[i] = i * step + x0, y moving on
// every row (z fixed in 3D), as the benchmarks above move theirs.
template <FastNoiseLite::NoiseType type, bool fractal, bool threeD>
void anchorRows(benchmark::State& state, int n, float step, float x0, float y0, float dy)
{
  const FastNoiseLite noise = anchorNoise<type, fractal>();
  std::vector<float> x(n), out(n);
  for (int i = 0; i < n; i++)
    x[i] = float(i) * step + x0;
  float y = y0;
  for (auto _ : state) {
    for (int i = 0; i < n; i++)
      out[i] = threeD ? noise.GetNoise(x[i], y, 0.37f) : noise.GetNoise(x[i], y);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
    y += dy;
  }
  state.SetItemsProcessed(state.iterations() * n);
}

constexpr auto kPerlin = FastNoiseLite::NoiseType_Perlin;
constexpr auto kValue = FastNoiseLite::NoiseType_Value;

void BM_anchor_fPerlinNoise2D_batch(benchmark::State& state)
{
  anchorRows<kPerlin, false, false>(state, kBatch, 0.173f, -1.1f, -3.3f, 0.0137f);
}
BENCHMARK(BM_anchor_fPerlinNoise2D_batch);

void BM_anchor_fPerlinNoise2D_row(benchmark::State& state)
{
  anchorRows<kPerlin, false, false>(state, kRow, 0.0173f, -1.1f, -3.3f, 0.0137f);
}
BENCHMARK(BM_anchor_fPerlinNoise2D_row);

void BM_anchor_fractal2D_16octaves_batch(benchmark::State& state)
{
  anchorRows<kPerlin, true, false>(state, kBatch, 0.0173f, 0.0f, 0.25f, 0.0011f);
}
BENCHMARK(BM_anchor_fractal2D_16octaves_batch);

void BM_anchor_fractal2D_16octaves_row(benchmark::State& state)
{
  anchorRows<kPerlin, true, false>(state, kRow, 0.00173f, -1.1f, 0.25f, 0.0011f);
}
BENCHMARK(BM_anchor_fractal2D_16octaves_row);

void BM_anchor_frandom2D_row(benchmark::State& state)
{
  anchorRows<kValue, false, false>(state, kRow, 0.0173f, -1.1f, -3.3f, 0.0137f);
}
BENCHMARK(BM_anchor_frandom2D_row);

void BM_anchor_fractal2D_random_16octaves_row(benchmark::State& state)
{
  anchorRows<kValue, true, false>(state, kRow, 0.00173f, -1.1f, 0.25f, 0.0011f);
}
BENCHMARK(BM_anchor_fractal2D_random_16octaves_row);

void BM_anchor_fPerlinNoise3D_row(benchmark::State& state)
{
  anchorRows<kPerlin, false, true>(state, kRow, 0.0173f, -1.1f, -3.3f, 0.0137f);
}
BENCHMARK(BM_anchor_fPerlinNoise3D_row);

void BM_anchor_frandom3D_row(benchmark::State& state)
{
  anchorRows<kValue, false, true>(state, kRow, 0.0173f, -1.1f, -3.3f, 0.0137f);
}
BENCHMARK(BM_anchor_frandom3D_row);

void BM_anchor_fractal3D_16octaves_row(benchmark::State& state)
{
  anchorRows<kPerlin, true, true>(state, kRow, 0.00173f, -1.1f, 0.25f, 0.0011f);
}
BENCHMARK(BM_anchor_fractal3D_16octaves_row);

}  // namespace

#endif
