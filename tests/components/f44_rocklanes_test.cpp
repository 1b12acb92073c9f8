// fracturedRocksDRow gives, sample for sample, the bits of the swap-and-turn
// driver over fp1fracturedrocksD (its value and its second output): band
// limits that end the octaves inside, just past and well past the band, on
// the octave count, before any octave, with and without the record's turn,
// batches whose length is not a multiple of four, and points with no lattice
// cell.
#include <bit>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

#include "components/f44/rocklanes.h"
#include "components/f44/terrain.h"
#include "lane_test_points.h"
#include "noise/drivers.h"
#include "noise/multifractal.h"
#include "noise/tables.h"

namespace f44_rocklanes_test {

namespace {

TEST(F44RockLanes, MatchTheDriverSampleBySample)
{
  KVtables tables;
  SetRndTempTables(&tables, 44);
  const std::vector<double> x = laneTestCoordinates(1, 70), y = laneTestCoordinates(2, 70);
  const std::vector<double> z = laneTestCoordinates(3, 9);
  struct Run
  {
    double f0, fmax;
    int16_t octaves;
    bool turns;
  };
  const Run runs[] = {
      {0.2, 40, 16, true},    // ends past the band, blended
      {0.2, 40, 16, false},   // the same without the turn
      {0.2, 1e300, 5, true},  // ends on the octave count
      {3.0, 2.9, 16, true},   // no full octave, blended toward the far value
      {9.0, 2.0, 16, true},   // no octave at all: the far value
      {0.5, 0.5, 16, true},   // one octave, then exactly one lacunarity past
  };
  for (const Run& r : runs) {
    fractalsinfos fi;
    Kovrelin_DefaultFractGlobals(&fi);
    fi.tables = &tables;
    fi.octaves = r.octaves;
    if (!r.turns)
      fi.rotSin = 0;
    for (int n : {int(x.size()), 7}) {
      std::vector<double> value(n), second(n);
      fracturedRocksDRow(&fi, x.data(), y.data(), z.data(), 1.6, r.f0, r.fmax, 0.5, value.data(),
                         second.data(), n);
      for (int i = 0; i < n; ++i) {
        fractalsinfos one = fi;
        double want = 0.0;
        MFPswscalarA2_procptr(&one, fp1fracturedrocksD, x[i], y[i], z[i], 1.6, r.f0, r.fmax, 0.5,
                              &want);
        ASSERT_EQ(std::bit_cast<uint64_t>(value[i]), std::bit_cast<uint64_t>(want))
            << "value, sample " << i << ", f0 " << r.f0 << ", fmax " << r.fmax;
        ASSERT_EQ(std::bit_cast<uint64_t>(second[i]), std::bit_cast<uint64_t>(one.secondOutput))
            << "second output, sample " << i << ", f0 " << r.f0 << ", fmax " << r.fmax;
      }
    }
  }
}

}  // namespace

}  // namespace f44_rocklanes_test
