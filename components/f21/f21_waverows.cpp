#include "components/f21/f21_waverows.h"

#include <algorithm>
#include <cmath>

#include "foundation/checked.h"
#include "noise/avx2_lattice.h"
#include "noise/avx512_noises.h"
#include "noise/tables.h"

namespace {

// ---- Ripples ----

// Triangle wave of period 1, between 0 and 1.
double triangle1(double z)
{
  const double f = f21_cellFraction(z);
  return f <= 0.5 ? 2 * f : 2 - 2 * f;
}

double length(double a, double b)
{
  return std::sqrt(a * a + b * b);
}

// The height of one ripple whose depth below the cell size is P3 - r, r the
// distance from its centre, and w the sine there: only the positive
// half-waves are kept, growing toward the centre.
double rippleHeight(double depth, double w)
{
  return depth * (w >= 0 ? w * w : 0.0);
}

double rippleHeight(double r, const F21precomputed& p)
{
  const double depth = p.P3 - r;
  if (!(depth > 0))
    return 0;
  return rippleHeight(depth, TableSin(p.P1 * depth + p.P2));
}

// The maximum of h1 and h2, rounded over 1/16.
double roundedMax(double h1, double h2)
{
  const double m = h2 + 0.0625;
  if (h1 > m)
    return h1;
  const double e = 4 * (m - h1);
  return e >= 0.5 || std::isnan(e) ? h2 : h1 + e * e / 4;
}

// ---- Hexagons ----

// Which of the three facets of a tile a cell shows, by the cell's column and
// row modulo 3.
constexpr int kTileFacet[3][3] = {{0, 1, 2}, {2, 0, 1}, {1, 2, 0}};

int mod3(int32_t v)
{
  return ((v % 3) + 3) % 3;
}

#if KV_AVX2_LATTICE

// ---- Lanes ----

using kvnoise::select4;

// triangle1 of four values: the cell fraction (trunc, one less below 0, in
// doubles), doubled and folded at 1.
__attribute__((target("avx2"))) inline __m256d triangle1x4(__m256d z)
{
  const __m256d one = _mm256_set1_pd(1.0), two = _mm256_set1_pd(2.0);
  const __m256d t = _mm256_round_pd(z, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
  const __m256d cell =
      select4(_mm256_cmp_pd(z, _mm256_setzero_pd(), _CMP_GE_OQ), t, _mm256_sub_pd(t, one));
  const __m256d f = _mm256_sub_pd(z, cell);
  const __m256d twice = _mm256_mul_pd(two, f);
  return select4(_mm256_cmp_pd(f, _mm256_set1_pd(0.5), _CMP_LE_OQ), twice,
                 _mm256_sub_pd(two, twice));
}

// The depth P3 - r of a ripple at four points (u, v) in cell units.
__attribute__((target("avx2"))) inline __m256d rippleDepth4(const F21precomputed& p, __m256d u,
                                                            __m256d v)
{
  const __m256d size = _mm256_set1_pd(p.P3);
  const __m256d a = _mm256_mul_pd(size, triangle1x4(u)), b = _mm256_mul_pd(size, triangle1x4(v));
  const __m256d r = _mm256_sqrt_pd(_mm256_add_pd(_mm256_mul_pd(a, a), _mm256_mul_pd(b, b)));
  return _mm256_sub_pd(size, r);
}

// The sine's argument P1 depth + P2 where the depth is positive; 0 where the
// ripple is flat, whose sine is not used.
__attribute__((target("avx2"))) inline __m256d rippleArgument4(const F21precomputed& p,
                                                               __m256d depth)
{
  const __m256d arg =
      _mm256_add_pd(_mm256_mul_pd(_mm256_set1_pd(p.P1), depth), _mm256_set1_pd(p.P2));
  return _mm256_and_pd(arg, _mm256_cmp_pd(depth, _mm256_setzero_pd(), _CMP_GT_OQ));
}

// rippleHeight of four depths and their sines w: 0 where the depth is not
// positive.
__attribute__((target("avx2"))) inline __m256d rippleHeight4(__m256d depth, __m256d w)
{
  const __m256d zero = _mm256_setzero_pd();
  const __m256d square = _mm256_and_pd(_mm256_mul_pd(w, w), _mm256_cmp_pd(w, zero, _CMP_GE_OQ));
  return _mm256_and_pd(_mm256_mul_pd(depth, square), _mm256_cmp_pd(depth, zero, _CMP_GT_OQ));
}

// roundedMax of four pairs. e * e / 4 is taken as e * e * 0.25, the same
// value: a quarter is exact in binary.
__attribute__((target("avx2"))) inline __m256d roundedMax4(__m256d h1, __m256d h2)
{
  const __m256d m = _mm256_add_pd(h2, _mm256_set1_pd(0.0625));
  const __m256d e = _mm256_mul_pd(_mm256_set1_pd(4.0), _mm256_sub_pd(m, h1));
  const __m256d rounded =
      _mm256_add_pd(h1, _mm256_mul_pd(_mm256_mul_pd(e, e), _mm256_set1_pd(0.25)));
  // e >= 0.5 or NaN keeps h2.
  const __m256d near = select4(_mm256_cmp_pd(e, _mm256_set1_pd(0.5), _CMP_NLT_UQ), h2, rounded);
  return select4(_mm256_cmp_pd(h1, m, _CMP_GT_OQ), h1, near);
}

// Groups of four samples taken together: their depths first, then every
// sine in one row, then the heights.
constexpr int kRippleGroups = 4;

__attribute__((target("avx2"))) void ripplesRowAvx2(const F21precomputed& p, const double* x,
                                                    const double* y, double* out, int n)
{
  const __m256d inverse = _mm256_set1_pd(p.P4);
  for (int i = 0; i < n; i += 4 * kRippleGroups) {
    const int groups = std::min(kRippleGroups, (n - i + 3) / 4);
    __m256d depth[kRippleGroups][2];
    alignas(32) double args[kRippleGroups][2][4], sines[kRippleGroups][2][4];
    for (int g = 0; g < groups; g++) {
      const __m256d u = _mm256_mul_pd(inverse, kvnoise::rowGroup4(x, i + 4 * g, n));
      const __m256d v = _mm256_mul_pd(inverse, kvnoise::rowGroup4(y, i + 4 * g, n));
      // The second lattice is offset by half a cell.
      const __m256d half = _mm256_set1_pd(0.5);
      depth[g][0] = rippleDepth4(p, u, v);
      depth[g][1] = rippleDepth4(p, _mm256_add_pd(u, half), _mm256_add_pd(v, half));
      for (int k = 0; k < 2; k++)
        _mm256_store_pd(args[g][k], rippleArgument4(p, depth[g][k]));
    }
    TableSin_batch(&args[0][0][0], &sines[0][0][0], 8 * groups);
    for (int g = 0; g < groups; g++) {
      const __m256d h1 = rippleHeight4(depth[g][0], _mm256_load_pd(sines[g][0]));
      const __m256d h2 = rippleHeight4(depth[g][1], _mm256_load_pd(sines[g][1]));
      kvnoise::storeRowGroup4(out, roundedMax4(h1, h2), i + 4 * g, n);
    }
  }
  _mm256_zeroupper();
}

// std::max(a, b) of four pairs: b where a < b, else a.
__attribute__((target("avx2"))) inline __m256d max4(__m256d a, __m256d b)
{
  return select4(_mm256_cmp_pd(a, b, _CMP_LT_OQ), b, a);
}

// mod3 of four cells, as doubles: c - 3 q with q = floor((c + 0.5) / 3),
// exact for 32-bit cells. (c + 0.5) / 3 lies a sixth or more from any whole
// number, far beyond the product's rounding errors (below 2^-21 for |c| <
// 2^31), so the product with the rounded third has the same floor.
__attribute__((target("avx2"))) inline __m256d mod3x4(__m128i cell)
{
  const __m256d c = _mm256_cvtepi32_pd(cell);
  const __m256d q = _mm256_floor_pd(
      _mm256_mul_pd(_mm256_add_pd(c, _mm256_set1_pd(0.5)), _mm256_set1_pd(1.0 / 3.0)));
  return _mm256_sub_pd(c, _mm256_mul_pd(_mm256_set1_pd(3.0), q));
}

// f21_hexTile of four points inside the lattice range.
__attribute__((target("avx2"))) inline __m256d hexTile4(__m256d u, __m256d w)
{
  const kvnoise::Cells4 col = kvnoise::split4(u), row = kvnoise::split4(w);
  const __m256d one = _mm256_set1_pd(1.0), two = _mm256_set1_pd(2.0);
  const __m256d fu = col.frac, fw = row.frac;
  // kTileFacet[r][c] is (c - r) mod 3.
  const __m256d d = _mm256_sub_pd(mod3x4(col.index), mod3x4(row.index));
  const __m256d facet = _mm256_add_pd(
      d, _mm256_and_pd(_mm256_set1_pd(3.0), _mm256_cmp_pd(d, _mm256_setzero_pd(), _CMP_LT_OQ)));
  const __m256d t = _mm256_sub_pd(_mm256_sub_pd(two, fu), fw);
  const __m256d facet0 = max4(fw, _mm256_sub_pd(one, fu));
  const __m256d facet1 = select4(_mm256_cmp_pd(t, one, _CMP_GT_OQ), _mm256_sub_pd(two, t), t);
  const __m256d facet2 = max4(_mm256_sub_pd(one, fw), fu);
  return select4(_mm256_cmp_pd(facet, _mm256_setzero_pd(), _CMP_EQ_OQ), facet0,
                 select4(_mm256_cmp_pd(facet, one, _CMP_EQ_OQ), facet1, facet2));
}

__attribute__((target("avx2"))) void hexatileRowAvx2(double a, double b, double s, double slant,
                                                     double stretch, const double* x,
                                                     const double* y, double* out, int n)
{
  const __m256d s4 = _mm256_set1_pd(s);
  for (int i = 0; i < n; i += 4) {
    const __m256d w =
        _mm256_mul_pd(_mm256_div_pd(kvnoise::rowGroup4(y, i, n), s4), _mm256_set1_pd(stretch));
    const __m256d u = _mm256_sub_pd(
        _mm256_add_pd(_mm256_div_pd(kvnoise::rowGroup4(x, i, n), s4), _mm256_set1_pd(b)),
        _mm256_mul_pd(_mm256_set1_pd(slant), w));
    if (kvnoise::inLatticeRange(u, w)) {
      kvnoise::storeRowGroup4(out, _mm256_mul_pd(_mm256_set1_pd(a), hexTile4(u, w)), i, n);
    } else {
      alignas(32) double us[4], ws[4];
      _mm256_store_pd(us, u);
      _mm256_store_pd(ws, w);
      for (int k = 0; k < 4 && i + k < n; k++)
        out[i + k] = a * f21_hexTile(us[k], ws[k]);
    }
  }
  _mm256_zeroupper();
}

#endif

#if KV_AVX512_LATTICE

KV_AVX512_BEGIN

using kvnoise::blend;

// triangle1x4 of eight values.
KV_AVX512_INLINE inline __m512d triangle1x8(__m512d z)
{
  const __m512d one = _mm512_set1_pd(1.0), two = _mm512_set1_pd(2.0);
  const __m512d t = _mm512_roundscale_pd(z, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
  const __m512d cell =
      blend(_mm512_cmp_pd_mask(z, _mm512_setzero_pd(), _CMP_GE_OQ), _mm512_sub_pd(t, one), t);
  const __m512d f = _mm512_sub_pd(z, cell);
  const __m512d twice = _mm512_mul_pd(two, f);
  return blend(_mm512_cmp_pd_mask(f, _mm512_set1_pd(0.5), _CMP_LE_OQ), _mm512_sub_pd(two, twice),
               twice);
}

// rippleDepth4 of eight points.
KV_AVX512_INLINE inline __m512d rippleDepth8(const F21precomputed& p, __m512d u, __m512d v)
{
  const __m512d size = _mm512_set1_pd(p.P3);
  const __m512d a = _mm512_mul_pd(size, triangle1x8(u)), b = _mm512_mul_pd(size, triangle1x8(v));
  const __m512d r = _mm512_sqrt_pd(_mm512_add_pd(_mm512_mul_pd(a, a), _mm512_mul_pd(b, b)));
  return _mm512_sub_pd(size, r);
}

// rippleArgument4 of eight depths.
KV_AVX512_INLINE inline __m512d rippleArgument8(const F21precomputed& p, __m512d depth)
{
  const __m512d arg =
      _mm512_add_pd(_mm512_mul_pd(_mm512_set1_pd(p.P1), depth), _mm512_set1_pd(p.P2));
  return _mm512_maskz_mov_pd(_mm512_cmp_pd_mask(depth, _mm512_setzero_pd(), _CMP_GT_OQ), arg);
}

// rippleHeight4 of eight depths and their sines w.
KV_AVX512_INLINE inline __m512d rippleHeight8(__m512d depth, __m512d w)
{
  const __m512d zero = _mm512_setzero_pd();
  const __m512d square =
      _mm512_maskz_mov_pd(_mm512_cmp_pd_mask(w, zero, _CMP_GE_OQ), _mm512_mul_pd(w, w));
  return _mm512_maskz_mov_pd(_mm512_cmp_pd_mask(depth, zero, _CMP_GT_OQ),
                             _mm512_mul_pd(depth, square));
}

// roundedMax4 of eight pairs.
KV_AVX512_INLINE inline __m512d roundedMax8(__m512d h1, __m512d h2)
{
  const __m512d m = _mm512_add_pd(h2, _mm512_set1_pd(0.0625));
  const __m512d e = _mm512_mul_pd(_mm512_set1_pd(4.0), _mm512_sub_pd(m, h1));
  const __m512d rounded =
      _mm512_add_pd(h1, _mm512_mul_pd(_mm512_mul_pd(e, e), _mm512_set1_pd(0.25)));
  const __m512d near = blend(_mm512_cmp_pd_mask(e, _mm512_set1_pd(0.5), _CMP_NLT_UQ), rounded, h2);
  return blend(_mm512_cmp_pd_mask(h1, m, _CMP_GT_OQ), near, h1);
}

// Groups of eight samples taken together, as ripplesRowAvx2 takes its groups.
constexpr int kRippleGroups8 = 2;

KV_AVX512 void ripplesRowAvx512(const F21precomputed& p, const double* x, const double* y,
                                double* out, int n)
{
  const __m512d inverse = _mm512_set1_pd(p.P4);
  for (int i = 0; i < n; i += 8 * kRippleGroups8) {
    const int groups = std::min(kRippleGroups8, (n - i + 7) / 8);
    __m512d depth[kRippleGroups8][2];
    alignas(64) double args[kRippleGroups8][2][8], sines[kRippleGroups8][2][8];
    for (int g = 0; g < groups; g++) {
      const __m512d u = _mm512_mul_pd(inverse, kvnoise::rowGroup8(x, i + 8 * g, n));
      const __m512d v = _mm512_mul_pd(inverse, kvnoise::rowGroup8(y, i + 8 * g, n));
      const __m512d half = _mm512_set1_pd(0.5);
      depth[g][0] = rippleDepth8(p, u, v);
      depth[g][1] = rippleDepth8(p, _mm512_add_pd(u, half), _mm512_add_pd(v, half));
      for (int k = 0; k < 2; k++)
        _mm512_store_pd(args[g][k], rippleArgument8(p, depth[g][k]));
    }
    TableSin_batch(&args[0][0][0], &sines[0][0][0], 16 * groups);
    for (int g = 0; g < groups; g++) {
      const __m512d h1 = rippleHeight8(depth[g][0], _mm512_load_pd(sines[g][0]));
      const __m512d h2 = rippleHeight8(depth[g][1], _mm512_load_pd(sines[g][1]));
      kvnoise::storeRowGroup8(out, roundedMax8(h1, h2), i + 8 * g, n);
    }
  }
  _mm256_zeroupper();
}

// mod3x4 of eight cells.
KV_AVX512_INLINE inline __m512d mod3x8(__m256i cell)
{
  const __m512d c = _mm512_cvtepi32_pd(cell);
  const __m512d q = _mm512_roundscale_pd(
      _mm512_mul_pd(_mm512_add_pd(c, _mm512_set1_pd(0.5)), _mm512_set1_pd(1.0 / 3.0)),
      _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
  return _mm512_sub_pd(c, _mm512_mul_pd(_mm512_set1_pd(3.0), q));
}

// max4 of eight pairs.
KV_AVX512_INLINE inline __m512d max8(__m512d a, __m512d b)
{
  return blend(_mm512_cmp_pd_mask(a, b, _CMP_LT_OQ), a, b);
}

// hexTile4 of eight points inside the lattice range.
KV_AVX512_INLINE inline __m512d hexTile8(__m512d u, __m512d w)
{
  const kvnoise::Cells8 col = kvnoise::split8(u), row = kvnoise::split8(w);
  const __m512d zero = _mm512_setzero_pd(), one = _mm512_set1_pd(1.0), two = _mm512_set1_pd(2.0);
  const __m512d fu = col.frac, fw = row.frac;
  const __m512d d = _mm512_sub_pd(mod3x8(col.index), mod3x8(row.index));
  const __m512d facet =
      _mm512_mask_add_pd(d, _mm512_cmp_pd_mask(d, zero, _CMP_LT_OQ), d, _mm512_set1_pd(3.0));
  const __m512d t = _mm512_sub_pd(_mm512_sub_pd(two, fu), fw);
  const __m512d facet0 = max8(fw, _mm512_sub_pd(one, fu));
  const __m512d facet1 = blend(_mm512_cmp_pd_mask(t, one, _CMP_GT_OQ), t, _mm512_sub_pd(two, t));
  const __m512d facet2 = max8(_mm512_sub_pd(one, fw), fu);
  return blend(_mm512_cmp_pd_mask(facet, zero, _CMP_EQ_OQ),
               blend(_mm512_cmp_pd_mask(facet, one, _CMP_EQ_OQ), facet2, facet1), facet0);
}

KV_AVX512 void hexatileRowAvx512(double a, double b, double s, double slant, double stretch,
                                 const double* x, const double* y, double* out, int n)
{
  const __m512d s8 = _mm512_set1_pd(s);
  for (int i = 0; i < n; i += 8) {
    const __m512d w =
        _mm512_mul_pd(_mm512_div_pd(kvnoise::rowGroup8(y, i, n), s8), _mm512_set1_pd(stretch));
    const __m512d u = _mm512_sub_pd(
        _mm512_add_pd(_mm512_div_pd(kvnoise::rowGroup8(x, i, n), s8), _mm512_set1_pd(b)),
        _mm512_mul_pd(_mm512_set1_pd(slant), w));
    if (kvnoise::insideLattice8(u, w) == 0xFF) {
      kvnoise::storeRowGroup8(out, _mm512_mul_pd(_mm512_set1_pd(a), hexTile8(u, w)), i, n);
    } else {
      alignas(64) double us[8], ws[8];
      _mm512_store_pd(us, u);
      _mm512_store_pd(ws, w);
      for (int k = 0; k < 8 && i + k < n; k++)
        out[i + k] = a * f21_hexTile(us[k], ws[k]);
    }
  }
  _mm256_zeroupper();
}

KV_AVX512_END

#endif

}  // namespace

double f21_rippleAt(const F21precomputed& p, double x, double y)
{
  const double u = p.P4 * x, v = p.P4 * y;
  const double r1 = length(p.P3 * triangle1(u), p.P3 * triangle1(v));
  const double r2 = length(p.P3 * triangle1(u + 0.5), p.P3 * triangle1(v + 0.5));
  return roundedMax(rippleHeight(r1, p), rippleHeight(r2, p));
}

void f21_ripplesRow(const F21precomputed& p, const double* x, const double* y, double* out, int n)
{
#if KV_AVX512_LATTICE
  if (kvnoise::useAvx512Kernels)
    return ripplesRowAvx512(p, x, y, out, n);
#endif
#if KV_AVX2_LATTICE
  if (kvnoise::useAvx2Kernels)
    return ripplesRowAvx2(p, x, y, out, n);
#endif
  for (int i = 0; i < n; i++)
    out[i] = f21_rippleAt(p, x[i], y[i]);
}

double f21_hexTile(double u, double w)
{
  kvnum::LatticeSplit col, row;
  if (!kvnum::lattice_trunc_split(u, col) || !kvnum::lattice_trunc_split(w, row))
    return 0;
  const double fu = col.frac, fw = row.frac;
  switch (kTileFacet[mod3(row.cell)][mod3(col.cell)]) {
    case 0:
      return std::max(fw, 1 - fu);
    case 1: {
      const double t = 2 - fu - fw;
      return t > 1 ? 2 - t : t;
    }
    default:
      return std::max(1 - fw, fu);
  }
}

void f21_hexatileRow(double a, double b, double s, double slant, double stretch, const double* x,
                     const double* y, double* out, int n)
{
#if KV_AVX512_LATTICE
  if (kvnoise::useAvx512Kernels)
    return hexatileRowAvx512(a, b, s, slant, stretch, x, y, out, n);
#endif
#if KV_AVX2_LATTICE
  if (kvnoise::useAvx2Kernels)
    return hexatileRowAvx2(a, b, s, slant, stretch, x, y, out, n);
#endif
  for (int i = 0; i < n; i++) {
    const double w = (y[i] / s) * stretch;
    out[i] = a * f21_hexTile(x[i] / s + b - slant * w, w);
  }
}
