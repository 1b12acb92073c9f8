#include "components/f21/f21_noises.h"

#include <algorithm>
#include <array>
#include <numbers>
#include <tuple>
#include <utility>

#include "components/f21/f21_pvt.h"
#include "noise/cellular.h"
#include "noise/drivers.h"
#include "noise/noises.h"
#include "noise/spots.h"

namespace {

constexpr double kPi = std::numbers::pi;

// Random noise: the value that the noise fades to where its detail is finer
// than the pixels (the two lattices summed, less 255, at their mean).
constexpr double kRandomFlat = 769;

// Random noise: the sum of two value-noise lattices, the second rotated and
// shifted, faded toward the flat value once the frequency passes half the
// pixel density h. The lattices are read over a whole batch at once.
struct RandomLattices
{
  std::array<double, kBatchCapacity> u, w, u2, w2;
};

void randomLatticePoints(const F21batch& in, double b, double c, RandomLattices& l)
{
  for (int i = 0; i < in.n; ++i) {
    const double u = c * in.x[i], w = c * in.y[i];
    l.u[i] = u;
    l.w[i] = w;
    l.u2[i] = 0.95 * u - 72.64 + 0.1 * w + b;
    l.w2[i] = 0.95 * w + b + 0.35 - 0.1 * u;
  }
}

double randomNoise(double first, double second, double c, double h)
{
  const double v = first + second - 255;
  if (!(c > h))
    return v;
  const double f = (c - h) / (c / 2);
  return f >= 1 ? kRandomFlat : v + (kRandomFlat - v) * f;
}

// The batch and its coordinates moved into a noise's space,
// (u[i], w[i]) = place(x[i], y[i]), for the noises that take their samples
// as rows.
struct RowBatch
{
  F21batch in;
  std::array<double, kBatchCapacity> u, w;
};

template <class Place>
RowBatch rowBatch(const gfunc* g, Place place)
{
  RowBatch r{f21_batch(g), {}, {}};
  for (int i = 0; i < r.in.n; ++i)
    std::tie(r.u[i], r.w[i]) = place(r.in.x[i], r.in.y[i]);
  return r;
}

}  // namespace

// ---- Compute functions ----------------------------------------------------

void f21_random(gfunc* g)
{
  const KVtables* t = &g->doc->tables;
  const double b = g->B, c = g->C, p1 = f21_pre(g).P1;
  const double h = g->doc->yPixelScale / 2;
  const F21batch in = f21_batch(g);
  RandomLattices l{};
  randomLatticePoints(in, b, c, l);
  frandom2D_batch(t, l.u.data(), l.w.data(), l.u.data(), in.n);
  frandom2D_batch(t, l.u2.data(), l.w2.data(), l.u2.data(), in.n);
  f21_writeMasked(g, in, [&](int i) { return randomNoise(l.u[i], l.u2[i], c, h) * p1; });
}

// The document's fractal settings drive the octaves; the band limit is the
// adjusted pixel density.
void f21_fractalnoise(gfunc* g)
{
  fractalsinfos fi = g->doc->fractal;
  fi.tables = &g->doc->tables;
  const F21precomputed p = f21_pre(g);
  const double fmax = KV_adjustedDensity(g);
  // The whole batch in one octave loop; the no-value marker is put back after.
  const F21batch b = f21_batch(g);
  std::array<double, kBatchCapacity> y;
  for (int i = 0; i < b.n; ++i)
    y[i] = b.y[i] - p.P2 / 8;
  double* out = g->outputs[0];
  fractal2D_batch(&fi, frandom2D, b.x.data(), y.data(), out, b.n, p.P3, fmax, p.P1, -p.P2, 0.5);
  f21_writeMasked(g, b, [&](int i) { return out[i] - 1000 * p.P1; });
}

// A negative amplitude turns the cones into pits in a plateau at the height -A pi.
void f21_Cones(gfunc* g)
{
  const KVtables* t = &g->doc->tables;
  const F21precomputed p = f21_pre(g);
  const double c = g->C;
  const RowBatch r = rowBatch(g, [=](double x, double y) { return std::pair(c * x, c * y); });
  std::array<double, kBatchCapacity> v{};
  Jitter_Cones_batch(t, r.u.data(), r.w.data(), v.data(), p.P2, r.in.n);
  f21_writeMasked(g, r.in, [&](int i) { return p.P1 >= 0 ? p.P1 * v[i] : (1 - v[i]) * -p.P1; });
}

// Bubbles of size B reach the height A; past a quarter of the pixel density
// they fade toward a flat 0.25.
void f21_Bubbles(gfunc* g)
{
  const KVtables* t = &g->doc->tables;
  const F21precomputed p = f21_pre(g);
  const double b = g->B;
  const double s4 = KV_adjustedDensity(g) / 4;
  const bool fading = p.P2 > s4;
  const double fade = fading ? (p.P2 - s4) / (0.75 * p.P2) : 0.0;
  const RowBatch r = rowBatch(g, [=](double x, double y) { return std::pair(p.P2 * x, p.P2 * y); });
  std::array<double, kBatchCapacity> circle;
  Jitter_Circle_batch(t, r.u.data(), r.w.data(), circle.data(), r.in.n);
  f21_writeMasked(g, r.in, [&](int i) {
    double d = circle[i];
    if (fading)
      d = fade >= 1 ? 0.25 : d + fade * (0.25 - d);
    const double m = std::min(b, d);
    return p.P1 < 0 ? (1 - 2 * m) * -p.P1 : p.P1 * m;
  });
}

void f21_mosaic(gfunc* g)
{
  const KVtables* t = &g->doc->tables;
  const double a = g->A, c = g->C, p2 = f21_pre(g).P2;
  const RowBatch r =
      rowBatch(g, [=](double x, double y) { return std::pair(x / a + c - 0.011, y / a + 0.013); });
  std::array<double, kBatchCapacity> cristal;
  Jitter_Cristal_batch(t, r.u.data(), r.w.data(), cristal.data(), p2, 0, r.in.n);
  f21_writeMasked(g, r.in, [&](int i) { return cristal[i]; });
}

// ---- Precomputations ------------------------------------------------------

void f21_random_precompute(gfunc* g)
{
  f21_pre(g).P1 = g->A / 128;
}

// A frequency of 0 or below becomes 1 (stored back: shown and saved so).
void f21_fractalnoise_precompute(gfunc* g)
{
  F21precomputed& p = f21_pre(g);
  if (g->C <= 0)
    g->C = 1.0;
  p.P1 = g->A / 128;
  p.P2 = g->B;
  p.P3 = g->C / 4;
}

void f21_Cones_precompute(gfunc* g)
{
  F21precomputed& p = f21_pre(g);
  p.P1 = kPi * g->A;
  p.P2 = 7 - g->B;
}

void f21_Bubbles_precompute(gfunc* g)
{
  F21precomputed& p = f21_pre(g);
  p.P1 = g->A / g->B;
  p.P2 = g->C + 0.01;
}

void f21_mosaic_precompute(gfunc* g)
{
  f21_pre(g).P2 = (2.125 + g->B) / 400;
}

// ---- Handlers -------------------------------------------------------------

int16_t f21_random_handler(gfunc* g, int16_t msg, double* a, double* b, double* c)
{
  return KV_memberHandler(kF21_random, g, msg, a, b, c);
}

int16_t f21_fractalnoise_handler(gfunc* g, int16_t msg, double* a, double* b, double* c)
{
  return KV_memberHandler(kF21_fractalnoise, g, msg, a, b, c);
}

int16_t f21_Cones_handler(gfunc* g, int16_t msg, double* a, double* b, double* c)
{
  return KV_memberHandler(kF21_Cones, g, msg, a, b, c);
}

int16_t f21_Bubbles_handler(gfunc* g, int16_t msg, double* a, double* b, double* c)
{
  return KV_memberHandler(kF21_Bubbles, g, msg, a, b, c);
}

int16_t f21_mosaic_handler(gfunc* g, int16_t msg, double* a, double* b, double* c)
{
  return KV_memberHandler(kF21_mosaic, g, msg, a, b, c);
}
