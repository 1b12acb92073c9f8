// The circles kept for the cells near the origin are the lattice's own, and
// f25_kleinianJourneys gives, sample for sample, the bits of the one-sample
// journey in each lane form the processor runs: rows of every length from
// every place in a group of lanes, samples holding the no-value marker left
// as they were, and points whose journeys end in each disk, at the
// recursion count, without a circle, beyond the kept circles (far out or
// near the origin) or at NaN; seeds within and beyond the kept ones.
#include "components/f25/f25_kleinian.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

#include "lane_test_points.h"
#include "tests/components/f25_test_support.h"

namespace f25_kleinian_lanes_test {

namespace {

F25kleinianPrivate lattice()
{
  F25kleinianPrivate k = f25_kleinianLattice();
  const auto rgb = [](normalcolor c) {
    return F25rgb{double(c.red), double(c.green), double(c.blue)};
  };
  k.background = rgb(kF25testBackground);
  k.second = rgb(kF25testSecond);
  return k;
}

// The points of the rows: edge values (the origin, NaN, the no-value marker
// and beyond), then a grid near the origin (whose inversion into the seed
// circle's outside goes far out, beyond the kept circles), then the lane
// test points over the view of a render.
struct Points
{
  std::vector<double> x, y;
};

Points points()
{
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  Points p;
  const double edges[][2] = {{0, 0},    {-0.0, 0},    {1e-9, -3e-9},      {1e-150, 1e-150},
                             {kNaN, 0}, {0, kNaN},    {1e250, 1},         {gINFINITY, 0},
                             {1, kInf}, {-kInf, 0.5}, {2 * gINFINITY, 1}, {kInf, 1}};
  for (const auto& e : edges) {
    p.x.push_back(e[0]);
    p.y.push_back(e[1]);
  }
  for (int i = -12; i <= 12; ++i)
    for (int j = -12; j <= 12; ++j) {
      p.x.push_back(i * 0.0237);
      p.y.push_back(j * 0.0191);
    }
  const std::vector<double> x = laneTestCoordinates(23, 3, 300),
                            y = laneTestCoordinates(24, 3, 300);
  p.x.insert(p.x.end(), x.begin(), x.end());
  p.y.insert(p.y.end(), y.begin(), y.end());
  return p;
}

// The same bits, but for a NaN's sign and payload: where both operands of an
// addition or product are NaN, the processor keeps the one the compiler put
// first, an order the source does not fix (A = -1 makes one of each sign
// from a NaN input), so any NaN stands for any other.
void expectSameBits(const F25out& got, const F25out& want, double x, double y)
{
  const double g[5] = {got.x, got.y, got.r, got.g, got.b};
  const double w[5] = {want.x, want.y, want.r, want.g, want.b};
  for (int k = 0; k < 5; ++k) {
    if (std::isnan(g[k]) && std::isnan(w[k]))
      continue;
    EXPECT_EQ(std::bit_cast<uint64_t>(g[k]), std::bit_cast<uint64_t>(w[k]))
        << "output " << k << " at (" << x << ", " << y << "): " << g[k] << " for " << w[k];
  }
}

// Every row of 1 to 17 samples from each of the first 16 places, in each
// lane form the processor runs, against the one-sample journey; samples at
// or beyond the marker keep the value out held before.
void expectRowsMatch(const F25kleinianRow& row, const std::vector<double>& x,
                     const std::vector<double>& y)
{
  const F25out before{-7, -7, -7, -7, -7};
  for (KVlanes lanes : {KVlanes::four, KVlanes::eight}) {
    if (KV_lanesUpTo(lanes) != lanes)
      continue;
    SCOPED_TRACE(lanes == KVlanes::four ? "four lanes" : "eight lanes");
    for (int first = 0; first < 16; ++first)
      for (int n = 1; n <= 17; ++n) {
        std::vector<F25out> out(n, before);
        f25_kleinianJourneys(row, &x[first], &y[first], out.data(), n, lanes);
        for (int i = 0; i < n; ++i) {
          const double xi = x[first + i], yi = y[first + i];
          expectSameBits(out[i], xi >= gINFINITY ? before : f25_kleinianJourney(row, xi, yi), xi,
                         yi);
        }
      }
    // Whole rows, each sample at every place of a group in turn.
    const int n = int(x.size());
    std::vector<F25out> out(n, before);
    f25_kleinianJourneys(row, x.data(), y.data(), out.data(), n, lanes);
    for (int i = 0; i < n; ++i)
      expectSameBits(out[i], x[i] >= gINFINITY ? before : f25_kleinianJourney(row, x[i], y[i]),
                     x[i], y[i]);
  }
}

// The circles kept for the cells near 0 are those made from the lattice, bit
// for bit, and cells out of their reach (far, infinite or NaN) are made as
// before: every half-integer 2p, 2q from -40 to 40 covers the kept cells'
// edges on both sides.
TEST(F25KleinianLanes, KeptCirclesAreTheLatticeCircles)
{
  const F25kleinianPrivate k = lattice();
  const auto expectSame = [](const F25latticeCircle& kept, const F25latticeCircle& made) {
    const double a[3] = {kept.centre.re, kept.centre.im, kept.radius};
    const double b[3] = {made.centre.re, made.centre.im, made.radius};
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(std::bit_cast<uint64_t>(a[i]), std::bit_cast<uint64_t>(b[i])) << "part " << i;
  };
  const double far[] = {-1e6, 1e6, -std::numeric_limits<double>::infinity(),
                        std::numeric_limits<double>::quiet_NaN()};
  for (int p2 = -40; p2 <= 40; ++p2) {
    SCOPED_TRACE(p2);
    for (int q2 = -40; q2 <= 40; ++q2)
      expectSame(f25_keptLatticeCircle(k, p2 * 0.5, q2 * 0.5),
                 f25_latticeCircle(k, p2 * 0.5, q2 * 0.5));
    for (const double q : far)
      expectSame(f25_keptLatticeCircle(k, p2 * 0.5, q), f25_latticeCircle(k, p2 * 0.5, q));
  }
  for (int m = -120; m <= 120; ++m)
    expectSame(f25_keptSeedCircle(k, m), f25_latticeCircle(k, m * 0.5 - 0.25, 0.75));
  for (const double m : far)
    expectSame(f25_keptSeedCircle(k, m), f25_latticeCircle(k, m * 0.5 - 0.25, 0.75));
}

TEST(F25KleinianLanes, RowsGiveTheOneSampleBits)
{
  const F25kleinianPrivate k = lattice();
  const cpalette palette = F25_fourKeys();
  const Points p = points();
  // A, B, recursion: the Gallery's tiling, no inversion at all, a negative
  // count, the top count with a scale that crowds the view, a seed beyond
  // the kept ones, and A = -1 (an infinite scale).
  const double cases[][3] = {{1, 0, 8},       {1, 0, 0},   {0.4, -0.3, -3},
                             {-0.5, 0.7, 64}, {2, 4.5, 3}, {-1, 0.1, 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "A " << c[0] << " B " << c[1] << " recursion " << c[2]);
    expectRowsMatch(f25_kleinianRow(k, palette, c[0], c[1], int(c[2])), p.x, p.y);
  }
}

}  // namespace

}  // namespace f25_kleinian_lanes_test
