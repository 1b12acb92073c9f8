#include "noise/rgblunarrock.h"

#include <algorithm>

#include "noise/avx2_lattice.h"
#include "noise/avx2_noises.h"
#include "noise/avx512_noises.h"
#include "noise/multifractal.h"
#include "noise/noises.h"

namespace {

// The colour octave 0 starts from and the targets of octaves 1 to 6 (the
// last for every octave beyond).
constexpr double kStartColour = 200;
constexpr double kTargets[6][3] = {
    {120, 120, 119}, {92, 90, 90}, {70, 67, 67}, {45, 42, 40}, {100, 90, 75}, {80, 80, 78},
};

// 1 / 192: heights become the running value and the colour step.
constexpr double kHeightToStep = 0.005208333333333333;

// The slope shading of the running value: smoothstep held to [0, 1], eased
// on the first octave and lifted toward 0.5 s + 0.4 by the parameter.
double slopeShade(double w, double p, short octave)
{
  double s = w < 0 ? 0.0 : (w > 1 ? 1.0 : (3 - 2 * w) * w * w);
  if (octave == 1)
    s = (s - 1) * 0.6 + 1;
  if (p > 0)
    s += (0.5 * s + 0.4 - s) * p;
  return s;
}

}  // namespace

double rgblunarrock_height(const KVtables* tables, double x, double y)
{
  const double m = fUnitPerlinNoise3D(tables, x, y, 0);
  double e;
  if (m > 0.125) {
    e = 1 - m;
  } else {
    // Below the rim the crater floor rounds off.
    const double u = 2 * (0.125 - m);
    e = u < 0.5 ? 1 - (u * u / 2 + m) : 1.0;
  }
  e = e * e;
  return (1 - e) * 512;
}

double rgblunarrock(const KVtables* tables, double x, double y, double fade, double p, double* w,
                    short octave, double* rgb)
{
  if (octave <= 0) {
    rgb[0] = rgb[1] = rgb[2] = kStartColour;
    return fPerlinNoise3D(tables, x, y, 0) + p + 1;
  }
  const double h = rgblunarrock_height(tables, x, y) * slopeShade(*w, p, octave);
  *w = kHeightToStep * h;
  const double t = fade * *w;
  const double* target = kTargets[octave < 6 ? octave - 1 : 5];
  for (int k = 0; k < 3; ++k)
    rgb[k] += (target[k] - rgb[k]) * t;
  return h;
}

namespace {

// The colour driver runs at most 7 octaves.
constexpr short kDriverOctaves = 7;

// The octaves the colour driver runs, the same for every sample: each one's
// phase, frequency and fade.
struct OctaveSchedule
{
  int count = 0;
  double phase[kDriverOctaves], freq[kDriverOctaves], fade[kDriverOctaves];
};

OctaveSchedule octaveSchedule(const fractalsinfos* fi, double phase, double f0, double fmax,
                              double amp, double gain)
{
  OctaveSchedule s;
  double f = f0, a = amp, ph = phase;
  for (short k = 0; k < kDriverOctaves; k++) {
    const double fade = f <= fmax ? 1.0 : 1.0 - (f - fmax) / (f * kParamFade);
    s.phase[k] = ph;
    s.freq[k] = f;
    s.fade[k] = fade;
    s.count = k + 1;
    ph = ph * fi->phaseFactor + kParamPhaseTurn;
    a = a * fade * gain;
    f *= kParamLacunarity;
    if (a < kParamMinAmplitude)
      break;
  }
  return s;
}

#if KV_AVX2_LATTICE

using kvnoise::select4;

// fUnitPerlinNoise3D(u, v, 0) of four points, those outside the lattice range
// or whose lower layer is a zero sample by sample.
__attribute__((target("avx2"))) inline __m256d flatNoise4(const KVtables* t, __m256d u, __m256d v)
{
  if (kvnoise::inLatticeRange(u, v)) {
    __m256d zero;
    const __m256d n = kvnoise::unitPerlin3DFlat4(t, kvnoise::split4(u), kvnoise::split4(v), zero);
    if (_mm256_movemask_pd(zero) == 0)
      return n;
  }
  return kvnoise::eachLane4([t](double x, double y) { return fUnitPerlinNoise3D(t, x, y, 0); }, u,
                            v);
}

// rgblunarrock_height of four noise values m.
__attribute__((target("avx2"))) inline __m256d height4(__m256d m)
{
  const __m256d one = _mm256_set1_pd(1.0), rim = _mm256_set1_pd(0.125);
  const __m256d u = _mm256_mul_pd(_mm256_set1_pd(2.0), _mm256_sub_pd(rim, m));
  const __m256d floor = select4(
      _mm256_cmp_pd(u, _mm256_set1_pd(0.5), _CMP_LT_OQ),
      _mm256_sub_pd(one, _mm256_add_pd(_mm256_div_pd(_mm256_mul_pd(u, u), _mm256_set1_pd(2.0)), m)),
      one);
  __m256d e = select4(_mm256_cmp_pd(m, rim, _CMP_GT_OQ), _mm256_sub_pd(one, m), floor);
  e = _mm256_mul_pd(e, e);
  return _mm256_mul_pd(_mm256_sub_pd(one, e), _mm256_set1_pd(512.0));
}

// slopeShade of four running values w with parameters p.
__attribute__((target("avx2"))) inline __m256d slopeShade4(__m256d w, __m256d p, short octave)
{
  const __m256d zero = _mm256_setzero_pd(), one = _mm256_set1_pd(1.0);
  const __m256d smoothed = _mm256_mul_pd(
      _mm256_mul_pd(_mm256_sub_pd(_mm256_set1_pd(3.0), _mm256_mul_pd(_mm256_set1_pd(2.0), w)), w),
      w);
  __m256d s = select4(_mm256_cmp_pd(w, zero, _CMP_LT_OQ), zero,
                      select4(_mm256_cmp_pd(w, one, _CMP_GT_OQ), one, smoothed));
  if (octave == 1)
    s = _mm256_add_pd(_mm256_mul_pd(_mm256_sub_pd(s, one), _mm256_set1_pd(0.6)), one);
  const __m256d lifted = _mm256_add_pd(
      s, _mm256_mul_pd(
             _mm256_sub_pd(
                 _mm256_add_pd(_mm256_mul_pd(_mm256_set1_pd(0.5), s), _mm256_set1_pd(0.4)), s),
             p));
  return select4(_mm256_cmp_pd(p, zero, _CMP_GT_OQ), lifted, s);
}

// Four samples in the lanes of 256-bit registers on their way through the
// octaves: their coordinates, parameters, running values and colours.
struct LunarLanes
{
  __m256d x, y, p, w;
  __m256d rgb[3];
};

// Octave k >= 1 of the colour body for its noise m and fade.
__attribute__((target("avx2"), always_inline)) inline void lunarrockOctave4(LunarLanes& s,
                                                                            __m256d m, short k,
                                                                            double fade)
{
  const __m256d h = _mm256_mul_pd(height4(m), slopeShade4(s.w, s.p, k));
  s.w = _mm256_mul_pd(_mm256_set1_pd(kHeightToStep), h);
  const __m256d step = _mm256_mul_pd(_mm256_set1_pd(fade), s.w);
  const double* target = kTargets[k < 6 ? k - 1 : 5];
  for (int c = 0; c < 3; ++c)
    s.rgb[c] = _mm256_add_pd(
        s.rgb[c], _mm256_mul_pd(_mm256_sub_pd(_mm256_set1_pd(target[c]), s.rgb[c]), step));
}

// Up to this many groups of four go through the octaves together.
constexpr int kGroupsTogether = 4;

// The colour driver over `count` groups. The noise of an octave does not
// depend on the running values: every octave's noise is taken first, many
// independent lookups the processor overlaps, and then the running values'
// long chains of dependent steps, the groups' chains side by side.
__attribute__((target("avx2"))) void lunarrockGroups(const fractalsinfos* fi,
                                                     const OctaveSchedule& octaves,
                                                     LunarLanes* groups, int count)
{
  const KVtables* t = fi->tables;
  __m256d noises[kDriverOctaves][kGroupsTogether];
  for (short k = 0; k < octaves.count; k++) {
    const double ph = octaves.phase[k];
    const __m256d fv = _mm256_set1_pd(octaves.freq[k]);
    for (int j = 0; j < count; j++) {
      LunarLanes& s = groups[j];
      // Octave 0's value is not used.
      if (k > 0)
        noises[k][j] = flatNoise4(t, _mm256_mul_pd(_mm256_sub_pd(s.x, _mm256_set1_pd(ph)), fv),
                                  _mm256_mul_pd(s.y, fv));
      kvnoise::rotateAboutPhase4(fi, ph, s.x, s.y);
    }
  }
  for (int j = 0; j < count; j++)
    for (int c = 0; c < 3; ++c)
      groups[j].rgb[c] = _mm256_set1_pd(kStartColour);
  for (short k = 1; k < octaves.count; k++)
    for (int j = 0; j < count; j++)
      lunarrockOctave4(groups[j], noises[k][j], k, octaves.fade[k]);
}

__attribute__((target("avx2"))) void rgblunarrockRowAvx2(const fractalsinfos* fi, const double* x,
                                                         const double* y, const double* p,
                                                         double* const rgb[3], int n,
                                                         const OctaveSchedule& octaves)
{
  constexpr int kChunk = 4 * kGroupsTogether;
  for (int i = 0; i < n; i += kChunk) {
    LunarLanes groups[kGroupsTogether];
    const int count = std::min(kGroupsTogether, (n - i + 3) / 4);
    for (int j = 0; j < count; j++) {
      const int at = i + 4 * j;
      LunarLanes& s = groups[j];
      s.x = kvnoise::rowGroup4(x, at, n);
      s.y = kvnoise::rowGroup4(y, at, n);
      s.p = kvnoise::rowGroup4(p, at, n);
      s.w = _mm256_setzero_pd();
    }
    lunarrockGroups(fi, octaves, groups, count);
    for (int j = 0; j < count; j++)
      for (int c = 0; c < 3; ++c)
        kvnoise::storeRowGroup4(rgb[c], groups[j].rgb[c], i + 4 * j, n);
  }
  _mm256_zeroupper();
}

#endif

#if KV_AVX512_LATTICE

KV_AVX512_BEGIN

using kvnoise::blend;

// flatNoise4 of eight points.
KV_AVX512_INLINE inline __m512d flatNoise8(const KVtables* t, __m512d u, __m512d v)
{
  if (kvnoise::insideLattice8(u, v) == 0xFF) {
    __mmask8 zero;
    const __m512d n = kvnoise::unitPerlin3DFlat8(t, kvnoise::split8(u), kvnoise::split8(v), zero);
    if (zero == 0)
      return n;
  }
  return kvnoise::eachLane8([t](double x, double y) { return fUnitPerlinNoise3D(t, x, y, 0); }, u,
                            v);
}

// height4 of eight noise values m.
KV_AVX512_INLINE inline __m512d height8(__m512d m)
{
  const __m512d one = _mm512_set1_pd(1.0), rim = _mm512_set1_pd(0.125);
  const __m512d u = _mm512_mul_pd(_mm512_set1_pd(2.0), _mm512_sub_pd(rim, m));
  const __m512d floor =
      blend(_mm512_cmp_pd_mask(u, _mm512_set1_pd(0.5), _CMP_LT_OQ), one,
            _mm512_sub_pd(
                one, _mm512_add_pd(_mm512_div_pd(_mm512_mul_pd(u, u), _mm512_set1_pd(2.0)), m)));
  __m512d e = blend(_mm512_cmp_pd_mask(m, rim, _CMP_GT_OQ), floor, _mm512_sub_pd(one, m));
  e = _mm512_mul_pd(e, e);
  return _mm512_mul_pd(_mm512_sub_pd(one, e), _mm512_set1_pd(512.0));
}

// slopeShade4 of eight running values w with parameters p.
KV_AVX512_INLINE inline __m512d slopeShade8(__m512d w, __m512d p, short octave)
{
  const __m512d zero = _mm512_setzero_pd(), one = _mm512_set1_pd(1.0);
  const __m512d smoothed = _mm512_mul_pd(
      _mm512_mul_pd(_mm512_sub_pd(_mm512_set1_pd(3.0), _mm512_mul_pd(_mm512_set1_pd(2.0), w)), w),
      w);
  __m512d s = blend(_mm512_cmp_pd_mask(w, zero, _CMP_LT_OQ),
                    blend(_mm512_cmp_pd_mask(w, one, _CMP_GT_OQ), smoothed, one), zero);
  if (octave == 1)
    s = _mm512_add_pd(_mm512_mul_pd(_mm512_sub_pd(s, one), _mm512_set1_pd(0.6)), one);
  const __m512d lifted = _mm512_add_pd(
      s, _mm512_mul_pd(
             _mm512_sub_pd(
                 _mm512_add_pd(_mm512_mul_pd(_mm512_set1_pd(0.5), s), _mm512_set1_pd(0.4)), s),
             p));
  return blend(_mm512_cmp_pd_mask(p, zero, _CMP_GT_OQ), s, lifted);
}

// Eight samples in the lanes of 512-bit registers on their way through the
// octaves, as LunarLanes.
struct LunarLanes8
{
  __m512d x, y, p, w;
  __m512d rgb[3];
};

// lunarrockOctave4 of eight samples.
KV_AVX512_INLINE inline void lunarrockOctave8(LunarLanes8& s, __m512d m, short k, double fade)
{
  const __m512d h = _mm512_mul_pd(height8(m), slopeShade8(s.w, s.p, k));
  s.w = _mm512_mul_pd(_mm512_set1_pd(kHeightToStep), h);
  const __m512d step = _mm512_mul_pd(_mm512_set1_pd(fade), s.w);
  const double* target = kTargets[k < 6 ? k - 1 : 5];
  for (int c = 0; c < 3; ++c)
    s.rgb[c] = _mm512_add_pd(
        s.rgb[c], _mm512_mul_pd(_mm512_sub_pd(_mm512_set1_pd(target[c]), s.rgb[c]), step));
}

// Up to this many groups of eight go through the octaves together.
constexpr int kGroupsTogether8 = 2;

// lunarrockGroups over `count` groups of eight.
KV_AVX512 void lunarrockGroups8(const fractalsinfos* fi, const OctaveSchedule& octaves,
                                LunarLanes8* groups, int count)
{
  const KVtables* t = fi->tables;
  __m512d noises[kDriverOctaves][kGroupsTogether8];
  for (short k = 0; k < octaves.count; k++) {
    const double ph = octaves.phase[k];
    const __m512d fv = _mm512_set1_pd(octaves.freq[k]);
    for (int j = 0; j < count; j++) {
      LunarLanes8& s = groups[j];
      if (k > 0)
        noises[k][j] = flatNoise8(t, _mm512_mul_pd(_mm512_sub_pd(s.x, _mm512_set1_pd(ph)), fv),
                                  _mm512_mul_pd(s.y, fv));
      kvnoise::rotateAboutPhase8(fi, ph, s.x, s.y);
    }
  }
  for (int j = 0; j < count; j++)
    for (int c = 0; c < 3; ++c)
      groups[j].rgb[c] = _mm512_set1_pd(kStartColour);
  for (short k = 1; k < octaves.count; k++)
    for (int j = 0; j < count; j++)
      lunarrockOctave8(groups[j], noises[k][j], k, octaves.fade[k]);
}

KV_AVX512 void rgblunarrockRowAvx512(const fractalsinfos* fi, const double* x, const double* y,
                                     const double* p, double* const rgb[3], int n,
                                     const OctaveSchedule& octaves)
{
  constexpr int kChunk = 8 * kGroupsTogether8;
  for (int i = 0; i < n; i += kChunk) {
    LunarLanes8 groups[kGroupsTogether8];
    const int count = std::min(kGroupsTogether8, (n - i + 7) / 8);
    for (int j = 0; j < count; j++) {
      const int at = i + 8 * j;
      LunarLanes8& s = groups[j];
      s.x = kvnoise::rowGroup8(x, at, n);
      s.y = kvnoise::rowGroup8(y, at, n);
      s.p = kvnoise::rowGroup8(p, at, n);
      s.w = _mm512_setzero_pd();
    }
    lunarrockGroups8(fi, octaves, groups, count);
    for (int j = 0; j < count; j++)
      for (int c = 0; c < 3; ++c)
        kvnoise::storeRowGroup8(rgb[c], groups[j].rgb[c], i + 8 * j, n);
  }
  _mm256_zeroupper();
}

KV_AVX512_END

#endif

}  // namespace

void rgblunarrockRow(const fractalsinfos* fi, const double* x, const double* y, const double* p,
                     double* const rgb[3], int n, double phase, double f0, double fmax, double amp,
                     double gain)
{
#if KV_AVX512_LATTICE
  if (kvnoise::useAvx512Kernels && !(amp < kParamMinAmplitude))
    return rgblunarrockRowAvx512(fi, x, y, p, rgb, n,
                                 octaveSchedule(fi, phase, f0, fmax, amp, gain));
#endif
#if KV_AVX2_LATTICE
  if (kvnoise::useAvx2Kernels && !(amp < kParamMinAmplitude))
    return rgblunarrockRowAvx2(fi, x, y, p, rgb, n, octaveSchedule(fi, phase, f0, fmax, amp, gain));
#endif
  fractalsinfos copy = *fi;
  for (int i = 0; i < n; ++i) {
    double colour[3] = {0, 0, 0};
    RGBMultifractal2Dparam_procptr(&copy, rgblunarrock, x[i], y[i], phase, p[i], f0, fmax, amp,
                                   gain, colour);
    for (int c = 0; c < 3; ++c)
      rgb[c][i] = colour[c];
  }
}
