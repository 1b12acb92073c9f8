#include "components/f44/rocklanes.h"

#include "components/f44/rocklanes_pvt.h"
#include "components/f44/terrain.h"
#include "foundation/checked.h"
#include "noise/avx2_lattice.h"
#include "noise/avx2_noises.h"
#include "noise/multifractal.h"

namespace {

#if KV_AVX2_LATTICE

using kvnoise::lerp4;

using kvnoise::rowGroup4;
using kvnoise::select4;
using kvnoise::storeRowGroup4;

// std::min(a, b): b where b < a, a otherwise (NaN included), as vminpd
// gives its first operand where it is the smaller, its second otherwise.
__attribute__((target("avx2"))) inline __m256d min4(__m256d a, __m256d b)
{
  return _mm256_min_pd(b, a);
}

// The floor split of four coordinates: the floor as cell, v - floor as
// fraction; returns the lanes whose floor lies inside the signed 32-bit range
// (not NaN), those lattice_floor accepts.
struct FloorCells4
{
  __m128i index;
  __m256d frac;
};

__attribute__((target("avx2"))) inline __m256d floorSplit4(__m256d v, FloorCells4& c)
{
  const __m256d f = _mm256_round_pd(v, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
  c.index = _mm256_cvttpd_epi32(f);
  c.frac = _mm256_sub_pd(v, f);
  return _mm256_and_pd(_mm256_cmp_pd(f, _mm256_set1_pd(-2147483648.0), _CMP_GE_OQ),
                       _mm256_cmp_pd(f, _mm256_set1_pd(2147483648.0), _CMP_LT_OQ));
}

// The saw ridge of frandom3Dsaw at four fractions fy of floor splits, in
// [0, 1]: s = min(fy, 1 - fy) lies in [0, 0.5] (1 - fy is exact from 0.5 on),
// so the clamps of 2 s to [0, 1] never act and t is 10 s.
__attribute__((target("avx2"))) inline __m256d sawRidge4(__m256d fy)
{
  const __m256d s = min4(fy, _mm256_sub_pd(_mm256_set1_pd(1.0), fy));
  __m256d t = _mm256_mul_pd(_mm256_set1_pd(10.0), s);
  t = select4(_mm256_cmp_pd(t, _mm256_set1_pd(0.5), _CMP_LT_OQ),
              _mm256_add_pd(_mm256_mul_pd(t, t), _mm256_set1_pd(0.25)), t);
  const __m256d u = _mm256_sub_pd(t, _mm256_set1_pd(4.0));
  const __m256d rounded = _mm256_add_pd(
      _mm256_sub_pd(_mm256_mul_pd(_mm256_sub_pd(_mm256_set1_pd(2.0), u), u), _mm256_set1_pd(0.25)),
      _mm256_set1_pd(4.0));
  const __m256d shaped = select4(_mm256_cmp_pd(u, _mm256_set1_pd(0.5), _CMP_GT_OQ), rounded, t);
  const __m256d slope =
      _mm256_div_pd(_mm256_mul_pd(_mm256_sub_pd(shaped, _mm256_set1_pd(0.25)), _mm256_set1_pd(0.2)),
                    _mm256_set1_pd(0.9));
  return _mm256_mul_pd(_mm256_sub_pd(_mm256_set1_pd(0.5), slope), _mm256_set1_pd(512.0));
}

// The lattice values at the corners of one z plane of four cells, as
// doubles: column ix (a) and ix + 1 (b) at rows iy (0) and iy + 1 (1).
struct PlaneCorners4
{
  __m256d a0, b0, a1, b1;
};

// True when the four lanes of the three cell indices are one cell.
__attribute__((target("avx2"), always_inline)) inline bool oneCell4(__m128i ix, __m128i iy,
                                                                    __m128i iz)
{
  auto same = [](__m128i i) __attribute__((target("avx2")))
  {
    return _mm_cmpeq_epi32(i, _mm_shuffle_epi32(i, 0));
  };
  return _mm_movemask_epi8(_mm_and_si128(_mm_and_si128(same(ix), same(iy)), same(iz))) == 0xFFFF;
}

// The corners of the planes iz and iz + 1 of one cell, read once and given to
// every lane; the same entries frandom3Dsaw reads.
__attribute__((target("avx2"), always_inline)) inline void sharedCorners4(const KVtables* t,
                                                                          int32_t ix, int32_t iy,
                                                                          int32_t iz,
                                                                          PlaneCorners4 (&c)[2])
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
    c[dz] = {_mm256_set1_pd(perm[ra]), _mm256_set1_pd(perm[rb]), _mm256_set1_pd(perm[ra + 1]),
             _mm256_set1_pd(perm[rb + 1])};
  }
}

// The corners of the planes iz and iz + 1 of four cells, lane by lane. The
// row entries of a column in the two planes, perm at (column + iz + shift) &
// 1023 and at (column + iz + 1 + shift) & 1023, are one pair (perm[1024]
// repeats perm[0]).
__attribute__((target("avx2"), always_inline)) inline void laneCorners4(const KVtables* t,
                                                                        __m128i ix, __m128i iy,
                                                                        __m128i iz,
                                                                        PlaneCorners4 (&c)[2])
{
  const int32_t* perm = t->perm;
  const __m128i mask = _mm_set1_epi32(1023);
  const __m128i ix1 = _mm_add_epi32(ix, _mm_set1_epi32(1));
  const kvnoise::PermPairs4 ab = kvnoise::permPairs4(perm, _mm_and_si128(ix, mask));
  auto rows = [&](__m128i column, __m128i shift) __attribute__((target("avx2")))
  {
    const __m128i at = _mm_add_epi32(_mm_add_epi32(column, iz), shift);
    return kvnoise::permPairs4(perm, _mm_and_si128(at, mask));
  };
  const kvnoise::PermPairs4 rowsA = rows(ab.at, _mm_srai_epi32(ix, 9));
  const kvnoise::PermPairs4 rowsB = rows(ab.next, _mm_srai_epi32(ix1, 9));
  auto plane = [&](__m128i rowA, __m128i rowB) __attribute__((target("avx2")))
  {
    const kvnoise::PermPairs4 ra =
        kvnoise::permPairs4(perm, _mm_and_si128(_mm_add_epi32(iy, rowA), mask));
    const kvnoise::PermPairs4 rb =
        kvnoise::permPairs4(perm, _mm_and_si128(_mm_add_epi32(iy, rowB), mask));
    return PlaneCorners4{_mm256_cvtepi32_pd(ra.at), _mm256_cvtepi32_pd(rb.at),
                         _mm256_cvtepi32_pd(ra.next), _mm256_cvtepi32_pd(rb.next)};
  };
  c[0] = plane(rowsA.at, rowsB.at);
  c[1] = plane(rowsA.next, rowsB.next);
}

// The lanes' walk (mode 2 of the swap-and-turn driver), body record and
// carried value.
struct RockLanes
{
  __m256d X, Y, Z;
  __m256d result, carried;
};

// frandom3Dsaw at the walk's points of G groups of four. Each step runs over
// all groups before the next, so that the groups' independent chains lie
// close together and the processor overlaps them. Along a row the four
// points of a group mostly lie in one cell, whose entries are then read
// once; groups with a point outside the lattice take the one-sample form
// (0 there).
template <int G>
__attribute__((target("avx2"), always_inline)) inline void saws4(const KVtables* t,
                                                                 const RockLanes (&r)[G],
                                                                 __m256d (&saw)[G])
{
  FloorCells4 cx[G], cy[G], cz[G];
  bool inside[G];
  for (int g = 0; g < G; ++g)
    inside[g] = _mm256_movemask_pd(_mm256_and_pd(
                    _mm256_and_pd(floorSplit4(r[g].X, cx[g]), floorSplit4(r[g].Y, cy[g])),
                    floorSplit4(r[g].Z, cz[g]))) == 15;
  __m256d ridge[G];
  for (int g = 0; g < G; ++g)
    ridge[g] = sawRidge4(cy[g].frac);
  PlaneCorners4 shared[2];
  __m128i sharedCell = _mm_setzero_si128();
  bool sharedKnown = false;
  for (int g = 0; g < G; ++g) {
    if (!inside[g]) {
      saw[g] =
          kvnoise::eachLane4([t](double u, double v, double w) { return frandom3Dsaw(t, u, v, w); },
                             r[g].X, r[g].Y, r[g].Z);
      continue;
    }
    PlaneCorners4 lane[2];
    const PlaneCorners4* corners = lane;
    if (oneCell4(cx[g].index, cy[g].index, cz[g].index)) {
      const __m128i cell =
          _mm_unpacklo_epi64(_mm_unpacklo_epi32(cx[g].index, cy[g].index), cz[g].index);
      if (!sharedKnown || _mm_movemask_epi8(_mm_cmpeq_epi32(cell, sharedCell)) != 0xFFFF) {
        sharedCorners4(t, _mm_cvtsi128_si32(cx[g].index), _mm_cvtsi128_si32(cy[g].index),
                       _mm_cvtsi128_si32(cz[g].index), shared);
        sharedCell = cell;
        sharedKnown = true;
      }
      corners = shared;
    } else {
      laneCorners4(t, cx[g].index, cy[g].index, cz[g].index, lane);
    }
    const __m256d wx = kvnoise::smooth4(cx[g].frac), wy = kvnoise::smooth4(cy[g].frac);
    const __m256d wz = kvnoise::smooth4(cz[g].frac);
    __m256d plane[2];
    for (int dz = 0; dz < 2; ++dz) {
      const PlaneCorners4& c = corners[dz];
      plane[dz] = lerp4(lerp4(c.a0, c.b0, wx), lerp4(c.a1, c.b1, wx), wy);
    }
    saw[g] = _mm256_add_pd(ridge[g],
                           _mm256_sub_pd(lerp4(plane[0], plane[1], wz), _mm256_set1_pd(512.0)));
  }
}

// fp1fracturedrocksD at the walk's point for octave >= 0, given the saw
// there; returns the lanes whose saw is negative (the flag the body returns).
__attribute__((target("avx2"), always_inline)) inline __m256d rocksD4(__m256d saw, RockLanes& r,
                                                                      double w, double amplitude,
                                                                      short octave)
{
  const __m256d one = _mm256_set1_pd(1.0);
  const __m256d k = _mm256_set1_pd(0.0029296875 * 20), c = _mm256_set1_pd(0.05);
  const __m256d m = _mm256_andnot_pd(_mm256_set1_pd(-0.0), _mm256_mul_pd(saw, k));
  // m m c or (m - 0.25) c: the one product by c of m m or of m - 0.25.
  const __m256d crack =
      _mm256_mul_pd(select4(_mm256_cmp_pd(m, _mm256_set1_pd(0.5), _CMP_LT_OQ), _mm256_mul_pd(m, m),
                            _mm256_sub_pd(m, _mm256_set1_pd(0.25))),
                    c);
  const __m256d e = select4(_mm256_cmp_pd(crack, one, _CMP_LT_OQ),
                            _mm256_mul_pd(_mm256_sub_pd(_mm256_set1_pd(2.0), crack), crack), one);
  const __m256d wv = _mm256_set1_pd(w);
  if (octave == 0) {
    r.carried = _mm256_mul_pd(_mm256_mul_pd(wv, e), _mm256_sub_pd(_mm256_set1_pd(1.25), e));
    r.result = e;
  } else {
    const __m256d uncapped = _mm256_mul_pd(_mm256_mul_pd(wv, r.carried), e);
    r.result = _mm256_add_pd(r.result, _mm256_mul_pd(uncapped, _mm256_set1_pd(amplitude)));
    r.carried = min4(uncapped, _mm256_set1_pd(1.5));
  }
  return _mm256_cmp_pd(saw, _mm256_setzero_pd(), _CMP_LT_OQ);
}

// The walk's step after an octave: lanes whose body returned true (`turn`)
// negate Z and turn (X, Y) one way, the others the other way; then all
// three are scaled by the lacunarity.
__attribute__((target("avx2"))) inline void advance4(const fractalsinfos* fi, __m256d turn,
                                                     RockLanes& r)
{
  const __m256d L = _mm256_set1_pd(fi->lacunarity), c = _mm256_set1_pd(fi->rotCos);
  const __m256d s = _mm256_set1_pd(fi->rotSin);
  const __m256d cx = _mm256_mul_pd(c, r.X), sy = _mm256_mul_pd(s, r.Y);
  const __m256d cy = _mm256_mul_pd(c, r.Y), sx = _mm256_mul_pd(s, r.X);
  const __m256d z = select4(turn, _mm256_xor_pd(r.Z, _mm256_set1_pd(-0.0)), r.Z);
  r.X = _mm256_mul_pd(L, select4(turn, _mm256_sub_pd(cx, sy), _mm256_add_pd(cx, sy)));
  r.Y = _mm256_mul_pd(L, select4(turn, _mm256_add_pd(cy, sx), _mm256_sub_pd(cy, sx)));
  r.Z = _mm256_mul_pd(L, z);
}

// a + (b - a) t, blendToward of the record drivers.
__attribute__((target("avx2"))) inline __m256d toward4(__m256d a, __m256d b, double t)
{
  return _mm256_add_pd(a, _mm256_mul_pd(_mm256_sub_pd(b, a), _mm256_set1_pd(t)));
}

// The record driver's loop for G groups of four samples with at least one
// octave. The groups go through each octave together, so that the processor
// can overlap their chains (each octave's point follows the octave before).
template <int G>
__attribute__((target("avx2"))) void rocksDriver(const fractalsinfos* fi, double w, double f0,
                                                 double fmax, double gain, RockLanes (&r)[G])
{
  const KVtables* t = fi->tables;
  for (RockLanes& g : r) {
    g.result = _mm256_setzero_pd();
    g.carried = _mm256_setzero_pd();
  }
  double weight = 1.0, f = f0;
  short k = 0;
  __m256d saw[G];
  while (f <= fmax) {
    saws4(t, r, saw);
    for (int g = 0; g < G; ++g)
      advance4(fi, rocksD4(saw[g], r[g], w, weight, k), r[g]);
    weight *= gain;
    f *= fi->lacunarity;
    k = short(k + 1);
    if (k >= fi->octaves)
      return;
  }
  // Past the band limit; the far value of the body is 0.25, its state 0.25.
  // The last octave is blended toward the octaves before it, or toward the
  // far value when there were none.
  const double fade = (f - fmax) / (f * fi->fade);
  const __m256d far = _mm256_set1_pd(0.25);
  if (!(fade < 1.0)) {
    if (k == 0)
      for (RockLanes& g : r)
        g.result = g.carried = far;
    return;
  }
  saws4(t, r, saw);
  for (int g = 0; g < G; ++g) {
    const __m256d saved = k >= 1 ? r[g].result : far, savedCarried = k >= 1 ? r[g].carried : far;
    rocksD4(saw[g], r[g], w, weight, k);
    r[g].result = toward4(r[g].result, saved, fade);
    r[g].carried = toward4(r[g].carried, savedCarried, fade);
  }
}

// Sixteen samples at a time, four groups of four (a group past the row's end
// repeats its last sample and stores nothing).
__attribute__((target("avx2"))) void rocksRowAvx2(const fractalsinfos* fi, const double* x,
                                                  const double* y, const double* z, double w,
                                                  double f0, double fmax, double gain,
                                                  double* value, double* second, int n)
{
  constexpr int kGroups = 4;
  const __m256d scale = _mm256_set1_pd(f0);
  for (int i = 0; i < n; i += 4 * kGroups) {
    RockLanes r[kGroups];
    for (int g = 0; g < kGroups; ++g) {
      const int at = i + 4 * g < n ? i + 4 * g : n - 1;
      r[g].X = _mm256_mul_pd(rowGroup4(x, at, n), scale);
      r[g].Y = _mm256_mul_pd(rowGroup4(y, at, n), scale);
      r[g].Z = _mm256_mul_pd(rowGroup4(z, at, n), scale);
    }
    rocksDriver(fi, w, f0, fmax, gain, r);
    for (int g = 0; g < kGroups; ++g) {
      storeRowGroup4(value, r[g].result, i + 4 * g, n);
      storeRowGroup4(second, r[g].carried, i + 4 * g, n);
    }
  }
  _mm256_zeroupper();
}

#endif

}  // namespace

void fracturedRocksDRow(const fractalsinfos* fi, const double* x, const double* y, const double* z,
                        double w, double f0, double fmax, double gain, double* value,
                        double* second, int n, KVlanes lanes)
{
#if KV_AVX512_LATTICE
  const KVlanes form = KV_lanesUpTo(lanes);
  if (form == KVlanes::eight && fi->octaves >= 1)
    return kvrocklanes::rocksRowAvx512(fi, x, y, z, w, f0, fmax, gain, value, second, n);
  if (form == KVlanes::four && fi->octaves >= 1)
    return rocksRowAvx2(fi, x, y, z, w, f0, fmax, gain, value, second, n);
#endif
  for (int i = 0; i < n; ++i) {
    fractalsinfos one = *fi;
    value[i] = 0.0;
    MFPswscalarA2_procptr(&one, fp1fracturedrocksD, x[i], y[i], z[i], w, f0, fmax, gain, &value[i]);
    second[i] = one.secondOutput;
  }
}
