// Golden values of the f21 arithmetic members at the edges of their formulas:
// the soft minimum and maximum, the overturned cone, extrapolation.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <numbers>
#include <vector>

#include "components/f21/f21_affinerow.h"
#include "tests/components/f21_test_support.h"

namespace f21_arith_test {

namespace {

constexpr double kPi = std::numbers::pi;

const F21Golden kGolden[] = {
    {"affine", 0, 2, 3, 1, 1, -1, 0},
    {"affine at the defaults adds", 0, 1, 1, 0, 0.25, 0.5, 0.75},
    {"lobes", 1, 0, 0, -1, 1, 0, 1 * std::exp(-2.0625 / 16) * 3},
    {"lobes are odd", 1, 0.5, 1, -1, -1, 0, -1 * std::exp(-2.5625 / 16) * 4},
    {"multiply", 2, 1, -1, -1, 2, 3, 6},
    {"distance, cone", 3, 0, 0, 1, 3, 4, 5 * 3.125 / 4.125},
    {"distance, offset centre", 3, 1, 0, 1, -kPi, 0, 0},
    // C = -6.25 gives P3 = -1: the cone is turned over around the height 8.
    {"overturned cone at r = 8", 3, 0, 0, -6.25, 8, 0, 0},
    {"overturned cone at r = 0", 3, 0, 0, -6.25, 0, 0, 8},
    {"overturned cone at r = 10", 3, 0, 0, -6.25, 0, 10, -2},
    {"difference", 10, 1.5, -1, -1, 1, 4, 4.5},
    {"min <-> max: B = 0.5, C = 0 is the mean times A", 17, 2, 0.5, 0, 1, 3, 4},
    {"min <-> max: minimum", 17, 1, 0, 0, 1, 3, 1},
    {"min <-> max: maximum", 17, 1, 1, 0, 1, 3, 3},
    // C = 2: P3 = 1, h = 0.5; at x = y the gap is h/4, so lo = x - h/8.
    {"min <-> max: smoothed minimum at x = y", 17, 1, 0, 2, 1, 1, 1 - 0.0625},
    {"min <-> max: smoothed maximum at x = y", 17, 1, 1, 2, 1, 1, 1 + 0.0625},
    {"min <-> max: smoothing leaves distant values", 17, 1, 1, 2, 0, 5, 5},
    // d = 0.1, t = 0.2: e = 0.5 (0.04 + 0.25) = 0.145.
    {"min <-> max: smoothed near equality", 17, 1, 0, 2, 1, 1.1, (2.1 - 0.145) / 2},
    {"interpolate", 44, 0.25, -1, -1, 1, 3, 1.5},
    {"interpolate extrapolates above 1", 44, 2, -1, -1, 1, 3, 5},
    {"interpolate extrapolates below 0", 44, -1, -1, -1, 1, 3, -1},
    {"distance squared", 45, -1, -1, -1, 3, -4, 25},
    // t = A x + B + y.
    {"max(x, t): x equal to t gives t", 58, 0.5, 0, 0, 2, 1, 2},
    {"max(x, t): x above t", 58, 0.5, 0, 0, 4, 1, 4},
    {"max(x, t): x below t", 58, 0, 0.5, 0, 0, 1, 1.5},
    // C = 2, t = 1: g = 1.5; the rounded part runs from x = 0.5 to 1.5.
    {"soft max: top of the rounding", 58, 0, 0, 2, 1.5, 1, 1.5},
    {"soft max: inside the rounding", 58, 0, 0, 2, 1, 1, 1 + 0.0625 * 2},
    {"soft max: foot of the rounding", 58, 0, 0, 2, 0.5, 1, 1},
    {"soft max: below the rounding", 58, 0, 0, 2, -3, 1, 1},
    {"soft max: negative C is C = 0", 58, 0, 0, -2, 1, 1, 1},
};

TEST(F21Arith, GoldenValues)
{
  expectGoldenValues(kGolden);
}

// Min <-> Max with one input masked gives the other one times A; the output is
// masked only when both are.
TEST(F21Arith, MinMaxKeepsTheInputThatHasAValue)
{
  KVmemberHarness h;
  h.bind(kFamily21, 17);
  h.setParams(2, 0.3, 1.5);
  h.prepare();
  const KVbatch out = h.run(KVtestInput::samples({gINFINITY, 4, gINFINITY}),
                            KVtestInput::samples({3, gINFINITY, gINFINITY}), 3);
  EXPECT_EQ(out[0], 6);
  EXPECT_EQ(out[1], 8);
  EXPECT_EQ(out[2], gINFINITY);
}

// The smoothed blend never leaves the band between min and max widened by the
// smoothing, and is continuous across x = y.
TEST(F21Arith, SmoothedMinMaxIsContinuous)
{
  KVmemberHarness h;
  h.bind(kFamily21, 17);
  h.setParams(1, 0, 4);  // h = 1
  h.prepare();
  double previous = h.at(-2, 0);
  for (double x = -2; x <= 2; x += 1.0 / 256) {
    const double v = h.at(x, 0);
    EXPECT_LE(std::fabs(v - previous), 1.0 / 128) << x;
    EXPECT_LE(v, std::min(x, 0.0)) << x;
    previous = v;
  }
}

}  // namespace

// Interpolate reads its inputs where they lie unless that could change what
// it reads: an input that is its own output is read sample by sample before
// the sample is written, a uniform value lying in the output's first element
// is taken before anything is written, an unlinked input reads zeros. A = 0.25
// over 15 samples (pairs and a last odd sample), markers passed through.
TEST(F21Arith, InterpolateReadsSharedInputsAsCopies)
{
  constexpr int n = 15;
  KVmemberHarness h;
  h.bind(kFamily21, 44);
  h.setParams(0.25, -1, -1);
  h.prepare();
  gfunc* g = h.component();
  double* out = g->outputs[0];
  auto expectOut = [&](const char* what, auto expected) {
    SCOPED_TRACE(what);
    KV_setBatchLength(n);
    g->compute(g);
    KV_setBatchLength(kBatchCapacity);
    for (int i = 0; i < n; ++i)
      EXPECT_EQ(out[i], expected(i)) << i;
  };
  std::array<double, kBatchCapacity> xs{}, ys{};
  for (int i = 0; i < n; ++i) {
    xs[i] = i;
    ys[i] = i + 4;
  }
  xs[3] = gINFINITY;
  ys[14] = gINFINITY;
  h.setInput(0, KVtestInput::samples(xs));
  h.setInput(1, KVtestInput::samples(ys));
  expectOut("separate arrays", [](int i) { return i == 3 || i == 14 ? gINFINITY : double(i + 1); });

  std::copy_n(xs.begin(), n, out);
  g->inlets[0].data = out;
  expectOut("x is the output", [](int i) { return i == 3 || i == 14 ? gINFINITY : double(i + 1); });

  h.setInput(0, KVtestInput::samples(xs));
  out[0] = 8;
  g->inlets[1].data = out;
  g->inlets[1].channels = 0;
  expectOut("uniform y in the output",
            [](int i) { return i == 3 ? gINFINITY : double(i) + (8 - i) * 0.25; });

  g->inlets[1].data = nullptr;
  expectOut("y unlinked", [](int i) { return i == 3 ? gINFINITY : double(i) - i * 0.25; });
}

// The ramp a x + b y + c gives, sample for sample, the scalar formula's bits
// (pairs of samples and a last odd one), the marker where x or y is one, NaN
// where an input is NaN, the rounding of the scalar sums; with x read from
// the output itself and with a uniform y.
TEST(F21Arith, AffineGivesTheScalarBitsInEveryLane)
{
  constexpr int n = 15;
  constexpr double a = -0.1, b = 3.0, c = 0.7;
  KVmemberHarness h;
  h.bind(kFamily21, 0);
  h.setParams(a, b, c);
  h.prepare();
  gfunc* g = h.component();
  double* out = g->outputs[0];
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::array<double, kBatchCapacity> xs = {0.0,   -0.0,     1e308, gINFINITY, nan,
                                                 -7.25, 3.0e-300, 16.0,  -1e300,    2.5,
                                                 0.7,   -0.3,     9.0,   1.3,       5.1};
  const std::array<double, kBatchCapacity> ys = {
      -0.0, 0.0, 1e308, 1.0, 2.0, gINFINITY, -1.0e-300, nan, 1e300, -0.7, 0.1, 0.3, 1.5, 0.9, -1.1};
  auto expectScalarBits = [&](const char* what, auto yAt) {
    SCOPED_TRACE(what);
    KV_setBatchLength(n);
    g->compute(g);
    KV_setBatchLength(kBatchCapacity);
    for (int i = 0; i < n; ++i) {
      const double x = xs[i], y = yAt(i);
      const double want = x >= gINFINITY || y >= gINFINITY ? gINFINITY : a * x + b * y + c;
      EXPECT_EQ(std::bit_cast<uint64_t>(out[i]), std::bit_cast<uint64_t>(want)) << i;
    }
  };
  h.setInput(0, KVtestInput::samples(xs));
  h.setInput(1, KVtestInput::samples(ys));
  expectScalarBits("separate arrays", [&](int i) { return ys[i]; });

  std::copy_n(xs.begin(), n, out);
  g->inlets[0].data = out;
  expectScalarBits("x is the output", [&](int i) { return ys[i]; });

  h.setInput(0, KVtestInput::samples(xs));
  h.setInput(1, KVtestInput::samples(ys));
  g->inlets[1].channels = 0;
  expectScalarBits("uniform y", [&](int) { return ys[0]; });
}

// The row form of the ramp for a y that is one value for the row, in every
// lane form, over rows of 1 to 17 samples from anywhere, and with x read from
// the output itself: the scalar formula's bits, the marker where x or y is
// one, NaN where an input is NaN.
TEST(F21Arith, AffineRowAtOneYGivesTheScalarBitsInEveryLaneForm)
{
  constexpr double a = -0.1, b = 3.0, c = 0.7;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const double edges[] = {0.0,  -0.0, 1e308, gINFINITY, nan,   -7.25,         3.0e-300,
                          16.0, inf,  -inf,  -1e300,    2.5,   gINFINITY / 2, 2 * gINFINITY,
                          0.7,  -0.3, 9.0,   1.3,       5.1e3, -1.0e-300,     0.1};
  std::vector<double> xs;
  for (int k = 0; k < 60; ++k)
    xs.push_back(edges[(k * 5) % std::size(edges)] + (k < 40 ? 0.0 : k * 0.013));
  const int total = int(xs.size());
  for (double y : {0.3, -0.0, 1e300, -1e300, gINFINITY, 2 * gINFINITY, nan, inf, -inf}) {
    SCOPED_TRACE(y);
    for (KVlanes lanes : {KVlanes::one, KVlanes::four, KVlanes::eight})
      for (int start : {0, 1, 5, 22, total - 17})
        for (int length = 1; length <= 17; ++length) {
          double out[17], inPlace[17];
          std::copy_n(&xs[start], length, inPlace);
          f21_affineRowAtY(a, b, c, y, &xs[start], out, length, lanes);
          f21_affineRowAtY(a, b, c, y, inPlace, inPlace, length, lanes);
          for (int i = 0; i < length; ++i) {
            const double x = xs[start + i];
            const double want = x >= gINFINITY || y >= gINFINITY ? gINFINITY : a * x + b * y + c;
            ASSERT_EQ(std::bit_cast<uint64_t>(out[i]), std::bit_cast<uint64_t>(want))
                << int(lanes) << " " << start << " " << length << " " << i;
            ASSERT_EQ(std::bit_cast<uint64_t>(inPlace[i]), std::bit_cast<uint64_t>(want));
          }
        }
  }
}

}  // namespace f21_arith_test
