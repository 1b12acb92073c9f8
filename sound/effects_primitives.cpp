/*
 * Does the per-sample arithmetic of the effects: biquad steps and designs, soft clips, ring delays
 * and short convolutions. The designers write a filter's six coefficients and the kernel setups
 * write the taps behind a ring, so either can be redone while the signal history stays in place.
 * The ring functions keep no position of their own: the caller passes n, raises it by one per
 * sample and hands in the same buffer and L each time. Kernels must be set up before
 * rotfilter_line, ROT_ECHO or ROT_FLTFEEDBACK convolves with them.
 */
#include "sound/effects_primitives.h"

#include <cmath>

#include "sound/rtaudio.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Leaves the eight state doubles alone, so a redesign during playback carries on from the running
// history.
void setCoefficients(filtersecondorder* f, double gain, double a1, double a2, double b0, double b1,
                     double b2)
{
  f->gain = gain;
  f->a1 = a1;
  f->a2 = a2;
  f->b0 = b0;
  f->b1 = b1;
  f->b2 = b2;
}

void stepChannel(const filtersecondorder& f, double& x, double& y1, double& y2, double& x1,
                 double& x2)
{
  // y is stored before the gain, so a gain change does not alter the feedback loop. The older
  // values must shift first, or x2 and y2 would take the new sample's.
  double y = f.b0 * x + f.b1 * x1 + f.b2 * x2 + f.a1 * y1 + f.a2 * y2;
  x2 = x1;
  x1 = x;
  y2 = y1;
  y1 = y;
  x = f.gain * y;
}

// (1 - r)^2 (1 - 2 r cos 2 theta + r^2): the squared response the hp and lp
// designs normalise by.
double poleResponse(double r, double theta)
{
  // For |r| < 1 the last factor is at least (1 - |r|)^2, so the designers never take the root of a
  // negative number.
  return (1 - r) * (1 - r) * (1 - 2 * r * std::cos(2 * theta) + r * r);
}

// Integer part of a position for ring arithmetic; a position that is not a
// usable number reads slot 0.
int64_t positionFloor(double p, double& frac)
{
  // Floor, not truncation, keeps frac in 0 .. 1 below zero: -0.25 gives slot -1 and frac 0.75.
  double fl = std::floor(p);
  // Written as a negated comparison so that NaN and infinity fail it too; converting those to
  // int64_t would be undefined.
  if (!(std::fabs(fl) < 4.0e15)) {
    frac = 0;
    return 0;
  }
  frac = p - fl;
  return int64_t(fl);
}

double convolveRing(const double* ring, const double* kernel, int32_t K, int64_t n)
{
  double sum = 0;
  // Starts at the oldest sample, so the last tap meets the newest. With K = 4 and n = 5 the slots
  // run 2, 3, 0, 1.
  int32_t slot = ringslot(n + 1, K);
  for (int32_t j = 0; j < K; ++j) {
    sum += ring[slot] * kernel[j];
    if (++slot == K)
      slot = 0;
  }
  return sum;
}

void scaleTaps(double* taps, int32_t L, double factor)
{
  for (int32_t j = 0; j < L; ++j)
    taps[j] *= factor;
}

}  // namespace

// --- Filter step and designers -------------------------------------------

void clearresonnantfilter(filtersecondorder* f)
{
  f->ly1 = f->ly2 = f->lx1 = f->lx2 = 0;
  f->ry1 = f->ry2 = f->rx1 = f->rx2 = 0;
}

void copyfiltercoefficients(filtersecondorder* to, const filtersecondorder& from)
{
  setCoefficients(to, from.gain, from.a1, from.a2, from.b0, from.b1, from.b2);
}

void applySOfilter(filtersecondorder* f, double* left, double* right)
{
  stepChannel(*f, *left, f->ly1, f->ly2, f->lx1, f->lx2);
  if (right)
    stepChannel(*f, *right, f->ry1, f->ry2, f->rx1, f->rx2);
}

double filtertheta(double f)
{
  return (f - kFXlowestFrequency) / (gSAMPLERATE * 0.5) * kPi;
}

namespace {

double resonatorRadius(double q)
{
  return 0.9999 - 0.2499 * q;
}

double resonatorGain(double r)
{
  // The level drops as the poles near the circle: r = 0.65 gives about 0.467, r = 0.9999 about
  // 0.25.
  return ((1 - r * r) * 0.5 - 1) * 0.75 + 1;
}

// A pole radius held inside the unit circle (to +-0.9999): beyond it the
// filter's output grows without end. NaN gives 0.
double stableRadius(double r)
{
  // NaN needs its own test, because fmin would ignore it and return 0.9999, the longest ring of
  // all.
  return r == r ? std::fmax(-0.9999, std::fmin(r, 0.9999)) : 0.0;
}

void setResonator(filtersecondorder* f, double angle, double q, double gainFactor)
{
  // A resonance below 0 would put the poles on or outside the unit circle.
  double r = stableRadius(resonatorRadius(q));
  // Since the step adds its feedback, these signs put the pole pair at radius r and at plus and
  // minus angle. q = 0 gives r = 0.9999, a long ring; q = 1 gives 0.65, a short one.
  setCoefficients(f, resonatorGain(r) * gainFactor, 2 * r * std::cos(angle), -r * r, 1, 0, -r);
}

void setPassThrough(filtersecondorder* f, double g)
{
  setCoefficients(f, g, 0, 0, 1, 0, 0);
}

}  // namespace

void Setupresonnantfilter(filtersecondorder* f, double freq, double q)
{
  setResonator(f, filtertheta(freq), q, 1.0);
}

void SetupGSOfilter(filtersecondorder* f, int32_t type, double g, double freq, double q)
{
  // Below 21.5332 Hz the design sits at the lowest frequency, whose angle
  // is kept as the constant 135.29708585655948 / rate (2 pi x 21.5332).
  // Above half the rate the designs turn unstable (sin w < 0): the
  // frequency is held to 0.49 x the rate.
  double w = freq >= 21.5332
                 ? 2 * kPi * std::fmin(freq, kFXhighestFraction * gSAMPLERATE) / gSAMPLERATE
                 : 135.29708585655948 / gSAMPLERATE;
  // Returns before q is limited for the other types; setResonator bounds the radius itself.
  if (type == 0) {
    setResonator(f, w, q, g);
    return;
  }
  // The bandwidth is held to 0 .. 16 octaves (q to 0 .. 8/3): beyond it the
  // design's numbers overflow.
  q = q >= 0 ? std::fmin(q, kFXwidestQ) : 0.0;
  // The floor of 1/12 octave keeps A above 1, or q = 0 would divide by zero in Q. q = 0.5 gives 3
  // octaves, A = 8 and Q of about 0.404.
  double octaves = std::fmax(6 * q, 1.0 / 12.0);
  double A = std::pow(2.0, octaves);
  double Q = std::sqrt(A) / (A - 1);
  double alpha = std::sin(w) / (2 * Q);
  double c = std::cos(w);
  double b0, b1, b2, a0, a1, a2, gain;
  switch (type) {
    case 1:  // notch
      b0 = 1, b1 = -2 * c, b2 = 1;
      a0 = 1 + alpha, a1 = -2 * c, a2 = 1 - alpha;
      gain = 0.75 * g;
      break;
    case 2:
    case 6:  // peak of amplitude 8
      // At the design frequency the ratio is 8 / (1/8) = 64, which the gain of 0.072 brings to
      // about 4.6 g.
      b0 = 1 + 8 * alpha, b1 = -2 * c, b2 = 1 - 8 * alpha;
      a0 = 1 + alpha / 8, a1 = -2 * c, a2 = 1 - alpha / 8;
      gain = 0.072 * g;
      break;
    case 3:  // high-pass
      b0 = (1 + c) / 2, b1 = -(1 + c), b2 = (1 + c) / 2;
      a0 = 1 + alpha, a1 = -2 * c, a2 = 1 - alpha;
      // The make-up gain climbs with frequency, from about g at the bottom to 2.96 g at 0.49 x the
      // rate.
      gain = (2 * w / kPi + 1) * g;
      break;
    case 4:  // low-pass
      b0 = (1 - c) / 2, b1 = 1 - c, b2 = (1 - c) / 2;
      a0 = 1 + alpha, a1 = -2 * c, a2 = 1 - alpha;
      gain = g;
      break;
    case 5:  // band-pass, peak gain alpha
      b0 = alpha, b1 = 0, b2 = -alpha;
      a0 = 1 + alpha, a1 = -2 * c, a2 = 1 - alpha;
      gain = ((1 - q * q) * 0.8 + 0.8) * g;
      break;
    default:
      setPassThrough(f, g);
      return;
  }
  // a1 and a2 change sign here because applySOfilter adds the feedback. alpha is not negative, so
  // a0 is at least 1 and the division is defined.
  double sb0 = b0 / a0, sb1 = b1 / a0, sb2 = b2 / a0, sa1 = -a1 / a0, sa2 = -a2 / a0;
  // One test covers all six values, as a NaN or infinity in any of them carries into the sum.
  if (!std::isfinite(sb0 + sb1 + sb2 + sa1 + sa2 + gain)) {
    setPassThrough(f, g);
    return;
  }
  setCoefficients(f, gain, sa1, sa2, sb0, sb1, sb2);
}

void Setuphpfilter(filtersecondorder* f, double freq, double q)
{
  double theta = filtertheta(freq);
  double r = stableRadius(0.5 - 0.49 * q);
  // b0 = 1 and b1 = -1 cancel a constant input. a1 and a2 keep their textbook signs, so these
  // coefficients must not go to applySOfilter.
  setCoefficients(f, 2 * std::sqrt(poleResponse(r, theta)), -2 * r * std::cos(theta), r * r, 1, -1,
                  0);
}

void Setuplpfilter(filtersecondorder* f, double freq, double q)
{
  // The resonance loses its hold as theta rises: with q = 1 the radius is 0.5 at theta 0 and 0.8
  // at a quarter of the rate, where q no longer matters.
  double theta = filtertheta(freq);
  // Above a quarter of the rate a resonance over 2/3 would carry the radius
  // past 1: it is held inside the unit circle.
  double r = stableRadius(0.8 - 0.3 * q * (kPi / 2 - theta) / (kPi / 2));
  setCoefficients(f, 1.5 * std::sqrt(poleResponse(r, theta)), -2 * r * std::cos(theta), r * r, 1,
                  1 - q, 0);
}

// --- Soft clips ----------------------------------------------------------

double compressorA(double x)
{
  // x = 0.75 gives y = 0.5 and a result of 0.75. The curve reaches 1 at x = 1.5 with zero slope,
  // so the limit sets in without a corner.
  double y = 2 * x / 3;
  if (y >= 0)
    return y > 1 ? 1 : 1 - (y - 1) * (y - 1);
  return y < -1 ? -1 : (-y - 1) * (-y - 1) - 1;
}

double compressorB(double x)
{
  double a = std::fabs(x);
  if (a <= 0.5)
    return x;
  // The parabola equals a - (a - 0.5)^2 / 2: it leaves 0.5 with slope 1 and arrives at 1 with
  // slope 0. An input of 1 gives 0.875.
  double v = a > 1.5 ? 1.0 : (a - 0.5) * ((a + 0.5) / 2 - a) + a;
  return x < 0 ? -v : v;
}

// --- Rings -----------------------------------------------------------------

int32_t ringslot(int64_t i, int32_t L)
{
  // The remainder takes the sign of i, so -1 with L = 8 gives -1 and must be moved up to slot 7.
  int64_t m = i % L;
  return int32_t(m < 0 ? m + L : m);
}

double ringread(const double* buffer, int32_t L, double position)
{
  double frac;
  int64_t i = positionFloor(position, frac);
  double a = buffer[ringslot(i, L)];
  double b = buffer[ringslot(i + 1, L)];
  return a + (b - a) * frac;
}

double ROT_DELAY(int64_t n, double* buffer, int32_t L, double x)
{
  // Reading comes first so that L = 1 still returns the previous sample. For L >= 2 the delay is L
  // - 1 samples.
  double r = buffer[ringslot(n + 1, L)];
  buffer[ringslot(n, L)] = x;
  return r;
}

double ROT_VARDELAY(int64_t n, double* buffer, int32_t L, double x, double d)
{
  buffer[ringslot(n, L)] = x;
  // d is a position in the ring, not a distance behind n, so the caller must move it along. Adding
  // 2 L leaves the slot unchanged, and x is already written should d point at it.
  return ringread(buffer, L, 2.0 * L + d);
}

double ROT_VARFEEDBACK(int64_t n, double* buffer, int32_t L, double x, double d, double gin,
                       double gfb)
{
  // The read must precede the write, since the stored value is built from it.
  double r = ringread(buffer, L, 2.0 * L + d);
  double y = gin * x + gfb * r;
  buffer[ringslot(n, L)] = y;
  return y;
}

double ROT_VARFEEDBACK_Smooth(int64_t n, double* buffer, int32_t L, double x, double d, double gin,
                              double gfb, double s)
{
  double p = 2.0 * L + d;
  double r = ringread(buffer, L, p);
  if (s > 0) {
    double frac;
    int64_t i = positionFloor(p, frac);
    // The mean of three neighbouring slots dulls the echo; s = 0 keeps the plain blend and s = 1
    // uses the mean alone.
    double mean =
        (buffer[ringslot(i, L)] + buffer[ringslot(i + 1, L)] + buffer[ringslot(i + 2, L)]) *
        0.3333333;
    r += (mean - r) * s;
  }
  // The clip sits inside the loop, so a feedback gain over 1 saturates at +-1 instead of growing.
  double y = compressorB(gin * x + gfb * r);
  buffer[ringslot(n, L)] = y;
  return y;
}

double ROT_VARCOMB(int64_t n, double* buffer, int32_t L, double x, double d, double dry, double wet)
{
  // Here d is a distance behind n, usable from 1 to L. With L = 100, n = 250 and d = 10.5 the
  // position 339.5 blends slots 39 and 40, the samples 11 and 10 steps back.
  double r = ringread(buffer, L, double(L + n) - d);
  buffer[ringslot(n, L)] = x;
  return dry * x + wet * r;
}

double ROT_FEEDBACK(int64_t n, double* buffer, int32_t L, double x, double gin, double gfb)
{
  double r = buffer[ringslot(n + 1, L)];
  buffer[ringslot(n, L)] = gin * x + gfb * r;
  return r;
}

double ROT_FEEDBACK2(int64_t n, double* buffer, int32_t L, double x, double gin, double gfb)
{
  double r = buffer[ringslot(n + 1, L)];
  double previous = buffer[L];
  // Two successive reads are summed, which softens high frequencies but doubles the loop gain for
  // slow signals: gfb must stay below 0.5 in size for them to die away.
  buffer[ringslot(n, L)] = gin * x + gfb * (previous + r);
  buffer[L] = r;
  return r;
}

double ALLPASSREVFILTER(int64_t n, double* buffer, int32_t L, double x, double g, double k)
{
  double* outputs = buffer;
  double* inputs = buffer + L;
  int32_t read = ringslot(n + 1, L), write = ringslot(n, L);
  double xo = inputs[read];
  double yo = outputs[read];
  inputs[write] = x;
  // Both rings are read L - 1 samples back for L >= 2. The recirculating part is g x k, which must
  // stay below 1 in size for the tail to decay.
  double y = (xo + g * yo) * k - g * x;
  outputs[write] = y;
  return y;
}

double ROT_COMB(int64_t n, double* buffer, int32_t L, double x, double g, double k)
{
  double* outputs = buffer;
  double* inputs = buffer + L;
  double& state = buffer[2 * L];
  int32_t read = ringslot(n + 1, L), write = ringslot(n, L);
  double xo = inputs[read];
  inputs[write] = x;
  double yo = outputs[read];
  // k blends the last two delayed outputs: 0 leaves the echo bright, 0.5 averages the pair. state
  // is replaced only after this use.
  double y = xo + g * ((1 - k) * yo + k * state);
  state = yo;
  outputs[write] = y;
  return y;
}

double ROT_COMBFEEDBACK(int64_t n, double* buffer, int32_t L, double x, double d, double g,
                        double k)
{
  double p = double(L + n) - d;
  double a = ringread(buffer, L, p);
  double b = ringread(buffer, L, p - 1);
  // a lies d samples back and b one further, so d may run from 1 to L - 1. k = 1 takes a alone,
  // the reverse of ROT_COMB's sense.
  double c = (b + (a - b) * k - 0.8 * x) * g;
  buffer[ringslot(n, L)] = x + c;
  // Returns the delayed signal alone; ROT_COMBFEEDBACKB returns the stored sum, with x in it.
  return a;
}

double ROT_COMBFEEDBACKB(int64_t n, double* buffer, int32_t L, double x, double d, double g,
                         double k)
{
  double p = double(L + n) - d;
  double a = ringread(buffer, L, p);
  if (k < 1) {
    double b = ringread(buffer, L, p - 1);
    a = b + (a - b) * k;
  }
  double y = (a - 0.8 * x) * g + x;
  buffer[ringslot(n, L)] = y;
  return y;
}

double ROT_AVERAGE(int64_t n, double* buffer, int32_t L, double x, double m)
{
  double o = buffer[ringslot(n + 1, L)];
  buffer[ringslot(n, L)] = x;
  // The mean is not kept in the buffer: the caller passes each result back as the next m. With L =
  // 4, x = 1, o = 0.2 and m = 0.5 the result is 0.7.
  return (x - o) / L + m;
}

double rotfilter_line(int64_t n, double* buffer, int32_t L, double x)
{
  buffer[ringslot(n, L)] = x;
  return convolveRing(buffer, buffer + L, L, n);
}

double ROT_ECHO(int64_t n, double* buffer, int32_t L, int32_t offset, int32_t K, double x,
                double gin, double gfb)
{
  double* kring = buffer + offset;
  // The oldest echo enters the K ring before the convolution, so the filter works inside the loop
  // and each repeat is filtered again. The K ring and its taps need 2 K doubles clear of the main
  // ring.
  kring[ringslot(n, K)] = buffer[ringslot(n + 1, L)];
  double y = convolveRing(kring, kring + K, K, n);
  buffer[ringslot(n, L)] = gin * x + gfb * y;
  return y;
}

double ROT_FLTFEEDBACK(int64_t n, double* buffer, int32_t L, int32_t K, double x, double gin,
                       double gfb)
{
  return ROT_ECHO(n, buffer, L, L, K, x, gin, gfb);
}

// --- Kernels -----------------------------------------------------------------

void rotfilter_setup(double* buffer, int32_t L, double s, double total)
{
  if (L < 1)
    return;
  double* taps = buffer + L;
  double sum = 0;
  for (int32_t j = 0; j < L; ++j) {
    double k = double(j - L / 2);
    taps[j] = std::exp(-k * k * s);
    sum += taps[j];
  }
  // The centre tap is 1, so the sum fails this test only when s makes it NaN or infinite; the taps
  // then stay unscaled. Taps 0.5, 1, 0.5 with total 1 become 0.25, 0.5, 0.25.
  if (sum > 0 && std::isfinite(sum))
    scaleTaps(taps, L, total / sum);
}

void rotfilter_sine(double* buffer, int32_t L, double cycles, double total)
{
  if (L < 1)
    return;
  double* taps = buffer + L;
  double sum = 0;
  for (int32_t j = 0; j < L; ++j) {
    double t = L > 1 ? double(j) / (L - 1) : 0.0;
    taps[j] =
        std::sin(t * kPi * (2 * cycles + 2)) * (0.5 * std::cos((t - 0.5) * 6.2831853072) + 0.5);
    sum += taps[j];
  }
  // Positive and negative taps can cancel to a sum near 0, and dividing by that would blow the
  // kernel up.
  scaleTaps(taps, L, sum > 1 ? total / sum : total);
}
