/*
 * Turns rows of samples into pixels and applies relief shading to rows of pixels in place. Each
 * public function hands pixelRow a four-lane form and a one-pixel form; the first returns how many
 * pixels it finished and the second carries on from that index. Both forms must give the same
 * bytes, so a change to the arithmetic or the comparisons of one has to be made in the other.
 */
#include "engine/pixelrows.h"

#include <algorithm>
#include <bit>

#include "foundation/checked.h"

namespace {

normalcolor directRGB(double red, double green, double blue, const double* alpha, int i,
                      normalcolor noValue)
{
  // A NaN red fails this test, so the sample is still coloured, with a red byte of 0.
  if (red >= gINFINITY)
    return noValue;
  // A red of 4 gives 128, a red of 8 gives 256 and is held to 255; an alpha of 4 gives 255.
  return normalcolor{alpha != nullptr ? kvnum::sat_u8(alpha[i] * 63.75) : uint8_t(255),
                     kvnum::sat_u8(red * 32), kvnum::sat_u8(green * 32), kvnum::sat_u8(blue * 32)};
}

void shade(normalcolor& p, double s, double maxFactor)
{
  // Negated so that NaN comes here too; s <= 0.0 would let it through.
  if (!(s > 0.0)) {
    p.red = p.green = p.blue = 0;
    return;
  }
  // The cap comes before the multiplication: a byte of 200 with factor 1.5 and a cap of 1.25 gives
  // 250, not a saturated 255.
  s = std::min(s, maxFactor);
  p.red = kvnum::sat_u8(p.red * s);
  p.green = kvnum::sat_u8(p.green * s);
  p.blue = kvnum::sat_u8(p.blue * s);
}

#if KV_AVX2_LATTICE

// sat_u8 of four lanes as 32-bit integers: vmaxpd gives its second operand
// (0) where the first is NaN; the truncation of what lies in (0, 255) is the
// byte.
__attribute__((target("avx2"))) inline __m128i bytes4(__m256d v)
{
  const __m256d clamped =
      _mm256_min_pd(_mm256_max_pd(v, _mm256_setzero_pd()), _mm256_set1_pd(255.0));
  return _mm256_cvttpd_epi32(clamped);
}

// Four pixels from their flag, red, green and blue bytes as 32-bit lanes.
__attribute__((target("avx2"))) inline __m128i pack4(__m128i flag, __m128i r, __m128i g, __m128i b)
{
  // The flag takes the lowest byte, so little-endian memory holds flag, red, green, blue. Bytes
  // 255, 1, 2, 3 give 0x030201FF.
  return _mm_or_si128(_mm_or_si128(flag, _mm_slli_epi32(r, 8)),
                      _mm_or_si128(_mm_slli_epi32(g, 16), _mm_slli_epi32(b, 24)));
}

// Byte `shift / 8` of four pixels as doubles.
template <int shift>
__attribute__((target("avx2"))) inline __m256d channel4(__m128i pixels)
{
  return _mm256_cvtepi32_pd(_mm_and_si128(_mm_srli_epi32(pixels, shift), _mm_set1_epi32(0xFF)));
}

__attribute__((target("avx2"))) int directRGBRowAvx2(const double* red, const double* green,
                                                     const double* blue, const double* alpha,
                                                     normalcolor noValue, normalcolor* colors,
                                                     int n)
{
  const __m256d scale = _mm256_set1_pd(32.0), marker = _mm256_set1_pd(gINFINITY);
  const __m128i fallback = _mm_set1_epi32(std::bit_cast<int32_t>(noValue));
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m256d r = _mm256_loadu_pd(red + i);
    const __m128i flag =
        alpha != nullptr ? bytes4(_mm256_mul_pd(_mm256_loadu_pd(alpha + i), _mm256_set1_pd(63.75)))
                         : _mm_set1_epi32(255);
    const __m128i coloured = pack4(flag, bytes4(_mm256_mul_pd(r, scale)),
                                   bytes4(_mm256_mul_pd(_mm256_loadu_pd(green + i), scale)),
                                   bytes4(_mm256_mul_pd(_mm256_loadu_pd(blue + i), scale)));
    // The 64-bit comparison masks become -1.0 or 0.0, which convert to 32-bit lanes of all ones or
    // all zeros for the blend. The ordered comparison is false for NaN, as in directRGB.
    const __m128i masked = _mm256_cvtpd_epi32(
        _mm256_and_pd(_mm256_cmp_pd(r, marker, _CMP_GE_OQ), _mm256_set1_pd(-1.0)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(colors + i),
                     _mm_blendv_epi8(coloured, fallback, masked));
  }
  // Clears the upper register halves, so that SSE code run afterwards pays no transition penalty.
  _mm256_zeroupper();
  return i;
}

__attribute__((target("avx2"))) int shadeRowAvx2(normalcolor* pixels, const double* first,
                                                 const double* second, double k, double base,
                                                 double maxFactor, int n)
{
  const __m256d vk = _mm256_set1_pd(k), vbase = _mm256_set1_pd(base);
  const __m256d vmax = _mm256_set1_pd(maxFactor);
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    __m256d s = vbase;
    // With k at 0 neither array is read, here or in the one-pixel form.
    if (k != 0.0)
      s = _mm256_add_pd(
          _mm256_mul_pd(_mm256_sub_pd(_mm256_loadu_pd(first + i), _mm256_loadu_pd(second + i)), vk),
          vbase);
    // Must be taken before the cap: vminpd gives its second operand for NaN, so afterwards a NaN
    // factor would look like maxFactor.
    const __m256d lit = _mm256_cmp_pd(s, _mm256_setzero_pd(), _CMP_GT_OQ);
    // std::min(s, maxFactor) where s is a number.
    s = _mm256_min_pd(s, vmax);
    __m128i* at = reinterpret_cast<__m128i*>(pixels + i);
    const __m128i p = _mm_loadu_si128(at);
    __m128i shaded =
        pack4(_mm_setzero_si128(), bytes4(_mm256_mul_pd(channel4<8>(p), s)),
              bytes4(_mm256_mul_pd(channel4<16>(p), s)), bytes4(_mm256_mul_pd(channel4<24>(p), s)));
    // Unlit lanes lose their colour bytes. The flag was packed as 0 and is put back from the
    // original pixel.
    shaded = _mm_and_si128(shaded, _mm256_cvtpd_epi32(_mm256_and_pd(lit, _mm256_set1_pd(-1.0))));
    _mm_storeu_si128(at, _mm_or_si128(shaded, _mm_and_si128(p, _mm_set1_epi32(0xFF))));
  }
  _mm256_zeroupper();
  return i;
}

#else

// Without AVX2 there is no four-lane form: it does no pixel.
int directRGBRowAvx2(const double*, const double*, const double*, const double*, normalcolor,
                     normalcolor*, int)
{
  return 0;
}
int shadeRowAvx2(normalcolor*, const double*, const double*, double, double, double, int)
{
  return 0;
}

#endif

// The whole groups of four by the four-lane form when `fourLanes` asks for
// it and the processor runs AVX2, the rest pixel by pixel.
template <class FourLaneForm, class OnePixel>
void pixelRow(bool fourLanes, int n, FourLaneForm fourLaneForm, OnePixel onePixel)
{
  // For n = 10 the four-lane form finishes pixels 0 to 7 and the loop does 8 and 9; a start of 0
  // leaves the whole row to the loop.
  for (int i = fourLanes && KV_pixelLanesByDefault() ? fourLaneForm() : 0; i < n; ++i)
    onePixel(i);
}

}  // namespace

void KV_directRGBRow(const double* red, const double* green, const double* blue,
                     const double* alpha, normalcolor noValue, normalcolor* colors, int n,
                     bool fourLanes)
{
  pixelRow(
      fourLanes, n, [&] { return directRGBRowAvx2(red, green, blue, alpha, noValue, colors, n); },
      [&](int i) { colors[i] = directRGB(red[i], green[i], blue[i], alpha, i, noValue); });
}

void KV_shadeRow(normalcolor* pixels, const double* first, const double* second, double k,
                 double base, double maxFactor, int n, bool fourLanes)
{
  pixelRow(
      fourLanes, n, [&] { return shadeRowAvx2(pixels, first, second, k, base, maxFactor, n); },
      [&](int i) {
        shade(pixels[i], k != 0.0 ? (first[i] - second[i]) * k + base : base, maxFactor);
      });
}
