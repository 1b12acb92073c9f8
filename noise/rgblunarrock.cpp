#include "noise/rgblunarrock.h"

#include "noise/avx2_noises.h"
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

#if KV_AVX2_LATTICE

using kvnoise::select4;

// fUnitPerlinNoise3D(u, v, 0) of four points, those outside the lattice range
// or whose lower layer is a zero sample by sample.
__attribute__((target("avx2"))) inline __m256d flatNoise4(const KVtables* t, __m256d u, __m256d v)
{
  if (kvnoise::inLatticeRange(u, v)) {
    __m256d zero;
    const __m256d n = kvnoise::unitPerlin3DFlat4(t, u, v, zero);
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

__attribute__((target("avx2"))) void lunarrock4(const fractalsinfos* fi, __m256d x, __m256d y,
                                                __m256d p, double phase, double f0, double fmax,
                                                double amp, double gain, __m256d rgb[3])
{
  const KVtables* t = fi->tables;
  double f = f0, a = amp, ph = phase;
  __m256d w = _mm256_setzero_pd();
  for (short k = 0; k < kDriverOctaves; k++) {
    const double fade = f <= fmax ? 1.0 : 1.0 - (f - fmax) / (f * kParamFade);
    if (k == 0) {
      for (int c = 0; c < 3; ++c)
        rgb[c] = _mm256_set1_pd(kStartColour);
    } else {
      const __m256d fv = _mm256_set1_pd(f);
      const __m256d m = flatNoise4(t, _mm256_mul_pd(_mm256_sub_pd(x, _mm256_set1_pd(ph)), fv),
                                   _mm256_mul_pd(y, fv));
      const __m256d h = _mm256_mul_pd(height4(m), slopeShade4(w, p, k));
      w = _mm256_mul_pd(_mm256_set1_pd(kHeightToStep), h);
      const __m256d step = _mm256_mul_pd(_mm256_set1_pd(fade), w);
      const double* target = kTargets[k < 6 ? k - 1 : 5];
      for (int c = 0; c < 3; ++c)
        rgb[c] = _mm256_add_pd(
            rgb[c], _mm256_mul_pd(_mm256_sub_pd(_mm256_set1_pd(target[c]), rgb[c]), step));
    }
    kvnoise::rotateAboutPhase4(fi, ph, x, y);
    ph = ph * fi->phaseFactor + kParamPhaseTurn;
    a = a * fade * gain;
    f *= kParamLacunarity;
    if (a < kParamMinAmplitude)
      break;
  }
}

__attribute__((target("avx2"))) void rgblunarrockRowAvx2(const fractalsinfos* fi, const double* x,
                                                         const double* y, const double* p,
                                                         double* const rgb[3], int n, double phase,
                                                         double f0, double fmax, double amp,
                                                         double gain)
{
  for (int i = 0; i < n; i += 4) {
    __m256d lanes[3];
    lunarrock4(fi, kvnoise::rowGroup4(x, i, n), kvnoise::rowGroup4(y, i, n),
               kvnoise::rowGroup4(p, i, n), phase, f0, fmax, amp, gain, lanes);
    for (int c = 0; c < 3; ++c)
      kvnoise::storeRowGroup4(rgb[c], lanes[c], i, n);
  }
  _mm256_zeroupper();
}

#endif

}  // namespace

void rgblunarrockRow(const fractalsinfos* fi, const double* x, const double* y, const double* p,
                     double* const rgb[3], int n, double phase, double f0, double fmax, double amp,
                     double gain)
{
#if KV_AVX2_LATTICE
  if (kvnoise::useAvx2Kernels && !(amp < kParamMinAmplitude))
    return rgblunarrockRowAvx2(fi, x, y, p, rgb, n, phase, f0, fmax, amp, gain);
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
