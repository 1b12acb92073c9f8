#include "decoder/datalength.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <tiffio.h>
#include <unistd.h>
#include <vector>

#include "foundation/bigendian.h"
#include "foundation/types.h"
#include "platform/files.h"
#include "platform/sniff.h"
#include "platform/stillimage.h"

namespace kvdecoder {

namespace {

// Reads the file through a window, for the formats walked block by block:
// a walk reads a few bytes at each block's start, often close together.
class Reader
{
public:
  explicit Reader(const kvfs::ReadableFile& file) : file_(file) {}

  int64_t size() const { return file_.size(); }
  // A read that failed (not one past the end): the walk then knows nothing.
  bool failed() const { return failed_; }

  // The `count` bytes at `at`; false when the file ends first or a read
  // fails.
  bool bytes(int64_t at, uint8_t* out, size_t count)
  {
    if (at < 0 || at > size() - int64_t(count))
      return false;
    if (at < windowAt_ || at + int64_t(count) > windowAt_ + int64_t(window_.size())) {
      window_.resize(std::max(kWindow, count));
      const int64_t got = file_.readAt(at, window_.data(), window_.size());
      window_.resize(got > 0 ? size_t(got) : 0);
      windowAt_ = at;
      failed_ = failed_ || got < 0;
      if (window_.size() < count)
        return false;
    }
    std::memcpy(out, window_.data() + (at - windowAt_), count);
    return true;
  }

private:
  static constexpr size_t kWindow = 64 * 1024;
  const kvfs::ReadableFile& file_;
  std::vector<uint8_t> window_;
  int64_t windowAt_ = 0;
  bool failed_ = false;
};

// The end of the file came before the walk was done: cut short, unless
// the walk stopped because a read failed.
DataLength endedEarly(const Reader& r)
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

// --- One walk a format

// The rows of an uncompressed BMP (no compression, or bit fields), each
// padded to four bytes, from the pixel offset on. Run-length and embedded
// JPEG or PNG data have no length known before their decode.
DataLength bmpLength(Reader& r)
{
  uint8_t h[34];
  if (!r.bytes(0, h, 18))
    return endedEarly(r);
  const int64_t pixelsAt = uint32_t(le32(h + 10));
  const int32_t headerSize = le32(h + 14);
  int64_t width = 0, height = 0, bits = 0, compression = 0;
  if (headerSize == 12) {
    if (!r.bytes(0, h, 26))
      return endedEarly(r);
    width = le16(h + 18);
    height = le16(h + 20);
    bits = le16(h + 24);
  } else if (headerSize >= 40) {
    if (!r.bytes(0, h, 34))
      return endedEarly(r);
    width = le32(h + 18);
    height = le32(h + 22);
    height = height < 0 ? -height : height;
    bits = le16(h + 28);
    compression = uint32_t(le32(h + 30));
  } else {
    return DataLength::unknown;
  }
  constexpr int64_t kRgb = 0, kBitFields = 3, kAlphaBitFields = 6;
  const bool uncompressed =
      compression == kRgb || compression == kBitFields || compression == kAlphaBitFields;
  const bool sized = width > 0 && height > 0 && width <= kvimg::kMaxImageSide &&
                     height <= kvimg::kMaxImageSide && bits > 0 && bits <= 32;
  if (!uncompressed || !sized)
    return DataLength::unknown;
  const int64_t rowBytes = (bits * width + 31) / 32 * 4;
  return r.size() - pixelsAt < rowBytes * height ? DataLength::cutShort : DataLength::whole;
}

// Every chunk (length, type, data, checksum) whole, up to IEND.
DataLength pngLength(Reader& r)
{
  constexpr int64_t kSignature = 8, kChunkFrame = 12;
  constexpr uint32_t kLongestChunk = 0x7FFFFFFF;
  for (int64_t at = kSignature;;) {
    uint8_t h[8];
    if (!r.bytes(at, h, sizeof h))
      return endedEarly(r);
    const uint32_t length = be::get_u32(h);
    if (length > kLongestChunk)
      return DataLength::unknown;
    at += kChunkFrame + length;
    if (at > r.size())
      return DataLength::cutShort;
    if (std::memcmp(h + 4, "IEND", 4) == 0)
      return DataLength::whole;
  }
}

// Passes over a chain of data sub-blocks (a length byte, that many bytes)
// and the empty one that ends it; false when the file ends first.
bool skipSubBlocks(Reader& r, int64_t& at)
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

// Every block whole, up to the trailer; a file that ends between blocks
// after a whole frame lacks only its trailer, which the libraries forgive.
DataLength gifLength(Reader& r)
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
    at += int64_t(sizeof frame) + colourTableBytes(frame[8]) + 1;  // and the LZW code size
    if (!skipSubBlocks(r, at))
      return endedEarly(r);
    framed = true;
  }
}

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

}  // namespace

DataLength dataLength(const kvfs::ReadableFile& file)
{
  uint8_t head[kvsniff::kSniffBytes];
  const int64_t n = file.readAt(0, head, sizeof head);
  Reader reader(file);
  switch (kvsniff::typeOfBytes(head, n > 0 ? size_t(n) : 0)) {
    case fourcc("BMPf"):
      return bmpLength(reader);
    case fourcc("PNGf"):
      return pngLength(reader);
    case fourcc("GIFf"):
      return gifLength(reader);
    case fourcc("TIFF"):
      return tiffLength(file);
    default:
      return DataLength::unknown;
  }
}

}  // namespace kvdecoder
