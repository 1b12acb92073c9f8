// The lattice noises of four points at once in 256-bit registers, for the
// forms of the noises and drivers that run on processors with AVX2 (chosen at
// run time by useAvx2Kernels): Perlin noise (fPerlinNoise2D), the value noise
// frandom2D, the plane-gradient noise (fUnitPerlinNoise2D with the smoothstep
// applied twice, once under fSRidgednoise) and fSRidgednoise. Each lane
// performs the operations of the one-sample kernel in their order, each
// rounded once, and reads the same table entries, so its bits are the
// kernel's. The kernels take points inside the lattice range (inLatticeRange);
// callers send other points through the one-sample kernels.
#pragma once

#include "noise/avx2_lattice.h"

#if KV_AVX2_LATTICE

#include "noise/kvtables.h"
#include "noise/lattice.h"

namespace kvnoise {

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
// (iy + perm[ix & 1023] + (ix >> 8)) & 1023, or with another shift and mask
// (hashPlane2D: >> 9, & 255). perm[(ix + 1) & 1023] is read as
// perm[(ix & 1023) + 1], the same entry since perm[1024] repeats perm[0].
struct Hashes4
{
  __m128i a, b;
};

template <int shift = 8, int mask = 1023>
__attribute__((target("avx2"))) inline Hashes4 hashes4(const int32_t* perm, __m128i ix, __m128i iy)
{
  const __m128i m = _mm_set1_epi32(mask);
  const __m128i ix1 = _mm_add_epi32(ix, _mm_set1_epi32(1));
  const PermPairs4 column = permPairs4(perm, _mm_and_si128(ix, _mm_set1_epi32(1023)));
  auto hash = [&](__m128i col, __m128i i) {
    return _mm_and_si128(_mm_add_epi32(_mm_add_epi32(iy, col), _mm_srai_epi32(i, shift)), m);
  };
  return {hash(column.at, ix), hash(column.next, ix1)};
}

// True when the four lanes of both cell indices are one cell: the lanes
// then read the same table entries, which one read can give them all.
__attribute__((target("avx2"), always_inline)) inline bool oneCell4(__m128i ix, __m128i iy)
{
  const __m128i sameX = _mm_cmpeq_epi32(ix, _mm_shuffle_epi32(ix, 0));
  const __m128i sameY = _mm_cmpeq_epi32(iy, _mm_shuffle_epi32(iy, 0));
  return _mm_movemask_epi8(_mm_and_si128(sameX, sameY)) == 0xFFFF;
}

// The table entries of columns ix and ix + 1 of four cells: `shared(ix, iy)`
// reads them once where the four lanes lie in one cell (along a row most
// groups do), `eachLane()` lane by lane otherwise.
template <class Shared, class EachLane>
__attribute__((target("avx2"), always_inline)) inline auto cellEntries4(const Cells4& cx,
                                                                        const Cells4& cy,
                                                                        Shared shared,
                                                                        EachLane eachLane)
{
  if (oneCell4(cx.index, cy.index))
    return shared(_mm_cvtsi128_si32(cx.index), _mm_cvtsi128_si32(cy.index));
  return eachLane();
}

// The lattice values of four cells: perm[a], perm[a + 1] of column ix (the
// corners at iy and iy + 1), and b of ix + 1.
struct CornerValues4
{
  PermPairs4 a, b;
};

__attribute__((target("avx2"), always_inline)) inline CornerValues4 cornerValues4(const KVtables* t,
                                                                                  const Cells4& cx,
                                                                                  const Cells4& cy)
{
  auto shared = [t](int32_t ix, int32_t iy) __attribute__((target("avx2")))
  {
    const int32_t* a = t->perm + hash2D(t, ix, iy);
    const int32_t* b = t->perm + hash2D(t, nextCell(ix), iy);
    return CornerValues4{{_mm_set1_epi32(a[0]), _mm_set1_epi32(a[1])},
                         {_mm_set1_epi32(b[0]), _mm_set1_epi32(b[1])}};
  };
  auto eachLane = [&]() __attribute__((target("avx2")))
  {
    const Hashes4 h = hashes4(t->perm, cx.index, cy.index);
    return CornerValues4{permPairs4(t->perm, h.a), permPairs4(t->perm, h.b)};
  };
  return cellEntries4(cx, cy, shared, eachLane);
}

// random2D of four points, all inside the lattice range.
__attribute__((target("avx2"), always_inline)) inline __m256d random2D4(const KVtables* t,
                                                                        __m256d u, __m256d v)
{
  const Cells4 cx = split4(u), cy = split4(v);
  const __m256d wx = smooth4(cx.frac), wy = smooth4(cy.frac);
  const CornerValues4 q = cornerValues4(t, cx, cy);
  const PermPairs4 &qa = q.a, &qb = q.b;
  const __m256d row0 = lerp4(_mm256_cvtepi32_pd(qa.at), _mm256_cvtepi32_pd(qb.at), wx);
  const __m256d row1 = lerp4(_mm256_cvtepi32_pd(qa.next), _mm256_cvtepi32_pd(qb.next), wx);
  return lerp4(row0, row1, wy);
}

// grad2D[e] and grad2D[e + 1] of four entries e: the gradients (x, y) of the
// corner at row iy and of the corner at row iy + 1, each component in its
// own register, lane k from entry k. The two pairs of each entry are four
// consecutive floats (entry 1024 repeats entry 0), read at once and
// transposed.
struct Gradients4
{
  __m256d x0, y0, x1, y1;
};

__attribute__((target("avx2"), always_inline)) inline Gradients4 gradients4(const KVtables* t,
                                                                            __m128i index)
{
  const Indices4 e = indicesOf(index);
  __m128 g0 = _mm_loadu_ps(t->grad2D[e.v[0]]), g1 = _mm_loadu_ps(t->grad2D[e.v[1]]);
  __m128 g2 = _mm_loadu_ps(t->grad2D[e.v[2]]), g3 = _mm_loadu_ps(t->grad2D[e.v[3]]);
  _MM_TRANSPOSE4_PS(g0, g1, g2, g3);
  return {_mm256_cvtps_pd(g0), _mm256_cvtps_pd(g1), _mm256_cvtps_pd(g2), _mm256_cvtps_pd(g3)};
}

// gx * fx + gy * fy of four corners, the dot product of perlin2D.
__attribute__((target("avx2"), always_inline)) inline __m256d dot4(__m256d gx, __m256d gy,
                                                                   __m256d fx, __m256d fy)
{
  return _mm256_add_pd(_mm256_mul_pd(gx, fx), _mm256_mul_pd(gy, fy));
}

// gradients4 of one entry e in every lane.
__attribute__((target("avx2"), always_inline)) inline Gradients4 sharedGradients4(const KVtables* t,
                                                                                  uint32_t e)
{
  const __m256d g = _mm256_cvtps_pd(_mm_loadu_ps(t->grad2D[e]));  // (x0, y0, x1, y1)
  return {_mm256_permute4x64_pd(g, 0x00), _mm256_permute4x64_pd(g, 0x55),
          _mm256_permute4x64_pd(g, 0xAA), _mm256_permute4x64_pd(g, 0xFF)};
}

// The gradients of columns ix (a) and ix + 1 (b) of four cells.
struct CornerGradients4
{
  Gradients4 a, b;
};

__attribute__((target("avx2"), always_inline)) inline CornerGradients4 cornerGradients4(
    const KVtables* t, const Cells4& cx, const Cells4& cy)
{
  auto shared = [t](int32_t ix, int32_t iy) __attribute__((target("avx2")))
  {
    return CornerGradients4{sharedGradients4(t, hash2D(t, ix, iy)),
                            sharedGradients4(t, hash2D(t, nextCell(ix), iy))};
  };
  auto eachLane = [&]() __attribute__((target("avx2")))
  {
    const Hashes4 h = hashes4(t->perm, cx.index, cy.index);
    return CornerGradients4{gradients4(t, h.a), gradients4(t, h.b)};
  };
  return cellEntries4(cx, cy, shared, eachLane);
}

// perlin2D of four points, all inside the lattice range: the corner
// gradients dotted with the offsets from their corners, blended with the
// smoothstep applied twice.
__attribute__((target("avx2"), always_inline)) inline __m256d perlin2D4(const KVtables* t,
                                                                        __m256d u, __m256d v)
{
  const Cells4 cx = split4(u), cy = split4(v);
  // Column ix reads entry a, column ix + 1 entry b.
  const CornerGradients4 g = cornerGradients4(t, cx, cy);
  const Gradients4 &ga = g.a, &gb = g.b;
  const __m256d one = _mm256_set1_pd(1.0);
  const __m256d fx = cx.frac, fy = cy.frac;
  const __m256d fx1 = _mm256_sub_pd(fx, one), fy1 = _mm256_sub_pd(fy, one);
  const __m256d q00 = dot4(ga.x0, ga.y0, fx, fy), q01 = dot4(ga.x1, ga.y1, fx, fy1);
  const __m256d q10 = dot4(gb.x0, gb.y0, fx1, fy), q11 = dot4(gb.x1, gb.y1, fx1, fy1);
  const __m256d wx = smooth4(smooth4(fx)), wy = smooth4(smooth4(fy));
  return lerp4(lerp4(q00, q10, wx), lerp4(q01, q11, wx), wy);
}

// planeVec3D[e] and planeVec3D[e + 1] of four entries e (0..255): the
// cosine, sine and offset of the corner at row iy and of the corner at row
// iy + 1, each in its own register, lane k from entry k. The six doubles of
// the two entries are read two at a time.
struct Planes4
{
  __m256d c0, s0, o0, c1, s1, o1;
};

__attribute__((target("avx2"), always_inline)) inline Planes4 planes4(const KVtables* t,
                                                                      __m128i index)
{
  const Indices4 e = indicesOf(index);
  const double* table = &t->planeVec3D[0][0];
  __m256d parts[6];
  for (int at = 0; at < 6; at += 2) {
    auto pair = [&](int k) { return _mm_loadu_pd(table + 3 * e.v[k] + at); };
    const __m256d even = _mm256_set_m128d(pair(2), pair(0)),
                  odd = _mm256_set_m128d(pair(3), pair(1));
    parts[at] = _mm256_unpacklo_pd(even, odd);
    parts[at + 1] = _mm256_unpackhi_pd(even, odd);
  }
  return {parts[0], parts[1], parts[2], parts[3], parts[4], parts[5]};
}

// planes4 of one entry e in every lane.
__attribute__((target("avx2"), always_inline)) inline Planes4 sharedPlanes4(const KVtables* t,
                                                                            uint32_t e)
{
  const double* p = &t->planeVec3D[e][0];
  return {_mm256_broadcast_sd(p),     _mm256_broadcast_sd(p + 1), _mm256_broadcast_sd(p + 2),
          _mm256_broadcast_sd(p + 3), _mm256_broadcast_sd(p + 4), _mm256_broadcast_sd(p + 5)};
}

// The planes of columns ix (a) and ix + 1 (b) of four cells.
struct CornerPlanes4
{
  Planes4 a, b;
};

__attribute__((target("avx2"), always_inline)) inline CornerPlanes4 cornerPlanes4(const KVtables* t,
                                                                                  const Cells4& cx,
                                                                                  const Cells4& cy)
{
  auto shared = [t](int32_t ix, int32_t iy) __attribute__((target("avx2")))
  {
    return CornerPlanes4{sharedPlanes4(t, hash2DCoarse(t, ix, iy, 255u)),
                         sharedPlanes4(t, hash2DCoarse(t, nextCell(ix), iy, 255u))};
  };
  auto eachLane = [&]() __attribute__((target("avx2")))
  {
    const Hashes4 h = hashes4<9, 255>(t->perm, cx.index, cy.index);
    return CornerPlanes4{planes4(t, h.a), planes4(t, h.b)};
  };
  return cellEntries4(cx, cy, shared, eachLane);
}

// The plane-gradient noise of four points inside the lattice range: each
// corner's cosine and sine dotted with the offset from the corner, plus its
// offset, blended with the smoothstep (applied twice when `twice`).
template <bool twice>
__attribute__((target("avx2"), always_inline)) inline __m256d planeNoise4(const KVtables* t,
                                                                          __m256d u, __m256d v)
{
  const Cells4 cx = split4(u), cy = split4(v);
  const CornerPlanes4 planes = cornerPlanes4(t, cx, cy);
  const Planes4 &pa = planes.a, &pb = planes.b;
  const __m256d one = _mm256_set1_pd(1.0);
  const __m256d fx = cx.frac, fy = cy.frac;
  const __m256d fx1 = _mm256_sub_pd(fx, one), fy1 = _mm256_sub_pd(fy, one);
  const __m256d q00 = _mm256_add_pd(dot4(pa.c0, pa.s0, fx, fy), pa.o0);
  const __m256d q01 = _mm256_add_pd(dot4(pa.c1, pa.s1, fx, fy1), pa.o1);
  const __m256d q10 = _mm256_add_pd(dot4(pb.c0, pb.s0, fx1, fy), pb.o0);
  const __m256d q11 = _mm256_add_pd(dot4(pb.c1, pb.s1, fx1, fy1), pb.o1);
  __m256d wx = smooth4(fx), wy = smooth4(fy);
  if (twice) {
    wx = smooth4(wx);
    wy = smooth4(wy);
  }
  return lerp4(lerp4(q00, q10, wx), lerp4(q01, q11, wx), wy);
}

// fSRidgednoise of four points inside the lattice range: a = |40 n| (a^2 +
// 0.25 below 0.5), r = 1 - 0.025 a, and r^2 256 where r is not negative.
__attribute__((target("avx2"), always_inline)) inline __m256d sRidged4(const KVtables* t, __m256d u,
                                                                       __m256d v)
{
  const __m256d n = planeNoise4<false>(t, u, v);
  const __m256d a0 = _mm256_andnot_pd(_mm256_set1_pd(-0.0), _mm256_mul_pd(_mm256_set1_pd(40.0), n));
  const __m256d rounded = _mm256_add_pd(_mm256_mul_pd(a0, a0), _mm256_set1_pd(0.25));
  const __m256d a =
      _mm256_blendv_pd(a0, rounded, _mm256_cmp_pd(a0, _mm256_set1_pd(0.5), _CMP_LT_OQ));
  const __m256d r = _mm256_sub_pd(_mm256_set1_pd(1.0), _mm256_mul_pd(_mm256_set1_pd(0.025), a));
  const __m256d ridge = _mm256_mul_pd(_mm256_mul_pd(r, r), _mm256_set1_pd(256.0));
  return _mm256_blendv_pd(ridge, _mm256_setzero_pd(),
                          _mm256_cmp_pd(r, _mm256_setzero_pd(), _CMP_LT_OQ));
}

// The planes of columns ix (a) and ix + 1 (b) of the layer iz of four cells,
// whose columns' entries perm[ix & 1023] and perm[(ix & 1023) + 1] are
// `column` (perm[1024] repeats perm[0]): hash3D is
// perm[(iz + perm[ix & 1023] + (ix >> 9)) & 1023] + iy, & 255.
__attribute__((target("avx2"), always_inline)) inline CornerPlanes4 layerLanes4(
    const KVtables* t, const PermPairs4& column, const Cells4& cx, const Cells4& cy, __m128i iz)
{
  const __m128i ix = cx.index, ix1 = _mm_add_epi32(ix, _mm_set1_epi32(1));
  const __m128i m1023 = _mm_set1_epi32(1023), m255 = _mm_set1_epi32(255);
  auto layerEntry = [&](__m128i col, __m128i i) __attribute__((target("avx2")))
  {
    const __m128i inner =
        _mm_and_si128(_mm_add_epi32(_mm_add_epi32(iz, col), _mm_srai_epi32(i, 9)), m1023);
    const Indices4 e = indicesOf(inner);
    const __m128i p =
        _mm_setr_epi32(t->perm[e.v[0]], t->perm[e.v[1]], t->perm[e.v[2]], t->perm[e.v[3]]);
    return _mm_and_si128(_mm_add_epi32(cy.index, p), m255);
  };
  return {planes4(t, layerEntry(column.at, ix)), planes4(t, layerEntry(column.next, ix1))};
}

// The column entries perm[ix & 1023] and perm[(ix & 1023) + 1] of four cells.
__attribute__((target("avx2"), always_inline)) inline PermPairs4 columnPerms4(const KVtables* t,
                                                                              const Cells4& cx)
{
  return permPairs4(t->perm, _mm_and_si128(cx.index, _mm_set1_epi32(1023)));
}

// The planes of the layer iz = 0 of four cells.
__attribute__((target("avx2"), always_inline)) inline CornerPlanes4 flatLayerPlanes4(
    const KVtables* t, const Cells4& cx, const Cells4& cy)
{
  auto shared = [t](int32_t ix, int32_t iy) __attribute__((target("avx2")))
  {
    return CornerPlanes4{sharedPlanes4(t, hash3D(t, ix, iy, 0, 255u)),
                         sharedPlanes4(t, hash3D(t, nextCell(ix), iy, 0, 255u))};
  };
  return cellEntries4(
      cx, cy, shared, [&]() __attribute__((target("avx2"))) {
        return layerLanes4(t, columnPerms4(t, cx), cx, cy, _mm_setzero_si128());
      });
}

// One layer of fUnitPerlinNoise3D at four points from its corner planes:
// each corner's cosine and sine dotted with the offset from the corner, plus
// fourDz = 4 (fz - cz) times its offset, blended with the weights wx and wy.
__attribute__((target("avx2"), always_inline)) inline __m256d layerBlend4(
    const CornerPlanes4& planes, __m256d fx, __m256d fy, __m256d fourDz, __m256d wx, __m256d wy)
{
  const Planes4 &pa = planes.a, &pb = planes.b;
  const __m256d one = _mm256_set1_pd(1.0);
  const __m256d fx1 = _mm256_sub_pd(fx, one), fy1 = _mm256_sub_pd(fy, one);
  auto corner = [&](__m256d c, __m256d s, __m256d o, __m256d dx, __m256d dy)
      __attribute__((target("avx2")))
  {
    return _mm256_add_pd(dot4(c, s, dx, dy), _mm256_mul_pd(fourDz, o));
  };
  const __m256d q00 = corner(pa.c0, pa.s0, pa.o0, fx, fy);
  const __m256d q01 = corner(pa.c1, pa.s1, pa.o1, fx, fy1);
  const __m256d q10 = corner(pb.c0, pb.s0, pb.o0, fx1, fy);
  const __m256d q11 = corner(pb.c1, pb.s1, pb.o1, fx1, fy1);
  return lerp4(lerp4(q00, q10, wx), lerp4(q01, q11, wx), wy);
}

// fUnitPerlinNoise3D of four points (u, v, 0), inside the lattice range, as
// far as its lower layer: with z = 0 the upper layer's weight is 0 and the
// noise is this layer wherever it is not a zero; a zero lane needs the whole
// noise (`zero` receives those lanes).
__attribute__((target("avx2"), always_inline)) inline __m256d unitPerlin3DFlat4(const KVtables* t,
                                                                                const Cells4& cx,
                                                                                const Cells4& cy,
                                                                                __m256d& zero)
{
  const __m256d fz = _mm256_setzero_pd();
  const __m256d wx = smooth4(smooth4(cx.frac)), wy = smooth4(smooth4(cy.frac));
  const __m256d lower = layerBlend4(flatLayerPlanes4(t, cx, cy), cx.frac, cy.frac,
                                    _mm256_mul_pd(_mm256_set1_pd(4.0), fz), wx, wy);
  zero = _mm256_cmp_pd(lower, _mm256_setzero_pd(), _CMP_EQ_OQ);
  return lower;
}

// The planes of the layers iz (lower) and iz + 1 (upper) of four cells.
struct LayerPlanes4
{
  CornerPlanes4 lower, upper;
};

__attribute__((target("avx2"), always_inline)) inline LayerPlanes4 layerPlanes4(const KVtables* t,
                                                                                const Cells4& cx,
                                                                                const Cells4& cy,
                                                                                const Cells4& cz)
{
  const __m128i sameZ = _mm_cmpeq_epi32(cz.index, _mm_shuffle_epi32(cz.index, 0));
  if (oneCell4(cx.index, cy.index) && _mm_movemask_epi8(sameZ) == 0xFFFF) {
    const int32_t ix = _mm_cvtsi128_si32(cx.index), iy = _mm_cvtsi128_si32(cy.index);
    const int32_t iz = _mm_cvtsi128_si32(cz.index), ix1 = nextCell(ix), iz1 = nextCell(iz);
    auto shared = [ t, iy ](int32_t i, int32_t k) __attribute__((target("avx2")))
    {
      return sharedPlanes4(t, hash3D(t, i, iy, k, 255u));
    };
    return {{shared(ix, iz), shared(ix1, iz)}, {shared(ix, iz1), shared(ix1, iz1)}};
  }
  const PermPairs4 column = columnPerms4(t, cx);
  return {layerLanes4(t, column, cx, cy, cz.index),
          layerLanes4(t, column, cx, cy, _mm_add_epi32(cz.index, _mm_set1_epi32(1)))};
}

// fUnitPerlinNoise3D of four points inside the lattice range: the two layers
// blended with the smoothstep applied twice. Where the upper layer's weight
// is 0 the one-sample form takes the lower layer unless it is a zero; the
// blend gives the lower layer's bits there too (the difference of the layers
// is finite, its product with 0 a zero).
__attribute__((target("avx2"), always_inline)) inline __m256d unitPerlin3D4(const KVtables* t,
                                                                            __m256d x, __m256d y,
                                                                            __m256d z)
{
  const Cells4 cx = split4(x), cy = split4(y), cz = split4(z);
  const LayerPlanes4 planes = layerPlanes4(t, cx, cy, cz);
  const __m256d four = _mm256_set1_pd(4.0), fz = cz.frac;
  const __m256d wx = smooth4(smooth4(cx.frac)), wy = smooth4(smooth4(cy.frac));
  const __m256d lower =
      layerBlend4(planes.lower, cx.frac, cy.frac, _mm256_mul_pd(four, fz), wx, wy);
  const __m256d upper =
      layerBlend4(planes.upper, cx.frac, cy.frac,
                  _mm256_mul_pd(four, _mm256_sub_pd(fz, _mm256_set1_pd(1.0))), wx, wy);
  return lerp4(lower, upper, smooth4(smooth4(fz)));
}

// The parameterised drivers' turn of four points (x, y) about (p, 0) by the
// record's angle, when it has one: x <- (x - p) cos - y sin + p,
// y <- (x - p) sin + y cos.
__attribute__((target("avx2"))) inline void rotateAboutPhase4(const fractalsinfos* fi, double p,
                                                              __m256d& x, __m256d& y)
{
  if (fi->rotSin == 0.0)
    return;
  const __m256d pv = _mm256_set1_pd(p), c = _mm256_set1_pd(fi->rotCos);
  const __m256d s = _mm256_set1_pd(fi->rotSin);
  const __m256d xs = _mm256_sub_pd(x, pv);
  x = _mm256_add_pd(_mm256_sub_pd(_mm256_mul_pd(xs, c), _mm256_mul_pd(y, s)), pv);
  y = _mm256_add_pd(_mm256_mul_pd(xs, s), _mm256_mul_pd(y, c));
}

}  // namespace kvnoise

#endif
