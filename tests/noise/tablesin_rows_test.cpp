// The row form of the table sine against the one-argument form.
#include <bit>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

#include "noise/tables.h"

namespace tablesin_rows_test {

namespace {

// The table sine of a row gives, argument for argument, the one-argument
// bits: both signs, the table's seams (each half turn and the last entry
// before the turn), zeros, tiny values, arguments whose position needs the
// period's reduction, infinities and NaN, mixed into the same groups of four.
TEST(NoiseBitExact, TableSinRowMatchesTheOneArgumentForm)
{
  constexpr double kStep = 2 * std::numbers::pi / 8192;
  std::vector<double> x = {0.0,
                           -0.0,
                           std::numeric_limits<double>::denorm_min(),
                           -std::numeric_limits<double>::denorm_min(),
                           kStep * 4095.5,
                           kStep * 4096,
                           -kStep * 4096,
                           kStep * 8191.999,
                           -kStep * 8191.999,
                           std::numbers::pi,
                           2 * std::numbers::pi,
                           1.6e6,
                           -1.6e6,
                           1.7e6,
                           1e300,
                           std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN()};
  std::mt19937_64 random(7);
  for (int k = 0; k < 4000; k++) {
    const double unit = double(random() >> 11) * 0x1p-53 * 2.0 - 1.0;
    x.push_back(std::ldexp(unit, int(random() % 24) - 8));
  }
  for (int n : {int(x.size()), 6}) {
    std::vector<double> out(n);
    TableSin_batch(x.data(), out.data(), n);
    for (int i = 0; i < n; i++)
      ASSERT_EQ(std::bit_cast<uint64_t>(out[i]), std::bit_cast<uint64_t>(TableSin(x[i])))
          << "argument " << x[i] << ", n " << n;
  }
}

}  // namespace

}  // namespace tablesin_rows_test
