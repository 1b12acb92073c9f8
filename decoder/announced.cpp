#include "decoder/announced.h"

#include <algorithm>
#include <cstring>
#include <tiffio.h>
#include <vector>

#include "foundation/bigendian.h"
#include "foundation/types.h"
#include "imaging/pict.h"
#include "platform/files.h"
#include "platform/sniff.h"
#include "platform/stillimage.h"

namespace kvdecoder {

namespace {

// The bytes looked at: a file, or a block in memory; `base` and `size`
// cut out the part that holds the picture (a QuickTime image's data).
struct Source
{
  const kvfs::ReadableFile* file = nullptr;
  const uint8_t* data = nullptr;
  int64_t base = 0;
  int64_t size = 0;

  // Reads up to `count` bytes at `at` of the part; how many were read.
  int64_t read(int64_t at, void* buffer, size_t count) const
  {
    if (at < 0 || at >= size)
      return 0;
    const size_t n = size_t(std::min<int64_t>(int64_t(count), size - at));
    if (file == nullptr) {
      std::memcpy(buffer, data + base + at, n);
      return int64_t(n);
    }
    const int64_t got = file->readAt(base + at, buffer, n);
    return got < 0 ? 0 : got;
  }
  bool readAll(int64_t at, void* buffer, size_t count) const
  {
    return read(at, buffer, count) == int64_t(count);
  }
  Source part(int64_t at, int64_t length) const
  {
    Source s = *this;
    s.base = base + at;
    s.size = std::clamp<int64_t>(length, 0, size - at);
    return s;
  }
};

// Reads a source front to back through a window, for the formats whose
// sizes are spread over the whole file (every frame of a GIF).
class Cursor
{
public:
  explicit Cursor(const Source& source, int64_t at) : source_(source), at_(at) {}

  bool byte(uint8_t* out) { return bytes(out, 1); }
  bool bytes(uint8_t* out, size_t count)
  {
    for (size_t i = 0; i < count; ++i) {
      if (at_ < windowAt_ || at_ >= windowAt_ + int64_t(window_.size())) {
        window_.resize(kWindow);
        window_.resize(size_t(source_.read(at_, window_.data(), kWindow)));
        windowAt_ = at_;
        if (window_.empty())
          return false;
      }
      out[i] = window_[size_t(at_ - windowAt_)];
      ++at_;
    }
    return true;
  }
  void skip(int64_t count) { at_ += count; }
  // Whether `count` bytes from here are within the source.
  bool holds(int64_t count) const { return count <= source_.size - at_; }

private:
  static constexpr size_t kWindow = 64 * 1024;
  const Source& source_;
  int64_t at_;
  std::vector<uint8_t> window_;
  int64_t windowAt_ = 0;
};

uint16_t le16(const uint8_t* p)
{
  return uint16_t(p[0] | p[1] << 8);
}

int32_t le32(const uint8_t* p)
{
  return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                 uint32_t(p[3]) << 24);
}

Announced judge(int64_t width, int64_t height, int64_t maxPixels)
{
  if (width <= 0 || height <= 0)
    return Announced::unknown;
  return width <= kvimg::kMaxImageSide && height <= kvimg::kMaxImageSide &&
                 width * height <= maxPixels
             ? Announced::within
             : Announced::tooLarge;
}

// Every size judged; the worst wins.
Announced worse(Announced a, Announced b)
{
  if (a == Announced::tooLarge || b == Announced::tooLarge)
    return Announced::tooLarge;
  return a == Announced::unknown || b == Announced::unknown ? Announced::unknown
                                                            : Announced::within;
}

// --- One reader a format

// The IHDR chunk's width and height follow the signature and the chunk's
// length and type.
Announced pngSize(const Source& s, int64_t maxPixels)
{
  uint8_t h[24];
  if (!s.readAll(0, h, sizeof h) || std::memcmp(h + 12, "IHDR", 4) != 0)
    return Announced::unknown;
  return judge(be::get_u32(h + 16), be::get_u32(h + 20), maxPixels);
}

// Skips a chain of data sub-blocks (a length byte, that many bytes) up to
// the empty one.
bool skipSubBlocks(Cursor& c)
{
  for (uint8_t length = 0;;) {
    if (!c.byte(&length))
      return false;
    if (length == 0)
      return true;
    c.skip(length);
  }
}

// The logical screen, then every image descriptor (a frame's place and
// size) up to the trailer: a frame larger than the screen makes the canvas
// larger.
Announced gifSize(const Source& s, int64_t maxPixels)
{
  uint8_t screen[13];
  if (!s.readAll(0, screen, sizeof screen))
    return Announced::unknown;
  Announced result = judge(le16(screen + 6), le16(screen + 8), maxPixels);
  Cursor c(s, 13);
  if (screen[10] & 0x80)
    c.skip(3 * (int64_t(2) << (screen[10] & 7)));
  for (uint8_t block = 0; result != Announced::tooLarge;) {
    if (!c.byte(&block))
      return worse(result, Announced::unknown);
    if (block == 0x3B)
      return result;
    uint8_t d[9];
    if (block == 0x21) {
      if (!c.byte(d) || !skipSubBlocks(c))
        return worse(result, Announced::unknown);
      continue;
    }
    if (block != 0x2C || !c.bytes(d, sizeof d))
      return worse(result, Announced::unknown);
    const int64_t left = le16(d), top = le16(d + 2), w = le16(d + 4), h = le16(d + 6);
    result = worse(result, judge(left + w, top + h, maxPixels));
    if (d[8] & 0x80)
      c.skip(3 * (int64_t(2) << (d[8] & 7)));
    c.skip(1);  // the LZW code size
    if (!skipSubBlocks(c))
      return worse(result, Announced::unknown);
  }
  return result;
}

bool isJpegFrameMarker(uint8_t m)
{
  return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

// The markers up to the first frame header (SOF0-15 but DHT, JPG, DAC),
// which counts only whole: its length that of the components it lists, at
// least one, every byte of it in the file. A header cut short, whatever
// follows it (an end marker put after the cut), announces nothing: the
// bytes after the cut stand where its sizes would be.
Announced jpegSize(const Source& s, int64_t maxPixels)
{
  Cursor c(s, 2);
  for (;;) {
    uint8_t m[2];
    if (!c.bytes(m, 2) || m[0] != 0xFF)
      return Announced::unknown;
    while (m[1] == 0xFF)
      if (!c.byte(&m[1]))
        return Announced::unknown;
    if (m[1] == 0x01 || (m[1] >= 0xD0 && m[1] <= 0xD7))
      continue;  // markers without a length
    if (m[1] == 0xD9 || m[1] == 0xDA)
      return Announced::unknown;  // the image's end or data before any frame header
    uint8_t f[8];
    if (!c.bytes(f, 2))
      return Announced::unknown;
    const int64_t length = be::get_u16(f);
    if (length < 2)
      return Announced::unknown;
    if (!isJpegFrameMarker(m[1])) {
      c.skip(length - 2);
      continue;
    }
    // Precision, height, width, the count of components; 3 bytes each of
    // them after.
    if (!c.bytes(f + 2, 6))
      return Announced::unknown;
    const int64_t components = f[7];
    if (components == 0 || length != 8 + 3 * components || !c.holds(length - 8))
      return Announced::unknown;
    return judge(be::get_u16(f + 5), be::get_u16(f + 3), maxPixels);
  }
}

// The core header (12 bytes: 16-bit sides) or a later one (32-bit sides,
// a negative height for rows from the top).
Announced bmpSize(const Source& s, int64_t maxPixels)
{
  uint8_t h[26];
  if (!s.readAll(0, h, sizeof h))
    return Announced::unknown;
  if (le32(h + 14) == 12)
    return judge(le16(h + 18), le16(h + 20), maxPixels);
  const int64_t height = le32(h + 22);
  return judge(le32(h + 18), height < 0 ? -height : height, maxPixels);
}

// libtiff reads the directories through these procedures, from the source.
struct TiffSource
{
  const Source* source;
  int64_t at = 0;
};

tmsize_t tiffRead(thandle_t h, void* buffer, tmsize_t size)
{
  auto* t = static_cast<TiffSource*>(h);
  const int64_t n = t->source->read(t->at, buffer, size_t(size));
  t->at += n;
  return tmsize_t(n);
}

tmsize_t tiffWrite(thandle_t, void*, tmsize_t)
{
  return -1;
}

toff_t tiffSeek(thandle_t h, toff_t offset, int whence)
{
  auto* t = static_cast<TiffSource*>(h);
  const int64_t base = whence == SEEK_CUR ? t->at : (whence == SEEK_END ? t->source->size : 0);
  t->at = base + int64_t(offset);
  return toff_t(t->at);
}

int tiffClose(thandle_t)
{
  return 0;
}

toff_t tiffSize(thandle_t h)
{
  return toff_t(static_cast<TiffSource*>(h)->source->size);
}

int tiffMap(thandle_t, void**, toff_t*)
{
  return 0;
}

void tiffUnmap(thandle_t, void*, toff_t) {}

// Every directory's image, as libtiff reads them (it refuses a chain that
// loops).
Announced tiffSize(const Source& s, int64_t maxPixels)
{
  TiffSource handle{&s};
  TIFF* tif = TIFFClientOpen("picture", "rm", &handle, tiffRead, tiffWrite, tiffSeek, tiffClose,
                             tiffSize, tiffMap, tiffUnmap);
  if (tif == nullptr)
    return Announced::unknown;
  Announced result = Announced::within;
  do {
    uint32_t w = 0, h = 0;
    if (TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w) != 1 ||
        TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h) != 1)
      result = worse(result, Announced::unknown);
    else
      result = worse(result, judge(w, h, maxPixels));
  } while (result != Announced::tooLarge && TIFFReadDirectory(tif));
  TIFFClose(tif);
  return result;
}

Announced psdSize(const Source& s, int64_t maxPixels)
{
  uint8_t h[22];
  if (!s.readAll(0, h, sizeof h))
    return Announced::unknown;
  return judge(be::get_u32(h + 18), be::get_u32(h + 14), maxPixels);
}

// The picture frame, after the picture size, at the picture's start: after
// the 512-byte file header, or at the file's start for a picture without.
Announced pictSize(const Source& s, int64_t maxPixels)
{
  for (const int64_t start : {int64_t(kvpict::kFileHeaderSize), int64_t(0)}) {
    uint8_t h[14];
    if (!s.readAll(start, h, sizeof h) || be::get_u16(h + 10) != 0x0011 ||
        be::get_u16(h + 12) != 0x02FF)
      continue;
    const int64_t top = be::get_i16(h + 2), left = be::get_i16(h + 4);
    const int64_t bottom = be::get_i16(h + 6), right = be::get_i16(h + 8);
    return judge(right - left, bottom - top, maxPixels);
  }
  return Announced::unknown;
}

Announced sizeOf(const Source& s, int64_t maxPixels);

// The picture the first 'idat' atom holds, judged as a file of its own.
Announced quickTimeImageSize(const Source& s, int64_t maxPixels)
{
  int64_t at = 0;
  for (int atom = 0; atom < 16 && at < s.size; ++atom) {
    uint8_t h[16];
    if (!s.readAll(at, h, 8))
      return Announced::unknown;
    int64_t header = 8, length = be::get_u32(h);
    if (length == 0) {
      length = s.size - at;
    } else if (length == 1) {
      if (!s.readAll(at + 8, h + 8, 8))
        return Announced::unknown;
      header = 16;
      length = int64_t(std::min<uint64_t>(be::get_u64(h + 8), uint64_t(INT64_MAX / 2)));
    }
    if (length < header || length > s.size - at)
      return Announced::unknown;
    if (std::memcmp(h + 4, "idat", 4) == 0) {
      const Source inside = s.part(at + header, length - header);
      uint8_t head[kvsniff::kSniffBytes];
      const int64_t n = inside.read(0, head, sizeof head);
      // A QuickTime image inside another is not read.
      if (kvsniff::typeOfBytes(head, size_t(n)) == fourcc("qtif"))
        return Announced::unknown;
      return sizeOf(inside, maxPixels);
    }
    at += length;
  }
  return Announced::unknown;
}

using SizeReader = Announced (*)(const Source&, int64_t);

struct FormatSize
{
  OSType type;
  SizeReader read;
};

constexpr FormatSize kFormats[] = {
    {fourcc("PNGf"), pngSize},  {fourcc("GIFf"), gifSize},
    {fourcc("JPEG"), jpegSize}, {fourcc("BMPf"), bmpSize},
    {fourcc("TIFF"), tiffSize}, {fourcc("8BPS"), psdSize},
    {fourcc("PICT"), pictSize}, {fourcc("qtif"), quickTimeImageSize},
};

Announced sizeOf(const Source& s, int64_t maxPixels)
{
  uint8_t head[kvsniff::kSniffBytes];
  const int64_t n = s.read(0, head, sizeof head);
  OSType type = kvsniff::typeOfBytes(head, size_t(n));
  if (type == 0 && kvpict::looksLikePict(head, size_t(n)))
    type = fourcc("PICT");  // a picture without the file header
  for (const FormatSize& f : kFormats)
    if (f.type == type)
      return f.read(s, maxPixels);
  return Announced::unknown;
}

}  // namespace

Announced announcedSize(const kvfs::ReadableFile& file, int64_t maxPixels)
{
  return sizeOf(Source{&file, nullptr, 0, file.size()}, maxPixels);
}

Announced announcedSize(const uint8_t* data, size_t size, int64_t maxPixels)
{
  return data == nullptr ? Announced::unknown
                         : sizeOf(Source{nullptr, data, 0, int64_t(size)}, maxPixels);
}

}  // namespace kvdecoder
