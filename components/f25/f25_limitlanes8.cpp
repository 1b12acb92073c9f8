// GenericDiskLimitRow's form in eight lanes of 512-bit registers, for
// processors with AVX-512 F and DQ: each lane does the operations of
// GenericDiskLimit in its order, as the four-lane form does, with masks in
// place of the four-lane form's mask vectors, and two groups of eight lanes
// side by side.
#include <array>
#include <cstdint>
#include <utility>

#include "components/f25/f25_limitlanes_pvt.h"

#if defined(__x86_64__) && defined(__GNUC__)

#include <immintrin.h>

namespace kvlimitlanes {

namespace {

#define KV_AVX512 __attribute__((target("avx512f,avx512dq"), always_inline)) inline

using Mask = __mmask8;

// The periodic wrap frac((v + P/2) / P) P - P/2 for P = 2, 4 or 8: the
// quotient by P is the product by 1/P (both exact scalings by a power of
// two); the fraction is taken above trunc(u) for u >= 0 and above
// trunc(u - 1) otherwise (NaN included).
struct Wrap8
{
  __m512d period, half, inverse;
};

KV_AVX512 Wrap8 wrapOf(double period)
{
  return {_mm512_set1_pd(period), _mm512_set1_pd(period / 2), _mm512_set1_pd(1 / period)};
}

KV_AVX512 __m512d wrap8(const Wrap8& w, __m512d v)
{
  const __m512d u = _mm512_mul_pd(_mm512_add_pd(v, w.half), w.inverse);
  const Mask notAbove = _mm512_cmp_pd_mask(u, _mm512_setzero_pd(), _CMP_NGE_UQ);
  const __m512d lowered = _mm512_mask_sub_pd(u, notAbove, u, _mm512_set1_pd(1.0));
  // Every lane rounded (the zero-masking form: GCC 12 takes the plain one's
  // undefined source for a value used before it is set).
  const __m512d cell =
      _mm512_maskz_roundscale_pd(0xFF, lowered, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
  return _mm512_sub_pd(_mm512_mul_pd(_mm512_sub_pd(u, cell), w.period), w.half);
}

// The fold of line types 2 and 5 about p: v > p gives 2p - v, else -p > v
// gives -(2p + v); `folded` receives the lanes that moved.
struct Fold8
{
  __m512d p, minusP, twoP;
};

KV_AVX512 Fold8 foldOf(double p)
{
  return {_mm512_set1_pd(p), _mm512_set1_pd(-p), _mm512_set1_pd(2 * p)};
}

KV_AVX512 __m512d fold8(const Fold8& f, __m512d v, Mask& folded)
{
  const Mask above = _mm512_cmp_pd_mask(v, f.p, _CMP_GT_OQ);
  const Mask below = _mm512_cmp_pd_mask(f.minusP, v, _CMP_GT_OQ);
  const __m512d negated = _mm512_xor_pd(_mm512_add_pd(f.twoP, v), _mm512_set1_pd(-0.0));
  folded = above | below;
  return _mm512_mask_blend_pd(above, _mm512_mask_blend_pd(below, v, negated),
                              _mm512_sub_pd(f.twoP, v));
}

KV_AVX512 __m512d abs8(__m512d v)
{
  return _mm512_andnot_pd(_mm512_set1_pd(-0.0), v);
}

// One pass's folds and inversion: a fold that moves the point ends its
// pass; the lanes of `running` take the result, the others keep their point.
KV_AVX512 void foldPass8(const Fold8& foldX, const Fold8& foldY, Mask running, __m512d& X,
                         __m512d& Y)
{
  Mask foldedX, foldedY;
  const __m512d x = fold8(foldX, X, foldedX);
  const __m512d y = _mm512_mask_blend_pd(foldedX, fold8(foldY, Y, foldedY), Y);
  const Mask onInversion = Mask(~(foldedX | foldedY) & running);
  const __m512d one = _mm512_set1_pd(1.0);
  const __m512d u = _mm512_sub_pd(abs8(x), one), v = _mm512_sub_pd(abs8(y), one);
  const __m512d e = _mm512_add_pd(_mm512_mul_pd(u, u), _mm512_mul_pd(v, v));
  const Mask inverted = Mask(onInversion & _mm512_cmp_pd_mask(e, one, _CMP_LT_OQ));
  const __m512d invertedX = abs8(_mm512_add_pd(_mm512_div_pd(u, e), one));
  const __m512d invertedY = abs8(_mm512_add_pd(_mm512_div_pd(v, e), one));
  X = _mm512_mask_blend_pd(inverted, _mm512_mask_blend_pd(running, X, x), invertedX);
  Y = _mm512_mask_blend_pd(inverted, _mm512_mask_blend_pd(running, Y, y), invertedY);
}

// The set's limits as the lanes test them: a point lies where limit k
// inverts when (d2 with `flip`'s sign) < s, d2 its squared distance to the
// centre, s the radius term and flip -0 for s < 0 (the negations are exact).
struct Limits8
{
  __m512d xCentre[kF25maxLimits], yCentre[kF25maxLimits];
  __m512d flip[kF25maxLimits], bound[kF25maxLimits], index[kF25maxLimits];
};

KV_AVX512 void prepareLimits(const CILabData& lab, Limits8& l)
{
  for (int k = 0; k < limitCountOf(lab); ++k) {
    const dvector3d& c = lab.limit[k];
    l.xCentre[k] = _mm512_set1_pd(c.x);
    l.yCentre[k] = _mm512_set1_pd(c.y);
    l.flip[k] = _mm512_set1_pd(c.z < 0 ? -0.0 : 0.0);
    l.bound[k] = _mm512_set1_pd(c.z);
    l.index[k] = _mm512_set1_pd(k);
  }
}

KV_AVX512 __m512d square8(__m512d v, __m512d centre)
{
  const __m512d d = _mm512_sub_pd(v, centre);
  return _mm512_mul_pd(d, d);
}

// The set's passes as the lanes run them.
struct LimitPasses8
{
  bool wrap, wrapY;
  Wrap8 period;
  Limits8 limits;
  Fold8 foldX, foldY;
  __m512d passes;
};

// Eight lanes of the row: each lane's point and pass, and whether it holds a
// sample.
struct Lanes8
{
  __m512d X, Y, pass;
  Mask active;
};

// The lanes whose point lies where one of the L limits inverts, and the
// first such limit of each lane (-1: none). With L known the limits' tests
// stay in registers.
template <int L>
KV_AVX512 Mask limitHits(const Limits8& l, const Lanes8& g, __m512d& hitLimit)
{
  Mask inside[L > 0 ? L : 1];
  Mask hit = 0;
#pragma GCC unroll 9
  for (int k = 0; k < L; ++k) {
    const __m512d d2 = _mm512_add_pd(square8(g.X, l.xCentre[k]), square8(g.Y, l.yCentre[k]));
    inside[k] = _mm512_cmp_pd_mask(_mm512_xor_pd(d2, l.flip[k]), l.bound[k], _CMP_LT_OQ);
    hit |= inside[k];
  }
  hitLimit = _mm512_set1_pd(-1);
  // The last limit first, so that the first one hit has the last word.
#pragma GCC unroll 9
  for (int k = L - 1; k >= 0; --k)
    hitLimit = _mm512_mask_blend_pd(inside[k], hitLimit, l.index[k]);
  return Mask(hit & g.active);
}

// The lanes whose pass left their point as it found it, bit for bit: every
// later pass does the same, so that the sample ends as its last pass would
// leave it, with no limit hit.
KV_AVX512 Mask unmoved(__m512d X, __m512d Y, __m512d startX, __m512d startY)
{
  const Mask sameX = _mm512_cmpeq_epi64_mask(_mm512_castpd_si512(X), _mm512_castpd_si512(startX));
  return _mm512_mask_cmpeq_epi64_mask(sameX, _mm512_castpd_si512(Y), _mm512_castpd_si512(startY));
}

// One pass of every lane of `groups`: the wrap, the limits (a hit ends the
// lane's sample), the folds and the inversion. Each step takes the groups
// one after the other, so that their chains of dependent operations
// overlap. ended[i] receives the lanes of group i whose sample ended,
// hitLimit[i] the limit each hit (-1: none). Lanes without a sample run
// along unheeded.
template <int L, int G>
KV_AVX512 void passOf(const LimitPasses8& p, Lanes8 (&groups)[G], Mask (&ended)[G],
                      __m512d (&hitLimit)[G])
{
  __m512d startX[G], startY[G];
  for (int i = 0; i < G; ++i) {
    startX[i] = groups[i].X;
    startY[i] = groups[i].Y;
  }
  if (p.wrap) {
    for (Lanes8& g : groups)
      g.X = wrap8(p.period, g.X);
    if (p.wrapY)
      for (Lanes8& g : groups)
        g.Y = wrap8(p.period, g.Y);
  }
  Mask hit[G], running[G];
  for (int i = 0; i < G; ++i) {
    hit[i] = limitHits<L>(p.limits, groups[i], hitLimit[i]);
    running[i] = Mask(~hit[i] & groups[i].active);
  }
  for (int i = 0; i < G; ++i)
    foldPass8(p.foldX, p.foldY, running[i], groups[i].X, groups[i].Y);
  for (int i = 0; i < G; ++i) {
    Lanes8& g = groups[i];
    g.pass = _mm512_mask_add_pd(g.pass, running[i], g.pass, _mm512_set1_pd(1.0));
    const Mask allPasses = _mm512_cmp_pd_mask(g.pass, p.passes, _CMP_GE_OQ);
    const Mask done = allPasses | unmoved(g.X, g.Y, startX[i], startY[i]);
    ended[i] = Mask(hit[i] | (running[i] & done));
  }
}

// The lanes of the row's queue, as the groups hold them.
constexpr int kGroups = 2;
using Queue = LaneQueue<8 * kGroups>;

template <int G>
KV_AVX512 void storeLanes(const Lanes8 (&groups)[G], const __m512d (&hitLimit)[G], Queue& lanes)
{
  for (int i = 0; i < G; ++i) {
    _mm512_store_pd(lanes.X + 8 * i, groups[i].X);
    _mm512_store_pd(lanes.Y + 8 * i, groups[i].Y);
    _mm512_store_pd(lanes.pass + 8 * i, groups[i].pass);
    _mm512_store_pd(lanes.limit + 8 * i, hitLimit[i]);
  }
}

template <int G>
KV_AVX512 Mask loadLanes(const Queue& lanes, Lanes8 (&groups)[G])
{
  Mask anyActive = 0;
  for (int i = 0; i < G; ++i) {
    groups[i].X = _mm512_load_pd(lanes.X + 8 * i);
    groups[i].Y = _mm512_load_pd(lanes.Y + 8 * i);
    groups[i].pass = _mm512_load_pd(lanes.pass + 8 * i);
    groups[i].active =
        _mm512_cmpgt_epi64_mask(_mm512_load_si512(lanes.sample + 8 * i), _mm512_set1_epi64(-1));
    anyActive |= groups[i].active;
  }
  return anyActive;
}

// The row through sets of L limits, two groups of eight lanes side by side:
// each pass is a long chain of dependent operations (the wrap, the folds,
// the inversion's quotient), and the two groups' chains overlap.
template <int L>
__attribute__((target("avx512f,avx512dq"))) void limitRow8(const LimitPasses8& p,
                                                           const CILabData& lab,
                                                           const cpalette& palette, const double* x,
                                                           const double* y, F25journey* out, int n)
{
  Queue lanes(x, y, n);
  Journeys journeys(lab, palette);
  Lanes8 groups[kGroups];
  Mask active = loadLanes(lanes, groups);
  while (active != 0) {
    Mask ended[kGroups];
    __m512d hitLimit[kGroups];
    passOf<L>(p, groups, ended, hitLimit);
    uint32_t endedLanes = 0;
    for (int i = 0; i < kGroups; ++i)
      endedLanes |= uint32_t(ended[i]) << (8 * i);
    if (endedLanes == 0)
      continue;
    storeLanes(groups, hitLimit, lanes);
    lanes.finish(endedLanes, journeys, out);
    active = loadLanes(lanes, groups);
  }
}

#undef KV_AVX512

// The rows through sets of 0 to kF25maxLimits limits, by their count.
using LimitRow = void (*)(const LimitPasses8& p, const CILabData& lab, const cpalette& palette,
                          const double* x, const double* y, F25journey* out, int n);

template <int... L>
constexpr std::array<LimitRow, sizeof...(L)> limitRowsOf(std::integer_sequence<int, L...>)
{
  return {&limitRow8<L>...};
}

constexpr std::array<LimitRow, kF25maxLimits + 1> kLimitRows =
    limitRowsOf(std::make_integer_sequence<int, kF25maxLimits + 1>());

}  // namespace

__attribute__((target("avx512f,avx512dq"))) void limitRowAvx512(const CILabData& lab, FoldSet set,
                                                                const cpalette& palette,
                                                                const double* x, const double* y,
                                                                F25journey* out, int n)
{
  if (n <= 0)
    return;
  const double period = periodOf(lab);
  LimitPasses8 p;
  p.wrap = period != 0;
  p.wrapY = lab.xOnly == 0;
  p.period = wrapOf(p.wrap ? period : 1);
  prepareLimits(lab, p.limits);
  p.foldX = foldOf(set.px);
  p.foldY = foldOf(set.py);
  p.passes = _mm512_set1_pd(lab.iterations);
  kLimitRows[limitCountOf(lab)](p, lab, palette, x, y, out, n);
  _mm256_zeroupper();
}

}  // namespace kvlimitlanes

#endif
