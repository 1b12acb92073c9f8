// f25_kleinianJourneys in eight lanes of 512-bit registers, for processors
// with AVX-512: each lane does the operations of the one-sample journey in
// its order, with masks in place of its branches, until every lane of the
// group has ended.
#include <cstdint>
#include <numbers>

#include "components/f25/f25_kleinian_pvt.h"

#if defined(__x86_64__) && defined(__GNUC__)

#include "noise/avx512_lattice.h"

KV_AVX512_BEGIN

namespace kvkleinian {

namespace {

using Mask = __mmask8;

KV_AVX512_INLINE inline __m512d set8(double v)
{
  return _mm512_set1_pd(v);
}

// f25_floor: trunc(u) for u >= 0, trunc(u - 1) below (NaN included).
KV_AVX512_INLINE inline __m512d floor8(__m512d u)
{
  // The mask picks negative and NaN lanes, and the masked subtraction leaves the others as they
  // were: -2.5 goes to -3.5 and then -3, while 2.9 goes straight to 2.
  const Mask below = _mm512_cmp_pd_mask(u, _mm512_setzero_pd(), _CMP_NGE_UQ);
  const __m512d lowered = _mm512_mask_sub_pd(u, below, u, set8(1.0));
  // Every lane rounded (the zero-masking form: GCC 12 takes the plain one's
  // undefined source for a value used before it is set).
  return _mm512_maskz_roundscale_pd(0xFF, lowered, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
}

// The circles of cells (p, q) for the lanes of `pending`: gathered from the
// kept ones, made one lane at a time beyond them.
struct Circles8
{
  // Lanes that were not pending hold no usable circle, so results made from them must stay masked
  // out.
  __m512d cx, cy, radius;
};

KV_AVX512_INLINE inline Circles8 circles8(const F25kleinianRow& row, Lanes<8>& lanes,
                                          const double* cells, __m512d p, __m512d q, Mask pending)
{
  const __m512d p2 = _mm512_sub_pd(_mm512_mul_pd(set8(2), p), set8(kLow));
  const __m512d q2 = _mm512_sub_pd(_mm512_mul_pd(set8(2), q), set8(kLow));
  const __m512d zero = _mm512_setzero_pd(), side = set8(kSide);
  // Both coordinates must lie in [0, kSide) after the shift by kLow, or the index would leave the
  // table. The compares are false for NaN, which leaves such a lane to the far path.
  const Mask kept = pending & _mm512_cmp_pd_mask(p2, zero, _CMP_GE_OQ) &
                    _mm512_cmp_pd_mask(p2, side, _CMP_LT_OQ) &
                    _mm512_cmp_pd_mask(q2, zero, _CMP_GE_OQ) &
                    _mm512_cmp_pd_mask(q2, side, _CMP_LT_OQ);
  // Eight 32-bit indices fit a 256-bit register. They count doubles, hence the factor 3 for a
  // circle's three values and the gather scale of 8 bytes.
  const __m256i index =
      _mm512_cvttpd_epi32(_mm512_mul_pd(_mm512_add_pd(_mm512_mul_pd(p2, side), q2), set8(3)));
  Circles8 c{_mm512_mask_i32gather_pd(zero, kept, index, cells, 8),
             _mm512_mask_i32gather_pd(zero, kept, index, cells + 1, 8),
             _mm512_mask_i32gather_pd(zero, kept, index, cells + 2, 8)};
  const Mask far = pending & ~kept;
  // Going through memory is slow, so it is done only when a pending lane lies beyond the table.
  // Circles already gathered are stored first so that they survive the reload.
  if (far != 0) {
    _mm512_store_pd(lanes.p, p);
    _mm512_store_pd(lanes.q, q);
    _mm512_store_pd(lanes.cx, c.cx);
    _mm512_store_pd(lanes.cy, c.cy);
    _mm512_store_pd(lanes.radius, c.radius);
    farCircles(row, lanes, far);
    c = {_mm512_load_pd(lanes.cx), _mm512_load_pd(lanes.cy), _mm512_load_pd(lanes.radius)};
  }
  return c;
}

// One group of up to eight samples (count of them) from x, y to out.
KV_AVX512 void group8(const F25kleinianRow& row, const double* x, const double* y, F25out* out,
                      int count)
{
  // The test for 8 or more comes first because count is the rest of the batch, and shifting a
  // 32-bit value by 32 or more is undefined.
  const Mask present = count >= 8 ? Mask(0xFF) : Mask((1u << count) - 1);
  // Masked-out lanes are not read from memory and become zero, so a short last group may end right
  // at the end of the arrays without a copy.
  const __m512d xs = _mm512_maskz_loadu_pd(present, x), ys = _mm512_maskz_loadu_pd(present, y);
  // Lanes holding the marker drop out here. The masks passed on to writeEnds are drawn from
  // `active`, so their out entries stay as they were.
  Mask active = present & _mm512_cmp_pd_mask(xs, set8(gINFINITY), _CMP_NGE_UQ);
  // Scaled into the seed circle, then inverted into its outside.
  const __m512d shrink = set8(row.shrink);
  const __m512d wr = _mm512_mul_pd(xs, shrink), wi = _mm512_mul_pd(ys, shrink);
  // The factor seed2 / |w|^2 turns a distance d from the seed centre into seed2 / d: a point at
  // half the seed radius lands at twice it.
  const __m512d t =
      _mm512_div_pd(set8(row.seed2), _mm512_add_pd(_mm512_mul_pd(wr, wr), _mm512_mul_pd(wi, wi)));
  __m512d zr = _mm512_add_pd(set8(row.seed.centre.re), _mm512_mul_pd(wr, t));
  __m512d zi = _mm512_add_pd(set8(row.seed.centre.im), _mm512_mul_pd(wi, t));
  const __m512d zero = _mm512_setzero_pd(), half = set8(0.5), one = set8(1), two = set8(2),
                four = set8(4), a1 = set8(row.k->a1), a2 = set8(row.k->a2);
  Lanes<8> lanes;
  const double* cells = keptCells();
  while (active != 0) {
    // The root is taken before the logarithm, as in the scalar journey; half the logarithm of the
    // squared modulus could round differently.
    _mm512_store_pd(lanes.quotient, _mm512_div_pd(zi, zr));
    _mm512_store_pd(lanes.modulus,
                    _mm512_sqrt_pd(_mm512_add_pd(_mm512_mul_pd(zr, zr), _mm512_mul_pd(zi, zi))));
    transcendentals(lanes, active);
    const __m512d arcTangent = _mm512_load_pd(lanes.arcTangent);
    const __m512d l = _mm512_load_pd(lanes.logarithm);
    // Lanes with zr < 0 get pi added and the others get zero. With zr = 0 the quotient is infinite
    // and its arc tangent is already plus or minus pi / 2.
    const Mask left = _mm512_cmp_pd_mask(zr, zero, _CMP_LT_OQ);
    const __m512d arg =
        _mm512_add_pd(arcTangent, _mm512_maskz_mov_pd(left, set8(std::numbers::pi)));
    const __m512d phi = _mm512_add_pd(arg, set8(std::numbers::pi / 2));
    // u and v turn and scale the pair (angle, logarithm of the modulus), which makes the spiral
    // lattice a square grid with whole-numbered cells.
    const __m512d u = _mm512_sub_pd(_mm512_mul_pd(a1, phi), _mm512_mul_pd(a2, l));
    const __m512d v = _mm512_add_pd(_mm512_mul_pd(a1, l), _mm512_mul_pd(a2, phi));
    const __m512d i = floor8(u), j = floor8(v);
    const __m512d fu = _mm512_sub_pd(_mm512_mul_pd(four, _mm512_sub_pd(u, i)), two);
    const __m512d fv = _mm512_sub_pd(_mm512_mul_pd(four, _mm512_sub_pd(v, j)), two);
    // The clamp keeps tau in 0..1: l = 1 gives 0.75, and l = 3 gives 1.25, cut to 1. A NaN fails
    // both compares and passes through, as with std::clamp.
    __m512d tau = _mm512_add_pd(_mm512_div_pd(l, four), half);
    tau = _mm512_mask_mov_pd(tau, _mm512_cmp_pd_mask(tau, zero, _CMP_LT_OQ), zero);
    tau = _mm512_mask_mov_pd(tau, _mm512_cmp_pd_mask(one, tau, _CMP_LT_OQ), one);
    uint32_t hit[4];
    Mask remaining = active;
    for (int d = 0; d < 4; ++d) {
      const __m512d dx = _mm512_sub_pd(fu, set8(kDiskX[d])),
                    dy = _mm512_sub_pd(fv, set8(kDiskY[d]));
      const __m512d d2 = _mm512_add_pd(_mm512_mul_pd(dx, dx), _mm512_mul_pd(dy, dy));
      const Mask inside = remaining & _mm512_cmp_pd_mask(d2, one, _CMP_LT_OQ);
      hit[d] = inside;
      // The complement of an eight-bit mask is computed as an int with its high bits set, so it is
      // cast back to eight bits.
      remaining &= Mask(~inside);
    }
    // z is stored in each round, hit or not, because a black end takes its values from z.
    _mm512_store_pd(lanes.zr, zr);
    _mm512_store_pd(lanes.zi, zi);
    if (remaining != active) {
      _mm512_store_pd(lanes.fu, fu);
      _mm512_store_pd(lanes.fv, fv);
      _mm512_store_pd(lanes.tau, tau);
      _mm512_store_pd(lanes.i, i);
      _mm512_store_pd(lanes.j, j);
    }
    const uint32_t limit = atTheLimit(row, lanes, remaining);
    // Disk ends and limit ends are written together, before z moves on, while the stored lanes
    // still describe this round.
    writeEnds(row, lanes, hit, limit, out);
    // Lanes that have ended leave `active` here, so later rounds cannot write their output a
    // second time.
    Mask pending = remaining & Mask(~limit);
    active = pending;
    if (pending == 0)
      break;
    const __m512d ih = _mm512_add_pd(i, half), jh = _mm512_add_pd(j, half);
    const __m512d i2 = floor8(_mm512_add_pd(u, half)), j2 = floor8(_mm512_add_pd(v, half));
    // The pairs run through (i + 0.5, j2), (i2, j2), (i + 0.5, j + 0.5) and (i2, j + 0.5). The
    // first circle that contains the point is used, so reordering them would change the picture.
    const __m512d ps[4] = {ih, i2, ih, i2}, qs[4] = {j2, j2, jh, jh};
    for (int c = 0; c < 4 && pending != 0; ++c) {
      const Circles8 circle = circles8(row, lanes, cells, ps[c], qs[c], pending);
      const __m512d dzr = _mm512_sub_pd(zr, circle.cx), dzi = _mm512_sub_pd(zi, circle.cy);
      const __m512d d2 = _mm512_add_pd(_mm512_mul_pd(dzr, dzr), _mm512_mul_pd(dzi, dzi));
      const __m512d r2 = _mm512_mul_pd(circle.radius, circle.radius);
      // The compare is strict, so a point exactly on the rim is not inverted; inversion would
      // leave it in place and only use up a count.
      const Mask inside = pending & _mm512_cmp_pd_mask(d2, r2, _CMP_LT_OQ);
      const __m512d s = _mm512_div_pd(r2, d2);
      // The masked add keeps the old z in lanes outside the circle, including those an earlier
      // candidate has already moved.
      zr = _mm512_mask_add_pd(zr, inside, circle.cx, _mm512_mul_pd(dzr, s));
      zi = _mm512_mask_add_pd(zi, inside, circle.cy, _mm512_mul_pd(dzi, s));
      // Each lane keeps its own count, since lanes of one group may be inverted different numbers
      // of times.
      countInversions(lanes, inside);
      pending &= Mask(~inside);
    }
    // No circle took these lanes, so another round would repeat the same tests without end. They
    // are written as black ends and removed from `active`.
    if (pending != 0) {
      const uint32_t none[4] = {};
      writeEnds(row, lanes, none, pending, out);
      active &= Mask(~pending);
    }
  }
}

}  // namespace

KV_AVX512 void journeysAvx512(const F25kleinianRow& row, const double* x, const double* y,
                              F25out* out, int count)
{
  // Groups are independent and write only their own stretch of out. With count = 11 the second
  // call handles three samples.
  for (int first = 0; first < count; first += 8)
    group8(row, x + first, y + first, out + first, count - first);
  // This clears all but the low 128 bits of registers 0 to 15, the upper 512-bit halves included,
  // before SSE code may run again.
  _mm256_zeroupper();
}

}  // namespace kvkleinian

KV_AVX512_END

#endif
