/*
 * Checks the lookup tables of KVtables and the sine functions built on a table. Some tests fill
 * the tables from a seed, others write perm by hand and call arb_compRndVecTable, which derives
 * the gradient, direction and random vector arrays from it. Expected values are worked out from
 * perm itself, so a change to an index offset or a scale shows up here. The sine functions take no
 * table argument; they are compared with std::sin and with the sinTable of a separately built
 * KVtables.
 */
#include "noise/tables.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <set>

#include "noise_test_support.h"

namespace tables_test {

namespace {

// This is 8192 / (2 pi): it turns an angle into a position among the 8192 steps of a full turn.
constexpr double kStepsPerRadian = 1303.7972938088067;

// The part of the tables derived from the permutation (the palette and the
// sine table excluded).
bool sameDerivedTables(const KVtables& a, const KVtables& b)
{
  // memcmp compares bits, so tables that differ only by rounding, or by the sign of a zero, count
  // as different.
  return std::memcmp(a.perm, b.perm, sizeof a.perm) == 0 &&
         std::memcmp(a.grad2D, b.grad2D, sizeof a.grad2D) == 0 &&
         std::memcmp(a.unitDir2D, b.unitDir2D, sizeof a.unitDir2D) == 0 &&
         std::memcmp(a.rndVec3D, b.rndVec3D, sizeof a.rndVec3D) == 0 &&
         std::memcmp(a.planeVec3D, b.planeVec3D, sizeof a.planeVec3D) == 0;
}

TEST(Tables, ShuffleGivesAPermutationWithTheRepeatedEntry)
{
  for (unsigned seed : {1u, 7778u, 424242u}) {
    SCOPED_TRACE(seed);
    srandom(seed);
    auto t = std::make_unique<KVtables>();
    arb_init_Tables(t.get());
    // The set leaves out entry 1024, which repeats entry 0. 1024 distinct integers between 0 and
    // 1023 can only be each value once.
    std::set<int> seen(t->perm, t->perm + 1024);
    EXPECT_EQ(seen.size(), 1024u);
    EXPECT_EQ(*seen.begin(), 0);
    EXPECT_EQ(*seen.rbegin(), 1023);
    EXPECT_EQ(t->perm[1024], t->perm[0]);
  }
}

TEST(Tables, SeedMakesTablesReproducible)
{
  auto reference = seededTables(7778);
  // Zero and negative seeds all have to give the tables of 7778. -32768 is included because its
  // negation does not fit in a short.
  struct Case
  {
    short seed;
    bool sameAs7778;
  } cases[] = {{7778, true}, {0, true}, {-1, true}, {-32768, true}, {1, false}, {7777, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seed);
    auto t = seededTables(c.seed);
    EXPECT_EQ(sameDerivedTables(*t, *reference), c.sameAs7778);
  }
  // Calls in between do not matter: the seed alone decides.
  random();
  EXPECT_TRUE(sameDerivedTables(*seededTables(7778), *reference));
}

TEST(Tables, DerivedTablesStayInTheirRanges)
{
  auto t = seededTables();
  for (int i = 0; i < 1025; i++) {
    for (float g : t->grad2D[i]) {
      EXPECT_GE(g, -511.5f);
      EXPECT_LE(g, 511.5f);
      // An entry is a whole number minus 511.5, so twice the entry has no fraction left.
      EXPECT_EQ(std::fmod(double(g) * 2.0, 1.0), 0.0) << "grad2D[" << i << "] = " << g;
    }
  }
  for (int i = 0; i < 1026; i++)
    for (double r : t->rndVec3D[i]) {
      EXPECT_GE(r, -1.0);
      // The entries are perm / 512 - 1: 0 gives -1 and 1023 gives 0.998046875, so 1 itself is not
      // reached.
      EXPECT_LE(r, 0.998046875);
    }
  for (int i = 0; i < 257; i++) {
    const double* v = t->planeVec3D[i];
    EXPECT_NEAR(v[0] * v[0] + v[1] * v[1], 1.0, 1e-15);
    // The bound is 511.5 / 2048, the largest offset that a permutation value of 0 or 1023 can
    // give.
    EXPECT_GE(v[2], -0.249755859375);
    EXPECT_LE(v[2], 0.249755859375);
  }
  for (int i = 0; i < 256; i++) {
    // Both direction tables carry the angle perm[i] mod 360 degrees.
    double angle = (t->perm[i] % 360) * M_PI / 180.0;
    EXPECT_NEAR(t->planeVec3D[i][0], std::cos(angle), 1e-12);
    EXPECT_NEAR(t->planeVec3D[i][1], std::sin(angle), 1e-12);
    EXPECT_NEAR(t->unitDir2D[i][0], 0.25 * std::cos(angle), 1e-7);
    EXPECT_NEAR(t->unitDir2D[i][1], 0.25 * std::sin(angle), 1e-7);
  }
}

TEST(Tables, RepeatedEntriesCopyTheFirstOnes)
{
  auto t = seededTables();
  EXPECT_EQ(t->grad2D[1024][0], t->grad2D[0][0]);
  EXPECT_EQ(t->grad2D[1024][1], t->grad2D[0][1]);
  for (int k = 0; k < 3; k++) {
    EXPECT_EQ(t->rndVec3D[1024][k], t->rndVec3D[0][k]);
    // This table repeats two rows, 1024 and 1025, where the other two checked here repeat one; a
    // read at index + 1 or + 2 past row 1023 thus needs no wrap.
    EXPECT_EQ(t->rndVec3D[1025][k], t->rndVec3D[1][k]);
    EXPECT_EQ(t->planeVec3D[256][k], t->planeVec3D[0][k]);
  }
}

TEST(Tables, DerivationFromAKnownPermutation)
{
  // The reversed permutation: perm[i] = 1023 - i.
  auto t = std::make_unique<KVtables>();
  for (int i = 0; i < 1024; i++)
    t->perm[i] = 1023 - i;
  // The derivation has to write this entry itself; a stale value must not get into the result.
  t->perm[1024] = -5;  // rebuilt from perm[0]
  arb_compRndVecTable(t.get());
  EXPECT_EQ(t->perm[1024], 1023);
  // grad2D[0] = (1023 - 511.5, perm[(1023 + 73) & 1023] - 511.5 = perm[72] - 511.5)
  EXPECT_EQ(t->grad2D[0][0], 511.5f);
  EXPECT_EQ(t->grad2D[0][1], 951 - 511.5f);
  // rndVec3D[3] = (1020/512 - 1, perm[(1020 + 333) & 1023]/512 - 1, perm[515]/512 - 1)
  EXPECT_EQ(t->rndVec3D[3][0], 1020 / 512.0 - 1);
  // 1020 + 333 = 1353 wraps to 329, where the reversed permutation holds 694, so the entry is
  // 0.35546875.
  EXPECT_EQ(t->rndVec3D[3][1], (1023 - 329) / 512.0 - 1);
  EXPECT_EQ(t->rndVec3D[3][2], (1023 - 515) / 512.0 - 1);
  // planeVec3D[2]: angle (1021 mod 360) = 301 degrees; offset from perm[645]
  EXPECT_NEAR(t->planeVec3D[2][0], std::cos(301 * M_PI / 180), 1e-14);
  EXPECT_NEAR(t->planeVec3D[2][1], std::sin(301 * M_PI / 180), 1e-14);
  // perm[645] is 378, so the offset is -133.5 / 2048 = -0.065185546875.
  EXPECT_EQ(t->planeVec3D[2][2], (1023 - 645 - 511.5) / 2048.0);
}

TEST(Tables, DerivationToleratesEntriesOutsideThePermutation)
{
  // A damaged stored permutation must not make the derivation read outside
  // the table.
  auto t = std::make_unique<KVtables>();
  // The values lie near both ends of the int range, so an index offset added without care would
  // overflow, and an unmasked index would land far outside the table.
  for (int i = 0; i < 1024; i++)
    t->perm[i] = (i % 3 == 0) ? -1000000007 : 2147483647 - i;
  arb_compRndVecTable(t.get());
  EXPECT_EQ(t->perm[1024], t->perm[0]);
}

TEST(TableSin, MatchesTheSineToTableAccuracy)
{
  EXPECT_EQ(TableSin(0.0), 0.0);
  EXPECT_NEAR(TableSin(M_PI / 2), 1.0, 1e-12);
  // Linear interpolation over steps of 2 pi / 8192 is off by at most the step squared over 8,
  // about 7.4e-8, which just fits the tolerance.
  for (double x = -20.0; x <= 20.0; x += 0.0137)
    ASSERT_NEAR(TableSin(x), std::sin(x), 1e-7) << "x = " << x;
}

TEST(TableSin, IsOddEverywhere)
{
  // 1.6e6 and 1.7e6 lie on either side of about 1.647e6, where the position reaches 2^31 and the
  // period reduction sets in.
  const double xs[] = {1e-300, 0.3, 1.0, M_PI, 3.2, 100.25, 1.6e6, 1.7e6, 1e9, 1e250};
  for (double x : xs) {
    SCOPED_TRACE(x);
    EXPECT_EQ(TableSin(-x), -TableSin(x));
    // niTableSin gives the same value for both signs, so it cannot stand in for TableSin on
    // negative arguments.
    EXPECT_EQ(niTableSin(-x), niTableSin(x));
  }
}

TEST(TableSin, ReadsTheValuesTheTableBuilderWrites)
{
  auto t = seededTables();
  // Only half a turn is read from the table; the second half is the first negated, so entry(5096)
  // is -sinTable[1000].
  auto entry = [&](int k) { return k < 4096 ? t->sinTable[k] : -t->sinTable[k - 4096]; };
  EXPECT_EQ(t->sinTable[0], 0.0);
  EXPECT_EQ(t->sinTable[2048], std::sin(2048 / kStepsPerRadian));
  // Positions inside step k, across the half turn (4095) and the wrap (8191).
  struct Case
  {
    int k;
    double within;
  } cases[] = {{0, 0.25}, {1000, 0.5}, {4095, 0.5}, {4096, 0.75}, {8191, 0.5}, {8191, 0.999}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.k);
    double x = (c.k + c.within) / kStepsPerRadian;
    double position = x * kStepsPerRadian;
    // The fraction is taken from the recomputed position and not from c.within, because dividing
    // and multiplying back may round.
    double f = position - c.k;
    // The mask makes step 8191 interpolate towards entry 0.
    double a = entry(c.k), b = entry((c.k + 1) & 8191);
    EXPECT_DOUBLE_EQ(TableSin(x), a + (b - a) * f);
    // niTableSin returns the entry at the start of the step, without interpolation.
    EXPECT_EQ(niTableSin(x), a);
  }
  EXPECT_EQ(niTableSin(-1.0), niTableSin(1.0));
}

TEST(TableSin, LargeAndNonFiniteArgumentsGiveDefinedValues)
{
  // Beyond |x| * 8192 / 2pi >= 2^31 the argument is reduced by the period.
  for (double x : {1.65e6, 1e7, 123456789.0, 1e9}) {
    SCOPED_TRACE(x);
    EXPECT_NEAR(TableSin(x), std::sin(x), 1e-5);
  }
  double huge = TableSin(1e250);
  // At this size neighbouring doubles are many periods apart, so no accuracy can be asked for,
  // only a finite value within the sine's range.
  EXPECT_TRUE(std::isfinite(huge));
  EXPECT_LE(std::fabs(huge), 1.0);
  const double nonFinite[] = {std::numeric_limits<double>::quiet_NaN(), HUGE_VAL, -HUGE_VAL};
  for (double x : nonFinite) {
    EXPECT_EQ(TableSin(x), 0.0);
    EXPECT_EQ(niTableSin(x), 0.0);
  }
}

}  // namespace

}  // namespace tables_test
