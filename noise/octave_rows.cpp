// Rows of octaves for the batch drivers. The AVX2 path keeps the bits of the
// one-sample kernel: every lane performs the kernel's operations (the same
// sums, products and conversions in the same order, each rounded once; the
// build forbids fused multiply-adds and the path is compiled for AVX2 alone,
// not FMA), and the table reads are of the same entries. A group of
// four with any coordinate outside the lattice range goes through the
// one-sample kernel for that octave.
#include "noise/octave_rows.h"

#include <cmath>

#include "noise/avx2_lattice.h"
#include "noise/lattice_kernels.h"

namespace kvnoise {

namespace {

void random2DRowPlain(const KVtables* t, const double* x, const double* y, double* out, int n)
{
  for (int i = 0; i < n; i++)
    out[i] = random2D(t, x[i], y[i]);
}

void addRandom2DOctavesPlain(const KVtables* t, const double* x, const double* y, double* out,
                             int n, const OctaveStep* octaves, int count)
{
  for (int k = 0; k < count; k++) {
    const OctaveStep& o = octaves[k];
    for (int i = 0; i < n; i++)
      out[i] += o.amp * random2D(t, (x[i] + o.phase) * o.freq, y[i] * o.freq);
  }
}

#if KV_AVX2_LATTICE

// a + (b - a) w, as lerp().
__attribute__((target("avx2"))) inline __m256d lerp4(__m256d a, __m256d b, __m256d w)
{
  return _mm256_add_pd(a, _mm256_mul_pd(_mm256_sub_pd(b, a), w));
}

// perm[e] and perm[e + 1] of four entries e.
struct PermPairs4
{
  __m128i at, next;
};

__attribute__((target("avx2"))) inline __m128i permPair(const int32_t* perm, uint64_t e)
{
  return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(perm + e));
}

__attribute__((target("avx2"))) inline PermPairs4 permPairs4(const int32_t* perm, __m128i index)
{
  const Indices4 e = indicesOf(index);
  // (perm[e0], perm[e0 + 1], perm[e1], perm[e1 + 1]) and the same of e2, e3.
  const __m128 low =
      _mm_castsi128_ps(_mm_unpacklo_epi64(permPair(perm, e.v[0]), permPair(perm, e.v[1])));
  const __m128 high =
      _mm_castsi128_ps(_mm_unpacklo_epi64(permPair(perm, e.v[2]), permPair(perm, e.v[3])));
  return {_mm_castps_si128(_mm_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0))),
          _mm_castps_si128(_mm_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1)))};
}

// hash2D(t, ix, iy) and hash2D(t, ix + 1, iy) of four cells:
// (iy + perm[ix & 1023] + (ix >> 8)) & 1023. perm[(ix + 1) & 1023] is read as
// perm[(ix & 1023) + 1], the same entry since perm[1024] repeats perm[0].
struct Hashes4
{
  __m128i a, b;
};

__attribute__((target("avx2"))) inline Hashes4 hashes4(const int32_t* perm, __m128i ix, __m128i iy)
{
  const __m128i mask = _mm_set1_epi32(1023);
  const __m128i ix1 = _mm_add_epi32(ix, _mm_set1_epi32(1));
  const PermPairs4 column = permPairs4(perm, _mm_and_si128(ix, mask));
  auto hash = [&](__m128i col, __m128i i) {
    return _mm_and_si128(_mm_add_epi32(_mm_add_epi32(iy, col), _mm_srai_epi32(i, 8)), mask);
  };
  return {hash(column.at, ix), hash(column.next, ix1)};
}

// random2D of four points, all inside the lattice range.
__attribute__((target("avx2"), always_inline)) inline __m256d random2D4(const KVtables* t,
                                                                        __m256d u, __m256d v)
{
  const Cells4 cx = split4(u), cy = split4(v);
  const Hashes4 h = hashes4(t->perm, cx.index, cy.index);
  const __m256d wx = smooth4(cx.frac), wy = smooth4(cy.frac);
  // perm[a], perm[a + 1]: the corners at iy and iy + 1 of column ix; b of ix + 1.
  const PermPairs4 qa = permPairs4(t->perm, h.a), qb = permPairs4(t->perm, h.b);
  const __m256d row0 = lerp4(_mm256_cvtepi32_pd(qa.at), _mm256_cvtepi32_pd(qb.at), wx);
  const __m256d row1 = lerp4(_mm256_cvtepi32_pd(qa.next), _mm256_cvtepi32_pd(qb.next), wx);
  return lerp4(row0, row1, wy);
}

// random2D of four points, any of them possibly outside the lattice range
// (where the kernel gives 0).
__attribute__((target("avx2"))) inline __m256d random2D4Checked(const KVtables* t, __m256d u,
                                                                __m256d v)
{
  if (inLatticeRange(u, v))
    return random2D4(t, u, v);
  alignas(32) double us[4], vs[4], values[4];
  _mm256_store_pd(us, u);
  _mm256_store_pd(vs, v);
  for (int k = 0; k < 4; k++)
    values[k] = random2D(t, us[k], vs[k]);
  return _mm256_load_pd(values);
}

// The largest |phase| and |freq| of a block of octaves (infinity when one is
// NaN). A sample with fl(fl(|x| + phase) freq) and fl(|y| freq) below 2^31
// has every octave's coordinates inside the lattice range: each rounded step
// is monotonic, so no octave's |(x + phase) freq| or |y freq| can exceed them.
struct OctaveReach
{
  double phase = 0.0, freq = 0.0;
};

OctaveReach reachOf(const OctaveStep* octaves, int count)
{
  OctaveReach r;
  for (int k = 0; k < count; k++) {
    const double p = std::fabs(octaves[k].phase), f = std::fabs(octaves[k].freq);
    r.phase = p > r.phase ? p : (p == p ? r.phase : HUGE_VAL);
    r.freq = f > r.freq ? f : (f == f ? r.freq : HUGE_VAL);
  }
  return r;
}

__attribute__((target("avx2"))) inline bool withinReach(__m256d x, __m256d y, OctaveReach r)
{
  const __m256d magnitude = _mm256_set1_pd(-0.0), limit = _mm256_set1_pd(2147483648.0);
  const __m256d f = _mm256_set1_pd(r.freq);
  const __m256d u =
      _mm256_mul_pd(_mm256_add_pd(_mm256_andnot_pd(magnitude, x), _mm256_set1_pd(r.phase)), f);
  const __m256d v = _mm256_mul_pd(_mm256_andnot_pd(magnitude, y), f);
  const __m256d inside =
      _mm256_and_pd(_mm256_cmp_pd(u, limit, _CMP_LT_OQ), _mm256_cmp_pd(v, limit, _CMP_LT_OQ));
  return _mm256_movemask_pd(inside) == 15;
}

__attribute__((target("avx2"))) void addRandom2DOctavesAvx2(const KVtables* t, const double* x,
                                                            const double* y, double* out, int n,
                                                            const OctaveStep* octaves, int count)
{
  const OctaveReach reach = reachOf(octaves, count);
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m256d x4 = _mm256_loadu_pd(x + i), y4 = _mm256_loadu_pd(y + i);
    // Most groups lie well inside the range for all the octaves: they skip
    // the per-octave check.
    const bool inside = withinReach(x4, y4, reach);
    __m256d sum = _mm256_loadu_pd(out + i);
    for (int k = 0; k < count; k++) {
      const OctaveStep& o = octaves[k];
      const __m256d f = _mm256_set1_pd(o.freq);
      const __m256d u = _mm256_mul_pd(_mm256_add_pd(x4, _mm256_set1_pd(o.phase)), f);
      const __m256d v = _mm256_mul_pd(y4, f);
      const __m256d value = inside ? random2D4(t, u, v) : random2D4Checked(t, u, v);
      sum = _mm256_add_pd(sum, _mm256_mul_pd(_mm256_set1_pd(o.amp), value));
    }
    _mm256_storeu_pd(out + i, sum);
  }
  // The SSE code after this runs at full speed only with the upper halves of
  // the vector registers cleared.
  _mm256_zeroupper();
  addRandom2DOctavesPlain(t, x + i, y + i, out + i, n - i, octaves, count);
}

__attribute__((target("avx2"))) void random2DRowAvx2(const KVtables* t, const double* x,
                                                     const double* y, double* out, int n)
{
  int i = 0;
  for (; i + 4 <= n; i += 4)
    _mm256_storeu_pd(out + i, random2D4Checked(t, _mm256_loadu_pd(x + i), _mm256_loadu_pd(y + i)));
  _mm256_zeroupper();
  random2DRowPlain(t, x + i, y + i, out + i, n - i);
}

#endif

}  // namespace

void random2DRow(const KVtables* t, const double* x, const double* y, double* out, int n)
{
#if KV_AVX2_LATTICE
  if (useAvx2Kernels)
    return random2DRowAvx2(t, x, y, out, n);
#endif
  random2DRowPlain(t, x, y, out, n);
}

void addRandom2DOctaves(const KVtables* t, const double* x, const double* y, double* out, int n,
                        const OctaveStep* octaves, int count)
{
#if KV_AVX2_LATTICE
  if (useAvx2Kernels)
    return addRandom2DOctavesAvx2(t, x, y, out, n, octaves, count);
#endif
  addRandom2DOctavesPlain(t, x, y, out, n, octaves, count);
}

}  // namespace kvnoise
