#include "decoder/datalength.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <tiffio.h>
#include <unistd.h>

#include "decoder/codeddata.h"
#include "decoder/filewindow.h"
#include "decoder/jpegdecode.h"
#include "foundation/bigendian.h"
#include "foundation/types.h"
#include "platform/files.h"
#include "platform/sniff.h"
#include "platform/stillimage.h"

namespace kvdecoder {

namespace {

// The end of the file came before the walk was done: cut short, unless
// the walk stopped because a read failed.
DataLength endedEarly(const FileWindow& r)
{
  return r.failed() ? DataLength::unknown : DataLength::cutShort;
}

uint16_t le16(const uint8_t* p)
{
  return uint16_t(p[0] | p[1] << 8);
}

int32_t le32(const uint8_t* p)
{
  return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                 uint32_t(p[3]) << 24);
}

bool sideAllowed(int64_t side)
{
  return side > 0 && side <= kvimg::kMaxImageSide;
}

// --- BMP

struct BmpHeader
{
  int64_t pixelsAt = 0, width = 0, height = 0, bits = 0, compression = 0;
};

// The BMP's headers; false when the file ends first, or for a second
// header of a size no BMP has (*known then false).
bool readBmpHeader(FileWindow& r, BmpHeader* out, bool* known)
{
  uint8_t h[34];
  *known = true;
  if (!r.bytes(0, h, 18))
    return false;
  out->pixelsAt = uint32_t(le32(h + 10));
  const int32_t headerSize = le32(h + 14);
  if (headerSize == 12) {
    if (!r.bytes(0, h, 26))
      return false;
    out->width = le16(h + 18);
    out->height = le16(h + 20);
    out->bits = le16(h + 24);
    return true;
  }
  if (headerSize < 40) {
    *known = false;
    return false;
  }
  if (!r.bytes(0, h, 34))
    return false;
  out->width = le32(h + 18);
  out->height = le32(h + 22);
  out->height = out->height < 0 ? -out->height : out->height;
  out->bits = le16(h + 28);
  out->compression = uint32_t(le32(h + 30));
  return true;
}

// An uncompressed BMP (no compression, or bit fields): its rows, each
// padded to four bytes, from the pixel offset on. A run-length BMP (8 or 4
// bits a pixel): its codes up to the end of the bitmap, or, where the file
// ends first, an end of line for every row. Embedded JPEG or PNG data
// have no length known before their decode.
DataLength bmpLength(FileWindow& r)
{
  BmpHeader b;
  bool known = true;
  if (!readBmpHeader(r, &b, &known))
    return known ? endedEarly(r) : DataLength::unknown;
  constexpr int64_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6;
  if (!sideAllowed(b.width) || !sideAllowed(b.height) || b.bits <= 0 || b.bits > 32)
    return DataLength::unknown;
  if ((b.compression == kRle8 && b.bits == 8) || (b.compression == kRle4 && b.bits == 4)) {
    const RunLengthRows rle = runLengthRows(r, b.pixelsAt, b.compression == kRle4);
    return rle.bitmapEnded || rle.rows >= b.height ? DataLength::whole : endedEarly(r);
  }
  if (b.compression != kRgb && b.compression != kBitFields && b.compression != kAlphaBitFields)
    return DataLength::unknown;
  const int64_t rowBytes = (b.bits * b.width + 31) / 32 * 4;
  return r.size() - b.pixelsAt < rowBytes * b.height ? DataLength::cutShort : DataLength::whole;
}

// --- PNG

// What a PNG's header says of its image data: the bytes its rows take
// once inflated, each row a filter byte then its samples, pass after pass
// when interlaced (Adam7); 0 for a header no PNG has.
int64_t pngImageBytes(const uint8_t* ihdr)
{
  const int64_t width = be::get_u32(ihdr), height = be::get_u32(ihdr + 4);
  const int depth = ihdr[8], colour = ihdr[9], interlace = ihdr[12];
  constexpr std::array<int, 7> kSamples = {1, 0, 3, 1, 2, 0, 4};  // by colour type
  const int samples = colour < 7 ? kSamples[size_t(colour)] : 0;
  const bool depthKnown = depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
  if (!sideAllowed(width) || !sideAllowed(height) || samples == 0 || !depthKnown || interlace > 1)
    return 0;
  const auto passBytes = [&](int64_t x0, int64_t y0, int64_t dx, int64_t dy) {
    const int64_t columns = width > x0 ? (width - x0 + dx - 1) / dx : 0;
    const int64_t rows = height > y0 ? (height - y0 + dy - 1) / dy : 0;
    return columns == 0 ? 0 : rows * (1 + (columns * samples * depth + 7) / 8);
  };
  if (interlace == 0)
    return passBytes(0, 0, 1, 1);
  return passBytes(0, 0, 8, 8) + passBytes(4, 0, 8, 8) + passBytes(0, 4, 4, 8) +
         passBytes(2, 0, 4, 4) + passBytes(0, 2, 2, 4) + passBytes(1, 0, 2, 2) +
         passBytes(0, 1, 1, 2);
}

// Every chunk (length, type, data, checksum) whole, up to IEND, and the
// image data of its IDAT chunks enough for every row its header
// announces.
DataLength pngLength(FileWindow& r)
{
  constexpr int64_t kSignature = 8, kChunkFrame = 12;
  constexpr uint32_t kLongestChunk = 0x7FFFFFFF;
  uint8_t ihdr[8 + 13];
  if (!r.bytes(kSignature, ihdr, sizeof ihdr))
    return endedEarly(r);
  const int64_t imageBytes = std::memcmp(ihdr + 4, "IHDR", 4) == 0 ? pngImageBytes(ihdr + 8) : 0;
  InflatedCount inflated(imageBytes);
  bool inflates = imageBytes > 0;
  for (int64_t at = kSignature;;) {
    uint8_t h[8];
    if (!r.bytes(at, h, sizeof h))
      return endedEarly(r);
    const uint32_t length = be::get_u32(h);
    if (length > kLongestChunk)
      return DataLength::unknown;
    if (at + kChunkFrame + length > r.size())
      return DataLength::cutShort;
    if (std::memcmp(h + 4, "IDAT", 4) == 0 && inflates)
      inflates = inflated.feed(r, at + 8, length);
    if (std::memcmp(h + 4, "IEND", 4) == 0) {
      if (!inflates)
        return DataLength::unknown;
      return inflated.bytes() < imageBytes ? DataLength::shortOfPixels : DataLength::whole;
    }
    at += kChunkFrame + length;
  }
}

// --- GIF

// Passes over a chain of data sub-blocks (a length byte, that many bytes)
// and the empty one that ends it; false when the file ends first.
bool skipSubBlocks(FileWindow& r, int64_t& at)
{
  for (uint8_t length = 1; length != 0; at += length) {
    if (!r.bytes(at, &length, 1))
      return false;
    ++at;
  }
  return at <= r.size();
}

// A colour table's bytes, from the flags of a screen or a frame.
int64_t colourTableBytes(uint8_t flags)
{
  return (flags & 0x80) != 0 ? 3 * (int64_t(2) << (flags & 7)) : 0;
}

// Whether the first frame's LZW codes, from its code size byte at `at`,
// hold every pixel of its width x height (the picture drawn is the first
// frame). True when the codes do not decode: that is the decoder's to say.
bool firstFrameWhole(FileWindow& r, int64_t at, const uint8_t* descriptor)
{
  const int64_t pixels = int64_t(le16(descriptor + 4)) * le16(descriptor + 6);
  uint8_t codeSize = 0;
  if (!r.bytes(at, &codeSize, 1))
    return true;  // the walk finds the file cut
  const int64_t decoded = lzwPixels(r, at + 1, codeSize, pixels);
  return decoded < 0 || decoded >= pixels;
}

// Every block whole, up to the trailer, and the first frame's codes
// enough for its pixels; a file that ends between blocks after a whole
// frame lacks only its trailer, which the libraries forgive.
DataLength gifLength(FileWindow& r)
{
  uint8_t screen[13];
  if (!r.bytes(0, screen, sizeof screen))
    return endedEarly(r);
  int64_t at = sizeof screen + colourTableBytes(screen[10]);
  for (bool framed = false;;) {
    uint8_t block = 0;
    if (!r.bytes(at++, &block, 1))
      return framed ? DataLength::whole : endedEarly(r);
    if (block == 0x3B)
      return DataLength::whole;
    uint8_t frame[9];
    if (block == 0x21) {
      ++at;  // the extension's label
      if (!skipSubBlocks(r, at))
        return endedEarly(r);
      continue;
    }
    if (block != 0x2C)
      return DataLength::unknown;
    if (!r.bytes(at, frame, sizeof frame))
      return endedEarly(r);
    at += int64_t(sizeof frame) + colourTableBytes(frame[8]);
    const bool whole = framed || firstFrameWhole(r, at, frame);
    ++at;  // the LZW code size
    if (!skipSubBlocks(r, at))
      return endedEarly(r);
    if (!whole)
      return DataLength::shortOfPixels;
    framed = true;
  }
}

// --- TIFF

// Every strip or tile of every directory inside the file, as libtiff
// reads their places and lengths.
DataLength tiffLength(const kvfs::ReadableFile& file)
{
  // libtiff closes its own copy of the descriptor; "m": read, never mapped.
  // The copy shares the descriptor's offset, from which the decode that
  // follows reads the header: it is put back as it was.
  const off_t offset = ::lseek(file.fd(), 0, SEEK_CUR);
  const int fd = ::dup(file.fd());
  TIFF* tif = fd >= 0 ? TIFFFdOpen(fd, "picture", "rm") : nullptr;
  if (tif == nullptr) {
    if (fd >= 0)
      ::close(fd);
    ::lseek(file.fd(), offset, SEEK_SET);
    return DataLength::unknown;
  }
  const uint64_t size = uint64_t(file.size());
  DataLength result = DataLength::whole;
  do {
    const uint32_t pieces = TIFFIsTiled(tif) ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
    for (uint32_t k = 0; k < pieces && result == DataLength::whole; ++k) {
      int failed = 0;
      const uint64_t at = TIFFGetStrileOffsetWithErr(tif, k, &failed);
      const uint64_t bytes = TIFFGetStrileByteCountWithErr(tif, k, &failed);
      if (failed != 0)
        result = DataLength::unknown;
      else if (at > size || bytes > size - at)
        result = DataLength::cutShort;
    }
  } while (result == DataLength::whole && TIFFReadDirectory(tif));
  TIFFClose(tif);
  ::lseek(file.fd(), offset, SEEK_SET);
  return result;
}

// --- JPEG

// Its layout up to the end marker and its scans' coded data, as libjpeg
// decodes them (decoder/jpegdecode.h); a file libjpeg cannot decode, or
// whose coded data are corrupt, has no length to say.
DataLength jpegLength(FileWindow& r)
{
  const JpegRead read = readJpeg(r, nullptr, 0);
  switch (read.status) {
    case JpegRead::Status::decoded:
      return DataLength::whole;
    case JpegRead::Status::endsEarly:
      return read.length;
    default:
      return DataLength::unknown;
  }
}

}  // namespace

DataLength dataLength(const kvfs::ReadableFile& file)
{
  uint8_t head[kvsniff::kSniffBytes];
  const int64_t n = file.readAt(0, head, sizeof head);
  FileWindow window(file);
  switch (kvsniff::typeOfBytes(head, n > 0 ? size_t(n) : 0)) {
    case fourcc("BMPf"):
      return bmpLength(window);
    case fourcc("PNGf"):
      return pngLength(window);
    case fourcc("GIFf"):
      return gifLength(window);
    case fourcc("TIFF"):
      return tiffLength(file);
    case fourcc("JPEG"):
      return jpegLength(window);
    default:
      return DataLength::unknown;
  }
}

const char* endsEarlyText(DataLength length)
{
  switch (length) {
    case DataLength::cutShort:
      return kCutShortText;
    case DataLength::shortOfPixels:
      return kShortOfPixelsText;
    case DataLength::scansMissing:
      return kScansMissingText;
    default:
      return nullptr;
  }
}

}  // namespace kvdecoder
