// fracturedRocksDRow gives, sample for sample, the bits of the swap-and-turn
// driver over fp1fracturedrocksD (its value and its second output): band
// limits that end the octaves inside, just past and well past the band, on
// the octave count, before any octave, with and without the record's turn,
// batches whose length is not a multiple of four, and points with no lattice
// cell; and rows of close points, as a view's pixels are, whose groups of
// four or eight mostly share a lattice cell and sometimes straddle two; in
// every lane form the processor runs.
#include <bit>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

#include "components/f44/rocklanes.h"
#include "components/f44/terrain.h"
#include "lane_test_points.h"
#include "noise/drivers.h"
#include "noise/multifractal.h"
#include "noise/tables.h"

namespace f44_rocklanes_test {

namespace {

const char* formName(KVlanes lanes)
{
  return lanes == KVlanes::one ? "one lane" : lanes == KVlanes::four ? "four lanes" : "eight lanes";
}

constexpr KVlanes kForms[] = {KVlanes::one, KVlanes::four, KVlanes::eight};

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
    for (const auto& [n, lanes] :
         {std::pair(int(x.size()), KVlanes::one), std::pair(int(x.size()), KVlanes::four),
          std::pair(int(x.size()), KVlanes::eight), std::pair(7, KVlanes::four),
          std::pair(7, KVlanes::eight), std::pair(13, KVlanes::eight)}) {
      SCOPED_TRACE(formName(lanes));
      std::vector<double> value(n), second(n);
      fracturedRocksDRow(&fi, x.data(), y.data(), z.data(), 1.6, r.f0, r.fmax, 0.5, value.data(),
                         second.data(), n, lanes);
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

// value and second of fracturedRocksDRow equal the driver's, sample i of
// (x, y, z) for every i.
void expectDriverBits(const fractalsinfos& fi, const std::vector<double>& x,
                      const std::vector<double>& y, const std::vector<double>& z, double f0,
                      double fmax, const char* what, KVlanes lanes)
{
  const int n = int(x.size());
  std::vector<double> value(n), second(n);
  fracturedRocksDRow(&fi, x.data(), y.data(), z.data(), 1.6, f0, fmax, 0.5, value.data(),
                     second.data(), n, lanes);
  for (int i = 0; i < n; ++i) {
    fractalsinfos one = fi;
    double want = 0.0;
    MFPswscalarA2_procptr(&one, fp1fracturedrocksD, x[i], y[i], z[i], 1.6, f0, fmax, 0.5, &want);
    ASSERT_EQ(std::bit_cast<uint64_t>(value[i]), std::bit_cast<uint64_t>(want))
        << what << ": value, sample " << i;
    ASSERT_EQ(std::bit_cast<uint64_t>(second[i]), std::bit_cast<uint64_t>(one.secondOutput))
        << what << ": second output, sample " << i;
  }
}

TEST(F44RockLanes, RowsOfClosePointsMatchTheDriver)
{
  KVtables tables;
  SetRndTempTables(&tables, 45);
  fractalsinfos fi;
  Kovrelin_DefaultFractGlobals(&fi);
  fi.tables = &tables;
  // A row from (x0, y0, z0) in steps of (dx, dy, dz): each walk starts at
  // f0 times its point.
  struct Row
  {
    const char* what;
    double x0, dx, y0, dy, z0, dz, f0, fmax;
  };
  const Row rows[] = {
      {"across zero", -0.9, 0.011, 0.3, 0.0, 2.5, 0.004, 0.25, 40},
      {"along y and z", 7.1, 0.0, -3.05, 0.013, -1.02, 0.007, 1.0, 60},
      {"a wide view", -64.0, 128.0 / 1920, 21.5, 0.0, 3.0, 0.0004, 0.02, 2.81},
      {"column shifts of 512", 511.9, 0.0023, -512.05, 0.0011, 1023.95, 0.0017, 1.0, 3},
      {"the lattice's upper end", 2147483646.93, 0.01, 0.5, 0.0, 0.5, 0.0, 1.0, 1.5},
      {"the lattice's lower end", -2147483647.07, -0.01, 0.5, 0.0, -0.5, 0.0, 1.0, 1.5},
  };
  for (const Row& r : rows) {
    std::vector<double> x, y, z;
    for (int i = 0; i < 157; ++i) {
      x.push_back(r.x0 + i * r.dx);
      y.push_back(r.y0 + i * r.dy);
      z.push_back(r.z0 + i * r.dz);
    }
    for (KVlanes lanes : kForms) {
      SCOPED_TRACE(formName(lanes));
      // Rows starting at every offset within a batch of sixteen.
      for (int start : {0, 1, 5, 11}) {
        const auto from = [start](const std::vector<double>& v) {
          return std::vector<double>(v.begin() + start, v.end());
        };
        expectDriverBits(fi, from(x), from(y), from(z), r.f0, r.fmax, r.what, lanes);
      }
    }
  }
}

}  // namespace

}  // namespace f44_rocklanes_test
