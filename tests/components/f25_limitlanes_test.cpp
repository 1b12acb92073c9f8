// GenericDiskLimitRow gives, sample for sample, the bits of GenericDiskLimit
// in each lane form the processor runs: on the Apollonian Tile's set and its
// variations (colour by pass, the wrap of x alone, other periods, an outside
// limit circle), and on sets the lanes do not run (a hit that does not end
// the run, other line types); rows of whole and partial groups.
#include "components/f25/f25_limitlanes.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

#include "lane_test_points.h"
#include "tests/components/f25_test_support.h"

namespace f25_limitlanes_test {

namespace {

// The Apollonian Tile's set, as its member prepares it.
CILabData apollonianLab(dvector3d circles[3])
{
  CILabData lab{};
  lab.iterations = 48;
  lab.background = {255, 10, 20, 30};
  const dvector3d limits[] = {{0, 0, 1}, {-2, 0, 1}, {2, 0, 1}, {0, 2, 1}, {0, -2, 1}};
  std::copy(std::begin(limits), std::end(limits), lab.limit);
  lab.limitCount = 5;
  SquareCircleRadius(lab.limitCount, lab.limit);
  circles[0] = F25_lineRecord(2, 0, 2);
  circles[1] = F25_lineRecord(5, 0, 2);
  circles[2] = F25_lineRecord(7, 0, 0);
  lab.circleCount = 3;
  lab.period = 8;
  return lab;
}

void expectSameBits(const F25journey& got, const F25journey& want, double x, double y)
{
  const double g[5] = {got.x, got.y, got.r, got.g, got.b};
  const double w[5] = {want.x, want.y, want.r, want.g, want.b};
  for (int k = 0; k < 5; ++k)
    EXPECT_EQ(std::bit_cast<uint64_t>(g[k]), std::bit_cast<uint64_t>(w[k]))
        << "output " << k << " at (" << x << ", " << y << "): " << g[k] << " for " << w[k];
}

void expectRowMatches(const CILabData& lab, const dvector3d* circles, const std::vector<double>& x,
                      const std::vector<double>& y)
{
  const cpalette p = F25_fourKeys();
  for (KVlanes lanes : {KVlanes::four, KVlanes::eight}) {
    if (KV_lanesUpTo(lanes) != lanes)
      continue;
    SCOPED_TRACE(lanes == KVlanes::four ? "four lanes" : "eight lanes");
    const int n = int(x.size());
    std::vector<F25journey> row(n);
    GenericDiskLimitRow(lab, circles, p, x.data(), y.data(), row.data(), n, lanes);
    for (int i = 0; i < n; ++i)
      expectSameBits(row[i], GenericDiskLimit(lab, circles, p, x[i], y[i]), x[i], y[i]);
  }
}

void expectLanesMatch(const CILabData& lab, const dvector3d* circles)
{
  const std::vector<double> x = laneTestCoordinates(25, 9, 400);
  for (size_t shift : {size_t(0), size_t(1), size_t(7)}) {
    std::vector<double> y(x.size());
    for (size_t i = 0; i < x.size(); ++i)
      y[i] = x[(i + shift * 4) % x.size()];
    for (size_t n : {x.size(), size_t(13), size_t(3), size_t(0)})
      expectRowMatches(lab, circles, std::vector<double>(x.begin(), x.begin() + n),
                       std::vector<double>(y.begin(), y.begin() + n));
  }
}

TEST(F25LimitLanes, ApollonianSetAndItsVariations)
{
  dvector3d circles[3];
  const CILabData apollonian = apollonianLab(circles);
  struct Variation
  {
    const char* what;
    void (*change)(CILabData&);
  };
  const Variation variations[] = {
      {"as prepared", [](CILabData&) {}},
      {"colour by pass", [](CILabData& l) { l.variant = 3; }},
      {"wrap of x alone", [](CILabData& l) { l.xOnly = 1; }},
      {"period 2", [](CILabData& l) { l.period = 2; }},
      {"no wrap", [](CILabData& l) { l.period = 0; }},
      {"one pass", [](CILabData& l) { l.iterations = 1; }},
      {"one limit", [](CILabData& l) { l.limitCount = 1; }},
      {"an outside limit", [](CILabData& l) { l.limit[4].z = -30; }},
      {"overlapping limits", [](CILabData& l) { l.limit[3].z = 6; }},
      {"hits keep going", [](CILabData& l) { l.keepGoing = 1; }},
  };
  for (const Variation& v : variations) {
    SCOPED_TRACE(v.what);
    CILabData lab = apollonian;
    v.change(lab);
    expectLanesMatch(lab, circles);
  }
}

// Around the corners (+-2, +-2) of the folded square a point lies in no limit
// and outside the inversion's circle: a pass leaves it as it is, and the
// lanes end such a sample early. A grid over two periods mixes those samples
// with ones that reach that place after a few passes, with ones that stay
// only in x or only in y, and with hits, in rows of 1 to 17 samples.
TEST(F25LimitLanes, SamplesThatAPassLeavesAsTheyAre)
{
  dvector3d circles[3];
  CILabData lab = apollonianLab(circles);
  std::vector<double> x, y;
  for (int i = 0; i < 44; ++i)
    for (int j = 0; j < 56; ++j) {
      x.push_back(-8 + 0.37 * i);
      y.push_back(-8 + 0.29 * j);
    }
  const std::vector<double> corners = {1.9, -1.9, 5.9, -5.9, 2.1, -2.1, 1.75, 2.0};
  for (double u : corners)
    for (double v : corners) {
      x.push_back(u);
      y.push_back(v);
    }
  for (int variant : {0, 1}) {
    SCOPED_TRACE(variant == 0 ? "as prepared" : "wrap of x alone");
    lab.xOnly = uint16_t(variant);
    expectRowMatches(lab, circles, x, y);
    for (int n = 1; n <= 17; ++n)
      for (size_t start = 0; start + n <= x.size(); start += 61)
        expectRowMatches(lab, circles,
                         std::vector<double>(x.begin() + start, x.begin() + start + n),
                         std::vector<double>(y.begin() + start, y.begin() + start + n));
  }
}

TEST(F25LimitLanes, OtherLineTypesTakeTheSampleBySamplePath)
{
  dvector3d circles[3];
  const CILabData lab = apollonianLab(circles);
  circles[1] = F25_lineRecord(4, 0, 1.5);
  expectLanesMatch(lab, circles);
  circles[1] = F25_lineRecord(5, 0, 1.5);
  circles[0] = F25_lineRecord(2, 0, 2.5);
  expectLanesMatch(lab, circles);
}

}  // namespace

}  // namespace f25_limitlanes_test
