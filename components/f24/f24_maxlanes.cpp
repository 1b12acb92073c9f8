#include "components/f24/f24_maxlanes.h"

#include "foundation/types.h"
#include "noise/avx2_lattice.h"
#include "noise/avx512_lattice.h"

namespace {

constexpr double M = gINFINITY;

#if KV_AVX2_LATTICE

using kvnoise::select4;

// f24_maxLevel of four samples.
__attribute__((target("avx2"))) inline void maxLevel4(const F24maxLevels& p, __m256d& out4,
                                                      __m256d alpha2, __m256d& w)
{
  const __m256d marker = _mm256_set1_pd(M), zero = _mm256_setzero_pd();
  const __m256d one = _mm256_set1_pd(1.0);
  const __m256d level1 =
      _mm256_add_pd(select4(_mm256_cmp_pd(out4, marker, _CMP_LT_OQ), out4, _mm256_set1_pd(-4.0)),
                    _mm256_set1_pd(p.raise1));
  const __m256d level2 = _mm256_add_pd(_mm256_add_pd(_mm256_set1_pd(p.raise2), alpha2),
                                       _mm256_mul_pd(_mm256_set1_pd(p.follow), level1));
  __m256d level, weight;
  if (p.feathered) {
    const __m256d d = _mm256_sub_pd(
        _mm256_add_pd(_mm256_mul_pd(_mm256_set1_pd(p.feather), _mm256_set1_pd(0.25)), level2),
        level1);
    const __m256d t = _mm256_mul_pd(d, _mm256_set1_pd(p.invFeather));
    const __m256d small = _mm256_cmp_pd(t, _mm256_set1_pd(0.5), _CMP_LT_OQ);
    const __m256d rounded =
        _mm256_add_pd(_mm256_mul_pd(_mm256_mul_pd(t, t), _mm256_set1_pd(p.feather)), level1);
    const __m256d rises = _mm256_cmp_pd(d, zero, _CMP_GT_OQ);
    level = select4(rises, select4(small, rounded, level2), level1);
    weight = select4(rises, select4(small, _mm256_mul_pd(_mm256_set1_pd(2.0), t), one), zero);
  } else {
    const __m256d higher = _mm256_cmp_pd(level2, level1, _CMP_GT_OQ);
    level = select4(higher, level2, level1);
    weight = _mm256_and_pd(higher, one);
  }
  // An alpha at the marker leaves the sample as it is (NaN does not).
  const __m256d mixes = _mm256_cmp_pd(alpha2, marker, _CMP_NGE_UQ);
  out4 = select4(mixes, level, out4);
  w = _mm256_and_pd(mixes, weight);
}

__attribute__((target("avx2"))) void maxLevelsRowAvx2(const F24maxLevels& p, double* out4,
                                                      const double* alpha2, double* w, int n)
{
  for (int i = 0; i < n; i += 4) {
    __m256d level = kvnoise::rowGroup4(out4, i, n), weight;
    maxLevel4(p, level, kvnoise::rowGroup4(alpha2, i, n), weight);
    kvnoise::storeRowGroup4(out4, level, i, n);
    kvnoise::storeRowGroup4(w, weight, i, n);
  }
  _mm256_zeroupper();
}

#endif

#if KV_AVX512_LATTICE

KV_AVX512_BEGIN

// f24_maxLevel of eight samples.
KV_AVX512_INLINE inline void maxLevel8(const F24maxLevels& p, __m512d& out4, __m512d alpha2,
                                       __m512d& w)
{
  const __m512d marker = _mm512_set1_pd(M), one = _mm512_set1_pd(1.0);
  const __m512d level1 =
      _mm512_add_pd(_mm512_mask_blend_pd(_mm512_cmp_pd_mask(out4, marker, _CMP_LT_OQ),
                                         _mm512_set1_pd(-4.0), out4),
                    _mm512_set1_pd(p.raise1));
  const __m512d level2 = _mm512_add_pd(_mm512_add_pd(_mm512_set1_pd(p.raise2), alpha2),
                                       _mm512_mul_pd(_mm512_set1_pd(p.follow), level1));
  __m512d level, weight;
  if (p.feathered) {
    const __m512d d = _mm512_sub_pd(
        _mm512_add_pd(_mm512_mul_pd(_mm512_set1_pd(p.feather), _mm512_set1_pd(0.25)), level2),
        level1);
    const __m512d t = _mm512_mul_pd(d, _mm512_set1_pd(p.invFeather));
    const __mmask8 small = _mm512_cmp_pd_mask(t, _mm512_set1_pd(0.5), _CMP_LT_OQ);
    const __m512d rounded =
        _mm512_add_pd(_mm512_mul_pd(_mm512_mul_pd(t, t), _mm512_set1_pd(p.feather)), level1);
    const __mmask8 rises = _mm512_cmp_pd_mask(d, _mm512_setzero_pd(), _CMP_GT_OQ);
    level = _mm512_mask_blend_pd(rises, level1, _mm512_mask_blend_pd(small, level2, rounded));
    weight = _mm512_maskz_mov_pd(
        rises, _mm512_mask_blend_pd(small, one, _mm512_mul_pd(_mm512_set1_pd(2.0), t)));
  } else {
    const __mmask8 higher = _mm512_cmp_pd_mask(level2, level1, _CMP_GT_OQ);
    level = _mm512_mask_blend_pd(higher, level1, level2);
    weight = _mm512_maskz_mov_pd(higher, one);
  }
  const __mmask8 mixes = _mm512_cmp_pd_mask(alpha2, marker, _CMP_NGE_UQ);
  out4 = _mm512_mask_blend_pd(mixes, out4, level);
  w = _mm512_maskz_mov_pd(mixes, weight);
}

KV_AVX512 void maxLevelsRowAvx512(const F24maxLevels& p, double* out4, const double* alpha2,
                                  double* w, int n)
{
  for (int i = 0; i < n; i += 8) {
    __m512d level = kvnoise::rowGroup8(out4, i, n), weight;
    maxLevel8(p, level, kvnoise::rowGroup8(alpha2, i, n), weight);
    kvnoise::storeRowGroup8(out4, level, i, n);
    kvnoise::storeRowGroup8(w, weight, i, n);
  }
  _mm256_zeroupper();
}

KV_AVX512_END

#endif

}  // namespace

double f24_maxLevel(const F24maxLevels& p, double& out4, double alpha2)
{
  if (alpha2 >= M)
    return 0;
  const double level1 = (out4 < M ? out4 : -4.0) + p.raise1;
  const double level2 = p.raise2 + alpha2 + p.follow * level1;
  if (!p.feathered) {
    out4 = level2 > level1 ? level2 : level1;
    return level2 > level1 ? 1 : 0;
  }
  const double d = p.feather * 0.25 + level2 - level1;
  out4 = level1;
  if (!(d > 0))
    return 0;
  const double t = d * p.invFeather;
  out4 = t < 0.5 ? t * t * p.feather + level1 : level2;
  return t < 0.5 ? 2 * t : 1;
}

void f24_maxLevelsRow(const F24maxLevels& p, double* out4, const double* alpha2, double* w, int n,
                      KVlanes lanes)
{
#if KV_AVX512_LATTICE
  switch (KV_lanesUpTo(lanes)) {
    case KVlanes::eight:
      return maxLevelsRowAvx512(p, out4, alpha2, w, n);
    case KVlanes::four:
      return maxLevelsRowAvx2(p, out4, alpha2, w, n);
    case KVlanes::one:
      break;
  }
#endif
  for (int i = 0; i < n; ++i)
    w[i] = f24_maxLevel(p, out4[i], alpha2[i]);
}
