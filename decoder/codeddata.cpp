#include "decoder/codeddata.h"

#include <algorithm>
#include <array>
#include <climits>
#include <zlib.h>

#include "decoder/filewindow.h"

namespace kvdecoder {

// --- zlib

struct InflatedCount::Stream
{
  z_stream z{};
  bool open = false;
};

InflatedCount::InflatedCount(int64_t enough) : stream_(std::make_unique<Stream>()), enough_(enough)
{
  stream_->open = inflateInit(&stream_->z) == Z_OK;
  done_ = enough_ <= 0;
}

InflatedCount::~InflatedCount()
{
  if (stream_->open)
    inflateEnd(&stream_->z);
}

bool InflatedCount::feed(FileWindow& file, int64_t at, int64_t length)
{
  if (!stream_->open)
    return false;
  z_stream& z = stream_->z;
  Bytef out[16 * 1024];
  while (length > 0 && !done_) {
    const uint8_t* data = nullptr;
    const size_t n = std::min<int64_t>({int64_t(file.view(at, &data)), length, INT_MAX});
    if (n == 0)
      return false;
    at += int64_t(n);
    length -= int64_t(n);
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = uInt(n);
    while (z.avail_in > 0 && !done_) {
      z.next_out = out;
      z.avail_out = sizeof out;
      const int result = inflate(&z, Z_NO_FLUSH);
      bytes_ += int64_t(sizeof out - z.avail_out);
      done_ = result == Z_STREAM_END || bytes_ >= enough_;
      if (result == Z_BUF_ERROR)
        break;
      if (result != Z_OK && result != Z_STREAM_END)
        return false;
    }
  }
  return true;
}

// --- LZW

namespace {

// The data bytes of a chain of GIF sub-blocks (a length byte, that many
// bytes; an empty one ends the chain), one at a time.
class SubBlockBytes
{
public:
  SubBlockBytes(FileWindow& file, int64_t at) : file_(file), at_(at) {}

  // The next data byte; false at the chain's end or the file's.
  bool next(uint8_t& byte)
  {
    while (left_ == 0) {
      uint8_t length = 0;
      if (!file_.bytes(at_, &length, 1) || length == 0)
        return false;
      ++at_;
      left_ = length;
    }
    if (!file_.bytes(at_, &byte, 1))
      return false;
    ++at_;
    --left_;
    return true;
  }

private:
  FileWindow& file_;
  int64_t at_;
  uint8_t left_ = 0;
};

}  // namespace

int64_t lzwPixels(FileWindow& file, int64_t at, int codeSize, int64_t enough)
{
  constexpr int kMaxBits = 12, kCodes = 1 << kMaxBits;
  if (codeSize < 1 || codeSize >= kMaxBits)
    return -1;
  const int clear = 1 << codeSize, end = clear + 1;
  // The length of each code's string: one pixel for the roots, one more
  // than its prefix's for each code the table adds.
  std::array<uint16_t, kCodes> length;
  std::fill(length.begin(), length.begin() + clear, uint16_t(1));
  int next = clear + 2, bits = codeSize + 1, previous = -1;
  uint32_t held = 0;
  int heldBits = 0;
  SubBlockBytes data(file, at);
  int64_t pixels = 0;
  while (pixels < enough) {
    for (uint8_t byte = 0; heldBits < bits; heldBits += 8) {
      if (!data.next(byte))
        return pixels;
      held |= uint32_t(byte) << heldBits;
    }
    const int code = int(held & ((1u << bits) - 1));
    held >>= bits;
    heldBits -= bits;
    if (code == clear) {
      next = clear + 2;
      bits = codeSize + 1;
      previous = -1;
      continue;
    }
    if (code == end)
      break;
    const bool known = code < clear || (code > end && code < next);
    if (!known && (code != next || previous < 0))
      return -1;  // a code the table does not hold yet
    if (previous >= 0 && next < kCodes) {
      length[size_t(next++)] = uint16_t(length[size_t(previous)] + 1);
      if (next == 1 << bits && bits < kMaxBits)
        ++bits;
    }
    pixels += length[size_t(code)];
    previous = code;
  }
  return pixels;
}

// --- Run lengths

RunLengthRows runLengthRows(FileWindow& file, int64_t at, bool fourBits)
{
  constexpr uint8_t kEndOfLine = 0, kEndOfBitmap = 1, kDelta = 2;
  RunLengthRows result;
  for (uint8_t pair[2]; file.bytes(at, pair, 2);) {
    at += 2;
    if (pair[0] != 0)
      continue;  // a run of pair[0] pixels of one value
    if (pair[1] == kEndOfLine) {
      ++result.rows;
    } else if (pair[1] == kEndOfBitmap) {
      result.bitmapEnded = true;
      break;
    } else if (pair[1] == kDelta) {
      uint8_t delta[2];
      if (!file.bytes(at, delta, 2))
        break;
      at += 2;
      result.rows += delta[1];
    } else {
      // pair[1] pixels as they are, padded to an even number of bytes.
      const int64_t bytes = fourBits ? (pair[1] + 1) / 2 : pair[1];
      at += (bytes + 1) & ~int64_t(1);
    }
  }
  return result;
}

}  // namespace kvdecoder
