// The row forms of the ripples and hexagon heights against their one-sample
// forms, bit for bit.
#include "components/f21/f21_waverows.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <numbers>
#include <vector>

namespace f21_waverows_test {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Rows as a render's are (fine steps across cells, both signs, y fixed or
// changing within groups of four), then extreme values in groups of their
// own and mixed with ordinary ones: zeros of both signs, whole numbers,
// values past the 32-bit cell range, the 1e250 marker, infinities and NaN.
struct Points
{
  std::vector<double> x, y;
};

Points rows()
{
  Points p;
  for (int k = 0; k < 800; k++) {
    p.x.push_back(k * 0.0173 - 6.9);
    p.y.push_back(k < 400 ? -2.2 : (k - 600) * 0.0117);
  }
  const double extremes[] = {0.0,  -0.0,  1.0,    -1.0, -3.0,  0.5,  -0.5,   3e9,
                             -3e9, 1e250, -1e250, kInf, -kInf, kNaN, 1e-300, 2147483647.5};
  for (double a : extremes)
    for (double b : extremes) {
      p.x.push_back(a);
      p.y.push_back(b);
    }
  for (double a : extremes) {
    p.x.push_back(a);
    p.y.push_back(0.3);
    p.x.push_back(1.7);
    p.y.push_back(a);
  }
  return p;
}

void expectSameBits(const std::vector<double>& got, const std::vector<double>& want,
                    const Points& p, const char* what)
{
  for (size_t i = 0; i < want.size(); i++)
    ASSERT_EQ(std::bit_cast<uint64_t>(got[i]), std::bit_cast<uint64_t>(want[i]))
        << what << ", sample " << i << " at (" << p.x[i] << ", " << p.y[i] << ")";
}

// row(x, y, out, n) over rows of every length up to two groups of eight and
// one more, from anywhere (in the fine rows, across their end and among the
// extremes), against the one-sample values `want` of the points.
template <class Row>
void expectRowsOfAnyLength(Row row, const std::vector<double>& want, const Points& p,
                           const char* what)
{
  const int total = int(p.x.size());
  for (int start : {0, 3, 395, 789, 801, 1000, total - 17})
    for (int length = 1; length <= 17; length++) {
      double part[17];
      row(&p.x[start], &p.y[start], part, length);
      for (int i = 0; i < length; i++)
        ASSERT_EQ(std::bit_cast<uint64_t>(part[i]), std::bit_cast<uint64_t>(want[start + i]))
            << what << ", start " << start << ", length " << length << ", sample " << i;
    }
}

// The member's precomputation from A (ripples), B (phase) and C (scale).
F21precomputed ripplesOf(double a, double b, double c)
{
  return {2 * a + 0.5, kPi * b, c, 1 / c};
}

TEST(F21WaveRows, RipplesRowMatchesTheOneSampleForm)
{
  const Points p = rows();
  for (const F21precomputed& pre :
       {ripplesOf(1, 1, kPi), ripplesOf(0, -3.5, 1), ripplesOf(6, 0.25, 16), ripplesOf(2, 0, 1e-3),
        ripplesOf(1e9, 1, kPi), F21precomputed{2.5, kPi, kInf, 0}}) {
    const int total = int(p.x.size());
    std::vector<double> got(total), want(total);
    f21_ripplesRow(pre, p.x.data(), p.y.data(), got.data(), total);
    for (int i = 0; i < total; i++)
      want[i] = f21_rippleAt(pre, p.x[i], p.y[i]);
    expectSameBits(got, want, p, "ripples");
    expectRowsOfAnyLength([&](const double* x, const double* y, double* out,
                              int n) { f21_ripplesRow(pre, x, y, out, n); },
                          want, p, "ripples");
  }
}

TEST(F21WaveRows, HexagonsRowMatchesTheOneSampleForm)
{
  const Points p = rows();
  const double slant = std::sin(kPi / 6), stretch = 1 / std::cos(kPi / 6);
  struct Params
  {
    double a, b, s;
  };
  for (Params q : {Params{2, 0, 2}, Params{-1.5, 3.25, 0.0625}, Params{8, -17, 7.9}}) {
    const int total = int(p.x.size());
    std::vector<double> want(total);
    for (int i = 0; i < total; i++) {
      const double w = (p.y[i] / q.s) * stretch;
      want[i] = q.a * f21_hexTile(p.x[i] / q.s + q.b - slant * w, w);
    }
    std::vector<double> got(total);
    f21_hexatileRow(q.a, q.b, q.s, slant, stretch, p.x.data(), p.y.data(), got.data(), total);
    expectSameBits(got, want, p, "hexagons");
    expectRowsOfAnyLength(
        [&](const double* x, const double* y, double* out, int n) {
          f21_hexatileRow(q.a, q.b, q.s, slant, stretch, x, y, out, n);
        },
        want, p, "hexagons");
  }
}

}  // namespace

}  // namespace f21_waverows_test
