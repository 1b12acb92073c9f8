/*
 * Does arithmetic, scaling, sorting, rotation, resampling, blending, smoothing and drawing on
 * arrays of doubles and 16-bit samples, each given as a pointer and a count. Results go into
 * memory the caller supplies, either in place or in a separate output array. Positions between or
 * beyond elements are resolved by readAt, which holds them to the ends, or by wrapIndex, which
 * treats the table as a cycle. Doubles become samples through to16, which saturates, while the
 * integer add and invert wrap around. Routines that need a temporary block leave their data
 * unchanged when none can be had.
 */
#include "foundation/vectors.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "foundation/checked.h"
#include "foundation/colormath.h"
#include "foundation/curves.h"

int32_t* gscratchBuffAddress = nullptr;

namespace {

// A temporary block of n elements, or null when it cannot be had.
template <class T>
std::unique_ptr<T[]> tempBlock(int32_t n)
{
  // The elements are not initialised, so a block must be filled before it is read.
  return std::unique_ptr<T[]>(new (std::nothrow) T[size_t(n)]);
}

// a mod n in 0..n-1 for any sign of a (n > 0).
int32_t wrapIndex(int64_t a, int32_t n)
{
  // The remainder takes the sign of a: -1 % 8 is -1, which becomes 7. The 64-bit argument lets
  // callers add index, length and shift without overflow.
  int64_t r = a % n;
  return int32_t(r < 0 ? r + n : r);
}

// A double truncated toward zero and held to 16 bits.
int16_t to16(double v)
{
  return kvnum::sat_i16(v);
}

// Linear interpolation of x at 0-based position p, held to the vector's ends.
double readAt(const double* x, int32_t n, double p)
{
  // Written as a negated test so that NaN also gives the first element and never reaches the
  // integer cast below. The vector must hold at least one element.
  if (!(p > 0))
    return x[0];
  if (p >= n - 1)
    return x[n - 1];
  // For x = {10, 20, 40} and p = 1.25, i is 1 and f is 0.25, which gives 20 + 20 * 0.25 = 25.
  int32_t i = int32_t(p);  // 0 <= p < n - 1
  double f = p - i;
  const double step = x[i + 1] - x[i];
  if (!std::isfinite(step) && std::isfinite(x[i]) && std::isfinite(x[i + 1]))
    return x[i] * (1 - f) + x[i + 1] * f;  // further apart than the largest double
  return x[i] + step * f;
}

// Index of the maximum among x[0..count-1], the last one on ties.
template <class T>
int32_t lastMaximum(const T* x, int32_t count)
{
  int32_t at = 0;
  for (int32_t j = 1; j < count; ++j)
    if (x[j] >= x[at])
      at = j;
  return at;
}

// Sorts ascending: each pass swaps the largest of the first `end` elements into the last of those
// places. {3, 1, 2} becomes {2, 1, 3}, then {1, 2, 3}. The time grows with the square of n.
template <class T>
void selectionSort(T* x, int32_t n)
{
  for (int32_t end = n; end > 1; --end) {
    int32_t at = lastMaximum(x, end);
    std::swap(x[at], x[end - 1]);
  }
}

// Element i moves to (i + s) mod n, so {1, 2, 3, 4} with s = 1 becomes {4, 1, 2, 3}. The copy is
// needed because targets are overwritten before they are read; memcpy limits T to plain types.
template <class T>
void rotate(T* x, int32_t n, int32_t s)
{
  if (n <= 0)
    return;
  auto copy = tempBlock<T>(n);
  if (!copy)
    return;
  std::memcpy(copy.get(), x, sizeof(T) * size_t(n));
  for (int32_t i = 0; i < n; ++i)
    x[wrapIndex(int64_t(i) + n + s, n)] = copy[i];
}

}  // namespace

// ---- Allocation and conversion ----

double* dVector_ALLOCATE(uint32_t n)
{
  // The elements start at zero. The block comes from calloc, so it must be released with free, not
  // delete.
  return n ? static_cast<double*>(std::calloc(n, sizeof(double))) : nullptr;
}

int16_t* sVector_ALLOCATE(uint32_t n)
{
  return n ? static_cast<int16_t*>(std::calloc(n, sizeof(int16_t))) : nullptr;
}

void Vector_Init(int32_t value)
{
  // Sets just the first 32-bit word of the block, and nothing while no block is assigned.
  if (gscratchBuffAddress)
    *gscratchBuffAddress = value;
}

void VecColorInterpol(const normalcolor*, const normalcolor*, const normalcolor*, int32_t) {}

// Maps lo..hi to 0..1: with 0 and 200, a sample of 50 gives 0.25. Samples outside the range land
// outside 0..1, and lo must differ from hi.
void sVector_2_dvector(const int16_t* s, double* d, int32_t n, double lo, double hi)
{
  for (int32_t i = 0; i < n; ++i)
    d[i] = (s[i] - lo) / (hi - lo);
}

void dvector_2_sVector(const double* d, int16_t* s, int32_t n, double lo, double hi)
{
  // Fractions are dropped, not rounded: 0.5 between 0 and 32767 is 16383.5 and is stored as 16383.
  for (int32_t i = 0; i < n; ++i)
    s[i] = to16(lo + (hi - lo) * d[i]);
}

// ---- Element-wise operations ----

void dvector_Set(double* x, int32_t n, double value)
{
  std::fill_n(x, std::max(n, 0), value);
}
void dvector_Zero(double* x, int32_t n)
{
  dvector_Set(x, n, 0.0);
}

void dvector_Scale(double* x, int32_t n, double k)
{
  for (int32_t i = 0; i < n; ++i)
    x[i] *= k;
}

void dvector_Add(double* x, int32_t n, double k)
{
  for (int32_t i = 0; i < n; ++i)
    x[i] += k;
}

void dvector_MulAdd(double* x, int32_t n, double a, double b)
{
  for (int32_t i = 0; i < n; ++i)
    x[i] = a * x[i] + b;
}

void dvector_Power2(double* x, int32_t n)
{
  for (int32_t i = 0; i < n; ++i)
    x[i] *= x[i];
}

void dvector_Sqrt(double* x, int32_t n)
{
  for (int32_t i = 0; i < n; ++i)
    x[i] = std::sqrt(x[i]);
}

void dvector_fPower(double* x, int32_t n, double p)
{
  // Meant for positive elements: 9 with p = 0.5 gives 3. A negative element gives NaN even for a
  // whole p, and 0 gives 0 when p is positive.
  for (int32_t i = 0; i < n; ++i)
    x[i] = std::exp(std::log(x[i]) * p);
}

void dvector_Invert(double* x, int32_t n, int32_t k)
{
  for (int32_t i = 0; i < n; ++i)
    x[i] = k - x[i];
}

void dvector_MinMax(double* x, int32_t n, double lo, double hi)
{
  for (int32_t i = 0; i < n; ++i) {
    // NaN fails both tests and stays.
    if (x[i] > hi)
      x[i] = hi;
    else if (x[i] < lo)
      x[i] = lo;
  }
}

void dvector_Abs(double* x, int32_t n)
{
  for (int32_t i = 0; i < n; ++i)
    x[i] = std::fabs(x[i]);
}

void dvector_Quantize(double* x, int32_t n, double q)
{
  if (q == 0)
    return;
  // q is the number of steps per unit: with q = 4, 0.3 becomes trunc(1.7) / 4 = 0.25.
  for (int32_t i = 0; i < n; ++i)
    x[i] = std::trunc(x[i] * q + 0.5) / q;
}

void dvector_Normalize(double* x, int32_t n, double target)
{
  double mx = -1, mn = 1;
  for (int32_t i = 0; i < n; ++i) {
    mx = std::max(mx, x[i]);
    mn = std::min(mn, x[i]);
  }
  // The peak is the largest magnitude, so signs and proportions are kept: {-4, 2} with target 1 is
  // scaled by 0.25 to {-1, 0.5}.
  double peak = std::max(mx, std::fabs(mn));
  if (!(peak > 0))
    return;  // an all-zero vector has no scale
  dvector_Scale(x, n, target / peak);
}

void dvector_fitToRange(double* x, int32_t n, double lo, double hi)
{
  if (n <= 0)
    return;
  // The search starts from the first element, not from fixed bounds of 1 and
  // -1, so that a table lying wholly above 1 or below -1 still reaches lo
  // and hi.
  double mn = x[0], mx = x[0];
  for (int32_t i = 1; i < n; ++i) {
    mn = std::min(mn, x[i]);
    mx = std::max(mx, x[i]);
  }
  // A constant vector has no span to divide by. One that starts exactly at lo and stays within hi
  // is left alone, so {0, 0.5} is not stretched to 0..1.
  if (mn == mx || (mn == lo && mx <= hi))
    return;
  // {2, 4, 6} fitted to 0..1 has k = 0.25 and becomes {0, 0.5, 1}.
  double k = (hi - lo) / (mx - mn);
  if (!std::isfinite(mx - mn)) {
    // Two finite values further apart than the largest double: their halves
    // are not.
    k = (hi - lo) / (0.5 * mx - 0.5 * mn);
    for (int32_t i = 0; i < n; ++i)
      x[i] = (0.5 * x[i] - 0.5 * mn) * k + lo;
    return;
  }
  if (!std::isfinite(k)) {
    // A span so small that its inverse is not finite: divide by it instead.
    for (int32_t i = 0; i < n; ++i)
      x[i] = (x[i] - mn) / (mx - mn) * (hi - lo) + lo;
    return;
  }
  for (int32_t i = 0; i < n; ++i)
    x[i] = (x[i] - mn) * k + lo;
}

void dvector_RampAB(double* x, int32_t n, double a, double b)
{
  // A single element would divide by n - 1 = 0 below.
  if (n == 1) {
    x[0] = a;
    return;
  }
  for (int32_t i = 0; i < n; ++i)
    x[i] = a + (b - a) * i / (n - 1);
}

void dvector_ProcPtr(double* x, int32_t n, dvectorProc1 f, double p)
{
  if (!f)
    return;
  for (int32_t i = 0; i < n; ++i)
    x[i] = f(x[i], p);
}

void dvector2in_ProcPtr(double* x, const double* y, int32_t n, dvectorProc2 f, double p)
{
  if (!f)
    return;
  for (int32_t i = 0; i < n; ++i)
    x[i] = f(x[i], y[i], p);
}

void dvector3in_ProcPtr(double* x, const double* y, const double* z, int32_t n, dvectorProc3 f,
                        double p)
{
  if (!f)
    return;
  for (int32_t i = 0; i < n; ++i)
    x[i] = f(x[i], y[i], z[i], p);
}

// k = 0 gives a and k = 1 gives b; values outside 0..1 extrapolate. Each element is read before it
// is written, so out may be a or b itself.
void dvector_Blend(const double* a, const double* b, double* out, int32_t n, double k)
{
  for (int32_t i = 0; i < n; ++i)
    out[i] = a[i] + (b[i] - a[i]) * k;
}

void dvector_BlendFadein(const double* a, const double* b, double* out, int32_t n, double k)
{
  // The weight starts at 0 and stops one step short of k: for n = 4 and k = 1 it is 0, 0.25, 0.5,
  // 0.75.
  double step = k / n;
  for (int32_t i = 0; i < n; ++i)
    out[i] = a[i] + (b[i] - a[i]) * (i * step);
}

void dvector_Mul(const double* x, const double* m, double* out, int32_t n, double k)
{
  for (int32_t i = 0; i < n; ++i)
    out[i] = x[i] + (x[i] * m[i] - x[i]) * k;
}

void dvector_vMul(const double* a, const double* m, double* out, int32_t n, double k)
{
  // m acts as a mask held to 0..1 and k as its strength: m = 0.5 with k = 0.5 scales by 0.75. At k
  // = 0 the input passes unchanged.
  for (int32_t i = 0; i < n; ++i) {
    if (m[i] < 0)
      out[i] = a[i] * (1 - k);
    else if (m[i] > 1)
      out[i] = a[i];
    else
      out[i] = a[i] * ((m[i] - 1) * k + 1);
  }
}

void dvector_Offset(double* x, int32_t n, int32_t s)
{
  rotate(x, n, s);
}

void dvector_Offset2(const double* in, double* out, int32_t n, int32_t s, double c)
{
  // in and out must be separate arrays, since a write lands on a place that may not have been read
  // yet.
  for (int32_t i = 0; i < n; ++i)
    out[wrapIndex(int64_t(i) + n + s, n)] = in[i] - c;
}

void dvector_Reverse(double* x, int32_t n)
{
  if (n > 0)
    std::reverse(x, x + n);
}

void dVector_Sort(double* x, int32_t n)
{
  selectionSort(x, n);
}

void dvector_Envelope(double* out, int32_t n, const double* b, int32_t m)
{
  if (m < 1)
    return;
  for (int32_t i = 0; i < n; ++i) {
    // Both ends of b fall on the ends of out: m = 3 and n = 5 read positions 0, 0.5, 1, 1.5 and 2.
    double at = (n > 1) ? double(i) * (m - 1) / (n - 1) : 0.0;
    out[i] = readAt(b, m, at);
  }
}

double Linear_segment(const double* x, int32_t n, double t)
{
  if (n < 1)
    return 0;
  return readAt(x, n, t * (n - 1));
}

double dvector_getvalue(const double* x, int32_t n, double i, double r)
{
  // Keeps a zero, negative or NaN range away from the division and from std::clamp, which needs
  // ordered bounds.
  if (!(r > 0))
    return Linear_segment(x, n, 0);
  return Linear_segment(x, n, std::clamp(i, 0.0, r) / r);
}

void dvector_TimeEnvelope(double* x, int32_t n, double attack, double decay, double level)
{
  if (n <= 0)
    return;
  // attack is a share of half the length: n = 1000 and attack 0.5 rise over 250 elements. A span
  // under 10 uses a fixed rise of 10 steps of 0.1.
  double span = n * 0.5 * attack;
  int32_t peak = 10;
  double rise = 0.1;
  if (!(span < 10)) {
    peak = kvnum::sat_i32(span);
    rise = 1 / span;
  }
  // decay scales what remains after the peak, here 748 elements for decay 1. A length under 50
  // falls by 0.02 per element, which is 50 steps from 1 to 0.
  double fallLength = (double(n) - 2 - peak) * decay;
  double fall = (fallLength < 50) ? 0.02 : 1 / fallLength;

  for (int32_t i = 0; i < n && i <= peak; ++i)
    x[i] = std::min(i * rise, level);
  // The fall starts from 1 and not from level, so a level below 1 holds as a plateau until v drops
  // under it.
  double v = 1;
  // The index has 64 bits because peak may be saturated at the 32-bit maximum, where adding 1
  // would overflow.
  for (int64_t i = int64_t(peak) + 1; i < n; ++i) {
    v -= fall;
    x[i] = std::max(std::min(v, level), 0.0);
  }
}

void dvector_AutoCrossFade(double* x, int32_t n, int32_t m)
{
  m = std::min(m, n);
  // Head and tail receive the same values, moving from the old tail towards the old head in whole
  // numbers. With m = 4, tail 100 and head 200, element 0 gets 100 and element 1 gets 125.
  for (int32_t i = 0; i < m; ++i) {
    double a = std::trunc(x[n - m + i]);
    double b = std::trunc(x[i]);
    double v = std::trunc(a + (b - a) * i / m);
    x[i] = v;
    x[n - m + i] = v;
  }
}

void dvector_phasemod(const double* t, const double* m, double* out, int32_t n, double depth,
                      bool centred)
{
  for (int32_t i = 0; i < n; ++i) {
    // The element's own index is shifted by the modulation; when centred, m = 0.5 means no shift.
    // t is read at other positions than i, so out must not be t.
    double p = i + (centred ? (m[i] - 0.5) * depth : m[i] * depth);
    p = std::fmod(p, double(n));
    if (p < 0)
      p += n;
    kvnum::LatticeSplit cell;
    kvnum::lattice_floor(p, cell);  // NaN reads position 0
    // A tiny negative p plus n can round up to n itself, which wrapIndex takes to 0. For the last
    // element, k is 0, so the table joins end to start.
    int32_t j = wrapIndex(cell.cell, n);
    int32_t k = wrapIndex(int64_t(j) + 1, n);
    out[i] = t[j] + (t[k] - t[j]) * cell.frac;
  }
}

namespace {

// in[trunc(i * rate) mod n].
double repeatedAt(const double* in, int32_t n, double i, double rate)
{
  // With n = 8 and rate 2, i = 5 reads element 10 mod 8 = 2. Products beyond 32 bits are held at
  // the limit before wrapping.
  return in[wrapIndex(kvnum::sat_i32(i * rate), n)];
}

}  // namespace

void dvector_sdrepeat(const double* in, double* out, int32_t n, double rate, bool smooth)
{
  for (int32_t i = 0; i < n; ++i)
    out[i] = repeatedAt(in, n, i, rate);
  if (!smooth || n < 257)
    return;
  // The window is at most a quarter of n: 64 for 512 elements, 128 for 1000, 256 for 1024.
  int32_t w = (n <= 512) ? 64 : (n <= 1023) ? 128 : 256;
  for (int32_t i = 0; i < w; ++i) {
    double u = double(i) / w;
    double s = u * u * (3 - 2 * u);
    // This is the value that would follow the end of the output. Element 0 takes it whole and the
    // smoothstep s leads back to the plain output, so a looped table does not jump at its seam.
    double after = repeatedAt(in, n, double(n) + i, rate);
    out[i] = after + (out[i] - after) * s;
  }
}

void dvector_repeat(double* x, int32_t n, double rate)
{
  if (n <= 0)
    return;
  auto copy = tempBlock<double>(n);
  if (!copy)
    return;
  std::memcpy(copy.get(), x, sizeof(double) * size_t(n));
  for (int32_t i = 0; i < n; ++i)
    x[i] = repeatedAt(copy.get(), n, i, rate);
}

void dvector_resample(double* in, double* out, int32_t n, int32_t m)
{
  if (n <= 0 || m <= 0)
    return;
  if (n < 2) {
    dvector_Set(out, m, in[0]);
    return;
  }
  auto copy = tempBlock<double>(n);
  if (!copy)
    return;
  std::memcpy(copy.get(), in, sizeof(double) * size_t(n));
  // The step is n / m: 4 elements resampled to 8 read positions 0, 0.5 up to 3.5, and those past 3
  // hold the last element. Reading from the copy lets out be the same array as in.
  for (int32_t i = 0; i < m; ++i)
    out[i] = readAt(copy.get(), n, double(i) * n / m);
}

void dvector_ifnoise(const double* in, double* out, int32_t n, double ratio, double gain)
{
  if (n <= 0)
    return;
  auto copy = tempBlock<double>(n);
  if (!copy)
    return;
  // A null `in` means that out holds the source as well.
  std::memcpy(copy.get(), in ? in : out, sizeof(double) * size_t(n));
  constexpr int kOctaves = 6;
  // For ratio 2 and gain 1 the weights are 1, 0.5, 0.25 and so on, at rates 1, 2, 4 up to 32.
  // Ratio 0 leaves weight on the first octave alone, which returns the source. Dividing by the
  // total keeps a constant table unchanged.
  double g = (ratio != 0) ? gain / ratio : 0.0;
  double weights[kOctaves], rates[kOctaves], total = 0;
  for (int k = 0; k < kOctaves; ++k) {
    weights[k] = std::pow(g, k);
    rates[k] = std::pow(ratio, k);
    total += weights[k];
  }
  for (int32_t i = 0; i < n; ++i) {
    double sum = 0;
    for (int k = 0; k < kOctaves; ++k)
      sum += weights[k] * repeatedAt(copy.get(), n, i, rates[k]);
    out[i] = sum / total;
  }
}

void dvector_Smooth(double* x, int32_t n, int32_t w, bool wrap)
{
  if (n <= 0)
    return;
  auto temp = tempBlock<double>(n);
  if (!temp)
    return;
  // Two passes smooth more strongly than one, and the second brings the result back into x.
  smoothtable(x, temp.get(), w, n, wrap);
  smoothtable(temp.get(), x, w, n, wrap);
}

void dvector_HiPass(double* x, int32_t n, int32_t w, bool wrap)
{
  if (n <= 0)
    return;
  auto temp = tempBlock<double>(n);
  if (!temp)
    return;
  // Subtracting the smoothed copy leaves the fast changes. This is a single pass, unlike
  // dvector_Smooth.
  smoothtable(x, temp.get(), w, n, wrap);
  for (int32_t i = 0; i < n; ++i)
    x[i] -= temp[i];
}

// ---- 16-bit samples ----

void sVector_Zero(void* p, uint32_t n)
{
  // n counts samples of two bytes, not bytes.
  if (p && n)
    std::memset(p, 0, size_t(n) * 2);
}

void sVector_Set(int16_t* s, int32_t n, int16_t value)
{
  std::fill_n(s, std::max(n, 0), value);
}

void sVector_Add(int16_t* s, int32_t n, int16_t k)
{
  // Wraps around instead of saturating: 32767 plus 1 becomes -32768.
  for (int32_t i = 0; i < n; ++i)
    s[i] = int16_t(uint16_t(s[i] + k));
}

void sVector_Scale(int16_t* s, int32_t n, double k)
{
  for (int32_t i = 0; i < n; ++i)
    s[i] = to16(s[i] * k);
}

void sVector_Power2(int16_t* s, int32_t n)
{
  // Squares saturate from 182 upwards, as 181 * 181 = 32761 still fits.
  for (int32_t i = 0; i < n; ++i)
    s[i] = to16(double(s[i]) * s[i]);
}

void sVector_Sqrt(int16_t* s, int32_t n)
{
  for (int32_t i = 0; i < n; ++i)
    s[i] = to16(std::sqrt(double(s[i])));
}

void sVector_fPower(int16_t* s, int32_t n, double p)
{
  for (int32_t i = 0; i < n; ++i)
    s[i] = to16(std::exp(std::log(double(s[i])) * p));
}

void sVector_Invert(int16_t* s, int32_t n, int16_t k)
{
  for (int32_t i = 0; i < n; ++i)
    s[i] = int16_t(uint16_t(k - s[i]));
}

void sVector_Sort(int16_t* s, int32_t n)
{
  selectionSort(s, n);
}

void sVector_Normalize(int16_t* s, int32_t n)
{
  int32_t peak = 0;
  // Widened to 32 bits before abs, since the magnitude of -32768 does not fit in 16 bits.
  for (int32_t i = 0; i < n; ++i)
    peak = std::max(peak, std::abs(int32_t(s[i])));
  if (peak == 0)
    return;
  double k = 32767.0 / peak;
  for (int32_t i = 0; i < n; ++i)
    s[i] = to16(s[i] * k);
}

void sVector_Blend(const int16_t* a, const int16_t* b, int16_t* out, int32_t n, double k)
{
  for (int32_t i = 0; i < n; ++i)
    out[i] = to16(a[i] + (b[i] - a[i]) * k);
}

void sVector_Mul(const int16_t* x, const int16_t* m, int16_t* out, int32_t n, double k)
{
  for (int32_t i = 0; i < n; ++i) {
    double v = x[i];
    // m multiplies as a plain integer, not as a fraction of full scale: x = 100, m = 3 and k = 0.5
    // give 200.
    out[i] = to16(v + (v * m[i] - v) * k);
  }
}

void sVector_Reverse(int16_t* s, int32_t n)
{
  if (n > 0)
    std::reverse(s, s + n);
}

void sVector_Offset(int16_t* s, int32_t n, int32_t shift)
{
  rotate(s, n, shift);
}

void sVector_Smooth(int16_t* s, int32_t n, int32_t w, bool wrap)
{
  if (n <= 0)
    return;
  auto in = tempBlock<double>(n);
  auto out = tempBlock<double>(n);
  if (!in || !out)
    return;
  // Smoothing runs on doubles, so fractions are dropped once, at the final conversion.
  for (int32_t i = 0; i < n; ++i)
    in[i] = s[i];
  smoothtable(in.get(), out.get(), w, n, wrap);
  for (int32_t i = 0; i < n; ++i)
    s[i] = to16(out[i]);
}

void sVector_CurveBlend(const int16_t* a, const int16_t* b, int16_t* out, int32_t n,
                        const double* curve, int32_t m)
{
  if (m < 1)
    return;
  for (int32_t i = 0; i < n; ++i) {
    // Dividing by n and not n - 1 stops short of the curve's end: n = 4 and m = 5 read positions
    // 0, 1, 2 and 3.
    double k = readAt(curve, m, double(i) * (m - 1) / n);
    out[i] = to16(a[i] + (b[i] - a[i]) * k);
  }
}

void bVector_Zero(uint8_t* b, int32_t n)
{
  if (n > 0)
    std::memset(b, 0, size_t(n));
}

void sVector_draw(const int16_t* s, int32_t n, const Rect& r, const normalcolor& colour,
                  sVectorLineProc lineTo, void* context)
{
  if (n < 2 || !lineTo)
    return;
  int32_t width = r.right - r.left;
  int32_t height = r.bottom - r.top;
  // Thins long vectors to about one point per pixel: 1001 samples over a width of 100 draw every
  // tenth. Short vectors draw each sample.
  int32_t every = std::max<int32_t>(1, width > 0 ? (n - 1) / width : 1);
  double dx = double(width) / (n - 1);
  SetForNcolor(&colour);
  for (int32_t i = 0; i < n; i += every) {
    int16_t h = kvnum::sat_i16(r.left + i * dx);
    // 0 lies on the bottom edge and 16384 halfway up; negative samples fall below the rectangle.
    int16_t v = kvnum::sat_i16(r.bottom - double(s[i]) * height / 32768);
    // The last argument is true for the first point alone, so the callback can tell the start of
    // the line.
    lineTo(context, h, v, i == 0);
  }
  // The pen is left black, not at the colour it had before the call.
  SetBlackColor();
}
