/*
 * Computes a layered value from the permutation tables and uses it to raise or cut the altitude of
 * samples and tint their colour. A sample's altitude, position and rock value give a coordinate u;
 * the two densities around u are blended into d, whose sign picks between cutting and raising. The
 * row functions run this for four samples at a time where AVX2 is in use and one by one otherwise,
 * and both paths must keep the same operations in the same order to give equal bits. Altitude is
 * both input and output, so a second run over the same row lays the layers on again.
 */
#include "components/f44/strata.h"

#include <algorithm>

#include "components/f44/terrain.h"
#include "foundation/checked.h"
#include "noise/avx2_lattice.h"
#include "noise/avx2_noises.h"

// Keeps one pair of densities, keyed by the cell alone and not by t, so an instance must stay with
// one set of tables. The cell after the largest 32-bit value wraps round instead of overflowing.
void StrataLayers::densities(const KVtables* t, int32_t cell, double& at, double& next)
{
  // Cell 0 is a valid cell and also the initial cell_, so known_ is what forces the first read.
  if (!known_ || cell != cell_) {
    cell_ = cell;
    at_ = LABTXT_density(t, cell);
    next_ = LABTXT_density(t, kvnum::wrap_add_i32(cell, 1));
    known_ = true;
  }
  at = at_;
  next = next_;
}

double strataAt(const KVtables* t, StrataLayers& layers, double u)
{
  kvnum::LatticeSplit s;
  // NaN, infinities and values beyond the 32-bit cells end here; the resulting 0 leaves altitude
  // and colour as they were for finite rock values.
  if (!kvnum::lattice_floor(u, s))
    return 0.0;
  double at, next;
  layers.densities(t, s.cell, at, next);
  // The factor 1.5 completes the blend at two thirds of the cell, and the last third stays flat at
  // next. At a fraction of 0.5 the smoothstep gets 0.75 and returns 1.5 * 0.5625 = 0.84375.
  return at + (next - at) * terrainSmoothstep(1.5 * s.frac);
}

void strataColour(double& r, double& g, double& b, double weight, double m)
{
  // A weight of 0 or NaN matches neither branch and keeps the colour. With m = 1 the full targets
  // are (7, 4.2, 2.8) for a negative weight and (7, 6.3, 4.9) for a positive one.
  if (weight < 0) {
    const double t = 6 * m + 1;
    terrainBlend(r, g, b, t, 0.6 * t, 0.4 * t, -weight);
  } else if (weight > 0) {
    const double t = 5 * m + 2;
    terrainBlend(r, g, b, t, 0.9 * t, 0.7 * t, weight);
  }
}

void strataRocksBSample(const StrataRocksB& p, StrataLayers& layers, double x, double y, double v,
                        double second, double& r, double& g, double& b, double& alt)
{
  const double u = (((alt - p.level) + 0.05 * x) * 0.25 + v * 0.66 + 0.01 * y) * p.frequency * 0.5;
  const double d = strataAt(p.t, layers, u);
  double weight, delta, m;
  if (d < 0) {
    weight = std::max(d, -1.0);
    const double z = v * 0.5;
    m = (z + second) * 0.75;
    // For z from 0 to 1 the ease term is negative, and so is d, so a positive scale deepens the
    // cut. With v = 1, d = -0.4 and scale 1, z is 0.5, the term is 0.75 - 1 = -0.25 and delta is
    // -0.4 - 0.1 = -0.5. From z = 1 on, delta is d itself.
    delta = d - (z < 1 ? terrainEase(z) - 1 : 0.0) * p.scale * d;
  } else {
    weight = std::min(d, 1.0);
    delta = v * d * p.scale + d;
    m = (v + second) * 0.6;
  }
  // Must follow the computation of u, which reads the incoming altitude.
  alt += delta;
  strataColour(r, g, b, weight, std::min(m, 1.0));
}

namespace {

#if KV_AVX2_LATTICE

using kvnoise::rowGroup4;
using kvnoise::select4;
using kvnoise::storeRowGroup4;

__attribute__((target("avx2"))) inline __m256d less4(__m256d a, __m256d b)
{
  // The ordered comparison is false for NaN, as the scalar < is.
  return _mm256_cmp_pd(a, b, _CMP_LT_OQ);
}

__attribute__((target("avx2"))) inline __m256d set4(double v)
{
  return _mm256_set1_pd(v);
}

// terrainSmoothstep of four lanes.
__attribute__((target("avx2"))) inline __m256d smoothstep4(__m256d t)
{
  const __m256d inside =
      _mm256_mul_pd(_mm256_mul_pd(_mm256_sub_pd(set4(3.0), _mm256_mul_pd(set4(2.0), t)), t), t);
  const __m256d capped = select4(_mm256_cmp_pd(t, set4(1.0), _CMP_GE_OQ), set4(1.0), inside);
  // Applied last so that NaN lanes, which fail t > 0, become 0 as in the scalar form.
  return select4(_mm256_cmp_pd(t, _mm256_setzero_pd(), _CMP_GT_OQ), capped, _mm256_setzero_pd());
}

// strataAt of four lanes, the layers read lane by lane.
__attribute__((target("avx2"))) inline __m256d strata4(const KVtables* t, StrataLayers& layers,
                                                       __m256d u)
{
  const __m256d f = _mm256_round_pd(u, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
  // The range is tested on the floor as a double, because the conversion to 32 bits gives no
  // usable cell for lanes outside it.
  const __m256d inside = _mm256_and_pd(_mm256_cmp_pd(f, set4(-2147483648.0), _CMP_GE_OQ),
                                       less4(f, set4(2147483648.0)));
  const int insideLanes = _mm256_movemask_pd(inside);
  const __m128i cell = _mm256_cvttpd_epi32(f);
  __m256d a, b;
  // Lane 0's cell is copied to all lanes and compared; 0xFFFF means that all 16 bytes match.
  if (insideLanes == 15 &&
      _mm_movemask_epi8(_mm_cmpeq_epi32(cell, _mm_shuffle_epi32(cell, 0))) == 0xFFFF) {
    // One layer for the four lanes, as along most of a row.
    double at, next;
    layers.densities(t, _mm_cvtsi128_si32(cell), at, next);
    a = set4(at);
    b = set4(next);
  } else {
    alignas(16) int32_t cells[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(cells), cell);
    // Lanes outside the range keep these zeros and never reach the layer lookup.
    double at[4] = {}, next[4] = {};
    for (int k = 0; k < 4; ++k)
      if ((insideLanes >> k) & 1)
        layers.densities(t, cells[k], at[k], next[k]);
    // Built from registers: a vector load of the values just stored would
    // wait for the stores.
    a = _mm256_setr_pd(at[0], at[1], at[2], at[3]);
    b = _mm256_setr_pd(next[0], next[1], next[2], next[3]);
  }
  const __m256d w = smoothstep4(_mm256_mul_pd(set4(1.5), _mm256_sub_pd(u, f)));
  const __m256d d = _mm256_add_pd(a, _mm256_mul_pd(_mm256_sub_pd(b, a), w));
  // Clears lanes without a cell to 0, including the NaN that u - f gives for an infinite u.
  return _mm256_and_pd(inside, d);
}

// The colour of four lanes after strataColour.
struct Colour4
{
  __m256d r, g, b;
};

__attribute__((target("avx2"))) inline __m256d blend4(__m256d c, __m256d target, __m256d w)
{
  return _mm256_add_pd(c, _mm256_mul_pd(_mm256_sub_pd(target, c), w));
}

__attribute__((target("avx2"))) inline Colour4 strataColour4(Colour4 c, __m256d weight, __m256d m)
{
  const __m256d dark = less4(weight, _mm256_setzero_pd());
  const __m256d light = less4(_mm256_setzero_pd(), weight);
  const __m256d tDark = _mm256_add_pd(_mm256_mul_pd(set4(6.0), m), set4(1.0));
  const __m256d tLight = _mm256_add_pd(_mm256_mul_pd(set4(5.0), m), set4(2.0));
  const __m256d t = select4(dark, tDark, tLight);
  const __m256d kg = select4(dark, set4(0.6), set4(0.9)), kb = select4(dark, set4(0.4), set4(0.7));
  const __m256d w = select4(dark, _mm256_xor_pd(weight, set4(-0.0)), weight);
  // Lanes with a weight of 0 or NaN take their old colour unchanged, matching the branches of
  // strataColour.
  const __m256d blended = _mm256_or_pd(dark, light);
  return {select4(blended, blend4(c.r, t, w), c.r),
          select4(blended, blend4(c.g, _mm256_mul_pd(kg, t), w), c.g),
          select4(blended, blend4(c.b, _mm256_mul_pd(kb, t), w), c.b)};
}

// kColour false: the altitude alone (r, g, b and second are not read).
template <bool kColour>
__attribute__((target("avx2"))) void strataRocksBRowAvx2(const StrataRocksB& p, const double* x,
                                                         const double* y, const double* v,
                                                         const double* second, double* r, double* g,
                                                         double* b, double* alt, int n)
{
  // Lives for the whole row, so the last layer read carries over from one group to the next.
  StrataLayers layers;
  const __m256d one = set4(1.0), zero = _mm256_setzero_pd();
  for (int i = 0; i < n; i += 4) {
    const __m256d vv = rowGroup4(v, i, n);
    const __m256d a = rowGroup4(alt, i, n);
    // The sums and products are grouped exactly as in strataRocksBSample, since regrouping would
    // change the rounding.
    const __m256d xy =
        _mm256_add_pd(_mm256_mul_pd(_mm256_add_pd(_mm256_sub_pd(a, set4(p.level)),
                                                  _mm256_mul_pd(set4(0.05), rowGroup4(x, i, n))),
                                    set4(0.25)),
                      _mm256_mul_pd(vv, set4(0.66)));
    const __m256d u = _mm256_mul_pd(
        _mm256_mul_pd(_mm256_add_pd(xy, _mm256_mul_pd(set4(0.01), rowGroup4(y, i, n))),
                      set4(p.frequency)),
        set4(0.5));
    const __m256d d = strata4(p.t, layers, u);
    const __m256d scale = set4(p.scale);
    // d < 0: the layer cuts in, shaped by the rocks' ease.
    const __m256d z = _mm256_mul_pd(vv, set4(0.5));
    const __m256d ease = _mm256_sub_pd(_mm256_mul_pd(_mm256_sub_pd(set4(2.0), z), z), one);
    const __m256d k = select4(less4(z, one), ease, zero);
    const __m256d cutDelta = _mm256_sub_pd(d, _mm256_mul_pd(_mm256_mul_pd(k, scale), d));
    // Otherwise the layer rises with the rocks.
    const __m256d riseDelta = _mm256_add_pd(_mm256_mul_pd(_mm256_mul_pd(vv, d), scale), d);
    const __m256d cut = less4(d, zero);
    storeRowGroup4(alt, _mm256_add_pd(a, select4(cut, cutDelta, riseDelta)), i, n);
    // The altitude form passes null colour and second pointers, so it has to leave before the
    // loads below.
    if constexpr (!kColour)
      continue;
    const __m256d s2 = rowGroup4(second, i, n);
    // The operand order follows std::max(d, -1.0), so a NaN d stays NaN.
    const __m256d cutWeight = select4(less4(d, set4(-1.0)), set4(-1.0), d);
    const __m256d cutM = _mm256_mul_pd(_mm256_add_pd(z, s2), set4(0.75));
    const __m256d riseWeight = select4(less4(one, d), one, d);
    const __m256d riseM = _mm256_mul_pd(_mm256_add_pd(vv, s2), set4(0.6));
    const __m256d m = select4(cut, cutM, riseM);
    const Colour4 c =
        strataColour4({rowGroup4(r, i, n), rowGroup4(g, i, n), rowGroup4(b, i, n)},
                      select4(cut, cutWeight, riseWeight), select4(less4(one, m), one, m));
    storeRowGroup4(r, c.r, i, n);
    storeRowGroup4(g, c.g, i, n);
    storeRowGroup4(b, c.b, i, n);
  }
  // Clears the upper register halves so that later SSE code does not pay for the switch from AVX.
  _mm256_zeroupper();
}

#endif

}  // namespace

void strataRocksBRow(const StrataRocksB& p, const double* x, const double* y, const double* v,
                     const double* second, double* r, double* g, double* b, double* alt, int n)
{
#if KV_AVX2_LATTICE
  if (kvnoise::useAvx2Kernels)
    return strataRocksBRowAvx2<true>(p, x, y, v, second, r, g, b, alt, n);
#endif
  StrataLayers layers;
  for (int i = 0; i < n; ++i)
    strataRocksBSample(p, layers, x[i], y[i], v[i], second[i], r[i], g[i], b[i], alt[i]);
}

void strataRocksBAltitudeRow(const StrataRocksB& p, const double* x, const double* y,
                             const double* v, double* alt, int n)
{
#if KV_AVX2_LATTICE
  if (kvnoise::useAvx2Kernels)
    return strataRocksBRowAvx2<false>(p, x, y, v, nullptr, nullptr, nullptr, nullptr, alt, n);
#endif
  StrataLayers layers;
  for (int i = 0; i < n; ++i) {
    // Throwaway colours: the 0.0 passed for the second output enters only m, which affects the
    // colour and not alt.
    double r = 0, g = 0, b = 0;
    strataRocksBSample(p, layers, x[i], y[i], v[i], 0.0, r, g, b, alt[i]);
  }
}
