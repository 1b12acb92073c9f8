/*
 * Computes the height pieces behind the terrain members: crater spots, an eroded fractal, volcano
 * cones and forked strokes. The eroded fractal exists in three forms, one sample, four lanes and
 * eight lanes, and erodedFractalRow chooses between them. All three must give the same bits, so a
 * change to a constant or to the order of operations in one has to be made in the others. Its
 * octaves pass a mask and an accumulator from one to the next, so octave 0 has to run first. The
 * other routines carry nothing from call to call and deliver their result through a return value
 * or by adding to an output.
 */
#include "components/f21/f21_terrainparts.h"

#include <cmath>

#include "foundation/checked.h"
#include "noise/avx2_noises.h"
#include "noise/avx512_noises.h"
#include "noise/lattice.h"
#include "noise/multifractal.h"
#include "noise/noises.h"

namespace {

// A search that starts at level 1 splits at most twice, so its smallest cells are a quarter of the
// starting size.
constexpr int32_t kDeepestCraterLevel = 3;
constexpr int32_t kSplitHash = 200;

// Smoothstep 3t^2 - 2t^3, without clamping: it rises from 0 at t = 0 to 1 at t = 1, then falls
// again (0 at t = 1.5). Callers therefore keep t within 0..1 or discard the result beyond it.
double smooth(double t)
{
  return (3 - 2 * t) * t * t;
}

// i and j are meaningful only after a true return, so callers test it before they use the cell.
bool split(double x, double y, int32_t& i, int32_t& j)
{
  kvnum::LatticeSplit col, row;
  const bool ok = kvnum::lattice_trunc_split(x, col) && kvnum::lattice_trunc_split(y, row);
  i = col.cell;
  j = row.cell;
  return ok;
}

// The crater profile at distance r (0..1) from its centre.
double craterDepth(double r)
{
  // The bowl rises from -1 at the centre and is level from r = 1 / 1.1, about 0.91, outward. The
  // rim is a narrow bump of 0.3 around r = 0.75, where the sum is about 0.776 + 0.3 - 1 = 0.076.
  // At r = 1 about 0.0006 is left, so the crater ends almost without a step.
  const double w = 1.1 * r;
  const double c = w < 1 ? std::pow(smooth(w), 3) : 1.0;
  // At r = 0.4 the rim term is only about 0.0000014, so leaving out the exponential further in
  // makes no visible step.
  if (r <= 0.4)
    return c - 1;
  const double e = r - 0.75;
  return c + 0.3 * std::exp(-100 * e * e) - 1;
}

// Smooth minimum of the branch b and the stroke distance m.
double smoothMin(double b, double m)
{
  // The blend covers |m - b| < 0.5 and meets both inputs at its ends: m = b + 0.5 gives b, m = b -
  // 0.5 gives b - 0.5 = m. In the middle, m = b gives b - 0.125, so the result can lie below both
  // inputs.
  if (m - 0.5 > b)
    return b;
  const double h = (m - 0.5 - b) / 2;
  return h > -0.5 ? b - 2 * h * h : m;
}

// The cone height e2 cut by a crater that rises toward the rim height hr:
// e2 while it stays `lip` below the rim, then rounded over (u = (hr - lip -
// e2) scale, e2 - curve u^2) until it meets the rim.
double cutCone(double e2, double hr, double lip, double scale, double curve)
{
  if (hr - lip > e2)
    return e2;
  // u is 0 or negative here. The pieces join only if 0.5 / scale - lip = curve / 4, which both
  // callers meet: 0.15 - 0.075 = 0.3 / 4 and 0.25 - 0.125 = 0.5 / 4. Change the three constants
  // together, or a step appears at the rim.
  const double u = (hr - lip - e2) * scale;
  return u > -0.5 ? e2 - curve * u * u : hr;
}

}  // namespace

// The starting level should be 1 or more, since the depth is divided by the level reached.
void RecurSpots2D(const KVtables* t, double x, double y, double* acc, int32_t level)
{
  int32_t i = 0, j = 0;
  if (!split(x, y, i, j))
    return;
  // Doubling x and y halves the cell size, and each smaller cell is then hashed on its own, so
  // neighbouring quarters may stop at different levels.
  while (level < kDeepestCraterLevel && kvnoise::cellHash2(t, i, j) > kSplitHash) {
    ++level;
    x *= 2;
    y *= 2;
    if (!split(x, y, i, j))
      return;
  }
  // The arguments are swapped against the splitting test, so what the cell holds does not simply
  // repeat the hash that decided its size.
  const int32_t h = kvnoise::cellHash2(t, j, i);
  // The threshold is 0 at level 1, 250 at level 2 and 500 at level 3, so the smaller the cell, the
  // higher the hash it needs.
  if (h <= 250 * level - 250)
    return;
  const double z = t->perm[h & 1023] / 256.0;
  const float* dir = t->unitDir2D[h & 255];
  // The crater's centre is the middle of the cell shifted by minus dir, in the units of the split
  // cell.
  const double dx = x - 0.5 - i + dir[0], dy = y - 0.5 - j + dir[1];
  const double d2 = dx * dx + dy * dy;
  // r reaches 1 at a distance of 1 / (z + 4), which is at most 0.25 for z >= 0. Rejecting d2 >=
  // 0.25^2 first thus cuts off no crater and saves the square root. With z = 0.5 the radius is 1 /
  // 4.5, about 0.22.
  if (d2 >= 0.0625)
    return;
  const double r = (z + 4) * std::sqrt(d2);
  if (r >= 1)
    return;
  *acc += craterDepth(r) / level;
}

double fpnoise_erodedfract(fractalsinfos* fi, double x, double y, double erosion, double* state,
                           short octave)
{
  // Taking the magnitude folds the noise at 0, which makes creases where it changes sign.
  const double n = std::fabs(fUnitPerlinNoise2D(fi->tables, x, y));
  if (octave == 0) {
    const double g = n * 1.7066666666666668;
    // The square and the line meet at g = 0.5 with the same value, 0.25, and the same slope, 1.
    // For n = 0.3, g = 0.512 and v = 0.262.
    const double v = g >= 0.5 ? g - 0.25 : g * g;
    fi->accumulator = (2 - v) * v;
    *state = v;
    return 512 * v;
  }
  double g = n * 1.4222222222222223;
  // The factor falls from 1.5 at erosion 0 to 1 at erosion 1. It uses g before the sharpening
  // below, so the mask does not depend on the octave number.
  const double e = (1.5 - 0.5 * erosion) * g;
  // The rest of this octave works with the old mask s; the value stored below takes effect from
  // the next octave.
  const double s = *state;
  // A rounded maximum of s and e: s stays if it leads by more than 0.2, e wins once it leads by
  // 0.2, and e = s gives s + 0.05. The negated test also lets a NaN through, and then e is stored.
  if (!(s > e + 0.2)) {
    const double u = (e + 0.2 - s) / 0.8;
    *state = u < 0.5 ? s + 0.8 * u * u : e;
  }
  // Beyond 1 smooth(s) would fall again and let detail back in. The mask has already been updated
  // by now, but the accumulator keeps its value.
  if (s > 1)
    return 0;
  // The factor is 3.8 at octave 1 and drops by 0.2 per octave; from octave 15 on it is no longer
  // above 1 and g stays as it is.
  const double f = 4 - 0.2 * octave;
  if (f > 1)
    g *= f;
  const double sg = smooth(g);
  // rise * keep is 1 - (1 - sg)^2, from 0 at g = 0 to 1 at g >= 1. z lies between -1 and 0, so
  // with acc >= 0 later octaves cut into the base instead of raising it.
  const double rise = g <= 1 ? sg : 1.0, keep = g <= 1 ? 2 - sg : 1.0, z = g <= 1 ? sg - 1 : 0.0;
  const double acc = fi->accumulator;
  fi->accumulator = rise * keep * acc;
  // Needs the accumulator from before the update, hence the copy acc. The last factor blends from
  // acc at erosion 0 to 1 at erosion 1: acc = 0.4 with erosion 0.5 gives 0.7.
  return 512 * (1 - smooth(s)) * z * (acc + erosion * (1 - acc));
}

namespace {

#if KV_AVX2_LATTICE

using kvnoise::select4;
using kvnoise::smooth4;

// |fUnitPerlinNoise2D| of four points, those outside the lattice range (0)
// sample by sample.
__attribute__((target("avx2"))) inline __m256d unitNoiseMagnitude4(const KVtables* t, __m256d u,
                                                                   __m256d v)
{
  // One lane outside the range sends the whole group through the scalar noise.
  const __m256d n =
      kvnoise::inLatticeRange(u, v)
          ? kvnoise::planeNoise4<true>(t, u, v)
          : kvnoise::eachLane4([t](double x, double y) { return fUnitPerlinNoise2D(t, x, y); }, u,
                               v);
  // Clearing the sign bit is fabs for each lane.
  return _mm256_andnot_pd(_mm256_set1_pd(-0.0), n);
}

// The lanes' running values: the body's state, the driver's accumulator.
struct ErodedLanes
{
  __m256d state, accumulator;
};

// fpnoise_erodedfract's octave 0 from the noise magnitudes n.
__attribute__((target("avx2"))) inline __m256d erodedBase4(__m256d n, ErodedLanes& r)
{
  const __m256d g = _mm256_mul_pd(n, _mm256_set1_pd(1.7066666666666668));
  // Both branches are computed for all lanes and the mask picks one per lane, in place of the
  // scalar if.
  const __m256d v = select4(_mm256_cmp_pd(g, _mm256_set1_pd(0.5), _CMP_GE_OQ),
                            _mm256_sub_pd(g, _mm256_set1_pd(0.25)), _mm256_mul_pd(g, g));
  r.accumulator = _mm256_mul_pd(_mm256_sub_pd(_mm256_set1_pd(2.0), v), v);
  r.state = v;
  return _mm256_mul_pd(_mm256_set1_pd(512.0), v);
}

// fpnoise_erodedfract's later octaves from the noise magnitudes n.
__attribute__((target("avx2"))) inline __m256d erodedDetail4(__m256d n, double erosion,
                                                             short octave, ErodedLanes& r)
{
  const __m256d one = _mm256_set1_pd(1.0);
  __m256d g = _mm256_mul_pd(n, _mm256_set1_pd(1.4222222222222223));
  const __m256d e = _mm256_mul_pd(_mm256_set1_pd(1.5 - 0.5 * erosion), g);
  const __m256d s = r.state;
  const __m256d ceiling = _mm256_add_pd(e, _mm256_set1_pd(0.2));
  const __m256d u = _mm256_div_pd(_mm256_sub_pd(ceiling, s), _mm256_set1_pd(0.8));
  const __m256d raised =
      select4(_mm256_cmp_pd(u, _mm256_set1_pd(0.5), _CMP_LT_OQ),
              _mm256_add_pd(s, _mm256_mul_pd(_mm256_mul_pd(_mm256_set1_pd(0.8), u), u)), e);
  // NGT_UQ is true for unordered operands, which matches the scalar !(s > e + 0.2) when a NaN
  // turns up.
  r.state = select4(_mm256_cmp_pd(s, ceiling, _CMP_NGT_UQ), raised, s);
  const double f = 4 - 0.2 * octave;
  if (f > 1)
    g = _mm256_mul_pd(g, _mm256_set1_pd(f));
  const __m256d sg = smooth4(g);
  const __m256d low = _mm256_cmp_pd(g, one, _CMP_LE_OQ);
  const __m256d rise = select4(low, sg, one);
  const __m256d keep = select4(low, _mm256_sub_pd(_mm256_set1_pd(2.0), sg), one);
  const __m256d z = select4(low, _mm256_sub_pd(sg, one), _mm256_setzero_pd());
  const __m256d acc = r.accumulator;
  const __m256d worn = _mm256_cmp_pd(s, one, _CMP_GT_OQ);  // the body gives 0 and keeps acc
  // Lanes cannot return early as the scalar body does, so worn lanes get their old accumulator
  // back here and a 0 at the end.
  r.accumulator = select4(worn, acc, _mm256_mul_pd(_mm256_mul_pd(rise, keep), acc));
  const __m256d depth =
      _mm256_mul_pd(_mm256_mul_pd(_mm256_set1_pd(512.0), _mm256_sub_pd(one, smooth4(s))), z);
  const __m256d mix =
      _mm256_add_pd(acc, _mm256_mul_pd(_mm256_set1_pd(erosion), _mm256_sub_pd(one, acc)));
  return select4(worn, _mm256_setzero_pd(), _mm256_mul_pd(depth, mix));
}

// Multifractal2Dparam_procptr over fpnoise_erodedfract for four samples.
__attribute__((target("avx2"))) __m256d erodedFractal4(const fractalsinfos* fi, __m256d x,
                                                       __m256d y, double phase, double erosion,
                                                       double f0, double fmax, double amp,
                                                       double gain)
{
  const KVtables* t = fi->tables;
  double f = f0, a = amp, p = phase;
  // Each lane needs its own mask and accumulator, while fi has room for only one sample's; fi is
  // therefore only read here.
  ErodedLanes r{_mm256_setzero_pd(), _mm256_setzero_pd()};
  __m256d sum = _mm256_setzero_pd();
  // Frequency, amplitude and phase do not depend on the sample, so all lanes leave the loop at the
  // same octave.
  for (short k = 0;;) {
    const __m256d fv = _mm256_set1_pd(f);
    const __m256d n = unitNoiseMagnitude4(t, _mm256_mul_pd(_mm256_sub_pd(x, _mm256_set1_pd(p)), fv),
                                          _mm256_mul_pd(y, fv));
    const __m256d v = k == 0 ? erodedBase4(n, r) : erodedDetail4(n, erosion, k, r);
    // The first octave above fmax is added at reduced weight and ends the sum, which softens the
    // cut-off as the frequency changes.
    if (f > fmax) {
      const double fade = 1.0 - (f - fmax) / (f * kParamFade);
      return _mm256_add_pd(sum, _mm256_mul_pd(_mm256_set1_pd(fade * a), v));
    }
    sum = _mm256_add_pd(sum, _mm256_mul_pd(_mm256_set1_pd(a), v));
    // Must follow the body and precede the next octave, whose detail is weighted by this sum.
    r.accumulator = _mm256_add_pd(r.accumulator, r.state);
    // The rotation uses the phase of the octave just done, so it has to come before p is advanced.
    kvnoise::rotateAboutPhase4(fi, p, x, y);
    k = short(k + 1);
    p = p * fi->phaseFactor + kParamPhaseTurn;
    a *= gain;
    f *= kParamLacunarity;
    // Tested only after an octave has been added; erodedFractalRow keeps away the cases that
    // should have none.
    if (k >= fi->octaves || a < kParamMinAmplitude)
      return sum;
  }
}

__attribute__((target("avx2"))) void erodedFractalRowAvx2(const fractalsinfos* fi, const double* x,
                                                          const double* y, double* out, int n,
                                                          double phase, double erosion, double f0,
                                                          double fmax, double amp, double gain)
{
  // The last group may be partly filled, so n goes to both the load and the store: n = 10 gives
  // groups at 0, 4 and 8, the last with two samples.
  for (int i = 0; i < n; i += 4)
    kvnoise::storeRowGroup4(
        out,
        erodedFractal4(fi, kvnoise::rowGroup4(x, i, n), kvnoise::rowGroup4(y, i, n), phase, erosion,
                       f0, fmax, amp, gain),
        i, n);
  // Clears the upper register halves, since SSE code run afterwards can otherwise be slowed down.
  _mm256_zeroupper();
}

#endif

#if KV_AVX512_LATTICE

KV_AVX512_BEGIN

using kvnoise::rotateAboutPhase8;
using kvnoise::smooth8;

// Per lane, `yes` where the mask is set, `no` elsewhere.
KV_AVX512_INLINE inline __m512d select8(__mmask8 m, __m512d yes, __m512d no)
{
  // The intrinsic takes the value for cleared bits first, so the arguments are passed in the
  // opposite order.
  return _mm512_mask_blend_pd(m, no, yes);
}

// unitNoiseMagnitude4 in eight lanes.
KV_AVX512_INLINE inline __m512d unitNoiseMagnitude8(const KVtables* t, __m512d u, __m512d v)
{
  // 0xFF means that all eight lanes are inside; otherwise all eight take the scalar route.
  const __m512d n =
      kvnoise::insideLattice8(u, v) == 0xFF
          ? kvnoise::planeNoise8<true>(t, u, v)
          : kvnoise::eachLane8([t](double x, double y) { return fUnitPerlinNoise2D(t, x, y); }, u,
                               v);
  return _mm512_abs_pd(n);
}

struct ErodedLanes8
{
  __m512d state, accumulator;
};

// erodedBase4 in eight lanes.
KV_AVX512_INLINE inline __m512d erodedBase8(__m512d n, ErodedLanes8& r)
{
  const __m512d g = _mm512_mul_pd(n, _mm512_set1_pd(1.7066666666666668));
  const __m512d v = select8(_mm512_cmp_pd_mask(g, _mm512_set1_pd(0.5), _CMP_GE_OQ),
                            _mm512_sub_pd(g, _mm512_set1_pd(0.25)), _mm512_mul_pd(g, g));
  r.accumulator = _mm512_mul_pd(_mm512_sub_pd(_mm512_set1_pd(2.0), v), v);
  r.state = v;
  return _mm512_mul_pd(_mm512_set1_pd(512.0), v);
}

// erodedDetail4 in eight lanes.
KV_AVX512_INLINE inline __m512d erodedDetail8(__m512d n, double erosion, short octave,
                                              ErodedLanes8& r)
{
  const __m512d one = _mm512_set1_pd(1.0);
  __m512d g = _mm512_mul_pd(n, _mm512_set1_pd(1.4222222222222223));
  const __m512d e = _mm512_mul_pd(_mm512_set1_pd(1.5 - 0.5 * erosion), g);
  const __m512d s = r.state;
  const __m512d ceiling = _mm512_add_pd(e, _mm512_set1_pd(0.2));
  const __m512d u = _mm512_div_pd(_mm512_sub_pd(ceiling, s), _mm512_set1_pd(0.8));
  const __m512d raised =
      select8(_mm512_cmp_pd_mask(u, _mm512_set1_pd(0.5), _CMP_LT_OQ),
              _mm512_add_pd(s, _mm512_mul_pd(_mm512_mul_pd(_mm512_set1_pd(0.8), u), u)), e);
  // Same unordered comparison as in erodedDetail4, so a NaN lane also takes the raised branch
  // here.
  r.state = select8(_mm512_cmp_pd_mask(s, ceiling, _CMP_NGT_UQ), raised, s);
  const double f = 4 - 0.2 * octave;
  if (f > 1)
    g = _mm512_mul_pd(g, _mm512_set1_pd(f));
  const __m512d sg = smooth8(g);
  const __mmask8 low = _mm512_cmp_pd_mask(g, one, _CMP_LE_OQ);
  const __m512d rise = select8(low, sg, one);
  const __m512d keep = select8(low, _mm512_sub_pd(_mm512_set1_pd(2.0), sg), one);
  const __m512d z = select8(low, _mm512_sub_pd(sg, one), _mm512_setzero_pd());
  const __m512d acc = r.accumulator;
  const __mmask8 worn = _mm512_cmp_pd_mask(s, one, _CMP_GT_OQ);  // the body gives 0, keeps acc
  r.accumulator = select8(worn, acc, _mm512_mul_pd(_mm512_mul_pd(rise, keep), acc));
  const __m512d depth =
      _mm512_mul_pd(_mm512_mul_pd(_mm512_set1_pd(512.0), _mm512_sub_pd(one, smooth8(s))), z);
  const __m512d mix =
      _mm512_add_pd(acc, _mm512_mul_pd(_mm512_set1_pd(erosion), _mm512_sub_pd(one, acc)));
  return select8(worn, _mm512_setzero_pd(), _mm512_mul_pd(depth, mix));
}

// erodedFractal4 for eight samples.
KV_AVX512 __m512d erodedFractal8(const fractalsinfos* fi, __m512d x, __m512d y, double phase,
                                 double erosion, double f0, double fmax, double amp, double gain)
{
  const KVtables* t = fi->tables;
  double f = f0, a = amp, p = phase;
  ErodedLanes8 r{_mm512_setzero_pd(), _mm512_setzero_pd()};
  __m512d sum = _mm512_setzero_pd();
  for (short k = 0;;) {
    const __m512d fv = _mm512_set1_pd(f);
    const __m512d n = unitNoiseMagnitude8(t, _mm512_mul_pd(_mm512_sub_pd(x, _mm512_set1_pd(p)), fv),
                                          _mm512_mul_pd(y, fv));
    const __m512d v = k == 0 ? erodedBase8(n, r) : erodedDetail8(n, erosion, k, r);
    // As in erodedFractal4, the return skips the accumulator and phase updates, which no later
    // octave would read.
    if (f > fmax) {
      const double fade = 1.0 - (f - fmax) / (f * kParamFade);
      return _mm512_add_pd(sum, _mm512_mul_pd(_mm512_set1_pd(fade * a), v));
    }
    sum = _mm512_add_pd(sum, _mm512_mul_pd(_mm512_set1_pd(a), v));
    r.accumulator = _mm512_add_pd(r.accumulator, r.state);
    rotateAboutPhase8(fi, p, x, y);
    k = short(k + 1);
    p = p * fi->phaseFactor + kParamPhaseTurn;
    a *= gain;
    f *= kParamLacunarity;
    if (k >= fi->octaves || a < kParamMinAmplitude)
      return sum;
  }
}

KV_AVX512 void erodedFractalRowAvx512(const fractalsinfos* fi, const double* x, const double* y,
                                      double* out, int n, double phase, double erosion, double f0,
                                      double fmax, double amp, double gain)
{
  for (int i = 0; i < n; i += 8)
    kvnoise::storeRowGroup8(
        out,
        erodedFractal8(fi, kvnoise::rowGroup8(x, i, n), kvnoise::rowGroup8(y, i, n), phase, erosion,
                       f0, fmax, amp, gain),
        i, n);
  _mm256_zeroupper();
}

KV_AVX512_END

#endif

}  // namespace

void erodedFractalRow(fractalsinfos* fi, const double* x, const double* y, double* out, int n,
                      double phase, double erosion, double f0, double fmax, double amp, double gain,
                      KVlanes lanes)
{
#if KV_AVX2_LATTICE
  // The lane loops add an octave before they test for the end, so settings with no octave to sum
  // go to the scalar driver.
  const bool nothing = f0 > fmax * kParamLacunarity || fi->octaves < 1 || amp < kParamMinAmplitude;
  const KVlanes usable = nothing ? KVlanes::one : KV_lanesUpTo(lanes);
#if KV_AVX512_LATTICE
  if (usable == KVlanes::eight)
    return erodedFractalRowAvx512(fi, x, y, out, n, phase, erosion, f0, fmax, amp, gain);
#endif
  // Also catches a width of eight in a build without the AVX-512 kernels, which then runs four
  // lanes.
  if (usable != KVlanes::one)
    return erodedFractalRowAvx2(fi, x, y, out, n, phase, erosion, f0, fmax, amp, gain);
#else
  (void)lanes;
#endif
  // The body overwrites fi->accumulator for each sample. Saving both fields and restoring them
  // after the loop makes this path leave fi as the lane paths do, which take it as const.
  const double accumulator = fi->accumulator, second = fi->secondOutput;
  for (int i = 0; i < n; ++i)
    out[i] = Multifractal2Dparam_procptr(fi, fpnoise_erodedfract, x[i], y[i], phase, erosion, f0,
                                         fmax, amp, gain);
  fi->accumulator = accumulator;
  fi->secondOutput = second;
}

int32_t frgnVolcano(fractalsinfos* fi, double x, double y, double, int32_t index,
                    regionrecord* region, dvector4d* out)
{
  // Of the indexes 0 to 1023, 80 give a volcano and 43 (981 to 1023) a caldera; the rest leave the
  // ground as it is.
  const bool volcano = index<80, caldera = index> 980;
  const double r2 = x * x + y * y;
  // Written as !(r2 < 1) so that a NaN position is rejected too.
  if ((!volcano && !caldera) || !(r2 < 1))
    return 0;
  const double q = 1 - std::sqrt(r2);
  // At the region's centre the angle is not defined; the lobe term is 0 there.
  const double theta = r2 > 0 ? std::atan(y / x) : 0.0;
  const double* v = fi->tables->rndVec3D[uint32_t(index) & 1023u];
  const double size = region->values[kRegionSizeSlot];
  // Gives 0, 2, 4 or 6, so the multiplier of theta is even. That matters because atan(y / x) jumps
  // by pi where x changes sign, and only an even multiplier keeps the cosine continuous there.
  const int lobes = (index & 3) * 2;
  if (volcano) {
    // The cosine term is 0 or less, so lobes only cut into the cone, and more so toward the edge.
    // Index 13 gives lobes = 2, hence a multiplier of 8, and a depth of 3 * 0.01 + 0.02 = 0.05.
    const double e = (std::cos((lobes + 6) * theta) - 1) * r2 * ((index >> 2) * 0.01 + 0.02) + q;
    if (e > 0) {
      // The crater floor rises with r2 from its lowest point at the centre. With v[2] = 0.5 it
      // starts at 0.5, while the uncut cone would reach 1 there.
      const double hr = 0.6 * std::fabs(v[2]) + 0.2 + r2;
      out->w += cutCone(e * e, hr, 0.075, 1 / 0.3, 0.3) * size;
    }
    return 1;
  }
  const double e = (std::cos((lobes + 10) * theta) - 1) * r2 * 0.065 + q;
  const double k = std::fabs(v[1]) / 2;
  // Lowering the cone by k before squaring narrows its foot, since nothing is added where e <= k.
  const double g = e - k;
  if (g > 0) {
    // This floor can lie below 0, so a caldera can sink under the ground: k = 0.4 and v[2] = 0.5
    // give -0.2 at the centre.
    const double hr = r2 - std::fabs(k * v[2]);
    out->w += cutCone(g * g, hr, 0.125, 2, 0.5) * size;
  }
  return 1;
}

double faddbranches(double x, double y, double w, double c, double s, int level)
{
  // The innermost call is a plain line, the distance from x = 0; a start at level 0 thus nests two
  // forks around it.
  if (level >= 2)
    return std::fabs(x);
  const double k = (level + 1) * 0.25;
  // The left side is shifted by w, so the branches on the two sides leave the stem at different
  // heights.
  const double yb = x > 0 ? y : y - w;
  // The two sides turn in opposite directions, by the same c and s at every level. The turn keeps
  // lengths only if c^2 + s^2 = 1.
  const double xr = x > 0 ? x * c + yb * s : x * c - yb * s;
  const double yr = x > 0 ? yb * c - x * s : yb * c + x * s;
  // Moves the turned point back toward the unturned one by k, 0.25 at level 0 and 0.5 at level 1,
  // so the inner fork bends less.
  const double child =
      faddbranches(xr + k * (x - xr), yr + k * (yb - yr) - w, 0.66 * w, c, s, level + 1);
  const double b = smoothMin(child, x > 0 ? x : -x);
  // The smooth minimum can dip below 0 where stem and branch meet: both at 0.1 give 0.1 - 0.125 =
  // -0.025, which becomes 0.
  return b < 0 ? 0.0 : b;
}
