// Region overlap drivers, observed through a recording callback.
#include "noise/regions.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <vector>

#include "noise/tables.h"
#include "noise_test_support.h"

namespace regions_test {

namespace {

// One callback invocation as the driver made it, kept so that the tests can check the number,
// order and arguments of the calls afterwards.
struct RegionCall
{
  double u, v;
  int32_t code;
  // Kept to compare addresses with the record passed in; the tests do not read through it.
  regionrecord* a;
  double sizeSlotAtCall;  // what the callback finds in slot 12
};

// The accumulator handed to the drivers; the callback records into it.
struct Recorder : dvector4d
{
  std::vector<RegionCall> calls;
};

// Stands in for the region callback. The cast is valid only if the driver hands on the accumulator
// it was given and that object is a Recorder, so each test must pass one.
int32_t record(fractalsinfos*, double u, double v, double, int32_t code, regionrecord* a,
               dvector4d* b)
{
  // Copied during the call, because reading the slot later could not show whether the driver had
  // filled it before calling. NaN marks a call without a record.
  double slot = a ? a->values[kRegionSizeSlot] : std::nan("");
  static_cast<Recorder*>(b)->calls.push_back({u, v, code, a, slot});
  return 1;
}

class Regions : public SeededTablesTest<77>
{
protected:
  // fi only borrows the tables; the fixture owns them and outlives each use. GoogleTest builds a
  // new fixture for each test, so this has to run every time.
  void SetUp() override { fi.tables = tables.get(); }

  fractalsinfos fi;
};

// Sample points over several cells, negative ones included.
std::vector<std::pair<double, double>> samplePoints()
{
  // 1600 points with steps close to 1 but not equal to it. The fraction within the cell drifts by
  // 0.037 in x and 0.087 in y per step, so the points spread over the cell instead of hitting one
  // spot repeatedly.
  std::vector<std::pair<double, double>> points;
  for (int a = 0; a < 40; a++)
    for (int b = 0; b < 40; b++)
      points.push_back({-20.3 + a * 1.037, -13.9 + b * 0.913});
  return points;
}

TEST_F(Regions, OverlapCallsTwoLayersForModesTwoAndFourElseFour)
{
  struct Case
  {
    int16_t mode;
    size_t calls;
  };
  for (Case c : {Case{2, 2}, Case{4, 2}, Case{0, 4}, Case{1, 4}, Case{3, 4}, Case{-1, 4}}) {
    SCOPED_TRACE(c.mode);
    for (auto [x, y] : samplePoints()) {
      Recorder rec;
      regionrecord a;
      fregionOverlap(&fi, x, y, 0.0, record, &a, &rec, c.mode);
      ASSERT_EQ(rec.calls.size(), c.calls) << x << ", " << y;
      for (const RegionCall& call : rec.calls) {
        // A fraction f maps to 2f - 1, which gives -1 up to but not including 1. A fraction of
        // exactly 0.5 can yield 1.0 in the shifted layer; the next test covers that, and no sample
        // x or y has it.
        EXPECT_GE(call.u, -1.0);
        EXPECT_LT(call.u, 1.0);
        EXPECT_GE(call.v, -1.0);
        EXPECT_LT(call.v, 1.0);
        EXPECT_EQ(call.a, &a);
      }
    }
  }
}

TEST_F(Regions, OverlapHalfFractionStaysInTheLowerShiftedCell)
{
  // fx = 0.5 exactly: the shifted layer takes cell i + 333 and u = 1.0.
  Recorder rec;
  // The shifted layer adds 333.5, so x becomes exactly 337. It is still treated as the upper end
  // of cell 336, not the start of 337. For y, 340.75 lies in cell 340 and gives v = 0.5.
  fregionOverlap(&fi, 3.5, 7.25, 0.0, record, nullptr, &rec, 2);
  ASSERT_EQ(rec.calls.size(), 2u);
  EXPECT_EQ(rec.calls[0].u, 0.0);
  EXPECT_EQ(rec.calls[0].code, cellHash(3, 7));
  EXPECT_EQ(rec.calls[1].u, 1.0);
  EXPECT_DOUBLE_EQ(rec.calls[1].v, 2.0 * (7.25 + 333.5 - 340.0) - 1.0);
  // The shifted layer sends its cell hash through perm once more, unlike the first layer, which
  // passes it on directly.
  EXPECT_EQ(rec.calls[1].code, tables->perm[cellHash(336, 340) & 1023]);
}

TEST_F(Regions, UndefinedSampleMakesNoCall)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (auto [x, y] : {std::pair{nan, 0.5}, std::pair{0.5, 1e250}, std::pair{-3e9, 0.5}}) {
    Recorder rec;
    regionrecord a;
    // With jitter 0 the four-layer driver calls for each valid point, so silence here comes from
    // the coordinates and not from a missed region.
    a.values[kRegionJitterSlot] = 0.0;
    fregionOverlap(&fi, x, y, 0.0, record, &a, &rec, 1);
    fregionJitterOverlap1(&fi, x, y, 0.0, record, &a, &rec);
    fregionJitterOverlap4(&fi, x, y, 0.0, record, &a, &rec);
    fregionJitterOverlap8(&fi, x, y, 0.0, record, &a, &rec);
    EXPECT_TRUE(rec.calls.empty()) << x << ", " << y;
  }
}

TEST_F(Regions, JitterFourWithoutJitterCallsEveryLayerWithItsCellFrame)
{
  // Jitter 0: every region is its whole cell, so each layer calls with
  // u = 2 fx - 1, and the cells follow the layer offsets (333.25, 777.5).
  regionrecord a;
  a.values[kRegionJitterSlot] = 0.0;
  for (auto [x, y] : samplePoints()) {
    Recorder rec;
    fregionJitterOverlap4(&fi, x, y, 0.0, record, &a, &rec);
    ASSERT_EQ(rec.calls.size(), 4u) << x << ", " << y;
    for (int layer = 0; layer < 4; layer++) {
      // Layer 2, for example, is moved by (666.5, 1555).
      double X = x + 333.25 * layer, Y = y + 777.5 * layer;
      double I = std::floor(X), J = std::floor(Y);
      const RegionCall& call = rec.calls[layer];
      EXPECT_NEAR(call.u, 2.0 * (X - I) - 1.0, 1e-9);
      EXPECT_NEAR(call.v, 2.0 * (Y - J) - 1.0, 1e-9);
      // The offset alone separates these layers; the code is the plain cell hash, without the
      // second perm lookup of fregionOverlap. floor, not truncation, is needed for negative
      // points: -20.3 belongs to cell -21.
      EXPECT_EQ(call.code, cellHash(int32_t(I), int32_t(J)));
      EXPECT_EQ(call.a, &a);
    }
  }
}

TEST_F(Regions, JitterFourWithoutRecordUsesHalfJitterLikeTheEightLayerDriver)
{
  regionrecord half;
  half.values[kRegionJitterSlot] = 0.5;
  int calls = 0;
  for (auto [x, y] : samplePoints()) {
    Recorder none, withRecord, eight;
    fregionJitterOverlap4(&fi, x, y, 0.0, record, nullptr, &none);
    fregionJitterOverlap4(&fi, x, y, 0.0, record, &half, &withRecord);
    fregionJitterOverlap8(&fi, x, y, 0.0, record, &half, &eight);
    // Equal counts here and the lower bound on the eight-layer count keep the index k valid in the
    // loop below.
    ASSERT_EQ(none.calls.size(), withRecord.calls.size());
    ASSERT_LE(eight.calls.size(), 8u);
    ASSERT_GE(eight.calls.size(), none.calls.size());
    // The eight-layer driver starts with the same four layers.
    for (size_t k = 0; k < none.calls.size(); k++) {
      EXPECT_EQ(none.calls[k].code, eight.calls[k].code);
      EXPECT_EQ(none.calls[k].u, eight.calls[k].u);
      EXPECT_EQ(none.calls[k].v, withRecord.calls[k].v);
    }
    for (const RegionCall& call : eight.calls) {
      EXPECT_LE(std::fabs(call.u), 1.0);
      EXPECT_LE(std::fabs(call.v), 1.0);
    }
    calls += int(eight.calls.size());
  }
  // Guards against an empty pass: the loops above would accept drivers that never call.
  EXPECT_GT(calls, 0);
}

TEST_F(Regions, JitterOneWritesTheRegionSizeOnlyWhenItCalls)
{
  // Lies outside the valid sizes of 0.5 to 1, so any write to the slot can be noticed.
  constexpr double untouched = -7.0;
  int called = 0, skipped = 0;
  for (auto [x, y] : samplePoints()) {
    regionrecord a;
    a.values[kRegionSizeSlot] = untouched;
    Recorder rec;
    fregionJitterOverlap1(&fi, x, y, 0.0, record, &a, &rec);
    ASSERT_LE(rec.calls.size(), 1u);
    if (rec.calls.empty()) {
      EXPECT_EQ(a.values[kRegionSizeSlot], untouched);
      skipped++;
      continue;
    }
    called++;
    double s = a.values[kRegionSizeSlot];
    EXPECT_GE(s, 0.5);  // r.z = -1 gives exactly 0.5
    EXPECT_LE(s, 1.0);
    EXPECT_EQ(rec.calls[0].sizeSlotAtCall, s);  // stored before the call
    EXPECT_EQ(rec.calls[0].a, &a);
  }
  // Both outcomes have to occur among the samples, or one of the two branches would go unchecked.
  EXPECT_GT(called, 0);
  EXPECT_GT(skipped, 0);
}

TEST_F(Regions, OversizedJitterGivesEmptyRegionsWithoutDividingByZero)
{
  // Jitter 2 shrinks the region of a cell with |r.z| = 0.5 to nothing, larger
  // |r.z| to a negative size: no call may come from those.
  regionrecord a;
  a.values[kRegionJitterSlot] = 2.0;
  for (auto [x, y] : samplePoints()) {
    Recorder rec;
    fregionJitterOverlap4(&fi, x, y, 0.0, record, &a, &rec);
    for (const RegionCall& call : rec.calls) {
      // Scaling by the inverse of a zero size would give an infinity or NaN here, which the finite
      // check catches.
      EXPECT_TRUE(std::isfinite(call.u) && std::isfinite(call.v));
      EXPECT_LE(std::fabs(call.u), 1.0);
    }
  }
}

}  // namespace

}  // namespace regions_test
