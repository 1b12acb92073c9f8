// A picture made smaller in the decoder: each pixel is the mean of the
// source pixels its area covers, channel by channel.
#include "decoder/scaledown.h"

#include <gtest/gtest.h>

namespace scaledown_test {

namespace {

kvimg::Pixels picture(int32_t width, int32_t height, uint8_t (*value)(int32_t x, int32_t y, int c))
{
  kvimg::Pixels p;
  p.width = width;
  p.height = height;
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x)
      for (int c = 0; c < 4; ++c)
        p.argb.push_back(value(x, y, c));
  return p;
}

uint8_t at(const kvimg::Pixels& p, int32_t x, int32_t y, int c)
{
  return p.argb[(size_t(y) * size_t(p.width) + size_t(x)) * 4 + size_t(c)];
}

TEST(ScaleDownTest, EachPixelIsTheMeanOfTheAreaItCovers)
{
  // Columns of 0 and 200 alternating: halved, every pixel is their mean;
  // one row of 0, 90, 180 made two pixels wide shares the middle one.
  const kvimg::Pixels stripes =
      picture(8, 6, [](int32_t x, int32_t, int c) { return uint8_t(c == 0 ? 255 : x % 2 * 200); });
  kvimg::Pixels half;
  ASSERT_TRUE(kvdecoder::scaleDown(stripes, 4, 3, &half));
  ASSERT_EQ(half.width, 4);
  ASSERT_EQ(half.height, 3);
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 4; ++x) {
      EXPECT_EQ(at(half, x, y, 0), 255);
      EXPECT_EQ(at(half, x, y, 1), 100);
    }
  const kvimg::Pixels ramp = picture(3, 1, [](int32_t x, int32_t, int) { return uint8_t(x * 90); });
  kvimg::Pixels two;
  ASSERT_TRUE(kvdecoder::scaleDown(ramp, 2, 1, &two));
  EXPECT_EQ(at(two, 0, 0, 2), 30);   // (0 + 90 / 2) / 1.5
  EXPECT_EQ(at(two, 1, 0, 2), 150);  // (90 / 2 + 180) / 1.5
}

TEST(ScaleDownTest, SizesOutOfRangeMakeNothing)
{
  const kvimg::Pixels small = picture(4, 4, [](int32_t, int32_t, int) { return uint8_t(7); });
  kvimg::Pixels out;
  for (const auto& size : {std::pair{0, 2}, std::pair{2, 0}, std::pair{5, 4}, std::pair{4, 5}})
    EXPECT_FALSE(kvdecoder::scaleDown(small, size.first, size.second, &out));
  EXPECT_TRUE(out.argb.empty());
  ASSERT_TRUE(kvdecoder::scaleDown(small, 4, 4, &out));
  EXPECT_EQ(out.argb, small.argb);
}

}  // namespace

}  // namespace scaledown_test
