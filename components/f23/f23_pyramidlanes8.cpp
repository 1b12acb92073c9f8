// f23_pyramidsRow's form in eight lanes of 512-bit registers (AVX-512).
// Each lane does what the one-sample form does: from (c x + b, c y), three
// levels, each at half the coordinates of the one before (plus b and
// 517.5); at each level the technical cells' descent from level 1: the
// cell's edge distance d, e = d (weight / 512 - 0.33), where e > 0 the
// cell's colour times e / level added to the channels, then one level
// deeper (the coordinates doubled) while the level is below 4 and the cell's
// hash above 512. A lane leaves a level's descent where its cell is not
// defined. The lanes of a level descend together, so that their level and
// its divisor are one for all; where they lie in one cell its hashes and
// colour are read once, through the memo of that level, and lane by lane
// otherwise.
#include <cstdint>

#include "components/f23/f23_pyramidlanes.h"
#include "noise/avx512_lattice.h"

#if KV_AVX512_LATTICE

KV_AVX512_BEGIN

namespace {

using kvnoise::Cells8;

// Where the eight lanes lie at one step of a descent: their cells and the
// distance of each to its cell's nearer side.
struct DescentStep
{
  Cells8 cx, cy;
  __m512d edge;
};

// f <= 0.5 ? f : 1 - f of eight fractions.
KV_AVX512_INLINE inline __m512d sideDistance8(__m512d f)
{
  return _mm512_mask_blend_pd(_mm512_cmp_pd_mask(f, _mm512_set1_pd(0.5), _CMP_LE_OQ),
                              _mm512_sub_pd(_mm512_set1_pd(1.0), f), f);
}

// What the lanes read of their cells: split hash, weight hash and colour.
struct CellLanes8
{
  __m256i h, weightHash;
  __m512d color[3];
};

KV_AVX512_INLINE inline CellLanes8 broadcast8(const TechnoColorCell& cell)
{
  return {_mm256_set1_epi32(cell.h),
          _mm256_set1_epi32(cell.weightHash),
          {_mm512_set1_pd(cell.color[0]), _mm512_set1_pd(cell.color[1]),
           _mm512_set1_pd(cell.color[2])}};
}

// The cells of the lanes in `active` at `level`: read once where they all
// lie in one cell, lane by lane otherwise, each through the memo.
KV_AVX512_INLINE inline CellLanes8 cellLanes8(const KVtables* t, TechnoColorMemo& memo,
                                              int32_t level, const DescentStep& s, __mmask8 active)
{
  alignas(32) int32_t i[8], j[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(i), s.cx.index);
  _mm256_store_si256(reinterpret_cast<__m256i*>(j), s.cy.index);
  const int first = __builtin_ctz(active);
  const __mmask8 same = _mm256_cmpeq_epi32_mask(s.cx.index, _mm256_set1_epi32(i[first])) &
                        _mm256_cmpeq_epi32_mask(s.cy.index, _mm256_set1_epi32(j[first]));
  if ((same & active) == active)
    return broadcast8(TechnoColorMemoCell(t, memo, level, i[first], j[first]));
  alignas(32) int32_t h[8] = {}, weightHash[8] = {};
  alignas(64) double color[3][8] = {};
  for (int k = 0; k < 8; ++k) {
    if (((active >> k) & 1) == 0)
      continue;
    const TechnoColorCell& cell = TechnoColorMemoCell(t, memo, level, i[k], j[k]);
    h[k] = cell.h;
    weightHash[k] = cell.weightHash;
    for (int ch = 0; ch < 3; ++ch)
      color[ch][k] = cell.color[ch];
  }
  return {_mm256_load_si256(reinterpret_cast<const __m256i*>(h)),
          _mm256_load_si256(reinterpret_cast<const __m256i*>(weightHash)),
          {_mm512_load_pd(color[0]), _mm512_load_pd(color[1]), _mm512_load_pd(color[2])}};
}

// e / level as the one-sample form divides it (levels 1, 2 and 4 as exact
// products).
KV_AVX512_INLINE inline __m512d overLevel8(__m512d e, int32_t level)
{
  switch (level) {
    case 1:
      return e;
    case 2:
      return _mm512_mul_pd(e, _mm512_set1_pd(0.5));
    case 4:
      return _mm512_mul_pd(e, _mm512_set1_pd(0.25));
    default:
      return _mm512_div_pd(e, _mm512_set1_pd(double(level)));
  }
}

// TechnoNoise1FColor from level 1 for eight points, adding into sum.
KV_AVX512_INLINE inline void technoColor8(const KVtables* t, __m512d x, __m512d y, __m512d sum[3],
                                          TechnoColorMemo& memo)
{
  constexpr int32_t kDeepest = 4;
  __mmask8 active = 0xFF;
  for (int32_t level = 1;; ++level) {
    active &= kvnoise::insideLattice8(x, y);
    if (active == 0)
      return;
    DescentStep s{kvnoise::split8(x), kvnoise::split8(y), {}};
    s.edge = _mm512_min_pd(sideDistance8(s.cy.frac), sideDistance8(s.cx.frac));
    const CellLanes8 cell = cellLanes8(t, memo, level, s, active);
    const __m512d weight = _mm512_sub_pd(
        _mm512_mul_pd(_mm512_cvtepi32_pd(cell.weightHash), _mm512_set1_pd(0.001953125)),
        _mm512_set1_pd(0.33));
    const __m512d e = _mm512_mul_pd(s.edge, weight);
    const __mmask8 adds = active & _mm512_cmp_pd_mask(e, _mm512_setzero_pd(), _CMP_GT_OQ);
    if (adds != 0) {
      const __m512d share = overLevel8(e, level);
      for (int ch = 0; ch < 3; ++ch)
        sum[ch] = _mm512_mask_add_pd(sum[ch], adds, sum[ch], _mm512_mul_pd(cell.color[ch], share));
    }
    if (level >= kDeepest)
      return;
    active &= _mm256_cmpgt_epi32_mask(cell.h, _mm256_set1_epi32(512));
    if (active == 0)
      return;
    x = _mm512_add_pd(x, x);
    y = _mm512_add_pd(y, y);
  }
}

}  // namespace

KV_AVX512 void f23_pyramidsRowAvx512(const KVtables* t, double k, double b, double c,
                                     const double* x, const double* y, double* const rgb[3], int n,
                                     F23pyramidMemos& memos)
{
  constexpr double kShiftY = 517.5;
  const __m512d kv = _mm512_set1_pd(k), bv = _mm512_set1_pd(b), cv = _mm512_set1_pd(c);
  for (int i = 0; i < n; i += 8) {
    __m512d u = _mm512_add_pd(_mm512_mul_pd(cv, kvnoise::rowGroup8(x, i, n)), bv);
    __m512d v = _mm512_mul_pd(cv, kvnoise::rowGroup8(y, i, n));
    __m512d sum[3] = {_mm512_setzero_pd(), _mm512_setzero_pd(), _mm512_setzero_pd()};
    technoColor8(t, u, v, sum, memos[0]);
    for (int level = 1; level < 3; ++level) {
      u = _mm512_add_pd(_mm512_mul_pd(u, _mm512_set1_pd(0.5)), bv);
      v = _mm512_add_pd(_mm512_mul_pd(v, _mm512_set1_pd(0.5)), _mm512_set1_pd(kShiftY));
      technoColor8(t, u, v, sum, memos[level]);
    }
    // The channels come out in reverse order.
    for (int ch = 0; ch < 3; ++ch)
      kvnoise::storeRowGroup8(rgb[ch], _mm512_mul_pd(kv, sum[2 - ch]), i, n);
  }
  _mm256_zeroupper();
}

KV_AVX512_END

#endif
