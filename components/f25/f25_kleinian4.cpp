// f25_kleinianJourneys in four lanes of 256-bit registers, for processors
// with AVX2: each lane does the operations of the one-sample journey in its
// order, with blends in place of its branches, until every lane of the
// group has ended.
#include <cstdint>
#include <numbers>

#include "components/f25/f25_kleinian_pvt.h"

#if defined(__x86_64__) && defined(__GNUC__)

#include <immintrin.h>

namespace kvkleinian {

namespace {

// The target attribute lets these helpers use AVX2 instructions even if the file is built for a
// plainer processor. An always_inline helper can only go into a function that allows the same
// instructions, so callers carry the avx2 target too.
#define KV_AVX2_INLINE __attribute__((target("avx2"), always_inline)) inline

KV_AVX2_INLINE __m256d set4(double v)
{
  return _mm256_set1_pd(v);
}

// The lanes where a holds (bit k: lane k).
KV_AVX2_INLINE uint32_t bits4(__m256d a)
{
  return uint32_t(_mm256_movemask_pd(a));
}

// f25_floor: trunc(u) for u >= 0, trunc(u - 1) below (NaN included).
KV_AVX2_INLINE __m256d floor4(__m256d u)
{
  // The unordered compare also holds for NaN, which the scalar condition sends the same way. For
  // example -0.3 becomes -1.3 and then -1, while a whole -2 becomes -3, so a plain floor
  // instruction would not give the same cells.
  const __m256d below = _mm256_cmp_pd(u, _mm256_setzero_pd(), _CMP_NGE_UQ);
  const __m256d lowered = _mm256_blendv_pd(u, _mm256_sub_pd(u, set4(1.0)), below);
  return _mm256_round_pd(lowered, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
}

// The lanes of `bits` as a mask vector.
KV_AVX2_INLINE __m256d maskOf(uint32_t bits)
{
  // The arguments run from the highest lane down, so lane 0 tests bit 1 and lane 3 bit 8. With
  // bits = 5, lanes 0 and 2 become all ones, which serves blends, gathers and bitwise ANDs alike.
  const __m256i lane = _mm256_set_epi64x(8, 4, 2, 1);
  const __m256i set = _mm256_and_si256(_mm256_set1_epi64x(bits), lane);
  return _mm256_castsi256_pd(_mm256_cmpeq_epi64(set, lane));
}

// The circles of cells (p, q) for the lanes of `pending`: gathered from the
// kept ones, made one lane at a time beyond them.
struct Circles4
{
  // Only the lanes asked for in `pending` carry a circle; the others must not be read as one.
  __m256d cx, cy, radius;
};

KV_AVX2_INLINE Circles4 circles4(const F25kleinianRow& row, Lanes<4>& lanes, const double* cells,
                                 __m256d p, __m256d q, uint32_t pending)
{
  const __m256d p2 = _mm256_sub_pd(_mm256_mul_pd(set4(2), p), set4(kLow));
  const __m256d q2 = _mm256_sub_pd(_mm256_mul_pd(set4(2), q), set4(kLow));
  const __m256d zero = _mm256_setzero_pd(), side = set4(kSide);
  const __m256d inRange = _mm256_and_pd(
      _mm256_and_pd(_mm256_cmp_pd(p2, zero, _CMP_GE_OQ), _mm256_cmp_pd(p2, side, _CMP_LT_OQ)),
      _mm256_and_pd(_mm256_cmp_pd(q2, zero, _CMP_GE_OQ), _mm256_cmp_pd(q2, side, _CMP_LT_OQ)));
  // A NaN cell fails the ordered compares and so counts as out of range. Lanes outside this mask
  // are not loaded by the gathers, so a meaningless index there does no harm.
  const __m256d kept = _mm256_and_pd(inRange, maskOf(pending));
  // The kept circles lie row by row as triples of doubles (centre.re, centre.im, radius), so cell
  // (p2, q2) starts at double 3 * (p2 * kSide + q2). p and q are half-integers, which makes p2 and
  // q2 whole.
  const __m128i index =
      _mm256_cvttpd_epi32(_mm256_mul_pd(_mm256_add_pd(_mm256_mul_pd(p2, side), q2), set4(3)));
  Circles4 c{_mm256_mask_i32gather_pd(zero, cells, index, kept, 8),
             _mm256_mask_i32gather_pd(zero, cells + 1, index, kept, 8),
             _mm256_mask_i32gather_pd(zero, cells + 2, index, kept, 8)};
  const uint32_t far = pending & ~bits4(kept);
  if (far != 0) {
    // The gathered values are stored along with p and q, because the reload below replaces all
    // lanes and would otherwise lose the circles already found.
    _mm256_store_pd(lanes.p, p);
    _mm256_store_pd(lanes.q, q);
    _mm256_store_pd(lanes.cx, c.cx);
    _mm256_store_pd(lanes.cy, c.cy);
    _mm256_store_pd(lanes.radius, c.radius);
    farCircles(row, lanes, far);
    c = {_mm256_load_pd(lanes.cx), _mm256_load_pd(lanes.cy), _mm256_load_pd(lanes.radius)};
  }
  return c;
}

// One group of up to four samples (count of them) from x, y to out.
__attribute__((target("avx2"))) void group4(const F25kleinianRow& row, const double* x,
                                            const double* y, F25out* out, int count)
{
  // Copying through zeroed arrays keeps a short last group from reading beyond the end of x and y.
  alignas(32) double xs4[4] = {}, ys4[4] = {};
  for (int k = 0; k < 4 && k < count; ++k) {
    xs4[k] = x[k];
    ys4[k] = y[k];
  }
  // count is what is left of the whole batch and may far exceed 4, so it is tested before the
  // shift. Three samples give binary 111.
  const uint32_t present = count >= 4 ? 15u : (1u << count) - 1;
  const __m256d xs = _mm256_load_pd(xs4), ys = _mm256_load_pd(ys4);
  // "Not greater or equal, or unordered" matches the scalar !(x >= gINFINITY): a NaN x is still
  // journeyed, while marker lanes and padding never become active.
  uint32_t active = present & bits4(_mm256_cmp_pd(xs, set4(gINFINITY), _CMP_NGE_UQ));
  // Scaled into the seed circle, then inverted into its outside.
  const __m256d shrink = set4(row.shrink);
  const __m256d wr = _mm256_mul_pd(xs, shrink), wi = _mm256_mul_pd(ys, shrink);
  // A sample at the origin divides by zero and z turns NaN. It then fails the ordered tests for
  // disks and circles, and so ends as a black point.
  const __m256d t =
      _mm256_div_pd(set4(row.seed2), _mm256_add_pd(_mm256_mul_pd(wr, wr), _mm256_mul_pd(wi, wi)));
  __m256d zr = _mm256_add_pd(set4(row.seed.centre.re), _mm256_mul_pd(wr, t));
  __m256d zi = _mm256_add_pd(set4(row.seed.centre.im), _mm256_mul_pd(wi, t));
  const __m256d zero = _mm256_setzero_pd(), half = set4(0.5), one = set4(1), two = set4(2),
                four = set4(4), a1 = set4(row.k->a1), a2 = set4(row.k->a2);
  Lanes<4> lanes;
  const double* cells = keptCells();
  while (active != 0) {
    _mm256_store_pd(lanes.quotient, _mm256_div_pd(zi, zr));
    _mm256_store_pd(lanes.modulus,
                    _mm256_sqrt_pd(_mm256_add_pd(_mm256_mul_pd(zr, zr), _mm256_mul_pd(zi, zi))));
    // Only the active lanes are asked for. These functions are taken sample by sample because a
    // vector approximation could differ in the last bits.
    transcendentals(lanes, active);
    const __m256d arcTangent = _mm256_load_pd(lanes.arcTangent);
    const __m256d l = _mm256_load_pd(lanes.logarithm);
    // The arc tangent of zi / zr covers only the right half plane, so pi is added where zr < 0.
    // For z = -1 the arc tangent is zero and arg becomes pi.
    const __m256d left = _mm256_cmp_pd(zr, zero, _CMP_LT_OQ);
    const __m256d arg = _mm256_add_pd(arcTangent, _mm256_and_pd(left, set4(std::numbers::pi)));
    const __m256d phi = _mm256_add_pd(arg, set4(std::numbers::pi / 2));
    const __m256d u = _mm256_sub_pd(_mm256_mul_pd(a1, phi), _mm256_mul_pd(a2, l));
    const __m256d v = _mm256_add_pd(_mm256_mul_pd(a1, l), _mm256_mul_pd(a2, phi));
    // (i, j) is the lattice cell, and fu, fv place the point inside it on a scale from -2 to 2.
    // For u = 2.75, i is 2 and fu is 4 * 0.75 - 2 = 1.
    const __m256d i = floor4(u), j = floor4(v);
    const __m256d fu = _mm256_sub_pd(_mm256_mul_pd(four, _mm256_sub_pd(u, i)), two);
    const __m256d fv = _mm256_sub_pd(_mm256_mul_pd(four, _mm256_sub_pd(v, j)), two);
    __m256d tau = _mm256_add_pd(_mm256_div_pd(l, four), half);
    tau = _mm256_blendv_pd(tau, zero, _mm256_cmp_pd(tau, zero, _CMP_LT_OQ));
    tau = _mm256_blendv_pd(tau, one, _mm256_cmp_pd(one, tau, _CMP_LT_OQ));
    uint32_t hit[4];
    uint32_t remaining = active;
    // A lane leaves `remaining` at its first disk, as the scalar loop returns there, so the four
    // hit masks never share a lane.
    for (int d = 0; d < 4; ++d) {
      const __m256d dx = _mm256_sub_pd(fu, set4(kDiskX[d])),
                    dy = _mm256_sub_pd(fv, set4(kDiskY[d]));
      const __m256d d2 = _mm256_add_pd(_mm256_mul_pd(dx, dx), _mm256_mul_pd(dy, dy));
      hit[d] = remaining & bits4(_mm256_cmp_pd(d2, one, _CMP_LT_OQ));
      remaining &= ~hit[d];
    }
    _mm256_store_pd(lanes.zr, zr);
    _mm256_store_pd(lanes.zi, zi);
    // The cell values are needed only for disk ends, so they are stored only if some lane landed
    // in one.
    if (remaining != active) {
      _mm256_store_pd(lanes.fu, fu);
      _mm256_store_pd(lanes.fv, fv);
      _mm256_store_pd(lanes.tau, tau);
      _mm256_store_pd(lanes.i, i);
      _mm256_store_pd(lanes.j, j);
    }
    // The limit is tested after the disks, so a point that reaches a disk with its last allowed
    // inversion still ends in that disk.
    const uint32_t limit = atTheLimit(row, lanes, remaining);
    writeEnds(row, lanes, hit, limit, out);
    uint32_t pending = remaining & ~limit;
    active = pending;
    if (pending == 0)
      break;
    const __m256d ih = _mm256_add_pd(i, half), jh = _mm256_add_pd(j, half);
    const __m256d i2 = floor4(_mm256_add_pd(u, half)), j2 = floor4(_mm256_add_pd(v, half));
    // The order decides which circle wins where several contain the point, so it must match the
    // scalar candidates. For u = 2.75, v = 1.25 the cells are (2.5, 1), (3, 1), (2.5, 1.5) and (3,
    // 1.5).
    const __m256d ps[4] = {ih, i2, ih, i2}, qs[4] = {j2, j2, jh, jh};
    for (int c = 0; c < 4 && pending != 0; ++c) {
      const Circles4 circle = circles4(row, lanes, cells, ps[c], qs[c], pending);
      const __m256d dzr = _mm256_sub_pd(zr, circle.cx), dzi = _mm256_sub_pd(zi, circle.cy);
      const __m256d d2 = _mm256_add_pd(_mm256_mul_pd(dzr, dzr), _mm256_mul_pd(dzi, dzi));
      const __m256d r2 = _mm256_mul_pd(circle.radius, circle.radius);
      const uint32_t inside = pending & bits4(_mm256_cmp_pd(d2, r2, _CMP_LT_OQ));
      // The division runs in all lanes, but only those inside their circle take the result. A
      // point at half the radius gets s = 4 and moves to twice the radius.
      const __m256d s = _mm256_div_pd(r2, d2);
      const __m256d moved = maskOf(inside);
      zr = _mm256_blendv_pd(zr, _mm256_add_pd(circle.cx, _mm256_mul_pd(dzr, s)), moved);
      zi = _mm256_blendv_pd(zi, _mm256_add_pd(circle.cy, _mm256_mul_pd(dzi, s)), moved);
      countInversions(lanes, inside);
      // A moved lane must not meet the remaining candidates in this round; this stands for the
      // scalar break.
      pending &= ~inside;
    }
    // Lanes still pending lie in none of the four circles and end black. Their z has not moved in
    // this round, so the zr and zi stored before the circles still hold.
    if (pending != 0) {
      const uint32_t none[4] = {};
      writeEnds(row, lanes, none, pending, out);
      active &= ~pending;
    }
  }
}

}  // namespace

__attribute__((target("avx2"))) void journeysAvx2(const F25kleinianRow& row, const double* x,
                                                  const double* y, F25out* out, int count)
{
  // The last group may be partial: with count = 6 the second call gets count 2.
  for (int first = 0; first < count; first += 4)
    group4(row, x + first, y + first, out + first, count - first);
  // Clearing the upper register halves spares later SSE code the penalty for mixing it with AVX.
  _mm256_zeroupper();
}

}  // namespace kvkleinian

#endif
