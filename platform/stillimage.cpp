/*
 * Turns picture files and byte blocks into pixels, and rows of pixels into PNG, TIFF, JPEG or BMP
 * bytes. decodeOpenFile looks at the first bytes to pick a route: poppler for the first page of a
 * PDF, libtiff for plain TIFF layouts, gdk-pixbuf for the rest, including a TIFF the libtiff route
 * declines. Decoded pixels are packed without row padding as alpha, red, green, blue, with colour
 * not premultiplied; the encoders take 32-bit rows in that same order, or 8-bit grey. A failure
 * comes back as false or null, with its reason in the optional `why`. An opened PdfDocument holds
 * library references that pdfClose gives back.
 */
#include "platform/stillimage.h"

#include <algorithm>
#include <cairo.h>
#include <climits>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <memory>
#include <png.h>
#include <poppler.h>
#include <tiffio.h>
#include <unistd.h>

#include "platform/files.h"
#include "platform/laterlibs.h"
#include "platform/replace.h"

namespace kvimg {

namespace {

// Deleter that lets a unique_ptr own one reference to a GObject; it takes void* so that the same
// type serves loaders and pixbufs.
struct GObjectUnref
{
  void operator()(void* p) const
  {
    if (p != nullptr)
      g_object_unref(p);
  }
};

// Returns false in every case, so that a check can be written as `condition || fail(why, text)` or
// `return fail(why, text)`. A null `why` drops the text.
bool fail(std::string* why, const std::string& text)
{
  if (why != nullptr)
    *why = text;
  return false;
}

// The first bytes of a file, as many as it holds up to `count`.
std::vector<uint8_t> headOf(const kvfs::ReadableFile& file, size_t count)
{
  std::vector<uint8_t> head(count);
  const int64_t n = file.readAt(0, head.data(), count);
  // A failed read (negative) gives an empty vector, just as an empty file does; callers cannot
  // tell the two apart.
  head.resize(n > 0 ? size_t(n) : 0);
  return head;
}

// The length is passed rather than measured because the TIFF marks hold a zero byte, at which
// strlen would stop. A head shorter than the mark does not match.
bool startsWith(const std::vector<uint8_t>& head, const char* magic, size_t length)
{
  return head.size() >= length && std::memcmp(head.data(), magic, length) == 0;
}

bool isPdfHead(const std::vector<uint8_t>& head)
{
  return startsWith(head, "%PDF-", 5);
}

bool isTiffHead(const std::vector<uint8_t>& head)
{
  // The two byte orders of TIFF: "II" for little-endian, "MM" for big-endian, each followed by 42
  // ('*') in that order.
  return startsWith(head, "II*\0", 4) || startsWith(head, "MM\0*", 4);
}

// gdk-pixbuf's BMP reader grows its buffer to the info-header size a file
// gives before it checks that size, so that a file of a few bytes could
// make it ask for gigabytes. No BMP info header is longer than 124 bytes
// (the fifth version): a file that gives more is refused, with the reason,
// before the reader sees it.
constexpr size_t kBmpHeadSize = 18;  // file header, info-header size
constexpr uint32_t kMaxBmpInfoHeader = 124;

bool bmpInfoHeaderFits(const uint8_t* head, size_t size, std::string* why)
{
  // Bytes that are not a BMP, or are too few to hold the size field, pass: there is nothing to
  // judge here, and the reader that follows decides about them.
  if (size < kBmpHeadSize || head[0] != 'B' || head[1] != 'M')
    return true;
  // The field is little-endian at byte 14, put together byte by byte so that the machine's own
  // order does not matter: 28 00 00 00 (hex) gives 40, which passes, while 00 00 00 40 gives
  // 1,073,741,824, which is refused.
  const uint32_t infoHeader = uint32_t(head[14]) | (uint32_t(head[15]) << 8) |
                              (uint32_t(head[16]) << 16) | (uint32_t(head[17]) << 24);
  return infoHeader <= kMaxBmpInfoHeader ||
         fail(why, "BMP info header of " + std::to_string(infoHeader) + " bytes");
}

// Opens the file at `path` for a reader; false, with the file layer's
// reason, for what is not a regular file.
bool openFile(const std::string& path, kvfs::ReadableFile& file, std::string* why)
{
  const OSErr err = kvfs::openToRead(path, file);
  return err == 0 || fail(why, "cannot open the file: " + kvfs::readFailureText(err));
}

bool withinFileLimit(const kvfs::ReadableFile& file, const ReadLimits& limits, std::string* why)
{
  return file.size() <= limits.fileBytes || fail(why, kTooLargeText);
}

// sizeAllowed comes first, so the product is formed only for sides already known to be within the
// limit.
bool withinPixelLimit(int64_t width, int64_t height, const ReadLimits& limits)
{
  return sizeAllowed(width, height) && width * height <= limits.pixels;
}

// Copies an 8-bit RGB or RGBA pixbuf into `out` as alpha, red, green, blue. Nothing in `out`
// changes until the size and layout have been accepted.
bool fromPixbuf(GdkPixbuf* pixbuf, Pixels* out, std::string* why)
{
  const int w = gdk_pixbuf_get_width(pixbuf), h = gdk_pixbuf_get_height(pixbuf);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  if (!sizeAllowed(w, h))
    return fail(why, "picture size out of range");
  if (gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 || (channels != 3 && channels != 4))
    return fail(why, "unsupported pixel layout");
  const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
  // Rows of a pixbuf may be padded, so a source row is found by its stride while the output rows
  // lie back to back. The padding is not read: the last row need not have it.
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  const guint8* src = gdk_pixbuf_read_pixels(pixbuf);
  out->width = w;
  out->height = h;
  out->argb.assign(size_t(w) * h * 4, 0);
  for (int y = 0; y < h; ++y) {
    const guint8* row = src + size_t(y) * stride;
    uint8_t* dst = out->argb.data() + size_t(y) * w * 4;
    for (int x = 0; x < w; ++x) {
      const guint8* p = row + size_t(x) * channels;
      dst[4 * x] = alpha ? p[3] : 255;
      dst[4 * x + 1] = p[0];
      dst[4 * x + 2] = p[1];
      dst[4 * x + 3] = p[2];
    }
  }
  return true;
}

// A page size in points rounded to whole pixels; false when out of range.
bool pagePixels(double w, double h, int32_t* pw, int32_t* ph)
{
  // Tested before lround so that the result fits an int32_t. The bound is the limit plus a half
  // because a half rounds up: anything below it rounds to the limit at most. A page of 612.4 by
  // 0.3 points becomes 612 by 1, since max() lifts a side that rounds to 0.
  if (!std::isfinite(w) || !std::isfinite(h) || !(w > 0) || !(h > 0) || w >= kMaxImageSide + 0.5 ||
      h >= kMaxImageSide + 0.5)
    return false;
  *pw = std::max(1, int32_t(std::lround(w)));
  *ph = std::max(1, int32_t(std::lround(h)));
  // Both sides may be within the limit and their product still too large, so the whole size is
  // checked too.
  return sizeAllowed(*pw, *ph);
}

// --- Encoding helpers

// The pixel at column x of a 32-bit row as red, green, blue and alpha.
void rgbaOf(const uint8_t* row, int32_t x, uint8_t* out)
{
  // Input bytes are alpha, red, green, blue; alpha moves to the end, which lets packRow drop it by
  // copying three bytes instead of four.
  const uint8_t* p = row + size_t(x) * 4;
  out[0] = p[1];
  out[1] = p[2];
  out[2] = p[3];
  out[3] = p[0];
}

int32_t samplesPerPixel(const Rows& rows)
{
  // The alpha flag counts only for 32-bit rows; 8-bit rows are one grey sample whatever it says.
  return rows.bitsPerPixel == 8 ? 1 : (rows.alpha ? 4 : 3);
}

// Row `y` as packed samples (grey; RGB; or RGB plus alpha).
void packRow(const Rows& rows, int32_t y, uint8_t* out)
{
  // The product is taken in 64 bits, as the row number times the row bytes of a large picture can
  // pass 32 bits.
  const uint8_t* row = rows.base + int64_t(y) * rows.rowBytes;
  if (rows.bitsPerPixel == 8) {
    std::memcpy(out, row, size_t(rows.width));
    return;
  }
  const int32_t spp = samplesPerPixel(rows);
  uint8_t rgba[4];
  for (int32_t x = 0; x < rows.width; ++x) {
    rgbaOf(row, x, rgba);
    std::memcpy(out + size_t(x) * spp, rgba, size_t(spp));
  }
}

// Both encoding paths run this before touching a pixel; packRow relies on it for the depth and for
// rows that hold `width` pixels. The size is checked before the row length, so width is positive
// there and a zero or negative rowBytes is refused as too short.
bool checkRows(const Rows& rows, std::string* why)
{
  if (rows.base == nullptr || (rows.bitsPerPixel != 8 && rows.bitsPerPixel != 32))
    return fail(why, "no pixels or an unsupported depth");
  if (!sizeAllowed(rows.width, rows.height))
    return fail(why, "picture size out of range");
  if (int64_t(rows.rowBytes) < int64_t(rows.width) * (rows.bitsPerPixel / 8))
    return fail(why, "row bytes shorter than a row");
  return true;
}

struct PngSink
{
  std::vector<uint8_t>* out;
};

// Appends what libpng hands over to the vector that encodePng set as the I/O pointer.
void pngWrite(png_structp png, png_bytep data, png_size_t length)
{
  auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
  sink->out->insert(sink->out->end(), data, data + length);
}

void pngFlush(png_structp) {}

// libpng requires that its error handler not return. The jump lands at the setjmp in encodePng,
// which frees the structures; libpng's own message is dropped.
void pngError(png_structp png, png_const_charp)
{
  png_longjmp(png, 1);
}

// Given to libpng so that warnings are swallowed rather than printed to stderr by its default
// handler.
void pngWarning(png_structp, png_const_charp) {}

// Everything that may jump back to the caller's setjmp; holds no object
// with a destructor.
void pngWriteAll(png_structp png, png_infop info, const Rows& rows, uint8_t* row)
{
  // Must agree with samplesPerPixel: png_write_row reads as many bytes from `row` as this colour
  // type implies, and packRow writes as many as samplesPerPixel says.
  const int colorType = rows.bitsPerPixel == 8 ? PNG_COLOR_TYPE_GRAY
                        : rows.alpha           ? PNG_COLOR_TYPE_RGB_ALPHA
                                               : PNG_COLOR_TYPE_RGB;
  png_set_IHDR(png, info, png_uint_32(rows.width), png_uint_32(rows.height), 8, colorType,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int32_t y = 0; y < rows.height; ++y) {
    packRow(rows, y, row);
    png_write_row(png, row);
  }
  png_write_end(png, info);
}

// libtiff writes through these procedures into a growing block.
struct TiffMemory
{
  std::vector<uint8_t>* out;
  // The write position, apart from the block's size because libtiff seeks back to fill in offsets
  // in what it has already written.
  uint64_t pos = 0;
};

// The block is opened for writing, so there is nothing to read back; 0 says that no bytes came.
tmsize_t tiffRead(thandle_t, void*, tmsize_t)
{
  return 0;
}

tmsize_t tiffWrite(thandle_t h, void* data, tmsize_t size)
{
  auto* m = static_cast<TiffMemory*>(h);
  // -1 is a write error to libtiff, which makes the encoding fail instead of letting the block
  // grow past twice the largest picture.
  if (size < 0 || m->pos + uint64_t(size) > uint64_t(kMaxImageBytes) * 2)
    return -1;
  const uint64_t end = m->pos + uint64_t(size);
  // Grows only when the write passes the end. With 100 bytes held, writing 4 at position 4 ends at
  // 8 and keeps the size at 100; writing 4 at position 110 grows it to 114, with the gap filled
  // with zeros.
  if (end > m->out->size())
    m->out->resize(size_t(end));
  std::memcpy(m->out->data() + m->pos, data, size_t(size));
  m->pos = end;
  return size;
}

toff_t tiffSeek(thandle_t h, toff_t off, int whence)
{
  auto* m = static_cast<TiffMemory*>(h);
  uint64_t base = whence == SEEK_CUR ? m->pos : (whence == SEEK_END ? m->out->size() : 0);
  // Only the position moves; a seek past the end grows nothing until a write follows. The offset
  // is unsigned, so a negative one arrives wrapped and the addition wraps it back.
  m->pos = base + off;
  return m->pos;
}

// Nothing to release: the TiffMemory and its vector belong to encodeTiff.
int tiffClose(thandle_t)
{
  return 0;
}

toff_t tiffSize(thandle_t h)
{
  return static_cast<TiffMemory*>(h)->out->size();
}

// 0 tells libtiff that the block cannot be mapped, so it keeps to the other procedures.
int tiffMap(thandle_t, void**, toff_t*)
{
  return 0;
}

void tiffUnmap(thandle_t, void*, toff_t) {}

// Sets the tags, then writes the rows in order from the top. False when a row or the directory
// cannot be written; encodeTiff closes the handle either way.
bool tiffWriteAll(TIFF* tif, const Rows& rows)
{
  const int32_t spp = samplesPerPixel(rows);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(rows.width));
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(rows.height));
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, spp);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, spp == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
  TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
  TIFFSetField(tif, TIFFTAG_XRESOLUTION, 72.0);
  TIFFSetField(tif, TIFFTAG_YRESOLUTION, 72.0);
  TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  if (spp == 4) {
    // The alpha in the rows is straight, not multiplied into the colour, and the tag has to say
    // so, or a reader would undo a multiplication that was not done.
    const uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
  }
  // libtiff works out the default strip from the bytes of a scanline, so the width, depth and
  // sample count must be set before this.
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
  std::vector<uint8_t> row(size_t(rows.width) * spp);
  for (int32_t y = 0; y < rows.height; ++y) {
    packRow(rows, y, row.data());
    if (TIFFWriteScanline(tif, row.data(), uint32_t(y), 0) < 0)
      return false;
  }
  // Written here rather than left to TIFFClose, which returns nothing and so could not report a
  // failure.
  return TIFFWriteDirectory(tif) != 0;
}

// Reads the simple TIFF layouts (8-bit samples, strips, rows from the top:
// grey, grey plus alpha, RGB, RGB plus alpha) scanline by scanline, so that
// unassociated alpha comes back exactly; gdk-pixbuf's TIFF loader hands back
// premultiplied colour. False (nothing decided) for any other layout.
bool decodeSimpleTiff(const kvfs::ReadableFile& file, const ReadLimits& limits, Pixels* out)
{
  // libtiff closes its own copy of the descriptor.
  const int fd = ::dup(file.fd());
  // The copied descriptor shares its file offset with the original, so libtiff's seeks move both.
  TIFF* tif = fd >= 0 ? TIFFFdOpen(fd, "picture", "r") : nullptr;
  if (tif == nullptr) {
    // TIFFFdOpen takes the descriptor over only when it succeeds; after a failure the copy is
    // still this function's to close.
    if (fd >= 0)
      ::close(fd);
    return false;
  }
  uint32_t w = 0, h = 0;
  uint16_t bits = 0, spp = 0, photometric = 0, planar = PLANARCONFIG_CONTIG;
  uint16_t orientation = ORIENTATION_TOPLEFT, extraCount = 0;
  uint16_t* extra = nullptr;
  // TIFFGetField leaves its variable alone when the tag is missing. A missing width or height
  // therefore stays 0 and fails the size check, and a missing photometric stays 0, which is "white
  // is zero", a layout not taken here. The defaulted calls fill in the standard's defaults
  // instead.
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
  TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
  TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extra);
  const uint16_t colours = photometric == PHOTOMETRIC_RGB ? 3 : 1;
  // The row loop below reads w * spp bytes from a buffer of one scanline, hence the last
  // condition: 100 pixels of RGB plus alpha need a scanline of at least 400 bytes.
  const bool simple = !TIFFIsTiled(tif) && bits == 8 && planar == PLANARCONFIG_CONTIG &&
                      orientation == ORIENTATION_TOPLEFT &&
                      (photometric == PHOTOMETRIC_RGB || photometric == PHOTOMETRIC_MINISBLACK) &&
                      (spp == colours || spp == colours + 1) && withinPixelLimit(w, h, limits) &&
                      TIFFScanlineSize(tif) >= tmsize_t(w) * spp;
  // An extra sample of another kind is skipped and the picture is taken as opaque. The count is
  // tested before extra[0], since the pointer is null when there are no extra samples.
  const bool hasAlpha = spp == colours + 1 && extraCount == 1 &&
                        (extra[0] == EXTRASAMPLE_UNASSALPHA || extra[0] == EXTRASAMPLE_ASSOCALPHA);
  const bool associated = hasAlpha && extra[0] == EXTRASAMPLE_ASSOCALPHA;
  bool ok = simple;
  if (ok) {
    std::vector<uint8_t> row(size_t(TIFFScanlineSize(tif)));
    out->width = int32_t(w);
    out->height = int32_t(h);
    // Filling with 255 makes the picture opaque; the alpha byte is overwritten only where hasAlpha
    // holds.
    out->argb.assign(size_t(w) * h * 4, 255);
    for (uint32_t y = 0; y < h && ok; ++y) {
      // A failed row ends both loops. `out` may then be partly filled, which does no harm to the
      // gdk-pixbuf attempt that follows: fromPixbuf sets the size and the bytes anew.
      ok = TIFFReadScanline(tif, row.data(), y, 0) >= 0;
      uint8_t* d = out->argb.data() + size_t(y) * w * 4;
      for (uint32_t x = 0; x < w && ok; ++x, d += 4) {
        const uint8_t* p = row.data() + size_t(x) * spp;
        // Grey goes into red, green and blue alike.
        for (int c = 0; c < 3; ++c)
          d[1 + c] = p[colours == 3 ? c : 0];
        if (!hasAlpha)
          continue;
        d[0] = p[colours];
        // Divides the alpha back out, rounding to nearest: a colour of 64 under alpha 128 gives
        // (64 * 255 + 64) / 128 = 128. The minimum catches files whose colour exceeds their alpha;
        // alpha 0 is left out because it cannot be divided by.
        if (associated && d[0] != 0)
          for (int c = 1; c < 4; ++c)
            d[c] = uint8_t(std::min(255, (d[c] * 255 + d[0] / 2) / d[0]));
      }
    }
  }
  TIFFClose(tif);
  return ok;
}

}  // namespace

// The one size rule shared by decoding, encoding and PDF pages: sides from 1 to kMaxImageSide, and
// four bytes a pixel within kMaxImageBytes. The sides are tested first, so the product is formed
// only for sides in range.
bool sizeAllowed(int64_t width, int64_t height)
{
  return width >= 1 && height >= 1 && width <= kMaxImageSide && height <= kMaxImageSide &&
         width * height * 4 <= kMaxImageBytes;
}

namespace {

// Feeds the file to gdk-pixbuf's loader piece by piece, so that it is never
// held whole; a header announcing more pixels than allowed ends the read
// before they are allocated.
struct PixbufFeed
{
  const ReadLimits* limits;
  // Set by onSizePrepared while a write or the close is running; the write callbacks and
  // decodeWithLoader read it afterwards.
  bool tooLarge = false;
};

// Called by the loader once it knows the size from the header, and the one moment at which
// gdk_pixbuf_loader_set_size still has effect. Asking for 1 by 1 keeps the loader from allocating
// the announced size; the flag makes the caller throw the result away.
void onSizePrepared(GdkPixbufLoader* loader, gint width, gint height, gpointer data)
{
  auto* feed = static_cast<PixbufFeed*>(data);
  if (!withinPixelLimit(width, height, *feed->limits)) {
    feed->tooLarge = true;
    gdk_pixbuf_loader_set_size(loader, 1, 1);
  }
}

// Decodes what `write` hands to the loader (it returns false on a failed
// write or once the picture is known too large, which `tooLargeText` then
// says).
template <typename Write>
bool decodeWithLoader(const ReadLimits& limits, const char* tooLargeText, Pixels* out,
                      std::string* why, Write write)
{
  std::unique_ptr<GdkPixbufLoader, GObjectUnref> loader(gdk_pixbuf_loader_new());
  PixbufFeed feed{&limits};
  g_signal_connect(loader.get(), "size-prepared", G_CALLBACK(onSizePrepared), &feed);
  GError* error = nullptr;
  const bool written = write(loader.get(), feed, &error);
  // Closed even after a failed write, because gdk-pixbuf wants a loader closed before its last
  // reference goes. The error is passed only when the write succeeded: a GError that is already
  // set must not be set again.
  const bool closed = gdk_pixbuf_loader_close(loader.get(), written ? &error : nullptr) != FALSE;
  // Comes before the general failure: a feed that stops for size returns false without a GError
  // and would otherwise be reported as "not a picture file".
  if (feed.tooLarge) {
    g_clear_error(&error);
    return fail(why, tooLargeText);
  }
  if (!written || !closed) {
    // The text is copied before g_clear_error frees the message it came from. The error is null
    // when the file itself could not be read, hence the fallback.
    const std::string text = error != nullptr ? error->message : "not a picture file";
    g_clear_error(&error);
    return fail(why, text);
  }
  // This pointer is borrowed from the loader, so it is not released here and is good only while
  // the loader lives.
  GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get());
  if (pixbuf == nullptr)
    return fail(why, "not a picture file");
  // Gives a new reference, turned or mirrored as the file's orientation tag asks, so width and
  // height may swap. If it gives null, the picture is used as stored.
  std::unique_ptr<GdkPixbuf, GObjectUnref> oriented(gdk_pixbuf_apply_embedded_orientation(pixbuf));
  return fromPixbuf(oriented ? oriented.get() : pixbuf, out, why);
}

bool decodeLibraryFile(const kvfs::ReadableFile& file, const ReadLimits& limits, Pixels* out,
                       std::string* why)
{
  // Pieces of at most 1 MB, none larger than the file (reads stop at its
  // size): the small pictures that are most of what is decoded cost no
  // zero-filled megabyte each.
  const size_t piece = size_t(std::clamp<int64_t>(file.size(), 1, int64_t(1) << 20));
  return decodeWithLoader(limits, kTooLargeText, out, why,
                          [&](GdkPixbufLoader* loader, const PixbufFeed& feed, GError** error) {
                            std::vector<uint8_t> chunk(piece);
                            // The flag can turn true inside gdk_pixbuf_loader_write; the loop then
                            // ends and the false below it becomes the "too large" failure in
                            // decodeWithLoader.
                            for (int64_t at = 0; !feed.tooLarge;) {
                              const int64_t n = file.readAt(at, chunk.data(), chunk.size());
                              if (n < 0)
                                return false;
                              // The end of the file. It counts as success only when something was
                              // fed, so a file without bytes is a failure.
                              if (n == 0)
                                return at > 0;
                              if (!gdk_pixbuf_loader_write(loader, chunk.data(), size_t(n), error))
                                return false;
                              at += n;
                            }
                            return false;
                          });
}

// Renders the first page at one pixel per point on white. The pixel limit is checked between
// measuring and rendering, before a surface is allocated.
bool decodePdfFile(const kvfs::ReadableFile& file, const ReadLimits& limits, Pixels* out,
                   std::string* why)
{
  std::unique_ptr<PdfDocument, void (*)(PdfDocument*)> doc(pdfOpenOpenFile(file, why, limits),
                                                           pdfClose);
  int32_t pw = 0, ph = 0;
  // pdfOpenOpenFile has already put the reason in *why.
  if (!doc)
    return false;
  if (!pdfPagePixels(doc.get(), &pw, &ph))
    return fail(why, "PDF page size out of range");
  if (!withinPixelLimit(pw, ph, limits))
    return fail(why, kTooLargeText);
  return pdfRenderPage(doc.get(), pw, ph, true, out, why);
}

}  // namespace

bool decodeFile(const std::string& path, Pixels* out, std::string* why, const ReadLimits& limits)
{
  kvfs::ReadableFile file;
  return openFile(path, file, why) && decodeOpenFile(file, out, why, limits);
}

bool decodeOpenFile(const kvfs::ReadableFile& file, Pixels* out, std::string* why,
                    const ReadLimits& limits)
{
  if (out == nullptr || !file.isOpen())
    return fail(why, "no file");
  if (!withinFileLimit(file, limits, why))
    return false;
  // 18 bytes serve all three checks below: 5 for PDF, 4 for TIFF, 18 for the BMP size field.
  const std::vector<uint8_t> head = headOf(file, kBmpHeadSize);
  if (head.empty())
    return fail(why, "the file is empty");
  if (isPdfHead(head))
    return decodePdfFile(file, limits, out, why);
  // False here means only that the simple reader did not manage the file, so it goes on to
  // gdk-pixbuf, whose verdict and reason count.
  if (isTiffHead(head) && decodeSimpleTiff(file, limits, out))
    return true;
  return bmpInfoHeaderFits(head.data(), head.size(), why) &&
         decodeLibraryFile(file, limits, out, why);
}

// Takes the gdk-pixbuf route alone: neither the PDF nor the simple TIFF reader is tried on bytes
// in memory.
bool decodeBytes(const uint8_t* data, size_t size, Pixels* out, std::string* why)
{
  if (out == nullptr || data == nullptr || size == 0)
    return fail(why, "no picture bytes");
  if (!bmpInfoHeaderFits(data, size, why))
    return false;
  // The pixel limit is the same bound sizeAllowed sets at four bytes a pixel, so it adds no
  // stricter one; the file limit plays no part, as no file is read.
  const ReadLimits limits{INT64_MAX, kMaxImageBytes / 4};
  return decodeWithLoader(limits, "picture size out of range", out, why,
                          [&](GdkPixbufLoader* loader, const PixbufFeed&, GError** error) {
                            return gdk_pixbuf_loader_write(loader, data, size, error) != FALSE;
                          });
}

bool encodePng(const Rows& rows, std::vector<uint8_t>* out, std::string* why)
{
  if (out == nullptr || !checkRows(rows, why))
    return false;
  out->clear();
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return fail(why, "no PNG encoder");
  }
  // The row buffer and the sink are made before setjmp and not replaced after it, so a jump back
  // skips no destructor and leaves their values defined.
  std::vector<uint8_t> row(size_t(rows.width) * samplesPerPixel(rows));
  PngSink sink{out};
  png_set_write_fn(png, &sink, pngWrite, pngFlush);
  // 0 on the direct call; non-zero when pngError jumps back from anywhere in pngWriteAll. The
  // setjmp must stay in this function, whose frame is still live during the writing.
  if (setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_write_struct(&png, &info);
    out->clear();
    return fail(why, "PNG encoding failed");
  }
  pngWriteAll(png, info, rows, row.data());
  png_destroy_write_struct(&png, &info);
  return true;
}

bool encodeTiff(const Rows& rows, std::vector<uint8_t>* out, std::string* why)
{
  if (out == nullptr || !checkRows(rows, why))
    return false;
  out->clear();
  TiffMemory memory{out};
  TIFF* tif = TIFFClientOpen("memory", "w", &memory, tiffRead, tiffWrite, tiffSeek, tiffClose,
                             tiffSize, tiffMap, tiffUnmap);
  if (tif == nullptr)
    return fail(why, "no TIFF encoder");
  const bool ok = tiffWriteAll(tif, rows);
  // Closing may still write through tiffWrite, so it comes before the block is judged and while
  // `memory` is in scope.
  TIFFClose(tif);
  if (!ok || out->empty()) {
    out->clear();
    return fail(why, "TIFF encoding failed");
  }
  return true;
}

bool replaceFile(const std::string& path, const uint8_t* data, size_t size, std::string* why,
                 const kvfs::TypeCodes& codes)
{
  // Null data is accepted with a size of 0, which asks for an empty file.
  if (path.empty() || (data == nullptr && size > 0))
    return fail(why, "no file name or no data");
  const OSErr err =
      kvfs::replaceFileContents(FileRef::fromPath(path), data, size, {.codes = codes});
  return err == 0 || fail(why, "cannot replace the file: " + kvfs::replaceFailureText(err));
}

namespace {

// Encodes the rows as RGB through gdk-pixbuf's saver of `kind` ("jpeg",
// "bmp"); the options are key-value pairs ending in null.
bool encodeWithPixbuf(const Rows& rows, const char* kind, char** keys, char** values,
                      std::vector<uint8_t>* out, std::string* why)
{
  if (out == nullptr || !checkRows(rows, why))
    return false;
  out->clear();
  std::unique_ptr<GdkPixbuf, GObjectUnref> pixbuf(
      gdk_pixbuf_new(GDK_COLORSPACE_RGB, false, 8, rows.width, rows.height));
  if (!pixbuf)
    return fail(why, "no memory for the picture");
  const int stride = gdk_pixbuf_get_rowstride(pixbuf.get());
  guint8* dst = gdk_pixbuf_get_pixels(pixbuf.get());
  // The same rows with the alpha flag off: packRow then gives three bytes for a 32-bit pixel or
  // one for grey. Alpha is dropped, not blended with a background, so a transparent pixel shows
  // its stored colour.
  const Rows opaque{rows.base, rows.rowBytes, rows.width, rows.height, rows.bitsPerPixel, false};
  std::vector<uint8_t> packed(size_t(rows.width) * samplesPerPixel(opaque));
  for (int32_t y = 0; y < rows.height; ++y) {
    packRow(opaque, y, packed.data());
    guint8* d = dst + size_t(y) * stride;
    if (rows.bitsPerPixel == 32) {
      // Copies width * 3 bytes, not the stride: the last pixbuf row may end without padding.
      std::memcpy(d, packed.data(), packed.size());
      continue;
    }
    // The pixbuf has no grey layout, so one grey byte is repeated as red, green and blue: 90
    // becomes 90, 90, 90.
    for (int32_t x = 0; x < rows.width; ++x)
      std::memset(d + size_t(x) * 3, packed[size_t(x)], 3);
  }
  gchar* buffer = nullptr;
  gsize length = 0;
  GError* error = nullptr;
  const bool saved = gdk_pixbuf_save_to_bufferv(pixbuf.get(), &buffer, &length, kind, keys, values,
                                                &error) != FALSE;
  if (!saved) {
    const std::string text = error != nullptr ? error->message : "encoding failed";
    g_clear_error(&error);
    return fail(why, text);
  }
  out->assign(reinterpret_cast<const uint8_t*>(buffer),
              reinterpret_cast<const uint8_t*>(buffer) + length);
  // The buffer was allocated by GLib, so it goes back through g_free once its bytes are copied.
  // After a failed save there is none to free.
  g_free(buffer);
  return true;
}

}  // namespace

bool encodeJpeg(const Rows& rows, std::vector<uint8_t>* out, std::string* why)
{
  // Writable arrays, because the saver takes char** and a string literal is const. The two lists
  // run in parallel, each ending in null.
  char quality[] = "quality", best[] = "100";
  char* keys[] = {quality, nullptr};
  char* values[] = {best, nullptr};
  return encodeWithPixbuf(rows, "jpeg", keys, values, out, why);
}

bool encodeBmp(const Rows& rows, std::vector<uint8_t>* out, std::string* why)
{
  // One list holding just the null serves as both keys and values.
  char* none[] = {nullptr};
  return encodeWithPixbuf(rows, "bmp", none, none, out, why);
}

bool encode(Format format, const Rows& rows, std::vector<uint8_t>* out, std::string* why)
{
  switch (format) {
    case Format::Png:
      return encodePng(rows, out, why);
    case Format::Tiff:
      return encodeTiff(rows, out, why);
    case Format::Jpeg:
      return encodeJpeg(rows, out, why);
    case Format::Bmp:
      return encodeBmp(rows, out, why);
  }
  // Reached only by a value that matches none of the cases above.
  return fail(why, "unknown format");
}

// Encodes completely in memory before the file is touched, so a failed encoding leaves the old
// file as it was. Alpha is kept only for PNG and TIFF, as the other two go through the opaque RGB
// path. The reason for a failure is not passed on.
bool encodeFile(const std::string& path, Format format, const uint8_t* argb, int32_t rowBytes,
                int32_t width, int32_t height, bool keepAlpha)
{
  const Rows rows{argb,   rowBytes, width,
                  height, 32,       keepAlpha && (format == Format::Png || format == Format::Tiff)};
  std::vector<uint8_t> bytes;
  return encode(format, rows, &bytes) && replaceFile(path, bytes.data(), bytes.size());
}

// --- PDF documents

namespace {

// poppler, loaded at the first PDF rather than when the program starts (it
// brings a dozen libraries of its own): every function of it called here.
// clang-format off
#define KV_POPPLER_FUNCTIONS(X)                                                                   \
  X(poppler_document_get_n_pages) X(poppler_document_get_page) X(poppler_document_new_from_bytes) \
  X(poppler_document_new_from_fd) X(poppler_page_get_size) X(poppler_page_render)
// clang-format on

struct Poppler
{
  KV_POPPLER_FUNCTIONS(KV_LIBRARY_POINTER)
  std::string failure;  // empty once loaded
};

Poppler loadPoppler()
{
  static constexpr const char* kSonames[] = {KV_POPPLER_SONAME};
  static constexpr const char* kNames[] = {KV_POPPLER_FUNCTIONS(KV_LIBRARY_NAME)};
  const kvsys::LibraryFunctions found =
      kvsys::loadLibraryFunctions(kSonames, kNames, "the PDF library");
  Poppler table;
  table.failure = found.failure;
  if (found.failure.empty()) {
    // The addresses are taken one after another in the order of kNames. Members, names and this
    // walk all come from the same macro list, which keeps a function and its address together.
    auto next = found.addresses.begin();
    KV_POPPLER_FUNCTIONS(KV_LIBRARY_TAKE)
  }
  return table;
}

// The loaded library (once, whichever thread asks first); null, with the
// reason in *why when given, when it cannot be loaded.
const Poppler* poppler(std::string* why)
{
  // A static local is initialised once even when threads race. A failure is kept as well: a
  // library that could not be loaded is not tried again in this process.
  static const Poppler loaded = loadPoppler();
  // The comma stores the reason through fail, then makes the returned value null.
  if (!loaded.failure.empty())
    return fail(why, loaded.failure), nullptr;
  return &loaded;
}

}  // namespace

bool loadPdfLibrary(std::string* why)
{
  return poppler(why) != nullptr;
}

// Owns one reference each to the document and the page. It has no destructor that releases them,
// so once `document` is set it must go through pdfClose, not a plain delete.
struct PdfDocument
{
  std::vector<uint8_t> bytes;  // poppler reads these for the document's life (none: from a file)
  PopplerDocument* document = nullptr;
  PopplerPage* page = nullptr;  // the first page
  const Poppler* library = nullptr;
};

namespace {

// The document poppler opened (null, with its error, when it did not), once
// it is known to have a first page.
PdfDocument* withFirstPage(std::unique_ptr<PdfDocument> doc, GError* error, std::string* why)
{
  // No GObject is held yet, so letting `doc` delete the struct is enough. The error belongs to
  // this function and is freed after its text is copied.
  if (doc->document == nullptr) {
    fail(why, error != nullptr ? error->message : "unreadable PDF");
    g_clear_error(&error);
    return nullptr;
  }
  // The page is asked for only when there is at least one; its reference is stored at once so that
  // pdfClose can release it.
  if (doc->library->poppler_document_get_n_pages(doc->document) < 1 ||
      (doc->page = doc->library->poppler_document_get_page(doc->document, 0)) == nullptr) {
    fail(why, "PDF without pages");
    // Released to pdfClose because the document is open by now, and the unique_ptr's own delete
    // would leave its reference behind.
    pdfClose(doc.release());
    return nullptr;
  }
  return doc.release();
}

}  // namespace

PdfDocument* pdfOpen(std::vector<uint8_t> bytes, std::string* why)
{
  // Five bytes is the length of "%PDF-"; the content itself is left for poppler to judge.
  if (bytes.size() < 5 || bytes.size() > size_t(INT_MAX)) {
    fail(why, "not a PDF");
    return nullptr;
  }
  auto doc = std::make_unique<PdfDocument>();
  if ((doc->library = poppler(why)) == nullptr)
    return nullptr;
  doc->bytes = std::move(bytes);
  GError* error = nullptr;
  // Wraps the bytes without copying, so they are moved into the struct first and must stay there
  // unchanged until the document is released. Dropping `view` below ends only this function's
  // reference.
  GBytes* view = g_bytes_new_static(doc->bytes.data(), doc->bytes.size());
  doc->document = doc->library->poppler_document_new_from_bytes(view, nullptr, &error);
  g_bytes_unref(view);
  return withFirstPage(std::move(doc), error, why);
}

PdfDocument* pdfOpenFile(const std::string& path, std::string* why, const ReadLimits& limits)
{
  kvfs::ReadableFile file;
  // The local file closes on return; the document reads on through its own copy of the descriptor.
  return openFile(path, file, why) ? pdfOpenOpenFile(file, why, limits) : nullptr;
}

PdfDocument* pdfOpenOpenFile(const kvfs::ReadableFile& file, std::string* why,
                             const ReadLimits& limits)
{
  if (!file.isOpen() || !withinFileLimit(file, limits, why))
    return nullptr;
  // The head is checked before poppler is asked for, so a file of another kind does not cause the
  // library to be loaded.
  if (!isPdfHead(headOf(file, 5))) {
    fail(why, "not a PDF");
    return nullptr;
  }
  auto doc = std::make_unique<PdfDocument>();
  if ((doc->library = poppler(why)) == nullptr)
    return nullptr;
  // poppler reads the pages from its own copy of the descriptor as it needs
  // them, and closes it with the document.
  const int fd = ::dup(file.fd());
  if (fd < 0) {
    fail(why, "cannot open the file: too many files are open");
    return nullptr;
  }
  GError* error = nullptr;
  doc->document = doc->library->poppler_document_new_from_fd(fd, nullptr, &error);
  return withFirstPage(std::move(doc), error, why);
}

// Releases the page, then the document, and deletes the struct last, because `bytes` must outlive
// the document that reads them. Null is accepted.
void pdfClose(PdfDocument* doc)
{
  if (doc == nullptr)
    return;
  if (doc->page != nullptr)
    g_object_unref(doc->page);
  if (doc->document != nullptr)
    g_object_unref(doc->document);
  delete doc;
}

// The first page's size in points. Written as !(w > 0) beside the finite tests so that zero,
// negative and NaN sizes are refused; *width and *height are set only on success.
bool pdfPageSize(const PdfDocument* doc, double* width, double* height)
{
  if (doc == nullptr || doc->page == nullptr)
    return false;
  double w = 0, h = 0;
  doc->library->poppler_page_get_size(doc->page, &w, &h);
  if (!std::isfinite(w) || !std::isfinite(h) || !(w > 0) || !(h > 0) || w > kMaxImageSide ||
      h > kMaxImageSide)
    return false;
  *width = w;
  *height = h;
  return true;
}

bool pdfPagePixels(const PdfDocument* doc, int32_t* width, int32_t* height)
{
  double w = 0, h = 0;
  return pdfPageSize(doc, &w, &h) && pagePixels(w, h, width, height);
}

// Draws at one unit per point under whatever transform the context has, and paints no background.
// The pointer must be a cairo_t.
bool pdfDrawPage(const PdfDocument* doc, void* cairo)
{
  double w = 0, h = 0;
  if (cairo == nullptr || !pdfPageSize(doc, &w, &h))
    return false;
  doc->library->poppler_page_render(doc->page, static_cast<cairo_t*>(cairo));
  return true;
}

bool pdfRenderPage(const PdfDocument* doc, int32_t width, int32_t height, bool onWhite, Pixels* out,
                   std::string* why)
{
  double pw = 0, ph = 0;
  if (out == nullptr || !pdfPageSize(doc, &pw, &ph))
    return fail(why, "no page");
  if (!sizeAllowed(width, height))
    return fail(why, "picture size out of range");
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  // cairo reports failure through the surface's status rather than a null pointer, and even a
  // failed surface is destroyed.
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return fail(why, "no memory for the page");
  }
  cairo_t* cr = cairo_create(surface);
  // Without this the surface stays transparent where the page draws nothing, and that alpha
  // reaches `out`.
  if (onWhite) {
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
  }
  // Each axis is scaled on its own to fill the asked size: a 612 by 792 point page drawn at 306 by
  // 792 pixels is scaled 0.5 across and 1 down, and so is distorted.
  cairo_scale(cr, width / pw, height / ph);
  doc->library->poppler_page_render(doc->page, cr);
  cairo_destroy(cr);
  // Makes cairo finish pending drawing before the bytes are read directly.
  cairo_surface_flush(surface);
  const uint8_t* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  out->width = width;
  out->height = height;
  out->argb.assign(size_t(width) * height * 4, 0);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      uint32_t v;
      // cairo stores a pixel as a 32-bit number in the machine's byte order, alpha on top; loading
      // it whole makes the shifts below right on either order.
      std::memcpy(&v, data + size_t(y) * stride + 4 * size_t(x), 4);
      const uint32_t a = v >> 24;
      uint8_t* d = out->argb.data() + (size_t(y) * width + x) * 4;
      d[0] = uint8_t(a);
      // A fully transparent pixel keeps the zero colour from assign, and the division below never
      // meets a zero alpha.
      if (a == 0)
        continue;
      // cairo's pixels are premultiplied: back to straight colour.
      for (int c = 0; c < 3; ++c) {
        // Shifts of 16, 8 and 0 pick red, green and blue. With alpha 51, a stored 20 becomes (20 *
        // 255 + 25) / 51 = 100.
        const uint32_t premultiplied = (v >> (16 - 8 * c)) & 255;
        d[1 + c] = uint8_t(std::min<uint32_t>(255, (premultiplied * 255 + a / 2) / a));
      }
    }
  // `data` points into the surface, so this waits until the last pixel has been copied.
  cairo_surface_destroy(surface);
  return true;
}

}  // namespace kvimg
