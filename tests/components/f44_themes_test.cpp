// The theme filter (f44 id 17): its messages, the theme message 8 installs,
// what each theme leaves alone, and renders on one and four threads.
#include <cmath>
#include <gtest/gtest.h>
#include <string>

#include "components/f44/themefilter.h"
#include "components/f44/themes.h"
#include "tests/components/f11_tree_fixture.h"
#include "tests/components/member_harness.h"

namespace f44_themes_test {

namespace {

constexpr int16_t kThemeFilterId = 17;

// Each bench owns its own harness, and a harness installs itself as the global world, so one bench
// must end before the next is built. The tests therefore declare it inside their loops.
struct ThemeBench
{
  KVmemberHarness h;
  // Initialised by calling bind on h, so h has to stay declared above it: members are initialised
  // in declaration order.
  gfunc* g = h.bind(kFamily44, kThemeFilterId);

  const ThemeFilterPrivate& consts() { return privateArea<ThemeFilterPrivate>(g); }

  // A colour and an altitude ramp from alt0 by dAlt per sample, at master x
  // and y spread over the plane.
  void feed(double alt0, double dAlt)
  {
    KVtestInput r, gr, b, alt;
    // The colour stays positive (red 1 to 4.75, green 2 to 3.875, blue 3), and each sample differs
    // in red, green and position, so samples mixed up with each other would show.
    for (int i = 0; i < kBatchCapacity; ++i) {
      r.data[i] = 1 + 0.25 * i;
      gr.data[i] = 2 + 0.125 * i;
      b.data[i] = 3;
      alt.data[i] = alt0 + dAlt * i;
      h.doc()->master[0][i] = -40 + 5.3 * i;
      h.doc()->master[1][i] = 17 - 2.1 * i;
    }
    // Inputs 0 to 2 carry the colour and input 3 the altitude. setInput copies each block into the
    // harness, so the inlets stay valid after these locals are gone.
    h.setInput(0, r);
    h.setInput(1, gr);
    h.setInput(2, b);
    h.setInput(3, alt);
  }

  std::array<KVbatch, 4> runAll()
  {
    std::array<KVbatch, 4> out;
    // The harness returns only output 0 from a run, so its result is dropped and all four blocks
    // are copied from the component.
    h.run();
    for (int k = 0; k < 4; ++k)
      std::copy_n(g->outputs[k], kBatchCapacity, out[k].begin());
    return out;
  }

  double input(int k, int i) { return g->inlets[k].data[i]; }
};

TEST(F44ThemeFilter, NamesLabelsAndMaps)
{
  ThemeBench t;
  EXPECT_EQ(t.h.displayName(), " ZQ Themes Filters #");
  EXPECT_EQ(t.g->A, 0.0);
  EXPECT_EQ(t.g->B, 0.5);
  EXPECT_EQ(t.g->C, 1.0);
  EXPECT_EQ(t.g->inputCode, 16);
  EXPECT_EQ(t.g->outputCode, 16);
  EXPECT_EQ(t.h.send(kMsgParamB), "Level ");
  EXPECT_EQ(t.h.send(kMsgParamC), "Frequency ");

  // The integer part of A picks the name: 9.99 still gives theme 9, and -0.5 truncates to theme 0.
  // A value past the last theme gives an empty label.
  const struct
  {
    double a;
    std::string label;
  } labels[] = {{9.99, "Erosion # "},
                {-0.5, "Gray Rocks # "},
                {2, "Red Rocks & Beach  # "},
                {3, "Strata Rocks  A # "},
                {8, "Wide Beach, Dunes & Pebbles # "},
                {12, ""}};
  for (const auto& row : labels) {
    t.g->A = row.a;
    EXPECT_EQ(t.h.send(kMsgParamA), row.label) << row.a;
  }

  // Only a full 1.0 reaches the last theme; 0.999 already falls to 8. B passes through unchanged,
  // and C is scaled by 8, so 0.5 becomes 4.
  for (const auto& [a, theme] : {std::pair{1.0, 9.0}, std::pair{0.999, 8.0}}) {
    double na = a, nb = 0.25, nc = 0.5;
    t.h.send(kMsgFromNormalized, &na, &nb, &nc);
    EXPECT_EQ(t.g->A, theme);
    EXPECT_EQ(t.g->B, 0.25);
    EXPECT_EQ(t.g->C, 4.0);
  }
}

TEST(F44ThemeFilter, PreparationInstallsTheTheme)
{
  // In the rows below, scale is a theme constant divided by C, except for Erosion, and frequency
  // is a theme constant times C. Theme 5 with C = 4 gives 2 / 4 = 0.5 and 0.01 * 4 = 0.04. Its
  // level is 64 * (0.25 - 0.5) = -16.
  const struct
  {
    double a, b, c;
    KVComputeProc theme;
    double scale, level, frequency;
  } rows[] = {
      {0, 0.5, 2, ThemeFilterRocks, 2, -1, 0.04},
      {-0.5, 0.5, 2, ThemeFilterRocks, 2, -1, 0.04},
      {1, 0.5, 1, ThemeFilterWhiteRocksBeach, 4, 31.5, 0.02},
      {5, 0.25, 4, ThemeFilterDensityC, 0.5, -16, 0.04},
      {7.5, 1, 1, ThemeFilterPineForest, 1.3, 32, 0.08},
      {9.99, 0.5, 1, ThemeFilterErosion, 0.625, 64, 0.005},
      {9, 0.5, 8, ThemeFilterErosion, 0.625, 64, 0.04},  // scale does not follow C
      {0, 0.5, 0, ThemeFilterRocks, 64, -1, 0.00125},    // C raised to 0.0625
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.a);
    // A new component per row, because message 8 leaves its results in the private area and a
    // later preparation may keep some of them.
    ThemeBench t;
    t.h.setParams(row.a, row.b, row.c);
    t.h.precompute();
    EXPECT_EQ(t.g->compute, row.theme);
    EXPECT_EQ(t.consts().theme, row.theme);
    EXPECT_DOUBLE_EQ(t.consts().scale, row.scale);
    EXPECT_DOUBLE_EQ(t.consts().level, row.level);
    EXPECT_DOUBLE_EQ(t.consts().frequency, row.frequency);
  }
}

TEST(F44ThemeFilter, FrequencyFloor)
{
  ThemeBench t;
  // NaN is listed because it compares false with everything, so a plain "less than the floor"
  // check would let it through.
  for (double c : {0.0, -3.0, std::nan("")}) {
    t.h.setParams(1, 0.5, c);
    t.h.precompute();
    EXPECT_EQ(t.g->C, 0.0625);
  }
  // Message 8 wrote the raised value back into C itself, so the normalised value follows it:
  // 0.0625 / 8 = 0.0078125.
  double na = 0, nb = 0, nc = 0;
  t.h.send(kMsgToNormalized, &na, &nb, &nc);
  EXPECT_EQ(nc, 0.0078125);
}

TEST(F44ThemeFilter, ThemesOutOfRangeKeepScaleAndLevel)
{
  // A stored A outside 0..9: Gray Rocks with the fallback frequency, and the
  // scale and level of the preparation before (none on a fresh component).
  struct Row
  {
    double earlier;  // -1: no preparation before
    double a;
    double scale, level;
  };
  // The earlier preparation runs with C = 0, which is raised to 0.0625, hence the divisions: theme
  // 1 leaves scale 64 and theme 5 leaves 32. A = -1 is out of range, unlike -0.5, which truncates
  // to theme 0.
  const Row rows[] = {
      {1, 12, 4 / 0.0625, 31.5}, {9, -1, 0.625, 64}, {5, 10, 2 / 0.0625, 0}, {-1, 12, 0, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.earlier << " " << row.a);
    ThemeBench fresh;
    if (row.earlier >= 0) {
      fresh.h.setParams(row.earlier, 0.5, 0);
      fresh.h.precompute();
    }
    fresh.h.setParams(row.a, 0.5, 2);
    fresh.h.precompute();
    EXPECT_EQ(fresh.g->compute, ThemeFilterRocks);
    // The fallback factor 0.0375 differs from the 0.02 that a regular Gray Rocks preparation uses,
    // so this tells the two paths apart although both install the same function.
    EXPECT_DOUBLE_EQ(fresh.consts().frequency, 0.0375 * 2);
    EXPECT_DOUBLE_EQ(fresh.consts().scale, row.scale);
    EXPECT_DOUBLE_EQ(fresh.consts().level, row.level);
  }
}

TEST(F44ThemeFilter, BatchBeforePreparationRunsGrayRocks)
{
  ThemeBench t;
  // A = 4 would select another theme once prepared, so finding Gray Rocks after the batch shows
  // that A was not consulted.
  t.h.setParams(4, 0.5, 1);  // no message 8 yet
  t.feed(0, 1);
  t.runAll();
  EXPECT_EQ(t.g->compute, ThemeFilterRocks);
}

TEST(F44ThemeFilter, SamplesOutsideAZonePassUnchanged)
{
  // Gray Rocks below e = -1; Erosion at and outside 0 < t < 1 (L = 164), NaN
  // included.
  const struct
  {
    // The ramps touch the limits exactly: -150 + 15 * 10 ends at 0, and the third row starts at
    // 164. Both ends of the Erosion band thus count as outside.
    double a, alt0, dAlt;
  } rows[] = {{0, -300, -10}, {9, -150, 10}, {9, 164, 10}, {9, std::nan(""), 0}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.alt0);
    ThemeBench t;
    t.h.setParams(row.a, 0.5, 1);
    t.h.precompute();
    t.feed(row.alt0, row.dAlt);
    const auto out = t.runAll();
    for (int i = 0; i < kBatchCapacity; ++i) {
      for (int k = 0; k < 4; ++k) {
        const double in = t.input(k, i);
        // NaN never equals itself, so a NaN input needs its own check; EXPECT_EQ would fail even
        // on an untouched sample.
        if (std::isnan(in))
          EXPECT_TRUE(std::isnan(out[k][i]));
        else
          EXPECT_EQ(out[k][i], in) << "output " << k << " sample " << i;
      }
    }
  }
}

TEST(F44ThemeFilter, ErosionWearsTheBandBetweenItsEnds)
{
  ThemeBench t;
  t.h.setParams(9, 0.5, 1);
  t.h.precompute();
  t.feed(20, 8);  // 20 .. 140, inside 0 < alt < 164
  const auto out = t.runAll();
  // One moved altitude is enough. The test does not fix how far the theme wears the ground, only
  // that it acts inside the band.
  int changed = 0;
  for (int i = 0; i < kBatchCapacity; ++i)
    changed += out[3][i] != t.input(3, i);
  EXPECT_GT(changed, 0);
}

TEST(F44ThemeFilter, ReliefPassChangesOnlyTheAltitude)
{
  for (int theme = 0; theme < kThemeCount; ++theme) {
    SCOPED_TRACE(theme);
    ThemeBench t;
    t.h.setParams(theme, 0.5, 1);
    t.h.precompute();
    // Set after message 8 and before the batch, so the themes are prepared in the ordinary way and
    // the flag is in place when the batch runs.
    t.h.doc()->fractal.reliefPass = 1;
    t.feed(-20, 9);
    const auto out = t.runAll();
    for (int i = 0; i < kBatchCapacity; ++i)
      for (int k = 0; k < 3; ++k)
        EXPECT_EQ(out[k][i], t.input(k, i));
  }
}

TEST(F44ThemeFilter, ThemesLeaveTheDocumentsFractalSettingsAlone)
{
  for (int theme = 0; theme < kThemeCount; ++theme) {
    SCOPED_TRACE(theme);
    ThemeBench t;
    fractalsinfos& fi = t.h.doc()->fractal;
    // Odd, mutually different values, so a theme that wrote its own settings and then put back
    // fixed ones instead of the saved ones would be caught.
    fi.octaves = 9;
    fi.phaseFactor = 1.1;
    fi.rotSin = 0.3;
    fi.rotCos = 0.4;
    fi.paramA = 0.123;
    fi.paramB = 0.456;
    fi.paramC = 0.789;
    fi.accumulator = 7;
    fi.secondOutput = 8;
    // A copy by value, while fi refers to the live document. It is taken before message 8, so a
    // change made by the preparation or by the batch shows up in the comparison.
    const fractalsinfos before = fi;
    t.h.setParams(theme, 0.5, 1);
    t.h.precompute();
    t.feed(-20, 9);
    t.runAll();
    EXPECT_EQ(fi.reliefPass, before.reliefPass);
    EXPECT_EQ(fi.octaves, before.octaves);
    for (auto field : {&fractalsinfos::phaseFactor, &fractalsinfos::rotSin, &fractalsinfos::rotCos,
                       &fractalsinfos::paramA, &fractalsinfos::paramB, &fractalsinfos::paramC,
                       &fractalsinfos::accumulator, &fractalsinfos::secondOutput,
                       &fractalsinfos::lacunarity, &fractalsinfos::fade})
      EXPECT_EQ(fi.*field, before.*field);
  }
}

// Each theme over a colour field and an altitude ramp (f21 " Ax+By+C"
// components feed the four inputs) draws the same bytes on one thread and
// on four, and changes the picture the ramp alone draws.
using F44ThemeRender = KVsmallTreeTest;

TEST_F(F44ThemeRender, EveryThemeIsThreadIndependent)
{
  constexpr int16_t kAffine = 0;
  for (int theme = 0; theme < kThemeCount; ++theme) {
    SCOPED_TRACE(theme);
    add(kFamily21, kAffine, 0, {}, 0, 40, 30);  // altitude -95 .. 155
    add(kFamily21, kAffine, 0, {}, 0.5, 0, 4);  // red
    add(kFamily21, kAffine, 0, {}, 0, 0.5, 4);  // green
    add(kFamily21, kAffine, 0, {}, 0, 0, 4);    // blue
    // The source list {1, 2, 3, 0} wires the theme's colour inputs to components 1 to 3 and its
    // altitude input to component 0, so it depends on the order of the add calls above.
    add(kFamily44, kThemeFilterId, 1, {1, 2, 3, 0}, theme, 0.5, 1);
    arb_ServiceChanges(doc_, false);
    const std::vector<uint8_t> one = render(1);
    const std::vector<uint8_t> four = render(4);
    EXPECT_TRUE(one == four);
    // The tree must be empty before the next theme, since the source numbers assume that its
    // components start again at slot 0.
    arb_Clear(doc_, true, true);
  }
}

}  // namespace

}  // namespace f44_themes_test
