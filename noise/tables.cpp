#include "noise/tables.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "foundation/checked.h"
#include "noise/avx2_lattice.h"

namespace {

constexpr int kHalfTurnSteps = 4096;
constexpr int32_t kTurnMask = 8191;
// 8192 steps a turn: 8192 / (2 pi).
constexpr double kStepsPerRadian = 1303.7972938088067;
constexpr double kDegreesToRadians = 0.017453292519943295;

void fillSineHalfTurn(double* table)
{
  for (int i = 0; i < kHalfTurnSteps; i++)
    table[i] = std::sin(i / kStepsPerRadian);
}

struct SineHalfTurn
{
  double value[kHalfTurnSteps];
};

// Built once, on the first call, under the language's thread-safe static
// initialisation; read-only afterwards.
const double* sharedSineTable()
{
  static const SineHalfTurn table = [] {
    SineHalfTurn t;
    fillSineHalfTurn(t.value);
    return t;
  }();
  return table.value;
}

// Entry k of the full turn: the second half turn is the first negated.
inline double fullTurnEntry(const double* half, int32_t k)
{
  return k < kHalfTurnSteps ? half[k] : -half[k - kHalfTurnSteps];
}

// Scaled table position of a non-negative argument, reduced by the period
// when its integer part would leave the 32-bit range. False for NaN and
// infinities.
inline bool tablePosition(double magnitude, double& position)
{
  position = magnitude * kStepsPerRadian;
  if (position < 2147483648.0)
    return true;
  if (!std::isfinite(position))
    return false;
  position = std::fmod(position, 8192.0);
  return true;
}

inline double steps(int32_t value)
{
  return value * 0.001953125 - 1.0;  // value / 512 - 1
}

inline int32_t permAt(const KVtables* t, uint32_t index)
{
  return t->perm[index & 1023u];
}

void deriveGradients(KVtables* t)
{
  for (int i = 0; i < 1024; i++) {
    int32_t p = t->perm[i];
    t->grad2D[i][0] = float(p - 511.5);
    t->grad2D[i][1] = float(permAt(t, uint32_t(p) + 73u) - 511.5);
  }
  t->grad2D[1024][0] = t->grad2D[0][0];
  t->grad2D[1024][1] = t->grad2D[0][1];
}

void derivePlaneDirections(KVtables* t)
{
  for (int i = 0; i < 256; i++) {
    double angle = (t->perm[i] % 360) * kDegreesToRadians;
    double c = std::cos(angle), s = std::sin(angle);
    t->planeVec3D[i][0] = c;
    t->planeVec3D[i][1] = s;
    // (value - 511.5) / 2048: an offset within +-0.25
    t->planeVec3D[i][2] = (permAt(t, uint32_t(i) + 643u) - 511.5) * 0.00048828125;
    t->unitDir2D[i][0] = float(c * 0.25);
    t->unitDir2D[i][1] = float(s * 0.25);
  }
  for (int k = 0; k < 3; k++)
    t->planeVec3D[256][k] = t->planeVec3D[0][k];
  t->unitDir2D[256][0] = t->unitDir2D[0][0];
  t->unitDir2D[256][1] = t->unitDir2D[0][1];
}

void deriveRandomVectors(KVtables* t)
{
  for (int i = 0; i < 1024; i++) {
    int32_t p = t->perm[i];
    t->rndVec3D[i][0] = steps(p);
    t->rndVec3D[i][1] = steps(permAt(t, uint32_t(p) + 333u));
    t->rndVec3D[i][2] = steps(permAt(t, uint32_t(i) + 512u));
  }
  for (int k = 0; k < 3; k++) {
    t->rndVec3D[1024][k] = t->rndVec3D[0][k];
    t->rndVec3D[1025][k] = t->rndVec3D[1][k];
  }
}

}  // namespace

void arb_compRndVecTable(KVtables* tables)
{
  tables->perm[1024] = tables->perm[0];
  deriveGradients(tables);
  derivePlaneDirections(tables);
  deriveRandomVectors(tables);
}

void arb_init_Tables(KVtables* tables)
{
  fillSineHalfTurn(tables->sinTable);
  for (int32_t i = 0; i < 1024; i++)
    tables->perm[i] = i;
  for (int i = 0; i < 1024; i++) {
    long j = random() & 1023;
    std::swap(tables->perm[i], tables->perm[j]);
  }
  arb_compRndVecTable(tables);
}

void SetRndTempTables(KVtables* tables, short seed)
{
  srandom(seed < 1 ? 7778u : unsigned(seed));
  arb_init_Tables(tables);
}

double TableSin(double x)
{
  bool negative = x < 0.0;
  double position;
  if (!tablePosition(negative ? -x : x, position))
    return 0.0;
  const double* half = sharedSineTable();
  int32_t n;
  kvnum::trunc_i32(position, n);  // fits: tablePosition keeps it below 2^31
  double frac = position - n;
  int32_t k = n & kTurnMask;
  double a = fullTurnEntry(half, k);
  double b = fullTurnEntry(half, (k + 1) & kTurnMask);
  double value = a + (b - a) * frac;
  return negative ? -value : value;
}

namespace {

#if KV_AVX2_LATTICE

// The full turn of table entries, 8192 of them and entry 0 once more, so
// that entry k and the entry after it lie side by side: fullTurnEntry of
// each k, the same bits. Built once, on the first call, read-only after.
struct SineFullTurn
{
  double value[2 * kHalfTurnSteps + 1];
};

const double* sharedFullTurnTable()
{
  static const SineFullTurn table = [] {
    SineFullTurn t;
    const double* half = sharedSineTable();
    for (int32_t k = 0; k < 2 * kHalfTurnSteps; k++)
      t.value[k] = fullTurnEntry(half, k);
    t.value[2 * kHalfTurnSteps] = t.value[0];
    return t;
  }();
  return table.value;
}

// TableSin of four arguments, each lane doing its operations in their order.
// False, and nothing computed, when a lane's table position needs the
// period's reduction or is not finite.
__attribute__((target("avx2"))) inline bool tableSin4(const double* full, __m256d x, __m256d& out)
{
  const __m256d sign = _mm256_set1_pd(-0.0);
  const __m256d negative = _mm256_cmp_pd(x, _mm256_setzero_pd(), _CMP_LT_OQ);
  const __m256d magnitude = _mm256_xor_pd(x, _mm256_and_pd(negative, sign));
  const __m256d position = _mm256_mul_pd(magnitude, _mm256_set1_pd(kStepsPerRadian));
  if (_mm256_movemask_pd(_mm256_cmp_pd(position, _mm256_set1_pd(2147483648.0), _CMP_LT_OQ)) != 15)
    return false;
  const __m128i n = _mm256_cvttpd_epi32(position);
  const __m256d frac = _mm256_sub_pd(position, _mm256_cvtepi32_pd(n));
  const kvnoise::Indices4 k = kvnoise::indicesOf(_mm_and_si128(n, _mm_set1_epi32(kTurnMask)));
  // (a0, b0, a2, b2) and (a1, b1, a3, b3): entries k and k + 1 of each lane.
  const __m256d ab02 = _mm256_set_m128d(_mm_loadu_pd(full + k.v[2]), _mm_loadu_pd(full + k.v[0]));
  const __m256d ab13 = _mm256_set_m128d(_mm_loadu_pd(full + k.v[3]), _mm_loadu_pd(full + k.v[1]));
  const __m256d a = _mm256_unpacklo_pd(ab02, ab13), b = _mm256_unpackhi_pd(ab02, ab13);
  const __m256d value = _mm256_add_pd(a, _mm256_mul_pd(_mm256_sub_pd(b, a), frac));
  out = _mm256_xor_pd(value, _mm256_and_pd(negative, sign));
  return true;
}

__attribute__((target("avx2"))) void tableSinRowAvx2(const double* x, double* out, int n)
{
  const double* full = sharedFullTurnTable();
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    __m256d value;
    if (tableSin4(full, _mm256_loadu_pd(x + i), value))
      _mm256_storeu_pd(out + i, value);
    else
      for (int k = i; k < i + 4; k++)
        out[k] = TableSin(x[k]);
  }
  _mm256_zeroupper();
  for (; i < n; i++)
    out[i] = TableSin(x[i]);
}

#endif

}  // namespace

void TableSin_batch(const double* x, double* out, int n)
{
#if KV_AVX2_LATTICE
  if (kvnoise::useAvx2Kernels)
    return tableSinRowAvx2(x, out, n);
#endif
  for (int i = 0; i < n; i++)
    out[i] = TableSin(x[i]);
}

double niTableSin(double x)
{
  double position;
  if (!tablePosition(std::fabs(x), position))
    return 0.0;
  int32_t n;
  kvnum::trunc_i32(position, n);
  return fullTurnEntry(sharedSineTable(), n & kTurnMask);
}
