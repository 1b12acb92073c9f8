// Picture files written byte by byte for the tests of data that end
// early: PNG images whose data hold some of the rows their header
// announces, GIF frames whose codes hold some of their pixels, run-length
// BMP images that end before their last row. Each is whole otherwise
// (checksums right, every block ended), so that only the short data tell.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace shortpictures {

inline std::string le16(uint32_t v)
{
  return {char(v), char(v >> 8)};
}

inline std::string le32(uint32_t v)
{
  return le16(v & 0xFFFF) + le16(v >> 16);
}

inline std::string be32(uint32_t v)
{
  return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

// --- PNG

inline uint32_t crc32(const std::string& bytes)
{
  uint32_t crc = 0xFFFFFFFF;
  for (const char c : bytes) {
    crc ^= uint8_t(c);
    for (int k = 0; k < 8; ++k)
      crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
  }
  return ~crc;
}

inline std::string pngChunk(const std::string& type, const std::string& data)
{
  return be32(uint32_t(data.size())) + type + data + be32(crc32(type + data));
}

// `raw` as a zlib stream of stored (not compressed) blocks.
inline std::string zlibStored(const std::string& raw)
{
  std::string z = "\x78\x01";
  constexpr size_t kBlock = 65535;
  size_t at = 0;
  do {
    const size_t n = std::min(kBlock, raw.size() - at);
    z += char(at + n == raw.size() ? 1 : 0);
    z += le16(uint32_t(n)) + le16(uint32_t(~n & 0xFFFF)) + raw.substr(at, n);
    at += n;
  } while (at < raw.size());
  uint32_t a = 1, b = 0;
  for (const char c : raw) {
    a = (a + uint8_t(c)) % 65521;
    b = (b + a) % 65521;
  }
  return z + be32(b << 16 | a);
}

// The rows of the Adam7 passes of a width x height picture, in order: how
// many there are of each pass, and their width.
struct Pass
{
  uint32_t rows, columns;
};
inline std::vector<Pass> adam7(uint32_t width, uint32_t height)
{
  const uint32_t start[7][2] = {{0, 0}, {4, 0}, {0, 4}, {2, 0}, {0, 2}, {1, 0}, {0, 1}};
  const uint32_t step[7][2] = {{8, 8}, {8, 8}, {4, 8}, {4, 4}, {2, 4}, {2, 2}, {1, 2}};
  std::vector<Pass> passes;
  for (int p = 0; p < 7; ++p) {
    const auto count = [](uint32_t size, uint32_t from, uint32_t by) {
      return size > from ? (size - from + by - 1) / by : 0;
    };
    const Pass pass{count(height, start[p][1], step[p][1]), count(width, start[p][0], step[p][0])};
    if (pass.columns > 0 && pass.rows > 0)
      passes.push_back(pass);
  }
  return passes;
}

// A grey PNG of width x height whose image data hold its first `rows`
// rows (of all its passes, in order, when interlaced); every chunk whole.
inline std::string png(uint32_t width, uint32_t height, uint32_t rows, bool interlaced = false)
{
  std::vector<Pass> passes = interlaced ? adam7(width, height) : std::vector<Pass>{{height, width}};
  std::string raw;
  for (const Pass& pass : passes)
    for (uint32_t y = 0; y < pass.rows && rows > 0; ++y, --rows) {
      raw += '\0';  // no filter
      for (uint32_t x = 0; x < pass.columns; ++x)
        raw += char((x * 5 + y * 3) & 0xFF);
    }
  const std::string header =
      be32(width) + be32(height) + std::string("\x08\x00\x00\x00", 4) + char(interlaced ? 1 : 0);
  return "\x89PNG\r\n\x1A\n" + pngChunk("IHDR", header) + pngChunk("IDAT", zlibStored(raw)) +
         pngChunk("IEND", "");
}

// --- GIF

// `pixels` pixels as 8-bit LZW codes, each a pixel of its own (a clear
// code every 250, so that the codes stay 9 bits), then the end code, in
// data sub-blocks after the code size byte.
inline std::string lzwLiterals(uint32_t pixels)
{
  std::vector<uint32_t> codes = {256};
  for (uint32_t k = 0; k < pixels; ++k) {
    codes.push_back(k * 7 % 256);
    if (k % 250 == 249)
      codes.push_back(256);
  }
  codes.push_back(257);
  std::string packed;
  uint32_t held = 0;
  int bits = 0;
  for (const uint32_t code : codes) {
    held |= code << bits;
    for (bits += 9; bits >= 8; bits -= 8, held >>= 8)
      packed += char(held & 0xFF);
  }
  if (bits > 0)
    packed += char(held & 0xFF);
  std::string data = "\x08";
  for (size_t at = 0; at < packed.size(); at += 255) {
    const std::string piece = packed.substr(at, 255);
    data += char(piece.size()) + piece;
  }
  return data + '\0';
}

// A GIF of width x height with a grey colour table of 256 entries and one
// frame for each count of `coded`, the pixels its codes hold; then the
// trailer.
inline std::string gif(uint32_t width, uint32_t height, const std::vector<uint32_t>& coded)
{
  std::string g = "GIF89a" + le16(width) + le16(height) + std::string("\xF7\x00\x00", 3);
  for (int k = 0; k < 256; ++k)
    g += std::string(3, char(k));
  for (const uint32_t pixels : coded) {
    g += std::string("\x21\xF9\x04\x00\x0A\x00\x00\x00", 8);  // a delay of 0.1 s
    g += ',';  // an image of the screen's size, at its top left
    g += le16(0) + le16(0) + le16(width) + le16(height) + '\0' + lzwLiterals(pixels);
  }
  return g + ';';
}

// --- BMP

// A BMP of width x height pixels of 8 bits (a grey colour table) and run
// lengths: one run a row, an end of line after each of the first `rows`,
// then the end of the bitmap when asked for.
inline std::string rleBmp(uint32_t width, uint32_t height, uint32_t rows, bool endOfBitmap)
{
  std::string table;
  for (int k = 0; k < 256; ++k)
    table += std::string(3, char(k)) + '\0';
  std::string data;
  for (uint32_t y = 0; y < rows; ++y)
    data += std::string{char(width), char(y * 9), 0, 0};
  if (endOfBitmap)
    data += std::string("\x00\x01", 2);
  const uint32_t pixelsAt = 14 + 40 + uint32_t(table.size());
  return "BM" + le32(pixelsAt + uint32_t(data.size())) + le32(0) + le32(pixelsAt) + le32(40) +
         le32(width) + le32(height) + le16(1) + le16(8) + le32(1) + le32(uint32_t(data.size())) +
         le32(2835) + le32(2835) + le32(256) + le32(0) + table + data;
}

}  // namespace shortpictures
