// Vectors of finite values further apart than the largest double, as a
// damaged table file gives them: fitting and resampling keep every value
// finite, and ordinary vectors keep their results.
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

#include "foundation/vectors.h"

namespace extreme_vectors_test {

namespace {

constexpr double kMax = std::numeric_limits<double>::max();

TEST(ExtremeVectors, FittingValuesFurtherApartThanTheLargestDoubleStaysInRange)
{
  std::vector<double> x{-kMax, kMax, 0.0, -kMax / 2};
  dvector_fitToRange(x.data(), int32_t(x.size()), 0.0, 1.0);
  EXPECT_EQ(x[0], 0.0);
  EXPECT_DOUBLE_EQ(x[1], 1.0);
  EXPECT_DOUBLE_EQ(x[2], 0.5);
  EXPECT_DOUBLE_EQ(x[3], 0.25);

  const double tiny = std::numeric_limits<double>::denorm_min();
  std::vector<double> close{-tiny, 0.0, -tiny};  // the inverse of the span is infinite
  dvector_fitToRange(close.data(), 3, 0.0, 1.0);
  EXPECT_EQ(close, (std::vector<double>{0.0, 1.0, 0.0}));

  std::vector<double> ordinary{2.0, 4.0, 3.0};
  dvector_fitToRange(ordinary.data(), 3, 0.0, 1.0);
  EXPECT_EQ(ordinary, (std::vector<double>{0.0, 1.0, 0.5}));
}

TEST(ExtremeVectors, ResamplingBetweenFarApartValuesStaysFinite)
{
  std::vector<double> in{-kMax, kMax, -kMax};
  std::vector<double> out(7);
  dvector_resample(in.data(), out.data(), 3, 7);
  for (double v : out)
    EXPECT_TRUE(std::isfinite(v)) << v;
  EXPECT_EQ(out[0], -kMax);

  std::vector<double> ordinary{0.0, 1.0};
  std::vector<double> four(4);
  dvector_resample(ordinary.data(), four.data(), 2, 4);
  EXPECT_EQ(four, (std::vector<double>{0.0, 0.5, 1.0, 1.0}));
}

}  // namespace

}  // namespace extreme_vectors_test
