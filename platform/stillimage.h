// Still images in files: decoding a picture (PNG, JPEG, TIFF, GIF, BMP and
// what else gdk-pixbuf reads; the first page of a PDF through poppler) into
// 32-bit pixels with straight alpha; encoding rows as PNG (libpng) or TIFF
// (libtiff) bytes; replacing a file's contents through a temporary file; and
// PDF documents whose first page is measured and rendered.
//
// The program decodes no file from outside with these: the picture
// decoder process does (platform/decoder.h), and calls them there. The
// program calls them for bytes it made itself and for its own pictures.
//
// No library type appears here. Any thread, one image or document at a time
// per call; a PdfDocument is used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/files.h"

namespace kvfs {
class ReadableFile;
}

namespace kvimg {

// Pixels four bytes each in memory order alpha, red, green, blue, rows
// `width * 4` bytes apart, not premultiplied.
struct Pixels
{
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> argb;
};

// Largest picture accepted: at most kMaxImageSide pixels a side and at most
// kMaxImageBytes of 32-bit pixels, so that a crafted header can make neither
// a gigantic allocation nor a size that 16-bit rectangles cannot hold.
inline constexpr int32_t kMaxImageSide = 32767;
inline constexpr int64_t kMaxImageBytes = int64_t(1) << 30;

// True when a width x height picture of 32-bit pixels is within the limits
// above (both sides at least 1).
bool sizeAllowed(int64_t width, int64_t height);

// What a picture file may cost when it is read: its size on disk and the
// pixels it decodes to. Past either, the file is refused before its bytes
// or pixels are held, so that no file can hold up the program for long nor
// fill its memory.
struct ReadLimits
{
  int64_t fileBytes = int64_t(512) << 20;
  int64_t pixels = int64_t(64) << 20;  // 8192 x 8192
};
// The reason given for a file past those limits.
inline constexpr const char* kTooLargeText = "too large to use as a picture";

// --- Decoding

// Decodes the file at `path` (a PDF's first page at its page size, on white).
// False, with a reason in *why when given, for a file that cannot be read
// (a pipe or a device is refused, never waited on), is no picture, is
// damaged or beyond `limits`.
bool decodeFile(const std::string& path, Pixels* out, std::string* why = nullptr,
                const ReadLimits& limits = {});
// The same for a file opened by kvfs::openToRead; the file's own
// descriptor is read (from its start), never its name.
bool decodeOpenFile(const kvfs::ReadableFile& file, Pixels* out, std::string* why = nullptr,
                    const ReadLimits& limits = {});

// Decodes picture bytes held in memory (any format gdk-pixbuf reads: PNG,
// JPEG, BMP, TIFF, GIF, ...). False, with a reason, as decodeFile.
bool decodeBytes(const uint8_t* data, size_t size, Pixels* out, std::string* why = nullptr);

// --- Encoding

// Rows to encode. 8 bits per pixel: one grey sample per pixel, written as a
// grey image without alpha. 32 bits per pixel: alpha (or pad), red, green,
// blue; written as RGB, or as RGB plus an unassociated alpha sample when
// `alpha` is set.
struct Rows
{
  const uint8_t* base = nullptr;  // the first (top) row
  int32_t rowBytes = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t bitsPerPixel = 32;  // 8 or 32
  bool alpha = false;
};

// The rows as the bytes of a PNG or a TIFF file (uncompressed strips,
// 72 dpi). False, with a reason, for bad rows or when the encoder fails.
bool encodePng(const Rows& rows, std::vector<uint8_t>* out, std::string* why = nullptr);
bool encodeTiff(const Rows& rows, std::vector<uint8_t>* out, std::string* why = nullptr);
// The rows as the bytes of a JPEG (best quality) or a BMP file: RGB, grey
// rows as equal red, green and blue, alpha dropped (neither keeps it).
bool encodeJpeg(const Rows& rows, std::vector<uint8_t>* out, std::string* why = nullptr);
bool encodeBmp(const Rows& rows, std::vector<uint8_t>* out, std::string* why = nullptr);

// Replaces the file at `path` with the bytes as kvfs::FileReplacement does
// (mode, owner and links kept; a read-only file refused), marked with the
// codes given. On failure the temporary file is removed and an older file
// at `path` is untouched.
bool replaceFile(const std::string& path, const uint8_t* data, size_t size,
                 std::string* why = nullptr, const kvfs::TypeCodes& codes = {});

enum class Format
{
  Png,
  Tiff,
  Jpeg,
  Bmp,
};

// The rows in `format`, by the encoders above.
bool encode(Format format, const Rows& rows, std::vector<uint8_t>* out, std::string* why = nullptr);

// Writes rows of `width * 4`-byte pixels (alpha, red, green, blue) starting
// at `argb`, `rowBytes` apart, through replaceFile. With `keepAlpha` the
// alpha byte is stored (PNG, TIFF), otherwise the picture is opaque (JPEG
// and BMP are always opaque). False
// when it cannot be written.
bool encodeFile(const std::string& path, Format format, const uint8_t* argb, int32_t rowBytes,
                int32_t width, int32_t height, bool keepAlpha);

// --- PDF documents

struct PdfDocument;

// Loads the PDF library (poppler) now rather than at the first PDF opened:
// the picture decoder does so before it limits its own process. False,
// with the reason in *why when given, when it cannot be loaded (every PDF
// then fails to open with that reason).
bool loadPdfLibrary(std::string* why = nullptr);
// Opens a PDF held in `bytes`; the document keeps the bytes for its whole
// life. Null, with a reason, for bytes that are no PDF, a damaged PDF or one
// without pages.
PdfDocument* pdfOpen(std::vector<uint8_t> bytes, std::string* why = nullptr);
// A PDF file, read from the file itself as pages need it, never held whole
// in memory; refused past limits.fileBytes and for a pipe or a device.
PdfDocument* pdfOpenFile(const std::string& path, std::string* why = nullptr,
                         const ReadLimits& limits = {});
PdfDocument* pdfOpenOpenFile(const kvfs::ReadableFile& file, std::string* why = nullptr,
                             const ReadLimits& limits = {});
void pdfClose(PdfDocument* doc);
// The first page's size in points; false for a size that is not finite,
// not positive or beyond the picture limits.
bool pdfPageSize(const PdfDocument* doc, double* width, double* height);
// The first page's size in whole pixels at one pixel a point (rounded, at
// least 1); false as pdfPageSize.
bool pdfPagePixels(const PdfDocument* doc, int32_t* width, int32_t* height);
// Draws the first page as vectors onto a cairo context (a cairo_t*) at its
// current transform: the page's top-left at the origin, y down, one unit a
// point. False without a page or context.
bool pdfDrawPage(const PdfDocument* doc, void* cairo);
// Renders the first page stretched to width x height pixels, upright (first
// row at the page's top), over white or over transparent pixels.
bool pdfRenderPage(const PdfDocument* doc, int32_t width, int32_t height, bool onWhite, Pixels* out,
                   std::string* why = nullptr);

}  // namespace kvimg
