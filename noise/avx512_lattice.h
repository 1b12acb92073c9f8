// Lattice steps of eight samples (or eight lanes of one sample) at once in
// 512-bit registers, for the forms of the noises that run on processors with
// AVX-512 (chosen at run time by useAvx512Kernels). Each lane does what the
// one-sample helpers of lattice.h do, with the same conversions, so its bits
// are theirs. The functions carry the target attribute KV_AVX512 one by one,
// so that the rest of the program stays compiled for the baseline processor.
#pragma once

#include "noise/avx2_lattice.h"

#if KV_AVX2_LATTICE

#define KV_AVX512_LATTICE 1
#define KV_AVX512 __attribute__((target("avx512f,avx512vl,avx512dq,avx512bw")))
// The same for the steps and kernels that the row loops must inline.
#define KV_AVX512_INLINE \
  __attribute__((target("avx512f,avx512vl,avx512dq,avx512bw"), always_inline))

// GCC 12 takes the undefined registers that its AVX-512 intrinsics start
// from for uninitialized values and warns of them, wrongly: code with such
// intrinsics sits between KV_AVX512_BEGIN and KV_AVX512_END, which turn that
// warning off for it alone.
#if defined(__clang__)
#define KV_AVX512_BEGIN
#define KV_AVX512_END
#else
#define KV_AVX512_BEGIN                                                                \
  _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wuninitialized\"") \
      _Pragma("GCC diagnostic ignored \"-Wmaybe-uninitialized\"")
#define KV_AVX512_END _Pragma("GCC diagnostic pop")
#endif

KV_AVX512_BEGIN

namespace kvnoise {

// True on processors with AVX-512 (foundation, vector length, doubleword
// and byte instructions), where the noises run their AVX-512 forms. Set
// while the program starts (false until then, so anything run earlier takes
// the narrower code, which gives the same bits).
extern const bool useAvx512Kernels;

// Eight lattice cells: the cell indices and the fractions v - cell, as
// split4 takes them (the truncation, one less below 0; the fraction from
// the cell converted back).
struct Cells8
{
  __m256i index;
  __m512d frac;
};

KV_AVX512_INLINE inline Cells8 split8(__m512d v)
{
  const __m256i truncated = _mm512_cvttpd_epi32(v);
  const __mmask8 below = _mm512_cmp_pd_mask(v, _mm512_setzero_pd(), _CMP_LT_OQ);
  const __m256i cell = _mm256_mask_sub_epi32(truncated, below, truncated, _mm256_set1_epi32(1));
  return {cell, _mm512_sub_pd(v, _mm512_cvtepi32_pd(cell))};
}

// The lanes whose u and v both lie strictly inside the signed 32-bit range
// (none for NaN), as cellSplit requires.
KV_AVX512_INLINE inline __mmask8 insideLattice8(__m512d u, __m512d v)
{
  const __m512d low = _mm512_set1_pd(-2147483648.0), high = _mm512_set1_pd(2147483648.0);
  const __mmask8 uInside =
      _mm512_cmp_pd_mask(u, low, _CMP_GT_OQ) & _mm512_cmp_pd_mask(u, high, _CMP_LT_OQ);
  return uInside & _mm512_cmp_pd_mask(v, low, _CMP_GT_OQ) & _mm512_cmp_pd_mask(v, high, _CMP_LT_OQ);
}

// (3 - 2t) t t of eight lanes, as smooth().
KV_AVX512_INLINE inline __m512d smooth8(__m512d t)
{
  const __m512d a = _mm512_sub_pd(_mm512_set1_pd(3.0), _mm512_mul_pd(_mm512_set1_pd(2.0), t));
  return _mm512_mul_pd(_mm512_mul_pd(a, t), t);
}

// a + (b - a) w, as lerp().
KV_AVX512_INLINE inline __m512d lerp8(__m512d a, __m512d b, __m512d w)
{
  return _mm512_add_pd(a, _mm512_mul_pd(_mm512_sub_pd(b, a), w));
}

// gx * fx + gy * fy of eight corners, the dot product of perlin2D.
KV_AVX512_INLINE inline __m512d dot8(__m512d gx, __m512d gy, __m512d fx, __m512d fy)
{
  return _mm512_add_pd(_mm512_mul_pd(gx, fx), _mm512_mul_pd(gy, fy));
}

// Where the cells of eight lanes lie: all in one row of cells iy, in the
// column `left` or (the lanes of the mask `right`) the column after it.
// Such lanes read the entries of at most three columns, which one read each
// can give them all; along a row most groups lie so.
struct CellSpan
{
  int32_t left, iy;
  __mmask8 right;
};

// True, with the span, when the lanes lie in one or two neighbouring cells
// of one row (column indices wrap as nextCell wraps them).
KV_AVX512_INLINE inline bool cellSpan8(__m256i ix, __m256i iy, CellSpan& span)
{
  const __m256i firstY = _mm256_broadcastd_epi32(_mm256_castsi256_si128(iy));
  if (_mm256_cmpeq_epi32_mask(iy, firstY) != 0xFF)
    return false;
  const __m256i first = _mm256_broadcastd_epi32(_mm256_castsi256_si128(ix));
  const __m256i one = _mm256_set1_epi32(1);
  const __mmask8 same = _mm256_cmpeq_epi32_mask(ix, first);
  const __mmask8 next = _mm256_cmpeq_epi32_mask(ix, _mm256_add_epi32(first, one));
  const int32_t column = _mm256_cvtsi256_si32(ix), row = _mm256_cvtsi256_si32(iy);
  if ((same | next) == 0xFF) {
    span = {column, row, next};
    return true;
  }
  const __mmask8 before = _mm256_cmpeq_epi32_mask(ix, _mm256_sub_epi32(first, one));
  if ((same | before) == 0xFF) {
    span = {int32_t(uint32_t(column) - 1u), row, same};
    return true;
  }
  return false;
}

// one(u, v) of each lane's coordinates, lane by lane: the one-sample kernel
// for the lanes the eight-lane kernel does not take.
template <class One>
KV_AVX512_INLINE inline __m512d eachLane8(One one, __m512d u, __m512d v)
{
  alignas(64) double us[8], vs[8], values[8];
  _mm512_store_pd(us, u);
  _mm512_store_pd(vs, v);
  for (int k = 0; k < 8; k++)
    values[k] = one(us[k], vs[k]);
  return _mm512_load_pd(values);
}

// The lanes of a group of eight that lie inside a row of n from sample i.
KV_AVX512_INLINE inline __mmask8 rowLanes8(int i, int n)
{
  return n - i >= 8 ? __mmask8(0xFF) : __mmask8((1u << (n - i)) - 1u);
}

// Samples i to i + 7 of a row of n as eight lanes; past the row's end the
// last sample is repeated, so that a last group of one to seven samples
// fills a register (and stays in the cells of the row).
KV_AVX512_INLINE inline __m512d rowGroup8(const double* v, int i, int n)
{
  if (i + 8 <= n)
    return _mm512_loadu_pd(v + i);
  return _mm512_mask_loadu_pd(_mm512_set1_pd(v[n - 1]), rowLanes8(i, n), v + i);
}

// Stores the lanes of a group read by rowGroup8 that lie inside the row.
KV_AVX512_INLINE inline void storeRowGroup8(double* out, __m512d v, int i, int n)
{
  _mm512_mask_storeu_pd(out + i, rowLanes8(i, n), v);
}

}  // namespace kvnoise

KV_AVX512_END

#endif
