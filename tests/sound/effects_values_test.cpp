// The values of the room, ping-pong, futur and wave-shaping modes (7, 10, 11,
// 12, 13) against references written here as plain difference equations
// over whole signals (a delay of D samples reads index n - D of the
// history), not as rings: the mode's output must match sample for sample.
// The stage lengths follow the mode's description: milliseconds become
// samples as trunc(ms x 0.001 x rate); a ring of L slots delays by L - 1.
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

#include "sound/effects.h"
#include "sound/effects_primitives.h"
#include "sound/rtaudio.h"

namespace effects_values_test {

namespace {

using Signal = std::vector<double>;

constexpr double kRate = 44100.0;
constexpr int32_t kBlock = 512;

int32_t samplesOf(double ms)
{
  return int32_t(ms * 0.001 * kRate);
}

// The value n - d of a history, 0 before its start.
double at(const Signal& s, int64_t n)
{
  return n >= 0 && n < int64_t(s.size()) ? s[size_t(n)] : 0.0;
}

// y[n] = (x[n - D] + g y[n - D]) k - g x[n]: the allpass stage of the modes.
Signal allpass(const Signal& x, int32_t delay, double g, double k)
{
  Signal y(x.size());
  for (int64_t n = 0; n < int64_t(x.size()); ++n)
    y[size_t(n)] = (at(x, n - delay) + g * at(y, n - delay)) * k - g * x[size_t(n)];
  return y;
}

// y[n] = (A - 0.8 x[n]) g + x[n], A = y[n - d - 1] + (y[n - d] - y[n - d - 1]) blend:
// the feedback comb of the modes.
Signal comb(const Signal& x, int32_t d, double g, double blend)
{
  Signal y(x.size());
  for (int64_t n = 0; n < int64_t(x.size()); ++n) {
    const double a = at(y, n - d), b = at(y, n - d - 1);
    const double read = blend < 1 ? b + (a - b) * blend : a;
    y[size_t(n)] = (read - 0.8 * x[size_t(n)]) * g + x[size_t(n)];
  }
  return y;
}

// y[n] = sum_j kernel[j] x[n - (K - 1) + j]: the convolution of the last K inputs.
Signal convolve(const Signal& x, const std::vector<double>& kernel)
{
  const int64_t K = int64_t(kernel.size());
  Signal y(x.size());
  for (int64_t n = 0; n < int64_t(x.size()); ++n)
    for (int64_t j = 0; j < K; ++j)
      y[size_t(n)] += kernel[size_t(j)] * at(x, n - (K - 1) + j);
  return y;
}

Signal delayed(const Signal& x, int32_t d)
{
  Signal y(x.size());
  for (int64_t n = 0; n < int64_t(x.size()); ++n)
    y[size_t(n)] = at(x, n - d);
  return y;
}

// exp(-(j - K/2)^2 s) for j < K, summing to 1.
std::vector<double> gaussian(int K, double s)
{
  std::vector<double> k(static_cast<size_t>(K));
  double sum = 0;
  for (int j = 0; j < K; ++j) {
    k[size_t(j)] = std::exp(-double((j - K / 2) * (j - K / 2)) * s);
    sum += k[size_t(j)];
  }
  for (double& v : k)
    v /= sum;
  return k;
}

// ((wet - x) mix + x), sample by sample.
Signal mixed(const Signal& wet, const Signal& x, double mix)
{
  Signal y(x.size());
  for (size_t i = 0; i < x.size(); ++i)
    y[i] = (wet[i] - x[i]) * mix + x[i];
  return y;
}

Signal noise(size_t n, uint32_t seed)
{
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> d(-0.5, 0.5);
  Signal v(n);
  for (double& x : v)
    x = d(gen);
  return v;
}

// The effect in `mode` with the caller's settings, run over whole signals in
// blocks of 512 with the stored output kind at level 1.
class Mode
{
public:
  explicit Mode(int16_t mode)
  {
    s.pan = 0.5;
    s.level = 1.0;
    SoundEffects_FilterModeChanged(&s, rt.get(), mode);
  }
  ~Mode() { SoundEffects_FilterKill(&s, rt.get()); }

  void run(const Signal& inL, const Signal& inR, Signal& outL, Signal& outR)
  {
    SoundEffects_FilterAdjust(&s, rt.get(), true);
    outL.assign(inL.size(), 0.0);
    outR.assign(inR.size(), 0.0);
    for (size_t at = 0; at < inL.size(); at += kBlock) {
      const int32_t n = int32_t(std::min<size_t>(kBlock, inL.size() - at));
      rt->position = uint32_t(at);
      rt->run(&s, rt.get(), inL.data() + at, inR.data() + at, outL.data() + at, outR.data() + at,
              kFXstoreDouble, n);
    }
  }

  filterinfos s;
  std::unique_ptr<FXruntime> rt = std::make_unique<FXruntime>();
};

void expectSame(const Signal& ours, const Signal& want, const char* what)
{
  ASSERT_EQ(ours.size(), want.size());
  double worst = 0, peak = 0;
  size_t where = 0;
  for (size_t i = 0; i < ours.size(); ++i) {
    peak = std::max(peak, std::fabs(want[i]));
    if (std::fabs(ours[i] - want[i]) > worst) {
      worst = std::fabs(ours[i] - want[i]);
      where = i;
    }
  }
  EXPECT_LT(worst, 1e-9) << what << ": sample " << where << " is " << ours[where] << ", not "
                         << want[where];
  EXPECT_GT(peak, 1e-3) << what << ": the reference is silent";
}

class EffectValues : public ::testing::Test
{
protected:
  void SetUp() override { gSAMPLERATE = kRate; }
};

// Mode 7: each channel four allpass stages of gain g = 0.5 p2 and factor
// 1 - g^2 over the input x p4 (stage lengths 100, 68, 19.5, 5.85 ms on the
// left, 98, 67, 16.5, 7.85 ms on the right, x the size 0.01 p3).
TEST_F(EffectValues, EarlyReflectionsAreFourAllpassStagesPerChannel)
{
  Mode fx(7);
  fx.s.p1 = 0.7;
  fx.s.p2 = 1.2;
  fx.s.p3 = 60.0;  // size 0.6
  fx.s.p4 = 1.3;
  const size_t n = 12000;
  Signal inL = noise(n, 1), inR(n, 0.0), outL, outR;
  inR[0] = 1.0;
  fx.run(inL, inR, outL, outR);
  const double stages[2][4] = {{100, 68, 19.5, 5.85}, {98, 67, 16.5, 7.85}};
  const double g = 0.6, size = 0.01 * 60.0;
  const Signal* in[2] = {&inL, &inR};
  const Signal* out[2] = {&outL, &outR};
  for (int ch = 0; ch < 2; ++ch) {
    Signal wet = *in[ch];
    for (double& v : wet)
      v *= 1.3;
    for (double ms : stages[ch])
      wet = allpass(wet, samplesOf(ms * size) - 1, g, 1 - g * g);
    expectSame(*out[ch], mixed(wet, *in[ch], 0.7), ch ? "right" : "left");
  }
}

// Mode 10: the inputs pass a pre-delay of time1; each channel's long ring
// (time2) feeds its smoothed echo (an 11-tap Gaussian of steepness p3) into
// the other channel's result: result = (1 - fb/4) pre + fb echo(other).
TEST_F(EffectValues, PingPongSendsEachEchoToTheOtherChannel)
{
  Mode fx(10);
  fx.s.time1 = 30;
  fx.s.time2 = 40;
  fx.s.p1 = 0.8;
  fx.s.p2 = 0.7;
  fx.s.p3 = 0.3;
  const size_t n = 9000;
  Signal inL(n, 0.0), inR(n, 0.0), outL, outR;
  inL[0] = 1.0;
  for (size_t i = 5000; i < 5400; ++i)
    inR[i] = std::sin(0.05 * double(i));
  fx.run(inL, inR, outL, outR);

  const int32_t pre = samplesOf(30) - 1, longDelay = samplesOf(40) - 1;
  const std::vector<double> kernel = gaussian(11, 0.3);
  const double fb = 0.7, gin = 1 - 0.25 * fb;
  const Signal preL = delayed(inL, pre), preR = delayed(inR, pre);
  Signal resultL(n), resultR(n);
  for (int64_t i = 0; i < int64_t(n); ++i) {
    double echoL = 0, echoR = 0;
    for (int64_t j = 0; j < 11; ++j) {
      echoL += kernel[size_t(j)] * at(resultL, i - 10 + j - longDelay);
      echoR += kernel[size_t(j)] * at(resultR, i - 10 + j - longDelay);
    }
    resultL[size_t(i)] = gin * preL[size_t(i)] + fb * echoR;
    resultR[size_t(i)] = gin * preR[size_t(i)] + fb * echoL;
  }
  expectSame(outL, mixed(resultL, inL, 0.8), "left");
  expectSame(outR, mixed(resultR, inR, 0.8), "right");
  // The left impulse comes back on the right first.
  EXPECT_GT(std::fabs(outR[size_t(pre + longDelay + 5)]), 0.05);
}

// Mode 11 (variant 0): a pre-delay, five feedback combs per channel (their
// sum x 0.2), two allpass stages, the 9-tap Gaussian tone kernel; the wet
// signal x p1 is added to the dry input.
TEST_F(EffectValues, ReverbIsCombsAllpassesAndToneAddedToTheInput)
{
  Mode fx(11);
  fx.s.p1 = 0.6;
  fx.s.p2 = 0.8;   // decay
  fx.s.p3 = 40.0;  // room size: x 0.4
  fx.s.p4 = 0.3;   // damping
  const size_t n = 10000;
  Signal inL = noise(n, 2), inR(n, 0.0), outL, outR;
  for (size_t i = 0; i < 2000; ++i)
    inR[i] = std::sin(0.011 * double(i));
  fx.run(inL, inR, outL, outR);

  const double combsMs[10] = {97.7, 79.0, 37.0, 17.0, 97.1, 73.0, 41.0, 13.0, 29.0, 53.0};
  const double size = 0.01 * 40.0, decay = 0.8, damping = 0.3;
  const double combGain = 0.5 + 0.45 * decay * (2 - decay), blend = 0.5 + 0.45 * damping;
  const double g = 0.7 - 0.25 * decay;
  const int32_t pre = samplesOf(std::min(0.005 * 40.0 * 35 + 15, 50.0)) - 1;
  const std::vector<double> tone = gaussian(9, damping);
  const Signal* in[2] = {&inL, &inR};
  const Signal* out[2] = {&outL, &outR};
  for (int ch = 0; ch < 2; ++ch) {
    const Signal x = delayed(*in[ch], pre);
    Signal sum(n, 0.0);
    for (int k = 0; k < 5; ++k) {
      const Signal y = comb(x, samplesOf(combsMs[2 * k + ch] * size), combGain, blend);
      for (size_t i = 0; i < n; ++i)
        sum[i] += y[i];
    }
    for (double& v : sum)
      v *= 0.2;
    Signal wet = allpass(sum, samplesOf(5.0 * size) - 1, g, 1 - g * g);
    wet = convolve(allpass(wet, samplesOf(1.7 * size) - 1, g, 1 - g * g), tone);
    Signal want(n);
    for (size_t i = 0; i < n; ++i)
      want[i] = wet[i] * 0.6 + (*in[ch])[i];
    expectSame(*out[ch], want, ch ? "right" : "left");
  }
}

// Mode 12: each input convolved with the 16-tap windowed sine (one cycle),
// x p4 and soft-clipped, then an allpass of gain p2 and factor 1 - p2/16 on
// time1 (left) or 0.9 of it (right), plus p3 x a comb on time2 (gain
// 0.799 p3 + 0.2, blend 0.5) over the clipped signal.
TEST_F(EffectValues, FuturIsAClippedKernelAnAllpassAndAComb)
{
  Mode fx(12);
  fx.s.time1 = 20;
  fx.s.time2 = 35;
  fx.s.p1 = 0.9;
  fx.s.p2 = 0.6;
  fx.s.p3 = 0.5;
  fx.s.p4 = 3.0;  // drives the clip
  const size_t n = 8000;
  Signal inL = noise(n, 3), inR = noise(n, 4), outL, outR;
  fx.run(inL, inR, outL, outR);

  std::vector<double> kernel(16);
  double sum = 0;
  for (int j = 0; j < 16; ++j) {
    const double t = j / 15.0;
    kernel[size_t(j)] =
        std::sin(t * std::numbers::pi * 4) * (0.5 * std::cos((t - 0.5) * 6.2831853072) + 0.5);
    sum += kernel[size_t(j)];
  }
  if (sum > 1)
    for (double& v : kernel)
      v /= sum;
  const int32_t delays[2] = {samplesOf(20), int32_t(0.9 * samplesOf(20))};
  const Signal* in[2] = {&inL, &inR};
  const Signal* out[2] = {&outL, &outR};
  for (int ch = 0; ch < 2; ++ch) {
    Signal a = convolve(*in[ch], kernel);
    for (double& v : a) {
      v *= 3.0;
      v = v > 1 ? 1 : (v < -1 ? -1 : v * (2 - std::fabs(v)));
    }
    const Signal y = allpass(a, delays[ch] - 1, 0.6, 1 - 0.0625 * 0.6);
    const Signal c = comb(a, samplesOf(35), 0.799 * 0.5 + 0.2, 0.5);
    Signal wet(n);
    for (size_t i = 0; i < n; ++i)
      wet[i] = y[i] + 0.5 * c[i];
    expectSame(*out[ch], mixed(wet, *in[ch], 0.9), ch ? "right" : "left");
  }
}

// A biquad with the additive step of the modes' filters: y = b0 x + b1 x1 +
// b2 x2 + a1 y1 + a2 y2, out = gain y.
Signal biquad(const Signal& x, const filtersecondorder& f, double gain)
{
  Signal y(x.size()), out(x.size());
  for (int64_t n = 0; n < int64_t(x.size()); ++n) {
    y[size_t(n)] = f.b0 * x[size_t(n)] + f.b1 * at(x, n - 1) + f.b2 * at(x, n - 2) +
                   f.a1 * at(y, n - 1) + f.a2 * at(y, n - 2);
    out[size_t(n)] = gain * y[size_t(n)];
  }
  return out;
}

// Mode 13: the input driven (x (1 + 6 p3), clipped), smoothed (s += (v - s)
// / 4) and shaped by a sine period read at 2048 p2 s; four fixed filters
// (a low-pass at 800 Hz and peaks at 1600, 3200, 6400 Hz, gains 0.003 and
// 0.000375 x the 16-bit values) added to it; then the comb of gain p4
// (blend 0.4) on time1 and time2.
TEST_F(EffectValues, WaveShapingDrivesShapesFiltersAndCombs)
{
  Mode fx(13);
  fx.s.time1 = 30;
  fx.s.time2 = 45;
  fx.s.p1 = 0.85;
  fx.s.p2 = 2.5;
  fx.s.p3 = 0.4;
  fx.s.p4 = 0.5;
  const int16_t values[4] = {200, 1000, -600, 3000};
  for (int k = 0; k < 4; ++k)
    FXsetBandValue(&fx.s, 4 + k, values[k]);
  const size_t n = 6000;
  Signal inL = noise(n, 6), inR(n), outL, outR;
  for (size_t i = 0; i < n; ++i)
    inR[i] = 0.9 * std::sin(0.02 * double(i));
  fx.run(inL, inR, outL, outR);

  const double amount = 0.25 * 0.4;
  const double freqs[4] = {800, 1600, 3200, 6400}, widths[4] = {0.4, 0.4, 0.5, 0.5};
  const int32_t delays[2] = {samplesOf(30), samplesOf(45)};
  const Signal* in[2] = {&inL, &inR};
  const Signal* out[2] = {&outL, &outR};
  for (int ch = 0; ch < 2; ++ch) {
    Signal shaped(n);
    double smooth = 0;
    for (size_t i = 0; i < n; ++i) {
      const double v = std::clamp((*in[ch])[i] * (1 + 6 * 0.4), -1.0, 1.0);
      smooth += (v - smooth) * 0.25;
      const double position = 2048 * 2.5 * smooth;
      const double fl = std::floor(position);
      const int64_t index = ((int64_t(fl) % 2048) + 2048) % 2048;
      const double a = std::sin(2 * std::numbers::pi * double(index) / 2048);
      const double b = std::sin(2 * std::numbers::pi * double(index + 1) / 2048);
      shaped[i] = smooth + amount * (a + (b - a) * (position - fl) - smooth);
    }
    Signal sum = shaped;
    for (int k = 0; k < 4; ++k) {
      filtersecondorder f;
      SetupGSOfilter(&f, k == 0 ? 4 : 2, 1.0, freqs[k], widths[k]);
      const Signal band = biquad(shaped, f, values[k] * (k == 0 ? 0.003 : 0.000375));
      for (size_t i = 0; i < n; ++i)
        sum[i] += band[i];
    }
    expectSame(*out[ch], mixed(comb(sum, delays[ch], 0.5, 0.4), *in[ch], 0.85),
               ch ? "right" : "left");
  }
}

}  // namespace

}  // namespace effects_values_test
