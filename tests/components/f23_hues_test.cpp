// The f23 hue fields and noise colours at points where their formulas give
// known answers: the edges of the rings, stripes and wheel, the veins at
// full thickness, the random fractal's octave count (a quarter of the
// document's, at most 64), the multifractal's offset for a vanishing
// amplitude, Color Bubbles' shade held to [0, 1] and the pyramids' reversed
// channels; and the concentric hues' lane forms against their one-sample
// form, bit for bit, and the pyramids' row forms likewise.
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <numbers>
#include <span>
#include <utility>
#include <vector>

#include "components/f23/f23_huelanes.h"
#include "components/f23/f23_noisecolors.h"
#include "components/f23/f23_pvt.h"
#include "components/f23/f23_pyramidlanes.h"
#include "engine/catalog.h"
#include "foundation/colormath.h"
#include "noise/tables.h"
#include "noise/techno.h"
#include "tests/components/f23_test_support.h"
#include "tests/components/lane_test_points.h"
#include "tests/components/member_harness.h"
#include "tests/support/loadtime.h"

namespace f23_hues_test {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double M = gINFINITY;

using f23test::ColourCase;
using f23test::mix;
using f23test::Rgb;

// A hue key as the members make it, on the component scale.
Rgb hsl(int hue, int saturation, int lightness)
{
  normalcolor c{255, 0, 0, 0};
  myHSLtoRGB(hue, saturation, lightness, &c);
  return f23test::onComponentScale(c);
}

Rgb grey(double level)
{
  return {level / 32, level / 32, level / 32};
}

class F23Hues : public F23MemberTest
{
protected:
  void expectCases(std::span<const ColourCase> cases)
  {
    for (const ColourCase& c : cases) {
      SCOPED_TRACE(c.what);
      use(c.id, c.A, c.B, c.C);
      const Rgb got = at(c.x, c.y);
      EXPECT_NEAR(got.r, c.expected.r, 1e-9 * (1 + std::fabs(c.expected.r)));
      EXPECT_NEAR(got.g, c.expected.g, 1e-9 * (1 + std::fabs(c.expected.g)));
      EXPECT_NEAR(got.b, c.expected.b, 1e-9 * (1 + std::fabs(c.expected.b)));
    }
  }
};

TEST_F(F23Hues, HueFieldsAtTheirEdges)
{
  // A = 0 gives the hue base 360: keys at hues 0, 10, 30, 51, 60 ...
  const Rgb line = hsl(30, 255, 128);
  const double wheelKey1 = 2 * kPi / 7;
  const ColourCase cases[] = {
      {"rings: black where C r = pi", 18, 0, 1, kPi, 1, 0, {0, 0, 0}},
      {"rings: the last key at the centre", 18, 0, 1, kPi, 0, 0, hsl(60, 255, 192)},
      {"rings: A = 0.5 turns the hues by 120", 18, 0.5, 1, 1, 0, 0, hsl(180, 255, 192)},
      {"rings: B = 0 is grey", 18, 0, 0, 1, 0, 0, grey(192)},
      {"rings: x marked", 18, 0, 1, 1, M, 0, {M, M, M}},
      {"stripes: B = 0 grey ramp at |x| = 0.5", 19, 0, 0, kPi, 0.5, 1, grey(126)},
      {"stripes: the ramp follows |x|", 19, 0, 0, kPi, -0.5, 1, grey(126)},
      {"stripes: inverted below y = 0", 19, 0, 0, kPi, 0.5, -1, grey(129)},
      {"stripes: the line above", 19, 0, 0, kPi, 0.5, 0.05, mix(line, grey(126), 0.4)},
      {"stripes: the line below", 19, 0, 0, kPi, 0.5, -0.05, mix(line, grey(129), 0.4)},
      {"stripes: the line ends at s = 0.125", 19, 0, 0, kPi, 0.5, 0.125, grey(126)},
      {"stripes: and at s = -0.125", 19, 0, 0, kPi, 0.5, -0.125, grey(129)},
      {"stripes: the line colour on y = 0", 19, 0, 0, kPi, 0.5, 0, line},
      {"stripes: full hues at B = 1", 19, 0, 1, kPi, 0, 1, hsl(0, 255, 128)},
      {"stripes: x marked", 19, 0, 0, kPi, M, 1, {M, M, M}},
      {"wheel: B = 0 black half way round", 20, 0, 0, 0, -1, 0, {0, 0, 0}},
      {"wheel: B = 0 keeps key 1", 20, 0, 0, 0, std::cos(wheelKey1), std::sin(wheelKey1),
       hsl(51, 255, 128)},
      {"wheel: key 0 at angle 0", 20, 0, 1, 0, 1, 0, hsl(0, 255, 128)},
      {"wheel: x marked", 20, 0, 1, 0, M, 0, {M, M, M}},
      {"strings: A = 3 gives c3", 29, 3, 0.5, 2, 0.3, -1.7, hsl(0, 255, 128)},
      {"strings: c3 everywhere", 29, 3, 0.5, 2, -2.9, 0.61, hsl(0, 255, 128)},
      {"strings: c3 from B = 0", 29, 3, 0, 2, 1.1, 2.2, hsl(180, 255, 128)},
      {"strings: x marked", 29, 3, 0.5, 2, M, 0, {M, M, M}},
  };
  expectCases(cases);
}

// Octave counts 0 to 3 add no octave; 4 adds one; the tree-file range 4..256
// and counts set in memory alike stop at 64 extra octaves, so 32767 gives
// what 256 gives, finite and at once.
TEST_F(F23Hues, RandomFractalOctavesAreAQuarterOfTheCountAtMost64)
{
  EXPECT_EQ(f23_fractExtraOctaves(3), 0);
  EXPECT_EQ(f23_fractExtraOctaves(-8), 0);
  EXPECT_EQ(f23_fractExtraOctaves(16), 4);
  EXPECT_EQ(f23_fractExtraOctaves(256), 64);
  EXPECT_EQ(f23_fractExtraOctaves(32767), 64);

  auto outputsWith = [&](int16_t octaves) {
    h_.doc()->fractal.octaves = octaves;
    use(8, 1.5, 0.7, 0.5);
    return at(0.37, -1.21);
  };
  const Rgb none = outputsWith(0), three = outputsWith(3), four = outputsWith(4);
  EXPECT_EQ(three.r, none.r);
  EXPECT_EQ(three.b, none.b);
  EXPECT_NE(four.r, none.r);

  const Rgb most = outputsWith(256);
  // At once: a second of processor time, however busy the machine.
  const double start = processSeconds();
  const Rgb huge = outputsWith(32767);
  EXPECT_LT(processSeconds() - start, 1.0);
  EXPECT_TRUE(std::isfinite(huge.r) && std::isfinite(huge.g) && std::isfinite(huge.b));
  EXPECT_EQ(huge.r, most.r);
  EXPECT_EQ(huge.g, most.g);
  EXPECT_EQ(huge.b, most.b);
}

TEST_F(F23Hues, MultifractalOffsetStaysFiniteForAVanishingAmplitude)
{
  struct Row
  {
    double A;
    double q;
  };
  for (const Row& row :
       {Row{0, 119999.99999999999}, Row{-1, 119999.99999999999}, Row{1, 1.2 / (512 * 0.005)}}) {
    SCOPED_TRACE(row.A);
    use(37, row.A, 0, 2);
    EXPECT_EQ(f23_k(h_.component()).K[2], row.q);
    EXPECT_EQ(f23_k(h_.component()).K[0], 0.5);
    EXPECT_TRUE(std::isfinite(h_.at(0.4, 0.9, 1)));
  }
}

// Message 8 holds the shade to [0, 1].
TEST_F(F23Hues, BubbleShadeIsHeldToTheUnitRange)
{
  struct Row
  {
    double given, held;
  };
  for (const Row& row : {Row{2, 1}, Row{-1, 0}, Row{0.25, 0.25}}) {
    use(27, 0.5, row.given, 2);
    const Rgb given = at(0.9, -0.4);
    EXPECT_EQ(h_.component()->B, row.held);
    use(27, 0.5, row.held, 2);
    const Rgb held = at(0.9, -0.4);
    EXPECT_EQ(given.r, held.r);
    EXPECT_EQ(given.b, held.b);
  }
}

// Color Pyramids of one sample through the plain technical cells (no memo):
// three levels, each at half the coordinates and shifted; red is the
// accumulator's third value, blue its first.
std::array<double, 3> onePyramid(const KVtables* t, double k, double b, double c, double x,
                                 double y)
{
  double acc[3] = {0, 0, 0};
  double X = c * x + b, Y = c * y;
  for (int level = 0; level < 3; ++level) {
    TechnoNoise1FColor(t, X, Y, acc, 1);
    X = X / 2 + b;
    Y = Y / 2 + 517.5;
  }
  return {k * acc[2], k * acc[1], k * acc[0]};
}

// Three levels of technical cells, each at half the coordinates and shifted;
// red is the accumulator's third value, blue its first.
TEST_F(F23Hues, PyramidsTakeTheAccumulatorInReverseOrder)
{
  const double A = 6, B = 1.25, C = 3, x = 0.71, y = -0.33;
  use(28, A, B, C);
  const std::array<double, 3> want = onePyramid(&h_.doc()->tables, A / 128, B, C, x, y);
  ASSERT_NE(want[0], want[2]);
  const Rgb got = at(x, y);
  EXPECT_DOUBLE_EQ(got.r, want[0]);
  EXPECT_DOUBLE_EQ(got.g, want[1]);
  EXPECT_DOUBLE_EQ(got.b, want[2]);
}

TEST(F23HueLanes, ConcentricRowsMatchTheOneSampleForm)
{
  // Keys whose channels all differ, and frequencies that put the view inside
  // the first ring, across it (the logarithm beyond) and nowhere (c = 0).
  normalcolor keys[8];
  for (int k = 0; k < 8; ++k)
    keys[k] = {uint8_t(255 - k), uint8_t(17 + 31 * k), uint8_t(250 - 29 * k), uint8_t(7 * k * k)};
  const std::vector<double> x = laneTestCoordinates(5, 4), y = laneTestCoordinates(6, 4);
  for (KVlanes lanes : {KVlanes::eight}) {
    if (KV_lanesUpTo(lanes) != lanes)
      GTEST_SKIP() << "the processor runs no lane form of concentric hues";
    for (double c : {0.0, 0.3, 1.0, 2.5, -1.5}) {
      for (int n : {int(x.size()), 13, 3}) {
        std::vector<double> got[3], want[3];
        for (int ch = 0; ch < 3; ++ch) {
          got[ch].resize(n);
          want[ch].resize(n);
        }
        double* const gotRows[3] = {got[0].data(), got[1].data(), got[2].data()};
        double* const wantRows[3] = {want[0].data(), want[1].data(), want[2].data()};
        f23_concentricRow(keys, c, x.data(), y.data(), gotRows, n, lanes);
        f23_concentricRow(keys, c, x.data(), y.data(), wantRows, n, KVlanes::one);
        for (int ch = 0; ch < 3; ++ch)
          for (int i = 0; i < n; ++i)
            ASSERT_EQ(std::bit_cast<uint64_t>(got[ch][i]), std::bit_cast<uint64_t>(want[ch][i]))
                << "channel " << ch << " at (" << x[i] << ", " << y[i] << "), c " << c << ", n "
                << n;
      }
    }
  }
}

// Every form of the pyramids' row, its memos kept along the row, against
// the one-sample form: frequencies that put a group of lanes in one cell
// (0.05), in a few, or in many, mirrored (-2) and none (0); shifts that move
// the levels; the whole row and rows of 1 to 17 samples from every place in
// a group of eight lanes.
TEST(F23HueLanes, PyramidRowsMatchTheOneSampleForm)
{
  KVtables tables;
  SetRndTempTables(&tables, 50);
  const std::vector<double> x = laneTestCoordinates(7, 40), y = laneTestCoordinates(8, 40);
  std::vector<std::pair<int, int>> spans = {{0, int(x.size())}};
  for (int n = 1; n <= 17; ++n)
    for (int start = 0; start <= 8; ++start)
      spans.emplace_back(start + 3 * n, n);
  const double k = 6.0 / 128;
  for (double c : {0.0, 0.05, 1.0, 3.0, -2.0}) {
    for (double b : {0.0, 1.25, -7.5}) {
      std::vector<std::array<double, 3>> want(x.size());
      for (size_t i = 0; i < x.size(); ++i)
        want[i] = onePyramid(&tables, k, b, c, x[i], y[i]);
      for (KVlanes lanes : {KVlanes::one, KVlanes::four, KVlanes::eight}) {
        for (auto [start, n] : spans) {
          std::vector<double> got[3] = {std::vector<double>(n), std::vector<double>(n),
                                        std::vector<double>(n)};
          double* const rows[3] = {got[0].data(), got[1].data(), got[2].data()};
          F23pyramidMemos memos;
          f23_pyramidsRow(&tables, k, b, c, x.data() + start, y.data() + start, rows, n, memos,
                          lanes);
          for (int ch = 0; ch < 3; ++ch)
            for (int i = 0; i < n; ++i)
              ASSERT_EQ(std::bit_cast<uint64_t>(got[ch][i]),
                        std::bit_cast<uint64_t>(want[start + i][ch]))
                  << "lanes " << int(lanes) << ", channel " << ch << " at (" << x[start + i] << ", "
                  << y[start + i] << "), b " << b << ", c " << c << ", n " << n;
        }
      }
    }
  }
}

}  // namespace

}  // namespace f23_hues_test
