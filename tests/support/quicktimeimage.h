// A QuickTime image ('qtif') made from the bytes of an encoded picture, for
// the tests that read such files: no library here writes them. The file is
// two atoms, each a 32-bit big-endian size (header included) and a type:
// 'idsc', the 86-byte image description (codec, size, resolution, depth),
// then 'idat', the encoded picture itself.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace kvtest {

inline std::vector<uint8_t> quickTimeImage(const std::vector<uint8_t>& encoded,
                                           const char (&codec)[5], int16_t width, int16_t height)
{
  std::vector<uint8_t> out;
  auto put = [&out](uint64_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i)
      out.push_back(uint8_t(value >> (8 * i)));
  };
  auto putType = [&out](const char* type) { out.insert(out.end(), type, type + 4); };
  constexpr uint32_t kDescriptionSize = 86;
  put(8 + kDescriptionSize, 4);
  putType("idsc");
  put(kDescriptionSize, 4);
  putType(codec);
  put(0, 4 + 2 + 2);  // reserved, data reference index
  put(0, 2 + 2);      // version, revision
  putType("appl");    // vendor
  put(0, 4 + 4);      // temporal and spatial quality
  put(uint16_t(width), 2);
  put(uint16_t(height), 2);
  put(72 << 16, 4);              // horizontal resolution, 16.16
  put(72 << 16, 4);              // vertical resolution
  put(encoded.size(), 4);        // data size
  put(1, 2);                     // frame count
  out.insert(out.end(), 32, 0);  // compressor name: an empty Pascal string
  put(24, 2);                    // depth
  put(0xFFFF, 2);                // colour table: none
  put(8 + encoded.size(), 4);
  putType("idat");
  out.insert(out.end(), encoded.begin(), encoded.end());
  return out;
}

inline std::vector<uint8_t> fileBytes(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
}

inline bool writeFileBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return bool(out.flush());
}

// Writes a QuickTime image at `path` wrapping the encoded picture read from
// `encodedPath`; false when either file fails.
inline bool writeQuickTimeImage(const std::string& encodedPath, const char (&codec)[5],
                                int16_t width, int16_t height, const std::string& path)
{
  const std::vector<uint8_t> encoded = fileBytes(encodedPath);
  return !encoded.empty() && writeFileBytes(path, quickTimeImage(encoded, codec, width, height));
}

}  // namespace kvtest
