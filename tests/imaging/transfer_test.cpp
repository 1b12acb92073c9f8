/*
 * Checks the output bytes of the transfer modes, mergers, fill writers and highlight combiners
 * against expected values. The buffer tests fill small offscreen buffers through Write or At, run
 * one operation over packed rectangle corners and read bytes back. A 32-bit pixel lies in memory
 * as pad, red, green, blue. Rect literals run top, left, bottom, right. Buffers are local to a
 * test, but the fades also depend on the global gopt, which must be 0 when they start.
 */
#include <array>
#include <cstring>
#include <gtest/gtest.h>

#include "foundation/colormath.h"
#include "foundation/modifierkeys.h"
#include "imaging/transfers.h"
#include "tests/imaging/test_buffers.h"

namespace transfer_test {

namespace {

using Bytes = std::array<uint8_t, 4>;

// Rows are stepped by rowBytes, since a row may be longer than its pixels. Nothing checks bounds:
// col and row count from 0 and must lie inside the buffer.
uint8_t* At(Offworld w, int32_t col, int32_t row = 0)
{
  return w->pixels.baseAddr + int64_t(row) * w->pixels.rowBytes +
         int64_t(col) * (w->pixels.pixelSize / 8);
}

Bytes Read(Offworld w, int32_t col)
{
  // Zeroed because an 8-bit pixel fills only byte 0 and a 16-bit one bytes 0 and 1. Depths above
  // 32 would overrun the four bytes.
  Bytes b{};
  std::memcpy(b.data(), At(w, col), size_t(w->pixels.pixelSize / 8));
  return b;
}

void Write(Offworld w, int32_t col, Bytes b)
{
  std::memcpy(At(w, col), b.data(), size_t(w->pixels.pixelSize / 8));
}

// Uses one rectangle on both sides, so each pixel lands at its own position; r has to fit in both
// buffers.
void Transfer(Offworld src, Offworld dst, Rect r, int16_t mode, int32_t param)
{
  TransfertGWorlds(src, dst, PackRectTopLeft(r), PackRectBottomRight(r), PackRectTopLeft(r),
                   PackRectBottomRight(r), mode, param);
}

struct ModeCase
{
  const char* what;
  int16_t srcDepth, dstDepth, mode;
  // Its meaning follows the mode: a weight out of 256 for mode 1, an invert switch for 13, a
  // threshold for 16, a packed colour for 27.
  int32_t param;
  Bytes src, dst, expected;
};

// One source pixel onto one destination pixel (8-bit pixels use byte 0).
TEST(TransferModes, OnePixelByModeAndDepths)
{
  // Blending weighs the destination by param: at 64, (64 x 100 + 192 x 200) / 256 = 175; at 512
  // the source weighs -256, so 2 x 200 - 50 = 350 is held to 255. Mode 11 halves each operand
  // before adding, so 21 and 31 give 10 + 15 = 25, not 26. In mode 27 the parameter's bytes from
  // the top scale blue, green and red: 0x80, 0xFF and 0x40 turn 200 into 100, 199 and 50.
  const ModeCase cases[] = {
      {"blend 0 gives the source, pad kept",
       32,
       32,
       1,
       0,
       {9, 10, 200, 30},
       {77, 90, 0, 250},
       {77, 10, 200, 30}},
      {"blend 256 leaves the destination",
       32,
       32,
       1,
       256,
       {9, 10, 200, 30},
       {77, 90, 0, 250},
       {77, 90, 0, 250}},
      {"blend beyond 256 is held to 0..255",
       32,
       32,
       1,
       512,
       {9, 50, 200, 30},
       {77, 200, 0, 250},
       {77, 255, 0, 255}},
      {"mode 13 pad 0 leaves the pixel",
       32,
       32,
       13,
       0,
       {9, 10, 20, 30},
       {0, 90, 80, 70},
       {0, 90, 80, 70}},
      {"mode 13 pad 255 gives the source with pad 255",
       32,
       32,
       13,
       0,
       {9, 10, 20, 30},
       {255, 90, 80, 70},
       {255, 10, 20, 30}},
      {"mode 13 pad 128 weighs 128/256",
       32,
       32,
       13,
       0,
       {9, 0, 200, 100},
       {128, 200, 0, 100},
       {128, 100, 100, 100}},
      {"mode 13 inverted, pad 0 copies the source with pad 0",
       32,
       32,
       13,
       1,
       {9, 10, 20, 30},
       {0, 90, 80, 70},
       {0, 10, 20, 30}},
      {"mode 14 source pad 255 copies it",
       32,
       32,
       14,
       0,
       {255, 1, 2, 3},
       {0, 90, 80, 70},
       {255, 1, 2, 3}},
      {"mode 14 source pad 0 keeps the colour, takes the pad",
       32,
       32,
       14,
       0,
       {0, 1, 2, 3},
       {50, 90, 80, 70},
       {0, 90, 80, 70}},
      {"mode 16 white gives pad 255",
       32,
       32,
       16,
       0,
       {0, 255, 255, 255},
       {7, 1, 2, 3},
       {255, 1, 2, 3}},
      {"mode 16 black gives pad 0", 32, 32, 16, 0, {0, 0, 0, 0}, {7, 1, 2, 3}, {0, 1, 2, 3}},
      {"mode 16 negative threshold never wraps",
       32,
       32,
       16,
       -300,
       {0, 255, 255, 255},
       {7, 1, 2, 3},
       {255, 1, 2, 3}},
      {"mode 17 keeps the smaller pad",
       32,
       32,
       17,
       0,
       {0, 255, 255, 255},
       {7, 1, 2, 3},
       {7, 1, 2, 3}},
      {"mode 18 copies the source pad",
       32,
       32,
       18,
       0,
       {42, 255, 255, 255},
       {7, 1, 2, 3},
       {42, 1, 2, 3}},
      {"add saturates", 32, 32, 3, 0, {9, 200, 20, 0}, {7, 100, 20, 0}, {7, 255, 40, 0}},
      {"difference", 32, 32, 9, 0, {9, 200, 20, 0}, {7, 100, 30, 0}, {7, 100, 10, 0}},
      {"subtract stops at 0", 32, 32, 20, 0, {9, 200, 20, 0}, {7, 100, 30, 0}, {7, 0, 10, 0}},
      {"mix 50 rounds each byte to even, pad 0",
       32,
       32,
       11,
       0,
       {9, 201, 21, 0},
       {7, 101, 31, 255},
       {0, 150, 25, 127}},
      {"lighting by 255 raises, by 128 keeps",
       32,
       32,
       2,
       0,
       {9, 255, 128, 0},
       {7, 100, 100, 100},
       {7, 177, 100, 21}},
      {"mode 21 pad to grey", 32, 32, 21, 0, {99, 1, 2, 3}, {7, 8, 8, 8}, {0, 99, 99, 99}},
      {"mode 27 tints by the colour parameter",
       32,
       32,
       27,
       int32_t(0x80FF4000u),
       {9, 200, 200, 200},
       {7, 0, 0, 0},
       {0, 50, 199, 100}},
      {"mode outside the table writes nothing",
       32,
       32,
       99,
       0,
       {9, 1, 2, 3},
       {7, 8, 8, 8},
       {7, 8, 8, 8}},
      {"negative mode writes nothing", 32, 32, -1, 0, {9, 1, 2, 3}, {7, 8, 8, 8}, {7, 8, 8, 8}},
      {"8 into 32 mode 0 gives grey with pad 0",
       8,
       32,
       0,
       0,
       {77},
       {255, 1, 2, 3},
       {0, 77, 77, 77}},
      {"8 into 32 mode 30 gives red and green", 8, 32, 30, 0, {77}, {255, 1, 2, 3}, {0, 77, 77, 0}},
      {"32 into 8 averages", 32, 8, 0, 0, {9, 10, 20, 32}, {0}, {20}},
      {"32 into 8 mode 30 takes max(red, green)", 32, 8, 30, 0, {9, 10, 20, 32}, {0}, {20}},
      {"8-bit blend 64", 8, 8, 1, 64, {200}, {100}, {175}},
      {"8-bit mode 2 writes nothing", 8, 8, 2, 0, {200}, {100}, {100}},
      {"16-bit pair copies whatever the mode", 16, 16, 13, 0, {0x12, 0x34}, {0, 0}, {0x12, 0x34}},
      {"16 into 32 writes nothing", 16, 32, 0, 0, {0x12, 0x34}, {1, 2, 3, 4}, {1, 2, 3, 4}},
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Both buffers are freed when the iteration ends, so nothing written for one case reaches the
    // next.
    OffworldGuard s{Make(Rect{0, 0, 1, 1}, c.srcDepth)}, d{Make(Rect{0, 0, 1, 1}, c.dstDepth)};
    Write(s.w, 0, c.src);
    Write(d.w, 0, c.dst);
    Transfer(s.w, d.w, Rect{0, 0, 1, 1}, c.mode, c.param);
    const Bytes got = Read(d.w, 0);
    for (int i = 0; i < d.w->pixels.pixelSize / 8; ++i)
      EXPECT_EQ(got[i], c.expected[i]) << "byte " << i;
  }
}

// Red along a row of width columns after a fade from red 0 to red 200.
std::vector<int> FadeRow(int16_t mode, int32_t width)
{
  OffworldGuard s{Make(Rect{0, 0, 1, int16_t(width)}, 32)},
      d{Make(Rect{0, 0, 1, int16_t(width)}, 32)};
  for (int32_t x = 0; x < width; ++x) {
    // With 200 over 0, the red that results is 200 times the source's weight at that column, so
    // the returned row is the fade curve itself.
    Write(s.w, x, {0, 200, 0, 0});
    Write(d.w, x, {0, 0, 0, 0});
  }
  Transfer(s.w, d.w, Rect{0, 0, 1, int16_t(width)}, mode, 0);
  std::vector<int> red;
  for (int32_t x = 0; x < width; ++x)
    red.push_back(Read(d.w, x)[1]);
  return red;
}

// At width 4, mode 7 weighs the source by x / 4, so column 1 gets 50. Mode 8 uses (4 - x) / 4, and
// mode 25 climbs to full weight at column 2, then falls.
TEST(TransferModes, FadesFollowTheColumn)
{
  EXPECT_EQ(FadeRow(25, 4), (std::vector<int>{0, 100, 200, 100}));
  EXPECT_EQ(FadeRow(7, 4), (std::vector<int>{0, 50, 100, 150}));
  EXPECT_EQ(FadeRow(8, 4), (std::vector<int>{200, 150, 100, 50}));
  // The transfer reads this global rather than taking it as an argument; at 1 it turns mode 7's
  // ramp into mode 8's.
  gopt = 1;
  EXPECT_EQ(FadeRow(7, 4), (std::vector<int>{200, 150, 100, 50}));
  // Restored for tests that run later in the same process. EXPECT_EQ does not leave the function
  // on a mismatch, so this line is still reached.
  gopt = 0;
}

// Adds columns 0..3 onto columns 1..4 of the same buffer, holding 10 to 50. Column 2 must become
// 30 + 20 = 50; a left-to-right pass reading its own output would give 30 + 30 = 60 there and
// drift further after it.
TEST(TransferModes, OverlappingRectanglesReadTheSourceAsItWas)
{
  OffworldGuard g{Make(Rect{0, 0, 1, 5}, 32)};
  for (int x = 0; x < 5; ++x)
    Write(g.w, x, {0, uint8_t(10 * (x + 1)), 0, 0});
  TransfertGWorlds(g.w, g.w, PackRectTopLeft(Rect{0, 0, 1, 4}),
                   PackRectBottomRight(Rect{0, 0, 1, 4}), PackRectTopLeft(Rect{0, 1, 1, 5}),
                   PackRectBottomRight(Rect{0, 1, 1, 5}), 3, 0);
  const int expected[] = {10, 30, 50, 70, 90};
  for (int x = 0; x < 5; ++x)
    EXPECT_EQ(Read(g.w, x)[1], expected[x]) << x;
}

TEST(TransferModes, InterleaveCopiesEvenRowsOntoOddRows)
{
  OffworldGuard s{Make(Rect{0, 0, 4, 1}, 32)}, d{Make(Rect{0, 0, 4, 1}, 32)};
  for (int y = 0; y < 4; ++y) {
    std::memset(At(s.w, 0, y), 10 + y, 4);
    std::memset(At(d.w, 0, y), 0, 4);
  }
  Transfer(s.w, d.w, Rect{0, 0, 4, 1}, 23, 0);
  // Row 1 takes the 10 of row 0 and row 3 the 12 of row 2, while even rows keep their 0. The byte
  // compared is the pad, so that is copied too.
  const int expected[] = {0, 10, 0, 12};
  for (int y = 0; y < 4; ++y)
    EXPECT_EQ(*At(d.w, 0, y), expected[y]) << y;
}

TEST(TransferHelpers, MergerRowsAndWriters)
{
  // The colour merger covers one row fewer than the rectangle; mask 0 copies
  // the colour, 255 keeps the destination.
  OffworldGuard mask{Make(Rect{0, 0, 3, 2}, 8)}, d{Make(Rect{0, 0, 3, 2}, 32)};
  for (int y = 0; y < 3; ++y) {
    At(mask.w, 0, y)[0] = 0, At(mask.w, 0, y)[1] = 255;
    std::memset(At(d.w, 0, y), 5, 8);
  }
  const Rect r{0, 0, 3, 2};
  ColorMerger(normalcolor{255, 1, 2, 3}, mask.w, d.w, PackRectTopLeft(r), PackRectBottomRight(r),
              PackRectTopLeft(r), PackRectBottomRight(r), Copy_MergerProc, 0);
  // Byte 3 is blue, 3 in the colour and 5 in the background. Row 2 has mask 0 in column 0 as well,
  // yet keeps its 5 because it is the last row.
  EXPECT_EQ(At(d.w, 0, 1)[3], 3);
  EXPECT_EQ(At(d.w, 1, 1)[3], 5);
  EXPECT_EQ(At(d.w, 0, 2)[3], 5);

  uint8_t line[12] = {};
  // Three four-byte pixels fill the buffer exactly, and the returned pointer is one past the last
  // byte written. The value goes out high byte first.
  EXPECT_EQ(LinewriteBGRA(line, 3, 0x11223344u, 4), line + 12);
  EXPECT_EQ(line[8], 0x11);
  EXPECT_EQ(line[11], 0x44);
  // Channels are halved before the sum: red 3 and 5 give 1 + 2 = 3, where halving the sum would
  // give 4. Unlike transfer mode 11, the first byte is mixed too: 50 + 0.
  const normalcolor m = mix50color({101, 3, 200, 7}, {0, 5, 100, 9});
  EXPECT_EQ(m.flag, 50);
  EXPECT_EQ(m.red, 3);
  EXPECT_EQ(m.green, 150);
}

struct LitCase
{
  int32_t param;
  uint8_t source, mask, dst, expected;
};

// The general merger on a shifted rectangle: source column c lights
// destination column c + 1 by T[s] = (s - 128) p / 128 + 128 (toward zero),
// d T[s] / 128 clamped, mixed in by the mask unless it is above 254.
TEST(TransferHelpers, GeneralMergerLightsThroughTheMask)
{
  const LitCase cases[] = {
      {128, 64, 255, 100, 50},    // T[s] = s
      {128, 255, 255, 200, 255},  // clamped
      {100, 1, 255, 128, 29},     // T[1] = -99 + 128, not -100
      {-128, 0, 255, 60, 120},    // T[0] = 256
      {128, 64, 128, 100, 75},    // half way: 100 + (128 x -50 >> 8)
      {128, 64, 0, 100, 100},     // no weight
  };
  for (const LitCase& c : cases) {
    SCOPED_TRACE(c.param);
    // The destination has a third column to make room for the result, which lands one column right
    // of its source.
    OffworldGuard src{Make(Rect{0, 0, 2, 2}, 32)}, mask{Make(Rect{0, 0, 2, 2}, 8)},
        dst{Make(Rect{0, 0, 2, 3}, 32)};
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x)
        std::memset(At(dst.w, x, y), c.dst, 4);
    // Only this source pixel and its mask byte are set, because the one-pixel rectangle below
    // reads no others.
    std::memset(At(src.w, 1, 1), c.source, 4);
    At(mask.w, 1, 1)[0] = c.mask;
    const Rect s{1, 1, 2, 2}, d{1, 2, 2, 3};
    GnrlMerger(src.w, mask.w, dst.w, PackRectTopLeft(s), PackRectBottomRight(s), PackRectTopLeft(d),
               PackRectBottomRight(d), Lit_MergerProc, c.param);
    EXPECT_EQ(At(dst.w, 2, 1)[0], c.dst);  // the pad is left
    for (int b = 1; b < 4; ++b)
      EXPECT_EQ(At(dst.w, 2, 1)[b], c.expected);
    // Column 1 is where a merger that ignored the shift would write, and row 0 lies just above the
    // target.
    EXPECT_EQ(At(dst.w, 1, 1)[1], c.dst);  // outside the rectangle
    EXPECT_EQ(At(dst.w, 2, 0)[1], c.dst);
  }
}

using Combiner = void (*)(uint8_t*, uint8_t*, normalcolor);

struct HilitCase
{
  const char* what;
  // Takes the first byte of a run of pixels, the address one past its last byte, and the highlight
  // colour.
  Combiner combiner;
  Bytes pixel, expected;
};

TEST(TransferHelpers, HighlightCombiners)
{
  const normalcolor k{0, 200, 100, 255};
  const normalcolor sat{7, 200, 100, 50};
  const normalcolor tint{7, 139, 69, 177};  // k x L >> 8, L = (8R + 9G + 7B) / 16 = 178
  // Taken from PColorLERP256 instead of written as literals, so the saturation case checks the
  // tint and the weight and leaves the mix's rounding to that function.
  const normalcolor mixed = PColorLERP256(&sat, &tint, 200);  // s = 2 x 100
  // In the tint cases m is the largest channel: 200 gives 2 x 200 - 64 = 336, so green is 100 x
  // 336 >> 8 = 131 and red, at 262, is clamped. Grey 65 gives 66, hence red 200 x 66 >> 8 = 51. In
  // the first add case e is at its cap of 64, which adds 200 x 64 >> 8 = 50 to red.
  const HilitCase cases[] = {
      {"add: e = 4 x spread, at most 64", CAddLumhilit, {9, 200, 100, 50}, {9, 250, 125, 113}},
      {"add: grey stays", CAddLumhilit, {9, 80, 80, 80}, {9, 80, 80, 80}},
      {"tint: grey below 65 stays", CTinthilit, {0, 64, 64, 64}, {0, 64, 64, 64}},
      {"tint: grey 65 is tinted", CTinthilit, {0, 65, 65, 65}, {0, 51, 25, 65}},
      {"tint: bright, 2m - 64", CTinthilit, {0, 200, 100, 50}, {0, 255, 131, 255}},
      {"tint: dark colour, m", CTinthilit, {3, 30, 20, 10}, {3, 23, 11, 29}},
      {"saturation: grey stays", CTintSatLumhilit, {5, 90, 90, 90}, {5, 90, 90, 90}},
      {"saturation: towards the tint",
       CTintSatLumhilit,
       {7, 200, 100, 50},
       {mixed.flag, mixed.red, mixed.green, mixed.blue}},
  };
  for (const HilitCase& c : cases) {
    SCOPED_TRACE(c.what);
    uint8_t pixels[8];
    std::memcpy(pixels, c.pixel.data(), 4);
    std::memset(pixels + 4, 33, 4);  // past the end
    c.combiner(pixels, pixels + 4, k);
    EXPECT_EQ((Bytes{pixels[0], pixels[1], pixels[2], pixels[3]}), c.expected);
    EXPECT_EQ(pixels[5], 33);
  }
}

}  // namespace

}  // namespace transfer_test
