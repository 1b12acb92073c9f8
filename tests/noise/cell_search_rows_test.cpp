// The row forms of the cone, circle and crystal searches give, sample for sample, the
// bits of the one-sample functions: over a dense field of samples (so that
// many lie within a cone's reach), at cell borders, at the lattice range's
// ends and at values no cell holds, for cone sizes from none to huge and for
// any starting height.
#include <bit>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

#include "noise/cellular.h"
#include "noise/spots.h"
#include "noise_test_support.h"

namespace cell_search_rows_test {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

uint64_t bitsOf(double v)
{
  return std::bit_cast<uint64_t>(v);
}

struct Samples
{
  std::vector<double> x, y;
  void add(double u, double v)
  {
    x.push_back(u);
    y.push_back(v);
  }
};

// Groups of four in range, groups with one sample out of range in each lane
// position, and an odd count so that a short tail is left.
Samples samples()
{
  Samples s;
  for (double u = -3.01; u < 3.0; u += 0.061)
    for (double v = -2.03; v < 2.0; v += 0.13)
      s.add(u, v);
  const double special[] = {
      0.0,          -0.0,      1.0,        -1.0,         0.5,           0.99999999999999989,
      -1e-300,      1e9 + 0.3, -1e9 - 0.7, 2147483647.5, -2147483647.5, -2147483648.0,
      2147483648.0, 1e250,     kNaN,       kInf};
  for (double u : special)
    for (double v : {0.25, -0.0, 1.0, -3.5})
      s.add(u, v), s.add(v, u);
  s.add(0.1, 0.2);
  return s;
}

TEST(CellSearchRows, ConesRowMatchesTheOneSampleForm)
{
  auto t = seededTables(1234);
  const Samples s = samples();
  const int n = int(s.x.size());
  for (double size : {4.0, 1.3, 0.7, 0.0, -2.0, 1e-200, 1e200, kInf, kNaN}) {
    for (double start : {0.0, -0.0, -kInf, 0.6, kNaN}) {
      std::vector<double> row(n, start);
      Jitter_Cones_batch(t.get(), s.x.data(), s.y.data(), row.data(), size, n);
      for (int i = 0; i < n; i++) {
        double single = start;
        Jitter_Cones(t.get(), s.x[i], s.y[i], &single, size);
        ASSERT_EQ(bitsOf(row[i]), bitsOf(single))
            << "size " << size << ", start " << start << ", sample " << i << " (" << s.x[i] << ", "
            << s.y[i] << ")";
      }
    }
  }
}

TEST(CellSearchRows, CircleRowMatchesTheOneSampleForm)
{
  auto t = seededTables(4321);
  const Samples s = samples();
  const int n = int(s.x.size());
  std::vector<double> row(n);
  Jitter_Circle_batch(t.get(), s.x.data(), s.y.data(), row.data(), n);
  for (int i = 0; i < n; i++)
    ASSERT_EQ(bitsOf(row[i]), bitsOf(Jitter_Circle(t.get(), s.x[i], s.y[i])))
        << "sample " << i << " (" << s.x[i] << ", " << s.y[i] << ")";
  // A short row leaves what lies past it alone.
  std::vector<double> shortRow(5, 7.0);
  Jitter_Circle_batch(t.get(), s.x.data(), s.y.data(), shortRow.data(), 3);
  EXPECT_EQ(shortRow[3], 7.0);
  EXPECT_EQ(shortRow[4], 7.0);
}

TEST(CellSearchRows, CristalRowMatchesTheOneSampleForm)
{
  auto t = seededTables(777);
  const Samples s = samples();
  const int n = int(s.x.size());
  std::vector<double> row(n);
  for (double scale : {0.0053125, -1.0}) {
    for (double sharpen : {0.0, 0.5, -3.0, kNaN}) {
      Jitter_Cristal_batch(t.get(), s.x.data(), s.y.data(), row.data(), scale, sharpen, n);
      for (int i = 0; i < n; i++)
        ASSERT_EQ(bitsOf(row[i]), bitsOf(Jitter_Cristal(t.get(), s.x[i], s.y[i], scale, sharpen)))
            << "scale " << scale << ", sharpen " << sharpen << ", sample " << i << " (" << s.x[i]
            << ", " << s.y[i] << ")";
    }
  }
}

// A damaged permutation (values far outside 0..1023) is read as safely by the
// rows as by the one-sample forms, with the same results.
TEST(CellSearchRows, DamagedPermutationGivesTheOneSampleResults)
{
  auto t = seededTables(99);
  for (int i = 0; i < 1024; i += 7)
    t->perm[i] = (i % 2 ? 1 : -1) * 2000000000 + i;
  arb_compRndVecTable(t.get());
  const Samples s = samples();
  const int n = int(s.x.size());
  std::vector<double> cones(n, 0.0), circle(n), cristal(n);
  Jitter_Cones_batch(t.get(), s.x.data(), s.y.data(), cones.data(), 4.0, n);
  Jitter_Circle_batch(t.get(), s.x.data(), s.y.data(), circle.data(), n);
  Jitter_Cristal_batch(t.get(), s.x.data(), s.y.data(), cristal.data(), 0.01, 0.5, n);
  for (int i = 0; i < n; i++) {
    double single = 0.0;
    Jitter_Cones(t.get(), s.x[i], s.y[i], &single, 4.0);
    ASSERT_EQ(bitsOf(cones[i]), bitsOf(single)) << "cones, sample " << i;
    ASSERT_EQ(bitsOf(circle[i]), bitsOf(Jitter_Circle(t.get(), s.x[i], s.y[i])))
        << "circle, sample " << i;
    ASSERT_EQ(bitsOf(cristal[i]), bitsOf(Jitter_Cristal(t.get(), s.x[i], s.y[i], 0.01, 0.5)))
        << "cristal, sample " << i;
  }
}

}  // namespace

}  // namespace cell_search_rows_test
