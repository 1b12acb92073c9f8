// The lattice noises of eight points at once in 512-bit registers, for the
// forms of the noises and drivers that run on processors with AVX-512
// (chosen at run time by useAvx512Kernels): Perlin noise (fPerlinNoise2D),
// the value noise frandom2D, the plane-gradient noise (fUnitPerlinNoise2D
// with the smoothstep applied twice, once under fSRidgednoise) and
// fSRidgednoise. Each lane performs the operations of the one-sample kernel
// in their order, each rounded once, and reads the same table entries, so
// its bits are the kernel's. The kernels take points inside the lattice
// range (insideLattice8); callers send other points through the one-sample
// kernels.
//
// Where the eight lanes lie in one cell its entries are read once for all;
// elsewhere the two permutation entries of each lane's column (perm[e],
// perm[e + 1]) come through one gather of 64-bit pairs, and each lane's
// table entries are read lane by lane; the float gradients are widened to
// doubles in the lanes that read them (exactly).
#pragma once

#include "noise/avx512_lattice.h"

#if KV_AVX512_LATTICE

#include "noise/kvtables.h"
#include "noise/lattice.h"

KV_AVX512_BEGIN

namespace kvnoise {

// perm[e] and perm[e + 1] of eight entries e (0..1023), read as one pair.
struct PermPairs8
{
  __m256i at, next;
};

KV_AVX512_INLINE inline PermPairs8 permPairs8(const int32_t* perm, __m256i e)
{
  const __m512i pairs = _mm512_i32gather_epi64(e, perm, 4);
  return {_mm512_cvtepi64_epi32(pairs), _mm512_cvtepi64_epi32(_mm512_srli_epi64(pairs, 32))};
}

// hash2D(t, ix, iy) and hash2D(t, ix + 1, iy) of eight cells, or with another
// shift and mask (hashPlane2D: >> 9, & 255); as hashes4.
struct Hashes8
{
  __m256i a, b;
};

template <int shift = 8, int mask = 1023>
KV_AVX512_INLINE inline Hashes8 hashes8(const int32_t* perm, __m256i ix, __m256i iy)
{
  const __m256i m = _mm256_set1_epi32(mask);
  const __m256i ix1 = _mm256_add_epi32(ix, _mm256_set1_epi32(1));
  const PermPairs8 column = permPairs8(perm, _mm256_and_si256(ix, _mm256_set1_epi32(1023)));
  auto hash = [&](__m256i col, __m256i i) KV_AVX512 {
    return _mm256_and_si256(
        _mm256_add_epi32(_mm256_add_epi32(iy, col), _mm256_srai_epi32(i, shift)), m);
  };
  return {hash(column.at, ix), hash(column.next, ix1)};
}

// The table entries of columns ix and ix + 1 of eight cells: `shared(ix,
// iy)` reads them once for all lanes, where the lanes lie in one cell, or
// twice, for the two cells of a span, whose lanes then take theirs (by
// `blend`); `eachLane()` reads them lane by lane otherwise.
template <class Shared, class EachLane>
KV_AVX512_INLINE inline auto cellEntries8(const Cells8& cx, const Cells8& cy, Shared shared,
                                          EachLane eachLane)
{
  CellSpan span;
  if (!cellSpan8(cx.index, cy.index, span))
    return eachLane();
  const auto left = shared(span.left, span.iy);
  if (span.right == 0)
    return left;
  return blend(span.right, left, shared(nextCell(span.left), span.iy));
}

// Per lane, b's entries where the mask is set, a's elsewhere.
KV_AVX512_INLINE inline __m256i blend(__mmask8 m, __m256i a, __m256i b)
{
  return _mm256_mask_blend_epi32(m, a, b);
}
KV_AVX512_INLINE inline __m512d blend(__mmask8 m, __m512d a, __m512d b)
{
  return _mm512_mask_blend_pd(m, a, b);
}

// The lattice values of eight cells: perm[a], perm[a + 1] of column ix (the
// corners at iy and iy + 1), and b of ix + 1.
struct CornerValues8
{
  PermPairs8 a, b;
};

KV_AVX512_INLINE inline CornerValues8 blend(__mmask8 m, const CornerValues8& p,
                                            const CornerValues8& q)
{
  return {{blend(m, p.a.at, q.a.at), blend(m, p.a.next, q.a.next)},
          {blend(m, p.b.at, q.b.at), blend(m, p.b.next, q.b.next)}};
}

KV_AVX512_INLINE inline CornerValues8 cornerValues8(const KVtables* t, const Cells8& cx,
                                                    const Cells8& cy)
{
  auto shared = [t](int32_t ix, int32_t iy) KV_AVX512 {
    const int32_t* a = t->perm + hash2D(t, ix, iy);
    const int32_t* b = t->perm + hash2D(t, nextCell(ix), iy);
    return CornerValues8{{_mm256_set1_epi32(a[0]), _mm256_set1_epi32(a[1])},
                         {_mm256_set1_epi32(b[0]), _mm256_set1_epi32(b[1])}};
  };
  auto eachLane = [&]() KV_AVX512 {
    const Hashes8 h = hashes8(t->perm, cx.index, cy.index);
    return CornerValues8{permPairs8(t->perm, h.a), permPairs8(t->perm, h.b)};
  };
  return cellEntries8(cx, cy, shared, eachLane);
}

// random2D of eight points, all inside the lattice range.
KV_AVX512_INLINE inline __m512d random2D8(const KVtables* t, __m512d u, __m512d v)
{
  const Cells8 cx = split8(u), cy = split8(v);
  const __m512d wx = smooth8(cx.frac), wy = smooth8(cy.frac);
  const CornerValues8 q = cornerValues8(t, cx, cy);
  const __m512d row0 = lerp8(_mm512_cvtepi32_pd(q.a.at), _mm512_cvtepi32_pd(q.b.at), wx);
  const __m512d row1 = lerp8(_mm512_cvtepi32_pd(q.a.next), _mm512_cvtepi32_pd(q.b.next), wx);
  return lerp8(row0, row1, wy);
}

// grad2D[e] and grad2D[e + 1] of eight entries e: the gradients (x, y) of the
// corner at row iy and of the corner at row iy + 1, each component in its
// own register, lane k from entry k. The two pairs of an entry are four
// consecutive floats (entry 1024 repeats entry 0), read at once: eight such
// reads cost less than gathers of the pairs.
struct Gradients8
{
  __m512d x0, y0, x1, y1;
};

KV_AVX512_INLINE inline Gradients8 gradients8(const KVtables* t, __m256i e)
{
  alignas(32) uint32_t entry[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(entry), e);
  // Lanes from `first` to first + 3, each lane's (x0, y0, x1, y1) in its
  // quarter.
  auto fourLanes = [&](int first) KV_AVX512 {
    auto read = [&](int k) KV_AVX512 { return _mm_loadu_ps(t->grad2D[entry[first + k]]); };
    __m512 lanes = _mm512_castps128_ps512(read(0));
    lanes = _mm512_insertf32x4(lanes, read(1), 1);
    lanes = _mm512_insertf32x4(lanes, read(2), 2);
    return _mm512_insertf32x4(lanes, read(3), 3);
  };
  const __m512 low = fourLanes(0), high = fourLanes(4);
  // The x0 of the eight lanes, then their x1; the y likewise.
  const __m512i xs = _mm512_set_epi32(30, 26, 22, 18, 14, 10, 6, 2, 28, 24, 20, 16, 12, 8, 4, 0);
  const __m512i ys = _mm512_set_epi32(31, 27, 23, 19, 15, 11, 7, 3, 29, 25, 21, 17, 13, 9, 5, 1);
  const __m512 x = _mm512_permutex2var_ps(low, xs, high), y = _mm512_permutex2var_ps(low, ys, high);
  return {_mm512_cvtps_pd(_mm512_castps512_ps256(x)), _mm512_cvtps_pd(_mm512_castps512_ps256(y)),
          _mm512_cvtps_pd(_mm512_extractf32x8_ps(x, 1)),
          _mm512_cvtps_pd(_mm512_extractf32x8_ps(y, 1))};
}

// gradients8 of one entry e in every lane.
KV_AVX512_INLINE inline Gradients8 sharedGradients8(const KVtables* t, uint32_t e)
{
  const float* g0 = t->grad2D[e];
  const float* g1 = t->grad2D[e + 1];
  return {_mm512_set1_pd(g0[0]), _mm512_set1_pd(g0[1]), _mm512_set1_pd(g1[0]),
          _mm512_set1_pd(g1[1])};
}

// The gradients of columns ix (a) and ix + 1 (b) of eight cells.
struct CornerGradients8
{
  Gradients8 a, b;
};

KV_AVX512_INLINE inline Gradients8 blend(__mmask8 m, const Gradients8& p, const Gradients8& q)
{
  return {blend(m, p.x0, q.x0), blend(m, p.y0, q.y0), blend(m, p.x1, q.x1), blend(m, p.y1, q.y1)};
}
KV_AVX512_INLINE inline CornerGradients8 blend(__mmask8 m, const CornerGradients8& p,
                                               const CornerGradients8& q)
{
  return {blend(m, p.a, q.a), blend(m, p.b, q.b)};
}

KV_AVX512_INLINE inline CornerGradients8 cornerGradients8(const KVtables* t, const Cells8& cx,
                                                          const Cells8& cy)
{
  auto shared = [t](int32_t ix, int32_t iy) KV_AVX512 {
    return CornerGradients8{sharedGradients8(t, hash2D(t, ix, iy)),
                            sharedGradients8(t, hash2D(t, nextCell(ix), iy))};
  };
  auto eachLane = [&]() KV_AVX512 {
    const Hashes8 h = hashes8(t->perm, cx.index, cy.index);
    return CornerGradients8{gradients8(t, h.a), gradients8(t, h.b)};
  };
  return cellEntries8(cx, cy, shared, eachLane);
}

// perlin2D of eight points, all inside the lattice range: the corner
// gradients dotted with the offsets from their corners, blended with the
// smoothstep applied twice.
KV_AVX512_INLINE inline __m512d perlin2D8(const KVtables* t, __m512d u, __m512d v)
{
  const Cells8 cx = split8(u), cy = split8(v);
  const CornerGradients8 g = cornerGradients8(t, cx, cy);
  const Gradients8 &ga = g.a, &gb = g.b;
  const __m512d one = _mm512_set1_pd(1.0);
  const __m512d fx = cx.frac, fy = cy.frac;
  const __m512d fx1 = _mm512_sub_pd(fx, one), fy1 = _mm512_sub_pd(fy, one);
  const __m512d q00 = dot8(ga.x0, ga.y0, fx, fy), q01 = dot8(ga.x1, ga.y1, fx, fy1);
  const __m512d q10 = dot8(gb.x0, gb.y0, fx1, fy), q11 = dot8(gb.x1, gb.y1, fx1, fy1);
  const __m512d wx = smooth8(smooth8(fx)), wy = smooth8(smooth8(fy));
  return lerp8(lerp8(q00, q10, wx), lerp8(q01, q11, wx), wy);
}

// planeVec3D[e] and planeVec3D[e + 1] of eight entries e (0..255): the
// cosine, sine and offset of the corner at row iy and of the corner at row
// iy + 1, each in its own register, lane k from entry k (the six doubles
// of an entry and the next lie one after the other).
struct Planes8
{
  __m512d c0, s0, o0, c1, s1, o1;
};

KV_AVX512_INLINE inline Planes8 planes8(const KVtables* t, __m256i e)
{
  const __m256i at = _mm256_add_epi32(_mm256_add_epi32(e, e), e);  // 3 e
  const double* table = &t->planeVec3D[0][0];
  auto part = [&](int k) KV_AVX512 { return _mm512_i32gather_pd(at, table + k, 8); };
  return {part(0), part(1), part(2), part(3), part(4), part(5)};
}

// planes8 of one entry e in every lane.
KV_AVX512_INLINE inline Planes8 sharedPlanes8(const KVtables* t, uint32_t e)
{
  const double* p = t->planeVec3D[e];
  const double* q = t->planeVec3D[e + 1];
  return {_mm512_set1_pd(p[0]), _mm512_set1_pd(p[1]), _mm512_set1_pd(p[2]),
          _mm512_set1_pd(q[0]), _mm512_set1_pd(q[1]), _mm512_set1_pd(q[2])};
}

// The planes of columns ix (a) and ix + 1 (b) of eight cells.
struct CornerPlanes8
{
  Planes8 a, b;
};

KV_AVX512_INLINE inline Planes8 blend(__mmask8 m, const Planes8& p, const Planes8& q)
{
  return {blend(m, p.c0, q.c0), blend(m, p.s0, q.s0), blend(m, p.o0, q.o0),
          blend(m, p.c1, q.c1), blend(m, p.s1, q.s1), blend(m, p.o1, q.o1)};
}
KV_AVX512_INLINE inline CornerPlanes8 blend(__mmask8 m, const CornerPlanes8& p,
                                            const CornerPlanes8& q)
{
  return {blend(m, p.a, q.a), blend(m, p.b, q.b)};
}

KV_AVX512_INLINE inline CornerPlanes8 cornerPlanes8(const KVtables* t, const Cells8& cx,
                                                    const Cells8& cy)
{
  auto shared = [t](int32_t ix, int32_t iy) KV_AVX512 {
    return CornerPlanes8{sharedPlanes8(t, hash2DCoarse(t, ix, iy, 255u)),
                         sharedPlanes8(t, hash2DCoarse(t, nextCell(ix), iy, 255u))};
  };
  auto eachLane = [&]() KV_AVX512 {
    const Hashes8 h = hashes8<9, 255>(t->perm, cx.index, cy.index);
    return CornerPlanes8{planes8(t, h.a), planes8(t, h.b)};
  };
  return cellEntries8(cx, cy, shared, eachLane);
}

// The planes of columns ix (a) and ix + 1 (b) of the layer iz of eight
// cells, as layerLanes4: `column` holds perm[ix & 1023] and
// perm[(ix & 1023) + 1].
KV_AVX512_INLINE inline CornerPlanes8 layerLanes8(const KVtables* t, const PermPairs8& column,
                                                  const Cells8& cx, const Cells8& cy, __m256i iz)
{
  const __m256i ix = cx.index, ix1 = _mm256_add_epi32(ix, _mm256_set1_epi32(1));
  const __m256i m1023 = _mm256_set1_epi32(1023), m255 = _mm256_set1_epi32(255);
  auto layerEntry = [&](__m256i col, __m256i i) KV_AVX512 {
    const __m256i inner = _mm256_and_si256(
        _mm256_add_epi32(_mm256_add_epi32(iz, col), _mm256_srai_epi32(i, 9)), m1023);
    const __m256i p = _mm256_i32gather_epi32(t->perm, inner, 4);
    return _mm256_and_si256(_mm256_add_epi32(cy.index, p), m255);
  };
  return {planes8(t, layerEntry(column.at, ix)), planes8(t, layerEntry(column.next, ix1))};
}

// The planes of the layers iz (lower) and iz + 1 (upper) of eight cells,
// read once for all lanes where they lie in one cell.
struct LayerPlanes8
{
  CornerPlanes8 lower, upper;
};

KV_AVX512_INLINE inline bool allLanesEqual8(__m256i v)
{
  return _mm256_cmpeq_epi32_mask(v, _mm256_broadcastd_epi32(_mm256_castsi256_si128(v))) == 0xFF;
}

KV_AVX512_INLINE inline LayerPlanes8 layerPlanes8(const KVtables* t, const Cells8& cx,
                                                  const Cells8& cy, const Cells8& cz)
{
  if (allLanesEqual8(cx.index) && allLanesEqual8(cy.index) && allLanesEqual8(cz.index)) {
    const int32_t ix = _mm256_cvtsi256_si32(cx.index), iy = _mm256_cvtsi256_si32(cy.index);
    const int32_t iz = _mm256_cvtsi256_si32(cz.index), ix1 = nextCell(ix), iz1 = nextCell(iz);
    auto shared = [t, iy](int32_t i, int32_t k)
                      KV_AVX512 { return sharedPlanes8(t, hash3D(t, i, iy, k, 255u)); };
    return {{shared(ix, iz), shared(ix1, iz)}, {shared(ix, iz1), shared(ix1, iz1)}};
  }
  const PermPairs8 column =
      permPairs8(t->perm, _mm256_and_si256(cx.index, _mm256_set1_epi32(1023)));
  return {layerLanes8(t, column, cx, cy, cz.index),
          layerLanes8(t, column, cx, cy, _mm256_add_epi32(cz.index, _mm256_set1_epi32(1)))};
}

// One layer of fUnitPerlinNoise3D at eight points, as layerBlend4.
KV_AVX512_INLINE inline __m512d layerBlend8(const CornerPlanes8& planes, __m512d fx, __m512d fy,
                                            __m512d fourDz, __m512d wx, __m512d wy)
{
  const Planes8 &pa = planes.a, &pb = planes.b;
  const __m512d one = _mm512_set1_pd(1.0);
  const __m512d fx1 = _mm512_sub_pd(fx, one), fy1 = _mm512_sub_pd(fy, one);
  auto corner = [&](__m512d c, __m512d s, __m512d o, __m512d dx, __m512d dy) KV_AVX512 {
    return _mm512_add_pd(dot8(c, s, dx, dy), _mm512_mul_pd(fourDz, o));
  };
  const __m512d q00 = corner(pa.c0, pa.s0, pa.o0, fx, fy);
  const __m512d q01 = corner(pa.c1, pa.s1, pa.o1, fx, fy1);
  const __m512d q10 = corner(pb.c0, pb.s0, pb.o0, fx1, fy);
  const __m512d q11 = corner(pb.c1, pb.s1, pb.o1, fx1, fy1);
  return lerp8(lerp8(q00, q10, wx), lerp8(q01, q11, wx), wy);
}

// fUnitPerlinNoise3D of eight points inside the lattice range, as
// unitPerlin3D4.
KV_AVX512_INLINE inline __m512d unitPerlin3D8(const KVtables* t, __m512d x, __m512d y, __m512d z)
{
  const Cells8 cx = split8(x), cy = split8(y), cz = split8(z);
  const LayerPlanes8 planes = layerPlanes8(t, cx, cy, cz);
  const __m512d four = _mm512_set1_pd(4.0), fz = cz.frac;
  const __m512d wx = smooth8(smooth8(cx.frac)), wy = smooth8(smooth8(cy.frac));
  const __m512d lower =
      layerBlend8(planes.lower, cx.frac, cy.frac, _mm512_mul_pd(four, fz), wx, wy);
  const __m512d upper =
      layerBlend8(planes.upper, cx.frac, cy.frac,
                  _mm512_mul_pd(four, _mm512_sub_pd(fz, _mm512_set1_pd(1.0))), wx, wy);
  return lerp8(lower, upper, smooth8(smooth8(fz)));
}

// The planes of the layer iz = 0 of eight cells: read once or twice for all
// lanes where they lie in one cell or two neighbouring ones.
KV_AVX512_INLINE inline CornerPlanes8 flatLayerPlanes8(const KVtables* t, const Cells8& cx,
                                                       const Cells8& cy)
{
  auto shared = [t](int32_t ix, int32_t iy) KV_AVX512 {
    return CornerPlanes8{sharedPlanes8(t, hash3D(t, ix, iy, 0, 255u)),
                         sharedPlanes8(t, hash3D(t, nextCell(ix), iy, 0, 255u))};
  };
  auto eachLane = [&]() KV_AVX512 {
    const PermPairs8 column =
        permPairs8(t->perm, _mm256_and_si256(cx.index, _mm256_set1_epi32(1023)));
    return layerLanes8(t, column, cx, cy, _mm256_setzero_si256());
  };
  return cellEntries8(cx, cy, shared, eachLane);
}

// unitPerlin3DFlat4 of eight points: the lower layer of fUnitPerlinNoise3D
// at (u, v, 0), its zero lanes in `zero`.
KV_AVX512_INLINE inline __m512d unitPerlin3DFlat8(const KVtables* t, const Cells8& cx,
                                                  const Cells8& cy, __mmask8& zero)
{
  const __m512d fz = _mm512_setzero_pd();
  const __m512d wx = smooth8(smooth8(cx.frac)), wy = smooth8(smooth8(cy.frac));
  const __m512d lower = layerBlend8(flatLayerPlanes8(t, cx, cy), cx.frac, cy.frac,
                                    _mm512_mul_pd(_mm512_set1_pd(4.0), fz), wx, wy);
  zero = _mm512_cmp_pd_mask(lower, _mm512_setzero_pd(), _CMP_EQ_OQ);
  return lower;
}

// The parameterised drivers' turn of eight points about (p, 0), as
// rotateAboutPhase4.
KV_AVX512_INLINE inline void rotateAboutPhase8(const fractalsinfos* fi, double p, __m512d& x,
                                               __m512d& y)
{
  if (fi->rotSin == 0.0)
    return;
  const __m512d pv = _mm512_set1_pd(p), c = _mm512_set1_pd(fi->rotCos);
  const __m512d s = _mm512_set1_pd(fi->rotSin);
  const __m512d xs = _mm512_sub_pd(x, pv);
  x = _mm512_add_pd(_mm512_sub_pd(_mm512_mul_pd(xs, c), _mm512_mul_pd(y, s)), pv);
  y = _mm512_add_pd(_mm512_mul_pd(xs, s), _mm512_mul_pd(y, c));
}

// The plane-gradient noise of eight points inside the lattice range: each
// corner's cosine and sine dotted with the offset from the corner, plus its
// offset, blended with the smoothstep (applied twice when `twice`).
template <bool twice>
KV_AVX512_INLINE inline __m512d planeNoise8(const KVtables* t, __m512d u, __m512d v)
{
  const Cells8 cx = split8(u), cy = split8(v);
  const CornerPlanes8 planes = cornerPlanes8(t, cx, cy);
  const Planes8 &pa = planes.a, &pb = planes.b;
  const __m512d one = _mm512_set1_pd(1.0);
  const __m512d fx = cx.frac, fy = cy.frac;
  const __m512d fx1 = _mm512_sub_pd(fx, one), fy1 = _mm512_sub_pd(fy, one);
  const __m512d q00 = _mm512_add_pd(dot8(pa.c0, pa.s0, fx, fy), pa.o0);
  const __m512d q01 = _mm512_add_pd(dot8(pa.c1, pa.s1, fx, fy1), pa.o1);
  const __m512d q10 = _mm512_add_pd(dot8(pb.c0, pb.s0, fx1, fy), pb.o0);
  const __m512d q11 = _mm512_add_pd(dot8(pb.c1, pb.s1, fx1, fy1), pb.o1);
  __m512d wx = smooth8(fx), wy = smooth8(fy);
  if (twice) {
    wx = smooth8(wx);
    wy = smooth8(wy);
  }
  return lerp8(lerp8(q00, q10, wx), lerp8(q01, q11, wx), wy);
}

// fSRidgednoise of eight points inside the lattice range: a = |40 n| (a^2 +
// 0.25 below 0.5), r = 1 - 0.025 a, and r^2 256 where r is not negative.
KV_AVX512_INLINE inline __m512d sRidged8(const KVtables* t, __m512d u, __m512d v)
{
  const __m512d n = planeNoise8<false>(t, u, v);
  const __m512d a0 = _mm512_abs_pd(_mm512_mul_pd(_mm512_set1_pd(40.0), n));
  const __m512d rounded = _mm512_add_pd(_mm512_mul_pd(a0, a0), _mm512_set1_pd(0.25));
  const __m512d a =
      _mm512_mask_blend_pd(_mm512_cmp_pd_mask(a0, _mm512_set1_pd(0.5), _CMP_LT_OQ), a0, rounded);
  const __m512d r = _mm512_sub_pd(_mm512_set1_pd(1.0), _mm512_mul_pd(_mm512_set1_pd(0.025), a));
  const __m512d ridge = _mm512_mul_pd(_mm512_mul_pd(r, r), _mm512_set1_pd(256.0));
  return _mm512_mask_blend_pd(_mm512_cmp_pd_mask(r, _mm512_setzero_pd(), _CMP_LT_OQ), ridge,
                              _mm512_setzero_pd());
}

}  // namespace kvnoise

KV_AVX512_END

#endif
