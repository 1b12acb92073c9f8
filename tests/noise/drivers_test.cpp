/*
 * Runs the octave-summing drivers mostly on small recording bases instead of real noise, so that
 * the coordinates and amplitude of each octave can be checked. The bases append their calls to the
 * global gCalls, and the tests compare that list and the returned sums with hand-worked
 * frequencies, fades, phases, gains, weights and turns. The fixture gives each test new tables, a
 * new record and an empty list; a test that runs several drivers has to clear gCalls between them
 * wherever it counts or indexes calls. A table of cases puts the drivers through the same
 * octave-count and band-limit checks, and a last test uses library noises.
 */
#include "noise/drivers.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

#include "noise/noises.h"
#include "noise_test_support.h"

namespace drivers_test {

namespace {

// c is 1 - 1 / L, and kMultiC is 1 - 1 / 2.1 in the same way. With such a divisor the fade 1 - (f
// - fmax) / (f * c) is 1 at f = fmax and falls to 0 at f = fmax * L.
constexpr double L = 2.0943951024;
constexpr double c = 0.5225351707258652;
constexpr double kMultiC = 0.5238095238095238;

// What the recording bases saw: the coordinates and amplitude of each call.
struct Call
{
  double x, y, z, amp;
};
// Global because the drivers take a base as a plain function, which has no state of its own. Calls
// are appended in order, so after a clear gCalls[k] is octave k of the next run, counted from 0.
std::vector<Call> gCalls;

// With a base of 1 the driver's result is the sum of its octave amplitudes. Scalar bases are not
// told the amplitude, so a placeholder of 1 is recorded.
double constant1D(const KVtables*, double x)
{
  gCalls.push_back({x, 0, 0, 1});
  return 1.0;
}
double constant2D(const KVtables*, double x, double y)
{
  gCalls.push_back({x, y, 0, 1});
  return 1.0;
}
double constant3D(const KVtables*, double x, double y, double z)
{
  gCalls.push_back({x, y, z, 1});
  return 1.0;
}
// Returns the y coordinate: with y = 1 that is the octave's frequency.
double frequency2D(const KVtables*, double x, double y)
{
  gCalls.push_back({x, y, 0, 1});
  return y;
}
// 128 / 256 is exactly 0.5, which keeps the weights in MultifractalWeighting free of rounding.
double value128(const KVtables*, double x, double y)
{
  gCalls.push_back({x, y, 0, 1});
  return 128.0;
}
// Vector bases writing (amp, 2 amp[, 3 amp]).
void ramp2D(const KVtables*, double x, double y, double* a, double* b, double amp)
{
  gCalls.push_back({x, y, 0, amp});
  *a = amp;
  *b = 2 * amp;
}
// c3 may be null; then only the first two outputs are written.
void ramp3D(const KVtables*, double x, double y, double z, double* a, double* b, double* c3,
            double amp)
{
  gCalls.push_back({x, y, z, amp});
  *a = amp;
  *b = 2 * amp;
  if (c3)
    *c3 = 3 * amp;
}
// Output vectors of length amp.
void unitLength2D(const KVtables*, double x, double y, double* a, double* b, double amp)
{
  // 0.6 and 0.8 give length amp because 0.36 + 0.64 = 1.
  gCalls.push_back({x, y, 0, amp});
  *a = 0.6 * amp;
  *b = 0.8 * amp;
}
// Adds nothing to the sums, so what changes from call to call is the driver's own phase, turn,
// gain and fade.
void zeroLength3D(const KVtables*, double x, double y, double z, double* a, double* b, double* c3,
                  double amp)
{
  gCalls.push_back({x, y, z, amp});
  *a = *b = 0.0;
  if (c3)
    *c3 = 0.0;
}

// GoogleTest builds a new fixture object for each test, so changes to fi do not reach the next
// one. Apart from tables, fi keeps its initial values, and the expected numbers depend on them:
// lacunarity L with fade divisor c, and 0.866025 and 0.5 as cosine and sine of the turn.
class Drivers : public ::testing::Test
{
protected:
  void SetUp() override
  {
    tables = seededTables();
    // fi only borrows the tables; the fixture's unique_ptr owns them and must outlive every driver
    // call.
    fi.tables = tables.get();
    gCalls.clear();
  }
  std::unique_ptr<KVtables> tables;
  fractalsinfos fi;
};

TEST_F(Drivers, DefaultFractGlobalsLeaveFlagCountAndPointersAlone)
{
  fractalsinfos r;
  r.reliefPass = 1;
  r.octaves = 5;
  // -9 is none of the expected defaults, so a field the call fails to write shows up. The five
  // fields summed below would give -45 if left alone.
  r.phaseFactor = r.rotSin = r.rotCos = r.paramA = r.paramB = r.paramC = -9;
  r.accumulator = r.secondOutput = r.lacunarity = r.fade = -9;
  double params[3];
  r.nodeParams = params;
  r.tables = tables.get();
  Kovrelin_DefaultFractGlobals(&r);
  EXPECT_EQ(r.phaseFactor, 1.33);
  EXPECT_EQ(r.rotSin, 0.5);
  EXPECT_EQ(r.rotCos, 0.866025);
  EXPECT_EQ(r.paramA + r.paramB + r.paramC + r.accumulator + r.secondOutput, 0.0);
  EXPECT_EQ(r.lacunarity, 2.0943951024);
  EXPECT_EQ(r.fade, 0.5225351707258652);
  EXPECT_EQ(r.reliefPass, 1);
  EXPECT_EQ(r.octaves, 5);
  EXPECT_EQ(r.nodeParams, params);
  EXPECT_EQ(r.tables, tables.get());
}

// Every driver run with unit-value bases, gain 0.5, no warp, no mix; the
// result is the scalar sum or the first output.
struct DriverCase
{
  const char* name;
  // Lambdas without captures convert to this pointer type, which gives drivers with different
  // parameter lists one common form.
  double (*run)(fractalsinfos*, double f0, double fmax, double amp);
  // The frequency ratio between octaves, and 1 - 1 / lacunarity. Both must match what the driver
  // uses, or the band-limit points below miss their mark.
  double lacunarity, fadeDivisor;
  double threeOctaves;    // sum of octaves of amplitude 1, 0.5, 0.25
  unsigned callsBetween;  // octaves run when fmax < f0 < fmax * L
  bool runsAtLimit;       // f0 = fmax * L still evaluates one (zero-faded) octave
  bool runsFarAbove;      // f0 far above fmax still evaluates one octave
};

const DriverCase kDrivers[] = {
    {"fractal1D",
     [](fractalsinfos* fi, double f0, double fmax, double amp) {
       return fractal1D_procptr(fi, constant1D, 0.2, f0, fmax, amp, 0.1, 0.5);
     },
     L, c, 1.75, 1, true, false},
    {"fractal2D",
     [](fractalsinfos* fi, double f0, double fmax, double amp) {
       return fractal2D_procptr(fi, constant2D, 0.2, 0.3, f0, fmax, amp, 0.1, 0.5);
     },
     L, c, 1.75, 1, true, false},
    {"fractal3D",
     [](fractalsinfos* fi, double f0, double fmax, double amp) {
       return fractal3D_procptr(fi, constant3D, 0.2, 0.3, 0.4, f0, fmax, amp, 0.1, 0.5);
     },
     L, c, 1.75, 1, true, false},
    {"fractal2DVector",
     [](fractalsinfos* fi, double f0, double fmax, double amp) {
       // ramp2D writes amp itself to its first output, so a is the sum of the octave amplitudes,
       // as with the constant scalar bases.
       double a, b;
       fractal2DVector_procptr(fi, ramp2D, 0.2, 0.3, f0, fmax, amp, 0.1, 0.5, &a, &b);
       return a;
     },
     L, c, 1.75, 1, false, false},
    {"fractal3DVector",
     [](fractalsinfos* fi, double f0, double fmax, double amp) {
       double a, b, d;
       fractal3DVector_procptr(fi, ramp3D, 0.2, 0.3, 0.4, f0, fmax, amp, 0.1, 0.5, &a, &b, &d);
       return a;
     },
     L, c, 1.75, 1, false, false},
    {"turbulence3DVector",
     [](fractalsinfos* fi, double f0, double fmax, double amp) {
       double o[3];
       turbulence3DVector_procptr(fi, ramp3D, 0.2, 0.3, 0.4, f0, fmax, amp, 0.1, 0.5, 0.0, o);
       return o[0];
     },
     L, c, 1.75, 1, false, false},
    {"turbulence2DVector",
     [](fractalsinfos* fi, double f0, double fmax, double amp) {
       double o[3];
       turbulence2DVector_procptr(fi, ramp2D, 0.2, 0.3, f0, fmax, amp, 0.1, 0.5, 0.0, o);
       return o[0];
     },
     L, c, 1.75, 1, false, false},
    {"turbulence2DVectorNr",
     [](fractalsinfos* fi, double f0, double fmax, double amp) {
       // Octaves alternate in sign here, so three of them give 1 - 0.5 + 0.25 = 0.75.
       double o[3];
       turbulence2DVectorNr_procptr(fi, ramp2D, 0.2, 0.3, f0, fmax, amp, 0.1, 0.5, 0.0, o);
       return o[0];
     },
     L, c, 0.75, 1, true, true},
    {"Multifractal2D",
     [](fractalsinfos* fi, double f0, double fmax, double amp) {
       // The last argument, a mix of 0, switches off the weighting by the previous octave and
       // leaves plain gain.
       return Multifractal2D_procptr(fi, constant2D, 0.2, 0.3, f0, fmax, amp, 0.5, 0.0);
     },
     2.1, kMultiC, 1.75, 1, true, false},
    {"Multifractal2D_unbal",
     [](fractalsinfos* fi, double f0, double fmax, double amp) {
       return Multifractal2D_unbal_procptr(fi, constant2D, 0.2, 0.3, 0.1, f0, fmax, amp, 0.01, 0.5,
                                           0.0);
     },
     2.1, kMultiC, 1.75, 1, true, false},
    {"Multifractal2DVector",
     [](fractalsinfos* fi, double f0, double fmax, double amp) {
       double a, b;
       Multifractal2DVector_procptr(fi, ramp2D, 0.2, 0.3, f0, fmax, amp, 0.1, 0.5, 0.0, 1.0, &a,
                                    &b);
       return a;
     },
     L, c, 1.75, 1, false, false},
    // Keeps going past the band limit (see VectorMultifractalsPastTheBandLimit).
    {"Multifractal3DVector",
     [](fractalsinfos* fi, double f0, double fmax, double amp) {
       double o[3];
       Multifractal3DVector_procptr(fi, ramp3D, 0.2, 0.3, 0.4, f0, fmax, amp, 0.1, 0.5, 0.0, 1.0,
                                    o);
       return o[0];
     },
     L, c, 1.75, 2, false, false},
};

TEST_F(Drivers, OctaveCountAndBandLimit)
{
  for (const DriverCase& d : kDrivers) {
    SCOPED_TRACE(d.name);
    fi.octaves = 0;
    gCalls.clear();
    EXPECT_EQ(d.run(&fi, 1.0, 1e9, 1.0), 0.0);
    EXPECT_TRUE(gCalls.empty()) << "no octave may run with a count of 0";

    fi.octaves = 3;
    gCalls.clear();
    // fmax is far above the three frequencies, so no fade enters and only the octave count ends
    // the run.
    EXPECT_NEAR(d.run(&fi, 1.0, 1e9, 1.0), d.threeOctaves, 1e-12);
    EXPECT_EQ(gCalls.size(), 3u);

    // f0 between fmax and fmax * L: the faded octave only.
    gCalls.clear();
    // For the default lacunarity the fade is 1 - 2 / (12 * 0.5225) = 0.681. The next frequency,
    // 25.1, is past the limit of 20.9, so most drivers stop after one octave.
    double between = d.run(&fi, 12.0, 10.0, 1.0);
    EXPECT_EQ(gCalls.size(), d.callsBetween);
    if (d.callsBetween == 1) {
      EXPECT_NEAR(between, 1.0 - 2.0 / (12.0 * d.fadeDivisor), 1e-12);
    }

    gCalls.clear();
    // Multiplying by the driver's own lacunarity puts f0 exactly on the limit, which tells an
    // inclusive comparison from a strict one. The sum is 0 either way, so the call count has to
    // show the difference.
    double atLimit = d.run(&fi, 10.0 * d.lacunarity, 10.0, 1.0);
    EXPECT_NEAR(atLimit, 0.0, 1e-12);
    EXPECT_EQ(gCalls.size(), d.runsAtLimit ? 1u : 0u);

    gCalls.clear();
    // An octave that still runs here has the fade 1 - 90 / (100 * 0.5225), about -0.722.
    double farAbove = d.run(&fi, 100.0, 10.0, 1.0);
    EXPECT_EQ(gCalls.size(), d.runsFarAbove ? 1u : 0u);
    // The Nr driver's fade is negative there.
    EXPECT_NEAR(farAbove, d.runsFarAbove ? 1.0 - 90.0 / (100.0 * c) : 0.0, 1e-12);
  }
}

TEST_F(Drivers, WorkedOctavesOfTheDefaultLacunarity)
{
  // Gain and amplitude are 1 and the base returns its frequency, so the sum is that of the
  // frequencies, the last one faded. The limit is 10 * L = 20.9: 19.24 still runs, and the next,
  // about 40.3, does not.
  double sum = fractal2D_procptr(&fi, frequency2D, 0.0, 1.0, 1.0, 10.0, 1.0, 0.0, 1.0);
  const double expectedF[] = {1.0, 2.0943951024, 4.386490845, 9.187045, 19.241};
  ASSERT_EQ(gCalls.size(), 5u);
  for (int k = 0; k < 5; k++)
    EXPECT_NEAR(gCalls[k].y, expectedF[k], 2e-3) << k;
  double f4 = gCalls[4].y;
  double fade = 1.0 - (f4 - 10.0) / (f4 * c);
  EXPECT_NEAR(fade, 0.081, 5e-4);
  EXPECT_NEAR(sum, gCalls[0].y + gCalls[1].y + gCalls[2].y + gCalls[3].y + fade * f4, 1e-12);

  // The lacunarity of fractal2D comes from the record.
  fi.lacunarity = 3.0;
  // The divisor has to change along with the lacunarity, or the fade would no longer reach 0 at
  // fmax * 3 = 30.
  fi.fade = 1.0 - 1.0 / 3.0;
  gCalls.clear();
  fractal2D_procptr(&fi, frequency2D, 0.0, 1.0, 1.0, 10.0, 1.0, 0.0, 1.0);
  ASSERT_EQ(gCalls.size(), 4u);  // 1, 3, 9, then 27 faded
  EXPECT_EQ(gCalls[3].y, 27.0);
}

TEST_F(Drivers, PhaseFactorZero)
{
  // fractal2D keeps the start phase; fractal1D still adds pi/2 each octave.
  fi.phaseFactor = 0.0;
  fractal2D_procptr(&fi, constant2D, 0.0, 1.0, 1.0, 1e9, 1.0, 0.3, 1.0);
  // x is phase times frequency and y, starting at 1, is the frequency alone, so the ratio gives
  // back the phase.
  for (const Call& call : gCalls)
    EXPECT_NEAR(call.x / call.y, 0.3, 1e-12);
  gCalls.clear();
  fi.octaves = 3;
  fractal1D_procptr(&fi, constant1D, 0.0, 1.0, 1e9, 1.0, 0.3, 1.0);
  ASSERT_EQ(gCalls.size(), 3u);
  EXPECT_NEAR(gCalls[0].x, 0.3, 1e-12);
  // The start phase 0.3 is multiplied by 0 before pi/2 is added, so it has no part in the later
  // octaves. Dividing by the octave's frequency leaves the phase.
  EXPECT_NEAR(gCalls[1].x / L, M_PI / 2, 1e-12);
  EXPECT_NEAR(gCalls[2].x / (L * L), M_PI / 2, 1e-12);
}

TEST_F(Drivers, ZeroAndNegativeAmplitudes)
{
  EXPECT_EQ(fractal2D_procptr(&fi, constant2D, 0.2, 0.3, 1.0, 50.0, 0.0, 0.0, 0.5), 0.0);
  EXPECT_TRUE(gCalls.empty());

  double o[3];
  // Unlike fractal2D, this driver evaluates its first octave even at amplitude 0, just as it does
  // far above the band limit.
  turbulence2DVectorNr_procptr(&fi, ramp2D, 0.2, 0.3, 1.0, 50.0, 0.0, 0.0, 0.5, 0.0, o);
  EXPECT_EQ(gCalls.size(), 1u);

  gCalls.clear();
  double positive = fractal2D_procptr(&fi, constant2D, 0.2, 0.3, 1.0, 50.0, 0.8, 0.0, 0.5);
  double negative = fractal2D_procptr(&fi, constant2D, 0.2, 0.3, 1.0, 50.0, -0.8, 0.0, 0.5);
  EXPECT_GT(positive, 0.0);
  // The comparison is exact: a negative amplitude must run the same octaves and change only the
  // sign.
  EXPECT_EQ(negative, -positive);

  gCalls.clear();
  // The multifractal sum, in contrast, treats a negative amplitude like 0 and runs no octave.
  EXPECT_EQ(Multifractal2D_procptr(&fi, constant2D, 0.2, 0.3, 1.0, 50.0, -0.8, 0.5, 0.3), 0.0);
  EXPECT_TRUE(gCalls.empty());
}

TEST_F(Drivers, MultifractalWeighting)
{
  // v = 128, mix 1: each octave is weighted by the previous one / 256.
  fi.octaves = 3;
  // The second octave is 128 * 128 / 256 = 64 and the third 128 * 64 / 256 = 32.
  EXPECT_DOUBLE_EQ(Multifractal2D_procptr(&fi, value128, 0.2, 0.3, 1.0, 1e9, 1.0, 1.0, 1.0),
                   128.0 + 64.0 + 32.0);
  // With weightScale 1/128 the weight stays 1.
  EXPECT_DOUBLE_EQ(Multifractal2D_unbal_procptr(&fi, value128, 0.2, 0.3, 0.0, 1.0, 1e9, 1.0,
                                                1.0 / 128, 1.0, 1.0),
                   3 * 128.0);
}

TEST_F(Drivers, AdaptiveAmplitudeOfTheVectorMultifractals)
{
  fi.octaves = 3;
  double a, b;
  // Short vectors (m = 0.5, then 0.25) damp the amplitude by smoothstep(m).
  Multifractal2DVector_procptr(&fi, unitLength2D, 0.2, 0.3, 1.0, 1e9, 1.0, 0.0, 1.0, 1.0, 0.5, &a,
                               &b);
  ASSERT_EQ(gCalls.size(), 3u);
  // Here m is the output length times 0.5, the scale argument. The first length is 1, so m = 0.5
  // and smoothstep gives 0.5; the next length is 0.5, so m = 0.25 and smoothstep gives 0.0625 *
  // 2.5 = 0.15625.
  EXPECT_DOUBLE_EQ(gCalls[1].amp, 0.5);
  EXPECT_DOUBLE_EQ(gCalls[2].amp, 0.5 * 0.15625);
  EXPECT_DOUBLE_EQ(a, 0.6 * (1.0 + 0.5 + 0.078125));
  // Long vectors (m > 1) only apply the gain.
  gCalls.clear();
  Multifractal2DVector_procptr(&fi, unitLength2D, 0.2, 0.3, 1.0, 1e9, 1.0, 0.0, 0.5, 1.0, 4.0, &a,
                               &b);
  ASSERT_EQ(gCalls.size(), 3u);
  // With scale 4 the lengths 1 and 0.5 give m = 4 and m = 2, both past the end of the smoothstep,
  // so only the gain of 0.5 acts.
  EXPECT_DOUBLE_EQ(gCalls[1].amp, 0.5);
  EXPECT_DOUBLE_EQ(gCalls[2].amp, 0.25);
}

TEST_F(Drivers, VectorMultifractalsPastTheBandLimit)
{
  // fmax 1.5: octave 1 is full, octave 2 (f = L) is faded; the 2D driver
  // stops there, the 3D driver fades again, goes negative and stops after.
  const double fade2 = 1.0 - (L - 1.5) / (L * c);
  // The limit is 1.5 * L = 3.14 and octave 3 has f = 4.39, so this fade is below 0, about -0.259;
  // fade2 is about 0.457.
  const double fade3 = 1.0 - (L * L - 1.5) / (L * L * c);
  double a, b;
  Multifractal2DVector_procptr(&fi, unitLength2D, 0.2, 0.3, 1.0, 1.5, 1.0, 0.0, 1.0, 0.0, 0.0, &a,
                               &b);
  ASSERT_EQ(gCalls.size(), 2u);
  EXPECT_DOUBLE_EQ(gCalls[1].amp, fade2);

  gCalls.clear();
  double o[3];
  Multifractal3DVector_procptr(&fi, zeroLength3D, 0.2, 0.3, 0.4, 1.0, 1.5, 1.0, 0.0, 1.0, 0.0, 0.0,
                               o);
  ASSERT_EQ(gCalls.size(), 3u);
  EXPECT_DOUBLE_EQ(gCalls[1].amp, fade2);
  // The fades multiply because the driver carries the faded amplitude on into the next octave. The
  // product is about -0.118.
  EXPECT_DOUBLE_EQ(gCalls[2].amp, fade2 * fade3);
  EXPECT_LT(gCalls[2].amp, 0.0);
}

TEST_F(Drivers, TurbulenceDisplacesLaterOctavesBySumsSoFar)
{
  fi.octaves = 2;
  double o[3];
  turbulence3DVector_procptr(&fi, ramp3D, 0.0, 0.0, 0.0, 1.0, 1e9, 1.0, 0.0, 1.0, 0.5, o);
  ASSERT_EQ(gCalls.size(), 2u);
  EXPECT_EQ(gCalls[0].x, 0.0);
  EXPECT_EQ(gCalls[0].y, 0.0);
  // p = 0 * 1.33 + pi; sums so far (1, 2, 3).
  EXPECT_NEAR(gCalls[1].x, 0.5, 1e-12);
  EXPECT_NEAR(gCalls[1].y, -M_PI * L + 1.0, 1e-12);
  EXPECT_NEAR(gCalls[1].z, 1.5, 1e-12);
  // The gain is 1, so both octaves add 3 to the third output.
  EXPECT_DOUBLE_EQ(o[2], 6.0);
}

TEST_F(Drivers, TwoDimensionalTurbulenceTurnsThePoint)
{
  fi.octaves = 2;
  // The 9s show that the driver itself sets the unused third output to 0.
  double o[3] = {9, 9, 9};
  turbulence2DVector_procptr(&fi, ramp2D, 1.0, 0.0, 1.0, 1e9, 1.0, 0.0, 1.0, 0.0, o);
  ASSERT_EQ(gCalls.size(), 2u);
  // After octave 1, p = pi and (1, -pi) is turned by the record's angle.
  EXPECT_NEAR(gCalls[1].x, (0.866025 + M_PI * 0.5) * L, 1e-12);
  EXPECT_NEAR(gCalls[1].y, (0.5 - M_PI * 0.866025) * L, 1e-12);
  EXPECT_EQ(o[2], 0.0);

  // The Nr variant: no turn, phase factor fixed at 1.2, alternating sign.
  gCalls.clear();
  // A phase factor of 5 in the record must have no effect: from a start phase of 1, the second
  // octave's is 1 * 1.2 + pi, not 5 + pi.
  fi.phaseFactor = 5.0;
  double n[3] = {9, 9, 9};
  turbulence2DVectorNr_procptr(&fi, ramp2D, 1.0, 0.0, 1.0, 1e9, 1.0, 1.0, 0.5, 0.0, n);
  ASSERT_EQ(gCalls.size(), 2u);
  EXPECT_NEAR(gCalls[1].x, L, 1e-12);
  EXPECT_NEAR(gCalls[1].y, -(1.2 + M_PI) * L, 1e-12);
  // The sign is part of the amplitude passed to the base, so the first output sums to 1 - 0.5 =
  // 0.5.
  EXPECT_EQ(gCalls[1].amp, -0.5);
  EXPECT_DOUBLE_EQ(n[0], 0.5);
  EXPECT_EQ(n[2], 0.0);
}

TEST_F(Drivers, ThreeDimensionalMultifractalTurnsThePoint)
{
  fi.octaves = 2;
  double o[3];
  Multifractal3DVector_procptr(&fi, zeroLength3D, 1.0, 0.0, 0.0, 1.0, 1e9, 1.0, 0.0, 1.0, 0.0, 0.0,
                               o);
  ASSERT_EQ(gCalls.size(), 2u);
  // (1, 0) turns to (0.866025, 0.5) in x-y; then (y, z) = (0.5, 0) turns the
  // other way to (0.5 cos, -0.5 sin); p becomes pi/2.
  EXPECT_NEAR(gCalls[1].x, (0.866025 + M_PI / 2) * L, 1e-12);
  EXPECT_NEAR(gCalls[1].y, 0.5 * 0.866025 * L, 1e-12);
  EXPECT_NEAR(gCalls[1].z, -0.25 * L, 1e-12);
}

TEST_F(Drivers, RealBasisSumsAreFinite)
{
  // The drivers with library noises over a spread of points, as components use them.
  for (double x = -40.0; x < 40.0; x += 3.7) {
    double s = fractal2D_procptr(&fi, fPerlinNoise2D, x, -x * 0.7, 1.0, 200.0, 1.0, 0.0, 0.5);
    EXPECT_TRUE(std::isfinite(s));
    double o[3];
    Multifractal3DVector_procptr(&fi, fPerlinNoise3DVector3D, x, 0.3 * x, -x, 0.5, 64.0, 1.0, 0.2,
                                 0.5, 0.7, 1.3, o);
    // One test covers the three outputs: an infinity or NaN in one of them makes the sum
    // non-finite, even when infinities of opposite sign meet.
    EXPECT_TRUE(std::isfinite(o[0] + o[1] + o[2]));
  }
}

}  // namespace

}  // namespace drivers_test
