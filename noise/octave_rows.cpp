// Rows of the lattice noises and of their octaves, for the batch forms of the
// noises and drivers. The AVX-512 and AVX2 paths keep the bits of the
// one-sample kernel: every lane performs the kernel's operations (the same
// sums, products and conversions in the same order, each rounded once; the
// build forbids fused multiply-adds and the paths use none), and the table
// reads are of the same entries. A group of eight (or four) with any
// coordinate outside the lattice range goes through the one-sample kernel
// for that octave; a row's last samples fill a group with the last one
// repeated.
#include "noise/octave_rows.h"

#include <cmath>

#include "noise/avx2_noises.h"
#include "noise/avx512_noises.h"
#include "noise/lattice_kernels.h"
#include "noise/noises.h"

namespace kvnoise {

namespace {

// The one-sample kernels of the bases that have rows, as function objects so
// that the plain loops inline them.
struct Random2D
{
  double operator()(const KVtables* t, double x, double y) const { return random2D(t, x, y); }
};
struct Perlin2D
{
  double operator()(const KVtables* t, double x, double y) const { return perlin2D(t, x, y); }
};
struct SRidged
{
  double operator()(const KVtables* t, double x, double y) const { return fSRidgednoise(t, x, y); }
};
struct UnitPerlin2D
{
  double operator()(const KVtables* t, double x, double y) const
  {
    return fUnitPerlinNoise2D(t, x, y);
  }
};
// The 3D noise on the plane x = 0, at (0, y, z).
struct UnitPerlin3DSide
{
  double operator()(const KVtables* t, double y, double z) const
  {
    return fUnitPerlinNoise3D(t, 0, y, z);
  }
};

// The lane forms of the bases: four lanes (defined where the build has AVX2
// lanes) and eight (where it has AVX-512 lanes).
struct Random2DLanes;
struct Perlin2DLanes;
struct SRidgedLanes;
struct UnitPerlin2DLanes;
struct UnitPerlin3DSideLanes;
struct Random2DLanes8;
struct Perlin2DLanes8;
struct SRidgedLanes8;
struct UnitPerlin2DLanes8;
struct UnitPerlin3DSideLanes8;

// A basis's one-sample kernel and its lane forms.
template <class OneKernel, class FourLanes, class EightLanes>
struct Forms
{
  using One = OneKernel;
  using Lanes4 = FourLanes;
  using Lanes8 = EightLanes;
};
using Random2DForms = Forms<Random2D, Random2DLanes, Random2DLanes8>;
using Perlin2DForms = Forms<Perlin2D, Perlin2DLanes, Perlin2DLanes8>;
using SRidgedForms = Forms<SRidged, SRidgedLanes, SRidgedLanes8>;
using UnitPerlin2DForms = Forms<UnitPerlin2D, UnitPerlin2DLanes, UnitPerlin2DLanes8>;
using UnitPerlin3DSideForms =
    Forms<UnitPerlin3DSide, UnitPerlin3DSideLanes, UnitPerlin3DSideLanes8>;

template <class Basis>
void rowPlain(const KVtables* t, const double* x, const double* y, double* out, int n)
{
  for (int i = 0; i < n; i++)
    out[i] = Basis{}(t, x[i], y[i]);
}

template <class Basis>
void addOctavesPlain(const KVtables* t, const double* x, const double* y, double* out, int n,
                     const OctaveStep* octaves, int count)
{
  for (int k = 0; k < count; k++) {
    const OctaveStep& o = octaves[k];
    for (int i = 0; i < n; i++)
      out[i] += o.amp * Basis{}(t, (x[i] + o.phase) * o.freq, y[i] * o.freq);
  }
}

#if KV_AVX2_LATTICE

// The lane forms of the bases: `inside` for four points inside the lattice
// range, `one` the one-sample kernel for the others.
struct Random2DLanes
{
  using One = Random2D;
  __attribute__((target("avx2"), always_inline)) static __m256d inside(const KVtables* t, __m256d u,
                                                                       __m256d v)
  {
    return random2D4(t, u, v);
  }
};
struct Perlin2DLanes
{
  using One = Perlin2D;
  __attribute__((target("avx2"), always_inline)) static __m256d inside(const KVtables* t, __m256d u,
                                                                       __m256d v)
  {
    return perlin2D4(t, u, v);
  }
};

struct SRidgedLanes
{
  using One = SRidged;
  __attribute__((target("avx2"), always_inline)) static __m256d inside(const KVtables* t, __m256d u,
                                                                       __m256d v)
  {
    return sRidged4(t, u, v);
  }
};
struct UnitPerlin2DLanes
{
  using One = UnitPerlin2D;
  __attribute__((target("avx2"), always_inline)) static __m256d inside(const KVtables* t, __m256d u,
                                                                       __m256d v)
  {
    return planeNoise4<true>(t, u, v);
  }
};
struct UnitPerlin3DSideLanes
{
  using One = UnitPerlin3DSide;
  __attribute__((target("avx2"), always_inline)) static __m256d inside(const KVtables* t, __m256d u,
                                                                       __m256d v)
  {
    return unitPerlin3D4(t, _mm256_setzero_pd(), u, v);
  }
};

// The basis at four points, any of them possibly outside the lattice range
// (where the kernels give 0): such a group goes sample by sample.
template <class Lanes>
__attribute__((target("avx2"))) inline __m256d checked4(const KVtables* t, __m256d u, __m256d v)
{
  if (inLatticeRange(u, v))
    return Lanes::inside(t, u, v);
  return eachLane4([t](double x, double y) { return typename Lanes::One{}(t, x, y); }, u, v);
}

// The largest |phase| and |freq| of a block of octaves (infinity when one is
// NaN). A sample with fl(fl(|x| + phase) freq) and fl(|y| freq) below 2^31
// has every octave's coordinates inside the lattice range: each rounded step
// is monotonic, so no octave's |(x + phase) freq| or |y freq| can exceed them.
struct OctaveReach
{
  double phase = 0.0, freq = 0.0;
};

OctaveReach reachOf(const OctaveStep* octaves, int count)
{
  OctaveReach r;
  for (int k = 0; k < count; k++) {
    const double p = std::fabs(octaves[k].phase), f = std::fabs(octaves[k].freq);
    r.phase = p > r.phase ? p : (p == p ? r.phase : HUGE_VAL);
    r.freq = f > r.freq ? f : (f == f ? r.freq : HUGE_VAL);
  }
  return r;
}

__attribute__((target("avx2"))) inline bool withinReach(__m256d x, __m256d y, OctaveReach r)
{
  const __m256d magnitude = _mm256_set1_pd(-0.0), limit = _mm256_set1_pd(2147483648.0);
  const __m256d f = _mm256_set1_pd(r.freq);
  const __m256d u =
      _mm256_mul_pd(_mm256_add_pd(_mm256_andnot_pd(magnitude, x), _mm256_set1_pd(r.phase)), f);
  const __m256d v = _mm256_mul_pd(_mm256_andnot_pd(magnitude, y), f);
  const __m256d inside =
      _mm256_and_pd(_mm256_cmp_pd(u, limit, _CMP_LT_OQ), _mm256_cmp_pd(v, limit, _CMP_LT_OQ));
  return _mm256_movemask_pd(inside) == 15;
}

template <class Lanes>
__attribute__((target("avx2"))) void addOctavesAvx2(const KVtables* t, const double* x,
                                                    const double* y, double* out, int n,
                                                    const OctaveStep* octaves, int count)
{
  const OctaveReach reach = reachOf(octaves, count);
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m256d x4 = _mm256_loadu_pd(x + i), y4 = _mm256_loadu_pd(y + i);
    // Most groups lie well inside the range for all the octaves: they skip
    // the per-octave check.
    const bool inside = withinReach(x4, y4, reach);
    __m256d sum = _mm256_loadu_pd(out + i);
    for (int k = 0; k < count; k++) {
      const OctaveStep& o = octaves[k];
      const __m256d f = _mm256_set1_pd(o.freq);
      const __m256d u = _mm256_mul_pd(_mm256_add_pd(x4, _mm256_set1_pd(o.phase)), f);
      const __m256d v = _mm256_mul_pd(y4, f);
      const __m256d value = inside ? Lanes::inside(t, u, v) : checked4<Lanes>(t, u, v);
      sum = _mm256_add_pd(sum, _mm256_mul_pd(_mm256_set1_pd(o.amp), value));
    }
    _mm256_storeu_pd(out + i, sum);
  }
  // The SSE code after this runs at full speed only with the upper halves of
  // the vector registers cleared.
  _mm256_zeroupper();
  addOctavesPlain<typename Lanes::One>(t, x + i, y + i, out + i, n - i, octaves, count);
}

template <class Lanes>
__attribute__((target("avx2"))) void rowAvx2(const KVtables* t, const double* x, const double* y,
                                             double* out, int n)
{
  int i = 0;
  for (; i + 4 <= n; i += 4)
    _mm256_storeu_pd(out + i, checked4<Lanes>(t, _mm256_loadu_pd(x + i), _mm256_loadu_pd(y + i)));
  if (i < n)
    storeRowGroup4(out, checked4<Lanes>(t, rowGroup4(x, i, n), rowGroup4(y, i, n)), i, n);
  _mm256_zeroupper();
}

// The scalar multifractal over four samples: for each octave, the basis v at
// ((x + phase) freq, y freq), weighted = v + mix (weight v - v), sum += amp
// weighted, weight = weighted weightScale; every lane a sample.
template <class Lanes>
__attribute__((target("avx2"))) __m256d multifractal4(const KVtables* t, __m256d x, __m256d y,
                                                      const OctaveStep* octaves, int count,
                                                      double mix, double weightScale, bool inside)
{
  const __m256d m = _mm256_set1_pd(mix), scale = _mm256_set1_pd(weightScale);
  __m256d sum = _mm256_setzero_pd(), weight = _mm256_set1_pd(1.0);
  for (int k = 0; k < count; k++) {
    const OctaveStep& o = octaves[k];
    const __m256d f = _mm256_set1_pd(o.freq);
    const __m256d u = _mm256_mul_pd(_mm256_add_pd(x, _mm256_set1_pd(o.phase)), f);
    const __m256d v = _mm256_mul_pd(y, f);
    const __m256d value = inside ? Lanes::inside(t, u, v) : checked4<Lanes>(t, u, v);
    const __m256d weighted =
        _mm256_add_pd(value, _mm256_mul_pd(m, _mm256_sub_pd(_mm256_mul_pd(weight, value), value)));
    sum = _mm256_add_pd(sum, _mm256_mul_pd(_mm256_set1_pd(o.amp), weighted));
    weight = _mm256_mul_pd(weighted, scale);
  }
  return sum;
}

template <class Lanes>
__attribute__((target("avx2"))) void multifractalRowAvx2(const KVtables* t, const double* x,
                                                         const double* y, double* out, int n,
                                                         const OctaveStep* octaves, int count,
                                                         double mix, double weightScale)
{
  const OctaveReach reach = reachOf(octaves, count);
  for (int i = 0; i < n; i += 4) {
    const __m256d x4 = rowGroup4(x, i, n), y4 = rowGroup4(y, i, n);
    storeRowGroup4(out,
                   multifractal4<Lanes>(t, x4, y4, octaves, count, mix, weightScale,
                                        withinReach(x4, y4, reach)),
                   i, n);
  }
  _mm256_zeroupper();
}

// The sum over octaves of one sample, four octaves at a time in the lanes:
// sum + amp[k] * basis((x + phase[k]) freq[k], y freq[k]) for k in order,
// each product rounded in its lane and added to the sum one by one.
template <class Lanes>
__attribute__((target("avx2"))) double sumOctavesAvx2(const KVtables* t, double x, double y,
                                                      double sum, const OctaveStep* octaves,
                                                      int count)
{
  alignas(32) double terms[4];
  for (int k = 0; k < count; k += 4) {
    const int lanes = count - k < 4 ? count - k : 4;
    // Unused lanes repeat the last octave; their terms are not added. The
    // steps go into the registers directly: a vector read of values just
    // written one by one would wait for the writes.
    const OctaveStep* o[4];
    for (int l = 0; l < 4; l++)
      o[l] = &octaves[k + (l < lanes ? l : lanes - 1)];
    const __m256d f = _mm256_set_pd(o[3]->freq, o[2]->freq, o[1]->freq, o[0]->freq);
    const __m256d p = _mm256_set_pd(o[3]->phase, o[2]->phase, o[1]->phase, o[0]->phase);
    const __m256d a = _mm256_set_pd(o[3]->amp, o[2]->amp, o[1]->amp, o[0]->amp);
    const __m256d u = _mm256_mul_pd(_mm256_add_pd(_mm256_set1_pd(x), p), f);
    const __m256d v = _mm256_mul_pd(_mm256_set1_pd(y), f);
    _mm256_store_pd(terms, _mm256_mul_pd(a, checked4<Lanes>(t, u, v)));
    for (int l = 0; l < lanes; l++)
      sum += terms[l];
  }
  _mm256_zeroupper();
  return sum;
}

#endif

#if KV_AVX512_LATTICE

KV_AVX512_BEGIN

// The eight-lane forms of the bases: `inside` for eight points inside the
// lattice range, `one` the one-sample kernel for the others.
struct Random2DLanes8
{
  using One = Random2D;
  KV_AVX512_INLINE static __m512d inside(const KVtables* t, __m512d u, __m512d v)
  {
    return random2D8(t, u, v);
  }
};
struct Perlin2DLanes8
{
  using One = Perlin2D;
  KV_AVX512_INLINE static __m512d inside(const KVtables* t, __m512d u, __m512d v)
  {
    return perlin2D8(t, u, v);
  }
};
struct SRidgedLanes8
{
  using One = SRidged;
  KV_AVX512_INLINE static __m512d inside(const KVtables* t, __m512d u, __m512d v)
  {
    return sRidged8(t, u, v);
  }
};
struct UnitPerlin2DLanes8
{
  using One = UnitPerlin2D;
  KV_AVX512_INLINE static __m512d inside(const KVtables* t, __m512d u, __m512d v)
  {
    return planeNoise8<true>(t, u, v);
  }
};
struct UnitPerlin3DSideLanes8
{
  using One = UnitPerlin3DSide;
  KV_AVX512_INLINE static __m512d inside(const KVtables* t, __m512d u, __m512d v)
  {
    return unitPerlin3D8(t, _mm512_setzero_pd(), u, v);
  }
};

// The basis at eight points, any of them possibly outside the lattice range
// (where the kernels give 0): such a group goes sample by sample.
template <class Lanes>
KV_AVX512_INLINE inline __m512d checked8(const KVtables* t, __m512d u, __m512d v)
{
  if (insideLattice8(u, v) == 0xFF)
    return Lanes::inside(t, u, v);
  return eachLane8([t](double x, double y) { return typename Lanes::One{}(t, x, y); }, u, v);
}

// withinReach for eight samples.
KV_AVX512 inline bool withinReach8(__m512d x, __m512d y, OctaveReach r)
{
  const __m512d limit = _mm512_set1_pd(2147483648.0), f = _mm512_set1_pd(r.freq);
  const __m512d u = _mm512_mul_pd(_mm512_add_pd(_mm512_abs_pd(x), _mm512_set1_pd(r.phase)), f);
  const __m512d v = _mm512_mul_pd(_mm512_abs_pd(y), f);
  return (_mm512_cmp_pd_mask(u, limit, _CMP_LT_OQ) & _mm512_cmp_pd_mask(v, limit, _CMP_LT_OQ)) ==
         0xFF;
}

// The octaves of one group of eight samples added to `sum`, in order.
template <class Lanes>
KV_AVX512_INLINE inline __m512d addOctaves8(const KVtables* t, __m512d x, __m512d y, __m512d sum,
                                            const OctaveStep* octaves, int count, bool inside)
{
  for (int k = 0; k < count; k++) {
    const OctaveStep& o = octaves[k];
    const __m512d f = _mm512_set1_pd(o.freq);
    const __m512d u = _mm512_mul_pd(_mm512_add_pd(x, _mm512_set1_pd(o.phase)), f);
    const __m512d v = _mm512_mul_pd(y, f);
    const __m512d value = inside ? Lanes::inside(t, u, v) : checked8<Lanes>(t, u, v);
    sum = _mm512_add_pd(sum, _mm512_mul_pd(_mm512_set1_pd(o.amp), value));
  }
  return sum;
}

template <class Lanes>
KV_AVX512 void addOctavesAvx512(const KVtables* t, const double* x, const double* y, double* out,
                                int n, const OctaveStep* octaves, int count)
{
  const OctaveReach reach = reachOf(octaves, count);
  for (int i = 0; i < n; i += 8) {
    const __m512d x8 = rowGroup8(x, i, n), y8 = rowGroup8(y, i, n);
    // Most groups lie well inside the range for all the octaves: they skip
    // the per-octave check.
    const bool inside = withinReach8(x8, y8, reach);
    storeRowGroup8(out, addOctaves8<Lanes>(t, x8, y8, rowGroup8(out, i, n), octaves, count, inside),
                   i, n);
  }
  // The SSE code after this runs at full speed only with the upper halves of
  // the vector registers cleared.
  _mm256_zeroupper();
}

template <class Lanes>
KV_AVX512 void rowAvx512(const KVtables* t, const double* x, const double* y, double* out, int n)
{
  for (int i = 0; i < n; i += 8)
    storeRowGroup8(out, checked8<Lanes>(t, rowGroup8(x, i, n), rowGroup8(y, i, n)), i, n);
  _mm256_zeroupper();
}

// multifractal4 of eight samples.
template <class Lanes>
KV_AVX512 __m512d multifractal8(const KVtables* t, __m512d x, __m512d y, const OctaveStep* octaves,
                                int count, double mix, double weightScale, bool inside)
{
  const __m512d m = _mm512_set1_pd(mix), scale = _mm512_set1_pd(weightScale);
  __m512d sum = _mm512_setzero_pd(), weight = _mm512_set1_pd(1.0);
  for (int k = 0; k < count; k++) {
    const OctaveStep& o = octaves[k];
    const __m512d f = _mm512_set1_pd(o.freq);
    const __m512d u = _mm512_mul_pd(_mm512_add_pd(x, _mm512_set1_pd(o.phase)), f);
    const __m512d v = _mm512_mul_pd(y, f);
    const __m512d value = inside ? Lanes::inside(t, u, v) : checked8<Lanes>(t, u, v);
    const __m512d weighted =
        _mm512_add_pd(value, _mm512_mul_pd(m, _mm512_sub_pd(_mm512_mul_pd(weight, value), value)));
    sum = _mm512_add_pd(sum, _mm512_mul_pd(_mm512_set1_pd(o.amp), weighted));
    weight = _mm512_mul_pd(weighted, scale);
  }
  return sum;
}

template <class Lanes>
KV_AVX512 void multifractalRowAvx512(const KVtables* t, const double* x, const double* y,
                                     double* out, int n, const OctaveStep* octaves, int count,
                                     double mix, double weightScale)
{
  const OctaveReach reach = reachOf(octaves, count);
  for (int i = 0; i < n; i += 8) {
    const __m512d x8 = rowGroup8(x, i, n), y8 = rowGroup8(y, i, n);
    storeRowGroup8(out,
                   multifractal8<Lanes>(t, x8, y8, octaves, count, mix, weightScale,
                                        withinReach8(x8, y8, reach)),
                   i, n);
  }
  _mm256_zeroupper();
}

// sumOctavesAvx2 eight octaves at a time.
template <class Lanes>
KV_AVX512 double sumOctavesAvx512(const KVtables* t, double x, double y, double sum,
                                  const OctaveStep* octaves, int count)
{
  alignas(64) double terms[8];
  for (int k = 0; k < count; k += 8) {
    const int lanes = count - k < 8 ? count - k : 8;
    // Unused lanes repeat the last octave; their terms are not added.
    const __mmask8 used = rowLanes8(k, count);
    const __m512i at = _mm512_mullo_epi64(
        _mm512_min_epi64(_mm512_setr_epi64(0, 1, 2, 3, 4, 5, 6, 7), _mm512_set1_epi64(lanes - 1)),
        _mm512_set1_epi64(sizeof(OctaveStep) / sizeof(double)));
    const double* first = &octaves[k].phase;
    const __m512d p = _mm512_i64gather_pd(at, first, 8);
    const __m512d f = _mm512_i64gather_pd(at, first + 1, 8);
    const __m512d a = _mm512_i64gather_pd(at, first + 2, 8);
    const __m512d u = _mm512_mul_pd(_mm512_add_pd(_mm512_set1_pd(x), p), f);
    const __m512d v = _mm512_mul_pd(_mm512_set1_pd(y), f);
    _mm512_mask_store_pd(terms, used, _mm512_mul_pd(a, checked8<Lanes>(t, u, v)));
    for (int l = 0; l < lanes; l++)
      sum += terms[l];
  }
  _mm256_zeroupper();
  return sum;
}

KV_AVX512_END

#endif

// A basis's row, and its octaves over a row: in eight lanes (Lanes8) on
// processors with AVX-512, four (Lanes4) on processors with AVX2, sample by
// sample (One) elsewhere.
template <class Basis>
void row(const KVtables* t, const double* x, const double* y, double* out, int n)
{
#if KV_AVX512_LATTICE
  if (useAvx512Kernels)
    return rowAvx512<typename Basis::Lanes8>(t, x, y, out, n);
#endif
#if KV_AVX2_LATTICE
  if (useAvx2Kernels)
    return rowAvx2<typename Basis::Lanes4>(t, x, y, out, n);
#endif
  rowPlain<typename Basis::One>(t, x, y, out, n);
}

template <class Basis>
void addOctaves(const KVtables* t, const double* x, const double* y, double* out, int n,
                const OctaveStep* octaves, int count)
{
#if KV_AVX512_LATTICE
  if (useAvx512Kernels)
    return addOctavesAvx512<typename Basis::Lanes8>(t, x, y, out, n, octaves, count);
#endif
#if KV_AVX2_LATTICE
  if (useAvx2Kernels)
    return addOctavesAvx2<typename Basis::Lanes4>(t, x, y, out, n, octaves, count);
#endif
  addOctavesPlain<typename Basis::One>(t, x, y, out, n, octaves, count);
}

}  // namespace

void random2DRow(const KVtables* t, const double* x, const double* y, double* out, int n)
{
  row<Random2DForms>(t, x, y, out, n);
}

void addRandom2DOctaves(const KVtables* t, const double* x, const double* y, double* out, int n,
                        const OctaveStep* octaves, int count)
{
  addOctaves<Random2DForms>(t, x, y, out, n, octaves, count);
}

void perlin2DRow(const KVtables* t, const double* x, const double* y, double* out, int n)
{
  row<Perlin2DForms>(t, x, y, out, n);
}

void addPerlin2DOctaves(const KVtables* t, const double* x, const double* y, double* out, int n,
                        const OctaveStep* octaves, int count)
{
  addOctaves<Perlin2DForms>(t, x, y, out, n, octaves, count);
}

void sRidgedRow(const KVtables* t, const double* x, const double* y, double* out, int n)
{
  row<SRidgedForms>(t, x, y, out, n);
}

void unitPerlin2DRow(const KVtables* t, const double* x, const double* y, double* out, int n)
{
  row<UnitPerlin2DForms>(t, x, y, out, n);
}

void unitPerlin3DSideRow(const KVtables* t, const double* y, const double* z, double* out, int n)
{
  row<UnitPerlin3DSideForms>(t, y, z, out, n);
}

void sRidgedMultifractalRow(const KVtables* t, const double* x, const double* y, double* out, int n,
                            const OctaveStep* octaves, int count, double mix, double weightScale)
{
#if KV_AVX512_LATTICE
  if (useAvx512Kernels)
    return multifractalRowAvx512<SRidgedLanes8>(t, x, y, out, n, octaves, count, mix, weightScale);
#endif
#if KV_AVX2_LATTICE
  if (useAvx2Kernels)
    return multifractalRowAvx2<SRidgedLanes>(t, x, y, out, n, octaves, count, mix, weightScale);
#endif
  for (int i = 0; i < n; i++) {
    double sum = 0.0, weight = 1.0;
    for (int k = 0; k < count; k++) {
      const OctaveStep& o = octaves[k];
      const double v = fSRidgednoise(t, (x[i] + o.phase) * o.freq, y[i] * o.freq);
      const double weighted = v + mix * (weight * v - v);
      sum += o.amp * weighted;
      weight = weighted * weightScale;
    }
    out[i] = sum;
  }
}

double sumPerlin2DOctaves(const KVtables* t, double x, double y, double sum,
                          const OctaveStep* octaves, int count)
{
#if KV_AVX512_LATTICE
  if (useAvx512Kernels)
    return sumOctavesAvx512<Perlin2DLanes8>(t, x, y, sum, octaves, count);
#endif
#if KV_AVX2_LATTICE
  if (useAvx2Kernels)
    return sumOctavesAvx2<Perlin2DLanes>(t, x, y, sum, octaves, count);
#endif
  for (int k = 0; k < count; k++) {
    const OctaveStep& o = octaves[k];
    sum += o.amp * perlin2D(t, (x + o.phase) * o.freq, y * o.freq);
  }
  return sum;
}

}  // namespace kvnoise
