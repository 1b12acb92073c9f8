// Rows of the lattice noises and of their octaves, for the batch forms of the
// noises and drivers. The AVX2 path keeps the bits of the one-sample kernel:
// every lane performs the kernel's operations (the same sums, products and
// conversions in the same order, each rounded once; the build forbids fused
// multiply-adds and the path is compiled for AVX2 alone, not FMA), and the
// table reads are of the same entries. A group of four with any coordinate
// outside the lattice range goes through the one-sample kernel for that
// octave; a row's last one to three samples fill a group with the last one
// repeated.
#include "noise/octave_rows.h"

#include <cmath>

#include "noise/avx2_noises.h"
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

// The lane forms of the bases (defined where the build has AVX2 lanes).
struct Random2DLanes;
struct Perlin2DLanes;
struct SRidgedLanes;
struct UnitPerlin2DLanes;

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

// A basis's row, and its octaves over a row: in the lanes (Lanes) on
// processors with AVX2, sample by sample (One) elsewhere.
template <class One, class Lanes>
void row(const KVtables* t, const double* x, const double* y, double* out, int n)
{
#if KV_AVX2_LATTICE
  if (useAvx2Kernels)
    return rowAvx2<Lanes>(t, x, y, out, n);
#endif
  rowPlain<One>(t, x, y, out, n);
}

template <class One, class Lanes>
void addOctaves(const KVtables* t, const double* x, const double* y, double* out, int n,
                const OctaveStep* octaves, int count)
{
#if KV_AVX2_LATTICE
  if (useAvx2Kernels)
    return addOctavesAvx2<Lanes>(t, x, y, out, n, octaves, count);
#endif
  addOctavesPlain<One>(t, x, y, out, n, octaves, count);
}

}  // namespace

void random2DRow(const KVtables* t, const double* x, const double* y, double* out, int n)
{
  row<Random2D, Random2DLanes>(t, x, y, out, n);
}

void addRandom2DOctaves(const KVtables* t, const double* x, const double* y, double* out, int n,
                        const OctaveStep* octaves, int count)
{
  addOctaves<Random2D, Random2DLanes>(t, x, y, out, n, octaves, count);
}

void perlin2DRow(const KVtables* t, const double* x, const double* y, double* out, int n)
{
  row<Perlin2D, Perlin2DLanes>(t, x, y, out, n);
}

void addPerlin2DOctaves(const KVtables* t, const double* x, const double* y, double* out, int n,
                        const OctaveStep* octaves, int count)
{
  addOctaves<Perlin2D, Perlin2DLanes>(t, x, y, out, n, octaves, count);
}

void sRidgedRow(const KVtables* t, const double* x, const double* y, double* out, int n)
{
  row<SRidged, SRidgedLanes>(t, x, y, out, n);
}

void unitPerlin2DRow(const KVtables* t, const double* x, const double* y, double* out, int n)
{
  row<UnitPerlin2D, UnitPerlin2DLanes>(t, x, y, out, n);
}

void sRidgedMultifractalRow(const KVtables* t, const double* x, const double* y, double* out, int n,
                            const OctaveStep* octaves, int count, double mix, double weightScale)
{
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
