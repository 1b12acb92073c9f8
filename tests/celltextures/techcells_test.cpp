// Tech motif and tech panel cells: the rules that hold over whole sweeps,
// and points worked by hand under the identity permutation.
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

#include "cell_test_support.h"
#include "celltextures/techmotifs.h"
#include "celltextures/techpanels.h"

namespace techcells_test {

namespace {

// Calls f on 320 by 192 points, row by row, on both sides of zero. Both extents are multiples of
// 32, so a rule with period 8, 16 or 32 meets each residue equally often. The same f is called
// throughout, so counters captured by reference add up over the sweep.
template <typename F>
void forGrid(F&& f)
{
  for (int32_t y = -96; y < 96; y++) {
    for (int32_t x = -160; x < 160; x++)
      f(x, y);
  }
}

TEST(TechMotifs, BuildBColumnsComeFirst)
{
  auto t = seededCellTables();
  forGrid([&](int32_t x, int32_t y) {
    // Starting from a value other than 0 shows that the call writes the code at each point.
    int16_t code = 7;
    const double level = LABTXT_TEK_BuildB(t.get(), x, y, &code);
    EXPECT_EQ(code, 0);
    // The column test must come first: at (-32, 16) both masks give 0 and the level is 1.0, not
    // 0.5. Masking a negative coordinate keeps the period across the origin.
    if ((x & 31) == 0) {
      EXPECT_EQ(level, 1.0) << x << " " << y;
    } else if ((y & 15) == 0) {
      EXPECT_EQ(level, 0.5) << x << " " << y;
    }
  });
}

TEST(TechMotifs, CityBlockStreetsParcelsAndTowers)
{
  auto t = seededCellTables();
  int towers = 0;
  forGrid([&](int32_t x, int32_t y) {
    int16_t code = 99;
    const double level = LABTXT_CityBblock(t.get(), x, y, 0.0, &code);
    if ((x & 15) < 2 || (y & 15) < 2) {
      EXPECT_EQ(level, -0.75);
      EXPECT_EQ(code, 6);
    }
    if (level == -0.5) {
      EXPECT_EQ(code, 6);
    }
    // The rule runs one way: a tower needs low hash bits of 15, but such a hash need not give a
    // tower. The count keeps the check from passing on a sweep without towers.
    if (level == 2.0) {
      EXPECT_EQ(kvcell::hash(t.get(), 3, y, x) & 15, 15) << x << " " << y;
      towers++;
    }
  });
  EXPECT_GT(towers, 0);
  // Identity: block type (y >> 3) + (x >> 3) = 1 is an empty parcel.
  auto id = identityCellTables();
  int16_t code = 0;
  // 10 & 15 and 5 & 15 are both at least 2, so the point lies clear of the streets and the level
  // comes from the parcel.
  EXPECT_EQ(LABTXT_CityBblock(id.get(), 10, 5, 0.0, &code), -0.5);
  EXPECT_EQ(code, 6);
}

TEST(TechMotifs, MondrianRectsTruncatesItsSeed)
{
  auto t = seededCellTables();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct
  {
    // Fractions drop toward zero, so -0.9 pairs with 0 and not -1. NaN and values beyond the
    // 32-bit integer range must act as seed 0.
    double a, b;
  } same[] = {{3.9, 3.0}, {-0.9, 0.0}, {nan, 0.0}, {1e300, 0.0}, {-1e10, 0.0}};
  int differ = 0;
  forGrid([&](int32_t x, int32_t y) {
    for (const auto& s : same) {
      int16_t ca = 0, cb = 0;
      EXPECT_EQ(LABTXT_mondrianRects(t.get(), x, y, s.a, &ca),
                LABTXT_mondrianRects(t.get(), x, y, s.b, &cb));
      EXPECT_EQ(ca, cb);
    }
    int16_t c3 = 0, c4 = 0;
    // Adds 1 where seeds 3 and 4 give different levels; without this, a cell that ignored its seed
    // would pass the pairs above.
    differ += LABTXT_mondrianRects(t.get(), x, y, 3.0, &c3) !=
              LABTXT_mondrianRects(t.get(), x, y, 4.0, &c4);
  });
  EXPECT_GT(differ, 0);
}

TEST(TechMotifs, LinesFollowTheShiftedEdges)
{
  auto t = seededCellTables();
  forGrid([&](int32_t x, int32_t y) {
    int16_t code = 3;
    const double level = LABTXT_TEK_lines(t.get(), x, y, &code);
    EXPECT_EQ(code, 0);
    // Only nonzero levels are tied to an edge 8 units further along both axes; a zero level says
    // nothing about the edge there.
    if (level != 0.0) {
      EXPECT_EQ(level, 0.5);
      EXPECT_EQ(LABTXT_TEK_randomEdges(t.get(), x + 8, y + 8), 1.0) << x << " " << y;
    }
  });
}

TEST(TechPanels, BordersAndFrames)
{
  auto t = seededCellTables();
  forGrid([&](int32_t x, int32_t y) {
    int16_t code = 0;
    if ((x & 7) == 0 || (y & 7) == 0) {
      EXPECT_EQ(LABTXT2D_A(t.get(), x, y, &code), 0.0);
      EXPECT_EQ(code, 4);
    }
    // The frame takes both end units of each 8-unit cell, so units 7 and 8 form a double line
    // between neighbours, while the border above is unit 0 alone.
    const bool frame = (x & 7) == 0 || (x & 7) == 7 || (y & 7) == 0 || (y & 7) == 7;
    const double cube = LABTXT2D_CubeGrid(t.get(), x, y, &code);
    if (frame) {
      EXPECT_EQ(cube, 1.0);
      EXPECT_EQ(code, 7);
    } else {
      EXPECT_LT(cube, 0.5);
    }
  });
}

TEST(TechPanels, HandWorkedPointsUnderTheIdentity)
{
  auto t = identityCellTables();
  // Mayan at (87, 7): h = H_4(7, 87) = 5, base 0.125 (code 5); rings k = 1..6
  // hold sx = sy = 7, each adding d = 5 / 2048, the last setting code 1.
  int16_t code = 0;
  // Each term is a multiple of 1/2048, so the sum is exactly 286/2048 and can be compared without
  // a tolerance.
  double expected = 0.125;
  for (int k = 1; k <= 6; k++)
    expected += 5 / 2048.0;
  EXPECT_EQ(LABTXT2D_Mayan(t.get(), 87, 7, &code), expected);
  EXPECT_EQ(code, 1);

  // Comput at (17, 2): t = H_4(2, 17) & 3 = 1, rack k = H_3(17, 2) = 2 misses
  // (y even): the raised floor 0.25, code 5. At (18, 3) rack 2 holds.
  EXPECT_EQ(LABTXT2D_Comput(t.get(), 17, 2, &code), 0.25);
  EXPECT_EQ(code, 5);
  EXPECT_EQ(LABTXT2D_Comput(t.get(), 18, 3, &code), 0.75);
  EXPECT_EQ(code, 1);
  EXPECT_EQ(LABTXT2D_Comput(t.get(), 16, 3, &code), 0.0);  // wall
  EXPECT_EQ(code, 4);
}

}  // namespace

}  // namespace techcells_test
