// Lattice steps of four samples (or four lanes of one sample) at once in
// 256-bit registers, for the forms of the noises that run on processors with
// AVX2 (chosen at run time by useAvx2Kernels).
// Each lane does what the one-sample helpers of lattice.h do, with the same
// conversions, so its bits are theirs.
#pragma once

#if defined(__x86_64__) && defined(__GNUC__)
#include <cstdint>
#include <immintrin.h>

#define KV_AVX2_LATTICE 1

namespace kvnoise {

// True on processors with AVX2, where the noises run their AVX2 forms. Set
// while the program starts (false until then, so anything run earlier takes
// the baseline code, which gives the same bits).
extern const bool useAvx2Kernels;

// Four lattice cells: the cell indices and the fractions v - cell. The cell
// is the truncation, one less below 0, as cellSplit (the -1 converted from a
// double mask alongside the truncation), and the fraction is taken from the
// cell converted back, as cellSplit takes it.
struct Cells4
{
  __m128i index;
  __m256d frac;
};

__attribute__((target("avx2"))) inline Cells4 split4(__m256d v)
{
  const __m256d minusOneBelow =
      _mm256_and_pd(_mm256_cmp_pd(v, _mm256_setzero_pd(), _CMP_LT_OQ), _mm256_set1_pd(-1.0));
  const __m128i cell = _mm_add_epi32(_mm256_cvttpd_epi32(v), _mm256_cvttpd_epi32(minusOneBelow));
  return {cell, _mm256_sub_pd(v, _mm256_cvtepi32_pd(cell))};
}

// True when the four u and the four v all lie strictly inside the signed
// 32-bit range (false for NaN), as cellSplit requires.
__attribute__((target("avx2"))) inline bool inLatticeRange(__m256d u, __m256d v)
{
  const __m256d low = _mm256_set1_pd(-2147483648.0), high = _mm256_set1_pd(2147483648.0);
  const __m256d inside = _mm256_and_pd(
      _mm256_and_pd(_mm256_cmp_pd(u, low, _CMP_GT_OQ), _mm256_cmp_pd(u, high, _CMP_LT_OQ)),
      _mm256_and_pd(_mm256_cmp_pd(v, low, _CMP_GT_OQ), _mm256_cmp_pd(v, high, _CMP_LT_OQ)));
  return _mm256_movemask_pd(inside) == 15;
}

// (3 - 2t) t t of four lanes, as smooth().
__attribute__((target("avx2"))) inline __m256d smooth4(__m256d t)
{
  const __m256d a = _mm256_sub_pd(_mm256_set1_pd(3.0), _mm256_mul_pd(_mm256_set1_pd(2.0), t));
  return _mm256_mul_pd(_mm256_mul_pd(a, t), t);
}

// Four table indices in 0..2^32 - 1, for scalar table reads (gathers are
// slower than plain loads on many processors). They leave the register two
// at a time.
struct Indices4
{
  uint64_t v[4];
};

__attribute__((target("avx2"), always_inline)) inline Indices4 indicesOf(__m128i index)
{
  const uint64_t low = uint64_t(_mm_cvtsi128_si64(index));
  const uint64_t high = uint64_t(_mm_extract_epi64(index, 1));
  return {{uint32_t(low), low >> 32, uint32_t(high), high >> 32}};
}

// `ifSet` in the lanes where the mask m is set, `otherwise` elsewhere.
__attribute__((target("avx2"))) inline __m256d select4(__m256d m, __m256d ifSet, __m256d otherwise)
{
  return _mm256_blendv_pd(otherwise, ifSet, m);
}

// one(u, v) of each lane's coordinates, lane by lane: the one-sample kernel
// for a group the four-lane kernel does not take.
template <class One>
__attribute__((target("avx2"))) inline __m256d eachLane4(One one, __m256d u, __m256d v)
{
  alignas(32) double us[4], vs[4], values[4];
  _mm256_store_pd(us, u);
  _mm256_store_pd(vs, v);
  for (int k = 0; k < 4; k++)
    values[k] = one(us[k], vs[k]);
  return _mm256_load_pd(values);
}

// one(u, v, w), lane by lane.
template <class One>
__attribute__((target("avx2"))) inline __m256d eachLane4(One one, __m256d u, __m256d v, __m256d w)
{
  alignas(32) double us[4], vs[4], ws[4], values[4];
  _mm256_store_pd(us, u);
  _mm256_store_pd(vs, v);
  _mm256_store_pd(ws, w);
  for (int k = 0; k < 4; k++)
    values[k] = one(us[k], vs[k], ws[k]);
  return _mm256_load_pd(values);
}

// Samples i to i + 3 of a row of n as four lanes; past the row's end the
// last sample is repeated, so that a last group of one to three samples
// fills a register. A whole group is one vector read (lanes written one by
// one and read back as a vector would wait for the writes).
__attribute__((target("avx2"))) inline __m256d rowGroup4(const double* v, int i, int n)
{
  if (i + 4 <= n)
    return _mm256_loadu_pd(v + i);
  alignas(32) double lanes[4];
  for (int k = 0; k < 4; k++)
    lanes[k] = v[i + k < n ? i + k : n - 1];
  return _mm256_load_pd(lanes);
}

// Stores the lanes of a group read by rowGroup4 that lie inside the row.
__attribute__((target("avx2"))) inline void storeRowGroup4(double* out, __m256d v, int i, int n)
{
  if (i + 4 <= n)
    return _mm256_storeu_pd(out + i, v);
  alignas(32) double lanes[4];
  _mm256_store_pd(lanes, v);
  for (int k = 0; k < 4 && i + k < n; k++)
    out[i + k] = lanes[k];
}

}  // namespace kvnoise

#endif
