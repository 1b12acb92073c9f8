// Spots, cones, jittered displacements and circle geometry.
#include "noise/spots.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "noise/tables.h"
#include "noise_test_support.h"

namespace spots_test {

namespace {

// The count checks at the end of these tests need the tables to come out the same in every run,
// hence the fixed 1234 in the base class.
class Spots : public SeededTablesTest<1234>
{};

// A grid of samples over a few dozen cells, negative coordinates included.
std::vector<std::pair<double, double>> grid(double step = 0.07)
{
  std::vector<std::pair<double, double>> points;
  // With the default step this gives 115 values of x and 87 of y. They fall in columns -5 to 3 and
  // rows -4 to 2, 63 cells in all.
  for (double x = -4.01; x < 4.0; x += step)
    for (double y = -3.03; y < 3.0; y += step)
      points.push_back({x, y});
  return points;
}

TEST_F(Spots, Spots2DAddsOnlyInCellsWithALowHash)
{
  int added = 0;
  for (auto [x, y] : grid()) {
    double acc = 2.0;
    Spots2D(t(), x, y, &acc);
    // The floor matters left of zero: a plain cast would turn -0.5 into cell 0 instead of cell -1,
    // and the hash would belong to the wrong cell.
    int32_t p = cellHash(int32_t(std::floor(x)), int32_t(std::floor(y)));
    if (p >= 563) {
      EXPECT_EQ(acc, 2.0) << x << ", " << y;
    } else {
      // The profile (4 (0.25 - sqrt m))^2 lies in [0, 1].
      EXPECT_GE(acc, 2.0);
      // The accumulator starts at 2, and the profile peaks at (4 * 0.25)^2 = 1 in the spot's
      // centre, so 3 is the ceiling.
      EXPECT_LE(acc, 3.0);
      added += acc > 2.0;
    }
  }
  // The bounds above would also hold for a function that never adds anything, so at least one
  // sample has to land in a spot.
  EXPECT_GT(added, 0);
}

TEST_F(Spots, SparseSpotThresholdSetsTheShareOfSpots)
{
  int spots = 0;
  for (auto [x, y] : grid()) {
    double none[3], all[3];
    // With a threshold of 0 no cell holds a spot: the result is 0 and both offsets take the fixed
    // value -0.5.
    EXPECT_EQ(Jitter_SparceSpotXYA(t(), x, y, 0, none), 0.0);
    EXPECT_EQ(none[0], -0.5);
    EXPECT_EQ(none[1], -0.5);
    // The third output is a whole number of 64ths below 1; 0.25, for instance, gives 16 here.
    double cellValue = none[2] * 64.0;
    EXPECT_EQ(cellValue, std::floor(cellValue));
    EXPECT_LE(none[2], 63.0 / 64.0);

    double s = Jitter_SparceSpotXYA(t(), x, y, 1024, all);
    // The cell value must not depend on the threshold, so a cell keeps its value whether or not it
    // holds a spot.
    EXPECT_EQ(all[2], none[2]);
    EXPECT_GE(s, 0.0);
    EXPECT_LE(s, 3.75);
    if (s > 0.0) {
      spots++;
      // 0.0625 is 0.25 squared: a positive result comes only with an offset shorter than 0.25.
      EXPECT_LT(all[0] * all[0] + all[1] * all[1], 0.0625);
    }
  }
  EXPECT_GT(spots, 0);
}

TEST_F(Spots, Spots3DcolorAddsTheSameWeightAndHashWeightedColours)
{
  int added = 0;
  for (auto [x, y] : grid(0.05)) {
    // Tying z to x makes the samples cut a slanted plane through the layers -2, -1 and 0, as z
    // runs from about -1.9 to 0.5.
    double z = 0.3 * x - 0.7;
    double plain = 1.0, acc = 1.0, rgb[3] = {5.0, 5.0, 5.0};
    Spots3D(t(), x, y, z, &plain);
    Spots3Dcolor(t(), x, y, z, rgb, &acc);
    // Exact equality means that the colour form has to reach the same sum bit for bit, not just a
    // close one.
    EXPECT_EQ(plain, acc);
    double w = acc - 1.0;
    EXPECT_GE(w, 0.0);
    EXPECT_LE(w, spotradius * 1023 / 200.0);
    for (double c : rgb) {
      EXPECT_GE(c - 5.0, 0.0);
      // Each channel gains the weight times a hash of at most 1023. The small slack covers the
      // rounding from adding to 5 and subtracting it again.
      EXPECT_LE(c - 5.0, w * 1023.0 + 1e-12);
    }
    added += w > 0.0;
  }
  EXPECT_GT(added, 0);
}

TEST_F(Spots, ConesRaiseButNeverLower)
{
  int raised = 0;
  for (auto [x, y] : grid()) {
    double h = 0.0;
    Jitter_Cones(t(), x, y, &h, 2.0);
    EXPECT_GE(h, 0.0);
    // No cone is higher than 1, even where several of them overlap, so heights are not summed.
    EXPECT_LE(h, 1.0);
    raised += h > 0.0;
    // Cones of radius 1e-6 reach no sample of the grid.
    double tiny = -5.0;
    Jitter_Cones(t(), x, y, &tiny, 1e6);
    EXPECT_EQ(tiny, -5.0);
    // 3 lies above every cone top, so a value that is already higher has to survive even in the
    // middle of a cone.
    double high = 3.0;
    Jitter_Cones(t(), x, y, &high, 2.0);
    EXPECT_EQ(high, 3.0);
  }
  EXPECT_GT(raised, 0);
}

TEST_F(Spots, DisplacementsVanishWithoutStrength)
{
  for (auto [x, y] : grid()) {
    double dx = 0.25, dy = -0.5;
    // The outputs start at nonzero values because the function adds to them; zero strength must
    // leave them exactly as they were.
    Jitter_Twirl(t(), x, y, &dx, &dy, 0.0);
    EXPECT_EQ(dx, 0.25);
    EXPECT_EQ(dy, -0.5);

    double ox = 0, oy = 0;
    // Unlike the twirl, this function stores a position and not a displacement, so zero strength
    // gives back the sample itself and not the initial 0.
    jitteredCircleInverts(t(), x, y, &ox, &oy, 3.0, 1.7, 0.0);
    EXPECT_EQ(ox, x);
    EXPECT_EQ(oy, y);

    // A negative k gives bubbles of no radius; 0 an unbounded one.
    double bx = 1.0, by = 1.0;
    Jitter_VecBubble(t(), x, y, &bx, &by, -2.0);
    EXPECT_EQ(bx, 1.0);
    EXPECT_EQ(by, 1.0);
  }
}

TEST_F(Spots, DisplacementsActNearPoints)
{
  int twirled = 0, bubbled = 0, inverted = 0;
  for (auto [x, y] : grid()) {
    double dx = 0, dy = 0, bx = 0, by = 0, ox = 0, oy = 0;
    Jitter_Twirl(t(), x, y, &dx, &dy, 2.0);
    Jitter_VecBubble(t(), x, y, &bx, &by, 4.0);
    jitteredCircleInverts(t(), x, y, &ox, &oy, 3.0, 1.7, 0.1);
    EXPECT_TRUE(std::isfinite(dx) && std::isfinite(dy) && std::isfinite(bx) && std::isfinite(by));
    twirled += dx != 0.0 || dy != 0.0;
    bubbled += bx != 0.0 || by != 0.0;
    // The output is a position, so an effect shows as a difference from the sample and not from
    // zero.
    inverted += ox != x || oy != y;
  }
  EXPECT_GT(twirled, 0);
  EXPECT_GT(bubbled, 0);
  EXPECT_GT(inverted, 0);
}

TEST_F(Spots, CircleMapPushesOnlyInsideCircles)
{
  int pushed = 0;
  for (auto [x, y] : grid()) {
    // The 9s have to be overwritten: if the push were added to them, the length would be near 12.7
    // and break the bound of 1 below.
    double ox = 9, oy = 9;
    jitteredCircleMap(t(), x, y, &ox, &oy, 0.3);
    // Each of at most four circles pushes by at most 0.5 * 0.5.
    EXPECT_LE(std::hypot(ox, oy), 4 * 0.25);
    pushed += ox != 0.0 || oy != 0.0;
  }
  EXPECT_GT(pushed, 0);
}

TEST(LocalInversion, AddsAFallingBumpInsideTheUnitReach)
{
  struct Case
  {
    double x, y, k, amount, ox, oy;
  };
  // Here q = k (x^2 + y^2), and the point times (1 - q)^4 times amount is added while q < 1. The
  // first case adds 0.5 * 0.31640625 * 2 = 0.31640625 to ox and nothing to oy, as y is 0. The last
  // has 4 * (0.09 + 0.16) = 1, so a larger k shortens the reach.
  const Case cases[] = {
      {0.5, 0.0, 1.0, 2.0, 1.0 + 0.5 * std::pow(0.75, 4) * 2.0, 1.0},  // q = 0.25
      {0.0, 0.0, 1.0, 2.0, 1.0, 1.0},                                  // the centre adds 0
      {1.0, 0.0, 1.0, 2.0, 1.0, 1.0},                                  // q = 1: outside
      {0.3, 0.4, 4.0, 1.0, 1.0, 1.0},                                  // q = 1 again
  };
  for (const Case& c : cases) {
    double ox = 1.0, oy = 1.0;
    localinversion(c.x, c.y, &ox, &oy, c.k, c.amount);
    EXPECT_DOUBLE_EQ(ox, c.ox) << c.x << ", " << c.y;
    EXPECT_DOUBLE_EQ(oy, c.oy) << c.x << ", " << c.y;
  }
}

TEST(CircleGeometry, CircleThroughThreePoints)
{
  struct Case
  {
    double p0[2], p1[2], p2[2];
    int32_t ok;
    double cx, cy, r2;
  };
  // The third output is the squared radius. In the third case the centre (1, -2) is (3, 4), (-5,
  // 0) and (0, 5) away from the points, and each gives 25.
  const Case cases[] = {
      {{0, 0}, {1, 0}, {0, 1}, 1, 0.5, 0.5, 0.5},      // equal y0, y1
      {{1, 0}, {0, 1}, {-1, 0}, 1, 0.0, 0.0, 1.0},     // the other branch
      {{4, 2}, {-4, -2}, {1, 3}, 1, 1.0, -2.0, 25.0},  // centre (1, -2)
      {{0, 0}, {1, 1}, {2, 2}, 0, 0, 0, 0},            // collinear
      {{1, 1}, {1, 1}, {3, 0}, 0, 0, 0, 0},            // two equal points
  };
  for (const Case& c : cases) {
    // The -9 marks an untouched output: on failure the function must leave the first value alone.
    double out[3] = {-9, -9, -9};
    ASSERT_EQ(FindCircleFrom3P(c.p0, c.p1, c.p2, out), c.ok) << c.p0[0] << ", " << c.p0[1];
    if (!c.ok) {
      EXPECT_EQ(out[0], -9.0);
      continue;
    }
    EXPECT_DOUBLE_EQ(out[0], c.cx);
    EXPECT_DOUBLE_EQ(out[1], c.cy);
    EXPECT_DOUBLE_EQ(out[2], c.r2);
  }
  double p[2] = {0, 0}, q[2] = {1, 0}, out[3];
  EXPECT_EQ(FindCircleFrom3P(p, q, p, out), 0);  // the same array twice
}

TEST(CircleGeometry, IntersectionsAndFailures)
{
  const double h = std::sqrt(3.0) / 2.0;
  struct Case
  {
    double x0, y0, x1, y1, r0, r1;
    int32_t ok;
    double px, py, qx, qy;
  };
  // With d the distance of the centres, both points lie on the line at (d^2 + r0^2 - r1^2) / (2d)
  // from the first centre. For the circles that lie apart this is 25 / 10 = 2.5, for the nested
  // ones (1 + 25 - 1) / 2 = 12.5. When the circles do not meet, P and Q both get that foot.
  const Case cases[] = {
      {0, 0, 1, 0, 1, 1, 1, 0.5, -h, 0.5, h},   // two points
      {0, 0, 2, 0, 1, 1, 1, 1, 0, 1, 0},        // tangent: one point
      {0, 0, 5, 0, 1, 1, 0, 2.5, 0, 2.5, 0},    // apart: the radical foot
      {0, 0, 1, 0, 5, 1, 0, 12.5, 0, 12.5, 0},  // one inside the other
      {2, 3, 2, 3, 1, 2, 0, 2, 3, 2, 3},        // same centre: no division
  };
  for (const Case& c : cases) {
    double P[2], Q[2];
    // P and Q are checked in the failing cases too, since they are written whatever the return
    // value is.
    EXPECT_EQ(CircleIntersects(c.x0, c.y0, c.x1, c.y1, c.r0, c.r1, P, Q), c.ok);
    EXPECT_NEAR(P[0], c.px, 1e-12);
    EXPECT_NEAR(P[1], c.py, 1e-12);
    EXPECT_NEAR(Q[0], c.qx, 1e-12);
    EXPECT_NEAR(Q[1], c.qy, 1e-12);
  }
}

}  // namespace

}  // namespace spots_test
