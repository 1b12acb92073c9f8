/*
 * Evaluates a caller-supplied octave body at successive frequencies, in two styles. The scalar,
 * vector and colour drivers each run their own loop, placing the point with a phase that moves on
 * after each octave. The record drivers only set up a walk, which knows how the point moves, and a
 * set of ladder values, then pass both to runRecordDriver; there the body itself adds into the
 * caller's record. In both styles an octave is sampled before the point, phase and frequency
 * advance, because the move uses that octave's own phase or flag.
 */
#include "noise/multifractal.h"

#include <numbers>

#include "noise/noise_pvt.h"

namespace {

constexpr double kHalfPi = kParamPhaseTurn;
static_assert(kHalfPi == std::numbers::pi / 2.0);
// Lacunarity of the scalar parameterised drivers, and 1 - 1/2.1.
constexpr double kLacunarity = kParamLacunarity;
constexpr double kFade = kParamFade;
constexpr double kMinAmplitude = kParamMinAmplitude;

using kvnoise::bandFade;

// Turns (x, y) about (p, 0) by the record's angle, when it has one.
inline void rotateAboutPhase(const fractalsinfos* fi, double& x, double& y, double p)
{
  // Only rotSin is tested, so a record with rotSin 0 leaves the point alone whatever rotCos holds.
  if (fi->rotSin == 0.0)
    return;
  // The old offset is kept because x is overwritten before y is computed from it.
  double xs = x - p;
  x = xs * fi->rotCos - y * fi->rotSin + p;
  y = xs * fi->rotSin + y * fi->rotCos;
}

// With phaseFactor 1 a phase of 0 goes to 1.5708, then 3.1416, so successive octaves sample
// shifted places even without rotation.
inline double nextPhase(const fractalsinfos* fi, double p)
{
  return p * fi->phaseFactor + kHalfPi;
}

// ---- Record drivers ----

inline void blendToward(double& value, double target, double t)
{
  // t = 0 keeps value and t = 1 gives target. The record drivers pass the previous or far result
  // as target, so here t grows with distance past the band limit, while bandFade shrinks.
  value = value + (target - value) * t;
}
inline void blendToward(dvector2d& r, const dvector2d& target, double t)
{
  blendToward(r.x, target.x, t);
  blendToward(r.y, target.y, t);
}
inline void blendToward(dvector4d& r, const dvector4d& target, double t)
{
  blendToward(r.x, target.x, t);
  blendToward(r.y, target.y, t);
  blendToward(r.z, target.z, t);
  blendToward(r.w, target.w, t);
}

// The point of the MFPV2d family: the octave samples ((x + p) f, y f, z f)
// (z + p with `shiftZ`), and after each octave (x, y) turns about (p, 0) when
// `rotate`, then the phase advances.
struct PhasedWalk
{
  // x, y, z stay unscaled from octave to octave; the frequency enters only in point(), so the turn
  // in advance() works in unscaled coordinates.
  const fractalsinfos* fi;
  double x, y, z, p;
  bool rotate, shiftZ;

  dvector3d point(double f) const { return {(x + p) * f, y * f, (shiftZ ? z + p : z) * f}; }
  void advance(bool)
  {
    // The turn must come before the phase update, since it pivots about the phase of the octave
    // just sampled.
    if (rotate)
      rotateAboutPhase(fi, x, y, p);
    p = nextPhase(fi, p);
  }
};

// The point of the swap-and-turn drivers, moved by a mode map and the flag
// the body returned.
struct SwapTurnWalk
{
  // X, Y, Z already contain the frequency, so point() ignores its argument. The moves scale by the
  // same fi->lacunarity that the octave loop applies to f, which keeps the two in step.
  const fractalsinfos* fi;
  double X, Y, Z;
  uint16_t mode;

  dvector3d point(double) const { return {X, Y, Z}; }
  void advance(bool r)
  {
    const double L = fi->lacunarity, c = fi->rotCos, s = fi->rotSin;
    // Both old coordinates are saved because each new one depends on both.
    double x0 = X, y0 = Y;
    switch (mode) {
      case 0:
        // With L = 2 and (X, Y) = (1, 2), a true flag gives (4, 31) and a false one (-0.5, 2).
        X = r ? L * y0 : 3.5 - L * y0;
        Y = r ? 33.0 - L * x0 : L * x0;
        break;
      case 1:
        if (r) {
          // Z enters here as a plain offset and is never scaled in this mode, so it adds the same
          // amount after each octave.
          X = 0.2 * x0 - L * y0;
          Y = 0.2 * y0 + L * x0 + Z;
        } else {
          X = Z + L * y0 + 0.2 * x0;
          Y = 0.2 * y0 - L * x0;
        }
        break;
      case 2:
        // The flip happens before the scaling below, so the flag changes the sign of Z as well as
        // the direction of the turn.
        if (r)
          Z = -Z;
        X = r ? L * (c * x0 - s * y0) : L * (c * x0 + s * y0);
        Y = r ? L * (c * y0 + s * x0) : L * (c * y0 - s * x0);
        Z = L * Z;
        break;
      // The point stays put while the loop's f and weight still change, so the body sees the same
      // place with a new octave index.
      default:
        break;
    }
  }
};

// The point of MFPuscalar_procptr: turned by the record's angle and divided
// by g after each octave.
struct ScaledTurnWalk
{
  // Like SwapTurnWalk, this carries the frequency in the point. Dividing by g matches the loop's
  // lacunarity of 1/g, so g must not be 0.
  const fractalsinfos* fi;
  double X, Y, Z, g;

  dvector3d point(double) const { return {X, Y, Z}; }
  void advance(bool)
  {
    double x0 = X, y0 = Y;
    X = (x0 * fi->rotCos + y0 * fi->rotSin) / g;
    Y = (y0 * fi->rotCos - x0 * fi->rotSin) / g;
    Z = Z / g;
  }
};

struct LadderSettings
{
  // w goes to the body untouched, gain multiplies the weight, and fade is the divisor that makes t
  // reach 1 at fmax * lacunarity, which holds when it equals 1 - 1/lacunarity.
  double w, f0, fmax, gain, lacunarity, fade;
};

// The octave loop shared by every record driver: full octaves up to the band
// limit, then the blend of the last octave or of the far value.
template <class Record, class Walk>
void runRecordDriver(fractalsinfos* fi,
                     bool (*body)(fractalsinfos*, double, double, double, double, double*, double,
                                  short, Record*),
                     Walk& walk, const LadderSettings& s, Record* out)
{
  double state = 0.0;
  if (fi->octaves < 1) {
    fi->secondOutput = state;
    return;
  }
  double weight = 1.0, f = s.f0;
  short k = 0;
  // With f0 = 1, fmax = 10, lacunarity 2, fade 0.5 and enough octaves, f = 1, 2, 4 and 8 run in
  // full. Then f = 16 gives t = 6 / 8 = 0.75, so the fifth octave counts for a quarter.
  while (f <= s.fmax) {
    dvector3d q = walk.point(f);
    bool r = body(fi, q.x, q.y, q.z, s.w, &state, weight, k, out);
    weight *= s.gain;
    f *= s.lacunarity;
    walk.advance(r);
    k = short(k + 1);
    // Reaching the octave count ends the sum at once, with no faded octave, even if the next f
    // would lie past fmax.
    if (k >= fi->octaves) {
      fi->secondOutput = state;
      return;
    }
  }

  // Past the band limit; t is 0 at fmax, 1 at fmax * L.
  double t = (f - s.fmax) / (f * s.fade);
  if (k >= 1) {
    // When t is 1 or more the extra octave would have no effect, so it is skipped and the record
    // stays as the full octaves left it.
    if (t < 1.0) {
      // The body adds into *out in place, so the record and state must be copied before the call
      // to have something to blend back to.
      Record saved = *out;
      double savedState = state;
      dvector3d q = walk.point(f);
      body(fi, q.x, q.y, q.z, s.w, &state, weight, k, out);
      blendToward(*out, saved, t);
      blendToward(state, savedState, t);
    }
  } else {
    // The first frequency is already past the limit. The far value gets its own record and state,
    // so that octave 0 below still starts from a state of 0.
    Record far{};
    double farState = 0.0;
    body(fi, 0.0, 0.0, 0.0, s.w, &farState, weight, -1, &far);
    if (t < 1.0) {
      dvector3d q = walk.point(f);
      body(fi, q.x, q.y, q.z, s.w, &state, weight, 0, out);
      blendToward(*out, far, t);
      blendToward(state, farState, t);
    } else {
      *out = far;
      state = farState;
    }
  }
  fi->secondOutput = state;
}

}  // namespace

// ---- Scalar parameterised drivers ----

double Multifractal2Dparam_procptr(fractalsinfos* fi, FractalOctaveProc2D body, double x, double y,
                                   double phase, double w, double f0, double fmax, double amp,
                                   double gain)
{
  fi->accumulator = 0.0;
  // At f0 = 2.1 fmax the fade reaches 0, so beyond it even the first octave would add nothing.
  if (f0 > fmax * kLacunarity || fi->octaves < 1 || amp < kMinAmplitude) {
    fi->secondOutput = 0.0;
    return 0.0;
  }
  double f = f0, a = amp, p = phase, s = 0.0, sum = 0.0;
  short k = 0;
  for (;;) {
    // The body overwrites s, and the faded octave needs the earlier state to blend back toward.
    double s0 = s;
    double v = body(fi, (x - p) * f, y * f, w, &s, k);
    if (f > fmax) {
      // With fmax = 10 and f = 15, t is 1 - 5 / 7.857, about 0.364; that share of the octave's
      // value and of its state change is kept. The accumulator is not updated for this octave.
      double t = bandFade(f, fmax, kFade);
      s = s0 + (s - s0) * t;
      fi->secondOutput = s;
      return sum + t * a * v;
    }
    sum += a * v;
    fi->accumulator += s;
    rotateAboutPhase(fi, x, y, p);
    k = short(k + 1);
    p = nextPhase(fi, p);
    a *= gain;
    f *= kLacunarity;
    // Tested after the step, so a is the amplitude of the octave that would come next.
    if (k >= fi->octaves || a < kMinAmplitude) {
      fi->secondOutput = s;
      return sum;
    }
  }
}

double Multifractal3Dparam_procptr(fractalsinfos* fi, FractalOctaveProc3D body, double x, double y,
                                   double z, double phase, double w, double f0, double fmax,
                                   double amp, double gain)
{
  if (f0 > fmax * kLacunarity)
    return 0.0;
  // The body works directly on this field, so what it writes during the faded octave stays as it
  // is; only the returned value is faded.
  fi->secondOutput = 1.0;
  if (fi->octaves < 1 || amp < kMinAmplitude)
    return 0.0;
  double f = f0, a = amp, p = phase, sum = 0.0;
  short k = 0;
  for (;;) {
    double v = body(fi, (x - p) * f, y * f, z * f, w, &fi->secondOutput, k);
    if (f > fmax)
      return sum + bandFade(f, fmax, kFade) * a * v;
    sum += a * v;
    rotateAboutPhase(fi, x, y, p);
    k = short(k + 1);
    if (k >= fi->octaves)
      return sum;
    p = nextPhase(fi, p);
    a *= gain;
    f *= kLacunarity;
    if (a < kMinAmplitude)
      return sum;
  }
}

void Multifractal2DparamVec_procptr(fractalsinfos* fi, FractalOctaveProcVector body, double x,
                                    double y, double phase, double w, double f0, double fmax,
                                    double amp, double gain, dvector2d* out)
{
  // Written as a negation so that a NaN limit or frequency also gives the zero vector, as does f0
  // exactly at the limit.
  if (!(fmax * kLacunarity > f0) || fi->octaves < 1) {
    *out = dvector2d{};
    return;
  }
  constexpr double kVectorMinAmplitude = 1e-8;
  double f = f0, a = amp, p = phase, s1 = 0.0, s2 = 0.0;
  short k = 0;
  for (;;) {
    // out serves as scratch for each octave while s1 and s2 hold the sums, so the caller sees a
    // valid result only after one of the returns.
    body(fi, (x - p) * f, y * f, w, &fi->secondOutput, k, out);
    if (f > fmax) {
      double t = bandFade(f, fmax, kFade);
      *out = dvector2d{s1 + t * a * out->x, s2 + t * a * out->y};
      return;
    }
    s1 += a * out->x;
    s2 += a * out->y;
    rotateAboutPhase(fi, x, y, p);
    a *= gain;
    p = nextPhase(fi, p);
    f *= kLacunarity;
    k = short(k + 1);
    if (a < kVectorMinAmplitude || k >= fi->octaves) {
      *out = dvector2d{s1, s2};
      return;
    }
  }
}

double RGBMultifractal2Dparam_procptr(fractalsinfos* fi, FractalOctaveProcRGB body, double x,
                                      double y, double phase, double w, double f0, double fmax,
                                      double amp, double gain, double* rgb)
{
  if (amp < kMinAmplitude)
    return 0.0;
  constexpr short kMaxOctaves = 7;
  double f = f0, a = amp, p = phase, state = 0.0;
  for (short k = 0; k < kMaxOctaves; k++) {
    double fade = f <= fmax ? 1.0 : bandFade(f, fmax, kFade);
    body(fi->tables, (x - p) * f, y * f, fade, w, &state, k, rgb);
    rotateAboutPhase(fi, x, y, p);
    p = nextPhase(fi, p);
    // The amplitude never scales the colour, since the body receives only fade. Multiplying fade
    // in makes a nearly faded octave end the loop early.
    a = a * fade * gain;
    f *= kLacunarity;
    if (a < kMinAmplitude)
      break;
  }
  return 0.0;
}

double RGBMultifractal3Dparam_procptr(fractalsinfos* fi, FractalOctaveProcRGB3D body, double x,
                                      double y, double z, double phase, double w, double f0,
                                      double fmax, double amp, double gain, double* out)
{
  if (fi->octaves < 1 || amp < kMinAmplitude)
    return 0.0;
  // Fixed turn of 30 degrees, applied in the x-y plane, then in the y-z plane.
  constexpr double kCos = 0.866025, kSin = 0.5;
  double f = f0, a = amp, p = phase, sum = 0.0, state = 1.0;
  short k = 0;
  for (;;) {
    // p is subtracted here and not added back after the turn, so the offsets build up in the
    // point, unlike in rotateAboutPhase.
    double xs = x - p;
    double v = body(fi->tables, xs * f, y * f, z * f, w, &state, k, out);
    if (f > fmax)
      return sum + bandFade(f, fmax, kFade) * a * v;
    sum += a * v;
    f *= kLacunarity;
    x = kCos * xs - kSin * y;
    // y1 is the y after the first turn; the second turn needs it for both y and z, so y must not
    // be replaced before z is computed from it.
    double y1 = kCos * y + kSin * xs;
    y = kCos * y1 + kSin * z;
    z = kCos * z - kSin * y1;
    p = nextPhase(fi, p);
    a *= gain;
    k = short(k + 1);
    if (k >= fi->octaves || a < kMinAmplitude)
      return sum;
  }
}

// ---- Record drivers ----

void MFPV2d_procptr(fractalsinfos* fi, FractalOctaveProcRecord2 body, double x, double y, double z,
                    double phase, double w, double f0, double fmax, double gain, dvector2d* out)
{
  PhasedWalk walk{fi, x, y, z, phase, true, false};
  runRecordDriver(fi, body, walk, {w, f0, fmax, gain, fi->lacunarity, fi->fade}, out);
}

void MFPV2dnr_procptr(fractalsinfos* fi, FractalOctaveProcRecord2 body, double x, double y,
                      double z, double phase, double w, double f0, double fmax, double gain,
                      dvector2d* out)
{
  PhasedWalk walk{fi, x, y, z, phase, false, true};
  runRecordDriver(fi, body, walk, {w, f0, fmax, gain, fi->lacunarity, fi->fade}, out);
}

void MFPV4d_procptr(fractalsinfos* fi, FractalOctaveProcRecord4 body, double x, double y, double z,
                    double phase, double w, double f0, double fmax, double gain, dvector4d* out)
{
  PhasedWalk walk{fi, x, y, z, phase, true, false};
  runRecordDriver(fi, body, walk, {w, f0, fmax, gain, fi->lacunarity, fi->fade}, out);
}

void MFPsw_procptr(fractalsinfos* fi, FractalOctaveProcRecord4 body, double x, double y, double z,
                   uint16_t mode, double w, double f0, double fmax, double gain, dvector4d* out)
{
  // z is scaled by f0 only in mode 2, the one mode whose moves also scale Z.
  SwapTurnWalk walk{fi, x * f0, y * f0, mode == 2 ? z * f0 : z, mode};
  runRecordDriver(fi, body, walk, {w, f0, fmax, gain, fi->lacunarity, fi->fade}, out);
}

void MFPswscalarA2_procptr(fractalsinfos* fi, FractalOctaveProcRecord1 body, double x, double y,
                           double z, double w, double f0, double fmax, double gain, double* out)
{
  SwapTurnWalk walk{fi, x * f0, y * f0, z * f0, 2};
  runRecordDriver(fi, body, walk, {w, f0, fmax, gain, fi->lacunarity, fi->fade}, out);
}

void MFPuscalar_procptr(fractalsinfos* fi, FractalOctaveProcRecord1 body, double x, double y,
                        double z, double w, double f0, double fmax, double g, double* out)
{
  ScaledTurnWalk walk{fi, x * f0, y * f0, z * f0, g};
  // g is both the weight factor and the inverse lacunarity: g = 0.5 doubles the frequency, halves
  // the weight and gives a fade divisor of 0.5, so the fade ends at fmax / g.
  runRecordDriver(fi, body, walk, {w, f0, fmax, g, 1.0 / g, 1.0 - g}, out);
}
