// The catalog side of the one-input members built with the memory group of
// f11: the f11 gate, loop, memory, derivative and compiled-tree members and
// the whole of f12, f13 and f14. Names and labels byte for byte, parameter
// counts, defaults, the values of message 4 at both ends of the normalised
// range, message 5 after message 4, and the binding of every id.
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <vector>

#include "components/f12/f12_pairs.h"
#include "components/f13/f13_colors.h"
#include "components/f14/f14_colors.h"
#include "components/f34/f34_rndvlines.h"
#include "engine/catalog.h"
#include "foundation/colormath.h"
#include "tests/components/member_harness.h"

namespace f12_catalog_test {

namespace {

constexpr double kPi = std::numbers::pi;
// Stands for the default of a parameter the member does not have. All three stored parameters are
// compared, so bind has to leave this value in the ones beyond the member's count.
constexpr double M = kAbsentParam;

// What the catalog must report for one member. The name, the count, all three labels and all three
// defaults are compared in every row, while the range ends are compared only for the parameters
// that exist.
struct MemberRow
{
  uint16_t family;
  int16_t id;
  const char* name;
  // Parameters at this index and above do not exist: their label is still asked for and must match
  // the row, but the message must not write a value for them.
  int count;
  const char* labels[3];
  double defaults[3];
  // The stored parameters after message 4 with 0 in every slot. Entries left out of a row are
  // zero-initialised and never compared, so a two-parameter row may list two values.
  double atZero[3];
  // The same with 1 in every slot. Not every range starts at 0: Memory Diff runs from 1e-7 to 2,
  // and the real modulus of f12 id 1 from 0.125 to 16.
  double atOne[3];
};

// For f12, f13 and f14 the number of rows is checked against the catalog, so a member added there
// needs a row here, the compiled tree with id 127 included. The f11 rows are a selection and are
// not counted. The spaces in names and labels are part of the comparison.
const MemberRow kRows[] = {
    {kFamily11, 15, " Derivative", 2, {"Amplitude ", "Offset ", ""}, {1, 0, M}, {0, -2}, {2, 4}},
    {kFamily11,
     26,
     " 2D Derivative",
     3,
     {"Light Direction dx ", "Light Direction dy ", "Offset "},
     {1, 1, 0},
     {-2, -2, -2},
     {2, 2, 4}},
    {kFamily11,
     27,
     " infinity gate/mask",
     3,
     {"Maximum ", "Minimum ", "Invert mask "},
     {16, 0, 0},
     {0, -100, -1},
     {100, 2, 1}},
    {kFamily11,
     28,
     " Iterations",
     2,
     {"Multiplier/Value ", "Iterations ", ""},
     {1, 0, M},
     {0, 0},
     {8, 64}},
    {kFamily11, 29, " Memory Max", 0, {"", "", ""}, {M, M, M}, {}, {}},
    {kFamily11,
     30,
     " Memory Add",
     2,
     {"Start Value ", "Sum Gain ", ""},
     {0, 1, M},
     {-4, 0},
     {2, 2}},
    {kFamily11, 40, " Memory Min", 0, {"", "", ""}, {M, M, M}, {}, {}},
    {kFamily11, 50, " Memory Diff", 1, {"Smoothness ", "", ""}, {0, M, M}, {1e-7}, {2}},
    {kFamily11, 51, " 2D Slope", 2, {"Amplitude ", "Offset ", ""}, {1, 0, M}, {0, -1}, {8, 1}},
    {kFamily11,
     54,
     " Memory Fractal Add",
     2,
     {" Power slope ", " Sum gain ", ""},
     {1, 1, M},
     {0.5, 0},
     {2, 2}},
    {kFamily11, 127, " Line", 2, {"Blend ", "Recursion ", ""}, {1, 0, M}, {0, 0}, {1, 128}},

    {kFamily12,
     0,
     " Set Constant",
     2,
     {"Set constant x ", "Set constant y ", ""},
     {0, 0, M},
     {-16, -16},
     {16, 16}},
    {kFamily12,
     1,
     " Modulo & int ",
     3,
     {"Real Modulo (x) ", "Phase ", "Int Modulo (y) "},
     {2, 0, 2},
     {0.125, -2, 2},
     {16, 2, 32}},
    {kFamily12,
     2,
     " Linear motion",
     2,
     {"Direction ", "Speed ", ""},
     {kPi, 1, M},
     {-2 * kPi, 0},
     {2 * kPi, 8}},
    {kFamily12,
     3,
     " Circular motion",
     3,
     {"Radius ", "Speed X ", "Speed Y "},
     {kPi, 1, 1},
     {0, 0, 0},
     {4 * kPi, 8, 8}},
    {kFamily12, 4, " Random motion", 2, {"Amplitude ", "Speed ", ""}, {kPi, 1, M}, {-8, 0}, {8, 8}},
    {kFamily12,
     5,
     " Math : atan & tgt  ",
     1,
     {"Amplitude ", "", ""},
     {1, M, M},
     {-2 * kPi},
     {2 * kPi}},
    {kFamily12,
     6,
     " Math : log & exp  ",
     1,
     {"Amplitude ", "", ""},
     {1, M, M},
     {-2 * kPi},
     {2 * kPi}},
    {kFamily12,
     7,
     " Cubic Clip ",
     3,
     {"Input Scale ", "Offset ", "Amplitude "},
     {1, 0, 4},
     {0, -4, 0},
     {2, 4, 32}},
    {kFamily12,
     8,
     " 2D derivative dx,dy",
     2,
     {"Amplitude ", "Normalize % ", ""},
     {1, 1, M},
     {-2 * kPi, 0},
     {2 * kPi, 1}},
    {kFamily12,
     9,
     " Integer Modulo",
     3,
     {"Modulo ", "Freq x ", "Freq y "},
     {8, 0.5, 0.25},
     {2, 0, 0},
     {32, 1, 1}},
    {kFamily12, 127, "", 2, {"Scale ", "Iterations ", ""}, {1, 0, M}, {0, 0}, {1, 32}},

    {kFamily13, 0, " Unpack", 0, {"", "", ""}, {M, M, M}, {}, {}},
    {kFamily13,
     1,
     " Set Constant",
     3,
     {"X/Red Value ", "Y/Green Value ", "Z/Blue Value "},
     {1, 1, 1},
     {-4, -4, -4},
     {16, 16, 16}},
    {kFamily13,
     2,
     " Random color",
     3,
     {"Color Variance ", "Saturation ", "Luminance "},
     {1, 1, 0.5},
     {-2, 0, 0},
     {2, 1, 1}},
    {kFamily13,
     3,
     " Shaded plain color",
     3,
     {"Red ", "Green ", "Blue "},
     {0, 2, 6},
     {0, 0, 0},
     {8, 8, 8}},
    {kFamily13,
     4,
     " Hue color",
     3,
     {"Hue Variance ", "Saturation ", "Luminance "},
     {1, 1, 0.5},
     {0, 0, 0},
     {2, 1, 1}},
    {kFamily13,
     5,
     " RGB gamma",
     3,
     {"Gamma red ", "Gamma green ", "Gamma blue "},
     {1, 1, 1},
     {0.125, 0.125, 0.125},
     {8, 8, 8}},
    {kFamily13,
     6,
     " Main gradient",
     2,
     {"Gradient Scale X ", "Gradient Offset ", ""},
     {1, 0, M},
     {0, -2},
     {2, 2}},
    {kFamily13,
     7,
     " Indexed gradient",
     3,
     {"Gradient Scale X ", "Gradient Offset ", "Gradient Index "},
     {1, 0, 0},
     {0, -2, 0},
     {2, 2, 39}},
    {kFamily13,
     8,
     " Color Sines ",
     3,
     {"Red freq ", "Green freq ", "Blue freq "},
     {1, 2, 4},
     {-4 * kPi, -4 * kPi, -4 * kPi},
     {4 * kPi, 4 * kPi, 4 * kPi}},
    {kFamily13,
     9,
     " RGB Neon line",
     3,
     {"Red ", "Green ", "Blue "},
     {6, 0, 2},
     {0, 0, 0},
     {8, 8, 8}},
    {kFamily13,
     10,
     " RGB half plane ",
     3,
     {"Amplitude ", "Offset ", "Color Cycle "},
     {4, 0, 0.5},
     {-8, -16, 0},
     {8, 16, 1}},
    {kFamily13, 127, "", 2, {"Scale ", "Iterations ", ""}, {1, 0, M}, {0, 0}, {1, 32}},

    {kFamily14, 0, " Unpack", 0, {"", "", ""}, {M, M, M}, {}, {}},
    {kFamily14,
     1,
     " Set Constant",
     3,
     {"X/Red Value ", "Y/Green Value ", "Z/Blue Value "},
     {1, 1, 1},
     {-4, -4, -4},
     {16, 16, 16}},
    {kFamily14,
     2,
     " Random color+alpha",
     3,
     {"Color Variance ", "Saturation ", "Luminance "},
     {1, 1, 0.5},
     {-2, 0, 0},
     {2, 1, 1}},
    {kFamily14,
     3,
     " RGBa half plane ",
     3,
     {"Amplitude ", "Offset ", "Color Cycle "},
     {4, 2, 0.5},
     {-8, -16, 0},
     {8, 16, 1}},
    {kFamily14,
     4,
     " RGBa Neon line",
     3,
     {"Red ", "Green ", "Blue "},
     {6, 0, 2},
     {0, 0, 0},
     {8, 8, 8}},
    {kFamily14,
     5,
     " RGBa Sin x ",
     3,
     {"Frequency ", "Amplitude ", "Color Cycle "},
     {1, 1, 0.5},
     {-4, -8, 0},
     {4, 8, 1}},
    {kFamily14,
     6,
     " Shifted Harmonics",
     3,
     {"Frequency ", "Amplitude ", "Harmonic Offset "},
     {1, 8, 0},
     {0, -8, 0},
     {4 * kPi, 8, 32}},
    {kFamily14,
     7,
     " Main gradient",
     2,
     {"Gradient Scale X ", "Gradient Offset ", ""},
     {1, 0, M},
     {0, -2},
     {2, 2}},
    {kFamily14,
     8,
     " Shaded plain color",
     3,
     {"Red ", "Green ", "Blue "},
     {0, 2, 6},
     {0, 0, 0},
     {8, 8, 8}},
    {kFamily14,
     9,
     " Hue color",
     3,
     {"Hue Variance ", "Saturation ", "Luminance "},
     {1, 1, 0.5},
     {0, 0, 0},
     {2, 1, 1}},
    {kFamily14,
     10,
     " Scaled Harmonics",
     3,
     {"Frequency ", "Harmonic Spacing ", "Harmonic Offset "},
     {1, 2, 0},
     {0, 1, -1},
     {4 * kPi, 6, 24}},
    {kFamily14,
     11,
     " Random Verticals",
     3,
     {"Amount ", "Color Cycle ", "Frequency "},
     {0.5, 0.5, 1},
     {0, 0, 0},
     {1, 1, 8}},
    {kFamily14, 127, "", 2, {"Scale ", "Iterations ", ""}, {1, 0, M}, {0, 0}, {1, 32}},
};

// Tolerance that is absolute near 0 and relative for large values: 1e-12 for an expected 0, about
// 1e-10 for an expected 100.
double near(double expected)
{
  return 1e-12 * (1 + std::fabs(expected));
}

// One harness serves all rows, and each row binds its member anew, so the parameters changed by
// message 4 in one row do not reach the next.
TEST(OneInputCatalog, NamesLabelsDefaultsAndRangeEnds)
{
  KVmemberHarness h;
  for (const MemberRow& row : kRows) {
    SCOPED_TRACE(testing::Message() << "family " << row.family << " id " << row.id);
    gfunc* g = h.bind(int16_t(row.family), row.id);
    EXPECT_TRUE(KV_catalogMember(row.family, row.id).real);
    EXPECT_EQ(h.displayName(), row.name);
    EXPECT_EQ(g->paramCount, row.count);
    // Taken straight after bind, because message 4 further down overwrites the parameters.
    const double defaults[3] = {g->A, g->B, g->C};
    for (int p = 0; p < 3; ++p) {
      EXPECT_NEAR(defaults[p], row.defaults[p], near(row.defaults[p])) << "default " << p;
      // A value no parameter in the table has as its default. If the message writes nothing for a
      // missing parameter, 4321 is still there afterwards.
      double value = 4321;
      // Relies on the message codes of parameters A, B and C being consecutive.
      EXPECT_EQ(h.send(int16_t(kMsgParamA + p), &value), row.labels[p]) << "label " << p;
      EXPECT_EQ(value, p < row.count ? KV_param(g, p) : 4321) << "parameter " << p;
    }
    // Each pair holds a normalised input and a pointer to the row's expected array; the arrays
    // decay to pointers into kRows, so nothing is copied.
    for (const auto& [n, expected] : {std::pair{0.0, row.atZero}, std::pair{1.0, row.atOne}}) {
      // Set again for each end of the range, since the message receives pointers to these
      // variables.
      double a = n, b = n, c = n;
      h.send(kMsgFromNormalized, &a, &b, &c);
      // Stops at the member's own count: the range entries beyond it are only zero filler.
      for (int p = 0; p < row.count; ++p)
        EXPECT_NEAR(KV_param(g, p), expected[p], near(expected[p]))
            << "parameter " << p << " n " << n;
    }
  }
}

// Message 5 gives back a normalised value in 0..1 that message 4 maps to the
// same parameters (a whole-number parameter may come back anywhere on its
// step).
TEST(OneInputCatalog, MessageFiveAfterMessageFour)
{
  KVmemberHarness h;
  for (const MemberRow& row : kRows) {
    SCOPED_TRACE(testing::Message() << "family " << row.family << " id " << row.id);
    gfunc* g = h.bind(int16_t(row.family), row.id);
    // A point inside the range, where an error in the inverse mapping cannot hide behind a limit
    // as it could at 0 or 1.
    double a = 0.3, b = 0.3, c = 0.3;
    h.send(kMsgFromNormalized, &a, &b, &c);
    // The reference for the round trip. The parameters are compared, not the normalised numbers,
    // because several normalised values can lead to one whole-number parameter.
    const double set[3] = {g->A, g->B, g->C};
    // -7 lies outside 0..1, so it serves two checks: an existing parameter that message 5 fails to
    // write misses the range test, and a missing one must still show -7.
    a = b = c = -7;
    h.send(kMsgToNormalized, &a, &b, &c);
    const double back[3] = {a, b, c};
    for (int p = 0; p < 3; ++p) {
      if (p >= row.count) {
        EXPECT_EQ(back[p], -7) << "parameter " << p;
        continue;
      }
      // The small slack on both bounds allows for rounding in the inverse mapping.
      EXPECT_GE(back[p], -1e-12);
      EXPECT_LE(back[p], 1 + 1e-12);
    }
    // Feeds message 5's answer straight back. Slots beyond the count still hold -7 here.
    h.send(kMsgFromNormalized, &a, &b, &c);
    for (int p = 0; p < row.count; ++p)
      EXPECT_NEAR(KV_param(g, p), set[p], near(set[p])) << "parameter " << p;
  }
}

TEST(OneInputCatalog, EveryIdIsBuiltAndUnknownIdsFallBack)
{
  struct Family
  {
    uint16_t family;
    // Includes the compiled tree: f12 has ids 0 to 9 plus 127, which makes 11.
    int members;
    int16_t outputCode;
    // The compute procedure bound for an id the family does not know. It differs by family and is
    // not always the procedure of id 0: in f12 it is Circular motion.
    KVComputeProc fallback;
  };
  const Family families[] = {
      {kFamily12, 11, kConnTwo, f12_circularmotion},
      {kFamily13, 12, kConnThreeOut, f13_randomcolor},
      {kFamily14, 13, kConnFour, f14_unpack},
  };
  KVmemberHarness h;
  for (const Family& f : families) {
    SCOPED_TRACE(f.family);
    EXPECT_EQ(KV_familyMemberCount(f.family), f.members);
    // Counts this family's rows in kRows, each comparison adding 0 or 1. Together with the check
    // above it ties the table to the catalog, so neither can gain a member alone.
    int rows = 0;
    for (const MemberRow& row : kRows)
      rows += row.family == f.family;
    EXPECT_EQ(rows, f.members);
    // Unknown ids of three kinds: in the gap after the numbered members, directly below 127, and
    // negative.
    for (int16_t id : {int16_t(60), int16_t(126), int16_t(-3)}) {
      gfunc* g = h.bind(int16_t(f.family), id);
      EXPECT_EQ(g->compute, f.fallback) << id;
      // A fallback still has to carry the family's own connection codes, one input and the
      // family's outputs.
      EXPECT_EQ(g->inputCode, kConnOne);
      EXPECT_EQ(g->outputCode, f.outputCode);
    }
    // Tests only the bit with value 2; the other lock flags may have any state.
    EXPECT_EQ(h.bind(int16_t(f.family), kCompiledTreeId)->lockFlags & 2, 2);
  }
}

// Random Verticals (f14 id 11) binds the f34 member's handler, whose message
// 8 fills the closed colour table from Color Cycle; the f34 member itself
// describes itself the same way.
TEST(OneInputCatalog, RandomVerticalsColourTable)
{
  KVmemberHarness h;
  gfunc* g = h.bind(kFamily14, 11);
  EXPECT_EQ(g->handler, f34_RndVLines_handler);
  // B is Color Cycle in this member. It is written directly into the component, so precompute has
  // to follow before the table is read.
  g->B = 0.3;
  h.precompute();
  // Fifteen distinct entries; the member's table has a sixteenth that repeats the first and so
  // closes the cycle.
  normalcolor expected[15];
  GetParam1DColorTable(expected, 0.3, 15);
  // Points into the state of the bound component, so all reads of it come before the harness binds
  // the f34 member below.
  const normalcolor* table = f34_rndVLinesState(g).table;
  // Packs red, green and blue into one number, so that a single comparison covers the three
  // channels of an entry.
  for (int i = 0; i < 15; ++i)
    EXPECT_EQ(table[i].red * 65536 + table[i].green * 256 + table[i].blue,
              expected[i].red * 65536 + expected[i].green * 256 + expected[i].blue)
        << i;
  EXPECT_EQ(table[15].red, table[0].red);
  EXPECT_EQ(table[15].blue, table[0].blue);

  EXPECT_TRUE(KV_catalogMember(kFamily34, 4).real);
  gfunc* f34 = h.bind(kFamily34, 4);
  EXPECT_EQ(h.displayName(), " Random Verticals");
  // The same default as the Frequency of f14 id 11 in kRows.
  EXPECT_EQ(f34->C, 1);
}

}  // namespace

}  // namespace f12_catalog_test
