// The colour members of f13 and f14 at chosen points: greys, complements,
// hue wrapping, gamma's cut-off, palettes of the library by index, the half
// planes and sines of the tree's pass, harmonic frequencies, Random
// Verticals over the permutation, the scalar flag and the uniform markers.
#include "components/f13/f13_colors.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <numbers>
#include <span>
#include <vector>

#include "engine/catalog.h"
#include "engine/palettes.h"
#include "tests/components/member_harness.h"

namespace f13_colors_test {

namespace {

constexpr double kPi = std::numbers::pi;
// The marker of a masked sample. Fed per sample it is normally passed on to the outputs, while
// several members compute a result for it when it arrives as a uniform input.
constexpr double M = gINFINITY;
constexpr double kAny = std::numeric_limits<double>::quiet_NaN();  // not checked

// Gives each library slot its own colour, so the output shows which palette was read: slot 39
// gives red 78, green 139 and blue 161. The first field is not part of the expected colour. The
// values fit in a byte for k up to 127.
normalcolor slotColour(int k)
{
  return {255, uint8_t(2 * k), uint8_t(100 + k), uint8_t(200 - k)};
}

// One member at fixed parameters and one input. Only as many entries of out are compared as the
// family has outputs, so f13 rows list three values and the zero-filled fourth is ignored.
struct ColourCase
{
  const char* what;
  uint16_t family;
  int16_t id;
  double A, B, C;
  double x;
  // Chooses between one value for the whole batch and the same value stored per sample. The two
  // can differ for the marker: the f13 Neon line gives 0 for a uniform one and the marker for a
  // per-sample one.
  bool uniform;
  double out[4];
};

class F1xColours : public ::testing::Test
{
protected:
  void SetUp() override
  {
    for (int k = 0; k < kPaletteLibSize; ++k) {
      // Both keys have the same colour, which makes the palette flat: the result depends on the
      // index alone, not on the position within the gradient.
      cpalette& p = lib_->palettes[k];
      p.count = 2;
      p.colors[0] = p.colors[1] = slotColour(k);
    }
    // The world gets a plain pointer; the fixture keeps ownership of the library.
    h_.world()->paletteLib = lib_.get();
    // The document's own gradient, read by the Main gradient members, runs from black to (255,
    // 128, 64).
    cpalette& doc = h_.doc()->tables.gradientKeys;
    doc.count = 2;
    doc.colors[0] = {255, 0, 0, 0};
    doc.colors[1] = {255, 255, 128, 64};
  }
  // lib_ is declared after h_ and is therefore destroyed first. Clearing the pointer keeps the
  // world from holding a dangling one while the harness is torn down.
  void TearDown() override { h_.world()->paletteLib = nullptr; }

  // The order matters: bind installs the member, setParams then replaces its parameters, and
  // prepare has to see the final values.
  gfunc* bind(uint16_t family, int16_t id, double a, double b, double c)
  {
    gfunc* g = h_.bind(int16_t(family), id);
    h_.setParams(a, b, c);
    h_.prepare();
    return g;
  }

  // Outputs of one sample (uniform or per sample), fed x.
  std::vector<double> at(uint16_t family, double x, bool uniform = false)
  {
    const KVtestInput in = uniform ? KVtestInput::uniform(x) : KVtestInput::fill(x);
    // Runs three samples and reads the last, so a path that fills only the first sample is
    // noticed.
    h_.run(in, KVtestInput{}, 3);
    std::vector<double> out;
    for (int k = 0; k < KV_familyOutputs(family); ++k)
      out.push_back(h_.component()->outputs[k][2]);
    return out;
  }

  void expectCases(std::span<const ColourCase> cases)
  {
    for (const ColourCase& c : cases) {
      SCOPED_TRACE(c.what);
      // Every case starts from a fresh bind, so the order of the cases has no influence.
      bind(c.family, c.id, c.A, c.B, c.C);
      const std::vector<double> out = at(c.family, c.x, c.uniform);
      for (size_t k = 0; k < out.size(); ++k)
        if (!std::isnan(c.out[k])) {
          EXPECT_NEAR(out[k], c.out[k], 1e-12 * (1 + std::fabs(c.out[k]))) << "output " << k;
        }
    }
  }

  KVmemberHarness h_;
  std::unique_ptr<cpalettelib> lib_ = std::make_unique<cpalettelib>();
};

// With x = 8e-5, x / 8 is 1e-5 and its logarithm about -11.5. Exponent 0.5 gives -5.76, above the
// cut-off at -9, hence about 0.0253; exponents 1 and 2 give -11.5 and -23 and so exactly 0.
const double kE8 = 8 * std::exp(-0.5 * std::log(1e5));  // 8 (1e-5)^0.5

// Some rows worked out. Gamma is 8 (x/8)^g: at x = 2 the exponents 1, 2 and 0.5 give 2, 0.5 and 4.
// Shaded at negative x fits (8 - parameter) |x| / 6: at -3, B = 4 gives 2 and C = 6 gives 1. Main
// gradient with A = 8 and x = 0.5 lies midway between the keys, and colours are divided by 32,
// hence 255/64. Shifted Harmonics with C = 2.7 uses 2: outputs 2 to 4 take 4, 5 and 6 times the
// frequency.
const ColourCase kCases[] = {
    {"Set Constant", kFamily13, 1, 1, -2, 3.5, M, false, {1, -2, 3.5}},
    {"Set Constant f14, w = x", kFamily14, 1, 1, -2, 3.5, 0.75, false, {1, -2, 3.5, 0.75}},
    {"Shaded at 0 is black", kFamily13, 3, 2, 4, 6, 0, false, {0, 0, 0}},
    {"Shaded at 6 is (A, B, C)", kFamily13, 3, 2, 4, 6, 6, false, {2, 4, 6}},
    {"Shaded at -6, A 8: red 0", kFamily13, 3, 8, 4, 6, -6, false, {0, 4, 2}},
    {"Shaded f14, w = x", kFamily14, 8, 8, 4, 6, -3, false, {0, 2, 1, -3}},
    {"Gamma at 8", kFamily13, 5, 1, 2, 0.5, 8, false, {8, 8, 8}},
    {"Gamma at 2", kFamily13, 5, 1, 2, 0.5, 2, false, {2, 0.5, 4}},
    {"Gamma below -9 is exactly 0", kFamily13, 5, 1, 0.5, 2, 8e-5, false, {0, kE8, 0}},
    {"Gamma at 0 is black", kFamily13, 5, 1, 1, 1, 0, false, {0, 0, 0}},
    {"Gamma of a uniform marker", kFamily13, 5, 1, 1, 1, M, true, {M, M, M}},
    {"Color Sines",
     kFamily13,
     8,
     1,
     2,
     4,
     0.5,
     false,
     {4 * (1 + std::sin(0.5)), 4 * (1 + std::sin(1 + kPi / 2)), 4 * (1 + std::sin(2 + kPi))}},
    {"Neon line at 0", kFamily13, 9, 6, 0, 2, 0, false, {8.25, 2.25, 4.25}},
    {"Neon line of a uniform marker", kFamily13, 9, 6, 0, 2, M, true, {0, 0, 0}},
    {"Neon line of a marker", kFamily13, 9, 6, 0, 2, M, false, {M, M, M}},
    {"RGBa Neon line, w = 4g", kFamily14, 4, 6, 0, 2, 0, false, {8.25, 2.25, 4.25, 4}},
    {"RGBa Neon line of a uniform marker", kFamily14, 4, 6, 0, 2, M, true, {0, 0, 0, 0}},
    {"Main gradient at 0.5",
     kFamily13,
     6,
     8,
     0,
     -1,
     0.5,
     false,
     {255.0 / 64, 128.0 / 64, 64.0 / 64}},
    {"Main gradient f14, w = x", kFamily14, 7, 8, 0, -1, 1, false, {255.0 / 32, 128.0 / 32, 2, 1}},
    {"Indexed gradient 39", kFamily13, 7, 1, 0, 39, 0, false, {78.0 / 32, 139.0 / 32, 161.0 / 32}},
    {"Indexed gradient 70 held to 63",
     kFamily13,
     7,
     1,
     0,
     70,
     0,
     false,
     {126.0 / 32, 163.0 / 32, 137.0 / 32}},
    {"Indexed gradient -3 held to 0",
     kFamily13,
     7,
     1,
     0,
     -3,
     0,
     false,
     {0, 100.0 / 32, 200.0 / 32}},
    {"Scaled Harmonics 1, 3, 5, 7",
     kFamily14,
     10,
     1,
     2,
     0,
     0.3,
     false,
     {8 * std::sin(0.3), 8 * std::sin(0.9), 8 * std::sin(1.5), 8 * std::sin(2.1)}},
    {"Scaled Harmonics of a uniform marker", kFamily14, 10, 1, 2, 0, M, true, {0, 0, 0, 0}},
    {"Shifted Harmonics C 0: A, 2A, 3A, 4A",
     kFamily14,
     6,
     1.5,
     2,
     0,
     0.3,
     false,
     {2 * std::sin(0.45), 2 * std::sin(0.9), 2 * std::sin(1.35), 2 * std::sin(1.8)}},
    {"Shifted Harmonics C 2: output 1 keeps A",
     kFamily14,
     6,
     1.5,
     2,
     2.7,
     0.3,
     false,
     {2 * std::sin(0.45), 2 * std::sin(1.8), 2 * std::sin(2.25), 2 * std::sin(2.7)}},
    {"RGBa Sin x, B 0: black, w 0", kFamily14, 5, 1, 0, 0.5, 0.7, false, {0, 0, 0, 0}},
    {"RGBa Sin x of a uniform marker", kFamily14, 5, 1, 1, 0.5, M, true, {0, 0, 0, 0}},
};

TEST_F(F1xColours, ValuesAtChosenPoints)
{
  expectCases(kCases);
}

TEST_F(F1xColours, RandomColourSaturationZeroIsGrey)
{
  for (uint16_t family : {kFamily13, kFamily14}) {
    SCOPED_TRACE(family);
    // B is the saturation. At 0 the three channels must be identical to the last bit, which is why
    // they are compared exactly.
    bind(family, 2, 1.3, 0, 0.5);
    for (double x : {-2.2, 0.1, 0.77, 5.0}) {
      const std::vector<double> c = at(family, x);
      EXPECT_EQ(c[0], c[1]);
      EXPECT_EQ(c[1], c[2]);
      EXPECT_GE(c[0], 0);
      // The brightest grey allowed is 4 * 1023 / 1024, about 3.996, so 4 itself is never reached.
      EXPECT_LE(c[0], 4 * 1023.0 / 1024);
    }
  }
}

TEST_F(F1xColours, HueWrapsIntoItsCircle)
{
  struct Row
  {
    double h, wrapped;
  };
  // A negative multiple of the circle ends at 360, not 0, while other values land where expected:
  // 725 - 720 = 5 and -730 + 1080 = 350.
  for (const Row& r :
       {Row{0, 0}, Row{-360, 360}, Row{725, 5}, Row{-10, 350}, Row{-730, 350}, Row{359.5, 359.5}}) {
    EXPECT_EQ(f13_wrapHue(r.h), r.wrapped) << r.h;
  }
  // -360 and 0 give the same colour; A = 0 gives hue 0 everywhere.
  bind(kFamily13, 4, 1, 1, 0.5);
  // With A = 1 one unit of x is 60 degrees, so x = -6 is hue -360.
  EXPECT_EQ(at(kFamily13, -6), at(kFamily13, 0));
  bind(kFamily13, 4, 0, 1, 0.5);
  const std::vector<double> red = at(kFamily13, 0);
  // Full red is 255 divided by 32, the same colour scale as in the gradient cases.
  EXPECT_NEAR(red[0], 255.0 / 32, 1e-12);
  EXPECT_EQ(at(kFamily13, 3.7), red);
}

// The half plane v = A (B - x): the pass colour where v >= 0, black beyond;
// f14 holds w = v to -2..4 and fades the colour in over v < 1/32.
TEST_F(F1xColours, HalfPlanes)
{
  // Here v = 4 (1 - x), so x = 0.5 gives v = 2, well inside the lit side.
  gfunc* g = bind(kFamily13, 10, 4, 1, 0.5);
  const std::vector<double> lit = at(kFamily13, 0.5);
  // Without this check the equalities below could also hold for a member that draws black
  // everywhere.
  EXPECT_GT(lit[0] + lit[1] + lit[2], 0);
  // x = 1 gives v = 0 exactly: the edge itself belongs to the lit side. At 1.01 v is -0.04 and the
  // colour is gone.
  EXPECT_EQ(at(kFamily13, 1), lit);
  EXPECT_EQ(at(kFamily13, 1.01), (std::vector<double>{0, 0, 0}));
  // A = 0 makes v zero for every x, so even x = 100 is lit. The parameter is changed without a new
  // bind, hence the explicit precompute.
  g->A = 0;
  h_.precompute();
  EXPECT_EQ(at(kFamily13, 100), lit);
  // Another pass of a loop takes another colour of the table.
  h_.doc()->tree.iteration = 5;
  EXPECT_NE(at(kFamily13, 0), lit);
  // The iteration belongs to the document, which the f14 member bound next shares, so it is put
  // back to the first pass.
  h_.doc()->tree.iteration = 0;

  bind(kFamily14, 3, 4, 2, 0.5);
  // A step of 0.125 is exact in binary, so the loop hits the edge x = 2 precisely and the
  // comparison of w below can be exact.
  for (double x = -10; x <= 10; x += 0.125) {
    const std::vector<double> c = at(kFamily14, x);
    EXPECT_GE(c[3], -2) << x;
    EXPECT_LE(c[3], 4) << x;
    // The limits take effect at x = 1, where 4 (2 - x) reaches 4, and at x = 2.5, where it reaches
    // -2.
    const double v = std::clamp(4 * (2 - x), -2.0, 4.0);
    EXPECT_EQ(c[3], v) << x;
    if (v < 0) {
      EXPECT_EQ(c[0] + c[1] + c[2], 0) << x;
    }
  }
  // 1/64 is half of the fade width 1/32, so the colour must be half of the full one taken at x =
  // 0.
  const std::vector<double> edge = at(kFamily14, 2 - 1.0 / 256);  // v = 1/64
  const std::vector<double> full = at(kFamily14, 0);
  EXPECT_NEAR(edge[0], full[0] / 2, 1e-12);
}

// Random Verticals with A = 0: a line only where the permutation value r
// at the cell is below 64, fading as (64 - r) / 64.
TEST_F(F1xColours, RandomVerticalsWithAmountZero)
{
  // Frequency 1 makes the cells one unit wide, so the test can find the cell from x alone.
  gfunc* g = bind(kFamily14, 11, 0, 0.5, 1);
  const int32_t* perm = h_.doc()->tables.perm;
  int lines = 0;
  // The offset of 1/16 keeps all samples off the whole numbers, where the choice of cell would be
  // delicate. The range includes negative cells.
  for (double x = -40.0625; x < 40; x += 0.125) {
    const std::vector<double> c = at(kFamily14, x);
    // Floor, not truncation: x = -0.0625 belongs to cell -1, and a plain cast would give 0.
    const int32_t cell = int32_t(std::floor(x));
    // Cells -41 to 39 read entries 476 to 556 of the permutation.
    const int32_t r = perm[(cell + 517) & 1023];
    if (r >= 64) {
      EXPECT_EQ(c[3], 0) << x;
      continue;
    }
    // An upper bound on w, not its exact value: r = 16, for example, allows at most 4 * 48 / 64 =
    // 3.
    EXPECT_LE(c[3], 4 * (64 - r) / 64.0 + 1e-12) << x;
    lines += c[3] > 0;
  }
  // Makes sure at least one sample lies on a line; an output that is 0 throughout would pass the
  // bounds above.
  EXPECT_GT(lines, 0);
  (void)g;
}

// While the scalar flag is set, the members that skip their colour give x
// on output 1 and 0 on outputs 2 and 3; w is computed as before.
TEST_F(F1xColours, ScalarFlagSkipsTheColour)
{
  for (int16_t id : {int16_t(3), int16_t(4), int16_t(6), int16_t(11)}) {
    SCOPED_TRACE(id);
    // Random Verticals gets an Amount of 1 and a Color Cycle of 0.5; the other members use 1.5 and
    // 1.
    bind(kFamily14, id, id == 11 ? 1 : 1.5, id == 11 ? 0.5 : 1, 1);
    for (double x : {-0.3, 0.2, 0.45}) {
      const std::vector<double> colour = at(kFamily14, x);
      // The scalar flag is set on the document between two runs of the same bound member, with no
      // new prepare, so it has to take effect at evaluation time. It is cleared right after,
      // before the next colour run.
      h_.doc()->fractal.reliefPass = 1;
      const std::vector<double> scalar = at(kFamily14, x);
      h_.doc()->fractal.reliefPass = 0;
      EXPECT_EQ(scalar[3], colour[3]) << x;
      // For id 3, v = 1.5 (1 - x), which is positive for the three x used here; an x above 1 would
      // need this exception.
      if (id == 3 && colour[3] < 0)
        continue;  // black beyond the half plane in either pass
      EXPECT_EQ(scalar[0], x) << x;
      EXPECT_EQ(scalar[1], 0) << x;
      EXPECT_EQ(scalar[2], 0) << x;
    }
  }
}

TEST_F(F1xColours, Unpack)
{
  KVtestInput packed;
  // The field holds the index of the last channel: 2 stands for three channels and 3 for four.
  packed.channels = 3;
  for (int i = 0; i < 4 * kBatchCapacity; ++i)
    packed.data[i] = 0.5 * i;
  // Only sample 1 of the first channel holds the marker, yet the marker is expected on every
  // output at that sample.
  packed.data[1] = M;
  for (uint16_t family : {kFamily13, kFamily14}) {
    SCOPED_TRACE(family);
    gfunc* g = bind(family, 0, -1, -1, -1);
    for (double& v : g->outputs[3])
      v = 777;
    // Three channels: output 4 keeps what it held.
    packed.channels = 2;
    h_.run(packed, KVtestInput{}, 3);
    for (int k = 0; k < 3; ++k) {
      // Channels are stored one after another, 16 samples each, so sample 2 of channel k is entry
      // 16k + 2; for k = 2 that is entry 34, with the value 17.
      EXPECT_EQ(g->outputs[k][2], 0.5 * (16 * k + 2)) << k;
      EXPECT_EQ(g->outputs[k][1], M) << k;
    }
    EXPECT_EQ(g->outputs[3][2], 777);
    // A scalar input, marker included, on every output.
    h_.run(KVtestInput::samples({1.5, M}), KVtestInput{}, 2);
    for (int k = 0; k < KV_familyOutputs(family); ++k) {
      EXPECT_EQ(g->outputs[k][0], 1.5);
      EXPECT_EQ(g->outputs[k][1], M);
    }
    // Only f14 has a fourth output to receive the fourth channel, which starts at entry 48.
    if (family == kFamily14) {
      packed.channels = 3;
      h_.run(packed, KVtestInput{}, 3);
      EXPECT_EQ(g->outputs[3][2], 0.5 * (48 + 2));
      EXPECT_EQ(g->outputs[3][1], M);
    }
  }
}

// Every member of f13 and f14 (compiled trees without a sub-tree) at its
// defaults: one batch of 16 equals sixteen batches of 1, and a batch of 5
// writes only 5 samples.
TEST_F(F1xColours, BatchesAndSingleSamples)
{
  for (uint16_t family : {kFamily13, kFamily14}) {
    const int count = KV_familyMemberCount(family);
    for (int pos = 0; pos < count; ++pos) {
      // Takes the ids from the catalog, so a newly built member is covered without a change here.
      const int16_t id = KV_familyMember(family, pos).id;
      SCOPED_TRACE(testing::Message() << family << " " << id);
      gfunc* g = h_.bind(int16_t(family), id);
      h_.prepare();
      KVtestInput x;
      for (int i = 0; i < kBatchCapacity; ++i)
        x.data[i] = -3.1 + 0.41 * i;
      const int outputs = KV_familyOutputs(family);
      for (int k = 0; k < outputs; ++k)
        for (double& v : g->outputs[k])
          v = 777;
      h_.run(x, KVtestInput{}, 5);
      // Sample 5 is the first one past the batch and must keep the 777 written before the run.
      for (int k = 0; k < outputs; ++k)
        EXPECT_EQ(g->outputs[k][5], 777) << k;
      // Copies of the full batch's outputs, needed because the single-sample runs below overwrite
      // the component's buffers.
      std::vector<std::vector<double>> whole(static_cast<size_t>(outputs));
      h_.run(x, KVtestInput{}, kBatchCapacity);
      for (int k = 0; k < outputs; ++k)
        whole[k].assign(g->outputs[k], g->outputs[k] + kBatchCapacity);
      for (int i = 0; i < kBatchCapacity; ++i) {
        // Each input now sits at index 0 of its own batch. Exact equality shows that a result
        // depends neither on the sample's position nor on its neighbours.
        h_.run(KVtestInput::fill(x.data[i]), KVtestInput{}, 1);
        for (int k = 0; k < outputs; ++k)
          EXPECT_EQ(g->outputs[k][0], whole[k][i]) << "output " << k << " sample " << i;
      }
    }
  }
}

}  // namespace

}  // namespace f13_colors_test
