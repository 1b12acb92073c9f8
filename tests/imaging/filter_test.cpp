/*
 * Runs pixel filters directly on small in-memory blocks and compares the bytes with rows worked
 * out by hand, with a plain reference average, or with properties such as symmetry. The block
 * wrapper sets the global depth flags around each filter call, since the filters learn the pixel
 * size from those and not from an argument. The fixture installs a scratch block that the mask
 * filters read as a colour ramp, so a ramp has to be written before such a filter runs. Filters
 * change their pixels in place, which is why rows are refilled between calls.
 */
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <vector>

#include "foundation/modifierkeys.h"
#include "imaging/filters.h"
#include "imaging/offworld.h"

namespace filter_test {

namespace {

// A block of 32-bit (or 8-bit) pixels with the scratch block installed.
struct Pixels
{
  int32_t columns, rows, bpp;
  std::vector<uint8_t> bytes;
  Pixels(int32_t c, int32_t r, int32_t b = 4)
      : columns(c), rows(r), bpp(b), bytes(size_t(c * r * b))
  {}
  uint8_t* at(int32_t x, int32_t y) { return bytes.data() + (int64_t(y) * columns + x) * bpp; }
  int32_t rowBytes() const { return columns * bpp; }
  void run(PixCommandProc proc, int32_t param)
  {
    // Both flags off means 32-bit. They are cleared again after the call, so a later direct call
    // does not inherit this block's depth.
    gwIs8bit = bpp == 1, gwIs16bit = bpp == 2;
    proc(columns, rows, bytes.data(), rowBytes(), param);
    gwIs8bit = gwIs16bit = 0;
  }
};

class FilterTest : public ::testing::Test
{
protected:
  void SetUp() override { initGWutils(scratch_.data()); }
  // The scratch vector dies with the fixture, so the global pointer to it is withdrawn first.
  void TearDown() override { initGWutils(nullptr); }
  // Ramp entry i of a 32-bit ramp: pad 255, red = i & 255, green = i >> 8.
  void WriteRamp32(int32_t entries)
  {
    // The index is split over two bytes because it can exceed 255: entry 300 has red 44 and green
    // 1, and RampIndex puts 44 + 256 back together. The entries must fit in the scratch block,
    // four bytes each.
    for (int32_t i = 0; i < entries; ++i) {
      const uint8_t entry[4] = {255, uint8_t(i), uint8_t(i >> 8), 7};
      std::memcpy(scratch_.data() + 4 * i, entry, 4);
    }
  }
  std::vector<uint8_t> scratch_ = std::vector<uint8_t>(kGWTempBufferSize);
};

int32_t RampIndex(const uint8_t* p)
{
  return p[1] | p[2] << 8;
}

TEST(FilterBlur, WindowFromRadius)
{
  const struct
  {
    // The window is the next power of two at or above the radius, held between 4 and 128, and the
    // shift is its logarithm: 33 gives 64 and 6, while 255 stops at 128 and 7.
    int32_t radius, window, shift;
  } cases[] = {{0, 4, 2},   {4, 4, 2},   {5, 8, 3},    {16, 16, 4},
               {33, 64, 6}, {64, 64, 6}, {65, 128, 7}, {255, 128, 7}};
  for (const auto& c : cases) {
    const BlurWindow w = gw_BlurWindow(c.radius);
    EXPECT_EQ(w.window, c.window) << c.radius;
    EXPECT_EQ(w.shift, c.shift) << c.radius;
  }
}

// Box average of one line by its definition: pixel x is the integer mean of
// p[x + n/2 - n + 1 .. x + n/2], ends replicated.
std::vector<int> BoxReference(const std::vector<int>& p, int n, int shift)
{
  const int L = int(p.size());
  std::vector<int> out(p.size());
  for (int x = 0; x < L; ++x) {
    int64_t sum = 0;
    // An even window reaches one pixel further right than left: 8 covers x - 3 to x + 4, whereas 5
    // covers x - 2 to x + 2.
    for (int k = x + n / 2 - n + 1; k <= x + n / 2; ++k)
      sum += p[size_t(std::clamp(k, 0, L - 1))];
    // A negative shift selects the division, for windows that are not a power of two.
    out[size_t(x)] = int(shift >= 0 ? sum >> shift : sum / n);
  }
  return out;
}

TEST_F(FilterTest, BoxAveragesMatchTheirDefinition)
{
  std::mt19937 rng(5);
  Pixels px(37, 3);
  for (uint8_t& b : px.bytes)
    b = uint8_t(rng());
  std::vector<int> red, pad;
  for (int x = 0; x < 37; ++x)
    red.push_back(px.at(x, 1)[1]), pad.push_back(px.at(x, 1)[0]);
  // Copied before either filter runs, so both start from the same random pixels.
  Pixels shifted = px;
  // The parameter packs a shift of 3 in its second byte and a window of 8 in its top byte. This
  // filter leaves the pad byte alone, while gw_FastAverage averages it along with the colours.
  shifted.run(gw_FastAverageXBS, 3 << 8 | 8 << 24);
  px.run(gw_FastAverage, 5);
  const std::vector<int> byShift = BoxReference(red, 8, 3), byDivision = BoxReference(red, 5, -1),
                         padAverage = BoxReference(pad, 5, -1);
  for (int x = 0; x < 37; ++x) {
    EXPECT_EQ(shifted.at(x, 1)[1], byShift[size_t(x)]) << x;
    EXPECT_EQ(shifted.at(x, 1)[0], pad[size_t(x)]) << x;
    EXPECT_EQ(px.at(x, 1)[1], byDivision[size_t(x)]) << x;
    EXPECT_EQ(px.at(x, 1)[0], padAverage[size_t(x)]) << x;
  }
}

TEST_F(FilterTest, BlurKeepsOneColourAndMaximumNeverLowers)
{
  Pixels flat(9, 7);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 9; ++x) {
      const uint8_t c[4] = {3, 90, 160, 250};
      std::memcpy(flat.at(x, y), c, 4);
    }
  const std::vector<uint8_t> before = flat.bytes;
  // Averaging equal values has to return them exactly; any rounding loss or darkening at the edges
  // would show here.
  flat.run(gw_FastBlurr32, 64);
  EXPECT_EQ(flat.bytes, before);

  std::mt19937 rng(9);
  Pixels noisy(20, 20);
  for (uint8_t& b : noisy.bytes)
    b = uint8_t(rng());
  const std::vector<uint8_t> original = noisy.bytes;
  // Adding 256 to the radius of 4 keeps the larger of blurred and original, so no byte may fall
  // below its starting value.
  noisy.run(gw_FastBlurr32, 256 + 4);
  for (size_t i = 0; i < original.size(); ++i)
    EXPECT_GE(noisy.bytes[i], original[i]) << i;
}

TEST_F(FilterTest, BlurOfLongRowsStaysInside)
{
  // One very long row and one very long column put the line handling under load. No pixel values
  // are checked; the test passes when both runs finish, and a sanitizer build reports stray
  // accesses.
  Pixels wide(40000, 3);
  for (int x = 0; x < 40000; ++x)
    wide.at(x, 1)[1] = uint8_t(x);
  wide.run(gw_FastBlurr32, 65);
  Pixels tall(2, 40000, 1);
  tall.run(gw_FastBlurr32, 200);
  SUCCEED();
}

TEST_F(FilterTest, ColourFillByDepth)
{
  Pixels p16(3, 2, 2);
  p16.run(gw_colorfill, int32_t(0x0000FF00u));
  for (int i = 0; i < 6; ++i) {
    uint16_t w;
    std::memcpy(&w, p16.bytes.data() + 2 * i, 2);
    EXPECT_EQ(w, 31744);
  }
  Pixels p32(3, 2);
  // The parameter is read from its lowest byte up as pad, red, green, blue, so 0xFF lands in byte
  // 0 and 3 in byte 3.
  p32.run(gw_colorfill, int32_t(0x030201FFu));
  EXPECT_EQ(p32.at(2, 1)[0], 0xFF);
  EXPECT_EQ(p32.at(2, 1)[3], 3);
}

TEST_F(FilterTest, GaussMaskIsSymmetricFromCentreToCorners)
{
  // The filter's parameter is the last ramp index, so 300 needs 301 entries. The centre takes
  // entry 0 and the corners entry 300.
  WriteRamp32(301);
  Pixels mask(5, 3);
  mask.run(gw_GaussMask, 300);
  EXPECT_EQ(RampIndex(mask.at(2, 1)), 0);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) {
      EXPECT_EQ(RampIndex(mask.at(x, y)), RampIndex(mask.at(4 - x, y)));
      EXPECT_EQ(RampIndex(mask.at(x, y)), RampIndex(mask.at(x, 2 - y)));
    }
  EXPECT_EQ(RampIndex(mask.at(0, 0)), 300);
  EXPECT_EQ(RampIndex(mask.at(4, 2)), 300);
  // A last index beyond what the block holds reads only inside it.
  WriteRamp32(kGWTempBufferSize / 4);
  // The huge index has to be limited to the last entry of the block, otherwise the filter would
  // read past its end.
  mask.run(gw_GaussMask, 1 << 30);
  EXPECT_EQ(RampIndex(mask.at(0, 0)), kGWTempBufferSize / 4 - 1);
}

TEST_F(FilterTest, FadeMasksWriteEveryRowFromTheRamp)
{
  WriteRamp32(2049);
  Pixels v(3, 4);
  // A fill that matches no expected index, so a row the filter skipped would be noticed.
  std::fill(v.bytes.begin(), v.bytes.end(), 0xEE);
  v.run(gw_FadeInMaskV, 0);
  // Row y of 4 takes entry y * 2048 / 4, so the fade stops at 1536 and does not reach the ramp's
  // end.
  const int expected[] = {0, 512, 1024, 1536};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 3; ++x)
      EXPECT_EQ(RampIndex(v.at(x, y)), expected[y]) << x << "," << y;

  Pixels h(4, 2);
  gopt = 1;
  h.run(gw_FadeInOutMaskH, 0);
  // gopt is a global that outlives the call and would carry over into later filters if it were not
  // set back.
  gopt = 0;
  EXPECT_EQ(RampIndex(h.at(0, 0)), 0);
  EXPECT_EQ(RampIndex(h.at(2, 1)), 2047);
}

TEST_F(FilterTest, EqualizeAndLerp)
{
  // A single colour leaves no range to stretch, so the pixels have to come back unchanged.
  Pixels uniform(4, 3);
  std::fill(uniform.bytes.begin(), uniform.bytes.end(), 77);
  uniform.run(gw_Equalize, 0);
  EXPECT_EQ(uniform.bytes, std::vector<uint8_t>(48, 77));

  Pixels grey(4, 1, 1);
  grey.bytes = {10, 50, 60, 200};
  grey.run(gw_Equalize, 0);
  // The range 10 to 200 is stretched to 0 to 255 with the fraction dropped: 50 becomes 40 * 255 /
  // 190 = 53 and 60 becomes 50 * 255 / 190 = 67.
  EXPECT_EQ(grey.bytes, (std::vector<uint8_t>{0, 53, 67, 255}));

  Pixels row(4, 1, 1);
  row.bytes = {0, 9, 9, 100};
  row.run(gw_Lerp, 0);
  // The step is the difference of the end pixels over the pixel count, 100 / 4 = 25, so the last
  // pixel becomes 75 and does not keep its 100.
  EXPECT_EQ(row.bytes, (std::vector<uint8_t>{0, 25, 50, 75}));
}

TEST_F(FilterTest, MirrorsAndPointFilters)
{
  Pixels p(5, 1, 1);
  p.bytes = {1, 2, 3, 4, 5};
  p.run(gw_MirrorH, 0);
  EXPECT_EQ(p.bytes, (std::vector<uint8_t>{1, 2, 3, 2, 1}));
  p.bytes = {1, 2, 3, 4, 5};
  p.run(gw_Sym, 0);
  // Mirrors whole pairs, so with five columns the first two are copied to the next two and the odd
  // last pixel stays, unlike gw_MirrorH, which keeps the middle one.
  EXPECT_EQ(p.bytes, (std::vector<uint8_t>{1, 2, 2, 1, 5}));
  p.bytes = {1, 2, 3, 4, 5};
  p.run(gw_SymH, 0);
  EXPECT_EQ(p.bytes, (std::vector<uint8_t>{5, 4, 3, 2, 1}));
  p.bytes = {1, 200, 3, 4, 129};
  p.run(gw_AbsMap, 0);
  // Values from the upper half are folded down: 200 becomes 255 - 200 = 55 and 129 becomes 126.
  // The subtraction that follows works on this row and stops at 0.
  EXPECT_EQ(p.bytes, (std::vector<uint8_t>{1, 55, 3, 4, 126}));
  p.run(gw_sub, 4);
  EXPECT_EQ(p.bytes, (std::vector<uint8_t>{0, 51, 0, 0, 122}));

  Pixels c(1, 1);
  c.bytes = {10, 200, 100, 50};
  c.run(gw_invertalpha, 0);
  EXPECT_EQ(c.bytes, (std::vector<uint8_t>{245, 200, 100, 50}));
  c.run(gw_mul, int32_t(0x80FF8000u));
  // Each colour is multiplied by its factor and divided by 256: 200 * 128 gives 100, 100 * 255
  // gives 99 and 50 * 128 gives 25. The pad stays 245 although its factor is 0.
  EXPECT_EQ(c.bytes, (std::vector<uint8_t>{245, 100, 99, 25}));
}

TEST_F(FilterTest, RowFiltersOnGreyRows)
{
  Pixels p(5, 1, 1);
  p.bytes = {10, 20, 30, 40, 50};
  p.run(gw_offset, 2);
  // The two vacated pixels are filled with 0; with gopt set, the call below repeats the edge pixel
  // instead.
  EXPECT_EQ(p.bytes, (std::vector<uint8_t>{0, 0, 10, 20, 30}));
  p.bytes = {10, 20, 30, 40, 50};
  gopt = 1;
  p.run(gw_offset, -1);
  gopt = 0;
  EXPECT_EQ(p.bytes, (std::vector<uint8_t>{20, 30, 40, 50, 50}));
  p.bytes = {0, 0, 100, 0, 0};
  p.run(gw_smoothX, 0);
  // Matches weights 1, 4, 6, 4, 1 over 16 with the fraction dropped: 100 / 16 = 6, 400 / 16 = 25,
  // 600 / 16 = 37.
  EXPECT_EQ(p.bytes, (std::vector<uint8_t>{6, 25, 37, 25, 6}));
  // Embossing a flat row changes nothing; a step rises on one side.
  p.bytes = {90, 90, 90, 90, 90};
  p.run(gw_embossR, 0);
  EXPECT_EQ(p.bytes, (std::vector<uint8_t>(5, 90)));
  p.bytes = {0, 0, 100, 100, 100};
  p.run(gw_embossL, 0);
  EXPECT_EQ(p.bytes[0], 0);
  EXPECT_EQ(p.bytes[4], 50);

  Pixels tall(1, 120, 1);
  std::fill(tall.bytes.begin(), tall.bytes.end(), 200);
  tall.run(gw_LowerLo, 0);
  EXPECT_EQ(tall.bytes[119], 0);
  // The lowest 12 of the 120 rows go to 0, the row just above them still holds 2, and the top
  // keeps its value.
  EXPECT_EQ(tall.bytes[108], 0);
  EXPECT_EQ(tall.bytes[107], 2);
  EXPECT_EQ(tall.bytes[0], 200);

  GradientRec ramp;
  ramp.count = 2;
  ramp.colors[0] = {255, 0, 0, 0};
  ramp.colors[1] = {255, 0, 0, 200};
  Pixels g(2, 4, 1);
  // This filter takes a pointer to a gradient where the others take a number, so it cannot go
  // through Pixels::run and the depth flag is set by hand.
  gwIs8bit = 1;
  gw_gradientV(2, 4, g.bytes.data(), 2, &ramp);
  gwIs8bit = 0;
  EXPECT_EQ(g.bytes[0], 0);
  EXPECT_EQ(g.bytes[1], 0);
  EXPECT_GT(g.bytes[7], g.bytes[5]);
}

TEST_F(FilterTest, SquareMaskTakesTheLargerDistance)
{
  WriteRamp32(2049);
  Pixels mask(5, 3);
  // The larger of the two distances decides: the corner takes 2 / 2.5 * 2048 = 1638 from its
  // columns, while the pixel above the centre takes 1.667 / 2.5 * 2048 = 1365 from its row.
  mask.run(gw_SquareMask, 0);
  // R = 2.5, columns 1:1, rows scaled by 2.5 / 1.5; index d / R x 2048.
  const int expected[3][5] = {
      {1638, 1365, 1365, 1365, 1638}, {1638, 819, 0, 819, 1638}, {1638, 1365, 1365, 1365, 1638}};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x)
      EXPECT_EQ(RampIndex(mask.at(x, y)), expected[y][x]) << x << "," << y;

  // One column: no horizontal mirror; 8-bit ramp bytes i, 255 at the edge.
  for (int i = 0; i < 256; ++i)
    scratch_[size_t(i)] = uint8_t(i);
  Pixels column(1, 4, 1);
  column.run(gw_SquareMask, 0);
  EXPECT_EQ(column.bytes, (std::vector<uint8_t>{255, 127, 127, 255}));
}

TEST_F(FilterTest, FadeMapFadesTheOuterQuarterOfEachRowsBytes)
{
  // The fade is a quarter of the row's bytes wide: for 8 bytes it is 2, so byte 0 is scaled by 0 /
  // 2 and byte 1 by 1 / 2, mirrored at the other end.
  struct
  {
    int32_t columns, bpp;
    std::vector<uint8_t> expected;
  } cases[] = {
      {8, 1, {0, 50, 100, 100, 100, 100, 50, 0}},
      {2, 4, {0, 50, 100, 100, 100, 100, 50, 0}},  // bytes of 32-bit pixels one by one
      {3, 1, {100, 100, 100}},                     // m = 0: unchanged
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.columns);
    Pixels p(c.columns, 2, c.bpp);
    std::fill(p.bytes.begin(), p.bytes.end(), 100);
    p.run(gw_FadeMap, 0);
    for (int y = 0; y < 2; ++y)
      EXPECT_EQ(std::vector<uint8_t>(p.at(0, y), p.at(0, y) + p.rowBytes()), c.expected);
  }
}

TEST_F(FilterTest, EdgeSmoothingFollowsItsSideTest)
{
  // The first two cases are mirror images: gw_smoothR spreads the bright pixel to its right and
  // gw_smoothL to its left. In the third, just the middle pixel changes.
  struct
  {
    PixCommandProc filter;
    std::vector<uint8_t> row, expected;
  } cases[] = {
      {gw_smoothR, {0, 0, 90, 0, 0}, {0, 0, 90, 67, 53}},
      {gw_smoothL, {0, 0, 90, 0, 0}, {53, 67, 90, 0, 0}},
      {gw_smoothR, {10, 200, 30, 30, 250}, {10, 200, 114, 30, 250}},
  };
  for (const auto& c : cases) {
    Pixels grey(5, 1, 1);
    grey.bytes = c.row;
    grey.run(c.filter, 0);
    EXPECT_EQ(grey.bytes, c.expected);
    // 32-bit: each colour byte by its own test, the pad kept.
    Pixels colour(5, 1);
    for (int x = 0; x < 5; ++x) {
      // Green carries the row reversed, so two bytes of one pixel can call for different
      // decisions. The pad holds a distinct number per column to reveal any change.
      const uint8_t px[4] = {uint8_t(x + 1), c.row[size_t(x)], c.row[size_t(4 - x)], 0};
      std::memcpy(colour.at(x, 0), px, 4);
    }
    colour.run(c.filter, 0);
    for (int x = 0; x < 5; ++x) {
      EXPECT_EQ(colour.at(x, 0)[0], x + 1);
      EXPECT_EQ(colour.at(x, 0)[1], c.expected[size_t(x)]);
      EXPECT_EQ(colour.at(x, 0)[3], 0);
    }
  }
}

}  // namespace

}  // namespace filter_test
