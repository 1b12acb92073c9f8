// f23_pyramidsRow's form in four lanes of 256-bit registers (AVX2), for
// processors without AVX-512: each lane does what the eight-lane form's
// lanes do (f23_pyramidlanes8.cpp), the lanes of a level descending
// together, a cell where they all lie read once through the level's memo.
#include <cstdint>

#include "components/f23/f23_pyramidlanes.h"
#include "noise/avx2_lattice.h"

#if KV_AVX2_LATTICE

namespace {

#define KV_AVX2 __attribute__((target("avx2"), always_inline)) inline

using kvnoise::Cells4;

// f <= 0.5 ? f : 1 - f of four fractions.
KV_AVX2 __m256d sideDistance4(__m256d f)
{
  return _mm256_blendv_pd(_mm256_sub_pd(_mm256_set1_pd(1.0), f), f,
                          _mm256_cmp_pd(f, _mm256_set1_pd(0.5), _CMP_LE_OQ));
}

// All bits set in the lanes whose x and y lie strictly inside the signed
// 32-bit range (none for NaN), as cellSplit requires.
KV_AVX2 __m256d insideLattice4(__m256d x, __m256d y)
{
  const __m256d low = _mm256_set1_pd(-2147483648.0), high = _mm256_set1_pd(2147483648.0);
  return _mm256_and_pd(
      _mm256_and_pd(_mm256_cmp_pd(x, low, _CMP_GT_OQ), _mm256_cmp_pd(x, high, _CMP_LT_OQ)),
      _mm256_and_pd(_mm256_cmp_pd(y, low, _CMP_GT_OQ), _mm256_cmp_pd(y, high, _CMP_LT_OQ)));
}

// What the lanes read of their cells: split hash, weight hash and colour.
struct CellLanes4
{
  __m128i h, weightHash;
  __m256d color[3];
};

// The cells of the lanes in `active` (one bit a lane) at `level`: read once
// where they all lie in one cell, lane by lane otherwise, each through the
// memo.
KV_AVX2 CellLanes4 cellLanes4(const KVtables* t, TechnoColorMemo& memo, int32_t level,
                              const Cells4& cx, const Cells4& cy, int active)
{
  alignas(16) int32_t i[4], j[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(i), cx.index);
  _mm_store_si128(reinterpret_cast<__m128i*>(j), cy.index);
  const int first = __builtin_ctz(unsigned(active));
  bool oneCell = true;
  for (int k = first + 1; k < 4; ++k)
    if (((active >> k) & 1) != 0 && (i[k] != i[first] || j[k] != j[first]))
      oneCell = false;
  if (oneCell) {
    const TechnoColorCell& cell = TechnoColorMemoCell(t, memo, level, i[first], j[first]);
    return {_mm_set1_epi32(cell.h),
            _mm_set1_epi32(cell.weightHash),
            {_mm256_set1_pd(cell.color[0]), _mm256_set1_pd(cell.color[1]),
             _mm256_set1_pd(cell.color[2])}};
  }
  alignas(16) int32_t h[4] = {}, weightHash[4] = {};
  alignas(32) double color[3][4] = {};
  for (int k = 0; k < 4; ++k) {
    if (((active >> k) & 1) == 0)
      continue;
    const TechnoColorCell& cell = TechnoColorMemoCell(t, memo, level, i[k], j[k]);
    h[k] = cell.h;
    weightHash[k] = cell.weightHash;
    for (int ch = 0; ch < 3; ++ch)
      color[ch][k] = cell.color[ch];
  }
  return {_mm_load_si128(reinterpret_cast<const __m128i*>(h)),
          _mm_load_si128(reinterpret_cast<const __m128i*>(weightHash)),
          {_mm256_load_pd(color[0]), _mm256_load_pd(color[1]), _mm256_load_pd(color[2])}};
}

// e / level as the one-sample form divides it (levels 1, 2 and 4 as exact
// products).
KV_AVX2 __m256d overLevel4(__m256d e, int32_t level)
{
  switch (level) {
    case 1:
      return e;
    case 2:
      return _mm256_mul_pd(e, _mm256_set1_pd(0.5));
    case 4:
      return _mm256_mul_pd(e, _mm256_set1_pd(0.25));
    default:
      return _mm256_div_pd(e, _mm256_set1_pd(double(level)));
  }
}

// TechnoNoise1FColor from level 1 for four points, adding into sum.
KV_AVX2 void technoColor4(const KVtables* t, __m256d x, __m256d y, __m256d sum[3],
                          TechnoColorMemo& memo)
{
  constexpr int32_t kDeepest = 4;
  __m256d active = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
  for (int32_t level = 1;; ++level) {
    active = _mm256_and_pd(active, insideLattice4(x, y));
    const int lanes = _mm256_movemask_pd(active);
    if (lanes == 0)
      return;
    const Cells4 cx = kvnoise::split4(x), cy = kvnoise::split4(y);
    const __m256d edge = _mm256_min_pd(sideDistance4(cy.frac), sideDistance4(cx.frac));
    const CellLanes4 cell = cellLanes4(t, memo, level, cx, cy, lanes);
    const __m256d weight = _mm256_sub_pd(
        _mm256_mul_pd(_mm256_cvtepi32_pd(cell.weightHash), _mm256_set1_pd(0.001953125)),
        _mm256_set1_pd(0.33));
    const __m256d e = _mm256_mul_pd(edge, weight);
    const __m256d adds = _mm256_and_pd(active, _mm256_cmp_pd(e, _mm256_setzero_pd(), _CMP_GT_OQ));
    if (_mm256_movemask_pd(adds) != 0) {
      const __m256d share = overLevel4(e, level);
      for (int ch = 0; ch < 3; ++ch)
        sum[ch] = _mm256_blendv_pd(
            sum[ch], _mm256_add_pd(sum[ch], _mm256_mul_pd(cell.color[ch], share)), adds);
    }
    if (level >= kDeepest)
      return;
    const __m128i splits = _mm_cmpgt_epi32(cell.h, _mm_set1_epi32(512));
    active = _mm256_and_pd(active, _mm256_castsi256_pd(_mm256_cvtepi32_epi64(splits)));
    x = _mm256_add_pd(x, x);
    y = _mm256_add_pd(y, y);
  }
}

#undef KV_AVX2

}  // namespace

__attribute__((target("avx2"))) void f23_pyramidsRowAvx2(const KVtables* t, double k, double b,
                                                         double c, const double* x, const double* y,
                                                         double* const rgb[3], int n,
                                                         F23pyramidMemos& memos)
{
  constexpr double kShiftY = 517.5;
  const __m256d kv = _mm256_set1_pd(k), bv = _mm256_set1_pd(b), cv = _mm256_set1_pd(c);
  for (int i = 0; i < n; i += 4) {
    __m256d u = _mm256_add_pd(_mm256_mul_pd(cv, kvnoise::rowGroup4(x, i, n)), bv);
    __m256d v = _mm256_mul_pd(cv, kvnoise::rowGroup4(y, i, n));
    __m256d sum[3] = {_mm256_setzero_pd(), _mm256_setzero_pd(), _mm256_setzero_pd()};
    technoColor4(t, u, v, sum, memos[0]);
    for (int level = 1; level < 3; ++level) {
      u = _mm256_add_pd(_mm256_mul_pd(u, _mm256_set1_pd(0.5)), bv);
      v = _mm256_add_pd(_mm256_mul_pd(v, _mm256_set1_pd(0.5)), _mm256_set1_pd(kShiftY));
      technoColor4(t, u, v, sum, memos[level]);
    }
    // The channels come out in reverse order.
    for (int ch = 0; ch < 3; ++ch)
      kvnoise::storeRowGroup4(rgb[ch], _mm256_mul_pd(kv, sum[2 - ch]), i, n);
  }
  _mm256_zeroupper();
}

#endif
