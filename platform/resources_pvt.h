// What the two file layouts of a resource store (resources.cpp and
// resourcefork.cpp) share: big-endian fields, the readable type text, the
// failure with a reason and the range test.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kvres::pvt {

inline uint16_t getU16(const uint8_t* p)
{
  return uint16_t((p[0] << 8) | p[1]);
}
inline uint32_t getU32(const uint8_t* p)
{
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
inline void putU16(std::vector<uint8_t>& out, uint16_t v)
{
  out.push_back(uint8_t(v >> 8));
  out.push_back(uint8_t(v));
}
inline void putU32(std::vector<uint8_t>& out, uint32_t v)
{
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(uint8_t(v >> shift));
}
inline void setU32(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
  for (int i = 0; i < 4; ++i)
    out[at + i] = uint8_t(v >> (24 - 8 * i));
}
inline void setU16(std::vector<uint8_t>& out, size_t at, uint16_t v)
{
  out[at] = uint8_t(v >> 8);
  out[at + 1] = uint8_t(v);
}

// The four characters, '?' for one that does not print.
inline std::string typeText(uint32_t type)
{
  std::string s;
  for (int shift = 24; shift >= 0; shift -= 8) {
    char c = char(type >> shift);
    s += (c >= 32 && c < 127) ? c : '?';
  }
  return s;
}

inline bool fail(std::string* reason, std::string text)
{
  if (reason)
    *reason = std::move(text);
  return false;
}

// True when [offset, offset + length) lies inside [low, size).
inline bool inside(uint64_t offset, uint64_t length, uint64_t low, uint64_t size)
{
  return offset >= low && offset <= size && length <= size - offset;
}

}  // namespace kvres::pvt
