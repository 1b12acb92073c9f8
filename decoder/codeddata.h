// What the coded data of a picture's pixels decode to, counted without
// keeping a pixel: the bytes of a PNG's zlib stream, the pixels of a GIF
// frame's LZW codes, the rows of a BMP's run lengths. The walks of
// decoder/datalength.h hold them against what the header announces: the
// libraries fill the pixels that data short of them leave out and say
// nothing.
//
// One thread at a time.
#pragma once

#include <cstdint>
#include <memory>

namespace kvdecoder {

class FileWindow;

// The bytes a zlib stream fed piece by piece inflates to, counted up to
// `enough` (past which nothing more is inflated).
class InflatedCount
{
public:
  explicit InflatedCount(int64_t enough);
  ~InflatedCount();
  InflatedCount(const InflatedCount&) = delete;
  InflatedCount& operator=(const InflatedCount&) = delete;

  // Inflates the `length` bytes at `at`. False when they do not inflate
  // (the stream is damaged: its decoder's to judge) or cannot be read.
  bool feed(FileWindow& file, int64_t at, int64_t length);
  int64_t bytes() const { return bytes_; }
  // The stream has ended, or `enough` bytes came out.
  bool done() const { return done_; }

private:
  struct Stream;
  std::unique_ptr<Stream> stream_;
  int64_t enough_;
  int64_t bytes_ = 0;
  bool done_ = false;
};

// The pixels a GIF frame's LZW codes decode to: codes of `codeSize` + 1
// bits at first, in the data sub-blocks whose first length byte is at
// `at`, up to the end code, the sub-blocks' end or the file's, counted up
// to `enough`. -1 for a code size or codes that do not decode (the
// decoder's to judge).
int64_t lzwPixels(FileWindow& file, int64_t at, int codeSize, int64_t enough);

// How far a BMP's run lengths (8 bits a pixel, or 4) from `at` go: the rows
// they end, and whether their end-of-bitmap code came before the file's
// end.
struct RunLengthRows
{
  int64_t rows = 0;
  bool bitmapEnded = false;
};
RunLengthRows runLengthRows(FileWindow& file, int64_t at, bool fourBits);

}  // namespace kvdecoder
