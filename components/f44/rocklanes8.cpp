// The fractured rocks row in eight lanes of 512-bit registers: each lane does
// the operations of the four-lane form (rocklanes.cpp) in their order, with
// masks in place of its mask vectors, so that its bits are the driver's.
// Along a row the eight points of a group mostly lie in one lattice cell or
// in two neighbouring ones, whose entries are then read once for the group.
#include "components/f44/rocklanes_pvt.h"
#include "components/f44/terrain.h"
#include "foundation/checked.h"
#include "noise/avx512_noises.h"
#include "noise/multifractal.h"

#if KV_AVX512_LATTICE

KV_AVX512_BEGIN

namespace kvrocklanes {

namespace {

using kvnoise::lerp8;
using kvnoise::permPairs8;
using kvnoise::PermPairs8;
using kvnoise::rowGroup8;
using kvnoise::smooth8;
using kvnoise::storeRowGroup8;

KV_AVX512_INLINE inline __m512d splat8(double v)
{
  return _mm512_set1_pd(v);
}

KV_AVX512_INLINE inline __m512d select8(__mmask8 m, __m512d ifSet, __m512d otherwise)
{
  return _mm512_mask_blend_pd(m, otherwise, ifSet);
}

// std::min(a, b): b where b < a, a otherwise (NaN included), as vminpd
// gives its first operand where it is the smaller, its second otherwise.
KV_AVX512_INLINE inline __m512d min8(__m512d a, __m512d b)
{
  return _mm512_min_pd(b, a);
}

// The floor split of eight coordinates: the floor as cell, v - floor as
// fraction; returns the lanes whose floor lies inside the signed 32-bit range
// (not NaN), those lattice_floor accepts.
struct FloorCells8
{
  __m256i index;
  __m512d frac;
};

KV_AVX512_INLINE inline __mmask8 floorSplit8(__m512d v, FloorCells8& c)
{
  const __m512d f = _mm512_roundscale_pd(v, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
  c.index = _mm512_cvttpd_epi32(f);
  c.frac = _mm512_sub_pd(v, f);
  return _mm512_cmp_pd_mask(f, splat8(-2147483648.0), _CMP_GE_OQ) &
         _mm512_cmp_pd_mask(f, splat8(2147483648.0), _CMP_LT_OQ);
}

// The saw ridge of frandom3Dsaw at eight fractions fy in [0, 1], as sawRidge4.
KV_AVX512_INLINE inline __m512d sawRidge8(__m512d fy)
{
  const __m512d s = min8(fy, _mm512_sub_pd(splat8(1.0), fy));
  __m512d t = _mm512_mul_pd(splat8(10.0), s);
  t = _mm512_mask_add_pd(t, _mm512_cmp_pd_mask(t, splat8(0.5), _CMP_LT_OQ), _mm512_mul_pd(t, t),
                         splat8(0.25));
  const __m512d u = _mm512_sub_pd(t, splat8(4.0));
  const __m512d shaped = _mm512_mask_add_pd(
      t, _mm512_cmp_pd_mask(u, splat8(0.5), _CMP_GT_OQ),
      _mm512_sub_pd(_mm512_mul_pd(_mm512_sub_pd(splat8(2.0), u), u), splat8(0.25)), splat8(4.0));
  const __m512d slope =
      _mm512_div_pd(_mm512_mul_pd(_mm512_sub_pd(shaped, splat8(0.25)), splat8(0.2)), splat8(0.9));
  return _mm512_mul_pd(_mm512_sub_pd(splat8(0.5), slope), splat8(512.0));
}

// The lattice values at the corners of one z plane of eight cells, as
// doubles: column ix (a) and ix + 1 (b) at rows iy (0) and iy + 1 (1).
struct PlaneCorners8
{
  __m512d a0, b0, a1, b1;
};

// The corners of the planes iz and iz + 1 of one cell in every lane; the
// entries frandom3Dsaw reads.
KV_AVX512_INLINE inline void sharedCorners8(const KVtables* t, int32_t ix, int32_t iy, int32_t iz,
                                            PlaneCorners8 (&c)[2])
{
  const int32_t* perm = t->perm;
  const int32_t ix1 = kvnum::wrap_add_i32(ix, 1);
  const int32_t a = perm[ix & 1023], b = perm[ix1 & 1023];
  for (int dz = 0; dz < 2; ++dz) {
    const int32_t z0 = kvnum::wrap_add_i32(iz, dz);
    auto row = [&](int32_t column, int32_t shift) {
      const int32_t p = perm[kvnum::wrap_add_i32(kvnum::wrap_add_i32(column, z0), shift) & 1023];
      return kvnum::wrap_add_i32(iy, p) & 1023;
    };
    const int32_t ra = row(a, ix >> 9), rb = row(b, ix1 >> 9);
    c[dz] = {splat8(perm[ra]), splat8(perm[rb]), splat8(perm[ra + 1]), splat8(perm[rb + 1])};
  }
}

// The corners of the planes iz and iz + 1 of eight cells, lane by lane, as
// laneCorners4 reads them (a column's row entries in the two planes are one
// pair).
KV_AVX512_INLINE inline void laneCorners8(const KVtables* t, __m256i ix, __m256i iy, __m256i iz,
                                          PlaneCorners8 (&c)[2])
{
  const int32_t* perm = t->perm;
  const __m256i mask = _mm256_set1_epi32(1023);
  const __m256i ix1 = _mm256_add_epi32(ix, _mm256_set1_epi32(1));
  const PermPairs8 ab = permPairs8(perm, _mm256_and_si256(ix, mask));
  auto rows = [&](__m256i column, __m256i shift) KV_AVX512 {
    const __m256i at = _mm256_add_epi32(_mm256_add_epi32(column, iz), shift);
    return permPairs8(perm, _mm256_and_si256(at, mask));
  };
  const PermPairs8 rowsA = rows(ab.at, _mm256_srai_epi32(ix, 9));
  const PermPairs8 rowsB = rows(ab.next, _mm256_srai_epi32(ix1, 9));
  auto plane = [&](__m256i rowA, __m256i rowB) KV_AVX512 {
    const PermPairs8 ra = permPairs8(perm, _mm256_and_si256(_mm256_add_epi32(iy, rowA), mask));
    const PermPairs8 rb = permPairs8(perm, _mm256_and_si256(_mm256_add_epi32(iy, rowB), mask));
    return PlaneCorners8{_mm512_cvtepi32_pd(ra.at), _mm512_cvtepi32_pd(rb.at),
                         _mm512_cvtepi32_pd(ra.next), _mm512_cvtepi32_pd(rb.next)};
  };
  c[0] = plane(rowsA.at, rowsB.at);
  c[1] = plane(rowsA.next, rowsB.next);
}

// The lanes whose cell is (cx, cy, cz).
KV_AVX512_INLINE inline __mmask8 sameCell8(__m256i ix, __m256i iy, __m256i iz, int32_t cx,
                                           int32_t cy, int32_t cz)
{
  return _mm256_cmpeq_epi32_mask(ix, _mm256_set1_epi32(cx)) &
         _mm256_cmpeq_epi32_mask(iy, _mm256_set1_epi32(cy)) &
         _mm256_cmpeq_epi32_mask(iz, _mm256_set1_epi32(cz));
}

// The corners of eight cells: read once for all lanes where every lane lies
// in the cell of its first lane, once for each cell where every lane lies in
// that of its first or of its last lane, lane by lane otherwise. (Keeping the
// cells read for the next groups costs more in branches than it saves.)
KV_AVX512_INLINE inline void cellCorners8(const KVtables* t, __m256i ix, __m256i iy, __m256i iz,
                                          PlaneCorners8 (&lane)[2])
{
  const int32_t fx = _mm256_cvtsi256_si32(ix), fy = _mm256_cvtsi256_si32(iy);
  const int32_t fz = _mm256_cvtsi256_si32(iz);
  const __mmask8 inFirst = sameCell8(ix, iy, iz, fx, fy, fz);
  if (inFirst == 0xFF)
    return sharedCorners8(t, fx, fy, fz, lane);
  const int32_t lx = _mm256_extract_epi32(ix, 7), ly = _mm256_extract_epi32(iy, 7);
  const int32_t lz = _mm256_extract_epi32(iz, 7);
  const __mmask8 inLast = sameCell8(ix, iy, iz, lx, ly, lz);
  if ((inFirst | inLast) != 0xFF)
    return laneCorners8(t, ix, iy, iz, lane);
  PlaneCorners8 pc[2], qc[2];
  sharedCorners8(t, fx, fy, fz, pc);
  sharedCorners8(t, lx, ly, lz, qc);
  for (int dz = 0; dz < 2; ++dz) {
    const PlaneCorners8& p = pc[dz];
    const PlaneCorners8& q = qc[dz];
    lane[dz] = {select8(inLast, q.a0, p.a0), select8(inLast, q.b0, p.b0),
                select8(inLast, q.a1, p.a1), select8(inLast, q.b1, p.b1)};
  }
}

// The lanes' walk (mode 2 of the swap-and-turn driver), body record and
// carried value.
struct RockLanes8
{
  __m512d X, Y, Z;
  __m512d result, carried;
};

// frandom3Dsaw at the walk's points of eight lanes, one after the other.
KV_AVX512_INLINE inline __m512d eachLaneSaw8(const KVtables* t, const RockLanes8& r)
{
  alignas(64) double xs[8], ys[8], zs[8], values[8];
  _mm512_store_pd(xs, r.X);
  _mm512_store_pd(ys, r.Y);
  _mm512_store_pd(zs, r.Z);
  for (int k = 0; k < 8; ++k)
    values[k] = frandom3Dsaw(t, xs[k], ys[k], zs[k]);
  return _mm512_load_pd(values);
}

// frandom3Dsaw at the walk's points of G groups of eight, each step over all
// groups before the next (their chains overlap); groups with a point outside
// the lattice take the one-sample form. The loops over the groups here and in
// the driver are unrolled, so that the groups' walks and saws stay in
// registers from octave to octave: in loops the compiler kept them in memory,
// and each octave waited for the stores of the one before (a fifth of the
// row's time).
template <int G>
KV_AVX512_INLINE inline void saws8(const KVtables* t, const RockLanes8 (&r)[G], __m512d (&saw)[G])
{
  FloorCells8 cx[G], cy[G], cz[G];
  bool inside[G];
#pragma GCC unroll 8
  for (int g = 0; g < G; ++g)
    inside[g] = (floorSplit8(r[g].X, cx[g]) & floorSplit8(r[g].Y, cy[g]) &
                 floorSplit8(r[g].Z, cz[g])) == 0xFF;
  __m512d ridge[G];
#pragma GCC unroll 8
  for (int g = 0; g < G; ++g)
    ridge[g] = sawRidge8(cy[g].frac);
#pragma GCC unroll 8
  for (int g = 0; g < G; ++g) {
    if (!inside[g]) {
      saw[g] = eachLaneSaw8(t, r[g]);
      continue;
    }
    PlaneCorners8 corners[2];
    cellCorners8(t, cx[g].index, cy[g].index, cz[g].index, corners);
    const __m512d wx = smooth8(cx[g].frac), wy = smooth8(cy[g].frac);
    const __m512d wz = smooth8(cz[g].frac);
    __m512d plane[2];
    for (int dz = 0; dz < 2; ++dz) {
      const PlaneCorners8& c = corners[dz];
      plane[dz] = lerp8(lerp8(c.a0, c.b0, wx), lerp8(c.a1, c.b1, wx), wy);
    }
    saw[g] = _mm512_add_pd(ridge[g], _mm512_sub_pd(lerp8(plane[0], plane[1], wz), splat8(512.0)));
  }
}

// fp1fracturedrocksD at the walk's point for octave >= 0, given the saw
// there; returns the lanes whose saw is negative (the flag the body returns).
KV_AVX512_INLINE inline __mmask8 rocksD8(__m512d saw, RockLanes8& r, double w, double amplitude,
                                         short octave)
{
  const __m512d one = splat8(1.0);
  const __m512d k = splat8(0.0029296875 * 20), c = splat8(0.05);
  const __m512d m = _mm512_andnot_pd(splat8(-0.0), _mm512_mul_pd(saw, k));
  // m m c or (m - 0.25) c: the one product by c of m m or of m - 0.25.
  const __m512d crack =
      _mm512_mul_pd(_mm512_mask_mul_pd(_mm512_sub_pd(m, splat8(0.25)),
                                       _mm512_cmp_pd_mask(m, splat8(0.5), _CMP_LT_OQ), m, m),
                    c);
  const __m512d e = _mm512_mask_mul_pd(one, _mm512_cmp_pd_mask(crack, one, _CMP_LT_OQ),
                                       _mm512_sub_pd(splat8(2.0), crack), crack);
  const __m512d wv = splat8(w);
  if (octave == 0) {
    r.carried = _mm512_mul_pd(_mm512_mul_pd(wv, e), _mm512_sub_pd(splat8(1.25), e));
    r.result = e;
  } else {
    const __m512d uncapped = _mm512_mul_pd(_mm512_mul_pd(wv, r.carried), e);
    r.result = _mm512_add_pd(r.result, _mm512_mul_pd(uncapped, splat8(amplitude)));
    r.carried = min8(uncapped, splat8(1.5));
  }
  return _mm512_cmp_pd_mask(saw, _mm512_setzero_pd(), _CMP_LT_OQ);
}

// The walk's step after an octave, as advance4: lanes of `turn` negate Z and
// turn (X, Y) one way, the others the other way; all three are then scaled
// by the lacunarity.
KV_AVX512_INLINE inline void advance8(const fractalsinfos* fi, __mmask8 turn, RockLanes8& r)
{
  const __m512d L = splat8(fi->lacunarity), c = splat8(fi->rotCos), s = splat8(fi->rotSin);
  const __m512d cx = _mm512_mul_pd(c, r.X), sy = _mm512_mul_pd(s, r.Y);
  const __m512d cy = _mm512_mul_pd(c, r.Y), sx = _mm512_mul_pd(s, r.X);
  r.X = _mm512_mul_pd(L, _mm512_mask_sub_pd(_mm512_add_pd(cx, sy), turn, cx, sy));
  r.Y = _mm512_mul_pd(L, _mm512_mask_add_pd(_mm512_sub_pd(cy, sx), turn, cy, sx));
  r.Z = _mm512_mul_pd(L, _mm512_mask_xor_pd(r.Z, turn, r.Z, splat8(-0.0)));
}

// a + (b - a) t, blendToward of the record drivers.
KV_AVX512_INLINE inline __m512d toward8(__m512d a, __m512d b, double t)
{
  return _mm512_add_pd(a, _mm512_mul_pd(_mm512_sub_pd(b, a), splat8(t)));
}

// The record driver's loop for G groups of eight samples with at least one
// octave, the groups through each octave together.
template <int G>
KV_AVX512 void rocksDriver8(const fractalsinfos* fi, double w, double f0, double fmax, double gain,
                            RockLanes8 (&r)[G])
{
  const KVtables* t = fi->tables;
#pragma GCC unroll 8
  for (RockLanes8& g : r) {
    g.result = _mm512_setzero_pd();
    g.carried = _mm512_setzero_pd();
  }
  double weight = 1.0, f = f0;
  short k = 0;
  __m512d saw[G];
  while (f <= fmax) {
    saws8(t, r, saw);
#pragma GCC unroll 8
    for (int g = 0; g < G; ++g)
      advance8(fi, rocksD8(saw[g], r[g], w, weight, k), r[g]);
    weight *= gain;
    f *= fi->lacunarity;
    k = short(k + 1);
    if (k >= fi->octaves)
      return;
  }
  // Past the band limit, as the four-lane form: the last octave blended
  // toward those before it, or toward the far value 0.25 when there were
  // none.
  const double fade = (f - fmax) / (f * fi->fade);
  const __m512d far = splat8(0.25);
  if (!(fade < 1.0)) {
    if (k == 0) {
#pragma GCC unroll 8
      for (RockLanes8& g : r)
        g.result = g.carried = far;
    }
    return;
  }
  saws8(t, r, saw);
#pragma GCC unroll 8
  for (int g = 0; g < G; ++g) {
    const __m512d saved = k >= 1 ? r[g].result : far, savedCarried = k >= 1 ? r[g].carried : far;
    rocksD8(saw[g], r[g], w, weight, k);
    r[g].result = toward8(r[g].result, saved, fade);
    r[g].carried = toward8(r[g].carried, savedCarried, fade);
  }
}

}  // namespace

// Sixteen samples at a time, two groups of eight (a group past the row's end
// repeats its last sample and stores nothing).
KV_AVX512 void rocksRowAvx512(const fractalsinfos* fi, const double* x, const double* y,
                              const double* z, double w, double f0, double fmax, double gain,
                              double* value, double* second, int n)
{
  constexpr int kGroups = 2;
  const __m512d scale = splat8(f0);
  for (int i = 0; i < n; i += 8 * kGroups) {
    RockLanes8 r[kGroups];
#pragma GCC unroll 8
    for (int g = 0; g < kGroups; ++g) {
      const int at = i + 8 * g < n ? i + 8 * g : n - 1;
      r[g].X = _mm512_mul_pd(rowGroup8(x, at, n), scale);
      r[g].Y = _mm512_mul_pd(rowGroup8(y, at, n), scale);
      r[g].Z = _mm512_mul_pd(rowGroup8(z, at, n), scale);
    }
    rocksDriver8(fi, w, f0, fmax, gain, r);
    for (int g = 0; g < kGroups && i + 8 * g < n; ++g) {
      storeRowGroup8(value, r[g].result, i + 8 * g, n);
      storeRowGroup8(second, r[g].carried, i + 8 * g, n);
    }
  }
  _mm256_zeroupper();
}

}  // namespace kvrocklanes

KV_AVX512_END

#endif
