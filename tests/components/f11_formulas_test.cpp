// Formula values of the f11 shaping and wave members at chosen points: the
// edge cases of their definitions, a few interior values per member, Math
// utils' mode rule and the Semitones Seq table.
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <vector>

#include "components/f11/f11_waves.h"
#include "tests/components/f11_test_support.h"

namespace f11_formulas_test {

namespace {

// Checks single output values of f11 members against numbers worked out by hand. The two golden
// tables go through expectGoldenValues; the other tests bind a member to a harness with
// f11_bindWith and then read its output at one x with f11_at. Whatever a member builds its state
// from, such as the permutation, has to be in place before the bind. The index rule of Semitones
// Seq is also tested directly through f11_semitonesSeq_index, apart from the table it reads.
constexpr double kPi = std::numbers::pi;
constexpr double kE = 2.718281828459045;
// The lowest value the logarithms here may return, about -13.59. Both the log rows of kShaping and
// mode 2 of Math utils at x = 0 expect it, so the two floors have to stay equal.
const double kLogFloor = std::log(1.25e-6);

// Members with the library sine and plain arithmetic agree to rounding; the
// table-sine members to the table's interpolation.
constexpr double kTable = 1e-6;

// Each row holds a label, the member id, A, B, C, x and the expected output. A stored -1 can
// select a default: power takes B = -1 as 1, so 3 squared gives 9, while cubicClip takes it as 0.
// "log half blend" mixes x and its logarithm: 0.5 (e - 1) + 0.5 * 1 = e / 2. With A = 3 above B =
// 1, floor tests the lower limit first: x = 2 is below A and gives 3, x = 5 passes A and is cut to
// 1. Both sabs branches meet at x = 0.5, where 0.5 * 0.5 and 0.5 - 0.25 agree.
const F11Golden kShaping[] = {
    {"affine", 0, 2, 1, -1, 3, 7},
    {"power keeps the sign of x", 2, 2, 1, -1, -2, -4},
    {"power of 0", 2, 2, 1, -1, 0, 0},
    {"power scaled", 2, 3, 2, -1, 4, 8},
    {"power B of -1 taken as 1", 2, 2, -1, -1, 3, 9},
    {"inverse", 3, 1, -1, -1, 3, -2},
    {"abs", 6, -1, -1, -1, -2.5, 2.5},
    {"clip inside", 10, 2, 0.5, 4, 1, 3},
    {"clip above", 10, 2, 0.5, 4, 2, 4},
    {"clip below", 10, 2, 0.5, 4, -1, 0},
    {"clip negative cutoff inside", 10, 1, 0, -2, 0.5, -2},
    {"clip negative cutoff below", 10, 1, 0, -2, -3, -2},
    {"div at 0", 11, 1, -1, -1, 0, 1e-250},
    {"div near 0", 11, 3, -1, -1, -1e-251, 1e-250},
    {"div", 11, 3, -1, -1, -2, -1.5},
    {"inversegauss", 12, 2, -1, -1, 1, 1.2642411176571153},
    {"log at u = 1", 13, 1, 1, 1, 0, 0},
    {"log at u = e", 13, 1, 1, 1, kE - 1, 1},
    {"log below the floor", 13, 1, 1, 1, -2, kLogFloor},
    {"log half blend", 13, 0.5, 1, 1, kE - 1, kE / 2},
    {"log A held to 1", 13, 3, 1, 1, kE - 1, 1},
    {"div2", 14, 1.25, -1, -1, 0.5, 2.5},
    {"cubicClip middle", 17, 2, 0, -1, 1, 1},
    {"cubicClip above", 17, 2, 0, -1, 3, 2},
    {"cubicClip below", 17, 2, 0, -1, -1, 0},
    {"cubicClip B of -1 taken as 0", 17, 2, -1, -1, 1, 1},
    {"sphere", 18, 1, -1, -1, 0.6, 0.8},
    {"sphere outside", 18, 1, -1, -1, 2, 0},
    {"Apwrx", 19, 2, 3, -1, -1, 1.5},
    {"offset", 20, 1.5, -1, -1, 1, 2.5},
    {"iabs", 22, 2, 0.5, -1, 1, 2.5},
    {"iabs outside", 22, 2, 0.5, -1, 10, 0},
    {"floor below A", 23, 0, 8, -1, -1, 0},
    {"floor between", 23, 0, 8, -1, 3, 3},
    {"floor above B", 23, 0, 8, -1, 9, 8},
    {"floor A > B below A", 23, 3, 1, -1, 2, 3},
    {"floor A > B above both", 23, 3, 1, -1, 5, 1},
    {"sabs parabola", 24, 1, -1, -1, 0.4, 0.16},
    {"sabs line", 24, 1, -1, -1, -2, 1.75},
    {"sabs joint", 24, 1, -1, -1, 0.5, 0.25},
    {"contrast hard step up", 42, 1, 4, -1, 0.1, 8},
    {"contrast hard step down", 42, 1, 4, -1, -0.1, -8},
    {"contrast hard step at 0", 42, 1, 4, -1, 0, 0},
    {"contrast hard step shifted", 42, 1, 5, -1, -1, -1},
    {"contrast ramp", 42, 0.5, 4, -1, 2, 4},
    {"contrast ramp held", 42, 0.5, 4, -1, 5, 8},
    {"contrast ramp shifted", 42, 0.5, 6, -1, -2, -2},
    {"squarefloor", 48, 1, 4, -1, 2, 1},
    {"squarefloor negative", 48, 1, 4, -1, -1, 0},
    {"squarefloor half", 48, 0.5, 4, -1, 2, 1.5},
    {"smoothfloor lower bend", 49, 0, 2, 0.5, 0, 0.125},
    {"smoothfloor straight", 49, 0, 2, 0.5, 1, 1},
    {"smoothfloor upper bend", 49, 0, 2, 0.5, 2, 1.875},
    {"smoothfloor roof", 49, 0, 2, 0.5, 5, 2},
    {"smoothfloor floor", 49, 0, 2, 0.5, -3, 0},
    {"smoothfloor C = 0 inside", 49, 0, 0.05, 0, 0.07, 0.07},
    {"smoothfloor C = 0 roof at A + 0.1", 49, 0, 0.05, 0, 0.5, 0.1},
    {"smoothfloor C = 0 floor", 49, 0, 0.05, 0, -1, 0},
};

// Same columns as kShaping, with an optional tolerance at the end. Many rows sit on a jump or
// fold, where the side taken matters: tile gives -1.5 at 0 but +1.5 at -2, and quantize truncates
// and then subtracts 1 for negative x, so -2 gives -3. The sawWave points trace a triangle, lowest
// at 0 and 2 pi and highest at pi and -pi. The last modulo row leaves 0.5e-6 of 2.5e-6 and adds B;
// its tolerance of 1e-9 is tight enough to notice a wrong remainder, which kTable would let
// through.
const F11Golden kWaves[] = {
    {"Sine", 1, 1, 0, 2, kPi / 6, 1},
    {"xplusASine", 4, 1.5, kPi / 2, -1, 1, 2.5, kTable},
    {"powerSin up", 7, 1, 0, 2, kPi / 2, 2, kTable},
    {"powerSin down", 7, 1, 0, 2, -kPi / 2, -2, kTable},
    {"powerSin phase B pi", 7, 1, 0.5, 1, 0, 2, kTable},
    {"gauss", 8, 1, 0, kPi, 1, kPi / kE},
    {"sawWave at 0", 9, 1, 0, 2, 0, -2},
    {"sawWave at pi", 9, 1, 0, 2, kPi, 2},
    {"sawWave at -pi/2", 9, 1, 0, 2, -kPi / 2, 0},
    {"sawWave at 2 pi", 9, 1, 0, 2, 2 * kPi, -2},
    {"sawWave at -pi", 9, 1, 0, 2, -kPi, 2},
    {"EnvSine", 16, 1, 0, 1, kPi / 2, kPi / 2, kTable},
    {"ArchWave", 31, 1, 0, 2, -kPi / 2, 2, kTable},
    {"powerStep C = 1 rise", 21, 4, -1, 1, 2, 2},
    {"powerStep C = 1 upper", 21, 4, -1, 1, 6, 6},
    {"powerStep C = 1 held at 0", 21, 4, -1, 1, -3, 0},
    {"powerStep C = 1 held at 8", 21, 4, -1, 1, 10, 8},
    {"powerStep middle", 21, 4, -1, 3, 4, 4},
    {"powerStep C = 2", 21, 4, -1, 2, 2, 1},
    {"quantize step", 32, 1, 1, 0, 2.7, 2},
    {"quantize negative", 32, 1, 1, 0, -0.5, -1},
    {"quantize negative whole", 32, 1, 1, 0, -2, -3},
    {"quantize smooth start", 32, 1, 1, 1, 2, 1},
    {"quantize smooth middle", 32, 1, 1, 1, 2.5, 1.5},
    {"quantize half amount", 32, 1, 0.5, 0, 2.7, 2.35},
    {"sinc at 0", 33, 2, 1, 1, 0, 0},
    {"sinc", 33, 2, 1, 1, kPi / 2, -1},
    {"plateau top", 34, 1, 1, 2, 0.5, 2},
    {"plateau slope", 34, 1, 1, 2, 2, 2 / kE},
    {"plateau negative amplitude", 34, 1, 1, -2, 2, 2 - 2 / kE},
    {"tile at negative whole v", 38, kPi, 0, 1.5, -2, 1.5},
    {"tile at 0", 38, kPi, 0, 1.5, 0, -1.5},
    {"tile middle", 38, kPi, 0, 1.5, 0.75, 0.75},
    {"split right line", 39, 2, 0, 0.5, 5, 3},
    {"split right join", 39, 2, 0, 0.5, 2, 0.25},
    {"split right gap", 39, 2, 0, 0.5, 0.5, 0},
    {"split left line", 39, 2, 0, 0.5, -5, -3},
    {"split left join", 39, 2, 0, 0.5, -2, -0.25},
    {"split left gap", 39, 2, 0, 0.5, -0.5, 0},
    {"mirror below the fold", 43, 1, 1, 0.0001, 0.5, 0.5},
    {"mirror folded", 43, 1, 1, 0.0001, 3, -1},
    {"mirror at the fold", 43, 1, 1, 0.5, 1, 0.875},
    {"mirror negative B folded", 43, 1, -1, 0.5, -2, 0},
    {"mirror negative B at the fold", 43, 1, -1, 0.5, -1, 0.875},
    {"mirror scaled", 43, 2, -1, 0.5, 0.25, -0.5},
    {"saw at 0", 46, 2, 0, 4, 0, 0},
    {"saw below", 46, 2, 0, 4, -1, 0},
    {"saw at A + 0.5", 46, 2, 0, 4, 2.5, 0},
    {"saw top", 46, 2, 0, 4, 0.25, 4},
    {"saw rise", 46, 2, 0, 4, 0.125, 2},
    {"saw fall", 46, 2, 0, 4, 1.375, 2},
    {"modulo", 52, 2, -1, 1, 3, 0},
    {"modulo negative", 52, 2, -1, 1, -1, 0},
    {"modulo negative whole", 52, 2, -1, 1, -2, 1},
    {"modulo A = 0 runs with 1e-6", 52, 0, -1, 1, 2.5e-6, 0.5e-6 - 1, 1e-9},
};

TEST(F11Formulas, ShapingMembers)
{
  KVmemberHarness h;
  expectGoldenValues(kShaping, h);
}

TEST(F11Formulas, WaveMembers)
{
  KVmemberHarness h;
  expectGoldenValues(kWaves, h);
}

// Math utils: mode trunc(A); outside 0..13 the output keeps what it held.
TEST(F11Formulas, MathutilsModes)
{
  struct Case
  {
    double A;
    double x;
    double expected;
  };
  // The 13.9 rows must match mode 13, which shows that A is truncated and not rounded: rounding
  // would give 14, a mode that writes nothing. Mode 1 returns 0 for a negative x instead of NaN,
  // and mode 2 at x = 0 returns the floor instead of minus infinity.
  const Case cases[] = {
      {0, -3, 9},     {1, 4, 2},      {1, -4, 0},       {2, kE, 1},     {2, 0, kLogFloor},
      {3, 1, kE},     {4, 1, 1 / kE}, {5, kPi / 2, 1},  {6, 0, 1},      {7, 1, kPi / 4},
      {8, -2, 0},     {8, 2, 2},      {9, 1.5, 1},      {9, -1, 0},     {9, 0.3, 0.3},
      {10, 0.5, 0.5}, {10, 2, 1},     {10, -2, 0},      {11, 0, 0},     {12, -1, 3},
      {13, 0.5, 1},   {13, 3.5, 0.5}, {13.9, 3.5, 0.5}, {13.9, -5, -1},
  };
  KVmemberHarness h;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "A " << c.A << " x " << c.x);
    f11_bindWith(h, 55, c.A, -1, -1);
    EXPECT_NEAR(f11_at(h, c.x), c.expected, 1e-12);
  }
  // 14 and -1 lie just outside the modes; 1e300 does not fit an integer, so the range has to be
  // settled before A is converted.
  for (double a : {14.0, -1.0, 1e300}) {
    gfunc* g = f11_bindWith(h, 55, a, -1, -1);
    // Filled after the bind and before the run, so any write by the member would replace the
    // marker. This 55 is only a marker value; the 55 passed to f11_bindWith is the member id.
    for (double& v : g->outputs[0])
      v = 55;
    EXPECT_EQ(f11_at(h, 2), 55) << "A " << a;
  }
}

// Semitones Seq reads the table entry of trunc(x) modulo the loops; message
// 8 builds the entries from the permutation: n = (p mod 64) C/8, its
// semitone moved onto the major scale.
TEST(F11Formulas, SemitonesSeqTable)
{
  KVmemberHarness h;
  const int32_t values[] = {0, 12, 1, 3, 6, 8, 10, 13, 64 + 5, 11, 23, 27, 60};
  // Semitones off the major scale move to a neighbour: 1 and 3 of an octave go up, 6, 8 and 10 go
  // down. The octave is kept, so 27 = 24 + 3 becomes 28. The entry 64 + 5 loses its 64 and stays
  // 5.
  const int expected[] = {0, 12, 2, 4, 5, 7, 9, 14, 5, 11, 23, 28, 60};
  // B = 2 starts the table at perm[8].
  for (int j = 0; j < int(std::size(values)); ++j)
    h.doc()->tables.perm[8 + j] = values[j];
  // The 16 loops exceed the 13 entries written above, so no x in the loop below wraps round.
  f11_bindWith(h, 53, 16, 2, 8);
  for (int j = 0; j < int(std::size(values)); ++j)
    EXPECT_NEAR(f11_at(h, j + 0.5), std::exp2(expected[j] / 12.0), 1e-12) << "entry " << j;
  // With the next check this pins the change of entry to the whole number: 0.9 still reads entry
  // 0, a ratio of 1, and 1 already reads entry 1, twelve semitones or a ratio of 2.
  EXPECT_EQ(f11_at(h, 0.9), 1);
  EXPECT_NEAR(f11_at(h, 1), 2, 1e-15);
  // Half the range of semitone numbers with C = 4: 12 becomes 6, moved to 5.
  f11_bindWith(h, 53, 16, 2, 4);
  EXPECT_NEAR(f11_at(h, 1), std::exp2(5 / 12.0), 1e-12);
}

// Loops held to 1..64, negative x wrapped into the loop, any stored B read
// inside the permutation.
TEST(F11Formulas, SemitonesSeqIndexStaysInTheTable)
{
  struct Case
  {
    double x;
    double loops;
    int index;
  };
  // -3.5 separates truncation from rounding down: it truncates to -3, which wraps to 1 in a loop
  // of 4, whereas -4 would give 0. Loops of 100 are held to 64, so 70 gives 6; loops of 0 or -5
  // are held to 1, which leaves only index 0. NaN also gives 0.
  const Case cases[] = {
      {5.7, 4, 1},  {-3, 4, 1},   {-3.5, 4, 1},  {-4, 4, 0},     {7, 0, 0},   {7, -5, 0},
      {70, 100, 6}, {63, 64, 63}, {1e300, 4, 0}, {-1e300, 4, 0}, {NAN, 4, 0}, {3, 1e300, 3},
  };
  for (const Case& c : cases)
    EXPECT_EQ(f11_semitonesSeq_index(c.x, c.loops), c.index) << c.x << " loops " << c.loops;

  KVmemberHarness h;
  // A = 0 is held to one loop, so x = -3 reads entry 0 and B alone decides which part of the
  // permutation is used. The test asks for a finite output and does not fix which entry such a B
  // selects.
  for (double b : {-1e300, 1e300, -7.0, double(NAN)}) {
    f11_bindWith(h, 53, 0, b, 8);
    const double y = f11_at(h, -3);
    EXPECT_TRUE(std::isfinite(y)) << "B " << b;
  }
}

}  // namespace

}  // namespace f11_formulas_test
