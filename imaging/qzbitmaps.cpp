/*
 * Moves pixels between 32-bit or 8-bit buffers, offscreen worlds, ports and drawing contexts. For
 * drawing, a RowSource describes the rows to read, QZ_createImagefromRendering wraps it in an
 * image, and a row callback fills in rows when that image is drawn, so the RowSource and the
 * pixels behind it must outlive the image. Other images read a world's pixels in place or copy a
 * bitmap context's. Bitmap contexts draw into separately allocated blocks, so block and context
 * are released separately. Contexts from QZ_OpenContext have y growing downwards, which is why
 * some paths deliver rows last first and others draw through QZdrawfit_image.
 */
#include "imaging/qzbitmaps.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "imaging/quartz_pvt.h"

// QZ_PixCommandes zeroes both flags before it runs a proc on a 32-bit bitmap and leaves them as
// they are for other depths.
uint8_t gwIs8bit = 0;
uint8_t gwIs16bit = 0;

namespace {

// Cairo's 32-bit pixel is a native-endian word with alpha in the top byte, so on a little-endian
// machine its bytes lie in memory as blue, green, red, alpha.
constexpr OSType kNativeOrder =
    std::endian::native == std::endian::little ? kPixelFormatBGRA : kPixelFormatARGB;

// Describes a whole buffer, or its sub-rectangle cut to the buffer, for the
// row callbacks.
void FillRowSource(RowSource* info, const AccessPix* source, const Rect* sub)
{
  // Only pointers are stored, so the AccessPix has to stay in place as long as the RowSource is
  // used.
  info->access = source;
  info->source = source->base;
  info->width = source->width;
  info->height = source->height;
  if (!sub)
    return;
  const Rect cut = SectRect(*sub, Rect{0, 0, source->height, source->width});
  // A sub-rectangle wholly outside the buffer leaves a size of 0 x 0, from which no rows are
  // delivered.
  if (RectIsEmpty(cut)) {
    info->width = info->height = 0;
    return;
  }
  // Points at the cut's first pixel: with top 2, left 5, 400 row bytes and 32-bit pixels that is 2
  // * 400 + 5 * 4 = 820 bytes past the base.
  info->source = source->base + int64_t(cut.top) * source->rowBytes +
                 int64_t(cut.left) * (source->pixelSize / 8);
  info->width = RectWidth(cut);
  info->height = RectHeight(cut);
}

// Delivers whole rows from the one at `offset`, calling produce(row, out,
// bytes) with at most the bytes left of `count`; returns the bytes covered.
template <class Produce>
size_t DeliverRows(const RowSource& rs, void* buffer, int64_t offset, size_t count, Produce produce)
{
  // An empty source has row bytes of 0, which must not reach the division below.
  if (rs.rowBytes <= 0 || offset < 0)
    return 0;
  auto* out = static_cast<uint8_t*>(buffer);
  size_t done = 0;
  // An offset inside a row starts again at that row's first byte. With 40 row bytes, offset 80 and
  // count 100, rows 2 and 3 are delivered whole and row 4 gets the remaining 20 bytes.
  for (int64_t r = offset / rs.rowBytes; r < rs.height && done < count; ++r) {
    const size_t bytes = std::min(size_t(rs.rowBytes), count - done);
    produce(int32_t(r), out, bytes);
    out += rs.rowBytes;
    done += bytes;
  }
  return done;
}

// The first byte of source row r, honouring the bottom-up flag when asked.
const uint8_t* SourceRow(const RowSource& rs, int32_t r, bool honourFlag)
{
  // The flip is taken within the RowSource's own height, so a sub-rectangle is reversed in itself:
  // of 10 rows, row 0 reads row 9. The step between rows is the source buffer's, while rs.rowBytes
  // is that of the output.
  const int32_t row = honourFlag && rs.access->bottomUp ? rs.height - 1 - r : r;
  return rs.source + int64_t(row) * rs.access->rowBytes;
}

// Writes a row pixel by pixel, with pixel(col, produced) filling up to 4 bytes. The last pixel is
// cut at the limit: at 3 bytes per pixel and 8 bytes of room, the third pixel starts at 6 and only
// 2 of its bytes are written.
template <class Pixel>
void ProduceRow(uint8_t* out, size_t bytes, int32_t width, int32_t outBytesPerPixel, Pixel pixel)
{
  uint8_t produced[4];
  for (int32_t col = 0; col < width; ++col) {
    pixel(col, produced);
    const size_t at = size_t(col) * outBytesPerPixel;
    if (at >= bytes)
      return;
    std::memcpy(out + at, produced, std::min(size_t(outBytesPerPixel), bytes - at));
  }
}

// Fills r with a colour ramp by building one strip, 8 pixels thick, and repeating it side by side
// across the box. The table needs an entry for each pixel of r along the ramp, its height when
// vertical and its width otherwise.
void DrawShadeBands(CGContextRef ctx, const normalcolor* table, Rect r, bool vertical)
{
  if (!ctx || !table || RectIsEmpty(r))
    return;
  QZ_ContextSaveGState(ctx);
  QZ_ContextSetShouldAntialias(ctx, false);
  // This clip also trims the last strip: across a box 20 wide, strips start at 0, 8 and 16, and
  // the third would otherwise reach 24.
  QZ_ContextClipToRect(ctx, QZ_RectFromRect(r));
  // Only the part of the ramp and the bands that reach the clip are built
  // and drawn: a box far larger than the context costs no more than one
  // that fills it.
  const QZRect clip = QZ_ContextGetClipBoundingBox(ctx);
  // Rounding outwards keeps pixels that the clip covers only in part.
  const int32_t clipLeft = std::max<int32_t>(r.left, int32_t(std::floor(clip.x)));
  const int32_t clipRight = std::min<int32_t>(r.right, int32_t(std::ceil(clip.x + clip.width)));
  const int32_t clipTop = std::max<int32_t>(r.top, int32_t(std::floor(clip.y)));
  const int32_t clipBottom = std::min<int32_t>(r.bottom, int32_t(std::ceil(clip.y + clip.height)));
  if (clipLeft >= clipRight || clipTop >= clipBottom) {
    QZ_ContextRestoreGState(ctx);
    return;
  }
  // The vertical band is drawn upright in the flipped context: its first
  // row, table entry 0, lands on the box's bottom row.
  RowSource band;
  band.width = vertical ? 8 : clipRight - clipLeft;
  band.height = vertical ? clipBottom - clipTop : 8;
  // Skips the entries that fall outside the clip. For a vertical box from 0 to 100 clipped to
  // 20..60, the strip is 40 rows high and starts at entry 100 - 60 = 40, the colour of row 59.
  band.source = reinterpret_cast<const uint8_t*>(
      table + (vertical ? r.bottom - clipBottom : clipLeft - r.left));
  // The table's bytes are taken as premultiplied alpha, red, green, blue, so half-transparent red
  // is 128, 128, 0, 0. The image reads band when it is drawn, so it must be released before band
  // goes out of scope.
  CGImageRef image =
      QZ_createImagefromRendering(&band, vertical ? Vshade : Hshade, kQZBitmapPremultipliedFirst);
  if (image) {
    if (vertical) {
      const int32_t first = std::max<int32_t>(r.left, clipLeft - 8);
      // Strips stay on the 8-pixel grid that starts at r.left. With r.left 10 and clipLeft 30,
      // first is 22 and x starts at 10 + 12 / 8 * 8 = 18. Holding first to r.left or more keeps
      // the division from going negative.
      for (int32_t x = r.left + (first - r.left) / 8 * 8; x < clipRight; x += 8)
        QZ_ContextDrawImage(
            ctx, QZRect{float(x), float(clipTop), 8.0f, float(clipBottom - clipTop)}, image);
    } else {
      const int32_t first = std::max<int32_t>(r.top, clipTop - 8);
      for (int32_t y = r.top + (first - r.top) / 8 * 8; y < clipBottom; y += 8)
        QZ_ContextDrawImage(
            ctx, QZRect{float(clipLeft), float(y), float(clipRight - clipLeft), 8.0f}, image);
    }
    QZ_ImageRelease(image);
  }
  QZ_ContextRestoreGState(ctx);
}

// Describes tightly packed rows, without padding. The pixel format and ownership fields are left
// to the caller.
void DescribeBlock(AccessPix* out, uint8_t* base, int16_t width, int16_t height, int16_t pixelSize)
{
  out->base = base;
  out->rowBytes = width * (pixelSize / 8);
  out->width = width;
  out->height = height;
  out->pixelSize = pixelSize;
}

// Allocates a zeroed block with no context attached. For a size below 1 the result is null, and
// out still records the size asked for.
uint8_t* AllocateRenderBuffer(AccessPix* out, int16_t width, int16_t height, int16_t pixelSize)
{
  if (!out)
    return nullptr;
  // The product is formed in 64 bits because two 16-bit sides times 4 can pass the 32-bit range,
  // as 30000 x 30000 x 4 does.
  uint8_t* base =
      (width > 0 && height > 0) ? NewPtrClear(int64_t(width) * height * (pixelSize / 8)) : nullptr;
  DescribeBlock(out, base, width, height, pixelSize);
  out->bottomUp = 0;
  out->ownsBuffer = 0;
  out->owned = nullptr;
  out->pixMap = nullptr;
  out->isPort = 0;
  return base;
}

}  // namespace

// On success the caller must free both the pixels, held in out->base, and the context, also kept
// in out->owned, where QZ_PixCommandes looks for it. On failure both fields are null.
CGContextRef QZ_CreateBitmapContext(int16_t width, int16_t height, AccessPix* out,
                                    bool premultipliedAlpha)
{
  if (!out)
    return nullptr;
  uint8_t* base = (width > 0 && height > 0) ? NewPtrClear(int64_t(width) * height * 4) : nullptr;
  CGContextRef ctx = nullptr;
  if (base) {
    ctx = QZ_BitmapContextCreate(
        base, width, height, premultipliedAlpha ? kQZBitmapPremultipliedFirst : kQZBitmapSkipFirst);
    if (!ctx)
      DisposePtr(base), base = nullptr;
  }
  DescribeBlock(out, base, width, height, 32);
  out->pixelFormat = kPixelFormatARGB;
  out->owned = ctx;
  out->pixMap = nullptr;
  out->isPort = 0;
  return ctx;
}

// Frees a pair made by QZ_CreateBitmapContext and clears the caller's pointers. Either argument
// may be null; without `pixels` the block is found through the context, so that has to happen
// before the context is released.
void QZ_KillBitmapContext(CGContextRef* context, uint8_t** pixels)
{
  if (pixels) {
    DisposePtr(*pixels);
    *pixels = nullptr;
  } else if (context && *context) {
    DisposePtr(QZ_BitmapContextGetData(*context));
  }
  if (context) {
    QZ_ContextRelease(*context);
    *context = nullptr;
  }
}

uint8_t* QZ_AllocateRenderBuffer32(AccessPix* out, int16_t width, int16_t height)
{
  return AllocateRenderBuffer(out, width, height, 32);
}

uint8_t* QZ_AllocateRenderBuffer8(AccessPix* out, int16_t width, int16_t height)
{
  return AllocateRenderBuffer(out, width, height, 8);
}

CGImageRef QZ_createImagefromRendering(RowSource* info, QZRowCallback rowCallback,
                                       uint32_t bitmapInfo)
{
  if (!info)
    return nullptr;
  // Rows are always 4 bytes per pixel whatever the source's depth, so the callback has to produce
  // 32-bit pixels, as getbitsrender32, getbitsrender8to32, Vshade and Hshade do.
  info->rowBytes = 4 * info->width;
  return QZ_ImageCreateWithRows(info->width, info->height, 32, info->rowBytes, bitmapInfo,
                                rowCallback, info);
}

// The caller supplies info because the returned image goes on reading it, and through it source
// and its pixels, until it is released.
CGImageRef QZ_CopyBitsToImage(RowSource* info, AccessPix* source, const Rect* sub)
{
  if (!info || !source || !source->base)
    return nullptr;
  FillRowSource(info, source, sub);
  return QZ_createImagefromRendering(
      info, source->pixelSize == 32 ? getbitsrender32 : getbitsrender8to32, kQZBitmapSkipFirst);
}

CGImageRef QZ_createImagefromBits(const uint8_t* base, int32_t rowBytes, int32_t width,
                                  int32_t height, uint32_t bitmapInfo)
{
  return QZ_ImageCreateWithBits(base, width, height, 32, rowBytes, bitmapInfo);
}

// The image refers to the world's own pixels, so the world must outlive it. For a world that is
// not 32-bit, mask and withAlpha have no effect and the pixels are read as 8-bit grey.
CGImageRef QZ_createImagefromGW(Offworld world, Offworld mask, bool withAlpha)
{
  if (!world)
    return nullptr;
  PixMap& pm = world->pixels;
  if (pm.pixelSize == 32 && mask)
    SetGworldPadByte(mask, world);
  if (!LockPixels(&pm))
    return nullptr;
  const int32_t width = RectWidth(world->portRect), height = RectHeight(world->portRect);
  CGImageRef image =
      pm.pixelSize == 32
          ? QZ_ImageCreateWithBits(pm.baseAddr, width, height, 32, pm.rowBytes,
                                   withAlpha ? kQZBitmapAlphaFirst : kQZBitmapSkipFirst)
          : QZ_ImageCreateWithBits(pm.baseAddr, width, height, 8, pm.rowBytes, kQZBitmapGrey);
  UnlockPixels(&pm);
  return image;
}

// Takes 8-bit worlds only, and the mask reads their samples in place, so the world has to be kept
// until the mask is released.
CGImageRef QZ_createMaskfromGW(Offworld world)
{
  if (!world || world->pixels.pixelSize != 8)
    return nullptr;
  return QZ_ImageMaskCreateWithBits(world->pixels.baseAddr, RectWidth(world->portRect),
                                    RectHeight(world->portRect), world->pixels.rowBytes);
}

void QZ_CopyBitsToContext(CGContextRef ctx, AccessPix* source, const Rect* sub, Rect dest)
{
  if (!ctx || !source || !source->base)
    return;
  if (source->pixelSize != 32 && source->pixelSize != 8)
    return;
  // A local is enough here, as the image is drawn and released before the function returns.
  RowSource info;
  FillRowSource(&info, source, sub);
  // Only widths are compared: 200 columns into 100 is shrinking and keeps the context's
  // interpolation, while 100 into 100 or 300 is not. In the second case the context is left at the
  // default quality afterwards.
  const bool shrinking = uint32_t(info.width) > uint32_t(int32_t(dest.right) - dest.left);
  CGImageRef image = QZ_createImagefromRendering(
      &info, source->pixelSize == 32 ? getbitsrender32 : getbitsrender8to32, kQZBitmapSkipFirst);
  if (!image)
    return;
  // Drawn 1:1 or enlarged, pixels are copied exactly.
  if (!shrinking)
    QZ_ContextSetInterpolationQuality(ctx, kQZInterpolationNone);
  QZ_ContextDrawImage(ctx, QZ_RectFromRect(dest), image);
  QZ_ImageRelease(image);
  if (!shrinking)
    QZ_ContextSetInterpolationQuality(ctx, kQZInterpolationDefault);
}

int16_t QZ_CopyGWToContext(CGContextRef ctx, Offworld world, Rect* sub, Rect dest)
{
  AccessPix access;
  if (!AccessPixels(world, &access, sub))
    return 0;
  // The first row delivered lands at the largest y, which is the bottom edge in a context from
  // QZ_OpenContext, so rows are sent last first to come out upright.
  access.bottomUp = 1;
  QZ_CopyBitsToContext(ctx, &access, sub, dest);
  UnlockPixels(access.pixMap);
  return 1;
}

// Passing kQZBlendNormal leaves the context's current mode in force; any other mode is used for
// this drawing and the context ends up in normal mode. Rows go in top first, since QZdrawfit_image
// undoes the flip.
void QZ_BlitGworld(CGContextRef ctx, Rect dest, Offworld world, CGBlendMode mode)
{
  CGImageRef image = QZ_createImagefromGW(world, nullptr, false);
  if (!image)
    return;
  if (mode != kQZBlendNormal)
    QZ_ContextSetBlendMode(ctx, mode);
  QZdrawfit_image(ctx, dest, image, nullptr);
  if (mode != kQZBlendNormal)
    QZ_ContextSetBlendMode(ctx, kQZBlendNormal);
  QZ_ImageRelease(image);
}

// Lets proc change the bitmap's pixels in place, then draws the bitmap into destRect.
// bitmap->owned must hold the context over those pixels, as QZ_CreateBitmapContext sets it.
void QZ_PixCommandes(CGContextRef dest, AccessPix* bitmap, Rect source, Rect destRect,
                     int32_t param, PixCommandProc proc)
{
  if (!bitmap)
    return;
  if (bitmap->pixelSize == 32)
    gwIs8bit = gwIs16bit = 0;
  auto* bitmapContext = static_cast<CGContextRef>(bitmap->owned);
  // source limits only how many columns and rows proc is given: 10..50 on a bitmap 40 wide gives
  // 40 - 10 = 30. The image drawn below is of the whole bitmap.
  const int32_t columns = std::min<int32_t>(source.right, QZ_BitmapContextGetWidth(bitmapContext)) -
                          std::max<int32_t>(source.left, 0);
  const int32_t rows = std::min<int32_t>(source.bottom, QZ_BitmapContextGetHeight(bitmapContext)) -
                       std::max<int32_t>(source.top, 0);
  if (proc && bitmap->base && columns > 0 && rows > 0)
    proc(columns, rows, bitmap->base, bitmap->rowBytes, param);
  // The image is a copy of the pixels, so it has to be made after proc has run.
  CGImageRef image = QZ_BitmapContextCreateImage(bitmapContext);
  if (!image)
    return;
  QZdrawfit_image(dest, destRect, image, nullptr);
  QZ_ImageRelease(image);
}

// Runs proc on a temporary zeroed bitmap of r's size and draws the result into r. Pixels that proc
// leaves alone are transparent with premultipliedAlpha and opaque black without it.
void QZ_BlitPixCommandes(CGContextRef ctx, Rect r, int32_t param, PixCommandProc proc,
                         CGBlendMode mode, bool premultipliedAlpha)
{
  if (!ctx)
    return;
  const int16_t width = int16_t(RectWidth(r)), height = int16_t(RectHeight(r));
  AccessPix local;
  CGContextRef bitmap = QZ_CreateBitmapContext(width, height, &local, premultipliedAlpha);
  if (!bitmap)
    return;
  if (mode != kQZBlendNormal)
    QZ_ContextSetBlendMode(ctx, mode);
  QZ_PixCommandes(ctx, &local, Rect{0, 0, height, width}, r, param, proc);
  DisposePtr(local.base);
  QZ_ContextRelease(bitmap);
  if (mode != kQZBlendNormal)
    QZ_ContextSetBlendMode(ctx, kQZBlendNormal);
}

// The ramp runs upwards in a context from QZ_OpenContext, from entry 0 on the bottom row to the
// last on the top row.
void QZ_fillboxGradientV(CGContextRef ctx, const normalcolor* table, Rect r)
{
  DrawShadeBands(ctx, table, r, true);
}

// Entry 0 colours the leftmost column.
void QZ_fillboxGradientH(CGContextRef ctx, const normalcolor* table, Rect r)
{
  DrawShadeBands(ctx, table, r, false);
}

// Copies part of a 32-bit port into a new bitmap in alpha, red, green, blue order. The caller then
// owns the context and the block in out->base, which QZ_KillBitmapContext can free together.
CGContextRef QZ_CaptureScreenPix(CGrafPtr port, AccessPix* out, Rect r)
{
  if (!out)
    return nullptr;
  AccessPix screen;
  Rect cut = r;
  if (!BeginAccessPixels(port, nullptr, &screen, &cut))
    return nullptr;
  if (screen.pixelSize != 32) {
    // Once BeginAccessPixels has succeeded, each way out has to pass through EndAccessPixelsNR.
    EndAccessPixelsNR(port, &screen);
    return nullptr;
  }
  out->pixelSize = 32;
  // The size comes from cut, not r, because BeginAccessPixels is given cut by address and may
  // change it.
  const int16_t width = int16_t(RectWidth(cut)), height = int16_t(RectHeight(cut));
  CGContextRef ctx = QZ_CreateBitmapContext(width, height, out, false);
  if (!ctx) {
    EndAccessPixelsNR(port, &screen);
    return nullptr;
  }
  const bool bgra = screen.pixelFormat == kPixelFormatBGRA;
  for (int32_t row = 0; row < height; ++row) {
    const uint8_t* s = screen.base + int64_t(row) * screen.rowBytes;
    uint8_t* d = out->base + int64_t(row) * out->rowBytes;
    if (!bgra) {
      std::memcpy(d, s, size_t(width) * 4);
      continue;
    }
    // Reverses the byte order and makes the pixel opaque: 10, 20, 30, 0 becomes 255, 30, 20, 10.
    for (int32_t col = 0; col < width; ++col, s += 4, d += 4)
      d[0] = 255, d[1] = s[2], d[2] = s[1], d[3] = s[0];
  }
  out->pixelFormat = kPixelFormatARGB;
  out->owned = ctx;
  out->isPort = 0;
  EndAccessPixelsNR(port, &screen);
  return ctx;
}

CGContextRef QZ_OpenContext(CGrafPtr port)
{
  PixMapHandle pm = GetPortPixMap(port);
  if (!pm || !pm->baseAddr || pm->pixelSize != 32)
    return nullptr;
  const Rect bounds = pm->bounds;
  // Pixels in cairo's own order are drawn in place; the program's 'ARGB'
  // buffers keep their pad bytes.
  const uint32_t layout =
      pm->pixelFormat == kNativeOrder ? kQZBitmapPremultipliedFirst : kQZBitmapSkipFirst;
  CGContextRef ctx = QZ_ContextOnPixels(pm->baseAddr, RectWidth(bounds), RectHeight(bounds),
                                        pm->rowBytes, pm->pixelFormat, layout);
  if (!ctx)
    return nullptr;
  // Together these map y to height - y in the context's base space: in a port 100 high, y 0 goes
  // to 100, the top edge, and y 100 to 0. The scale has to come first, as the translation is then
  // measured in flipped units.
  QZ_ContextScaleCTM(ctx, 1, -1);
  QZ_ContextTranslateCTM(ctx, 0, double(bounds.top) - bounds.bottom);
  return ctx;
}

void QZ_CloseContext(CGContextRef ctx, CGrafPtr)
{
  // Flushing first puts everything drawn into the port's pixels before the context goes away.
  QZ_ContextFlush(ctx);
  QZ_ContextRelease(ctx);
}

// Copies 32-bit pixels unchanged, first byte included; the callers here pair it with
// kQZBitmapSkipFirst, so that byte is ignored.
size_t getbitsrender32(void* info, void* buffer, int64_t offset, size_t count)
{
  const auto* rs = static_cast<const RowSource*>(info);
  if (!rs || !rs->access)
    return 0;
  return DeliverRows(*rs, buffer, offset, count, [&](int32_t r, uint8_t* out, size_t bytes) {
    std::memcpy(out, SourceRow(*rs, r, true), std::min(bytes, size_t(rs->width) * 4));
  });
}

size_t getbitsrender8to32(void* info, void* buffer, int64_t offset, size_t count)
{
  const auto* rs = static_cast<const RowSource*>(info);
  if (!rs || !rs->access)
    return 0;
  return DeliverRows(*rs, buffer, offset, count, [&](int32_t r, uint8_t* out, size_t bytes) {
    const uint8_t* s = SourceRow(*rs, r, true);
    ProduceRow(out, bytes, rs->width, 4,
               [&](int32_t col, uint8_t* p) { p[0] = 255, p[1] = p[2] = p[3] = s[col]; });
  });
}

// Drops each pixel's first byte and packs the other three. It reads rows top first whatever
// bottomUp says, and info->rowBytes must be set for 3-byte output.
size_t getbitsrender24(void* info, void* buffer, int64_t offset, size_t count)
{
  const auto* rs = static_cast<const RowSource*>(info);
  if (!rs || !rs->access)
    return 0;
  return DeliverRows(*rs, buffer, offset, count, [&](int32_t r, uint8_t* out, size_t bytes) {
    const uint8_t* s = SourceRow(*rs, r, false);
    ProduceRow(out, bytes, rs->width, 3,
               [&](int32_t col, uint8_t* p) { std::memcpy(p, s + col * 4 + 1, 3); });
  });
}

// Passes 8-bit samples through as they are, top row first, ignoring bottomUp.
size_t getbitsrender8(void* info, void* buffer, int64_t offset, size_t count)
{
  const auto* rs = static_cast<const RowSource*>(info);
  if (!rs || !rs->access)
    return 0;
  return DeliverRows(*rs, buffer, offset, count, [&](int32_t r, uint8_t* out, size_t bytes) {
    std::memcpy(out, SourceRow(*rs, r, false), std::min(bytes, size_t(rs->width)));
  });
}

// Here rs->source is a colour table rather than pixels, and access is not used. The row number
// picks the entry, so each row is a single colour.
size_t Vshade(void* info, void* buffer, int64_t offset, size_t count)
{
  const auto* rs = static_cast<const RowSource*>(info);
  if (!rs || !rs->source)
    return 0;
  const auto* table = reinterpret_cast<const normalcolor*>(rs->source);
  return DeliverRows(*rs, buffer, offset, count, [&](int32_t r, uint8_t* out, size_t bytes) {
    ProduceRow(out, bytes, rs->width, 4,
               [&](int32_t, uint8_t* p) { std::memcpy(p, &table[r], 4); });
  });
}

// The column picks the entry, so all rows come out alike and the table needs at least rs->width
// entries.
size_t Hshade(void* info, void* buffer, int64_t offset, size_t count)
{
  const auto* rs = static_cast<const RowSource*>(info);
  if (!rs || !rs->source)
    return 0;
  const auto* table = reinterpret_cast<const normalcolor*>(rs->source);
  return DeliverRows(*rs, buffer, offset, count, [&](int32_t, uint8_t* out, size_t bytes) {
    ProduceRow(out, bytes, rs->width, 4,
               [&](int32_t col, uint8_t* p) { std::memcpy(p, &table[col], 4); });
  });
}
