/*
 * Checks the dispatchers that run a pixel command on a rectangle of an off-screen world or a port.
 * The rectangle goes in packed as two corner values, is cut to the pixels that exist, and reaches
 * the callback as columns, rows, first pixel, row step and parameter. Small callbacks here count,
 * mark or record what they are handed, and real filters show the effect of depth and channel mask.
 * Results are compared byte by byte with a copy taken earlier or with the underlying operation run
 * directly.
 */
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

#include "imaging/bufcommands.h"
#include "imaging/filters.h"
#include "imaging/geometry.h"
#include "tests/imaging/test_buffers.h"

namespace bufcmd_test {

namespace {

// The callback is a plain function pointer without a context argument, so the count lives in a
// global that the test resets before use.
int gCalls = 0;
void CountCalls(int32_t, int32_t, uint8_t*, int32_t, int32_t)
{
  ++gCalls;
}

std::vector<uint8_t> Bytes(Offworld w)
{
  // Copies every byte of the block, row padding included, so a later comparison also notices
  // writes outside the visible pixels.
  const uint8_t* p = w->pixels.baseAddr;
  return {p, p + int64_t(w->pixels.rowBytes) * RectHeight(w->pixels.bounds)};
}

void Pattern(Offworld w)
{
  const int64_t n = int64_t(w->pixels.rowBytes) * RectHeight(w->pixels.bounds);
  // Stepping by 7 modulo 256 gives 256 different values before repeating: 3, 10, 17, 24 and so on.
  // An inverted byte always differs from its original, since 255 - v never equals v.
  for (int64_t i = 0; i < n; ++i)
    w->pixels.baseAddr[i] = uint8_t(i * 7 + 3);
}

constexpr Rect kArea{0, 0, 6, 8};

TEST(BufferCommands, ClippingDepthsAndChannelMasks)
{
  OffworldGuard g{Make(kArea, 32)}, backup{Make(kArea, 32)};
  gCalls = 0;
  // Its right edge is 0, exactly where the world begins. Edges are half-open, so nothing is left
  // after clipping and the callback must not run.
  const Rect left{0, -9, 6, 0};
  Offworld_Commandes(g.w, backup.w, PackRectTopLeft(left), PackRectBottomRight(left), 0, CountCalls,
                     1);
  EXPECT_EQ(gCalls, 0);

  OffworldGuard g16{Make(kArea, 16)};
  Pattern(g16.w);
  const std::vector<uint8_t> before16 = Bytes(g16.w);
  // gw_invert leaves 16-bit pixels as they are, while gw_colorfill below does write them.
  Offworld_Commandes(g16.w, nullptr, PackRectTopLeft(kArea), PackRectBottomRight(kArea), 0,
                     gw_invert, 0);
  EXPECT_EQ(Bytes(g16.w), before16);
  Offworld_Commandes(g16.w, nullptr, PackRectTopLeft(kArea), PackRectBottomRight(kArea),
                     int32_t(0x0000FF00u), gw_colorfill, 0);
  uint16_t word;
  std::memcpy(&word, g16.w->pixels.baseAddr, 2);
  // The parameter's second lowest byte is red. Full red in five bits is 31, placed above ten bits
  // of green and blue: 31 * 1024 = 31744.
  EXPECT_EQ(word, 31744);

  for (int16_t mask : {0, 1, 2, 3, 4, 5}) {
    SCOPED_TRACE(mask);
    Pattern(g.w);
    const std::vector<uint8_t> before = Bytes(g.w);
    Offworld_Commandes(g.w, backup.w, PackRectTopLeft(kArea), PackRectBottomRight(kArea), 0,
                       gw_invert, mask);
    // Indexed by mask, then by byte in the order pad, red, green, blue; true means the mask
    // protects that byte. Mask 1 keeps blue, so the first pixel's red goes from 10 to 245 while
    // its blue stays 24. Masks 0 and 5 protect no colour.
    const bool kept[6][4] = {{}, {0, 0, 0, 1}, {0, 0, 1, 1}, {0, 1, 0, 1}, {0, 1, 1, 0}, {}};
    const std::vector<uint8_t> after = Bytes(g.w);
    // Covers the first row, 8 pixels of 4 bytes. The pad byte is expected unchanged under each
    // mask.
    for (size_t i = 0; i < 4 * 8; ++i) {
      const int byte = int(i % 4);
      const uint8_t expected = byte == 0 || kept[mask][byte] ? before[i] : uint8_t(255 - before[i]);
      EXPECT_EQ(after[i], expected) << i;
    }
  }
}

// Marks every byte of the area it is given.
void MarkArea(int32_t columns, int32_t rows, uint8_t* topLeft, int32_t rowBytes,
              int32_t bytesPerPixel)
{
  // Rows are marked one at a time because they lie rowBytes apart; a single fill would run into
  // columns outside the area.
  for (int32_t y = 0; y < rows; ++y)
    std::memset(topLeft + int64_t(y) * rowBytes, 0xAB, size_t(columns) * size_t(bytesPerPixel));
}

// Buffers whose bounds start above, left of, at or past the origin: the
// rectangle is read in the buffer's coordinates and cut to its bounds, so the
// callback reaches exactly the pixels of the rectangle the buffer holds and
// nothing outside the pixel block (the sanitizer build catches a stray write).
TEST(BufferCommands, RectangleInTheBuffersCoordinatesForAnyOrigin)
{
  struct Case
  {
    Rect bounds, area;
  };
  const Case cases[] = {
      {{-10, -5, 10, 15}, {-20, -20, 40, 40}},  // negative origin, whole buffer
      {{-10, -5, 10, 15}, {-3, 0, 4, 6}},       // negative origin, inner area
      {{5, 7, 15, 20}, {0, 0, 40, 40}},         // positive origin, whole buffer
      {{5, 7, 15, 20}, {8, 10, 12, 30}},        // positive origin, cut on the right
      {{0, 0, 6, 8}, {2, 3, 9, 5}},             // at the origin, cut at the bottom
      {{5, 7, 15, 20}, {0, 0, 5, 40}},          // wholly above the buffer
  };
  for (const Case& c : cases) {
    for (int16_t depth : {8, 32}) {
      SCOPED_TRACE(testing::Message()
                   << "bounds " << c.bounds.top << "," << c.bounds.left << " area " << c.area.top
                   << "," << c.area.left << " depth " << depth);
      OffworldGuard g{Make(c.bounds, depth)};
      const int32_t bytes = depth / 8;
      // The pixel size travels as the parameter so that MarkArea can turn columns into bytes. For
      // bounds from -10, -5 and an area from -3, 0, the first marked pixel is row 7, column 5 of
      // the block.
      Offworld_Commandes(g.w, nullptr, PackRectTopLeft(c.area), PackRectBottomRight(c.area), bytes,
                         MarkArea, 0);
      const PixMap& pm = g.w->pixels;
      // Walks the world's own coordinates, which may be negative, and subtracts the bounds' origin
      // to find the byte. Pixels outside the area have to keep the 0 they started with.
      for (int32_t v = c.bounds.top; v < c.bounds.bottom; ++v)
        for (int32_t h = c.bounds.left; h < c.bounds.right; ++h) {
          const bool inside =
              v >= c.area.top && v < c.area.bottom && h >= c.area.left && h < c.area.right;
          const uint8_t* p = pm.baseAddr + int64_t(v - c.bounds.top) * pm.rowBytes +
                             int64_t(h - c.bounds.left) * bytes;
          ASSERT_EQ(p[bytes - 1], inside ? 0xAB : 0) << "pixel " << v << "," << h;
        }
    }
  }
}

TEST(BufferCommands, DirectCommandsMatchTheirOperation)
{
  OffworldGuard g{Make(kArea, 32)}, expected{Make(kArea, 32)}, source{Make(kArea, 32)};
  Pattern(g.w);
  const std::vector<uint8_t> before = Bytes(g.w);
  // An operation of 7 and a first value of 0 for operation 0 are both refused, and the pixels must
  // stay untouched.
  EXPECT_EQ(Direct_Commandes(g.w, nullptr, 1, 1, 7, 0), paramErr);
  EXPECT_EQ(Direct_Commandes(g.w, nullptr, 0, 100, 0, 0), paramErr);
  EXPECT_EQ(Bytes(g.w), before);

  // Shows how the command's numbers become those of the operation. For operation 0, 200 and 100
  // turn into 128 * 100 / 200 = 64 and 128 * 100 / 100 = 128; for operation 2, 3 and 2 turn into
  // 256 + 3 and 256 - 2.
  struct
  {
    uint16_t a, b, op;
    void (*reference)(Offworld, Offworld);
  } cases[] = {
      {45, 0, 1, [](Offworld s, Offworld d) { AARotate_GW32(s, d, 128, 128, 128, 1); }},
      {90, 0, 1, [](Offworld s, Offworld d) { AARotate_GW32(s, d, 128, 128, 0, 1); }},
      {200, 100, 0, [](Offworld s, Offworld d) { AARotate_GW32(s, d, 64, 128, 256, 1); }},
      {3, 2, 2, [](Offworld s, Offworld d) { Move_GW32(s, d, 259, 254); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.a);
    // The command works in place, so its world is refilled for each case. The reference reads a
    // separate source with the same pattern and writes into a cleared world.
    Pattern(g.w);
    Pattern(source.w);
    std::memset(expected.w->pixels.baseAddr, 0, before.size());
    c.reference(source.w, expected.w);
    EXPECT_EQ(Direct_Commandes(g.w, nullptr, c.a, c.b, c.op, 0), noErr);
    const std::vector<uint8_t> got = Bytes(g.w), want = Bytes(expected.w);
    // The first byte of each pixel is left out of the comparison.
    for (size_t i = 0; i < got.size(); ++i)
      if (i % 4 != 0) {
        EXPECT_EQ(got[i], want[i]) << i;
      }
  }
}

// The defaults cannot be mistaken for a real call: a null address means the callback did not run,
// and 9 is neither state of a depth flag.
struct Call
{
  int32_t columns = 0, rows = 0, rowBytes = 0, param = 0;
  uint8_t* pixels = nullptr;
  uint8_t is8 = 9, is16 = 9;
} gCall;

void RecordCall(int32_t columns, int32_t rows, uint8_t* pixels, int32_t rowBytes, int32_t param)
{
  // The depth flags are globals, so they are captured while the command is running.
  gCall = Call{columns, rows, rowBytes, param, pixels, gwIs8bit, gwIs16bit};
}

TEST(BufferCommands, ScreenCommandsRunOnTheClippedPortRectangle)
{
  std::vector<uint8_t> pixels(6 * 8 * 4);
  // A port whose pixels start at (10, 20).
  CGrafPtr port = NewPixelPort(pixels.data(), 32, Rect{10, 20, 16, 28}, 32, kPixelFormatBGRA);
  int flushes = 0;
  port->flushProc = [](CGrafPtr, const Rect&, void* refCon) { ++*static_cast<int*>(refCon); };
  port->flushRefCon = &flushes;
  // A leftover 8-bit flag, which the call has to clear before it runs the callback on a 32-bit
  // port.
  gwIs8bit = 1;
  const Rect r{12, 25, 30, 40};  // reaches past the bottom right
  // The request is cut to 12..16 by 25..28, which is 4 rows of 3 columns. Relative to the port's
  // origin it starts at row 2, column 5, or byte 2 * 32 + 5 * 4 = 84.
  ScreenPix_Commandes(port, PackRectTopLeft(r), PackRectBottomRight(r), 77, RecordCall);
  EXPECT_EQ(gCall.columns, 3);
  EXPECT_EQ(gCall.rows, 4);
  EXPECT_EQ(gCall.pixels, pixels.data() + 2 * 32 + 5 * 4);
  EXPECT_EQ(gCall.rowBytes, 32);
  EXPECT_EQ(gCall.param, 77);
  EXPECT_EQ(gCall.is8, 0);
  EXPECT_EQ(gCall.is16, 0);
  EXPECT_EQ(flushes, 0);  // the caller flushes
  EXPECT_EQ(port->bitsLockCount, 0);

  gCall = Call{};
  const Rect outside{0, 0, 5, 5};
  ScreenPix_Commandes(port, PackRectTopLeft(outside), PackRectBottomRight(outside), 0, RecordCall);
  EXPECT_EQ(gCall.pixels, nullptr);
  DisposePixelPort(port);

  std::vector<uint8_t> grey(8 * 6);
  CGrafPtr port8 = NewPixelPort(grey.data(), 8, Rect{0, 0, 6, 8}, 8, 0);
  // An 8-bit port is not processed even though the rectangle fits it. The record still holds the
  // null address from its last reset.
  ScreenPix_Commandes(port8, PackRectTopLeft(kArea), PackRectBottomRight(kArea), 0, RecordCall);
  EXPECT_EQ(gCall.pixels, nullptr);
  DisposePixelPort(port8);
}

}  // namespace

}  // namespace bufcmd_test
