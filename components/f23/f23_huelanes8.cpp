// f23_concentricRow's form in eight lanes of 512-bit registers (AVX-512 F
// and DQ). Each lane does what the one-sample form does:
//   v = pi - c sqrt(x x + y y); beyond the first ring (v < 0)
//   v = log(1 - v) / 4, the logarithm taken lane by lane from the library;
//   where v > 0 the colour at t = v / pi of keys 0..6, (x = 6 t, its whole
//   part i, f = x - i, each channel k_i + (k_(i+1) - k_i) f, key 0 where t is
//   not above 0 and key 6 from t = 1 on), times 1/32; 0 elsewhere.
#include <cmath>
#include <cstdint>
#include <numbers>

#include "components/f23/f23_huelanes.h"

#if defined(__x86_64__) && defined(__GNUC__)

#include <immintrin.h>

namespace {

#define KV_AVX512 __attribute__((target("avx512f,avx512dq"), always_inline)) inline

// Every lane of the plain forms of a few instructions, through their
// zero-masking forms: GCC 12 takes the plain forms' undefined source for a
// value used before it is set.
constexpr __mmask8 kEveryLane = 0xFF;

// Channel `shift` / 8 of eight keys (memory order flag, red, green, blue),
// as doubles.
KV_AVX512 __m512d channel8(__m256i keys, int shift)
{
  const __m256i bytes =
      _mm256_and_si256(_mm256_srlv_epi32(keys, _mm256_set1_epi32(shift)), _mm256_set1_epi32(255));
  return _mm512_maskz_cvtepi32_pd(kEveryLane, bytes);
}

// Eight lanes from sample i of a row of n (lanes past the end read 0).
KV_AVX512 __m512d load8(const double* v, int i, int n)
{
  return _mm512_maskz_loadu_pd(__mmask8(n - i >= 8 ? 0xFF : (1u << (n - i)) - 1), v + i);
}

KV_AVX512 void store8(double* out, __m512d v, int i, int n)
{
  _mm512_mask_storeu_pd(out + i, __mmask8(n - i >= 8 ? 0xFF : (1u << (n - i)) - 1), v);
}

#undef KV_AVX512

}  // namespace

__attribute__((target("avx512f,avx512dq"))) void f23_concentricRowAvx512(const normalcolor* keys,
                                                                         double c, const double* x,
                                                                         const double* y,
                                                                         double* const rgb[3],
                                                                         int n)
{
  constexpr double kPi = std::numbers::pi;
  constexpr double kByteToValue = 1.0 / 32;
  const int32_t* table = reinterpret_cast<const int32_t*>(keys);
  for (int i = 0; i < n; i += 8) {
    const __m512d px = load8(x, i, n), py = load8(y, i, n);
    const __m512d r = _mm512_maskz_sqrt_pd(
        kEveryLane, _mm512_add_pd(_mm512_mul_pd(px, px), _mm512_mul_pd(py, py)));
    __m512d v = _mm512_sub_pd(_mm512_set1_pd(kPi), _mm512_mul_pd(_mm512_set1_pd(c), r));
    const __mmask8 beyond = _mm512_cmp_pd_mask(v, _mm512_setzero_pd(), _CMP_LT_OQ);
    if (beyond != 0) {
      alignas(64) double lanes[8];
      _mm512_store_pd(lanes, v);
      for (int k = 0; k < 8; ++k)
        if ((beyond >> k) & 1)
          lanes[k] = std::log(1 - lanes[k]) * 0.25;
      v = _mm512_load_pd(lanes);
    }
    const __mmask8 lit = _mm512_cmp_pd_mask(v, _mm512_setzero_pd(), _CMP_GT_OQ);
    const __m512d t = _mm512_div_pd(v, _mm512_set1_pd(kPi));
    const __mmask8 inside = _mm512_cmp_pd_mask(t, _mm512_setzero_pd(), _CMP_GT_OQ) &
                            _mm512_cmp_pd_mask(t, _mm512_set1_pd(1.0), _CMP_LT_OQ);
    const __mmask8 top = _mm512_cmp_pd_mask(t, _mm512_set1_pd(1.0), _CMP_GE_OQ);
    // Outside (0, 1) a lane reads key 0 or key 6 whole: its whole part is
    // taken as 0 or 6 and its fraction as 0.
    const __m512d along = _mm512_mask_mov_pd(_mm512_maskz_mul_pd(inside, _mm512_set1_pd(6.0), t),
                                             top, _mm512_set1_pd(6.0));
    const __m256i whole = _mm512_maskz_cvttpd_epi32(kEveryLane, along);
    const __m512d f =
        _mm512_maskz_sub_pd(inside, along, _mm512_maskz_cvtepi32_pd(kEveryLane, whole));
    const __m256i k0 = _mm256_i32gather_epi32(table, whole, 4);
    const __m256i k1 =
        _mm256_i32gather_epi32(table, _mm256_add_epi32(whole, _mm256_set1_epi32(1)), 4);
    for (int ch = 0; ch < 3; ++ch) {
      const int shift = 8 * (ch + 1);
      const __m512d e0 = channel8(k0, shift), e1 = channel8(k1, shift);
      const __m512d value = _mm512_add_pd(e0, _mm512_mul_pd(_mm512_sub_pd(e1, e0), f));
      store8(rgb[ch], _mm512_maskz_mul_pd(lit, value, _mm512_set1_pd(kByteToValue)), i, n);
    }
  }
  _mm256_zeroupper();
}

#endif
