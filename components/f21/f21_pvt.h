// What the f21 group files share: the precomputed doubles of the private
// area, the batch's two inputs, and the per-sample loop that passes the
// no-value marker through.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

#include "components/common/banddensity.h"
#include "components/common/inputs.h"
#include "engine/gfunc.h"
#include "engine/world.h"

// The doubles a member's handler precomputes at messages 7 and 8.
struct F21precomputed
{
  double P1;
  double P2;
  double P3;
  double P4;
};

inline F21precomputed& f21_pre(gfunc* g)
{
  return privateArea<F21precomputed>(g);
}

// x and y of the current batch, copied so that the output may be written
// while they are read.
struct F21batch
{
  int n;
  std::array<double, kBatchCapacity> x;
  std::array<double, kBatchCapacity> y;
};

inline F21batch f21_batch(const gfunc* g)
{
  F21batch b;
  b.n = KV_batchLength();
  KV_readInput(g, 0, b.n, b.x.data());
  KV_readInput(g, 1, b.n, b.y.data());
  return b;
}

inline bool f21_masked(double x, double y)
{
  return x >= gINFINITY || y >= gINFINITY;
}

// Input k of g for a loop that reads sample i before it writes out[i]: an
// input that is an array of its own samples is read where it lies when it
// is the output itself or does not overlap it; any other input (a uniform
// source, an unlinked input, a partial overlap) is copied into `copy` first,
// as f21_batch copies it.
inline const double* f21_inputSamples(const gfunc* g, int k, int n, const double* out, double* copy)
{
  const inletinfos& in = g->inlets[k];
  const std::less<const double*> before;
  if (in.data != nullptr && in.channels != 0 &&
      (in.data == out || !before(in.data, out + n) || !before(out, in.data + n)))
    return in.data;
  KV_readInput(g, k, n, copy);
  return copy;
}

// The batch's two inputs for a loop that reads sample i of both before it
// writes out[i], as the blends do, each as f21_inputSamples reads it. The
// blends do little else per sample, so the copies they spare count.
class F21inputs
{
public:
  F21inputs(const gfunc* g, const double* out)
      : n(KV_batchLength()),
        x(f21_inputSamples(g, 0, n, out, xCopy_.data())),
        y(f21_inputSamples(g, 1, n, out, yCopy_.data()))
  {}
  F21inputs(const F21inputs&) = delete;
  F21inputs& operator=(const F21inputs&) = delete;

private:
  std::array<double, kBatchCapacity> xCopy_;
  std::array<double, kBatchCapacity> yCopy_;

public:
  const int n;
  const double* const x;
  const double* const y;
};

// out[i] = value(i) for every sample of batch b; a sample whose x or y is the
// no-value marker gives the marker.
template <class Value>
inline void f21_writeMasked(gfunc* g, const F21batch& b, Value value)
{
  double* out = g->outputs[0];
  for (int i = 0; i < b.n; ++i)
    out[i] = f21_masked(b.x[i], b.y[i]) ? gINFINITY : value(i);
}

// out[i] = f(x[i], y[i]) for every sample of the batch, the marker where a
// sample has none.
template <class F>
inline void f21_eachSample(gfunc* g, F f)
{
  const F21batch b = f21_batch(g);
  f21_writeMasked(g, b, [&](int i) { return f(b.x[i], b.y[i]); });
}

// The part of v above its lattice cell, the cell being trunc(v) for v >= 0
// and trunc(v) - 1 below 0 (so a negative whole number gives 1). Done in
// doubles: no integer conversion is needed.
inline double f21_cellFraction(double v)
{
  const double cell = v >= 0 ? std::trunc(v) : std::trunc(v) - 1.0;
  return v - cell;
}

// S(t) = (3 - 2t) t^2, the smoothstep of the lattice members.
inline double f21_smooth(double t)
{
  return (3 - 2 * t) * t * t;
}

// The document's fractal settings for one batch, reading the document's
// tables. A copy: the drivers write their extra outputs into it.
inline fractalsinfos f21_fractalCopy(const gfunc* g)
{
  fractalsinfos fi = g->doc->fractal;
  fi.tables = &g->doc->tables;
  return fi;
}
