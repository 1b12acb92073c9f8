// The f24 fractal-noise members: names, maps and precomputed constants; the
// far values below the first octave's band limit; the altitude-only pass;
// the fractal settings a member changes for one call and puts back; no jump
// at the band edges as the pixel density grows; the no-value marker; clouds
// and the patchwork against their library calls.
#include "components/f24/f24_fractalnoise.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

#include "engine/palettelookups.h"
#include "noise/noises.h"
#include "noise/techno.h"
#include "tests/components/catalog_rows.h"
#include "tests/components/member_harness.h"

namespace f24_fractalnoise_test {

namespace {

// The no-value marker. The marker tests feed it in as a coordinate and compare outputs with it
// exactly, not within a tolerance.
constexpr double M = gINFINITY;

const std::vector<int16_t> kDriverIds = {10, 11, 12, 13, 25, 26, 27, 30,
                                         31, 39, 46, 47, 48, 53, 54};
// These members must answer a marker in x with the marker on all four outputs. Together with the
// next list they cover the 16 members of the catalog test, so a new member belongs in one of the
// two.
const std::vector<int16_t> kMarkerTestingIds = {10, 11, 12, 25, 13, 27, 26, 46, 48, 53};
// These members do not test for the marker: they take it as an ordinary, very large coordinate and
// must still give finite outputs.
const std::vector<int16_t> kMarkerFeedingIds = {31, 30, 39, 47, 54, 52};

// Outputs 0 to 2 are the colour and 3 is the altitude. Each comes from its own h.at call, so
// document settings such as yPixelScale must be set beforehand and stay the same across the four.
std::array<double, 4> outputsAt(KVmemberHarness& h, double x, double y)
{
  return {h.at(x, y, 0), h.at(x, y, 1), h.at(x, y, 2), h.at(x, y, 3)};
}

TEST(F24FractalCatalog, NamesLabelsDefaultsAndMaps)
{
  const KVnameRow names[] = {
      {52, " Time R-patchwork", 3, {"Amplitude ", "Sharpness % ", "Frequency "}},
      {10, " Ridged noise ", 3, {"Amplitude ", "Roughness ", "Frequency "}},
      {11, " Fractal facets", 3, {"Amplitude ", "Roughness ", "Frequency "}},
      {12, " Lunar Granite noise ", 3, {"Amplitude ", "Roughness ", "Frequency "}},
      {31, " MultiFractal noise ", 3, {"Amplitude ", "Roughness ", "Frequency "}},
      {30, " Dome Rock ", 3, {"Amplitude ", "Amount ", "Frequency "}},
      {39, " Sparse MultiFractal ", 3, {"Amplitude ", "Roughness ", "Frequency "}},
      {47, " Random Domes", 3, {"Amplitude ", "Dome Shape ", "Frequency "}},
      {25, " Dunes ", 3, {"Amplitude ", "Amount ", "Frequency "}},
      {13, " Lichen rocks ", 3, {"Amplitude ", "Amount ", "Frequency "}},
      {27, " Pebbles ", 3, {"Amplitude ", "Roughness ", "Frequency "}},
      {26, " Rocks ", 3, {"Amplitude ", "Amount ", "Frequency "}},
      {46, " Fractal Curves ", 3, {"Amplitude ", "Amount ", "Frequency "}},
      {48, " Earth Cracks ", 3, {"Amplitude ", "Amount ", "Frequency "}},
      {53, " Vein network ", 3, {"Amplitude ", "Roughness ", "Frequency "}},
      {54, " Fractal Shaded Clouds ", 3, {"Amplitude ", "Shadow offset % ", "Frequency "}},
  };
  // Each row holds the id, the defaults of A, B and C, then their values at the low and at the
  // high end of the range. The far-value and band-edge tests bind members without setting
  // parameters, so their expected numbers depend on these defaults too.
  const KVrangeRow ranges[] = {
      {52, {0.25, 0.25, 1}, {0, 0, 0}, {1, 1, 8}},  {10, {1, 0.5, 1}, {-16, 0, 0}, {16, 1, 16}},
      {11, {2, 0.25, 1}, {-16, 0, 0}, {16, 1, 16}}, {12, {4, 0.5, 2}, {0, 0, 0}, {8, 1, 16}},
      {31, {4, 0.5, 2}, {0, 0, 0}, {8, 1, 16}},     {30, {4, 0, 2}, {-16, 0, 0}, {16, 1, 16}},
      {39, {4, 0.5, 2}, {-16, 0, 0}, {16, 1, 16}},  {47, {2, 0.5, 2}, {-8, 0, 0}, {8, 1, 16}},
      {25, {2, 0.12, 2}, {-16, 0, 0}, {16, 1, 16}}, {13, {1, 0.5, 1}, {-16, 0, 0}, {16, 1, 16}},
      {27, {1, 0.5, 2}, {0, 0, 0}, {16, 1, 16}},    {26, {1, 0.5, 1}, {-16, 0, 0}, {16, 1, 16}},
      {46, {1, 0.5, 1}, {-16, 0, 0}, {16, 1, 16}},  {48, {1, 0.5, 1}, {-16, 0, 0}, {16, 1, 16}},
      {53, {2, 0.5, 1}, {0, 0, 0}, {8, 1, 16}},     {54, {2, 0.5, 2}, {0, 0, 0}, {4, 1, 16}},
  };
  KVmemberHarness h;
  for (const KVnameRow& row : names)
    KV_expectNameAndLabels(h, kFamily24, row);
  for (const KVrangeRow& row : ranges) {
    gfunc* g = KV_expectDefaultsAndRangeEnds(h, kFamily24, row);
    // Message 5 inverts message 4.
    double a = 0.3, b = 0.6, c = 0.9;
    h.send(kMsgFromNormalized, &a, &b, &c);
    // Overwriting the locals makes sure the values checked below were written by message 5. Left
    // as they were, a message 5 that did nothing could still pass.
    a = b = c = -1;
    h.send(kMsgToNormalized, &a, &b, &c);
    EXPECT_NEAR(a, 0.3, 1e-12);
    EXPECT_NEAR(b, 0.6, 1e-12);
    EXPECT_NEAR(c, 0.9, 1e-12);
    // The frequency flag for all but the patchwork and the dunes.
    EXPECT_EQ(g->freqFlag != 0, row.id != 52 && row.id != 25) << row.id;
    EXPECT_EQ(g->inputCode, row.id == 53 ? kConnThreeOut : kConnTwo) << row.id;
  }
}

TEST(F24FractalCatalog, MessageEightConstants)
{
  struct Row
  {
    int16_t id;
    double A, B, C;
    std::vector<double> k;  // k0, k1, ...; NaN where not set
  };
  // NaN marks a constant that the row does not check. The comparison loop has to skip it, since
  // NaN equals nothing and the check would fail.
  const double n = std::nan("");
  // The rows with C at 0 or 1e-8 test the lower bound of k2: members 10, 27, 46, 52 and 54 give
  // 1e-7, while member 53 keeps 0. For member 27, k3 follows the bounded k2: C = 4 gives 1.8 * 4 =
  // 7.2, and C = 1e-8 gives 1.8 * 1e-7 instead of 1.8e-8.
  const Row rows[] = {
      {52, 0.5, 0.2, 4, {1.5 - 0.3, 34, 0.5, 1.9375 * 0.5 + 0.0625}},
      {52, 0.5, 0.2, 0, {1.2, 34, 1e-7}},
      {10, 3, 0.5, 4, {3, n, 2}},
      {10, 3, 0.5, 0, {3, n, 1e-7}},
      {11, 3, 0.5, 4, {12, n, 1}},
      {12, 3, 0.7, 4, {6, 0.028, 1, 1.8 + 0.40000000000000013 * 0.7 - 0.25 * (1 - 0.7)}},
      {31, 3, 0.5, 4, {3, n, 1}},
      {30, 3, 0.5, 4, {6, n, 1}},
      {39, 3, 0.5, 4, {6, n, 1, 0.02 * 3 / 512}},
      {47, 3, 0.5, 4, {3, n, 1}},
      {25, 3, 0.5, 4, {6, n, 1}},
      {13, 3, 0.5, 4, {4.5, n, 2}},
      {27, 3, 0.5, 4, {1.5, 0.11, 4, 7.2}},
      {27, 3, 0.5, 1e-8, {1.5, 0.11, 1e-7, 1.8e-7}},
      {26, 3, 0.5, 4, {3, n, 4}},
      {46, 3, 0.5, 0, {3, n, 1e-7}},
      {48, 3, 0.5, 4, {3, n, 4}},
      {53, 3, 0.5, 0, {6, 0.30000000000000004 * 3 / 8 + 0.8, 0, 1.5}},
      {54,
       2,
       0.5,
       4,
       {3.5, 0.075, 1, 0.125, 6 - 4.4 * 0.65, 7 - 3.2 * 0.65, 8 - 1.5999999999999996 * 0.65}},
      // C = 0: the shadow offset divides by C floored at 1e-7.
      {54, 2, 0.5, 0, {3.5, 0.075, 1e-7, 0.5 / 1e-7}},
  };
  KVmemberHarness h;
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.id) + " C " + std::to_string(r.C));
    gfunc* g = h.bind(kFamily24, r.id);
    h.setParams(r.A, r.B, r.C);
    // The constants are derived from A, B and C at this point, so the parameters must be set
    // first.
    h.precompute();
    const F24constants& k = f24_k(g);
    // Only as many constants as the row lists are compared. The second row of member 52 stops at
    // k2, for example, and leaves k3 unchecked.
    for (size_t i = 0; i < r.k.size(); ++i)
      if (!std::isnan(r.k[i])) {
        EXPECT_DOUBLE_EQ(k.K[i], r.k[i]) << "k" << i;
      }
  }
}

// Below the first octave's band limit every driver member shows its body's
// far value: a constant colour and altitude.
TEST(F24FractalFar, FarValuesAtALowPixelDensity)
{
  struct Row
  {
    int16_t id;
    double k0;  // at the defaults
    double out[4];
  };
  // Colours are the body's far values times 8, and the altitude is scaled by k0. Member 11 has A =
  // 2 by default, so k0 = 4 * 2 = 8; its far values 0.5 and 0.25 then give colours of 8 * 0.5 = 4
  // and an altitude of 0.25 * 8 = 2.
  const Row rows[] = {
      {10, 1, {8 * 0.46, 8 * 0.42, 8 * 0.39, 0.5}},
      {11, 8, {4, 4, 4, 0.25 * 8}},
      {12, 8, {4, 4, 4, 0}},
      {31, 4, {4, 4, 4, 0}},
      {39, 8, {4, 4, 4, 0}},
      {30, 8, {8 * 0.6, 8 * 0.5, 8 * 0.4, 0.5 * 8}},
      {47, 2, {4.8, 4.8, 4.8, 0.7 * 2}},
      {13, 1.5, {4, 4, 4, 0.25 * 1.5}},
      {26, 1, {4, 4, 4, 0.25}},
      {27, 0.5, {8 * 0.8, 8 * 0.75, 8 * 0.75, -0.05 * 0.5}},
      {53, 4, {8 * 0.47, 8 * 0.47, 8 * 0.2, 0.25 * 4}},
      {46, 1, {8 * 0.45, 8 * 0.6, 8 * 0.45, 0.45}},
      {48, 1, {8 * 0.75, 8 * 0.65, 8 * 0.55, 0.25}},
  };
  KVmemberHarness h;
  // Low enough to shut out the first octave of every member in the rows. The lowest edge belongs
  // to member 53, whose first octave at 1/16 needs a density of about 0.0625 / 0.333 = 0.19.
  h.doc()->yPixelScale = 1e-3;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.id);
    h.bind(kFamily24, r.id);
    h.prepare();
    // Several x positions show that the far value does not vary with the place.
    for (double x : {-2.3, 0.0, 1.7}) {
      const std::array<double, 4> o = outputsAt(h, x, 0.6);
      for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(o[i], r.out[i], 1e-12) << "x " << x << " out " << i;
    }
  }
  // The dunes' far colour follows the slow per-area noise P1.
  h.bind(kFamily24, 25);
  h.prepare();
  // k2 is C / 4 at the default C = 2. The noise must be sampled at the same point, 1.7 and 0.6,
  // that outputsAt uses below, or P1 would belong to another area.
  const double k2 = 0.5,
               P1 = 2.1333333333333333 *
                    fUnitPerlinNoise2D(&h.doc()->tables, 0.03 * k2 * 1.7, 0.03 * k2 * 0.6);
  const std::array<double, 4> dunes = outputsAt(h, 1.7, 0.6);
  EXPECT_NEAR(dunes[0], 8.0, 1e-12);
  EXPECT_NEAR(dunes[1], 8 * (0.9 - 0.04 * P1), 1e-12);
  EXPECT_NEAR(dunes[2], 8 * (0.5 + 0.15 * P1), 1e-12);
  EXPECT_NEAR(dunes[3], 0.2 * 4, 1e-12);
  // The clouds' far densities are 0.15 each.
  gfunc* g = h.bind(kFamily24, 54);
  h.prepare();
  const F24constants& k = f24_k(g);
  // At the defaults k0 is 3.5, so a = 0.15 * 3.5 = 0.525 and grey = 9 - 0.75 - 0.525 = 7.725. The
  // colour is then mixed 52.5 % of the way from the sky colour in k4 to k6 towards that grey, and
  // the altitude is 2 * 0.525 = 1.05.
  const double a = 0.15 * k.K[0], grey = 9 - 1.5 * 0.5 - a, cover = std::clamp(a, 0.0, 1.0);
  const std::array<double, 4> clouds = outputsAt(h, 1.7, 0.6);
  for (int i = 0; i < 3; ++i)
    EXPECT_NEAR(clouds[i], k.K[4 + i] + (grey - k.K[4 + i]) * cover, 1e-12);
  EXPECT_NEAR(clouds[3], 2 * a, 1e-12);
}

TEST(F24FractalFrame, AltitudeOnlyPassKeepsTheRidgedColourOfOctaveZero)
{
  KVmemberHarness h;
  h.doc()->yPixelScale = 64;
  h.bind(kFamily24, 10);
  h.prepare();
  for (double x : {-1.3, 0.4, 2.9}) {
    // Taken in the full pass first, as the reference that the altitude-only pass must reproduce
    // exactly.
    const double altitude = h.at(x, 0.7, 3);
    h.doc()->fractal.reliefPass = 1;
    // The three expected colours are 8 * 0.46, 8 * 0.42 and 8 * 0.39, the same as this member's
    // far colour.
    EXPECT_EQ(h.at(x, 0.7, 0), 3.68);
    EXPECT_EQ(h.at(x, 0.7, 1), 3.36);
    EXPECT_EQ(h.at(x, 0.7, 2), 3.12);
    EXPECT_EQ(h.at(x, 0.7, 3), altitude);
    // Back to the full pass, both for the reference altitude of the next x and for the check
    // below, which shows that the fixed colour really comes from the altitude-only pass.
    h.doc()->fractal.reliefPass = 0;
    EXPECT_NE(h.at(x, 0.7, 0), 3.68);
  }
}

// Pebbles, Random Domes and Earth Cracks change the octave count (and the
// pebbles the lacunarity and fade) for one call; P1 and P2 stay as set.
TEST(F24FractalFrame, SettingsChangedForOneCallArePutBack)
{
  KVmemberHarness h;
  fractalsinfos& F = h.doc()->fractal;
  for (int16_t id : {27, 47, 48}) {
    SCOPED_TRACE(id);
    h.bind(kFamily24, id);
    h.prepare();
    // Set after prepare and to values unlike the usual ones, so that a member resetting them to
    // its own defaults, instead of restoring what it found, is caught.
    F.octaves = 9;
    F.lacunarity = 2.25;
    F.fade = 1 - 1 / 2.25;
    // A sentinel: if it is gone after the run, the member wrote the parameter and left its value
    // in place.
    F.paramA = F.paramB = -777;
    h.run(KVtestInput::fill(0.37), KVtestInput::fill(-1.2));
    EXPECT_EQ(F.octaves, 9);
    EXPECT_EQ(F.lacunarity, 2.25);
    EXPECT_EQ(F.fade, 1 - 1 / 2.25);
    if (id != 47) {  // the pebbles set P1 and P2, the cracks P2
      EXPECT_NE(F.paramB, -777);
    }
  }
  // Random Domes runs five octaves, whatever the document's count.
  h.bind(kFamily24, 47);
  h.prepare();
  for (double x = -3; x < 3; x += 0.31) {
    // The counts 16 and 2 lie on either side of five, so a member that took the document's count
    // as an upper or a lower limit would give different altitudes.
    F.octaves = 16;
    const double five = h.at(x, -1.2, 3);
    F.octaves = 2;
    EXPECT_EQ(h.at(x, -1.2, 3), five) << x;
  }
}

TEST(F24FractalFrame, MarkersOfTheTestingMembersAndFiniteValuesOfTheOthers)
{
  KVmemberHarness h;
  for (int16_t id : kMarkerTestingIds) {
    SCOPED_TRACE(id);
    h.bind(kFamily24, id);
    h.prepare();
    for (int out = 0; out < 4; ++out) {
      EXPECT_EQ(h.at(M, 0.5, out), M);
      // A value beyond the marker counts as a marker too, and the output is M itself, not the
      // input passed through.
      EXPECT_EQ(h.at(3 * M, 0.5, out), M);
      // Only x is tested for the marker; in y it is an ordinary coordinate.
      EXPECT_TRUE(std::isfinite(h.at(0.5, M, out)));
    }
  }
  for (int16_t id : kMarkerFeedingIds) {
    SCOPED_TRACE(id);
    h.bind(kFamily24, id);
    h.prepare();
    for (double x : {M, -M, 3 * M})
      for (int out = 0; out < 4; ++out)
        EXPECT_TRUE(std::isfinite(h.at(x, 0.5, out))) << x << " " << out;
  }
}

// As the pixel density crosses a band edge (an octave's frequency reaching
// the band limit, or leaving it by a lacunarity), the outputs move without
// a jump: R against R * 1.0001 straddling the edge.
TEST(F24FractalFrame, NoJumpAcrossTheBandEdges)
{
  struct Ladder
  {
    int16_t id;
    double f0, fmaxFactor, lacunarity;
  };
  const double L = 2.0943951024;
  // f0 is the first octave's frequency at the default parameters, and fmaxFactor times the density
  // is the band limit. Members 27 and 48 appear twice because they have two series of edges; for
  // member 27 they start at k3 = 1.8 * 2 = 3.6 and at k2 = 2.
  const Ladder ladders[] = {
      {10, 0.5, 0.5, L}, {11, 0.25, 0.5, L}, {12, 0.5, 0.6, L},  {31, 0.5, 0.5, L},
      {30, 0.5, 0.5, L}, {39, 0.5, 0.5, L},  {47, 0.5, 0.5, L},  {25, 0.5, 0.5, L},
      {13, 0.5, 0.5, L}, {27, 3.6, 0.5, L},  {27, 2, 0.5, 1.35}, {26, 1, 0.3, L},
      {46, 1, 0.3, L},   {48, 1, 0.3, L},    {48, 0.25, 0.3, L}, {53, 1.0 / 16, 0.333, L},
      {54, 0.5, 0.5, L},
  };
  KVmemberHarness h;
  for (const Ladder& l : ladders) {
    h.bind(kFamily24, l.id);
    h.prepare();
    for (int octave = -1; octave <= 4; ++octave) {
      // The density at which this octave's frequency equals the band limit. For member 10, octave
      // 0, it is 0.5 / 0.5 = 1, so R is about 0.99995 and R * 1.0001 about 1.00005, one on each
      // side. Octave -1 gives the edge one lacunarity below the first octave.
      const double edge = l.f0 * std::pow(l.lacunarity, octave) / l.fmaxFactor;
      const double R = edge / 1.00005;
      for (double x : {-1.9, 0.3, 2.2}) {
        SCOPED_TRACE(std::to_string(l.id) + " octave " + std::to_string(octave) + " x " +
                     std::to_string(x));
        h.doc()->yPixelScale = R;
        const std::array<double, 4> below = outputsAt(h, x, 0.8);
        h.doc()->yPixelScale = R * 1.0001;
        const std::array<double, 4> above = outputsAt(h, x, 0.8);
        for (int i = 0; i < 4; ++i)
          EXPECT_NEAR(above[i], below[i], 0.02 * (1 + std::fabs(below[i]))) << i;
      }
    }
  }
}

TEST(F24FractalFrame, DunesWithoutASeventhOctaveShowOctaveZeroAlone)
{
  KVmemberHarness h;
  // High enough to let the seventh octave in: its frequency is about 0.5 * 2.094^6 = 42, against a
  // limit of 0.5 * 4000 = 2000. At a low density the last check would find no ripples.
  h.doc()->yPixelScale = 4000;
  h.bind(kFamily24, 25);
  h.prepare();
  fractalsinfos& F = h.doc()->fractal;
  int rippled = 0;
  for (double x = -3; x < 3; x += 0.173) {
    F.octaves = 1;
    const double alone = h.at(x, 0.41, 3);
    F.octaves = 6;
    EXPECT_EQ(h.at(x, 0.41, 3), alone) << x;
    F.octaves = 16;
    // Counted rather than required at each x, since the ripples may add nothing at some points.
    rippled += h.at(x, 0.41, 3) != alone;
  }
  EXPECT_GT(rippled, 0);
}

TEST(F24FractalClouds, ShadingFollowsTheDensityWhenTheShadowOffsetIsZero)
{
  KVmemberHarness h;
  h.doc()->yPixelScale = 64;
  h.doc()->time = 0.3;
  gfunc* g = h.bind(kFamily24, 54);
  h.setParams(2, 0, 2);
  h.prepare();
  const F24constants& k = f24_k(g);
  for (double x = -3; x < 3; x += 0.37) {
    const std::array<double, 4> o = outputsAt(h, x, -0.9);
    // The altitude is twice the density at A = 2, so halving it recovers a. With B = 0 the shadow
    // term 1.5 * B drops out and grey is 9 - a. The cover needs the clamp because a can exceed 1,
    // while grey uses a as it is.
    const double a = o[3] / 2, grey = 9 - a, cover = std::clamp(a, 0.0, 1.0);
    for (int i = 0; i < 3; ++i)
      EXPECT_NEAR(o[i], k.K[4 + i] + (grey - k.K[4 + i]) * cover, 1e-9) << x;
  }
}

TEST(F24FractalPatchwork, PatchworkOfTheDocumentPaletteMovingWithTime)
{
  KVmemberHarness h;
  h.doc()->time = 0.6;
  gfunc* g = h.bind(kFamily24, 52);
  h.setParams(0.4, 0.3, 2);
  h.prepare();
  const F24constants& k = f24_k(g);
  const KVtables* t = &h.doc()->tables;
  for (double x = -3; x < 3; x += 0.29) {
    double rec[3], c[3];
    // Repeats the member's library call with its own constants. In the result, rec[0] gives the
    // altitude, rec[1] the shading and rec[2] the position in the document's palette.
    R_patchwork(t, k.K[2] * x, k.K[2] * 1.1, k.K[1], k.K[3], k.K[0], 0.3, 5, rec);
    fvcolorgradient(&t->gradientKeys, rec[2], c);
    // The shade rises with rec[1] and stays at 1 from 0.125 on: 0.05 gives 0.4, and 0.2 gives 1
    // instead of 1.6.
    const double shade = std::min(8 * rec[1], 1.0);
    const std::array<double, 4> o = outputsAt(h, x, 1.1);
    for (int i = 0; i < 3; ++i)
      EXPECT_DOUBLE_EQ(o[i], c[i] * shade / 32) << x;
    EXPECT_DOUBLE_EQ(o[3], 4 * rec[0]) << x;
  }
}

}  // namespace

}  // namespace f24_fractalnoise_test
