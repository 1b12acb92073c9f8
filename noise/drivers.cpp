// Octave drivers: band-limited sums of a basis noise over octaves of rising
// frequency.
#include "noise/drivers.h"

#include <array>
#include <cmath>

#include "noise/lattice_kernels.h"
#include "noise/noise_pvt.h"
#include "noise/noises.h"
#include "noise/octave_rows.h"

namespace {

constexpr double kHalfPi = 1.5707963267948966;
constexpr double kPi = 3.141592653589793;

// The lacunarity 2 pi / 3 and its fade divisor 1 - 1/L, fixed in most drivers.
constexpr double kLacunarity = 2.0943951024;
constexpr double kFade = 0.5225351707258652;
// The scalar multifractals step by 2.1.
constexpr double kMultiLacunarity = 2.1;
constexpr double kMultiFade = 0.5238095238095238;
// Multifractal2D_procptr's weight scale, 1/256: the basis values span about
// +-256.
constexpr double kMultiWeightScale = 0.00390625;

constexpr double kNegligibleAmplitude = 1e-7;

using kvnoise::bandFade;
using kvnoise::zeroOutputs;

// Frequency, amplitude, phase and count of the octave about to be summed.
struct Octave
{
  double f, a, p;
  int k;
};

// The band of the scalar drivers: lacunarity L, fade divisor c = 1 - 1/L,
// and whether the phase also steps when the phase factor is 0.
struct ScalarBand
{
  double L, c;
  bool phaseAlwaysSteps;
};

// The octave loop of the scalar drivers: `full(o)` adds an octave at its
// amplitude, until the amplitude is negligible, the octave count is reached,
// or the frequency passes fmax: that last octave goes to `faded(o, fade)`.
// The octaves depend on the settings alone, not on the sample, so one loop
// serves a whole batch of samples.
template <class Full, class Faded>
void scalarOctaves(const fractalsinfos* fi, const ScalarBand& band, double f0, double fmax,
                   double amp, double phase, double gain, Full full, Faded faded)
{
  // The settings, read once (no basis writes them).
  const int octaves = fi->octaves;
  const double phaseFactor = fi->phaseFactor;
  const bool phaseSteps = band.phaseAlwaysSteps || phaseFactor != 0.0;
  if (f0 > fmax * band.L || octaves < 1)
    return;
  for (Octave o{f0, amp, phase, 0};;) {
    if (std::fabs(o.a) < kNegligibleAmplitude)
      return;
    if (o.f > fmax) {
      faded(o, bandFade(o.f, fmax, band.c));
      return;
    }
    full(o);
    if (phaseSteps)
      o.p = o.p * phaseFactor + kHalfPi;
    o.a *= gain;
    o.f *= band.L;
    if (++o.k >= octaves)
      return;
  }
}

// The sum of amplitude times `sample(o)` over the octaves of scalarOctaves.
template <class Sample>
double sumScalarOctaves(const fractalsinfos* fi, const ScalarBand& band, double f0, double fmax,
                        double amp, double phase, double gain, Sample sample)
{
  double sum = 0.0;
  scalarOctaves(
      fi, band, f0, fmax, amp, phase, gain, [&](const Octave& o) { sum += o.a * sample(o); },
      [&](const Octave& o, double fade) { sum = sum + o.a * fade * sample(o); });
  return sum;
}

// True when the vector drivers have nothing to sum: the start frequency lies
// a whole octave past the band limit, or no octave is allowed.
inline bool nothingToSum(const fractalsinfos* fi, double f0, double fmax)
{
  return f0 >= fmax * kLacunarity || fi->octaves < 1;
}

// The octave loop of the vector drivers: `add(o, a)` adds one octave at
// amplitude a, faded when the octave lies past the band limit (which makes
// it the last); `next(o)` moves o on to the next octave and returns false to
// stop early. The loop also stops at the octave count.
template <class Add, class Next>
void sumVectorOctaves(const fractalsinfos* fi, Octave o, double fmax, Add add, Next next)
{
  for (;;) {
    bool last = o.f > fmax;
    add(o, last ? o.a * bandFade(o.f, fmax, kFade) : o.a);
    if (last || !next(o) || ++o.k >= fi->octaves)
      return;
  }
}

// The usual step to the next octave: the phase times the phase factor plus
// `turn`, the amplitude times the gain, the frequency times the lacunarity.
inline bool stepOctave(const fractalsinfos* fi, Octave& o, double turn, double gain)
{
  o.p = o.p * fi->phaseFactor + turn;
  o.a *= gain;
  o.f *= kLacunarity;
  return true;
}

// The record's rotation applied to (u, v).
inline void rotate(const fractalsinfos* fi, double& u, double& v)
{
  double u1 = u * fi->rotCos - v * fi->rotSin;
  double v1 = v * fi->rotCos + u * fi->rotSin;
  u = u1;
  v = v1;
}

}  // namespace

void Kovrelin_DefaultFractGlobals(fractalsinfos* fi)
{
  fi->phaseFactor = 1.33;
  fi->rotSin = 0.5;
  fi->rotCos = 0.866025;
  fi->paramA = 0.0;
  fi->paramB = 0.0;
  fi->paramC = 0.0;
  fi->accumulator = 0.0;
  fi->secondOutput = 0.0;
  fi->lacunarity = kLacunarity;
  fi->fade = kFade;
}

double fractal1D_procptr(fractalsinfos* fi, NoiseBasisProc1D basis, double x, double f0,
                         double fmax, double amp, double phase, double gain)
{
  return sumScalarOctaves(fi, {kLacunarity, kFade, true}, f0, fmax, amp, phase, gain,
                          [&](const Octave& o) { return basis(fi->tables, (x + o.p) * o.f); });
}

namespace {

template <class Basis>
double fractal2D(const fractalsinfos* fi, Basis basis, double x, double y, double f0, double fmax,
                 double amp, double phase, double gain)
{
  const KVtables* t = fi->tables;
  return sumScalarOctaves(fi, {fi->lacunarity, fi->fade, false}, f0, fmax, amp, phase, gain,
                          [&](const Octave& o) { return basis(t, (x + o.p) * o.f, y * o.f); });
}

// fractal2D over a batch: octave by octave, `addOctave(o, a)` adding octave
// o at amplitude a to every sample of out (the faded last octave comes with
// its amplitude already faded, o.a * fade, as the one-sample sum forms it).
template <class AddOctave>
void sumOctavesOverBatch(const fractalsinfos* fi, AddOctave addOctave, double* out, int n,
                         double f0, double fmax, double amp, double phase, double gain)
{
  for (int i = 0; i < n; i++)
    out[i] = 0.0;
  scalarOctaves(
      fi, {fi->lacunarity, fi->fade, false}, f0, fmax, amp, phase, gain,
      [&](const Octave& o) { addOctave(o, o.a); },
      [&](const Octave& o, double fade) { addOctave(o, o.a * fade); });
}

// sumOctavesOverBatch of `basis`, evaluated sample by sample.
template <class Basis>
void fractal2DBatch(const fractalsinfos* fi, Basis basis, const double* x, const double* y,
                    double* out, int n, double f0, double fmax, double amp, double phase,
                    double gain)
{
  const KVtables* t = fi->tables;
  sumOctavesOverBatch(
      fi,
      [&](const Octave& o, double a) {
        for (int i = 0; i < n; i++)
          out[i] += a * basis(t, (x[i] + o.p) * o.f, y[i] * o.f);
      },
      out, n, f0, fmax, amp, phase, gain);
}

// The bases that the 2D drivers run inlined, as function objects (a plain
// function would be passed, and called, through a pointer).
constexpr auto kRandom2D = [](const KVtables* t, double x, double y) {
  return kvnoise::random2D(t, x, y);
};

// The octaves of fractal2D gathered into blocks of steps (phase, frequency
// and amplitude, the faded last octave with its amplitude already faded, o.a
// * fade, as the one-sample sum forms it), each full block handed to
// `flush(steps, count)` in order, the last one too.
template <class Flush>
void gatherOctaveBlocks(const fractalsinfos* fi, double f0, double fmax, double amp, double phase,
                        double gain, Flush flush)
{
  std::array<kvnoise::OctaveStep, 32> steps;
  int count = 0;
  auto add = [&](const Octave& o, double a) {
    steps[count++] = {o.p, o.f, a};
    if (count == int(steps.size())) {
      flush(steps.data(), count);
      count = 0;
    }
  };
  scalarOctaves(
      fi, {fi->lacunarity, fi->fade, false}, f0, fmax, amp, phase, gain,
      [&](const Octave& o) { add(o, o.a); },
      [&](const Octave& o, double fade) { add(o, o.a * fade); });
  if (count > 0)
    flush(steps.data(), count);
}

// fractal2D_batch over bases with rows (addOctaves, e.g.
// kvnoise::addPerlin2DOctaves): each sample through a whole block of octaves
// at once.
template <class AddOctaves>
void fractal2DRows(const fractalsinfos* fi, AddOctaves addOctaves, const double* x, const double* y,
                   double* out, int n, double f0, double fmax, double amp, double phase,
                   double gain)
{
  for (int i = 0; i < n; i++)
    out[i] = 0.0;
  gatherOctaveBlocks(fi, f0, fmax, amp, phase, gain,
                     [&](const kvnoise::OctaveStep* steps, int count) {
                       addOctaves(fi->tables, x, y, out, n, steps, count);
                     });
}

}  // namespace

double fractal2D_procptr(fractalsinfos* fi, NoiseBasisProc2D basis, double x, double y, double f0,
                         double fmax, double amp, double phase, double gain)
{
  // The most used bases run inlined in the octave loop; Perlin's octaves go
  // through the lanes a block at a time.
  if (basis == fPerlinNoise2D) {
    double sum = 0.0;
    gatherOctaveBlocks(fi, f0, fmax, amp, phase, gain,
                       [&](const kvnoise::OctaveStep* steps, int count) {
                         sum = kvnoise::sumPerlin2DOctaves(fi->tables, x, y, sum, steps, count);
                       });
    return sum;
  }
  if (basis == frandom2D)
    return fractal2D(fi, kRandom2D, x, y, f0, fmax, amp, phase, gain);
  return fractal2D(fi, basis, x, y, f0, fmax, amp, phase, gain);
}

void fractal2D_batch(fractalsinfos* fi, NoiseBasisProc2D basis, const double* x, const double* y,
                     double* out, int n, double f0, double fmax, double amp, double phase,
                     double gain)
{
  if (basis == fPerlinNoise2D)
    return fractal2DRows(fi, kvnoise::addPerlin2DOctaves, x, y, out, n, f0, fmax, amp, phase, gain);
  if (basis == frandom2D)
    return fractal2DRows(fi, kvnoise::addRandom2DOctaves, x, y, out, n, f0, fmax, amp, phase, gain);
  fractal2DBatch(fi, basis, x, y, out, n, f0, fmax, amp, phase, gain);
}

double fractal3D_procptr(fractalsinfos* fi, NoiseBasisProc3D basis, double x, double y, double z,
                         double f0, double fmax, double amp, double phase, double gain)
{
  return sumScalarOctaves(
      fi, {fi->lacunarity, fi->fade, false}, f0, fmax, amp, phase, gain,
      [&](const Octave& o) { return basis(fi->tables, (x + o.p) * o.f, y * o.f, z * o.f); });
}

void fractal2DVector_procptr(fractalsinfos* fi, NoiseBasisProcVector2D basis, double x, double y,
                             double f0, double fmax, double amp, double phase, double gain,
                             double* out1, double* out2)
{
  zeroOutputs(out1, out2);
  if (nothingToSum(fi, f0, fmax))
    return;
  double s1 = 0.0, s2 = 0.0;
  sumVectorOctaves(
      fi, {f0, amp, phase, 0}, fmax,
      [&](const Octave& o, double a) {
        double v1, v2;
        basis(fi->tables, (x + o.p) * o.f, y * o.f, &v1, &v2, a);
        s1 += v1;
        s2 += v2;
      },
      [&](Octave& o) { return stepOctave(fi, o, kHalfPi, gain); });
  *out1 = s1;
  *out2 = s2;
}

void fractal3DVector_procptr(fractalsinfos* fi, NoiseBasisProcVector3D basis, double x, double y,
                             double z, double f0, double fmax, double amp, double phase,
                             double gain, double* out1, double* out2, double* out3OrNull)
{
  zeroOutputs(out1, out2, out3OrNull);
  if (nothingToSum(fi, f0, fmax))
    return;
  double s1 = 0.0, s2 = 0.0, s3 = 0.0;
  sumVectorOctaves(
      fi, {f0, amp, phase, 0}, fmax,
      [&](const Octave& o, double a) {
        double v1, v2, v3 = 0.0;
        basis(fi->tables, (x + o.p) * o.f, y * o.f, z * o.f, &v1, &v2, out3OrNull ? &v3 : nullptr,
              a);
        s1 += v1;
        s2 += v2;
        s3 += v3;
      },
      [&](Octave& o) { return stepOctave(fi, o, kHalfPi, gain); });
  *out1 = s1;
  *out2 = s2;
  if (out3OrNull)
    *out3OrNull = s3;
}

void turbulence3DVector_procptr(fractalsinfos* fi, NoiseBasisProcVector3D basis, double x, double y,
                                double z, double f0, double fmax, double amp, double phase,
                                double gain, double warp, double out[3])
{
  out[0] = out[1] = out[2] = 0.0;
  if (nothingToSum(fi, f0, fmax))
    return;
  double s[3] = {0.0, 0.0, 0.0};
  sumVectorOctaves(
      fi, {f0, amp, phase, 0}, fmax,
      [&](const Octave& o, double a) {
        double v[3];
        basis(fi->tables, x * o.f + warp * s[0], (y - o.p) * o.f + warp * s[1],
              z * o.f + warp * s[2], &v[0], &v[1], &v[2], a);
        for (int i = 0; i < 3; i++)
          s[i] += v[i];
      },
      [&](Octave& o) { return stepOctave(fi, o, kPi, gain); });
  for (int i = 0; i < 3; i++)
    out[i] = s[i];
}

namespace {

// The octave of the 2D turbulences: the sample is warped by the sums so far
// and moved against the phase along y.
void addWarpedOctave(const fractalsinfos* fi, NoiseBasisProcVector2D basis, double x, double y,
                     double warp, const Octave& o, double a, double& s1, double& s2)
{
  double v1, v2;
  basis(fi->tables, x * o.f + warp * s1, (y - o.p) * o.f + warp * s2, &v1, &v2, a);
  s1 += v1;
  s2 += v2;
}

}  // namespace

void turbulence2DVector_procptr(fractalsinfos* fi, NoiseBasisProcVector2D basis, double x, double y,
                                double f0, double fmax, double amp, double phase, double gain,
                                double warp, double out[3])
{
  out[0] = out[1] = out[2] = 0.0;
  if (nothingToSum(fi, f0, fmax))
    return;
  double s1 = 0.0, s2 = 0.0;
  sumVectorOctaves(
      fi, {f0, amp, phase, 0}, fmax,
      [&](const Octave& o, double a) { addWarpedOctave(fi, basis, x, y, warp, o, a, s1, s2); },
      [&](Octave& o) {
        stepOctave(fi, o, kPi, gain);
        // Turn the point about (0, p) with the new phase.
        double v = y - o.p;
        rotate(fi, x, v);
        y = v + o.p;
        return true;
      });
  out[0] = s1;
  out[1] = s2;
}

void turbulence2DVectorNr_procptr(fractalsinfos* fi, NoiseBasisProcVector2D basis, double x,
                                  double y, double f0, double fmax, double amp, double phase,
                                  double gain, double warp, double out[3])
{
  out[0] = out[1] = out[2] = 0.0;
  if (fi->octaves < 1)
    return;
  double s1 = 0.0, s2 = 0.0;
  // No start-frequency rejection: with f0 far above fmax the one octave
  // summed gets a negative fade, which shapes stored looks.
  sumVectorOctaves(
      fi, {f0, amp, phase, 0}, fmax,
      [&](const Octave& o, double a) { addWarpedOctave(fi, basis, x, y, warp, o, a, s1, s2); },
      [&](Octave& o) {
        // A fixed phase factor and an amplitude that alternates in sign.
        o.p = o.p * 1.2 + kPi;
        o.a = -o.a * gain;
        o.f *= kLacunarity;
        return o.a != 0.0;
      });
  out[0] = s1;
  out[1] = s2;
}

namespace {

// The shared loop of the two scalar multifractals. Each octave's value v is
// pulled towards W v by `mix`, W being the previous octave's weighted value
// times `weightScale`.
struct ScalarMultifractal
{
  double x, y, f0, fmax, amp, gain, mix, weightScale;
  double phase;
  bool usesPhase;
};

// The octaves of the scalar multifractals as steps, a block at a time: the
// phase negated ((x + (-p)) f is (x - p) f), and the last octave past the
// band limit with its amplitude already faded (o.a * fade, as the sum forms
// it). The steps depend on the settings alone, not on the values.
class MultifractalSteps
{
public:
  MultifractalSteps(const fractalsinfos* fi, const ScalarMultifractal& m)
      : fi_(fi),
        m_(m),
        o_{m.f0, m.amp, m.phase, 0},
        done_(m.f0 > m.fmax * kMultiLacunarity || fi->octaves < 1 || m.amp < kNegligibleAmplitude)
  {}

  // Up to `capacity` further steps; 0 once there are none.
  int next(kvnoise::OctaveStep* steps, int capacity)
  {
    int n = 0;
    while (!done_ && n < capacity) {
      if (o_.a < kNegligibleAmplitude)
        return end(n);
      if (o_.f > m_.fmax) {
        steps[n++] = {-o_.p, o_.f, o_.a * bandFade(o_.f, m_.fmax, kMultiFade)};
        return end(n);
      }
      steps[n++] = {-o_.p, o_.f, o_.a};
      if (m_.usesPhase)
        o_.p = o_.p * fi_->phaseFactor + kHalfPi;
      o_.a *= m_.gain;
      o_.f *= kMultiLacunarity;
      if (++o_.k >= fi_->octaves)
        return end(n);
    }
    return n;
  }

  bool done() const { return done_; }

private:
  int end(int n)
  {
    done_ = true;
    return n;
  }

  const fractalsinfos* fi_;
  const ScalarMultifractal& m_;
  Octave o_;
  bool done_;
};

using BasisRow = void (*)(const KVtables*, const double*, const double*, double*, int);

// The row form of a basis that has one (its octaves then go through the lanes
// together), or null.
BasisRow rowOf(NoiseBasisProc2D basis)
{
  if (basis == fSRidgednoise)
    return kvnoise::sRidgedRow;
  if (basis == fUnitPerlinNoise2D)
    return kvnoise::unitPerlin2DRow;
  return nullptr;
}

// The sum of the scalar multifractals for a basis with a row form: the
// values of a block of octaves are evaluated together in the lanes, then
// weighted in order as runScalarMultifractal weights them.
double sumScalarMultifractalRows(fractalsinfos* fi, BasisRow row, const ScalarMultifractal& m)
{
  constexpr int kBlock = 32;
  std::array<kvnoise::OctaveStep, kBlock> steps;
  double u[kBlock], v[kBlock], values[kBlock];
  double sum = 0.0, weight = 1.0;
  MultifractalSteps octaves(fi, m);
  while (const int count = octaves.next(steps.data(), kBlock)) {
    for (int k = 0; k < count; k++) {
      u[k] = (m.x + steps[k].phase) * steps[k].freq;
      v[k] = m.y * steps[k].freq;
    }
    row(fi->tables, u, v, values, count);
    for (int k = 0; k < count; k++) {
      const double weighted = values[k] + m.mix * (weight * values[k] - values[k]);
      sum += steps[k].amp * weighted;
      weight = weighted * m.weightScale;
    }
  }
  return sum;
}

// The loop of the scalar multifractals: each octave's value v is pulled
// towards W v by `mix`, W being the previous octave's weighted value times
// `weightScale`. Bases without a row form go octave by octave (evaluating a
// block of their values first measured a fifth slower for frandom2D).
double runScalarMultifractal(fractalsinfos* fi, NoiseBasisProc2D basis, const ScalarMultifractal& m)
{
  if (const BasisRow row = rowOf(basis))
    return sumScalarMultifractalRows(fi, row, m);
  if (m.f0 > m.fmax * kMultiLacunarity || fi->octaves < 1 || m.amp < kNegligibleAmplitude)
    return 0.0;
  double sum = 0.0, weight = 1.0;
  for (Octave o{m.f0, m.amp, m.phase, 0};;) {
    if (o.a < kNegligibleAmplitude)
      return sum;
    double v = basis(fi->tables, (m.x - o.p) * o.f, m.y * o.f);
    double weighted = v + m.mix * (weight * v - v);
    if (o.f > m.fmax)
      return sum + o.a * bandFade(o.f, m.fmax, kMultiFade) * weighted;
    sum += o.a * weighted;
    weight = weighted * m.weightScale;
    if (m.usesPhase)
      o.p = o.p * fi->phaseFactor + kHalfPi;
    o.a *= m.gain;
    o.f *= kMultiLacunarity;
    if (++o.k >= fi->octaves)
      return sum;
  }
}

// Amplitude adaptation of the vector multifractals: a smooth octave (short
// output vector, m below the threshold) damps the next one by `mix`.
inline double adaptAmplitude(double a, double m, bool below, double mix, double gain)
{
  if (below)
    return a * ((kvnoise::smooth(m) - 1.0) * mix + 1.0) * gain;
  return a * gain;
}

}  // namespace

double Multifractal2D_procptr(fractalsinfos* fi, NoiseBasisProc2D basis, double x, double y,
                              double f0, double fmax, double amp, double gain, double mix)
{
  return runScalarMultifractal(fi, basis,
                               {x, y, f0, fmax, amp, gain, mix, kMultiWeightScale, 0.0, false});
}

void Multifractal2D_batch(fractalsinfos* fi, NoiseBasisProc2D basis, const double* x,
                          const double* y, double* out, int n, double f0, double fmax, double amp,
                          double gain, double mix)
{
  const ScalarMultifractal settings{0.0, 0.0,  f0, fmax, amp, gain, mix, kMultiWeightScale,
                                    0.0, false};
  // All the octaves in one block, or sample by sample.
  constexpr int kMaxRowOctaves = 64;
  std::array<kvnoise::OctaveStep, kMaxRowOctaves> steps;
  MultifractalSteps octaves(fi, settings);
  const int count = basis == fSRidgednoise ? octaves.next(steps.data(), kMaxRowOctaves) : 0;
  if (basis != fSRidgednoise || !octaves.done()) {
    for (int i = 0; i < n; i++)
      out[i] = Multifractal2D_procptr(fi, basis, x[i], y[i], f0, fmax, amp, gain, mix);
    return;
  }
  kvnoise::sRidgedMultifractalRow(fi->tables, x, y, out, n, steps.data(), count, mix,
                                  kMultiWeightScale);
}

double Multifractal2D_unbal_procptr(fractalsinfos* fi, NoiseBasisProc2D basis, double x, double y,
                                    double phase, double f0, double fmax, double amp,
                                    double weightScale, double gain, double mix)
{
  return runScalarMultifractal(fi, basis,
                               {x, y, f0, fmax, amp, gain, mix, weightScale, phase, true});
}

void Multifractal2DVector_procptr(fractalsinfos* fi, NoiseBasisProcVector2D basis, double x,
                                  double y, double f0, double fmax, double amp, double phase,
                                  double gain, double mix, double sensitivity, double* out1,
                                  double* out2)
{
  zeroOutputs(out1, out2);
  if (nothingToSum(fi, f0, fmax) || amp < kNegligibleAmplitude)
    return;
  double s1 = 0.0, s2 = 0.0, v1 = 0.0, v2 = 0.0;
  sumVectorOctaves(
      fi, {f0, amp, phase, 0}, fmax,
      [&](const Octave& o, double a) {
        basis(fi->tables, (x + o.p) * o.f, y * o.f, &v1, &v2, a);
        s1 += v1;
        s2 += v2;
      },
      [&](Octave& o) {
        double m = sensitivity * std::sqrt(v1 * v1 + v2 * v2);
        o.a = adaptAmplitude(o.a, m, m <= 1.0, mix, gain);
        sensitivity /= gain;
        o.p = o.p * fi->phaseFactor + kHalfPi;
        o.f *= kLacunarity;
        return !(o.a < kNegligibleAmplitude);
      });
  *out1 = s1;
  *out2 = s2;
}

void Multifractal3DVector_procptr(fractalsinfos* fi, NoiseBasisProcVector3D basis, double x,
                                  double y, double z, double f0, double fmax, double amp,
                                  double phase, double gain, double mix, double sensitivity,
                                  double out[3])
{
  out[0] = out[1] = out[2] = 0.0;
  if (nothingToSum(fi, f0, fmax) || amp < kNegligibleAmplitude)
    return;
  double s[3] = {0.0, 0.0, 0.0};
  for (Octave o{f0, amp, phase, 0};;) {
    // Past the band limit every octave is faded again and the loop goes on;
    // the second such octave gets a negative amplitude and is the last.
    if (o.f > fmax)
      o.a *= bandFade(o.f, fmax, kFade);
    double v[3];
    basis(fi->tables, (x + o.p) * o.f, y * o.f, z * o.f, &v[0], &v[1], &v[2], o.a);
    for (int i = 0; i < 3; i++)
      s[i] += v[i];
    double m = sensitivity * std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    o.a = adaptAmplitude(o.a, m, m < 1.0, mix, gain);
    sensitivity /= gain;
    // Turn about (p, 0) in the x-y plane, then the other way round in the
    // y-z plane (z is the first coordinate of that turn).
    double u = x - o.p;
    rotate(fi, u, y);
    x = u + o.p;
    rotate(fi, z, y);
    o.p = o.p * fi->phaseFactor + kHalfPi;
    o.f *= kLacunarity;
    if (++o.k >= fi->octaves || o.a < kNegligibleAmplitude)
      break;
  }
  for (int i = 0; i < 3; i++)
    out[i] = s[i];
}
