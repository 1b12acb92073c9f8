/*
 * Runs pixel operations on offscreen buffers and ports, and can put chosen colour channels back
 * afterwards. Offworld_Commandes and ScreenPix_Commandes hand a callback the first pixel, extent
 * and stride of a clipped rectangle to change in place, while Direct_Commandes renders a geometric
 * change into a temporary buffer and copies that back. The depth flags gwIs8bit and gwIs16bit are
 * shared state set before a callback runs, so two commands must not overlap.
 */
#include "imaging/bufcommands.h"

#include <algorithm>

#include "foundation/checked.h"
#include "imaging/accesspix.h"
#include "imaging/cursorkeys.h"
#include "imaging/filters.h"
#include "imaging/geometry.h"
#include "imaging/transfers.h"

namespace {

constexpr int16_t kBusyCursor = 4;

// The bytes each channel mask puts back (terminated by -1).
const int* RestoredBytes(int16_t mask)
{
  static constexpr int kNone[] = {-1};
  // In an ARGB buffer mask 1 restores blue, while 2, 3 and 4 restore two colours and leave only
  // red, green or blue changed respectively. Byte 0, the alpha, is not restored by any mask.
  static constexpr int kTable[5][3] = {{-1}, {3, -1}, {2, 3, -1}, {1, 3, -1}, {1, 2, -1}};
  return mask >= 1 && mask <= 4 ? kTable[mask] : kNone;
}

void CopyWhole(Offworld from, Offworld to)
{
  const Rect b = from->pixels.bounds;
  TransfertGWorlds(from, to, PackRectTopLeft(b), PackRectBottomRight(b), PackRectTopLeft(b),
                   PackRectBottomRight(b), 0, 0);
}

}  // namespace

void keepchannel(Offworld source, Offworld destination, int16_t mask)
{
  const int* bytes = RestoredBytes(mask);
  if (!source || !destination || bytes[0] < 0 || destination->pixels.pixelSize < 32 ||
      source->pixels.pixelSize != 32 || !source->pixels.baseAddr || !destination->pixels.baseAddr)
    return;
  const PixMap &s = source->pixels, &d = destination->pixels;
  // Rows and columns pair up from each buffer's first pixel, whatever its bounds' origin, and the
  // smaller size limits both.
  const int32_t columns = std::min(RectWidth(s.bounds), RectWidth(d.bounds));
  const int32_t rows = std::min(RectHeight(s.bounds), RectHeight(d.bounds));
  for (int32_t y = 0; y < rows; ++y) {
    const uint8_t* sp = s.baseAddr + int64_t(y) * s.rowBytes;
    uint8_t* dp = d.baseAddr + int64_t(y) * d.rowBytes;
    for (int32_t x = 0; x < columns; ++x, sp += 4, dp += 4)
      for (const int* b = bytes; *b >= 0; ++b)
        dp[*b] = sp[*b];
  }
}

void Offworld_Commandes(Offworld world, Offworld backup, int32_t rectTopLeft,
                        int32_t rectBottomRight, int32_t param, PixCommandProc proc, int16_t mask)
{
  if (!world || !world->pixels.baseAddr)
    return;
  PixMap& pm = world->pixels;
  // The copy has to precede the callback: it is the source from which keepchannel later restores
  // channels.
  if (backup)
    CopyWhole(world, backup);
  // Both flags at 0 stand for 32-bit pixels; the switch below raises one for the other depths.
  gwIs8bit = gwIs16bit = 0;
  // The rectangle is in the buffer's own coordinates, those of its bounds, and
  // is cut to them: a buffer whose bounds do not start at the origin (above or
  // left of it, or below and right) is reached only inside its pixel block.
  const Rect B = pm.bounds, r = UnpackRect(rectTopLeft, rectBottomRight);
  const int32_t left = std::max<int32_t>(r.left, B.left);
  const int32_t columns = std::min<int32_t>(r.right, B.right) - left;
  const int32_t top = std::max<int32_t>(r.top, B.top);
  const int32_t rows = std::min<int32_t>(r.bottom, B.bottom) - top;
  if (columns <= 0)
    return;
  if (proc && rows > 0 && LockPixels(&pm)) {
    uint8_t* row = pm.baseAddr + int64_t(top - B.top) * pm.rowBytes;
    // With bounds starting at -10 and a rectangle at 5, the column is 15, which is byte 60 of a
    // 32-bit row.
    const int64_t column = left - B.left;
    switch (pm.pixelSize) {
      case 8:
        gwIs8bit = 1;
        proc(columns, rows, row + column, pm.rowBytes, param);
        break;
      case 16:
        gwIs16bit = 1;
        // Of all callbacks, only gw_colorfill is run on 16-bit pixels; others leave the buffer as
        // it is.
        if (proc == gw_colorfill)
          proc(columns, rows, row + 2 * column, pm.rowBytes, param);
        break;
      case 32:
        proc(columns, rows, row + 4 * column, pm.rowBytes, param);
        break;
      default:
        break;
    }
    UnlockPixels(&pm);
  }
  // This covers the whole buffer, not just the rectangle, which is harmless outside it because the
  // backup holds the same pixels there.
  if (backup && pm.pixelSize == 32)
    keepchannel(backup, world, mask);
}

void ScreenPix_Commandes(CGrafPtr port, int32_t rectTopLeft, int32_t rectBottomRight, int32_t param,
                         PixCommandProc proc)
{
  if (!port || !proc)
    return;
  AccessPix access;
  Rect r = UnpackRect(rectTopLeft, rectBottomRight);
  if (!BeginAccessPixels(port, nullptr, &access, &r))
    return;
  // The access base is already the clipped rectangle's corner, so no offset is added. Other depths
  // are skipped, but the access is still closed.
  if (access.pixelSize == 32 && !RectIsEmpty(r)) {
    gwIs8bit = gwIs16bit = 0;
    proc(RectWidth(r), RectHeight(r), access.base, access.rowBytes, param);
  }
  EndAccessPixelsNR(port, &access);
}

OSErr Direct_Commandes(Offworld world, Offworld backup, uint16_t a, uint16_t b, uint16_t operation,
                       uint16_t mask)
{
  DChangeCursor(kBusyCursor);
  // Operation 0 divides by a and b, hence the zero test. Checking before the backup is written
  // keeps it intact on a rejected call.
  if (!world || operation > 2 || (operation == 0 && (a == 0 || b == 0)))
    return paramErr;
  const int16_t depth = world->pixels.pixelSize;
  if (depth != 8 && depth != 32)
    return paramErr;
  if (backup)
    CopyWhole(world, backup);
  const Rect B = world->pixels.bounds;
  Offworld temp = nullptr;
  const OSErr err = CreateOffworld(PackRectTopLeft(B), PackRectBottomRight(B), depth, &temp);
  if (err != noErr)
    return err;
  const bool grey = depth == 8;
  switch (operation) {
    case 0: {
      // The factors are inverse to the percentages: 100 gives 128, 200 gives 64 and 50 gives 256.
      const int32_t sx = kvnum::sat_i32(128.0 / (a / 100.0)),
                    sy = kvnum::sat_i32(128.0 / (b / 100.0));
      (grey ? AARotate_GW : AARotate_GW32)(world, temp, sx, sy, 256, uint8_t(gCenterScale != 0));
      break;
    }
    // Each 45 in a lowers the argument by 128, so 0 gives 256, the value operation 0 passes, and
    // 90 gives 0.
    case 1:
      (grey ? AARotate_GW : AARotate_GW32)(world, temp, 128, 128, 256 - (128 * int32_t(a)) / 45, 1);
      break;
    default:
      (grey ? Move_GW : Move_GW32)(world, temp, int32_t(a) + 256, 256 - int32_t(b));
      break;
  }
  // Channels are taken from world while it still holds the unchanged pixels, so this must come
  // before temp is copied over it.
  if (!grey)
    keepchannel(world, temp, int16_t(mask));
  CopyWhole(temp, world);
  KillOffworld(&temp);
  return noErr;
}
