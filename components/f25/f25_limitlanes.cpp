#include "components/f25/f25_limitlanes.h"

#include <algorithm>

#include "components/f25/f25_pvt.h"
#include "noise/avx2_lattice.h"

#if KV_AVX2_LATTICE

namespace {

// The positions of the two folds of a fold set.
struct FoldSet
{
  double px, py;
};

int limitCountOf(const CILabData& lab)
{
  return std::clamp<int>(lab.limitCount, 0, kF25maxLimits);
}

// Whether the set is a fold set with circle limits and a hit ending the run.
bool foldSetOf(const CILabData& lab, const dvector3d* circles, FoldSet& set)
{
  if (lab.keepGoing != 0 || lab.circleCount != 3)
    return false;
  for (int k = 0; k < limitCountOf(lab); ++k)
    if (lab.limit[k].z == 0)
      return false;
  const int32_t types[3] = {2, 5, 7};
  for (int k = 0; k < 3; ++k)
    if (circles[k].z != 0 || F25_lineType(circles[k]) != types[k])
      return false;
  set = {circles[0].y, circles[1].y};
  return true;
}

// Where each lane ended: the point, and the limit and pass of its hit (-1 for
// none).
struct LaneEnds
{
  double x[4], y[4];
  int limit[4], pass[4];
};

F25journey journeyOf(const CILabData& lab, const cpalette& palette, const LaneEnds& e, int k)
{
  const normalcolor bg = lab.background;
  F25journey j{e.x[k], e.y[k], double(bg.red), double(bg.green), double(bg.blue)};
  if (e.limit[k] < 0)
    return j;
  const int count = limitCountOf(lab);
  double t = count > 1 ? double(e.limit[k]) / (count - 1) : 0.0;
  if (lab.variant == 3)
    t = double(e.pass[k]) / lab.iterations;
  const F25rgb c = f25_tableColour(palette, t);
  j.r = c.r;
  j.g = c.g;
  j.b = c.b;
  return j;
}

using Mask = __m256d;

using kvnoise::select4;

// The periodic wrap of GenericDiskLimit: frac((v + P/2) / P) P - P/2, the
// fraction taken above trunc(u) for u >= 0 and above trunc(u - 1) below. P is
// 2, 4 or 8: the quotient by P is the product by 1/P, both exact scalings by a
// power of two rounded once alike, and the product is the quicker.
__attribute__((target("avx2"))) inline __m256d wrap4(__m256d v, double period)
{
  const __m256d p = _mm256_set1_pd(period), half = _mm256_set1_pd(period / 2);
  const __m256d u = _mm256_mul_pd(_mm256_add_pd(v, half), _mm256_set1_pd(1 / period));
  constexpr int kTrunc = _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC;
  const __m256d below = _mm256_round_pd(_mm256_sub_pd(u, _mm256_set1_pd(1.0)), kTrunc);
  const __m256d cell =
      select4(_mm256_cmp_pd(u, _mm256_setzero_pd(), _CMP_GE_OQ), _mm256_round_pd(u, kTrunc), below);
  return _mm256_sub_pd(_mm256_mul_pd(_mm256_sub_pd(u, cell), p), half);
}

// The fold of line types 2 and 5: v > p gives 2p - v, else -p > v gives
// -(2p + v). `folded` receives the lanes that moved.
__attribute__((target("avx2"))) inline __m256d fold4(__m256d v, double p, Mask& folded)
{
  const Mask above = _mm256_cmp_pd(v, _mm256_set1_pd(p), _CMP_GT_OQ);
  const Mask below = _mm256_cmp_pd(_mm256_set1_pd(-p), v, _CMP_GT_OQ);
  const __m256d twoP = _mm256_set1_pd(2 * p);
  const __m256d negated = _mm256_xor_pd(_mm256_add_pd(twoP, v), _mm256_set1_pd(-0.0));
  folded = _mm256_or_pd(above, below);
  return select4(above, _mm256_sub_pd(twoP, v), select4(below, negated, v));
}

__attribute__((target("avx2"))) inline __m256d abs4(__m256d v)
{
  return _mm256_andnot_pd(_mm256_set1_pd(-0.0), v);
}

// The lanes whose point lies where limit circle c inverts.
__attribute__((target("avx2"))) inline Mask insideLimit4(const dvector3d& c, __m256d X, __m256d Y)
{
  const __m256d dx = _mm256_sub_pd(X, _mm256_set1_pd(c.x)),
                dy = _mm256_sub_pd(Y, _mm256_set1_pd(c.y));
  const __m256d d2 = _mm256_add_pd(_mm256_mul_pd(dx, dx), _mm256_mul_pd(dy, dy));
  if (c.z > 0)
    return _mm256_cmp_pd(_mm256_set1_pd(c.z), d2, _CMP_GT_OQ);
  if (c.z < 0)
    return _mm256_cmp_pd(d2, _mm256_set1_pd(-c.z), _CMP_GT_OQ);
  return _mm256_setzero_pd();
}

// One pass's folds and inversion on the lanes of `active`: a fold that moves
// the point ends its pass.
__attribute__((target("avx2"))) inline void foldPass4(FoldSet set, Mask active, __m256d& X,
                                                      __m256d& Y)
{
  Mask foldedX, foldedY;
  X = select4(active, fold4(X, set.px, foldedX), X);
  const Mask onY = _mm256_andnot_pd(foldedX, active);
  Y = select4(onY, fold4(Y, set.py, foldedY), Y);
  const Mask onInversion = _mm256_andnot_pd(foldedY, onY);
  const __m256d one = _mm256_set1_pd(1.0);
  const __m256d u = _mm256_sub_pd(abs4(X), one), v = _mm256_sub_pd(abs4(Y), one);
  const __m256d e = _mm256_add_pd(_mm256_mul_pd(u, u), _mm256_mul_pd(v, v));
  const Mask inverted = _mm256_and_pd(onInversion, _mm256_cmp_pd(e, one, _CMP_LT_OQ));
  X = select4(inverted, abs4(_mm256_add_pd(_mm256_div_pd(u, e), one)), X);
  Y = select4(inverted, abs4(_mm256_add_pd(_mm256_div_pd(v, e), one)), Y);
}

// A group's lanes: the points, the lanes still running, and the limit and
// pass of each lane's hit (-1 for none).
struct LimitGroup
{
  __m256d X, Y;
  Mask active;
  __m256d hitLimit, hitPass;
};

// The passes of a group of four samples; they stop when no lane is running.
__attribute__((target("avx2"))) void limitLanes(const CILabData& lab, FoldSet set, LimitGroup& g)
{
  const double period = lab.period == 8 || lab.period == 4 || lab.period == 2 ? lab.period : 0;
  const int count = limitCountOf(lab);
  for (int pass = 0; pass < lab.iterations; ++pass) {
    if (period != 0) {
      g.X = select4(g.active, wrap4(g.X, period), g.X);
      if (lab.xOnly == 0)
        g.Y = select4(g.active, wrap4(g.Y, period), g.Y);
    }
    for (int k = 0; k < count; ++k) {
      const Mask hit = _mm256_and_pd(g.active, insideLimit4(lab.limit[k], g.X, g.Y));
      g.hitLimit = select4(hit, _mm256_set1_pd(k), g.hitLimit);
      g.hitPass = select4(hit, _mm256_set1_pd(pass), g.hitPass);
      g.active = _mm256_andnot_pd(hit, g.active);
    }
    if (_mm256_movemask_pd(g.active) == 0)
      break;
    foldPass4(set, g.active, g.X, g.Y);
  }
}

__attribute__((target("avx2"))) LaneEnds endsOf(const LimitGroup& g)
{
  LaneEnds ends;
  _mm256_storeu_pd(ends.x, g.X);
  _mm256_storeu_pd(ends.y, g.Y);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(ends.limit), _mm256_cvttpd_epi32(g.hitLimit));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(ends.pass), _mm256_cvttpd_epi32(g.hitPass));
  return ends;
}

// Four samples at a time (a last group of one to three repeats its last
// sample in the unused lanes). Groups of eight, two side by side, measured no
// quicker: the passes of the pair run until all eight have hit a limit.
__attribute__((target("avx2"))) void limitRowAvx2(const CILabData& lab, FoldSet set,
                                                  const cpalette& palette, const double* x,
                                                  const double* y, F25journey* out, int n)
{
  for (int i = 0; i < n; i += 4) {
    LimitGroup g{kvnoise::rowGroup4(x, i, n), kvnoise::rowGroup4(y, i, n),
                 _mm256_castsi256_pd(_mm256_set1_epi64x(-1)), _mm256_set1_pd(-1),
                 _mm256_set1_pd(-1)};
    limitLanes(lab, set, g);
    const LaneEnds ends = endsOf(g);
    for (int k = 0; k < 4 && i + k < n; ++k)
      out[i + k] = journeyOf(lab, palette, ends, k);
  }
  _mm256_zeroupper();
}

}  // namespace

#endif

void GenericDiskLimitRow(const CILabData& lab, const dvector3d* circles, const cpalette& palette,
                         const double* x, const double* y, F25journey* out, int n)
{
#if KV_AVX2_LATTICE
  FoldSet set;
  if (kvnoise::useAvx2Kernels && foldSetOf(lab, circles, set))
    return limitRowAvx2(lab, set, palette, x, y, out, n);
#endif
  for (int i = 0; i < n; ++i)
    out[i] = GenericDiskLimit(lab, circles, palette, x[i], y[i]);
}
