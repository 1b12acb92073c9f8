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

// The journey of a sample that ended at (x, y), having hit limit `limit` at
// pass `pass` (limit -1: no hit).
F25journey journeyOf(const CILabData& lab, const cpalette& palette, double x, double y, int limit,
                     int pass)
{
  const normalcolor bg = lab.background;
  F25journey j{x, y, double(bg.red), double(bg.green), double(bg.blue)};
  if (limit < 0)
    return j;
  const int count = limitCountOf(lab);
  double t = count > 1 ? double(limit) / (count - 1) : 0.0;
  if (lab.variant == 3)
    t = double(pass) / lab.iterations;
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

// The row's samples through four lanes: each lane takes the next sample of
// the row as soon as its own has hit a limit or run all its passes, so that
// no lane idles while another runs on (the samples of a row run from 1 to
// all the passes). `lanes` holds each lane's point, pass and sample (-1:
// none left to take).
class LimitQueue
{
public:
  LimitQueue(const double* x, const double* y, int n) : x_(x), y_(y), n_(n)
  {
    for (int k = 0; k < 4; ++k)
      take(k);
  }

  // Takes the row's next sample into lane k, if any is left.
  void take(int k)
  {
    sample[k] = next_ < n_ ? next_++ : -1;
    X[k] = sample[k] >= 0 ? x_[sample[k]] : 0.0;
    Y[k] = sample[k] >= 0 ? y_[sample[k]] : 0.0;
    pass[k] = 0.0;
  }

  alignas(32) double X[4], Y[4], pass[4];
  int sample[4];

private:
  const double* x_;
  const double* y_;
  int n_, next_ = 0;
};

__attribute__((target("avx2"))) Mask runningLanes(const LimitQueue& q)
{
  return _mm256_castsi256_pd(
      _mm256_cmpgt_epi64(_mm256_setr_epi64x(q.sample[0], q.sample[1], q.sample[2], q.sample[3]),
                         _mm256_set1_epi64x(-1)));
}

__attribute__((target("avx2"))) void limitRowAvx2(const CILabData& lab, FoldSet set,
                                                  const cpalette& palette, const double* x,
                                                  const double* y, F25journey* out, int n)
{
  const double period = lab.period == 8 || lab.period == 4 || lab.period == 2 ? lab.period : 0;
  const int count = limitCountOf(lab);
  const __m256d one = _mm256_set1_pd(1.0), passes = _mm256_set1_pd(lab.iterations);
  LimitQueue q(x, y, n);
  __m256d X = _mm256_load_pd(q.X), Y = _mm256_load_pd(q.Y), pass = _mm256_load_pd(q.pass);
  Mask active = runningLanes(q);
  while (_mm256_movemask_pd(active) != 0) {
    // One pass of every lane: the wrap, the limits (a hit ends the lane's
    // sample), the folds and inversion.
    if (period != 0) {
      X = select4(active, wrap4(X, period), X);
      if (lab.xOnly == 0)
        Y = select4(active, wrap4(Y, period), Y);
    }
    Mask hit = _mm256_setzero_pd();
    __m256d hitLimit = _mm256_set1_pd(-1);
    for (int k = 0; k < count; ++k) {
      const Mask inside =
          _mm256_andnot_pd(hit, _mm256_and_pd(active, insideLimit4(lab.limit[k], X, Y)));
      hitLimit = select4(inside, _mm256_set1_pd(k), hitLimit);
      hit = _mm256_or_pd(hit, inside);
    }
    const Mask running = _mm256_andnot_pd(hit, active);
    foldPass4(set, running, X, Y);
    pass = _mm256_add_pd(pass, _mm256_and_pd(running, one));
    const Mask ended =
        _mm256_or_pd(hit, _mm256_and_pd(running, _mm256_cmp_pd(pass, passes, _CMP_GE_OQ)));
    const int endedLanes = _mm256_movemask_pd(ended);
    if (endedLanes == 0)
      continue;
    // Each ended sample's journey, and the row's next samples into their
    // lanes.
    alignas(32) double limits[4];
    _mm256_store_pd(q.X, X);
    _mm256_store_pd(q.Y, Y);
    _mm256_store_pd(q.pass, pass);
    _mm256_store_pd(limits, hitLimit);
    for (int k = 0; k < 4; ++k) {
      if ((endedLanes >> k & 1) == 0)
        continue;
      out[q.sample[k]] = journeyOf(lab, palette, q.X[k], q.Y[k], int(limits[k]), int(q.pass[k]));
      q.take(k);
    }
    X = _mm256_load_pd(q.X);
    Y = _mm256_load_pd(q.Y);
    pass = _mm256_load_pd(q.pass);
    active = runningLanes(q);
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
  if (kvnoise::useAvx2Kernels && lab.iterations > 0 && foldSetOf(lab, circles, set))
    return limitRowAvx2(lab, set, palette, x, y, out, n);
#endif
  for (int i = 0; i < n; ++i)
    out[i] = GenericDiskLimit(lab, circles, palette, x[i], y[i]);
}
