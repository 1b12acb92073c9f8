// Row forms of the cell searches: Jitter_Cones_batch (spots.h),
// Jitter_Circle_batch and Jitter_Cristal_batch (cellular.h). On processors
// with AVX2 the samples go four at a time through 256-bit registers, one lane
// per sample: each lane splits its sample into cells, reads the same table
// rows and performs the one-sample code's sums and products in the same
// order, each rounded once (the path is compiled for AVX2 alone, not FMA, and
// the build forbids contraction), so the results are the one-sample
// functions' bits. A group of four with any coordinate outside the lattice
// range goes through the one-sample functions.
#include <cmath>

#include "noise/avx2_lattice.h"
#include "noise/cell_search.h"
#include "noise/cellular.h"
#include "noise/lattice.h"
#include "noise/spots.h"

namespace {

#if KV_AVX2_LATTICE

using kvnoise::Indices4;

// perm[v & 1023] of four values v, as 32-bit integers.
__attribute__((target("avx2"))) inline __m128i permAt4(const int32_t* perm, __m128i v)
{
  const Indices4 e = kvnoise::indicesOf(_mm_and_si128(v, _mm_set1_epi32(1023)));
  return _mm_set_epi32(perm[e.v[3]], perm[e.v[2]], perm[e.v[1]], perm[e.v[0]]);
}

// columnKey(perm, c, r) of four cells, unmasked: r + perm[c & 1023] + (c >> 9)
// in 32-bit arithmetic that wraps.
__attribute__((target("avx2"))) inline __m128i columnKey4(const int32_t* perm, __m128i c, __m128i r)
{
  return _mm_add_epi32(_mm_add_epi32(r, permAt4(perm, c)), _mm_srai_epi32(c, 9));
}

// Where the nine points of four samples lie: point (n, k) of a lane at
// (columns[n] + jitter v.x, rows[k] + jitter v.y), v the rndVec3D row
// firstRow[n] + k, seen from (sx, sy).
struct Grid4
{
  __m256d sx, sy;
  __m256d columns[3], rows[3];
  alignas(16) uint32_t firstRow[3][4];
};

// The two ways the searches place their points.
enum class Placement
{
  cellCorners,  // at the cell index, seen from (x - 0.5, y - 0.5): cones
  cellCentres   // at the cell index + 0.5, seen from (x, y): Voronoi, circles
};

template <Placement place>
__attribute__((target("avx2"))) inline Grid4 grid4(const int32_t* perm, __m256d x, __m256d y)
{
  Grid4 g;
  const __m128i i = kvnoise::split4(x).index, j = kvnoise::split4(y).index;
  const __m128i rowBelow = _mm_sub_epi32(j, _mm_set1_epi32(1));
  const __m256d half = _mm256_set1_pd(0.5);
  g.sx = place == Placement::cellCorners ? _mm256_sub_pd(x, half) : x;
  g.sy = place == Placement::cellCorners ? _mm256_sub_pd(y, half) : y;
  for (int d = -1; d <= 1; d++) {
    // Neighbour indices wrap like 32-bit hardware arithmetic.
    const __m128i c = _mm_add_epi32(i, _mm_set1_epi32(d));
    if (place == Placement::cellCorners) {
      g.columns[d + 1] = _mm256_cvtepi32_pd(c);
      g.rows[d + 1] = _mm256_cvtepi32_pd(_mm_add_epi32(j, _mm_set1_epi32(d)));
    } else {
      const __m256d offset = _mm256_set1_pd(d);
      g.columns[d + 1] = _mm256_add_pd(_mm256_add_pd(_mm256_cvtepi32_pd(i), offset), half);
      g.rows[d + 1] = _mm256_add_pd(_mm256_add_pd(_mm256_cvtepi32_pd(j), offset), half);
    }
    // columnKey(perm, c, j - 1) & 1023: the column's first row.
    _mm_store_si128(reinterpret_cast<__m128i*>(g.firstRow[d + 1]),
                    _mm_and_si128(columnKey4(perm, c, rowBelow), _mm_set1_epi32(1023)));
  }
  return g;
}

// Point (n, k) of the four lanes: sample - point and the random vectors.
struct Point4
{
  __m256d dx, dy;
  const double* v[4];
};

__attribute__((target("avx2"))) inline Point4 point4(const KVtables* t, const Grid4& g, int n,
                                                     int k, __m256d jitter)
{
  Point4 p;
  for (int lane = 0; lane < 4; lane++)
    p.v[lane] = t->rndVec3D[g.firstRow[n][lane] + uint32_t(k)];
  // (x0, y0, x2, y2) and (x1, y1, x3, y3) unpack to the x and the y of lanes 0..3.
  const __m256d xy02 =
      _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(p.v[0])), _mm_loadu_pd(p.v[2]), 1);
  const __m256d xy13 =
      _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(p.v[1])), _mm_loadu_pd(p.v[3]), 1);
  const __m256d vx = _mm256_unpacklo_pd(xy02, xy13), vy = _mm256_unpackhi_pd(xy02, xy13);
  p.dx = _mm256_sub_pd(g.sx, _mm256_add_pd(g.columns[n], _mm256_mul_pd(jitter, vx)));
  p.dy = _mm256_sub_pd(g.sy, _mm256_add_pd(g.rows[k], _mm256_mul_pd(jitter, vy)));
  return p;
}

__attribute__((target("avx2"))) inline __m256d squaredDistance4(const Point4& p)
{
  return _mm256_add_pd(_mm256_mul_pd(p.dx, p.dx), _mm256_mul_pd(p.dy, p.dy));
}

// Jitter_Cones of four samples. Heights out of reach count as -infinity. A
// height within reach is finite and never -0 (it is 1 - s - a, rounded), so
// equal heights are equal bits, and the highest is the one the one-sample
// loop keeps.
__attribute__((target("avx2"))) inline __m256d cones4(const KVtables* t, __m256d x, __m256d y,
                                                      __m256d start, double size, double reach)
{
  const Grid4 g = grid4<Placement::cellCorners>(t->perm, x, y);
  const __m256d reach4 = _mm256_set1_pd(reach), size4 = _mm256_set1_pd(size);
  const __m256d none = _mm256_set1_pd(-HUGE_VAL), signBit = _mm256_set1_pd(-0.0);
  const __m256d jitter = _mm256_set1_pd(kvnoise::kSpotJitter);
  __m256d best = none;
  // The points column by column, rows ascending (lambdas would not be
  // compiled for AVX2).
#pragma GCC unroll 9
  for (int point = 0; point < 9; point++) {
    const Point4 p = point4(t, g, point / 3, point % 3, jitter);
    const __m256d q = squaredDistance4(p);
    const __m256d within = _mm256_cmp_pd(q, reach4, _CMP_LT_OQ);
    // Most points lie out of reach: their square roots are not taken.
    if (_mm256_movemask_pd(within) == 0)
      continue;
    const __m256d z = _mm256_set_pd(p.v[3][2], p.v[2][2], p.v[1][2], p.v[0][2]);
    const __m256d height =
        _mm256_sub_pd(_mm256_sub_pd(_mm256_set1_pd(1.0), _mm256_mul_pd(_mm256_sqrt_pd(q), size4)),
                      _mm256_mul_pd(_mm256_set1_pd(0.6666), _mm256_andnot_pd(signBit, z)));
    best = _mm256_max_pd(best, _mm256_blendv_pd(none, height, within));
  }
  return _mm256_blendv_pd(start, best, _mm256_cmp_pd(best, start, _CMP_GT_OQ));
}

// Jitter_Circle of four samples: the square root of the smallest squared
// distance below 1, taken in the one-sample order.
__attribute__((target("avx2"))) inline __m256d circle4(const KVtables* t, __m256d x, __m256d y)
{
  const Grid4 g = grid4<Placement::cellCentres>(t->perm, x, y);
  const __m256d jitter = _mm256_set1_pd(kvnoise::kVoronJitter);
  __m256d smallest = _mm256_set1_pd(1.0);
#pragma GCC unroll 9
  for (int point = 0; point < 9; point++)
    smallest =
        _mm256_min_pd(squaredDistance4(point4(t, g, point / 3, point % 3, jitter)), smallest);
  return _mm256_sqrt_pd(smallest);
}

// The low 32 bits of each 64-bit lane of a mask: the mask of the same four
// lanes over 32-bit integers.
__attribute__((target("avx2"))) inline __m128i narrowMask(__m256d mask)
{
  const __m256i low = _mm256_permutevar8x32_epi32(_mm256_castpd_si256(mask),
                                                  _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6));
  return _mm256_castsi256_si128(low);
}

// Jitter_Cristal of four samples: the hash of the nearest of the four
// hash-bit points (the earlier one on a tie), looked up once more, scaled,
// and sharpened as the one-sample form does.
__attribute__((target("avx2"))) inline __m256d cristal4(const KVtables* t, __m256d x, __m256d y,
                                                        double scale, double sharpen)
{
  const __m128i i = kvnoise::split4(x).index, j = kvnoise::split4(y).index;
  const __m256d step = _mm256_set1_pd(kvnoise::kCristalStep), half = _mm256_set1_pd(0.5);
  __m256d qmin = _mm256_setzero_pd();
  __m128i winner = _mm_setzero_si128();
  for (int n = 0; n < 4; n++) {
    const int dc = kvnoise::kCristalOrder[n][0], dr = kvnoise::kCristalOrder[n][1];
    // p = H2(i + dc, j + dr), the indices wrapping like 32-bit arithmetic.
    const __m128i c = _mm_add_epi32(i, _mm_set1_epi32(dc)),
                  r = _mm_add_epi32(j, _mm_set1_epi32(dr));
    const __m128i p = permAt4(t->perm, columnKey4(t->perm, c, r));
    const __m256d px = _mm256_add_pd(
        _mm256_add_pd(_mm256_add_pd(_mm256_cvtepi32_pd(i), _mm256_set1_pd(dc)), half),
        _mm256_mul_pd(step, _mm256_cvtepi32_pd(_mm_and_si128(p, _mm_set1_epi32(255)))));
    const __m256d py =
        _mm256_add_pd(_mm256_add_pd(_mm256_add_pd(_mm256_cvtepi32_pd(j), _mm256_set1_pd(dr)), half),
                      _mm256_mul_pd(step, _mm256_cvtepi32_pd(_mm_srai_epi32(p, 2))));
    const __m256d dx = _mm256_sub_pd(x, px), dy = _mm256_sub_pd(y, py);
    const __m256d q = _mm256_add_pd(_mm256_mul_pd(dx, dx), _mm256_mul_pd(dy, dy));
    const __m256d nearer =
        n == 0 ? _mm256_castsi256_pd(_mm256_set1_epi64x(-1)) : _mm256_cmp_pd(q, qmin, _CMP_LT_OQ);
    qmin = _mm256_blendv_pd(qmin, q, nearer);
    winner = _mm_blendv_epi8(winner, p, narrowMask(nearer));
  }
  const __m256d r =
      _mm256_mul_pd(_mm256_cvtepi32_pd(permAt4(t->perm, winner)), _mm256_set1_pd(scale));
  if (sharpen == 0.0)
    return r;
  const __m256d gap = _mm256_sub_pd(half, qmin);
  const __m256d edge = _mm256_and_pd(gap, _mm256_cmp_pd(gap, _mm256_setzero_pd(), _CMP_GT_OQ));
  return _mm256_add_pd(
      r, _mm256_mul_pd(_mm256_sub_pd(_mm256_mul_pd(edge, r), r), _mm256_set1_pd(sharpen)));
}

// The row driver: four samples at a time where all four lie in the lattice
// range, one at a time elsewhere. out holds each sample's start (the cones'
// starting height; the other searches ignore it) and receives its result.
template <class Search>
__attribute__((target("avx2"))) void searchRowAvx2(const Search& search, const double* x,
                                                   const double* y, double* out, int n)
{
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m256d x4 = _mm256_loadu_pd(x + i), y4 = _mm256_loadu_pd(y + i);
    if (kvnoise::inLatticeRange(x4, y4))
      _mm256_storeu_pd(out + i, search.four(x4, y4, _mm256_loadu_pd(out + i)));
    else
      search.plain(x + i, y + i, out + i, 4);
  }
  // The SSE code after this runs at full speed only with the upper halves of
  // the vector registers cleared.
  _mm256_zeroupper();
  search.plain(x + i, y + i, out + i, n - i);
}

#endif

template <class Search>
void searchRow(const Search& search, const double* x, const double* y, double* out, int n)
{
#if KV_AVX2_LATTICE
  if (kvnoise::useAvx2Kernels)
    return searchRowAvx2(search, x, y, out, n);
#endif
  search.plain(x, y, out, n);
}

// The three searches: one sample at a time with the one-sample functions,
// and four at a time.
struct Cones
{
  const KVtables* t;
  double size;
  double reach;  // inverseReach(size^2)

  void plain(const double* x, const double* y, double* h, int n) const
  {
    for (int i = 0; i < n; i++)
      Jitter_Cones(t, x[i], y[i], &h[i], size);
  }
#if KV_AVX2_LATTICE
  __attribute__((target("avx2"))) __m256d four(__m256d x, __m256d y, __m256d start) const
  {
    return cones4(t, x, y, start, size, reach);
  }
#endif
};

struct Circles
{
  const KVtables* t;

  void plain(const double* x, const double* y, double* out, int n) const
  {
    for (int i = 0; i < n; i++)
      out[i] = Jitter_Circle(t, x[i], y[i]);
  }
#if KV_AVX2_LATTICE
  __attribute__((target("avx2"))) __m256d four(__m256d x, __m256d y, __m256d) const
  {
    return circle4(t, x, y);
  }
#endif
};

struct Crystals
{
  const KVtables* t;
  double scale, sharpen;

  void plain(const double* x, const double* y, double* out, int n) const
  {
    for (int i = 0; i < n; i++)
      out[i] = Jitter_Cristal(t, x[i], y[i], scale, sharpen);
  }
#if KV_AVX2_LATTICE
  __attribute__((target("avx2"))) __m256d four(__m256d x, __m256d y, __m256d) const
  {
    return cristal4(t, x, y, scale, sharpen);
  }
#endif
};

}  // namespace

void Jitter_Cones_batch(const KVtables* t, const double* x, const double* y, double* h, double size,
                        int n)
{
  searchRow(Cones{t, size, kvnoise::inverseReach(size * size)}, x, y, h, n);
}

void Jitter_Circle_batch(const KVtables* t, const double* x, const double* y, double* out, int n)
{
  searchRow(Circles{t}, x, y, out, n);
}

void Jitter_Cristal_batch(const KVtables* t, const double* x, const double* y, double* out,
                          double scale, double sharpen, int n)
{
  searchRow(Crystals{t, scale, sharpen}, x, y, out, n);
}
