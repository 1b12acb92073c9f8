/*
 * Checks the noise functions against the lookup tables they read. Rows in three arrays drive the
 * general tests: kMembers reduces functions to scalars of (x, y, z) for the continuity,
 * out-of-range and extreme-cell checks, kLatticeCases pairs a function with a value worked out
 * from the tables by local hash helpers, and kRanges gives bounds for random points. The shaping
 * tests swap the seeded tables for flat ones, so that the noise has one known value and the curve
 * applied to it can be compared with hand-worked numbers. No tables are shared between tests, so
 * they can run in any order.
 */
#include "noise/noises.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <random>

#include "noise_test_support.h"

namespace noises_test {

namespace {

using Tab = const KVtables*;

// Every member seen as a scalar function of (x, y, z); vector members show
// one of their outputs. `dims` is the number of coordinates the member reads.
struct Member
{
  // Shown through SCOPED_TRACE when a check fails; a suffix such as ".3" or ".y" tells which
  // output of a vector member the row returns.
  const char* name;
  double (*eval)(Tab, double, double, double);
  // Bounds the axis loops of the tests. Too small a value leaves an axis unchecked; too large a
  // one breaks the zero test, since a bad value on a coordinate that is not read does not zero the
  // result.
  int dims;
};

// Calls a two-output member with the fixed last argument 1.5 and returns output `which`, which
// must be 0 or 1.
double out1Of2(void (*f)(Tab, double, double, double*, double*, double), Tab t, double x, double y,
               int which)
{
  // Both slots start at 0, so an output the member left unwritten would read as 0 here.
  // VectorMembersZeroEveryOutputOutsideTheLattice starts from 7 to tell the two apart.
  double o[2] = {0, 0};
  f(t, x, y, &o[0], &o[1], 1.5);
  return o[which];
}

// A row added here takes part in the continuity, out-of-range and extreme-cell tests at once. The
// lambdas capture nothing, which is what lets them convert to the plain function pointer in
// Member; extra parameters such as a scale or density are therefore fixed inside each lambda.
const Member kMembers[] = {
    {"frandom1D_linear", [](Tab t, double x, double, double) { return frandom1D_linear(t, x); }, 1},
    {"frandom1D", [](Tab t, double x, double, double) { return frandom1D(t, x); }, 1},
    {"frandom1D_balanced", [](Tab t, double x, double, double) { return frandom1D_balanced(t, x); },
     1},
    {"fPerlinNoise1D", [](Tab t, double x, double, double) { return fPerlinNoise1D(t, x); }, 1},
    {"frandom2D", [](Tab t, double x, double y, double) { return frandom2D(t, x, y); }, 2},
    {"ftrirandom2D", [](Tab t, double x, double y, double) { return ftrirandom2D(t, x, y); }, 2},
    {"frandom2DUnit", [](Tab t, double x, double y, double) { return frandom2DUnit(t, x, y); }, 2},
    {"frandom2DUnitgrain",
     [](Tab t, double x, double y, double) { return frandom2DUnitgrain(t, x, y); }, 2},
    {"frandom2D_Unitlinear",
     [](Tab t, double x, double y, double) { return frandom2D_Unitlinear(t, x, y); }, 2},
    {"frandom2DVector2D.y",
     [](Tab t, double x, double y, double) { return out1Of2(frandom2DVector2D, t, x, y, 1); }, 2},
    {"flinrandomVector.x",
     [](Tab t, double x, double y, double) { return out1Of2(flinrandomVector, t, x, y, 0); }, 2},
    {"fPerlinNoise2D_DBL.2",
     [](Tab t, double x, double y, double) { return out1Of2(fPerlinNoise2D_DBL, t, x, y, 1); }, 2},
    {"fPerlinNoise2DVector2D.2",
     [](Tab t, double x, double y, double) { return out1Of2(fPerlinNoise2DVector2D, t, x, y, 1); },
     2},
    {"frandom2DVector3D.3",
     [](Tab t, double x, double y, double) {
       // The array is not initialised, so the member has to write the third output on every path,
       // the one for coordinates outside the lattice included.
       double o[3];
       frandom2DVector3D(t, x, y, &o[0], &o[1], &o[2], 2.0);
       return o[2];
     },
     2},
    {"flinrandomVector3D.3",
     [](Tab t, double x, double y, double) {
       double o[3];
       flinrandomVector3D(t, x, y, &o[0], &o[1], &o[2], 2.0);
       return o[2];
     },
     2},
    {"fPerlinNoise2DVector3D.3",
     [](Tab t, double x, double y, double) {
       double o[3];
       fPerlinNoise2DVector3D(t, x, y, &o[0], &o[1], &o[2]);
       return o[2];
     },
     2},
    {"fPerlinNoise2D", [](Tab t, double x, double y, double) { return fPerlinNoise2D(t, x, y); },
     2},
    {"fPerlinNoise2D_cubed",
     [](Tab t, double x, double y, double) { return fPerlinNoise2D_cubed(t, x, y); }, 2},
    {"fPerlinLFO", [](Tab t, double x, double y, double) { return fPerlinLFO(t, x, y); }, 2},
    {"fUnitPerlinNoise2D",
     [](Tab t, double x, double y, double) { return fUnitPerlinNoise2D(t, x, y); }, 2},
    {"fRidgedPerlinNoise2D",
     [](Tab t, double x, double y, double) { return fRidgedPerlinNoise2D(t, x, y); }, 2},
    {"fSRidgednoise", [](Tab t, double x, double y, double) { return fSRidgednoise(t, x, y); }, 2},
    {"fsparcePerlinNoise2D",
     [](Tab t, double x, double y, double) { return fsparcePerlinNoise2D(t, x, y, -0.2); }, 2},
    {"fPerlinDunes", [](Tab t, double x, double y, double) { return fPerlinDunes(t, x, y, 0.7); },
     2},
    {"fUnitPerlinSaw2D",
     [](Tab t, double x, double y, double) { return fUnitPerlinSaw2D(t, x, y); }, 2},
    {"frandom2D_Unitlinear2",
     [](Tab t, double x, double y, double) { return frandom2D_Unitlinear2(t, x, y); }, 2},
    {"frandom3D", [](Tab t, double x, double y, double z) { return frandom3D(t, x, y, z); }, 3},
    {"ftrirandom3D", [](Tab t, double x, double y, double z) { return ftrirandom3D(t, x, y, z); },
     3},
    {"frandom3DVector3D.3",
     [](Tab t, double x, double y, double z) {
       double o[3];
       frandom3DVector3D(t, x, y, z, &o[0], &o[1], &o[2], 2.0);
       return o[2];
     },
     3},
    {"fUnitPerlinNoise3D",
     [](Tab t, double x, double y, double z) { return fUnitPerlinNoise3D(t, x, y, z); }, 3},
    {"fPerlinNoise3D",
     [](Tab t, double x, double y, double z) { return fPerlinNoise3D(t, x, y, z); }, 3},
    {"fPerlinNoise3DVector3D.3",
     [](Tab t, double x, double y, double z) {
       double o[3];
       fPerlinNoise3DVector3D(t, x, y, z, &o[0], &o[1], &o[2], 2.0);
       return o[2];
     },
     3},
    {"fUnitPerlinCracks3D",
     [](Tab t, double x, double y, double z) { return fUnitPerlinCracks3D(t, x, y, z); }, 3},
    {"fUnitPerlinSaw3D",
     [](Tab t, double x, double y, double z) { return fUnitPerlinSaw3D(t, x, y, z); }, 3},
};

// Puts v on one axis and keeps the other two at fixed fractional positions, so that a border is
// crossed along a single axis while the others stay inside a cell. Coordinates past the member's
// dims are passed but not read.
double evalOnAxis(const Member& m, Tab t, int axis, double v)
{
  double p[3] = {0.37, -0.61, 0.83};
  p[axis] = v;
  return m.eval(t, p[0], p[1], p[2]);
}

TEST(Noises, ContinuousAcrossCellBorders)
{
  auto t = seededTables();
  // Besides the borders around 0, these include places where the shifted part of the hash changes.
  // Cell 255 has 255 >> 8 = 0, but its far corner 256 has 256 >> 8 = 1; both cells that meet at
  // 256 must hash that corner alike or the noise jumps there.
  const double borders[] = {-513, -257, -256, -2, -1, 0, 1, 255, 256};
  for (const Member& m : kMembers) {
    SCOPED_TRACE(m.name);
    for (int axis = 0; axis < m.dims; axis++) {
      for (double b : borders) {
        double at = evalOnAxis(m, t.get(), axis, b);
        // A step of 1e-9 with a tolerance of 1e-4 admits slopes up to 1e5, far above what smooth
        // interpolation of these table values needs, while a jump between two unrelated corner
        // values stands out.
        EXPECT_NEAR(evalOnAxis(m, t.get(), axis, b - 1e-9), at, 1e-4)
            << "axis " << axis << " at " << b;
        EXPECT_NEAR(evalOnAxis(m, t.get(), axis, b + 1e-9), at, 1e-4)
            << "axis " << axis << " at " << b;
      }
    }
  }
}

TEST(Noises, CoordinatesBeyondTheLatticeGiveZero)
{
  auto t = seededTables();
  // Covers NaN, both infinities, huge finite values and the edges of int32_t. 2147483648.0 is the
  // first whole number above the int32_t range; -2147483648.0 would fit the type but is expected
  // to count as outside too.
  const double bad[] = {std::numeric_limits<double>::quiet_NaN(),
                        HUGE_VAL,
                        -HUGE_VAL,
                        1e250,
                        -1e250,
                        3e9,
                        2147483648.0,
                        -2147483648.0};
  for (const Member& m : kMembers) {
    SCOPED_TRACE(m.name);
    for (int axis = 0; axis < m.dims; axis++)
      for (double v : bad)
        EXPECT_EQ(evalOnAxis(m, t.get(), axis, v), 0.0) << v;
  }
}

TEST(Noises, ExtremeCellsInsideTheRangeAreFinite)
{
  // The neighbour of the last cell wraps; nothing overflows.
  auto t = seededTables();
  // 2147483647.5 has the floor 2147483647, the largest int32_t, so its neighbour i + 1 does not
  // fit the type. -2147483647.5 has the floor -2147483648, so the lowest cell is still used
  // although its own lower border counts as outside.
  const double edge[] = {2147483647.5, -2147483647.5, 2147483647.0, -2147483646.25};
  for (const Member& m : kMembers) {
    SCOPED_TRACE(m.name);
    for (int axis = 0; axis < m.dims; axis++)
      for (double v : edge)
        EXPECT_TRUE(std::isfinite(evalOnAxis(m, t.get(), axis, v))) << v;
  }
}

TEST(Noises, VectorMembersZeroEveryOutputOutsideTheLattice)
{
  auto t = seededTables();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Starting at 7 makes an output that was not written show up in the sum.
  double o[3] = {7, 7, 7};
  frandom3DVector3D(t.get(), 0.5, nan, 0.5, &o[0], &o[1], &o[2], 1.0);
  EXPECT_EQ(o[0] + o[1] + o[2], 0.0);
  double p[2] = {7, 7};
  fPerlinNoise2D_DBL(t.get(), 1e300, 0.5, &p[0], &p[1], 1.0);
  EXPECT_EQ(p[0] + p[1], 0.0);
  double q[2] = {7, 7};
  // Combines an out-of-range z with a null third output: the path that zeroes the outputs has to
  // skip the null pointer as well.
  fPerlinNoise3DVector3D(t.get(), 0.5, 0.5, -5e9, &q[0], &q[1], nullptr, 1.0);
  EXPECT_EQ(q[0] + q[1], 0.0);
}

// Table indices written out from the hash definitions.
int P1(Tab t, int i)
{
  // The shift keeps the pattern from repeating every 1024 cells: 3 and 1027 both read perm[3]
  // first, but then add 0 and 4. For negative i the mask still gives a valid index, as -3 & 1023 =
  // 1021, while -3 >> 8 = -1.
  return t->perm[(t->perm[i & 1023] + (i >> 8)) & 1023];
}
// Returns an index, not a table value, so one hash serves perm, rndVec3D and grad2D. Since y is
// added last, the corner at y + 1 is the next index.
int H2(Tab t, int x, int y)
{
  return (y + t->perm[x & 1023] + (x >> 8)) & 1023;
}
// Differs from H2 in the shift, so the two part from x = 256 on: 300 >> 8 = 1 but 300 >> 9 = 0.
// The mask must suit the table that is indexed, 1023 for perm and 255 for planeVec3D.
int H2coarse(Tab t, int x, int y, int mask)
{
  return (y + t->perm[x & 1023] + (x >> 9)) & mask;
}
// Hashes x and z as H2coarse does with mask 1023, looks the result up in perm and adds y last. The
// order of the axes matters: swapping y and z here would pick other corners.
int H3(Tab t, int x, int y, int z, int mask)
{
  return (y + t->perm[(z + t->perm[x & 1023] + (x >> 9)) & 1023]) & mask;
}

// One function at whole-number coordinates beside the value its corner should give. The expected
// side reads the tables directly and does not call the noise function, so the two sides are worked
// out independently.
struct LatticeCase
{
  const char* name;
  double (*actual)(Tab, int, int, int);
  double (*expected)(Tab, int, int, int);
};

// Rows whose expected value is 0 are noises that vanish at lattice points whatever the seed. The
// other constants, such as 0.5 for the saw and crack noises, do not depend on the tables either.
const LatticeCase kLatticeCases[] = {
    {"frandom1D", [](Tab t, int x, int, int) { return frandom1D(t, x); },
     [](Tab t, int x, int, int) { return double(P1(t, x)); }},
    {"frandom1D_balanced", [](Tab t, int x, int, int) { return frandom1D_balanced(t, x); },
     [](Tab t, int x, int, int) { return P1(t, x) - 511.5; }},
    {"frandom1D_linear", [](Tab t, int x, int, int) { return frandom1D_linear(t, x); },
     [](Tab t, int x, int, int) { return P1(t, x) - 511.5; }},
    {"fPerlinNoise1D", [](Tab t, int x, int, int) { return fPerlinNoise1D(t, x); },
     [](Tab, int, int, int) { return 0.0; }},
    {"frandom2D", [](Tab t, int x, int y, int) { return frandom2D(t, x, y); },
     [](Tab t, int x, int y, int) { return double(t->perm[H2(t, x, y)]); }},
    {"ftrirandom2D", [](Tab t, int x, int y, int) { return ftrirandom2D(t, x, y); },
     [](Tab t, int x, int y, int) { return double(t->perm[H2coarse(t, x, y, 1023)]); }},
    {"frandom2DUnit", [](Tab t, int x, int y, int) { return frandom2DUnit(t, x, y); },
     [](Tab t, int x, int y, int) { return t->rndVec3D[H2(t, x, y)][0]; }},
    {"frandom2DUnitgrain", [](Tab t, int x, int y, int) { return frandom2DUnitgrain(t, x, y); },
     [](Tab t, int x, int y, int) {
       const double* r = t->rndVec3D[H2(t, x, y)];
       return std::fabs(r[0]) * std::fabs(r[1]);
     }},
    {"frandom2D_Unitlinear", [](Tab t, int x, int y, int) { return frandom2D_Unitlinear(t, x, y); },
     [](Tab t, int x, int y, int) { return t->rndVec3D[H2(t, x, y)][1]; }},
    {"frandom2DVector2D",
     [](Tab t, int x, int y, int) {
       // The outputs are folded into one number with different weights, so swapping them changes
       // the result. With scale 2 the sum a + 3b becomes 2 g[0] + 6 g[1].
       double a, b;
       frandom2DVector2D(t, x, y, &a, &b, 2.0);
       return a + 3 * b;
     },
     [](Tab t, int x, int y, int) {
       const float* g = t->grad2D[H2(t, x, y)];
       return 2.0 * g[0] + 6.0 * g[1];
     }},
    {"frandom2DVector3D",
     [](Tab t, int x, int y, int) {
       // Only the third output is compared. It comes from an entry 517 further on, wrapped to the
       // table: index 700 leads to 1217 & 1023 = 193.
       double a, b, c;
       frandom2DVector3D(t, x, y, &a, &b, &c, 2.0);
       return c;
     },
     [](Tab t, int x, int y, int) { return 2.0 * t->grad2D[(H2(t, x, y) + 517) & 1023][0]; }},
    {"flinrandomVector",
     [](Tab t, int x, int y, int) {
       double a, b;
       flinrandomVector(t, x, y, &a, &b, 2.0);
       return a + 3 * b;
     },
     [](Tab t, int x, int y, int) {
       // The hash runs up to 1023 but is cut to its low eight bits for this table, so 700 reads
       // entry 188.
       const float* u = t->unitDir2D[H2(t, x, y) & 255];
       return 2.0 * u[0] + 6.0 * u[1];
     }},
    {"fPerlinNoise2D", [](Tab t, int x, int y, int) { return fPerlinNoise2D(t, x, y); },
     [](Tab, int, int, int) { return 0.0; }},
    {"fPerlinNoise2D_cubed", [](Tab t, int x, int y, int) { return fPerlinNoise2D_cubed(t, x, y); },
     [](Tab, int, int, int) { return 0.0; }},
    {"fPerlinLFO", [](Tab t, int x, int y, int) { return fPerlinLFO(t, x, y); },
     [](Tab, int, int, int) { return 0.0; }},
    {"fUnitPerlinNoise2D", [](Tab t, int x, int y, int) { return fUnitPerlinNoise2D(t, x, y); },
     [](Tab t, int x, int y, int) { return t->planeVec3D[H2coarse(t, x, y, 255)][2]; }},
    {"fRidgedPerlinNoise2D", [](Tab t, int x, int y, int) { return fRidgedPerlinNoise2D(t, x, y); },
     [](Tab t, int x, int y, int) {
       // Holds while the plane offset lies within -1 to 1, as in the seeded tables. Beyond that
       // the function gives 0, which RidgedShaping checks, whereas this formula would rise again.
       double r = 1 - std::fabs(t->planeVec3D[H2coarse(t, x, y, 255)][2]);
       return r * r * 256;
     }},
    {"fPerlinDunes", [](Tab t, int x, int y, int) { return fPerlinDunes(t, x, y, 0.5); },
     [](Tab, int x, int, int) { return (x & 1) ? 0.75 : -0.75; }},
    {"fPerlinNoise2DVector2D",
     [](Tab t, int x, int y, int) {
       double a, b;
       fPerlinNoise2DVector2D(t, x, y, &a, &b, 2.0);
       return b;
     },
     [](Tab t, int x, int y, int) {
       // The second output uses a plane 123 entries further on, wrapped at 256: index 200 leads to
       // 323 & 255 = 67.
       return 2.0 * t->planeVec3D[(H2coarse(t, x, y, 255) + 123) & 255][2];
     }},
    {"fUnitPerlinSaw2D", [](Tab t, int x, int y, int) { return fUnitPerlinSaw2D(t, x, y); },
     [](Tab, int, int, int) { return 0.5; }},
    {"frandom2D_Unitlinear2",
     [](Tab t, int x, int y, int) { return frandom2D_Unitlinear2(t, x, y); },
     [](Tab, int, int, int) { return 0.0; }},
    {"frandom3D", [](Tab t, int x, int y, int z) { return frandom3D(t, x, y, z); },
     [](Tab t, int x, int y, int z) { return double(t->perm[H3(t, x, y, z, 1023)]); }},
    {"ftrirandom3D", [](Tab t, int x, int y, int z) { return ftrirandom3D(t, x, y, z); },
     [](Tab t, int x, int y, int z) { return double(t->perm[H3(t, x, y, z, 1023)]); }},
    {"frandom3DVector3D",
     [](Tab t, int x, int y, int z) {
       double a, b, c;
       frandom3DVector3D(t, x, y, z, &a, &b, &c, 2.0);
       return c;
     },
     [](Tab t, int x, int y, int z) {
       // The same step of 517 as in the 2D version, but here the third output reads component 1 of
       // the entry, not component 0.
       return 2.0 * t->grad2D[(H3(t, x, y, z, 1023) + 517) & 1023][1];
     }},
    {"fUnitPerlinNoise3D",
     [](Tab t, int x, int y, int z) { return fUnitPerlinNoise3D(t, x, y, z); },
     [](Tab, int, int, int) { return 0.0; }},
    {"fUnitPerlinCracks3D",
     [](Tab t, int x, int y, int z) { return fUnitPerlinCracks3D(t, x, y, z); },
     [](Tab, int, int, int) { return 0.5; }},
    {"fUnitPerlinSaw3D", [](Tab t, int x, int y, int z) { return fUnitPerlinSaw3D(t, x, y, z); },
     [](Tab, int, int, int) { return 0.5; }},
};

TEST(Noises, LatticePointsReadTheirCorner)
{
  // Negative coordinates reach the lattice point as the far corner of the
  // cell below.
  auto t = seededTables();
  // Mixes signs and sizes to reach the masks and both shifts: -1025 & 1023 = 1023, -300 >> 8 = -2
  // but -300 >> 9 = -1, and 700 >> 9 = 1. Functions of fewer dimensions ignore the later
  // coordinates.
  const int points[][3] = {{0, 0, 0},    {3, 5, 2},      {-3, 5, -1},        {4, -7, 9},
                           {-1, -1, -1}, {-300, 600, 7}, {700, -1025, -513}, {-2, -2, 300}};
  for (const LatticeCase& c : kLatticeCases) {
    SCOPED_TRACE(c.name);
    for (const auto& p : points)
      EXPECT_NEAR(c.actual(t.get(), p[0], p[1], p[2]), c.expected(t.get(), p[0], p[1], p[2]), 1e-9)
          << "at (" << p[0] << ", " << p[1] << ", " << p[2] << ")";
  }
}

TEST(Noises, ValuesBetweenLatticePoints)
{
  auto t = seededTables();
  // Halfway between two points the linear noise is the mean of both corners. Subtracting 511.5,
  // the middle of 0 to 1023, centres it on zero.
  EXPECT_DOUBLE_EQ(frandom1D_linear(t.get(), 3.5), (P1(t.get(), 3) + P1(t.get(), 4)) / 2.0 - 511.5);
  // Entry 1024 of perm is the y + 1 neighbour of entry 1023.
  int iy = (1023 - t->perm[5]) & 1023;
  // Makes sure the chosen row ends on the last index. As 5 >> 8 = 0, only perm[5] is added: if it
  // were 20, iy would be 1003 and the hash 1023.
  ASSERT_EQ(H2(t.get(), 5, iy), 1023);
  // Near 1023 a double still resolves steps of about 1e-13, so subtracting 1e-12 keeps y inside
  // cell iy. The value is then almost wholly that of the far corner, index 1024, which must hold
  // the same number as perm[0].
  EXPECT_NEAR(frandom2D(t.get(), 5.0, iy + 1 - 1e-12), t->perm[0], 1e-6);
}

// A function with the bounds its results must keep; lo is always included.
struct RangeCase
{
  const char* name;
  double (*eval)(Tab, double, double, double);
  double lo, hi;
  // True when hi itself must not be reached, which turns the upper check from <= into <.
  bool hiOpen;
};

// Bounds belong to the arguments fixed in the lambda as well: the upper limit 4 of the sparse
// noise is stated for density 0.1, and another density scales the result differently.
const RangeCase kRanges[] = {
    {"frandom1D", [](Tab t, double x, double, double) { return frandom1D(t, x); }, 0, 1023, false},
    {"frandom1D_balanced", [](Tab t, double x, double, double) { return frandom1D_balanced(t, x); },
     -511.5, 511.5, false},
    {"frandom2D", [](Tab t, double x, double y, double) { return frandom2D(t, x, y); }, 0, 1023,
     false},
    {"frandom3D", [](Tab t, double x, double y, double z) { return frandom3D(t, x, y, z); }, 0,
     1023, false},
    {"ftrirandom2D", [](Tab t, double x, double y, double) { return ftrirandom2D(t, x, y); }, 0,
     1023, false},
    {"ftrirandom3D", [](Tab t, double x, double y, double z) { return ftrirandom3D(t, x, y, z); },
     0, 1023, false},
    {"frandom2DUnit", [](Tab t, double x, double y, double) { return frandom2DUnit(t, x, y); }, -1,
     1, true},
    {"frandom2DUnitgrain",
     [](Tab t, double x, double y, double) { return frandom2DUnitgrain(t, x, y); }, 0, 1, false},
    {"fRidgedPerlinNoise2D",
     [](Tab t, double x, double y, double) { return fRidgedPerlinNoise2D(t, x, y); }, 0, 256,
     false},
    {"fSRidgednoise", [](Tab t, double x, double y, double) { return fSRidgednoise(t, x, y); }, 0,
     256, false},
    {"fsparcePerlinNoise2D",
     [](Tab t, double x, double y, double) { return fsparcePerlinNoise2D(t, x, y, 0.1); }, 0, 4,
     false},
};

TEST(Noises, StayInTheirRanges)
{
  auto t = seededTables();
  std::mt19937 rng(99);
  // Reaches past 256 and 512 on both sides of zero, so the shifted parts of the hashes take
  // several values.
  std::uniform_real_distribution<double> coord(-700.0, 700.0);
  for (const RangeCase& r : kRanges) {
    SCOPED_TRACE(r.name);
    for (int i = 0; i < 4000; i++) {
      // The compiler may evaluate the three draws in any order, so no check can count on one
      // particular point. The bounds have to hold wherever it lands.
      double v = r.eval(t.get(), coord(rng), coord(rng), coord(rng));
      // ASSERT rather than EXPECT ends the test at the first bad value instead of reporting up to
      // 4000 of them for a row.
      ASSERT_GE(v, r.lo);
      if (r.hiOpen) {
        ASSERT_LT(v, r.hi);
      } else {
        ASSERT_LE(v, r.hi);
      }
    }
  }
}

TEST(Noises, ShapeIdentities)
{
  auto t = seededTables();
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> coord(-300.0, 300.0);
  for (int i = 0; i < 500; i++) {
    double x = coord(rng), y = coord(rng), z = coord(rng);
    EXPECT_EQ(fPerlinDunes(t.get(), x, y, 2.0), 0.0);
    // Exact comparison works because 512 is a power of two: the multiplication changes only the
    // exponent and rounds nothing.
    EXPECT_EQ(fPerlinNoise3D(t.get(), x, y, z), 512.0 * fUnitPerlinNoise3D(t.get(), x, y, z));
  }
}

TEST(Noises, NullThirdOutputLeavesTheOthersAlone)
{
  auto tables = seededTables();
  using Vector3 = void (*)(Tab, double, double, double, double*, double*, double*);
  // Brings five functions to one signature. The 2D ones drop z, and fPerlinNoise2DVector3D takes
  // no scale.
  const Vector3 members[] = {
      [](Tab t, double x, double y, double, double* a, double* b, double* c) {
        frandom2DVector3D(t, x, y, a, b, c, 3.0);
      },
      [](Tab t, double x, double y, double, double* a, double* b, double* c) {
        flinrandomVector3D(t, x, y, a, b, c, 3.0);
      },
      [](Tab t, double x, double y, double, double* a, double* b, double* c) {
        fPerlinNoise2DVector3D(t, x, y, a, b, c);
      },
      [](Tab t, double x, double y, double z, double* a, double* b, double* c) {
        frandom3DVector3D(t, x, y, z, a, b, c, 3.0);
      },
      [](Tab t, double x, double y, double z, double* a, double* b, double* c) {
        fPerlinNoise3DVector3D(t, x, y, z, a, b, c, 3.0);
      },
  };
  for (Vector3 f : members) {
    double full[3], part[2];
    // The same point is evaluated with and without the third output. The first two must match to
    // the last bit, since leaving an output out may not alter the arithmetic of the others.
    f(tables.get(), 12.3, -4.56, 7.89, &full[0], &full[1], &full[2]);
    f(tables.get(), 12.3, -4.56, 7.89, &part[0], &part[1], nullptr);
    EXPECT_EQ(part[0], full[0]);
    EXPECT_EQ(part[1], full[1]);
  }
}

// Tables whose plane gradients are all (0, 0, offset): the plane noises then
// equal the offset everywhere, which exposes their shaping.
std::unique_ptr<KVtables> flatPlaneTables(double offset)
{
  auto t = std::make_unique<KVtables>();
  // perm has 1025 entries, the last repeating the first so that index + 1 needs no wrap: 1024 &
  // 1023 = 0. The identity order keeps each looked-up index valid.
  for (int i = 0; i < 1025; i++)
    t->perm[i] = i & 1023;
  // With no slope in x or y, each corner contributes just the offset, and blending equal values
  // gives the offset back. Only perm and planeVec3D are set here, so the result suits functions
  // that read these two.
  for (auto& v : t->planeVec3D) {
    v[0] = v[1] = 0.0;
    v[2] = offset;
  }
  return t;
}

// The plain ridge is (1 - |n|)^2 * 256, and 0 once |n| reaches 1: for n = -0.5 that is 0.25 * 256
// = 64. Without the cut-off, n = 1.5 would also give 64.
TEST(Noises, RidgedShaping)
{
  struct Case
  {
    double n, ridged, sridged;
  } cases[] = {
      {0.0, 256.0, 0.99375 * 0.99375 * 256},               // the rounded crease: a' = 0.25
      {0.01, 0.99 * 0.99 * 256, 0.98975 * 0.98975 * 256},  // a = 0.4: a' = 0.41
      {0.1, 0.9 * 0.9 * 256, 0.9 * 0.9 * 256},
      {-0.5, 64.0, 64.0},
      {1.0, 0.0, 0.0},
      {1.5, 0.0, 0.0},
      {-3.0, 0.0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    auto t = flatPlaneTables(c.n);
    EXPECT_NEAR(fRidgedPerlinNoise2D(t.get(), 3.3, -8.1), c.ridged, 1e-9);
    EXPECT_NEAR(fSRidgednoise(t.get(), 3.3, -8.1), c.sridged, 1e-9);
  }
}

// The expected values follow ((n + density) / (1 + density)^2)^2, and 0 when n + density is not
// positive. For 0.5 and 0.3 this is (0.8 / 1.69)^2. The sign has to be tested before squaring, or
// -0.2 + 0.1 would come out above zero.
TEST(Noises, SparseShaping)
{
  struct Case
  {
    double n, density, expected;
  } cases[] = {
      {0.5, 0.3, (0.8 / 1.69) * (0.8 / 1.69)},
      {-0.2, 0.1, 0.0},
      {0.1, -0.1, 0.0},
      {1.5, -1.2, 56.25},  // (0.3 / 0.04)^2
      {1.5, -1.0, 0.0},    // no scale left: nothing, not a division by zero
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.density);
    auto t = flatPlaneTables(c.n);
    EXPECT_NEAR(fsparcePerlinNoise2D(t.get(), -7.7, 2.2, c.density), c.expected, 1e-9);
  }
}

// fPerlinLerp blends a 3 by 3 grid whose columns lie at u = 0, 0.5 and 1. The first row belongs to
// v = 1, so v runs against the order of the arguments.
TEST(Noises, GridInterpolation)
{
  // Rows (10, 20, 30) at v = 1, (40, 50, 60) at v = 0.5, (70, 80, 90) at v = 0.
  auto lerp9 = [](double u, double v) {
    return fPerlinLerp(u, v, 10, 20, 30, 40, 50, 60, 70, 80, 90);
  };
  struct Case
  {
    double u, v, expected;
  } cases[] = {
      {0.0, 1.0, 10},
      {1.0, 1.0, 30},
      {0.0, 0.0, 70},
      {1.0, 0.0, 90},
      {0.5, 0.5, 50},
      {0.25, 1.0, 15},  // halfway between the first two columns: smoothstep(0.5) =
                        // 0.5
      {0.0, 0.75, 25},  // halfway between the first two rows
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(lerp9(c.u, c.v), c.expected) << c.u << ", " << c.v;
}

}  // namespace

}  // namespace noises_test
