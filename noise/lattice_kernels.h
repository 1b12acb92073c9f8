// The hottest lattice noises as inline kernels, so that the octave drivers
// can inline them instead of calling through a pointer. The exported
// functions (noises.h) are these same kernels.
//
// On x86-64 the kernels work on (x, y) pairs in SSE2 registers: the two
// coordinates are split into cell and fraction together, faded together, and
// the two rows of a cell are blended together. Every lane performs exactly
// the operations of the plain code below it (the same products, sums and
// conversions in the same order, each rounded once: the build forbids fused
// multiply-adds), so both give the same bits; the bit-exactness test checks
// it on whichever one the build compiles. Processors with AVX2 run the
// one-sample Perlin noise through a 256-bit form of perlin2D, chosen at run
// time, with the same per-lane operations; the rows and octave sums take four
// points at a time (noise/avx2_noises.h), and the tests compare the forms
// sample for sample.
#pragma once

#include "noise/avx2_lattice.h"
#include "noise/noise_pvt.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kvnoise {

#if defined(__SSE2__) && defined(__x86_64__)

// A 2D cell with the fractions (fx, fy) in the low and high lane.
struct PairCell
{
  int32_t ix, iy;
  __m128d f;
};

// The cells and fractions of v = (x, y) from its truncation, once the
// range test has passed.
inline void cellsFromTruncation(__m128d v, __m128i truncated, PairCell& c)
{
  // All-ones (-1) in the low 32 bits of each negative lane's mask, moved to
  // the two low 32-bit lanes where the truncated cells are.
  const __m128i negative = _mm_castpd_si128(_mm_cmplt_pd(v, _mm_setzero_pd()));
  const __m128i cells =
      _mm_add_epi32(truncated, _mm_shuffle_epi32(negative, _MM_SHUFFLE(3, 3, 2, 0)));
  // Both cells leave the register at once, ix in the low half.
  const uint64_t both = uint64_t(_mm_cvtsi128_si64(cells));
  c.ix = int32_t(uint32_t(both));
  c.iy = int32_t(uint32_t(both >> 32));
  c.f = _mm_sub_pd(v, _mm_cvtepi32_pd(cells));
}

// cellSplit of x and y at once: truncation, one less below 0, fraction
// v - cell; false when either coordinate is NaN or beyond the 32-bit range.
//
// The range test reads the truncation itself: cvttpd2dq gives INT32_MIN for
// NaN and for every v that does not truncate into the int32 range, and a v in
// (-2^31 - 1, -2^31] truncates to INT32_MIN as well, while every v in
// (-2^31, 2^31) truncates into [-2^31 + 1, 2^31 - 1]. So a truncation of
// INT32_MIN refuses exactly the v that cellSplit refuses (v <= -2^31,
// v >= 2^31, NaN). The two upper lanes of the truncation are 0.
inline bool splitPair(double x, double y, PairCell& c)
{
  const __m128d v = _mm_set_pd(y, x);
  const __m128i truncated = _mm_cvttpd_epi32(v);
  if (_mm_movemask_epi8(_mm_cmpeq_epi32(truncated, _mm_set1_epi32(INT32_MIN))) != 0)
    return false;
  cellsFromTruncation(v, truncated, c);
  return true;
}

inline __m128d smoothPair(__m128d t)
{
  return _mm_mul_pd(_mm_mul_pd(_mm_sub_pd(_mm_set1_pd(3.0), _mm_mul_pd(_mm_set1_pd(2.0), t)), t),
                    t);
}

// bilinear() of the rows (q00, q01) and (q10, q11) with weights (wx, wy):
// both rows blended along x at once, then the two results along y.
inline double bilinearPair(__m128d q0, __m128d q1, __m128d w)
{
  const __m128d wx = _mm_unpacklo_pd(w, w);
  const __m128d r = _mm_add_pd(q0, _mm_mul_pd(_mm_sub_pd(q1, q0), wx));
  const double r0 = _mm_cvtsd_f64(r), r1 = _mm_cvtsd_f64(_mm_unpackhi_pd(r, r));
  return lerp(r0, r1, _mm_cvtsd_f64(_mm_unpackhi_pd(w, w)));
}

// The gradient (x, y) at g as doubles.
inline __m128d gradient(const float* g)
{
  return _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(g))));
}

// fPerlinNoise2D: grad2D gradients, smoothstep applied twice.
inline double perlin2D(const KVtables* t, double x, double y)
{
  PairCell c;
  if (!splitPair(x, y, c))
    return 0.0;
  const uint32_t a = hash2D(t, c.ix, c.iy), b = hash2D(t, nextCell(c.ix), c.iy);
  // Each corner's gradient (x, y) times its offset (fx - cx, fy - cy), lane
  // by lane; the corners at iy + 1 are the entries a + 1 and b + 1.
  const __m128d f1 = _mm_sub_pd(c.f, _mm_set1_pd(1.0));  // (fx - 1, fy - 1)
  const float* ga = t->grad2D[a];
  const float* gb = t->grad2D[b];
  const __m128d p00 = _mm_mul_pd(gradient(ga), c.f);
  const __m128d p01 = _mm_mul_pd(gradient(ga + 2), _mm_move_sd(f1, c.f));
  const __m128d p10 = _mm_mul_pd(gradient(gb), _mm_move_sd(c.f, f1));
  const __m128d p11 = _mm_mul_pd(gradient(gb + 2), f1);
  // The dot products, x term plus y term: (q00, q01) and (q10, q11).
  const __m128d q0 = _mm_add_pd(_mm_unpacklo_pd(p00, p01), _mm_unpackhi_pd(p00, p01));
  const __m128d q1 = _mm_add_pd(_mm_unpacklo_pd(p10, p11), _mm_unpackhi_pd(p10, p11));
  return bilinearPair(q0, q1, smoothPair(smoothPair(c.f)));
}

#if KV_AVX2_LATTICE

// perlin2D for processors with AVX2, chosen at run time (useAvx2Kernels).
// The four corners go through 256-bit registers, (x, y) of two corners in
// each, and the two rows are blended along x in the even lanes; every lane
// still performs the operations of the plain code, in the same order, each
// rounded once (AVX2 alone, no fused multiply-add). Callers clear the upper
// register halves (_mm256_zeroupper) before returning to SSE code.

// The corner offsets subtracted from (fx, fy, fx, fy): the corners (0, 0)
// and (0, 1) of column ix, and (1, 0) and (1, 1) of column ix + 1
// (f - 0 is f itself, -0 included).
struct alignas(32) CornerOffsets
{
  double v[4];
};
inline constexpr CornerOffsets kColumnA{{0.0, 0.0, 0.0, 1.0}}, kColumnB{{1.0, 0.0, 1.0, 1.0}};

__attribute__((target("avx2"))) inline double perlin2DAvx2(const KVtables* t, double x, double y)
{
  PairCell c;
  if (!splitPair(x, y, c))
    return 0.0;
  const uint32_t a = hash2D(t, c.ix, c.iy), b = hash2D(t, nextCell(c.ix), c.iy);
  const __m256d f = _mm256_set_m128d(c.f, c.f);  // (fx, fy, fx, fy)
  // grad2D[e] and grad2D[e + 1] as (x, y, x, y), times the offsets from
  // their corners.
  const __m256d pa = _mm256_mul_pd(_mm256_cvtps_pd(_mm_loadu_ps(t->grad2D[a])),
                                   _mm256_sub_pd(f, _mm256_load_pd(kColumnA.v)));
  const __m256d pb = _mm256_mul_pd(_mm256_cvtps_pd(_mm_loadu_ps(t->grad2D[b])),
                                   _mm256_sub_pd(f, _mm256_load_pd(kColumnB.v)));
  // x term plus y term: (q00, q10, q01, q11).
  const __m256d q = _mm256_add_pd(_mm256_unpacklo_pd(pa, pb), _mm256_unpackhi_pd(pa, pb));
  const __m256d w = smooth4(smooth4(f));  // (wx, wy, wx, wy)
  // Lanes 0 and 2: lerp(q00, q10, wx) and lerp(q01, q11, wx).
  const __m256d swapped = _mm256_permute_pd(q, 0b0101);  // (q10, q00, q11, q01)
  const __m256d rows = _mm256_add_pd(q, _mm256_mul_pd(_mm256_sub_pd(swapped, q), w));
  const __m128d wy = _mm256_castpd256_pd128(_mm256_permute_pd(w, 0b0001));
  return lerp(_mm256_cvtsd_f64(rows), _mm_cvtsd_f64(_mm256_extractf128_pd(rows, 1)),
              _mm_cvtsd_f64(wy));
}

#endif  // KV_AVX2_LATTICE

// frandom2D: hashed lattice values, smoothstep weights.
inline double random2D(const KVtables* t, double x, double y)
{
  PairCell c;
  if (!splitPair(x, y, c))
    return 0.0;
  const uint32_t a = hash2D(t, c.ix, c.iy), b = hash2D(t, nextCell(c.ix), c.iy);
  // perm[e] and perm[e + 1]: the corners at iy and iy + 1.
  const __m128d q0 =
      _mm_cvtepi32_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(t->perm + a)));
  const __m128d q1 =
      _mm_cvtepi32_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(t->perm + b)));
  return bilinearPair(q0, q1, smoothPair(c.f));
}

#else

inline double perlin2D(const KVtables* t, double x, double y)
{
  Cell2 c;
  if (!split2(x, y, c))
    return 0.0;
  Pair p = pair2D(t, c);
  const float* g00 = t->grad2D[p.a];
  const float* g01 = t->grad2D[p.a + 1];
  const float* g10 = t->grad2D[p.b];
  const float* g11 = t->grad2D[p.b + 1];
  double fx1 = c.fx - 1.0, fy1 = c.fy - 1.0;
  double q00 = g00[0] * c.fx + g00[1] * c.fy;
  double q10 = g10[0] * fx1 + g10[1] * c.fy;
  double q01 = g01[0] * c.fx + g01[1] * fy1;
  double q11 = g11[0] * fx1 + g11[1] * fy1;
  return bilinear(q00, q10, q01, q11, smooth2(c.fx), smooth2(c.fy));
}

inline double random2D(const KVtables* t, double x, double y)
{
  Cell2 c;
  if (!split2(x, y, c))
    return 0.0;
  Pair p = pair2D(t, c);
  const int32_t* perm = t->perm;
  return bilinear(perm[p.a], perm[p.b], perm[p.a + 1], perm[p.b + 1], smooth(c.fx), smooth(c.fy));
}

#endif

}  // namespace kvnoise
