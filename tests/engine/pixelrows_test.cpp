// The pixel rows of the render path: the four-lane forms give the bytes of
// the one-pixel forms over rows of every length from anywhere, at the edges
// of the bytes' ranges, at the no-value marker, NaN and infinities.
#include "engine/pixelrows.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace pixelrows_test {

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Values about the edges of the scale: bytes 0 and 255 (8 on the colour
// scale), the marker, NaN, infinities, signed zeros.
const double kEdges[] = {0.0,   -0.0,          1.0 / 32,  7.96875, 7.99,   8.0,  8.01,
                         -0.01, 3.3,           gINFINITY, 1e300,   -1e300, kNaN, kInf,
                         -kInf, gINFINITY / 2, 2.5,       0.03,    4.0,    5.5,  1.2345};

std::vector<double> edgeRow(int count, int step)
{
  std::vector<double> v;
  for (int k = 0; k < count; ++k)
    v.push_back(kEdges[(k * step) % std::size(kEdges)] + (k >= 50 ? k * 0.071 : 0.0));
  return v;
}

bool sameBytes(const normalcolor* a, const normalcolor* b, int n)
{
  return std::memcmp(a, b, sizeof(normalcolor) * size_t(n)) == 0;
}

constexpr int kStarts[] = {0, 1, 3, 22, 47};

TEST(PixelRows, DirectRGBFourLanesGiveTheOnePixelBytes)
{
  const std::vector<double> red = edgeRow(70, 1), green = edgeRow(70, 5), blue = edgeRow(70, 8);
  const std::vector<double> alpha = edgeRow(70, 13);
  const normalcolor noValue{7, 1, 2, 3};
  for (const double* a : {static_cast<const double*>(nullptr), alpha.data()})
    for (int start : kStarts)
      for (int n = 1; n <= 17; ++n) {
        normalcolor one[17], four[17];
        const double* at = a != nullptr ? a + start : nullptr;
        KV_directRGBRow(&red[start], &green[start], &blue[start], at, noValue, one, n, false);
        KV_directRGBRow(&red[start], &green[start], &blue[start], at, noValue, four, n, true);
        ASSERT_TRUE(sameBytes(one, four, n)) << start << " " << n << " " << (a != nullptr);
      }
  // The one-pixel form at the edges: a byte's saturation, the marker's
  // colour, NaN as 0.
  const double r[] = {8.0, gINFINITY, kNaN, -1.0};
  const double g[] = {7.99, 1.0, 1.0, 2.0};
  const double b[] = {0.03, 1.0, 1.0, 1e300};
  normalcolor out[4];
  KV_directRGBRow(r, g, b, nullptr, noValue, out, 4, false);
  EXPECT_EQ(out[0], (normalcolor{255, 255, 255, 0}));
  EXPECT_EQ(out[1], noValue);
  EXPECT_EQ(out[2], (normalcolor{255, 0, 32, 32}));
  EXPECT_EQ(out[3], (normalcolor{255, 0, 64, 255}));
}

TEST(PixelRows, ShadingFourLanesGiveTheOnePixelBytes)
{
  const std::vector<double> first = edgeRow(70, 2), second = edgeRow(70, 4);
  std::vector<normalcolor> pixels;
  for (int i = 0; i < 70; ++i)
    pixels.push_back(
        normalcolor{uint8_t(i * 37), uint8_t(i * 11), uint8_t(255 - i), uint8_t(i * 5)});
  for (double k : {0.0, 0.3, -0.06, 12000.0, kInf})
    for (double base : {0.78, -1.0})
      for (int start : kStarts)
        for (int n = 1; n <= 17; ++n) {
          normalcolor one[17], four[17];
          std::copy_n(&pixels[start], n, one);
          std::copy_n(&pixels[start], n, four);
          KV_shadeRow(one, &first[start], &second[start], k, base, 1.333, n, false);
          KV_shadeRow(four, &first[start], &second[start], k, base, 1.333, n, true);
          ASSERT_TRUE(sameBytes(one, four, n)) << k << " " << base << " " << start << " " << n;
        }
  // The one-pixel form: the base alone where k is 0, the factor's limit, a
  // factor of 0 or less or NaN gives black and keeps the flag byte.
  const double f[] = {0.0, 10.0, -10.0, kNaN};
  const double s[] = {5.0, 0.0, 0.0, 0.0};
  normalcolor px[4];
  for (normalcolor& p : px)
    p = normalcolor{9, 100, 200, 250};
  KV_shadeRow(px, f, s, 0.0, 0.5, 1.333, 1, false);
  EXPECT_EQ(px[0], (normalcolor{9, 50, 100, 125}));
  KV_shadeRow(px + 1, f + 1, s + 1, 1.0, 0.78, 1.333, 3, false);
  EXPECT_EQ(px[1], (normalcolor{9, 133, 255, 255}));
  EXPECT_EQ(px[2], (normalcolor{9, 0, 0, 0}));
  EXPECT_EQ(px[3], (normalcolor{9, 0, 0, 0}));
}

}  // namespace

}  // namespace pixelrows_test
