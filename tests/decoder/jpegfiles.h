// JPEG files made by libjpeg in the tests, in each coding it writes:
// baseline or extended sequential, progressive, Huffman or arithmetic,
// with restart markers or without, RGB (stored as YCbCr), grey or
// Adobe's CMYK; and the pieces a test cuts or patches them by.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>
#include <string>
#include <vector>

namespace jpegfiles {

using namespace std::string_literals;

// A sample of a pattern at (x, y), channel c.
using Pattern = JSAMPLE (*)(int x, int y, int c);

// Leaves every block coefficients to code.
inline JSAMPLE busy(int x, int y, int c)
{
  const int i = x * 3 + c;
  return JSAMPLE((i * i / 7 + y * 13 + (i ^ y) * 5) & 0xFF);
}

// Smooth, so that a JPEG keeps it within a few steps.
inline JSAMPLE smooth(int x, int y, int c)
{
  return JSAMPLE(40 + (x * 5 + y * 3 + c * 60) % 176);
}

// How libjpeg is asked to make a JPEG.
struct JpegKind
{
  const char* what;
  J_COLOR_SPACE space = JCS_RGB;  // of the samples given: RGB, grey or CMYK
  int hSample = 2, vSample = 2;   // the first component's
  bool progressive = false;
  bool arithmetic = false;
  int restartRows = 0;  // rows of blocks between restart markers
  // Quality 2 without the baseline's 8-bit tables: an extended sequential
  // frame (SOF1).
  bool extended = false;
};

// A JPEG of width x height pixels of `pattern`.
inline std::string encoded(const JpegKind& kind, int width, int height, Pattern pattern)
{
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  // The extended coding's caution of tables too coarse for a baseline one
  // goes unprinted.
  errors.output_message = [](j_common_ptr) {};
  jpeg_create_compress(&info);
  unsigned char* data = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &data, &size);
  info.image_width = JDIMENSION(width);
  info.image_height = JDIMENSION(height);
  info.in_color_space = kind.space;
  info.input_components = kind.space == JCS_RGB ? 3 : kind.space == JCS_CMYK ? 4 : 1;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, kind.extended ? 2 : 90, kind.extended ? FALSE : TRUE);
  info.comp_info[0].h_samp_factor = kind.hSample;
  info.comp_info[0].v_samp_factor = kind.vSample;
  info.restart_in_rows = kind.restartRows;
  info.arith_code = kind.arithmetic ? TRUE : FALSE;
  if (kind.progressive)
    jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  std::vector<JSAMPLE> row(size_t(width * info.input_components));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < info.input_components; ++c)
        row[size_t(x * info.input_components + c)] = pattern(x, y, c);
    JSAMPROW rows[] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::string bytes(reinterpret_cast<const char*>(data), size);
  std::free(data);
  return bytes;
}

// A JPEG's first `keep` bytes, then an end marker.
inline std::string cutAndEnded(const std::string& jpeg, size_t keep)
{
  return jpeg.substr(0, keep) + "\xFF\xD9"s;
}

// Where the coded data of the scan whose header is at `header` start.
inline size_t scanDataAt(const std::string& jpeg, size_t header)
{
  return header + 2 + (size_t(uint8_t(jpeg[header + 2])) << 8 | uint8_t(jpeg[header + 3]));
}

inline bool isRestart(char marker)
{
  return uint8_t(marker) >= 0xD0 && uint8_t(marker) <= 0xD7;
}

// Where the coded data from `at` end: the first marker that is neither a
// stuffed byte nor a restart marker.
inline size_t scanDataEnd(const std::string& jpeg, size_t at)
{
  for (at = jpeg.find('\xFF', at); jpeg[at + 1] == 0 || isRestart(jpeg[at + 1]);)
    at = jpeg.find('\xFF', at + 2);
  return at;
}

// Where the frame header is (any SOF but DHT, JPG and DAC): the segments
// libjpeg writes before it, one after another.
inline size_t frameAt(const std::string& jpeg)
{
  for (size_t at = 2; at + 4 <= jpeg.size();) {
    const uint8_t m = uint8_t(jpeg[at + 1]);
    if (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC)
      return at;
    at += 2 + (size_t(uint8_t(jpeg[at + 2])) << 8 | uint8_t(jpeg[at + 3]));
  }
  return std::string::npos;
}

// Where the header of scan `n` (from 0) is: the segments walked one after
// another, each scan's coded data passed over.
inline size_t scanAt(const std::string& jpeg, int n)
{
  for (size_t at = 2; at + 4 <= jpeg.size() && uint8_t(jpeg[at + 1]) != 0xD9;) {
    const size_t after = at + 2 + (size_t(uint8_t(jpeg[at + 2])) << 8 | uint8_t(jpeg[at + 3]));
    if (uint8_t(jpeg[at + 1]) != 0xDA) {
      at = after;
      continue;
    }
    if (n-- == 0)
      return at;
    at = scanDataEnd(jpeg, after);
  }
  return std::string::npos;
}

// The JPEG cut where the coded data of scan `n` (from 0) end.
inline std::string cutAfterScan(const std::string& jpeg, int n)
{
  return jpeg.substr(0, scanDataEnd(jpeg, scanDataAt(jpeg, scanAt(jpeg, n))));
}

// A segment of `marker` holding `data`, its length field counting itself.
inline std::string segment(uint8_t marker, const std::string& data)
{
  const size_t length = data.size() + 2;
  return "\xFF"s + char(marker) + char(length >> 8) + char(length & 0xFF) + data;
}

// The JPEG with every component numbered 0, in its frame header and in
// its scans' headers, as some writers number them.
inline std::string componentsNumberedZero(std::string jpeg)
{
  for (size_t at = 2; at + 4 <= jpeg.size() && uint8_t(jpeg[at + 1]) != 0xD9;) {
    const uint8_t m = uint8_t(jpeg[at + 1]);
    const size_t length = size_t(uint8_t(jpeg[at + 2])) << 8 | uint8_t(jpeg[at + 3]);
    if (at == frameAt(jpeg))
      for (size_t c = 0; c < uint8_t(jpeg[at + 9]); ++c)
        jpeg[at + 10 + 3 * c] = 0;
    if (m != 0xDA) {
      at += 2 + length;
      continue;
    }
    for (size_t c = 0; c < uint8_t(jpeg[at + 4]); ++c)
      jpeg[at + 5 + 2 * c] = 0;
    at = scanDataEnd(jpeg, at + 2 + length);
  }
  return jpeg;
}

}  // namespace jpegfiles
