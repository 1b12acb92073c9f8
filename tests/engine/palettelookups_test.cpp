/*
 * Checks colour lookups along a palette or a table of doubles, the colour cycles derived from one
 * parameter, and the searches for a component in a tree. The lookups are pinned at their ends,
 * outside 0 to 1 and at NaN, where a wrong index would read past the colours in use. The cycle
 * tests compare several functions with each other, since they sample one table. The search test
 * fills a small tree by hand and checks which levels and slots count.
 */
#include "engine/palettelookups.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>

#include "engine/gfunc.h"
#include "foundation/colormath.h"
#include "tests/engine/test_palettes.h"

namespace palettelookups_test {

namespace {

void expectColor(const double* got, double r, double g, double b, double tol = 1e-12)
{
  EXPECT_NEAR(got[0], r, tol);
  EXPECT_NEAR(got[1], g, tol);
  EXPECT_NEAR(got[2], b, tol);
}

using Gradient = void (*)(const cpalette*, double, double*);

TEST(PaletteLookups, GradientEnds)
{
  const cpalette one = paletteOf({rgb(10, 20, 30)});
  // With one colour there is no interval to interpolate in, so each t, NaN included, gives that
  // colour.
  for (Gradient f : {fvcolorgradient, fbeziercolorgradient})
    for (double t : {-1.0, 0.0, 0.3, 1.0, 2.0, double(NAN)}) {
      double out[3];
      f(&one, t, out);
      expectColor(out, 10, 20, 30);
    }

  const cpalette bw = paletteOf({rgb(0, 0, 0), rgb(255, 255, 255)});
  double out[3], bez[3];
  fvcolorgradient(&bw, 0.5, out);
  // Results stay on the 0 to 255 scale as doubles and are not rounded: halfway is 127.5.
  expectColor(out, 127.5, 127.5, 127.5);
  for (double t : {0.0, 0.2, 0.7, 1.0}) {
    fvcolorgradient(&bw, t, out);
    // With two keys the Bezier gradient is the same straight line.
    fbeziercolorgradient(&bw, t, bez);
    expectColor(bez, out[0], out[1], out[2]);
  }

  // The last used colour at t = 1, whatever lies in the slots beyond.
  cpalette three = paletteOf({rgb(0, 0, 0), rgb(100, 0, 0), rgb(40, 50, 60)});
  three.colors[3] = rgb(1, 2, 3);
  for (Gradient f : {fvcolorgradient, fbeziercolorgradient}) {
    f(&three, 1, out);
    expectColor(out, 40, 50, 60);
    f(&three, 0.5, out);  // exactly on the middle key
    expectColor(out, 100, 0, 0);
    // NaN falls back to the first colour.
    f(&three, NAN, out);
    expectColor(out, 0, 0, 0);
  }
  // Between keys the Bezier gradient stays within the colour range here.
  fbeziercolorgradient(&three, 0.25, out);
  // A quarter of the way lies midway between the red values 0 and 100. The curve need not pass
  // through 50, so only the bounds are checked.
  EXPECT_GT(out[0], 0);
  EXPECT_LT(out[0], 100);
}

TEST(PaletteLookups, AverageAndDoubleTable)
{
  const cpalette two = paletteOf({rgb(0, 100, 50), rgb(100, 0, 50)});
  double out[3];
  fcoloraverage(&two, out);
  expectColor(out, 50, 50, 50);
  // An empty palette averages to black; there is no colour count to divide by.
  const cpalette empty{};
  fcoloraverage(&empty, out);
  expectColor(out, 0, 0, 0);

  // Three colours stored flat as red, green, blue. For n = 3 and t = 0.25 the position is 0.25 * 2
  // = 0.5, halfway between the first two: (5, 10, 15). Values of t outside 0 to 1 are held to the
  // ends, and NaN or a single colour gives the first.
  const double table[] = {0, 0, 0, 10, 20, 30, 20, 40, 60};
  struct Case
  {
    int32_t n;
    double t;
    double want[3];
  };
  const Case cases[] = {
      {3, 0.25, {5, 10, 15}}, {3, 1, {20, 40, 60}}, {3, 7, {20, 40, 60}},
      {3, -1, {0, 0, 0}},     {3, NAN, {0, 0, 0}},  {1, 0.5, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    double r, g, b;
    fcolorvectorgradient(table, c.n, c.t, &r, &g, &b);
    double got[3] = {r, g, b};
    SCOPED_TRACE(c.t);
    expectColor(got, c.want[0], c.want[1], c.want[2]);
  }
}

TEST(PaletteLookups, ParameterColour)
{
  struct Case
  {
    double t;
    normalcolor want;
  };
  const Case cases[] = {{0, rgb(255, 1, 1)}, {1, rgb(255, 255, 255)}};
  for (const Case& c : cases) {
    normalcolor scratch[8];
    double out[3];
    GetParam1DColor(scratch, c.t, out);
    EXPECT_EQ(scratch[0], c.want);
    // The doubles are the byte values over 32, so 255 becomes 7.96875.
    expectColor(out, c.want.red / 32.0, c.want.green / 32.0, c.want.blue / 32.0);
  }
}

TEST(PaletteLookups, HueCycleTable)
{
  // At t = 1 the key is (d 128, S 0, L 255): greys from L down to L - d.
  normalcolor one[1] = {normalcolor{7, 0, 0, 0}};
  GetParam1DColorTable(one, 1, 1);
  EXPECT_EQ(one[0], (normalcolor{7, 255, 255, 255}));  // L unchanged, byte 0 untouched

  normalcolor fifteen[15];
  GetParam1DColorTable(fifteen, 1, 15);
  normalcolor want{};
  myHSLtoRGB(0, 0, 255 - 128, &want);
  // The last of 15 entries has the full drop of 128, which leaves lightness 127.
  EXPECT_EQ(fifteen[14].red, want.red);
  EXPECT_EQ(fifteen[14].blue, want.blue);

  normalcolor untouched = {1, 2, 3, 4};
  // A length of 0 must write nothing, not even the first entry.
  GetParam1DColorTable(&untouched, 0.5, 0);
  EXPECT_EQ(untouched, (normalcolor{1, 2, 3, 4}));

  // The cycles sample the same closed table.
  double quad[12], triple[9], tripleFlag[9];
  GetQuadrupleColorCycle(quad, 0.4);
  GetTripleColorCycle(triple, 0.4, false);
  GetTripleColorCycle(tripleFlag, 0.4, true);
  // The quadruple cycle is black followed by the three colours of the triple cycle.
  expectColor(quad, 0, 0, 0);
  for (int i = 0; i < 9; ++i)
    EXPECT_DOUBLE_EQ(quad[3 + i], triple[i]) << i;
  // The flag keeps the first colour and changes the second.
  for (int i = 0; i < 3; ++i)
    EXPECT_DOUBLE_EQ(tripleFlag[i], triple[i]);
  EXPECT_NE(tripleFlag[3] + tripleFlag[4] + tripleFlag[5], triple[3] + triple[4] + triple[5]);
  normalcolor table[15];
  GetParam1DColorTable(table, 0.4, 15);
  expectColor(triple, table[0].red, table[0].green, table[0].blue);
}

TEST(PaletteLookups, ComponentSearch)
{
  auto doc = std::make_unique<sfuncSystem>();
  smalltree& tree = doc->tree;
  struct Slot
  {
    uint16_t family;
    uint8_t level;
    int16_t index;
  };
  // Slots 3 and 4 repeat families 2 and 3 at the root level. The type searches must pass over them
  // and return the slots from lower levels.
  const Slot slots[] = {{2, 0, 10}, {3, 0, 11}, {16, 1, 12}, {2, 2, 13}, {3, 2, 14}};
  tree.count = 5;
  tree.rootLevel = 2;
  for (int i = 0; i < 5; ++i) {
    tree.funcs[i].family = slots[i].family;
    tree.funcs[i].level = slots[i].level;
    tree.funcs[i].index = slots[i].index;
  }
  // The search goes by the stored index, not the slot number, and it does include the root level.
  EXPECT_EQ(arb_searchuID(doc.get(), 13), &tree.funcs[3]);
  EXPECT_EQ(arb_searchuID(doc.get(), 99), nullptr);
  EXPECT_EQ(arb_searchbyTypeOut_last(doc.get(), 2), &tree.funcs[2]);  // below the root level
  EXPECT_EQ(arb_searchbyTypeOut_last(doc.get(), 1), &tree.funcs[0]);
  EXPECT_EQ(arb_searchbyTypeOut_last(doc.get(), 3), nullptr);
  EXPECT_EQ(arb_searchbyTypeIn_last(doc.get(), 2), &tree.funcs[1]);
  EXPECT_EQ(arb_searchbyTypeIn_last(doc.get(), 1), &tree.funcs[2]);
  EXPECT_EQ(arb_searchbyTypeIn_last(doc.get(), 5), nullptr);
  tree.count = 0;
  // The records still hold index 13, but the count bounds the search.
  EXPECT_EQ(arb_searchuID(doc.get(), 13), nullptr);
}

}  // namespace

}  // namespace palettelookups_test
