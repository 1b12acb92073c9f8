/*
 * Reshapes tables of doubles by moving their indices, scaling their values or multiplying them by
 * a curve. Operations that read one entry while writing another take their input through
 * readableSource or a copy of their own, so a table can be its own destination. Computed positions
 * pass through kvnum::sat_i32 and are then held to the table by a clamp, a range test or a modulo.
 * Working copies are local to a call, so nothing carries over to the next one.
 */
#include "sound/wavetables.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/checked.h"
#include "foundation/curves.h"
#include "foundation/modifierkeys.h"
#include "foundation/vectors.h"

namespace {

// Entries the shifted copy crossfades at its start.
constexpr int32_t kShiftCrossfade = 64;
// The curve BalanceWtable multiplies by: one sine period (shape 13 at
// frequency 1; at 0 the shape is flat zero and would erase the table).
constexpr int32_t kBalanceCurveShape = 13;
constexpr double kBalanceCurvePeriods = 1.0;

// The table an index-remapping operation reads: src itself, or a copy of it
// when the destination is the source.
const double* readableSource(const double* src, const double* dst, size_t n,
                             std::vector<double>& copy)
{
  // Only an identical start address is recognised; tables that partly overlap would be read after
  // being overwritten. The result may point into copy, which the caller must keep alive while
  // reading.
  if (src != dst)
    return src;
  copy.assign(src, src + n);
  return copy.data();
}

int64_t clampIndex(int64_t j, int64_t n)
{
  // Needs n of at least 1, since std::clamp is undefined when its upper bound is below its lower;
  // callers leave early on an empty table.
  return std::clamp<int64_t>(j, 0, n - 1);
}

double sign(double x)
{
  return x > 0.0 ? 1.0 : (x < 0.0 ? -1.0 : 0.0);
}

double shaped(double x, int16_t mode)
{
  switch (mode) {
    case 0:
      return 0.0;
    case 8:
      return sign(x) * x * x;
    case 9:
      return 1.0 - (1.0 - x) * (1.0 - x);
    case 10: {
      const double d = 1.0 - std::fabs(x);
      return sign(x) * (1.0 - d * d);
    }
    default:
      return x;
  }
}

}  // namespace

void ScaleXtable(const double* src, double* dst, double scale, int32_t n)
{
  if (n <= 0)
    return;
  std::vector<double> copy;
  const double* from = readableSource(src, dst, size_t(n), copy);
  const int32_t half = n / 2;
  for (int32_t k = 0; k < n; ++k) {
    // With n 8 and scale 2, entry 5 reads 6, while entry 6 computes 8 and is held to 7.
    const int32_t j = kvnum::sat_i32(double(k - half) * scale + half);
    dst[k] = from[clampIndex(j, n)];
  }
}

void NormScaleXtable(const double* src, double* dst, double scale, uint32_t n, double centre,
                     uint8_t zeroFlag)
{
  if (n == 0)
    return;
  std::vector<double> copy;
  const double* from = readableSource(src, dst, n, copy);
  for (uint32_t k = 0; k < n; ++k) {
    // Held in 64 bits so that it compares correctly with an unsigned n. With centre 3.5 and scale
    // 2, entry 0 gives -3 and takes the zero or the first entry.
    const int64_t j = kvnum::sat_i32((double(k) - centre) * scale + centre);
    if (j >= 0 && j < int64_t(n))
      dst[k] = from[j];
    else
      dst[k] = zeroFlag ? 0.0 : from[clampIndex(j, n)];
  }
}

void ScaleXYwtable(const double* src, double* dst, double xscale, double yscale, int32_t n)
{
  if (n <= 0)
    return;
  if (xscale == 1.0)
    std::copy_n(src, n, dst);
  else
    ScaleXtable(src, dst, xscale, n);
  // Works on dst, which either branch has filled; 0.8 scaled by 1.5 is held to 1.0.
  for (int32_t k = 0; k < n; ++k)
    dst[k] = std::clamp(dst[k] * yscale, -1.0, 1.0);
}

void NormScaleYtable(const double* src, double* dst, double scale, uint32_t n, double offset)
{
  // The offset is the value that stays put: around 0.5 with scale 2, 0.75 becomes 1.0. Each entry
  // depends only on its own index, so working in place needs no copy.
  for (uint32_t k = 0; k < n; ++k)
    dst[k] = offset == 0.0 ? src[k] * scale : (src[k] - offset) * scale + offset;
}

void scaletable(double* table, int32_t n, int16_t mode)
{
  if (n <= 0)
    return;
  // Normalising needs the peak of the whole table, so it cannot go through shaped one entry at a
  // time.
  if (mode == 12) {
    dvector_Normalize(table, n, 1.0);
    return;
  }
  for (int32_t k = 0; k < n; ++k)
    table[k] = shaped(table[k], mode);
}

void BalanceWtable(double* table, int32_t n)
{
  if (n <= 0)
    return;
  std::vector<double> turned(size_t(n), 0.0);
  // For n 8 the start is 12, so the copy reads entries 4, 6, 0, 2 and then repeats them. The copy
  // must be complete before dvector_Curve overwrites the table.
  const int64_t start = int64_t(n / 2) + 2 * int64_t(n - n / 2);
  for (int32_t i = 0; i < n; ++i)
    turned[size_t(i)] = gshift ? table[i] : table[(start + 2 * int64_t(i)) % n];
  dvector_Curve(table, n, kBalanceCurveShape, kBalanceCurvePeriods);
  for (int32_t i = 0; i < n; ++i)
    table[i] *= turned[size_t(i)];
}

void vectortable(const double* src, double* dst, double a, double b, int32_t lower, int32_t n)
{
  const double floorValue = lower >= 2 ? 1.0 : double(lower);
  for (int32_t k = 0; k < n; ++k) {
    // With a and b both 0.5 the source passes through unchanged before limiting; a of 1 adds a
    // ramp rising from -0.5.
    const double v = (double(k) / n - 0.5) * (2 * a - 1) + src[k] - (b - 0.5);
    dst[k] = v >= lower ? std::min(v, 1.0) : floorValue;
  }
}

void shifttable(const double* src, double* dst, double step, int32_t n)
{
  if (n <= 0)
    return;
  std::vector<double> copy;
  const double* from = readableSource(src, dst, size_t(n), copy);
  const auto shiftedIndex = [&](int64_t k) {
    // Adding 64 tables' lengths lifts moderate negative shifts above zero before the modulo: -3
    // with n 8 becomes 509 and gives 5. A remainder that is still negative is clamped to 0.
    const int64_t t = kvnum::sat_i32(double(k) * step);
    return clampIndex((t + int64_t(kShiftCrossfade) * n) % n, n);
  };
  for (int32_t k = 0; k < n; ++k)
    dst[k] = from[shiftedIndex(k)];
  // The continuation past the end fades into the start; a table shorter
  // than the crossfade fades only its own entries.
  for (int32_t m = 0; m < std::min(kShiftCrossfade, n); ++m) {
    const double continuation = from[shiftedIndex(int64_t(n) + m)];
    // Entry 0 is wholly the continuation and entry 32 an even mix. The divisor stays 64 for short
    // tables too, so with n 16 the last entry has weight 15/64.
    dst[m] = continuation + double(m) / kShiftCrossfade * (dst[m] - continuation);
  }
}
