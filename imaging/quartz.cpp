/*
 * Provides a drawing context with y pointing up, built on cairo, over a block of pixels or an
 * existing cairo surface. A drawing call fills in a description of a path, image or caller's
 * procedure and passes it with its paint procedure to Render, which adds shadow, global alpha,
 * clip mask and blend mode. The cairo handle holds the transform, rectangle clip, line settings
 * and current path; GState holds the rest, so saving and restoring must treat the two together.
 * When cairo cannot work in the pixels directly, Render converts them into a copy beforehand and
 * back afterwards.
 */
#include "imaging/quartz.h"

#include <algorithm>
#include <bit>
#include <cairo.h>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <vector>

#include "imaging/pixels_pvt.h"
#include "imaging/ports.h"
#include "imaging/quartz_pvt.h"

namespace {

using SurfaceRef = std::shared_ptr<cairo_surface_t>;

// Takes over the caller's reference. Saved states can then share one clip mask, which is destroyed
// when the last state holding it goes.
SurfaceRef Adopt(cairo_surface_t* s)
{
  return SurfaceRef(s, cairo_surface_destroy);
}

// Offsets and blur are device pixels with y up, whatever the transform. A colour of alpha 0 means
// no shadow.
struct Shadow
{
  double dx = 0, dy = 0, blur = 0;
  QZColor color{0, 0, 0, 0};
};

// The part of the drawing state that cairo does not keep for us (cairo
// keeps the transform, the rectangle clip and the line settings).
struct GState
{
  int32_t interpolation = kQZInterpolationDefault;
  CGBlendMode blendMode = kQZBlendNormal;
  bool antialias = true;
  QZColor fill;
  QZColor stroke;
  double alpha = 1;
  Shadow shadow;
  // Coverage that every drawing is cut to: A8, one byte per device pixel.
  SurfaceRef clipMask;
};

// cairo's ARGB32 is one native-endian word: on a little-endian machine its
// bytes lie in memory as blue, green, red, alpha.
constexpr OSType kCairoOrder =
    std::endian::native == std::endian::little ? kPixelFormatBGRA : kPixelFormatARGB;

}  // namespace

// Over pixels, the context borrows the caller's memory. Over a cairo surface, pixels stays null
// and converted stays false, so no copying takes place.
struct QZContext
{
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  // Our pixels when cairo draws into a converted copy of them.
  uint8_t* pixels = nullptr;
  int32_t rowBytes = 0;
  OSType format = kPixelFormatARGB;
  uint32_t bitmapInfo = kQZBitmapSkipFirst;
  // True when surface is a separate copy of the pixels, which Upload and Download keep in step
  // around each drawing.
  bool converted = false;
  // Set by QZ_BitmapContextCreate alone. It opens the data, size and image-making calls, and it
  // implies rows packed at width * 4 bytes.
  bool isBitmap = false;
  GState state;
  // Runs in step with cairo's own stack of saved states: one entry here for each cairo_save left
  // open by QZ_ContextSaveGState.
  std::vector<GState> saved;
};

// Rows, Bits and Mask images borrow their source, which must stay valid as long as the image is
// drawn, and later changes to it show in the next drawing. A Copy image owns its bytes.
struct QZImage
{
  enum class Kind
  {
    Rows,
    Bits,
    Copy,
    Mask
  };
  Kind kind = Kind::Bits;
  int32_t width = 0;
  int32_t height = 0;
  int32_t bitsPerPixel = 32;
  int32_t rowBytes = 0;
  uint32_t bitmapInfo = kQZBitmapSkipFirst;
  QZRowCallback rows = nullptr;
  void* info = nullptr;
  const uint8_t* bits = nullptr;
  std::vector<uint8_t> copy;
};

namespace {

// Adding 127 rounds to nearest: 3 at alpha 128 is (384 + 127) / 255 = 2, where plain division
// would give 1.
uint8_t Premultiply(uint8_t c, uint8_t a)
{
  return uint8_t((c * a + 127) / 255);
}

// Our pixels to cairo's before drawing, when cairo draws into a copy.
void Upload(QZContext& ctx)
{
  // Pending cairo work must reach memory before the bytes are touched directly; marking the
  // surface dirty afterwards tells cairo to drop what it had cached.
  cairo_surface_flush(ctx.surface);
  uint8_t* data = cairo_image_surface_get_data(ctx.surface);
  const int stride = cairo_image_surface_get_stride(ctx.surface);
  const bool alpha = ctx.bitmapInfo == kQZBitmapPremultipliedFirst;
  for (int32_t row = 0; row < ctx.height; ++row) {
    const uint8_t* s = ctx.pixels + int64_t(row) * ctx.rowBytes;
    auto* d = reinterpret_cast<uint32_t*>(data + int64_t(row) * stride);
    for (int32_t col = 0; col < ctx.width; ++col, s += 4) {
      normalcolor c = kvpix::Load32(s, ctx.format);
      // Without alpha the first byte is padding of any value, and taking it as coverage would make
      // pixels see-through.
      if (!alpha)
        c.flag = 255;
      d[col] = kvpix::PackColor(c);
    }
  }
  cairo_surface_mark_dirty(ctx.surface);
}

// cairo's pixels back into ours after drawing; without alpha the first byte
// of each pixel is left as it was.
void Download(QZContext& ctx)
{
  cairo_surface_flush(ctx.surface);
  const uint8_t* data = cairo_image_surface_get_data(ctx.surface);
  const int stride = cairo_image_surface_get_stride(ctx.surface);
  const bool alpha = ctx.bitmapInfo == kQZBitmapPremultipliedFirst;
  for (int32_t row = 0; row < ctx.height; ++row) {
    uint8_t* d = ctx.pixels + int64_t(row) * ctx.rowBytes;
    const auto* s = reinterpret_cast<const uint32_t*>(data + int64_t(row) * stride);
    for (int32_t col = 0; col < ctx.width; ++col, d += 4) {
      normalcolor c = kvpix::UnpackColor(s[col]);
      // Takes the padding byte from the destination itself, so storing the pixel puts it back
      // unchanged.
      if (!alpha)
        c.flag = kvpix::Load32(d, ctx.format).flag;
      kvpix::Store32(d, ctx.format, c);
    }
  }
}

// In the direct case the owner may have written to the pixels since the last drawing, so cairo is
// told that they changed.
void BeginDrawing(QZContext& ctx)
{
  if (ctx.converted)
    Upload(ctx);
  else
    cairo_surface_mark_dirty(ctx.surface);
}

// After this the caller can read the result from its own memory: converted pixels have been copied
// back and direct ones flushed.
void EndDrawing(QZContext& ctx)
{
  if (ctx.converted)
    Download(ctx);
  else
    cairo_surface_flush(ctx.surface);
}

// The mode is an index into the table, so the entries must stay in the order of the CGBlendMode
// values: 0 gives over, 16 gives clear. A mode outside the table draws as over.
cairo_operator_t OperatorOf(CGBlendMode mode)
{
  static constexpr cairo_operator_t kOperators[] = {
      CAIRO_OPERATOR_OVER,        CAIRO_OPERATOR_MULTIPLY,
      CAIRO_OPERATOR_SCREEN,      CAIRO_OPERATOR_OVERLAY,
      CAIRO_OPERATOR_DARKEN,      CAIRO_OPERATOR_LIGHTEN,
      CAIRO_OPERATOR_COLOR_DODGE, CAIRO_OPERATOR_COLOR_BURN,
      CAIRO_OPERATOR_SOFT_LIGHT,  CAIRO_OPERATOR_HARD_LIGHT,
      CAIRO_OPERATOR_DIFFERENCE,  CAIRO_OPERATOR_EXCLUSION,
      CAIRO_OPERATOR_HSL_HUE,     CAIRO_OPERATOR_HSL_SATURATION,
      CAIRO_OPERATOR_HSL_COLOR,   CAIRO_OPERATOR_HSL_LUMINOSITY,
      CAIRO_OPERATOR_CLEAR,       CAIRO_OPERATOR_SOURCE,
      CAIRO_OPERATOR_IN,          CAIRO_OPERATOR_OUT,
      CAIRO_OPERATOR_ATOP,        CAIRO_OPERATOR_DEST_OVER,
      CAIRO_OPERATOR_DEST_IN,     CAIRO_OPERATOR_DEST_OUT,
      CAIRO_OPERATOR_DEST_ATOP,   CAIRO_OPERATOR_XOR,
      CAIRO_OPERATOR_MULTIPLY,    CAIRO_OPERATOR_ADD,
  };
  if (mode < 0 || mode >= int32_t(std::size(kOperators)))
    return CAIRO_OPERATOR_OVER;
  return kOperators[mode];
}

// Qualities other than none and low, the default among them, share the good filter.
cairo_filter_t FilterOf(int32_t quality)
{
  switch (quality) {
    case kQZInterpolationNone:
      return CAIRO_FILTER_NEAREST;
    case kQZInterpolationLow:
      return CAIRO_FILTER_BILINEAR;
    default:
      return CAIRO_FILTER_GOOD;
  }
}

// The image's rows as they are now, in the image's own layout.
std::vector<uint8_t> ImageBytes(const QZImage& image)
{
  const size_t size = size_t(image.rowBytes) * size_t(image.height);
  // Starts at zero, so an image without a source, or rows its callback does not fill, reads as
  // zero bytes.
  std::vector<uint8_t> bytes(size, 0);
  switch (image.kind) {
    case QZImage::Kind::Rows:
      if (image.rows)
        image.rows(image.info, bytes.data(), 0, size);
      break;
    case QZImage::Kind::Bits:
    case QZImage::Kind::Mask:
      // Copies full rows, the last one's padding included, so the source must hold rowBytes *
      // height bytes.
      if (image.bits)
        std::memcpy(bytes.data(), image.bits, size);
      break;
    case QZImage::Kind::Copy:
      bytes = image.copy;
      break;
  }
  return bytes;
}

// One pixel of an image in cairo's word: alpha, then premultiplied colour.
uint32_t CairoPixel(const QZImage& image, const uint8_t* p)
{
  uint8_t a = 255, r, g, b;
  switch (image.bitsPerPixel) {
    case 8:
      r = g = b = p[0];
      break;
    case 24:
      r = p[0], g = p[1], b = p[2];
      break;
    default:
      // In memory the four bytes are alpha or padding, red, green, blue. For layouts without
      // alpha, a stays at 255.
      r = p[1], g = p[2], b = p[3];
      if (image.bitmapInfo == kQZBitmapPremultipliedFirst) {
        a = p[0];
        // Premultiplied colour may not exceed its alpha in cairo; a stray red of 120 at alpha 100
        // is cut to 100.
        r = std::min(r, a), g = std::min(g, a), b = std::min(b, a);
      } else if (image.bitmapInfo == kQZBitmapAlphaFirst) {
        a = p[0];
        r = Premultiply(r, a), g = Premultiply(g, a), b = Premultiply(b, a);
      }
      break;
  }
  return (uint32_t(a) << 24) | (uint32_t(r) << 16) | (uint32_t(g) << 8) | b;
}

// A cairo surface holding the image's pixels (the caller destroys it).
cairo_surface_t* SurfaceOfImage(const QZImage& image)
{
  // Masks become A8 coverage with the samples inverted: 0 paints fully and 255 not at all. Other
  // images become ARGB32.
  const bool mask = image.kind == QZImage::Kind::Mask;
  cairo_surface_t* s = cairo_image_surface_create(mask ? CAIRO_FORMAT_A8 : CAIRO_FORMAT_ARGB32,
                                                  image.width, image.height);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return nullptr;
  }
  const std::vector<uint8_t> bytes = ImageBytes(image);
  uint8_t* data = cairo_image_surface_get_data(s);
  // cairo chooses its own row length, which for A8 can exceed the width, so both sides step by
  // their own row size.
  const int stride = cairo_image_surface_get_stride(s);
  const int32_t bytesPerPixel = image.bitsPerPixel / 8;
  for (int32_t row = 0; row < image.height; ++row) {
    const uint8_t* src = bytes.data() + int64_t(row) * image.rowBytes;
    uint8_t* dst = data + int64_t(row) * stride;
    for (int32_t col = 0; col < image.width; ++col, src += bytesPerPixel) {
      if (mask)
        dst[col] = uint8_t(255 - src[0]);
      else
        reinterpret_cast<uint32_t*>(dst)[col] = CairoPixel(image, src);
    }
  }
  cairo_surface_mark_dirty(s);
  return s;
}

QZImage* NewImage(QZImage::Kind kind, int32_t width, int32_t height, int32_t bitsPerPixel,
                  int32_t rowBytes, uint32_t bitmapInfo)
{
  // Rows may be padded but not short: 10 pixels at 24 bits need at least 30 bytes.
  if (width <= 0 || height <= 0 || rowBytes < width * (bitsPerPixel / 8))
    return nullptr;
  auto* image = new QZImage;
  image->kind = kind;
  image->width = width;
  image->height = height;
  image->bitsPerPixel = bitsPerPixel;
  image->rowBytes = rowBytes;
  image->bitmapInfo = bitmapInfo;
  return image;
}

bool ValidContextLayout(uint32_t bitmapInfo)
{
  // Straight alpha is accepted for images, which are premultiplied on reading, but not for
  // contexts, whose stored pixels are cairo's premultiplied results.
  return bitmapInfo == kQZBitmapPremultipliedFirst || bitmapInfo == kQZBitmapSkipFirst;
}

}  // namespace

QZRect QZ_RectFromRect(const Rect& r)
{
  // Copies the numbers without turning the y axis: y is the top and y + height the bottom. Callers
  // that draw y-up must mirror, as QZdrawfit_image does.
  return QZRect{double(r.left), double(r.top), double(RectWidth(r)), double(RectHeight(r))};
}

// The pixels are borrowed and must outlive the context. Null comes back for an empty or oversized
// area, short rows, a layout contexts do not take, or a failure in cairo.
CGContextRef QZ_ContextOnPixels(uint8_t* pixels, int32_t width, int32_t height, int32_t rowBytes,
                                OSType format, uint32_t bitmapInfo)
{
  if (!pixels || width <= 0 || height <= 0 || width > kQZMaxContextSide ||
      height > kQZMaxContextSide || rowBytes < width * 4 || !ValidContextLayout(bitmapInfo))
    return nullptr;
  auto* ctx = new QZContext;
  ctx->width = width;
  ctx->height = height;
  ctx->pixels = pixels;
  ctx->rowBytes = rowBytes;
  ctx->format = format;
  ctx->bitmapInfo = bitmapInfo;
  // cairo can use the caller's memory directly when byte order and alpha layout are its own and
  // the row length is a multiple of 4, as its strides must be. Anything else goes through a
  // converted copy.
  const bool inPlace =
      format == kCairoOrder && bitmapInfo == kQZBitmapPremultipliedFirst && rowBytes % 4 == 0;
  if (inPlace) {
    ctx->surface =
        cairo_image_surface_create_for_data(pixels, CAIRO_FORMAT_ARGB32, width, height, rowBytes);
  } else {
    ctx->converted = true;
    ctx->surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  }
  ctx->cr = cairo_create(ctx->surface);
  // A failed surface also shows up here, because cairo_create hands back a handle carrying the
  // surface's error; one check covers both calls.
  if (cairo_status(ctx->cr) != CAIRO_STATUS_SUCCESS) {
    QZ_ContextRelease(ctx);
    return nullptr;
  }
  // The default user space: origin at the bottom-left, y upwards.
  cairo_translate(ctx->cr, 0, height);
  // Device row is height - y: in a context 100 high, y = 100 is the top edge and y = 0 the bottom
  // edge.
  cairo_scale(ctx->cr, 1, -1);
  return ctx;
}

CGContextRef QZ_ContextOnCairoSurface(void* cairoSurface, double width, double height)
{
  auto* surface = static_cast<cairo_surface_t*>(cairoSurface);
  // Writing the tests as !(width > 0) also refuses NaN, for which each comparison is false.
  if (!surface || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS || !(width > 0) ||
      !(height > 0) || width > 1e7 || height > 1e7)
    return nullptr;
  auto* ctx = new QZContext;
  // Clip masks and shadow masks are made from these whole sizes, so a width of 100.5 becomes 101
  // to cover the partial pixel. The transform below keeps the exact height.
  ctx->width = int32_t(std::ceil(width));
  ctx->height = int32_t(std::ceil(height));
  // Drawing goes straight to the surface: nothing to convert before or after.
  ctx->surface = cairo_surface_reference(surface);
  ctx->cr = cairo_create(surface);
  if (cairo_status(ctx->cr) != CAIRO_STATUS_SUCCESS) {
    QZ_ContextRelease(ctx);
    return nullptr;
  }
  cairo_translate(ctx->cr, 0, height);
  cairo_scale(ctx->cr, 1, -1);
  return ctx;
}

CGContextRef QZ_BitmapContextCreate(uint8_t* pixels, int32_t width, int32_t height,
                                    uint32_t bitmapInfo)
{
  // Rows are packed without padding, which QZ_BitmapContextCreateImage relies on when it copies
  // them in one piece.
  CGContextRef ctx =
      QZ_ContextOnPixels(pixels, width, height, width * 4, kPixelFormatARGB, bitmapInfo);
  if (ctx)
    ctx->isBitmap = true;
  return ctx;
}

// Frees the cairo handle, the context's reference to its surface and the context, but not the
// caller's pixels. Masks in the current and saved states go with the context.
void QZ_ContextRelease(CGContextRef ctx)
{
  if (!ctx)
    return;
  if (ctx->cr)
    cairo_destroy(ctx->cr);
  if (ctx->surface)
    cairo_surface_destroy(ctx->surface);
  delete ctx;
}

void QZ_ContextSaveGState(CGContextRef ctx)
{
  if (!ctx)
    return;
  // The current path is not part of what cairo saves, so a path under construction carries on
  // across save and restore.
  cairo_save(ctx->cr);
  ctx->saved.push_back(ctx->state);
}

void QZ_ContextRestoreGState(CGContextRef ctx)
{
  // An unmatched restore is ignored; passed on, cairo_restore would put the handle into an error
  // state that stops all later drawing.
  if (!ctx || ctx->saved.empty())
    return;
  cairo_restore(ctx->cr);
  ctx->state = ctx->saved.back();
  ctx->saved.pop_back();
}

void QZ_ContextSetInterpolationQuality(CGContextRef ctx, int32_t quality)
{
  if (ctx)
    ctx->state.interpolation = quality;
}

int32_t QZ_ContextGetInterpolationQuality(CGContextRef ctx)
{
  return ctx ? ctx->state.interpolation : kQZInterpolationDefault;
}

void QZ_ContextSetBlendMode(CGContextRef ctx, CGBlendMode mode)
{
  if (ctx)
    ctx->state.blendMode = mode;
}

CGBlendMode QZ_ContextGetBlendMode(CGContextRef ctx)
{
  return ctx ? ctx->state.blendMode : kQZBlendNormal;
}

void QZ_ContextSetShouldAntialias(CGContextRef ctx, bool antialias)
{
  if (ctx)
    ctx->state.antialias = antialias;
}

// Covers cairo's rectangle clip, in current user coordinates. A clip mask lies outside cairo's
// clip and does not narrow the box.
QZRect QZ_ContextGetClipBoundingBox(CGContextRef ctx)
{
  if (!ctx)
    return QZRect{0, 0, 0, 0};
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  cairo_clip_extents(ctx->cr, &x1, &y1, &x2, &y2);
  return QZRect{float(x1), float(y1), float(x2 - x1), float(y2 - y1)};
}

// cairo_clip intersects with the clip already set, so successive calls can only shrink it;
// restoring a saved state brings the larger one back.
void QZ_ContextClipToRect(CGContextRef ctx, QZRect r)
{
  if (!ctx)
    return;
  // The clip takes a path of its own; the current path stays as it was.
  cairo_path_t* path = cairo_copy_path(ctx->cr);
  cairo_new_path(ctx->cr);
  cairo_rectangle(ctx->cr, r.x, r.y, r.width, r.height);
  cairo_clip(ctx->cr);
  if (path->status == CAIRO_STATUS_SUCCESS)
    cairo_append_path(ctx->cr, path);
  cairo_path_destroy(path);
}

void QZ_ContextScaleCTM(CGContextRef ctx, double sx, double sy)
{
  // A zero factor would leave a transform that cannot be inverted, and cairo would then refuse all
  // further work on the handle.
  if (ctx && sx != 0 && sy != 0)
    cairo_scale(ctx->cr, sx, sy);
}

void QZ_ContextTranslateCTM(CGContextRef ctx, double tx, double ty)
{
  if (ctx)
    cairo_translate(ctx->cr, tx, ty);
}

void QZ_ContextFlush(CGContextRef ctx)
{
  if (ctx)
    cairo_surface_flush(ctx->surface);
}

uint8_t* QZ_BitmapContextGetData(CGContextRef ctx)
{
  return ctx && ctx->isBitmap ? ctx->pixels : nullptr;
}

int32_t QZ_BitmapContextGetWidth(CGContextRef ctx)
{
  return ctx && ctx->isBitmap ? ctx->width : 0;
}

int32_t QZ_BitmapContextGetHeight(CGContextRef ctx)
{
  return ctx && ctx->isBitmap ? ctx->height : 0;
}

CGImageRef QZ_BitmapContextCreateImage(CGContextRef ctx)
{
  if (!ctx || !ctx->isBitmap)
    return nullptr;
  QZImage* image =
      NewImage(QZImage::Kind::Copy, ctx->width, ctx->height, 32, ctx->width * 4, ctx->bitmapInfo);
  if (!image)
    return nullptr;
  // No flush is needed first: Render has already brought the pixels up to date at the end of each
  // drawing. The image is a snapshot that later drawing does not alter.
  image->copy.assign(ctx->pixels, ctx->pixels + size_t(ctx->width) * ctx->height * 4);
  return image;
}

// The callback runs each time the image is drawn or used as a clip, not here, so info must stay
// valid as long as the image is in use.
CGImageRef QZ_ImageCreateWithRows(int32_t width, int32_t height, int32_t bitsPerPixel,
                                  int32_t rowBytes, uint32_t bitmapInfo, QZRowCallback rows,
                                  void* info)
{
  if (!rows)
    return nullptr;
  QZImage* image = NewImage(QZImage::Kind::Rows, width, height, bitsPerPixel, rowBytes, bitmapInfo);
  if (image)
    image->rows = rows, image->info = info;
  return image;
}

// Keeps the pointer without copying, so base must outlive the image's use.
CGImageRef QZ_ImageCreateWithBits(const uint8_t* base, int32_t width, int32_t height,
                                  int32_t bitsPerPixel, int32_t rowBytes, uint32_t bitmapInfo)
{
  if (!base)
    return nullptr;
  QZImage* image = NewImage(QZImage::Kind::Bits, width, height, bitsPerPixel, rowBytes, bitmapInfo);
  if (image)
    image->bits = base;
  return image;
}

// One byte per pixel, where 0 lets the fill colour through and 255 blocks it. The bytes are
// borrowed, as for QZ_ImageCreateWithBits.
CGImageRef QZ_ImageMaskCreateWithBits(const uint8_t* base, int32_t width, int32_t height,
                                      int32_t rowBytes)
{
  if (!base)
    return nullptr;
  QZImage* image = NewImage(QZImage::Kind::Mask, width, height, 8, rowBytes, kQZBitmapGrey);
  if (image)
    image->bits = base;
  return image;
}

int32_t QZ_ImageGetWidth(CGImageRef image)
{
  return image ? image->width : 0;
}

int32_t QZ_ImageGetHeight(CGImageRef image)
{
  return image ? image->height : 0;
}

void QZ_ImageRelease(CGImageRef image)
{
  delete image;
}

// --- Drawing through the state: alpha, clip mask, blend mode and shadow

struct QZPath
{
  enum class Verb
  {
    Move,
    Line,
    Curve,
    Arc,
    ArcNegative,
    Close
  };
  struct Element
  {
    // Decides how many of the six numbers count: two for a move or line, six for a curve, five for
    // an arc (centre, radius, start, end) and none for a close.
    Verb verb;
    double v[6];
  };
  // Kept in the order added. The coordinates meet a transform when QZ_ContextAddPath replays them,
  // not when they are recorded.
  std::vector<Element> elements;
};

namespace {

// Paints one drawing on a cairo handle set up with the context's transform;
// it sets its own source. `op` is the drawing's description.
using PaintProc = void (*)(cairo_t* cr, const void* op);

// The largest shadow blur and offset, in device pixels, worth a mask.
constexpr double kMaxShadowReach = 512;

void SetSource(cairo_t* cr, const QZColor& c)
{
  cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha);
}

// A new cairo handle starts with default line settings; without this copy a stroke's shadow would
// have another width and dash pattern than the stroke.
void CopyLineSettings(cairo_t* from, cairo_t* to)
{
  cairo_set_line_width(to, cairo_get_line_width(from));
  cairo_set_line_cap(to, cairo_get_line_cap(from));
  cairo_set_line_join(to, cairo_get_line_join(from));
  cairo_set_miter_limit(to, cairo_get_miter_limit(from));
  const int count = cairo_get_dash_count(from);
  std::vector<double> dashes(size_t(std::max(count, 0)));
  double offset = 0;
  if (count > 0)
    cairo_get_dash(from, dashes.data(), &offset);
  cairo_set_dash(to, dashes.data(), count, offset);
}

// A null colour is stored as alpha 0, which is how a shadow is switched off. Non-finite offsets or
// blur also mean no shadow.
bool ShadowVisible(const Shadow& s)
{
  return s.color.alpha > 0 && std::isfinite(s.dx) && std::isfinite(s.dy) && std::isfinite(s.blur);
}

// One pass of a box blur of radius r along `count` samples `step` bytes
// apart; samples beyond the ends count as 0. `line` is scratch of count.
void BoxBlurLine(uint8_t* p, int32_t count, int32_t step, int32_t r, std::vector<uint32_t>& line)
{
  line.resize(size_t(count));
  // Results overwrite the samples in place, while the window still needs the old values behind it,
  // so it reads from this copy.
  for (int32_t i = 0; i < count; ++i)
    line[size_t(i)] = p[int64_t(i) * step];
  const uint32_t window = uint32_t(2 * r + 1);
  uint32_t sum = 0;
  // The window around sample 0 reaches from 0 to r; what would lie to its left counts as zero.
  // Samples 0, 90, 0 with r = 1 have the window 3 and come out as 30, 30, 30.
  for (int32_t i = 0; i <= r && i < count; ++i)
    sum += line[size_t(i)];
  for (int32_t i = 0; i < count; ++i) {
    p[int64_t(i) * step] = uint8_t((sum + window / 2) / window);
    // Slides the window on by one for the next sample: the one entering on the right is added and
    // the one leaving on the left is taken off, so the cost does not grow with the radius.
    if (i + r + 1 < count)
      sum += line[size_t(i + r + 1)];
    if (i - r >= 0)
      sum -= line[size_t(i - r)];
  }
}

// The bounding box of the non-zero samples of an A8 surface; false when it
// has none.
bool InkBounds(cairo_surface_t* a8, int32_t& x0, int32_t& y0, int32_t& x1, int32_t& y1)
{
  const uint8_t* data = cairo_image_surface_get_data(a8);
  const int stride = cairo_image_surface_get_stride(a8);
  const int32_t w = cairo_image_surface_get_width(a8), h = cairo_image_surface_get_height(a8);
  // The box starts inside out, so the first sample found sets all its sides, and x1 left at -1
  // means that there was none.
  x0 = w, y0 = h, x1 = -1, y1 = -1;
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* row = data + int64_t(y) * stride;
    for (int32_t x = 0; x < w; ++x)
      if (row[x]) {
        x0 = std::min(x0, x), x1 = std::max(x1, x);
        y0 = std::min(y0, y), y1 = y;
      }
  }
  return x1 >= 0;
}

// Blurs the coverage with three box passes in each direction, which comes
// close to a Gaussian of standard deviation blur / 2.
void BlurCoverage(cairo_surface_t* a8, double blur)
{
  const double sigma = blur / 2;
  // A box of radius r has variance r(r + 1) / 3, so three passes have r(r + 1); this solves that
  // for sigma squared. Blur 10 gives sigma 5 and 4.52, rounded to 5; blur 1 gives 0.21, rounded to
  // 0, and no blurring.
  const int32_t r = int32_t(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2));
  if (r <= 0)
    return;
  cairo_surface_flush(a8);
  int32_t x0, y0, x1, y1;
  if (!InkBounds(a8, x0, y0, x1, y1))
    return;
  const int32_t w = cairo_image_surface_get_width(a8), h = cairo_image_surface_get_height(a8);
  // Each pass spreads ink by r pixels, three passes by 3r. Rows and columns beyond that stay zero
  // and need no work.
  x0 = std::max(0, x0 - 3 * r), y0 = std::max(0, y0 - 3 * r);
  x1 = std::min(w - 1, x1 + 3 * r), y1 = std::min(h - 1, y1 + 3 * r);
  uint8_t* data = cairo_image_surface_get_data(a8);
  const int stride = cairo_image_surface_get_stride(a8);
  std::vector<uint32_t> line;
  for (int pass = 0; pass < 3; ++pass) {
    // A two-dimensional box blur splits into rows and then columns; for a column, the step between
    // samples is the stride.
    for (int32_t y = y0; y <= y1; ++y)
      BoxBlurLine(data + int64_t(y) * stride + x0, x1 - x0 + 1, 1, r, line);
    for (int32_t x = x0; x <= x1; ++x)
      BoxBlurLine(data + int64_t(y0) * stride + x, y1 - y0 + 1, stride, r, line);
  }
  cairo_surface_mark_dirty(a8);
}

// Composes the current source through the clip mask with the global alpha
// and the blend mode; cr's transform must be the identity.
void ComposeSource(QZContext& ctx, double alpha)
{
  cairo_t* cr = ctx.cr;
  const GState& st = ctx.state;
  // A masked composition has no alpha parameter, so the alpha is first worked into the source
  // through a group. This must precede the blend operator below, which would otherwise apply
  // inside the group as well.
  if (st.clipMask && alpha < 1) {
    cairo_push_group(cr);
    cairo_paint_with_alpha(cr, alpha);
    cairo_pop_group_to_source(cr);
  }
  cairo_set_operator(cr, OperatorOf(st.blendMode));
  // The mask is laid at 0, 0 in device pixels, which is why the transform must be the identity
  // here.
  if (st.clipMask)
    cairo_mask_surface(cr, st.clipMask.get(), 0, 0);
  else
    cairo_paint_with_alpha(cr, alpha);
}

// The shadow of a drawing: its coverage painted into an A8 mask with a
// margin around the device area, blurred, and composed in the shadow colour
// at the offset (y up in the base space is y down on the device).
void PaintShadow(QZContext& ctx, PaintProc paint, const void* op)
{
  const Shadow& sh = ctx.state.shadow;
  const double blur = std::clamp(sh.blur, 0.0, kMaxShadowReach);
  const double dx = std::clamp(sh.dx, -kMaxShadowReach, kMaxShadowReach);
  const double dy = std::clamp(sh.dy, -kMaxShadowReach, kMaxShadowReach);
  // The margin keeps coverage that lies just off the device area but whose shadow falls into it.
  // Blur 10 with offsets 3 and -4 gives 20 + 3 + 4 + 2 = 29 pixels on each side.
  const int32_t margin = int32_t(std::ceil(2 * blur + std::fabs(dx) + std::fabs(dy))) + 2;
  cairo_surface_t* a8 =
      cairo_image_surface_create(CAIRO_FORMAT_A8, ctx.width + 2 * margin, ctx.height + 2 * margin);
  // If the mask cannot be made, the shadow is dropped and Render still paints the drawing itself.
  if (cairo_surface_status(a8) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(a8);
    return;
  }
  cairo_t* m = cairo_create(a8);
  cairo_matrix_t ctm;
  cairo_get_matrix(ctx.cr, &ctm);
  // The shift goes in before the context's transform, so device pixel (x, y) lands at (x + margin,
  // y + margin) in the mask.
  cairo_translate(m, margin, margin);
  cairo_transform(m, &ctm);
  CopyLineSettings(ctx.cr, m);
  cairo_set_antialias(m, ctx.state.antialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
  // A8 keeps just the alpha of what is painted, so the drawing's colours do not matter, but a
  // half-transparent fill casts a half-strength shadow.
  paint(m, op);
  cairo_destroy(m);
  BlurCoverage(a8, blur);

  cairo_t* cr = ctx.cr;
  cairo_save(cr);
  // From here on, offsets are plain device pixels; under the context's transform they would be
  // scaled or turned with the drawing.
  cairo_identity_matrix(cr);
  cairo_push_group(cr);
  SetSource(cr, sh.color);
  // Subtracting the margin undoes the shift made above, and dy changes sign because device rows
  // count downwards.
  cairo_mask_surface(cr, a8, dx - margin, -dy - margin);
  cairo_pop_group_to_source(cr);
  ComposeSource(ctx, ctx.state.alpha);
  cairo_restore(cr);
  cairo_surface_destroy(a8);
}

// Paints a drawing into the context with everything the state asks for.
void Render(QZContext& ctx, PaintProc paint, const void* op)
{
  // One conversion in and one out enclose both shadow and drawing. The shadow goes first so that
  // the drawing lies over it.
  BeginDrawing(ctx);
  cairo_t* cr = ctx.cr;
  if (ShadowVisible(ctx.state.shadow))
    PaintShadow(ctx, paint, op);
  cairo_save(cr);
  cairo_set_antialias(cr, ctx.state.antialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
  // With neither mask nor alpha the drawing goes straight to the target in the blend mode.
  // Otherwise it is collected in a group and composed once, so where a fill and its stroke
  // overlap, the two fade as one picture.
  if (!ctx.state.clipMask && ctx.state.alpha >= 1) {
    cairo_set_operator(cr, OperatorOf(ctx.state.blendMode));
    paint(cr, op);
  } else {
    cairo_push_group(cr);
    paint(cr, op);
    cairo_pop_group_to_source(cr);
    // The clip mask is in device pixels, so the transform is dropped before composing; the restore
    // below brings it back.
    cairo_identity_matrix(cr);
    ComposeSource(ctx, ctx.state.alpha);
  }
  cairo_restore(cr);
  EndDrawing(ctx);
}

// --- Drawings

struct PathDrawing
{
  // Owned by DrawCurrentPath, which destroys it after Render returns.
  cairo_path_t* path = nullptr;
  bool fill = false;
  bool stroke = false;
  cairo_fill_rule_t rule = CAIRO_FILL_RULE_WINDING;
  QZColor fillColor;
  QZColor strokeColor;
};

// Appends a copy of the path instead of using the handle's own, since a drawing with a shadow is
// painted twice, on two different handles.
void PaintPath(cairo_t* cr, const void* op)
{
  const auto& d = *static_cast<const PathDrawing*>(op);
  cairo_new_path(cr);
  cairo_append_path(cr, d.path);
  if (d.fill) {
    SetSource(cr, d.fillColor);
    cairo_set_fill_rule(cr, d.rule);
    // cairo_fill would use up the path that the stroke still needs.
    if (d.stroke)
      cairo_fill_preserve(cr);
    else
      cairo_fill(cr);
  }
  if (d.stroke) {
    SetSource(cr, d.strokeColor);
    cairo_stroke(cr);
  }
  cairo_new_path(cr);
}

struct ImageDrawing
{
  // Made by QZ_ContextDrawImage, which also destroys it once Render is done.
  cairo_surface_t* source = nullptr;
  QZRect rect;
  int32_t width = 0, height = 0;
  bool mask = false;
  cairo_filter_t filter = CAIRO_FILTER_GOOD;
  QZColor color;
};

// Image space: row 0 at the rectangle's top edge (largest y).
void PlaceImage(cairo_t* cr, QZRect r, int32_t width, int32_t height)
{
  // With y = 10, height = 50 and 100 image rows, the origin moves to y = 60 and each row steps
  // down by 0.5, so row 0 starts at 60 and the last row ends at 10.
  cairo_translate(cr, r.x, r.y + r.height);
  cairo_scale(cr, r.width / width, -r.height / height);
}

void PaintImage(cairo_t* cr, const void* op)
{
  const auto& d = *static_cast<const ImageDrawing*>(op);
  cairo_save(cr);
  PlaceImage(cr, d.rect, d.width, d.height);
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(d.source);
  cairo_pattern_set_filter(pattern, d.filter);
  // Repeats the border pixels outwards, so filtering at the rim does not mix in transparency and
  // leave faded edges.
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
  cairo_new_path(cr);
  cairo_rectangle(cr, 0, 0, d.width, d.height);
  if (d.mask) {
    // Padding extends the mask's border coverage without limit, and cairo_mask is not bounded by
    // the rectangle path, so a clip has to hold the colour inside the image.
    cairo_clip(cr);
    SetSource(cr, d.color);
    cairo_mask(cr, pattern);
  } else {
    cairo_set_source(cr, pattern);
    cairo_fill(cr);
  }
  cairo_pattern_destroy(pattern);
  cairo_restore(cr);
}

struct CairoDrawing
{
  QZCairoProc draw = nullptr;
  void* info = nullptr;
  QZColor color;
};

// The caller's procedure runs twice when a shadow is visible, first on the shadow mask's handle,
// so it must draw the same thing each time and use the handle it is given.
void PaintWithCairo(cairo_t* cr, const void* op)
{
  const auto& d = *static_cast<const CairoDrawing*>(op);
  cairo_save(cr);
  SetSource(cr, d.color);
  d.draw(cr, d.info);
  cairo_restore(cr);
}

// Drawn rectangles with negative sizes are turned around; false when empty.
bool NormalizeRect(QZRect& r)
{
  // x = 10 with width -4 becomes x = 6 with width 4, the same area.
  if (r.width < 0)
    r.x += r.width, r.width = -r.width;
  if (r.height < 0)
    r.y += r.height, r.height = -r.height;
  // Adding the four values tests them together, since one infinity or NaN makes the sum
  // non-finite.
  return r.width > 0 && r.height > 0 && std::isfinite(r.x + r.y + r.width + r.height);
}

// The image as the coverage a clip takes from it: A8 for masks and grey
// images, else the image's own surface (its alpha counts).
cairo_surface_t* CoverageOfImage(const QZImage& image)
{
  // An 8-bit grey image is taken as coverage directly, 255 letting everything through. That is the
  // reverse of a mask image, whose samples SurfaceOfImage inverts.
  if (image.kind == QZImage::Kind::Mask || image.bitsPerPixel != 8)
    return SurfaceOfImage(image);
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, image.width, image.height);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return nullptr;
  }
  const std::vector<uint8_t> bytes = ImageBytes(image);
  uint8_t* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  for (int32_t row = 0; row < image.height; ++row)
    std::memcpy(data + int64_t(row) * stride, bytes.data() + int64_t(row) * image.rowBytes,
                size_t(image.width));
  cairo_surface_mark_dirty(s);
  return s;
}

void DrawCurrentPath(QZContext& ctx, int32_t mode)
{
  PathDrawing d;
  // Copies the path and then clears it in the context, so drawing uses the path up even when
  // nothing is painted. The copy is in user coordinates and fits the transform that Render paints
  // with.
  d.path = cairo_copy_path(ctx.cr);
  cairo_new_path(ctx.cr);
  // Each mode but the pure stroke fills; the two combined modes also stroke, after the fill.
  d.fill = mode != kQZPathStroke;
  d.stroke = mode == kQZPathStroke || mode == kQZPathFillStroke || mode == kQZPathEOFillStroke;
  d.rule = (mode == kQZPathEOFill || mode == kQZPathEOFillStroke) ? CAIRO_FILL_RULE_EVEN_ODD
                                                                  : CAIRO_FILL_RULE_WINDING;
  d.fillColor = ctx.state.fill;
  d.strokeColor = ctx.state.stroke;
  // An empty path skips Render, and with it the conversion of the whole pixel block.
  if (d.path->status == CAIRO_STATUS_SUCCESS && d.path->num_data > 0)
    Render(ctx, PaintPath, &d);
  cairo_path_destroy(d.path);
}

QZColor ClampedColor(double red, double green, double blue, double alpha)
{
  // Non-finite components become 0, others are held to the range 0 to 1, so 1.5 is stored as 1.
  auto unit = [](double v) { return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0; };
  return QZColor{unit(red), unit(green), unit(blue), unit(alpha)};
}

// Lets callers drop a bad element whole, so that no infinity or NaN gets into cairo's path.
bool Finite(std::initializer_list<double> values)
{
  for (double v : values)
    if (!std::isfinite(v))
      return false;
  return true;
}

void ArcOn(cairo_t* cr, double x, double y, double radius, double start, double end, bool clockwise)
{
  if (!Finite({x, y, radius, start, end}) || radius < 0)
    return;
  // cairo_arc runs towards growing angles, which is counter-clockwise while y points up; clockwise
  // therefore takes the negative variant.
  if (clockwise)
    cairo_arc_negative(cr, x, y, radius, start, end);
  else
    cairo_arc(cr, x, y, radius, start, end);
}

}  // namespace

void QZ_ContextDrawImage(CGContextRef ctx, QZRect r, CGImageRef image)
{
  if (!ctx || !image || !NormalizeRect(r))
    return;
  ImageDrawing d;
  // Reads the image's source now, so borrowed bits and row callbacks deliver their current
  // contents.
  d.source = SurfaceOfImage(*image);
  if (!d.source)
    return;
  d.rect = r;
  d.width = image->width;
  d.height = image->height;
  d.mask = image->kind == QZImage::Kind::Mask;
  d.filter = FilterOf(ctx->state.interpolation);
  d.color = ctx->state.fill;
  Render(*ctx, PaintImage, &d);
  cairo_surface_destroy(d.source);
}

void QZdrawfit_image(CGContextRef ctx, Rect r, CGImageRef image, const QZDrawFlags* flags)
{
  if (!ctx || !image)
    return;
  QZ_ContextSaveGState(ctx);
  // Replaces the context's alpha instead of multiplying it; the restore at the end brings the old
  // one back.
  if (flags && flags->hilitMode == 1)
    QZ_ContextSetAlpha(ctx, 0.333);
  // Mirror the rectangle's band back so that the first image row lands at
  // the rectangle's top on the screen.
  QZ_ContextTranslateCTM(ctx, 0, double(r.top) + r.bottom);
  // Together with the shift, y becomes top + bottom - y. For a rectangle from 20 to 60, the
  // image's first row, placed at 60, ends up at 20, and the rectangle still covers the same band.
  QZ_ContextScaleCTM(ctx, 1, -1);
  QZ_ContextDrawImage(ctx, QZ_RectFromRect(r), image);
  QZ_ContextRestoreGState(ctx);
}

// --- Colours, lines, alpha, shadow, clip

void QZ_ContextSetRGBFillColor(CGContextRef ctx, double red, double green, double blue,
                               double alpha)
{
  if (ctx)
    ctx->state.fill = ClampedColor(red, green, blue, alpha);
}

void QZ_ContextSetRGBStrokeColor(CGContextRef ctx, double red, double green, double blue,
                                 double alpha)
{
  if (ctx)
    ctx->state.stroke = ClampedColor(red, green, blue, alpha);
}

void QZ_ContextSetGrayFillColor(CGContextRef ctx, double grey, double alpha)
{
  QZ_ContextSetRGBFillColor(ctx, grey, grey, grey, alpha);
}

void QZ_ContextSetGrayStrokeColor(CGContextRef ctx, double grey, double alpha)
{
  QZ_ContextSetRGBStrokeColor(ctx, grey, grey, grey, alpha);
}

QZColor QZ_ContextGetFillColor(CGContextRef ctx)
{
  return ctx ? ctx->state.fill : QZColor{};
}

QZColor QZ_ContextGetStrokeColor(CGContextRef ctx)
{
  return ctx ? ctx->state.stroke : QZColor{};
}

// Line settings go straight to cairo, which saves and restores them itself. A negative or
// non-finite width leaves the previous one in force.
void QZ_ContextSetLineWidth(CGContextRef ctx, double width)
{
  if (ctx && std::isfinite(width) && width >= 0)
    cairo_set_line_width(ctx->cr, width);
}

double QZ_ContextGetLineWidth(CGContextRef ctx)
{
  return ctx ? cairo_get_line_width(ctx->cr) : 1;
}

void QZ_ContextSetLineCap(CGContextRef ctx, int32_t cap)
{
  static constexpr cairo_line_cap_t kCaps[] = {CAIRO_LINE_CAP_BUTT, CAIRO_LINE_CAP_ROUND,
                                               CAIRO_LINE_CAP_SQUARE};
  // The cap number is an index into the table; one outside it changes nothing.
  if (ctx && cap >= 0 && cap < int32_t(std::size(kCaps)))
    cairo_set_line_cap(ctx->cr, kCaps[cap]);
}

void QZ_ContextSetLineJoin(CGContextRef ctx, int32_t join)
{
  static constexpr cairo_line_join_t kJoins[] = {CAIRO_LINE_JOIN_MITER, CAIRO_LINE_JOIN_ROUND,
                                                 CAIRO_LINE_JOIN_BEVEL};
  if (ctx && join >= 0 && join < int32_t(std::size(kJoins)))
    cairo_set_line_join(ctx->cr, kJoins[join]);
}

void QZ_ContextSetMiterLimit(CGContextRef ctx, double limit)
{
  if (ctx && std::isfinite(limit) && limit >= 1)
    cairo_set_miter_limit(ctx->cr, limit);
}

void QZ_ContextSetLineDash(CGContextRef ctx, double phase, const double* lengths, size_t count)
{
  if (!ctx)
    return;
  std::vector<double> dashes;
  double total = 0;
  for (size_t i = 0; lengths && i < count && i < 1024; ++i) {
    // A bad length abandons the call and keeps the previous dash pattern. A null or empty list
    // gets past the loop and makes lines solid.
    if (!std::isfinite(lengths[i]) || lengths[i] < 0)
      return;
    dashes.push_back(lengths[i]);
    total += lengths[i];
  }
  // cairo refuses a pattern of zero length; such a pattern draws solid.
  if (total <= 0)
    dashes.clear();
  cairo_set_dash(ctx->cr, dashes.data(), int(dashes.size()), std::isfinite(phase) ? phase : 0);
}

void QZ_ContextSetAlpha(CGContextRef ctx, double alpha)
{
  // Alpha is held to 0 to 1, and a non-finite value counts as fully opaque.
  if (ctx)
    ctx->state.alpha = std::isfinite(alpha) ? std::clamp(alpha, 0.0, 1.0) : 1.0;
}

void QZ_ContextSetShadowWithColor(CGContextRef ctx, double dx, double dy, double blur,
                                  const QZColor* color)
{
  if (!ctx)
    return;
  Shadow& s = ctx->state.shadow;
  // Large or non-finite values are stored as they come; ShadowVisible turns down the non-finite
  // ones and PaintShadow limits the rest.
  s.dx = dx, s.dy = dy, s.blur = std::max(blur, 0.0);
  s.color = color ? ClampedColor(color->red, color->green, color->blue, color->alpha)
                  : QZColor{0, 0, 0, 0};
}

void QZ_ContextSetShadow(CGContextRef ctx, double dx, double dy, double blur)
{
  const QZColor kDefaultShadow{0, 0, 0, 1.0 / 3};
  QZ_ContextSetShadowWithColor(ctx, dx, dy, blur, &kDefaultShadow);
}

void QZ_ContextClipToMask(CGContextRef ctx, QZRect r, CGImageRef image)
{
  if (!ctx || !image)
    return;
  cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, ctx->width, ctx->height);
  // A new surface starts at zero coverage, so an empty rectangle or an unreadable image leaves a
  // mask that blocks all drawing.
  cairo_surface_t* source = NormalizeRect(r) ? CoverageOfImage(*image) : nullptr;
  if (source) {
    cairo_t* m = cairo_create(mask);
    cairo_matrix_t ctm;
    cairo_get_matrix(ctx->cr, &ctm);
    // The mask has the context's device size and uses the same transform, so its pixels line up
    // one to one with the device's when ComposeSource applies it.
    cairo_set_matrix(m, &ctm);
    PlaceImage(m, r, image->width, image->height);
    cairo_rectangle(m, 0, 0, image->width, image->height);
    cairo_clip(m);
    cairo_set_source_surface(m, source, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(m), FilterOf(ctx->state.interpolation));
    cairo_pattern_set_extend(cairo_get_source(m), CAIRO_EXTEND_PAD);
    cairo_paint(m);
    cairo_destroy(m);
    cairo_surface_destroy(source);
  }
  // Within a clip already set, only what both let through is drawn.
  if (ctx->state.clipMask && cairo_surface_status(mask) == CAIRO_STATUS_SUCCESS) {
    cairo_t* m = cairo_create(mask);
    // Multiplies the new coverage by the old: 128 under 128 leaves about 64, and zero in either
    // blocks the pixel.
    cairo_set_operator(m, CAIRO_OPERATOR_DEST_IN);
    cairo_set_source_surface(m, ctx->state.clipMask.get(), 0, 0);
    cairo_paint(m);
    cairo_destroy(m);
  }
  cairo_surface_flush(mask);
  // Replaces the mask in the current state alone. Saved states keep their own reference, so a
  // restore brings the earlier clip back.
  ctx->state.clipMask = Adopt(mask);
}

void QZ_ContextRotateCTM(CGContextRef ctx, double radians)
{
  if (ctx && std::isfinite(radians))
    cairo_rotate(ctx->cr, radians);
}

// --- The current path

void QZ_ContextBeginPath(CGContextRef ctx)
{
  if (ctx)
    cairo_new_path(ctx->cr);
}

void QZ_ContextMoveToPoint(CGContextRef ctx, double x, double y)
{
  if (ctx && Finite({x, y}))
    cairo_move_to(ctx->cr, x, y);
}

void QZ_ContextAddLineToPoint(CGContextRef ctx, double x, double y)
{
  if (ctx && Finite({x, y}))
    cairo_line_to(ctx->cr, x, y);
}

void QZ_ContextAddCurveToPoint(CGContextRef ctx, double cx1, double cy1, double cx2, double cy2,
                               double x, double y)
{
  if (ctx && Finite({cx1, cy1, cx2, cy2, x, y}))
    cairo_curve_to(ctx->cr, cx1, cy1, cx2, cy2, x, y);
}

void QZ_ContextAddArc(CGContextRef ctx, double x, double y, double radius, double start, double end,
                      bool clockwise)
{
  if (ctx)
    ArcOn(ctx->cr, x, y, radius, start, end, clockwise);
}

void QZ_ContextClosePath(CGContextRef ctx)
{
  if (ctx)
    cairo_close_path(ctx->cr);
}

void QZ_ContextAddRect(CGContextRef ctx, QZRect r)
{
  if (ctx && Finite({r.x, r.y, r.width, r.height}))
    cairo_rectangle(ctx->cr, r.x, r.y, r.width, r.height);
}

void QZ_ContextAddEllipseInRect(CGContextRef ctx, QZRect r)
{
  // A zero side would give the scale below a zero factor, which cairo treats as an error.
  if (!ctx || !Finite({r.x, r.y, r.width, r.height}) || r.width == 0 || r.height == 0)
    return;
  cairo_t* cr = ctx->cr;
  cairo_save(cr);
  // The unit circle is moved and stretched onto the rectangle: 40 by 20 at the origin gives centre
  // (20, 10) and radii 20 and 10. Points are transformed as they are added, so the restore below
  // does not alter them.
  cairo_translate(cr, r.x + r.width / 2, r.y + r.height / 2);
  cairo_scale(cr, r.width / 2, r.height / 2);
  // Without a new subpath, cairo would draw a line from the current point to the start of the
  // circle.
  cairo_new_sub_path(cr);
  cairo_arc(cr, 0, 0, 1, 0, 2 * std::numbers::pi);
  cairo_close_path(cr);
  cairo_restore(cr);
}

bool QZ_ContextIsPathEmpty(CGContextRef ctx)
{
  if (!ctx)
    return true;
  cairo_path_t* path = cairo_copy_path(ctx->cr);
  const bool empty = path->num_data == 0;
  cairo_path_destroy(path);
  return empty;
}

void QZ_ContextDrawPath(CGContextRef ctx, int32_t mode)
{
  // An unknown mode is ignored and, unlike a valid one, leaves the current path in place.
  if (ctx && mode >= kQZPathFill && mode <= kQZPathEOFillStroke)
    DrawCurrentPath(*ctx, mode);
}

void QZ_ContextFillPath(CGContextRef ctx)
{
  QZ_ContextDrawPath(ctx, kQZPathFill);
}

void QZ_ContextEOFillPath(CGContextRef ctx)
{
  QZ_ContextDrawPath(ctx, kQZPathEOFill);
}

void QZ_ContextStrokePath(CGContextRef ctx)
{
  QZ_ContextDrawPath(ctx, kQZPathStroke);
}

void QZ_ContextFillRect(CGContextRef ctx, QZRect r)
{
  // Discards any path under construction, and the fill then uses up the rectangle's. A non-finite
  // rectangle adds nothing, so nothing is painted.
  QZ_ContextBeginPath(ctx);
  QZ_ContextAddRect(ctx, r);
  QZ_ContextFillPath(ctx);
}

void QZ_ContextStrokeRect(CGContextRef ctx, QZRect r)
{
  QZ_ContextBeginPath(ctx);
  QZ_ContextAddRect(ctx, r);
  QZ_ContextStrokePath(ctx);
}

// --- Path objects

CGMutablePathRef QZ_PathCreateMutable()
{
  return new QZPath;
}

void QZ_PathRelease(CGMutablePathRef path)
{
  delete path;
}

namespace {

void AddElement(CGMutablePathRef path, QZPath::Verb verb, std::initializer_list<double> values)
{
  if (!path || !Finite(values))
    return;
  // Unused places stay 0. The list holds at most six values, the number a curve needs.
  QZPath::Element e{verb, {0, 0, 0, 0, 0, 0}};
  std::copy(values.begin(), values.end(), e.v);
  path->elements.push_back(e);
}

}  // namespace

void QZ_PathMoveToPoint(CGMutablePathRef path, double x, double y)
{
  AddElement(path, QZPath::Verb::Move, {x, y});
}

void QZ_PathAddLineToPoint(CGMutablePathRef path, double x, double y)
{
  AddElement(path, QZPath::Verb::Line, {x, y});
}

void QZ_PathAddCurveToPoint(CGMutablePathRef path, double cx1, double cy1, double cx2, double cy2,
                            double x, double y)
{
  AddElement(path, QZPath::Verb::Curve, {cx1, cy1, cx2, cy2, x, y});
}

void QZ_PathAddArc(CGMutablePathRef path, double x, double y, double radius, double start,
                   double end, bool clockwise)
{
  // The test also turns NaN away, since it compares false.
  if (radius >= 0)
    AddElement(path, clockwise ? QZPath::Verb::ArcNegative : QZPath::Verb::Arc,
               {x, y, radius, start, end});
}

void QZ_PathCloseSubpath(CGMutablePathRef path)
{
  AddElement(path, QZPath::Verb::Close, {});
}

void QZ_PathAddRect(CGMutablePathRef path, QZRect r)
{
  QZ_PathMoveToPoint(path, r.x, r.y);
  QZ_PathAddLineToPoint(path, r.x + r.width, r.y);
  QZ_PathAddLineToPoint(path, r.x + r.width, r.y + r.height);
  QZ_PathAddLineToPoint(path, r.x, r.y + r.height);
  QZ_PathCloseSubpath(path);
}

bool QZ_PathIsEmpty(CGMutablePathRef path)
{
  return !path || path->elements.empty();
}

// Adds to the context's current path without clearing it, under the transform in force now. The
// path object is unchanged and can be replayed elsewhere.
void QZ_ContextAddPath(CGContextRef ctx, CGMutablePathRef path)
{
  if (!ctx || !path)
    return;
  cairo_t* cr = ctx->cr;
  for (const QZPath::Element& e : path->elements) {
    const double* v = e.v;
    switch (e.verb) {
      case QZPath::Verb::Move:
        cairo_move_to(cr, v[0], v[1]);
        break;
      case QZPath::Verb::Line:
        cairo_line_to(cr, v[0], v[1]);
        break;
      case QZPath::Verb::Curve:
        cairo_curve_to(cr, v[0], v[1], v[2], v[3], v[4], v[5]);
        break;
      case QZPath::Verb::Arc:
      case QZPath::Verb::ArcNegative:
        // As with direct arcs, cairo joins the current point to the arc's start with a straight
        // line if there is one.
        ArcOn(cr, v[0], v[1], v[2], v[3], v[4], e.verb == QZPath::Verb::ArcNegative);
        break;
      case QZPath::Verb::Close:
        cairo_close_path(cr);
        break;
    }
  }
}

// --- Drawing with cairo

void QZ_ContextDrawWithCairo(CGContextRef ctx, QZCairoProc draw, void* info)
{
  if (!ctx || !draw)
    return;
  // The fill colour is captured here and set as the source before the procedure runs; the
  // procedure may choose another.
  CairoDrawing d{draw, info, ctx->state.fill};
  Render(*ctx, PaintWithCairo, &d);
}
