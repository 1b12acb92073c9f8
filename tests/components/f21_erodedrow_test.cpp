// erodedFractalRow gives, sample for sample, the bits of
// Multifractal2Dparam_procptr over fpnoise_erodedfract: across erosion
// levels, octave counts, band limits inside and beyond the octaves, with and
// without the record's rotation, a phase, rows of every length from any
// start, and points outside the lattice range; in each lane form.
#include <bit>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

#include "components/common/lanes.h"
#include "components/f21/f21_terrainparts.h"
#include "lane_test_points.h"
#include "noise/drivers.h"
#include "noise/multifractal.h"
#include "noise/tables.h"

namespace f21_erodedrow_test {

namespace {

struct Settings
{
  double phase, erosion, f0, fmax, amp;
  int16_t octaves;
  bool rotates;
};

// The whole row of `count`, then rows of 1 to 17 samples, each from nine
// starts (every place in a group of eight lanes).
std::vector<std::pair<int, int>> rowSpans(int count)
{
  std::vector<std::pair<int, int>> spans = {{0, count}};
  for (int n = 1; n <= 17; ++n)
    for (int start = 0; start <= 8; ++start)
      spans.emplace_back(start + 3 * n, n);
  return spans;
}

TEST(F21ErodedRow, MatchesTheDriverSampleBySample)
{
  KVtables tables;
  SetRndTempTables(&tables, 50);
  const std::vector<double> x = laneTestCoordinates(1, 40), y = laneTestCoordinates(2, 40);
  const Settings cases[] = {
      {0, 0.5, 0.25, 43, 1.0 / 64, 32, true},  // the Gallery's relief
      {0, 0.0, 0.25, 43, 1.0 / 64, 32, false},
      {0.3, 1.0, 0.5, 1e300, 0.5, 70, true},     // ended by the amplitude
      {0, 0.25, 1.0, 1e300, 1.0 / 64, 3, true},  // ended by the octave count
      {0, 0.5, 4.0, 3.0, 1.0 / 64, 16, true},    // one octave, beyond the band
      {0, 0.5, 1.0, 1.5, 1.0 / 64, 1, true},
  };
  for (const Settings& s : cases) {
    fractalsinfos fi;
    Kovrelin_DefaultFractGlobals(&fi);
    fi.tables = &tables;
    fi.octaves = s.octaves;
    if (!s.rotates)
      fi.rotSin = 0;
    std::vector<double> want(x.size());
    for (size_t i = 0; i < x.size(); ++i) {
      fractalsinfos one = fi;
      want[i] = Multifractal2Dparam_procptr(&one, fpnoise_erodedfract, x[i], y[i], s.phase,
                                            s.erosion, s.f0, s.fmax, s.amp, 0.5);
    }
    // Every form, over the whole row and over rows of 1 to 17 samples
    // starting anywhere (a last group of each length, lanes past the end).
    for (KVlanes lanes : {KVlanes::one, KVlanes::four, KVlanes::eight}) {
      for (auto [start, n] : rowSpans(int(x.size()))) {
        std::vector<double> out(n);
        erodedFractalRow(&fi, x.data() + start, y.data() + start, out.data(), n, s.phase, s.erosion,
                         s.f0, s.fmax, s.amp, 0.5, lanes);
        for (int i = 0; i < n; ++i)
          ASSERT_EQ(std::bit_cast<uint64_t>(out[i]), std::bit_cast<uint64_t>(want[start + i]))
              << "lanes " << int(lanes) << ", sample " << start + i << " (" << x[start + i] << ", "
              << y[start + i] << "), erosion " << s.erosion << ", octaves " << s.octaves
              << ", fmax " << s.fmax << ": " << out[i] << " for " << want[start + i];
      }
    }
  }
}

}  // namespace

}  // namespace f21_erodedrow_test
