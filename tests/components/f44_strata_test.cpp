// strataRocksBRow gives, sample for sample, the bits of strataRocksBSample
// with its own fresh layers memo: rows that cross many layers and stay in
// one, layers cut in (d < 0) and rising, rocks values whose ease is and is not
// capped, shades past full, points with no layer, NaN and infinite inputs,
// and rows whose length is not a multiple of four; strataRocksBAltitudeRow
// gives the same altitudes without the colour or the second output.
#include <bit>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

#include "components/f44/strata.h"
#include "noise/tables.h"

namespace f44_strata_test {

namespace {

uint64_t bitsOf(double v)
{
  return std::bit_cast<uint64_t>(v);
}

TEST(F44Strata, RowMatchesTheSampleStepSampleBySample)
{
  KVtables tables;
  SetRndTempTables(&tables, 46);
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case
  {
    const char* what;
    double x0, dx;      // the master x along the row
    double alt0, dalt;  // the altitude along the row
    double v0, dv;      // the rocks' value along the row
    double frequency;
  };
  const Case cases[] = {
      {"slow layers", -64.0, 0.067, 3.0, 0.002, 0.4, 0.011, 2.0},
      {"a layer a sample", -3.0, 0.41, -8.0, 0.93, -0.5, 0.037, 7.0},
      {"rocks past the ease", 10.0, 0.05, 1.0, 0.01, 1.7, 0.02, 2.0},
      {"negative frequency", 5.0, -0.3, 0.5, -0.17, 0.9, -0.013, -3.0},
      {"outside the lattice", 1e12, 1e11, 0.0, 0.0, 0.5, 0.0, 1e3},
  };
  for (const Case& c : cases) {
    for (int n : {37, 16, 3}) {
      std::vector<double> x(n), y(n, 21.5), v(n), second(n), r(n), g(n), b(n), alt(n);
      for (int i = 0; i < n; ++i) {
        x[i] = c.x0 + i * c.dx;
        alt[i] = c.alt0 + i * c.dalt;
        v[i] = c.v0 + i * c.dv;
        second[i] = 0.8 - 0.05 * i;
        r[i] = 4.0 + 0.1 * i;
        g[i] = 3.0;
        b[i] = 8.5 - 0.2 * i;
      }
      if (n == 37) {
        v[5] = nan;
        alt[9] = inf;
        x[13] = nan;
        second[17] = -inf;
      }
      const StrataRocksB p{&tables, 0.3, c.frequency, 4.0};
      std::vector<double> wr = r, wg = g, wb = b, walt = alt, altOnly = alt;
      for (int i = 0; i < n; ++i) {
        StrataLayers fresh;
        strataRocksBSample(p, fresh, x[i], y[i], v[i], second[i], wr[i], wg[i], wb[i], walt[i]);
      }
      strataRocksBRow(p, x.data(), y.data(), v.data(), second.data(), r.data(), g.data(), b.data(),
                      alt.data(), n);
      strataRocksBAltitudeRow(p, x.data(), y.data(), v.data(), altOnly.data(), n);
      for (int i = 0; i < n; ++i) {
        ASSERT_EQ(bitsOf(alt[i]), bitsOf(walt[i])) << c.what << ": altitude, sample " << i;
        ASSERT_EQ(bitsOf(altOnly[i]), bitsOf(walt[i]))
            << c.what << ": altitude without colour, sample " << i;
        ASSERT_EQ(bitsOf(r[i]), bitsOf(wr[i])) << c.what << ": red, sample " << i;
        ASSERT_EQ(bitsOf(g[i]), bitsOf(wg[i])) << c.what << ": green, sample " << i;
        ASSERT_EQ(bitsOf(b[i]), bitsOf(wb[i])) << c.what << ": blue, sample " << i;
      }
    }
  }
}

}  // namespace

}  // namespace f44_strata_test
