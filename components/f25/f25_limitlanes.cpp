#include "components/f25/f25_limitlanes.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#include "components/f25/f25_limitlanes_pvt.h"
#include "components/f25/f25_pvt.h"
#include "noise/avx2_lattice.h"

namespace kvlimitlanes {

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

F25journey Journeys::of(double x, double y, int limit, int pass)
{
  const normalcolor bg = lab_.background;
  F25journey j{x, y, double(bg.red), double(bg.green), double(bg.blue)};
  if (limit < 0)
    return j;
  F25rgb c;
  if (lab_.variant == 3) {
    c = f25_tableColour(palette_, double(pass) / lab_.iterations);
  } else {
    if ((coloured_ >> limit & 1) == 0) {
      const int count = limitCountOf(lab_);
      limitColour_[limit] =
          f25_tableColour(palette_, count > 1 ? double(limit) / (count - 1) : 0.0);
      coloured_ |= 1u << limit;
    }
    c = limitColour_[limit];
  }
  j.r = c.r;
  j.g = c.g;
  j.b = c.b;
  return j;
}

namespace {

// The index of `v` among the first `count` of `values`, added when missing.
int indexOf(double v, double* values, int& count)
{
  for (int i = 0; i < count; ++i)
    if (std::bit_cast<uint64_t>(values[i]) == std::bit_cast<uint64_t>(v))
      return i;
  values[count] = v;
  return count++;
}

}  // namespace

LimitCentres limitCentresOf(const CILabData& lab)
{
  LimitCentres c;
  c.count = limitCountOf(lab);
  c.xCount = c.yCount = 0;
  for (int k = 0; k < c.count; ++k) {
    c.xOf[k] = indexOf(lab.limit[k].x, c.xs, c.xCount);
    c.yOf[k] = indexOf(lab.limit[k].y, c.ys, c.yCount);
  }
  return c;
}

}  // namespace kvlimitlanes

#if KV_AVX2_LATTICE

namespace {

using kvlimitlanes::FoldSet;

using Mask = __m256d;

using kvnoise::select4;

// The periodic wrap of GenericDiskLimit, frac((v + P/2) / P) P - P/2, for
// P = 2, 4 or 8. The quotient by P is the product by 1/P: both are exact
// scalings by a power of two, rounded once alike, and the product is the
// quicker.
struct Wrap4
{
  __m256d period, half, inverse;
};

__attribute__((target("avx2"))) Wrap4 wrapOf(double period)
{
  return {_mm256_set1_pd(period), _mm256_set1_pd(period / 2), _mm256_set1_pd(1 / period)};
}

// The fraction of u is taken above trunc(u) for u >= 0 and above trunc(u - 1)
// otherwise (NaN included): u less 1 in those lanes, less +0 (which leaves
// every u as it is) in the others, then truncated.
__attribute__((target("avx2"))) inline __m256d wrap4(const Wrap4& w, __m256d v)
{
  const __m256d u = _mm256_mul_pd(_mm256_add_pd(v, w.half), w.inverse);
  const Mask notAbove = _mm256_cmp_pd(u, _mm256_setzero_pd(), _CMP_NGE_UQ);
  const __m256d lowered = _mm256_sub_pd(u, _mm256_and_pd(notAbove, _mm256_set1_pd(1.0)));
  const __m256d cell = _mm256_round_pd(lowered, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
  return _mm256_sub_pd(_mm256_mul_pd(_mm256_sub_pd(u, cell), w.period), w.half);
}

// The fold of line types 2 and 5 about p: v > p gives 2p - v, else -p > v
// gives -(2p + v).
struct Fold4
{
  __m256d p, minusP, twoP;
};

__attribute__((target("avx2"))) Fold4 foldOf(double p)
{
  return {_mm256_set1_pd(p), _mm256_set1_pd(-p), _mm256_set1_pd(2 * p)};
}

// `folded` receives the lanes that moved.
__attribute__((target("avx2"))) inline __m256d fold4(const Fold4& f, __m256d v, Mask& folded)
{
  const Mask above = _mm256_cmp_pd(v, f.p, _CMP_GT_OQ);
  const Mask below = _mm256_cmp_pd(f.minusP, v, _CMP_GT_OQ);
  const __m256d negated = _mm256_xor_pd(_mm256_add_pd(f.twoP, v), _mm256_set1_pd(-0.0));
  folded = _mm256_or_pd(above, below);
  return select4(above, _mm256_sub_pd(f.twoP, v), select4(below, negated, v));
}

__attribute__((target("avx2"))) inline __m256d abs4(__m256d v)
{
  return _mm256_andnot_pd(_mm256_set1_pd(-0.0), v);
}

// One pass's folds and inversion of every lane: a fold that moves the point
// ends its pass. The lanes of `running` take the result, the others keep
// their point; the folds and the inversion do not wait for the limit tests
// that give `running`, so that the two overlap.
__attribute__((target("avx2"))) inline void foldPass4(const Fold4& foldX, const Fold4& foldY,
                                                      Mask running, __m256d& X, __m256d& Y)
{
  Mask foldedX, foldedY;
  const __m256d x = fold4(foldX, X, foldedX);
  const __m256d y = select4(foldedX, Y, fold4(foldY, Y, foldedY));
  const Mask onInversion = _mm256_andnot_pd(_mm256_or_pd(foldedX, foldedY), running);
  const __m256d one = _mm256_set1_pd(1.0);
  const __m256d u = _mm256_sub_pd(abs4(x), one), v = _mm256_sub_pd(abs4(y), one);
  const __m256d e = _mm256_add_pd(_mm256_mul_pd(u, u), _mm256_mul_pd(v, v));
  const Mask inverted = _mm256_and_pd(onInversion, _mm256_cmp_pd(e, one, _CMP_LT_OQ));
  const __m256d invertedX = abs4(_mm256_add_pd(_mm256_div_pd(u, e), one));
  const __m256d invertedY = abs4(_mm256_add_pd(_mm256_div_pd(v, e), one));
  X = select4(inverted, invertedX, select4(running, x, X));
  Y = select4(inverted, invertedY, select4(running, y, Y));
}

// The set's limits as the lanes test them. The squared distance of the
// point to a limit's centre is (X - cx)^2 + (Y - cy)^2; limits that share a
// centre coordinate share its square, taken once a pass. A point lies where
// a limit inverts when s > d2 for a radius term s > 0, when d2 > -s for
// s < 0: that is (d2 with `flip`'s sign) < s, flip being -0 for s < 0 (the
// negations are exact).
struct Limits4
{
  kvlimitlanes::LimitCentres centres;
  __m256d xCentre[kF25maxLimits], yCentre[kF25maxLimits];
  __m256d flip[kF25maxLimits], bound[kF25maxLimits], index[kF25maxLimits];
};

__attribute__((target("avx2"))) void prepareLimits(const CILabData& lab, Limits4& l)
{
  l.centres = kvlimitlanes::limitCentresOf(lab);
  for (int k = 0; k < l.centres.count; ++k) {
    const double z = lab.limit[k].z;
    l.flip[k] = _mm256_set1_pd(z < 0 ? -0.0 : 0.0);
    l.bound[k] = _mm256_set1_pd(z);
    l.index[k] = _mm256_set1_pd(k);
  }
  for (int i = 0; i < l.centres.xCount; ++i)
    l.xCentre[i] = _mm256_set1_pd(l.centres.xs[i]);
  for (int i = 0; i < l.centres.yCount; ++i)
    l.yCentre[i] = _mm256_set1_pd(l.centres.ys[i]);
}

__attribute__((target("avx2"))) inline __m256d square4(__m256d v, __m256d centre)
{
  const __m256d d = _mm256_sub_pd(v, centre);
  return _mm256_mul_pd(d, d);
}

// The set's passes as the lanes run them.
struct LimitPasses
{
  bool wrap, wrapY;
  Wrap4 period;
  Limits4 limits;
  Fold4 foldX, foldY;
  __m256d passes;
};

// Four lanes of the row: each lane's point and pass, and whether it holds a
// sample.
struct LaneGroup
{
  __m256d X, Y, pass;
  Mask active;
};

// The lanes of each group whose point lies where a limit inverts, and the
// first such limit of each lane (-1: none).
template <int G>
__attribute__((target("avx2"), always_inline)) inline void limitHits(const Limits4& l,
                                                                     const LaneGroup (&groups)[G],
                                                                     Mask (&hit)[G],
                                                                     __m256d (&hitLimit)[G])
{
  const kvlimitlanes::LimitCentres& c = l.centres;
  __m256d dx2[kF25maxLimits][G], dy2[kF25maxLimits][G];
  for (int j = 0; j < c.xCount; ++j)
    for (int i = 0; i < G; ++i)
      dx2[j][i] = square4(groups[i].X, l.xCentre[j]);
  for (int j = 0; j < c.yCount; ++j)
    for (int i = 0; i < G; ++i)
      dy2[j][i] = square4(groups[i].Y, l.yCentre[j]);
  for (int i = 0; i < G; ++i) {
    hit[i] = _mm256_setzero_pd();
    hitLimit[i] = _mm256_set1_pd(-1);
  }
  // The last limit first, so that the first one hit has the last word.
  for (int k = c.count - 1; k >= 0; --k)
    for (int i = 0; i < G; ++i) {
      const __m256d d2 = _mm256_add_pd(dx2[c.xOf[k]][i], dy2[c.yOf[k]][i]);
      const Mask inside = _mm256_cmp_pd(_mm256_xor_pd(d2, l.flip[k]), l.bound[k], _CMP_LT_OQ);
      hitLimit[i] = select4(inside, l.index[k], hitLimit[i]);
      hit[i] = _mm256_or_pd(hit[i], inside);
    }
  for (int i = 0; i < G; ++i)
    hit[i] = _mm256_and_pd(hit[i], groups[i].active);
}

// The lanes whose pass left their point as it found it, bit for bit: every
// later pass does the same, so that the sample ends as its last pass would
// leave it, with no limit hit.
__attribute__((target("avx2"))) inline Mask unmoved(__m256d X, __m256d Y, __m256d startX,
                                                    __m256d startY)
{
  const __m256i sameX = _mm256_cmpeq_epi64(_mm256_castpd_si256(X), _mm256_castpd_si256(startX));
  const __m256i sameY = _mm256_cmpeq_epi64(_mm256_castpd_si256(Y), _mm256_castpd_si256(startY));
  return _mm256_castsi256_pd(_mm256_and_si256(sameX, sameY));
}

// One pass of every lane of `groups`: the wrap, the limits (a hit ends the
// lane's sample), the folds and the inversion. Each step takes the groups
// one after the other, so that their chains of dependent operations
// overlap. ended[i] receives the lanes of group i whose sample ended,
// hitLimit[i] the limit each hit (-1: none). Lanes without a sample run
// along unheeded.
template <int G>
__attribute__((target("avx2"), always_inline)) inline void passOf(const LimitPasses& p,
                                                                  LaneGroup (&groups)[G],
                                                                  Mask (&ended)[G],
                                                                  __m256d (&hitLimit)[G])
{
  __m256d startX[G], startY[G];
  for (int i = 0; i < G; ++i) {
    startX[i] = groups[i].X;
    startY[i] = groups[i].Y;
  }
  if (p.wrap) {
    for (LaneGroup& g : groups)
      g.X = wrap4(p.period, g.X);
    if (p.wrapY)
      for (LaneGroup& g : groups)
        g.Y = wrap4(p.period, g.Y);
  }
  Mask hit[G], running[G];
  limitHits(p.limits, groups, hit, hitLimit);
  for (int i = 0; i < G; ++i)
    running[i] = _mm256_andnot_pd(hit[i], groups[i].active);
  for (int i = 0; i < G; ++i)
    foldPass4(p.foldX, p.foldY, running[i], groups[i].X, groups[i].Y);
  for (int i = 0; i < G; ++i) {
    LaneGroup& g = groups[i];
    g.pass = _mm256_add_pd(g.pass, _mm256_and_pd(running[i], _mm256_set1_pd(1.0)));
    const Mask allPasses = _mm256_cmp_pd(g.pass, p.passes, _CMP_GE_OQ);
    const Mask done = _mm256_or_pd(allPasses, unmoved(g.X, g.Y, startX[i], startY[i]));
    ended[i] = _mm256_or_pd(hit[i], _mm256_and_pd(running[i], done));
  }
}

// The lanes of the row's queue, as the groups hold them.
constexpr int kGroups = 2;
using Queue = kvlimitlanes::LaneQueue<4 * kGroups>;

template <int G>
__attribute__((target("avx2"), always_inline)) inline void storeLanes(const LaneGroup (&groups)[G],
                                                                      const __m256d (&hitLimit)[G],
                                                                      Queue& lanes)
{
  for (int i = 0; i < G; ++i) {
    _mm256_store_pd(lanes.X + 4 * i, groups[i].X);
    _mm256_store_pd(lanes.Y + 4 * i, groups[i].Y);
    _mm256_store_pd(lanes.pass + 4 * i, groups[i].pass);
    _mm256_store_pd(lanes.limit + 4 * i, hitLimit[i]);
  }
}

template <int G>
__attribute__((target("avx2"), always_inline)) inline void loadLanes(const Queue& lanes,
                                                                     LaneGroup (&groups)[G])
{
  const __m256i none = _mm256_set1_epi64x(-1);
  for (int i = 0; i < G; ++i) {
    groups[i].X = _mm256_load_pd(lanes.X + 4 * i);
    groups[i].Y = _mm256_load_pd(lanes.Y + 4 * i);
    groups[i].pass = _mm256_load_pd(lanes.pass + 4 * i);
    const __m256i sample =
        _mm256_load_si256(reinterpret_cast<const __m256i*>(lanes.sample + 4 * i));
    groups[i].active = _mm256_castsi256_pd(_mm256_cmpgt_epi64(sample, none));
  }
}

// Two groups of four lanes side by side: each pass is a long chain of
// dependent operations (the wrap, the folds, the inversion's quotient), and
// the two groups' chains overlap.
__attribute__((target("avx2"))) void limitRowAvx2(const CILabData& lab, FoldSet set,
                                                  const cpalette& palette, const double* x,
                                                  const double* y, F25journey* out, int n)
{
  if (n <= 0)
    return;
  const double period = kvlimitlanes::periodOf(lab);
  LimitPasses p;
  p.wrap = period != 0;
  p.wrapY = lab.xOnly == 0;
  p.period = wrapOf(p.wrap ? period : 1);
  prepareLimits(lab, p.limits);
  p.foldX = foldOf(set.px);
  p.foldY = foldOf(set.py);
  p.passes = _mm256_set1_pd(lab.iterations);
  Queue lanes(x, y, n);
  kvlimitlanes::Journeys journeys(lab, palette);
  LaneGroup groups[kGroups];
  loadLanes(lanes, groups);
  for (;;) {
    Mask ended[kGroups];
    __m256d hitLimit[kGroups];
    passOf(p, groups, ended, hitLimit);
    uint32_t endedLanes = 0;
    for (int i = 0; i < kGroups; ++i)
      endedLanes |= uint32_t(_mm256_movemask_pd(ended[i])) << (4 * i);
    if (endedLanes == 0)
      continue;
    storeLanes(groups, hitLimit, lanes);
    lanes.finish(endedLanes, journeys, out);
    loadLanes(lanes, groups);
    uint32_t activeLanes = 0;
    for (int i = 0; i < kGroups; ++i)
      activeLanes |= uint32_t(_mm256_movemask_pd(groups[i].active));
    if (activeLanes == 0)
      break;
  }
  _mm256_zeroupper();
}

}  // namespace

#endif

void GenericDiskLimitRow(const CILabData& lab, const dvector3d* circles, const cpalette& palette,
                         const double* x, const double* y, F25journey* out, int n, KVlanes lanes)
{
#if KV_AVX2_LATTICE
  const KVlanes form = KV_lanesUpTo(lanes);
  kvlimitlanes::FoldSet set;
  if (form != KVlanes::one && kvnoise::useAvx2Kernels && lab.iterations > 0 &&
      kvlimitlanes::foldSetOf(lab, circles, set)) {
    if (form == KVlanes::eight)
      return kvlimitlanes::limitRowAvx512(lab, set, palette, x, y, out, n);
    return limitRowAvx2(lab, set, palette, x, y, out, n);
  }
#endif
  for (int i = 0; i < n; ++i)
    out[i] = GenericDiskLimit(lab, circles, palette, x[i], y[i]);
}
