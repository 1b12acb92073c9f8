// What the sniff's files share: a bounded view of a file's first bytes
// with its length, and the heads several kinds of file share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/sniff.h"

namespace kvsniff {

constexpr uint32_t code(const char (&s)[5])
{
  return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 |
         uint32_t(uint8_t(s[2])) << 8 | uint32_t(uint8_t(s[3]));
}

// A file's first bytes and, where known, its length. Every read past the
// bytes gives 0, so that a check may read a field without first testing
// that the bytes hold it.
class Head
{
public:
  Head(const uint8_t* bytes, size_t size, uint64_t length = kLengthUnknown)
      : bytes_(bytes), size_(size), length_(length)
  {}

  // The bytes of `magic` (its length given, so that it may hold zeros) at
  // `at`.
  template <size_t N>
  bool has(const char (&magic)[N], size_t at = 0) const
  {
    const size_t n = N - 1;
    return size_ >= at + n && std::memcmp(bytes_ + at, magic, n) == 0;
  }
  uint8_t at(size_t i) const { return i < size_ ? bytes_[i] : 0; }
  size_t size() const { return size_; }
  uint64_t length() const { return length_; }
  const uint8_t* data() const { return bytes_; }

  uint16_t u16be(size_t i) const { return uint16_t(at(i) << 8 | at(i + 1)); }
  uint32_t u32be(size_t i) const { return uint32_t(u16be(i)) << 16 | u16be(i + 2); }
  uint64_t u64be(size_t i) const { return uint64_t(u32be(i)) << 32 | u32be(i + 4); }
  uint16_t u16le(size_t i) const { return uint16_t(at(i) | at(i + 1) << 8); }
  uint32_t u32le(size_t i) const { return u16le(i) | uint32_t(u16le(i + 2)) << 16; }

  // Whether a part of the file that ends at byte `end` lies within it; any
  // does when the file's length is unknown.
  bool fits(uint64_t end) const { return length_ == kLengthUnknown || end <= length_; }
  // Whether bytes [from, from + n) are all within the bytes at hand.
  bool holds(size_t from, size_t n) const { return from <= size_ && n <= size_ - from; }

private:
  const uint8_t* bytes_;
  size_t size_;
  uint64_t length_;
};

// A kind of file known by the bytes it opens with.
struct Signature
{
  const char* name;
  const char* magic;
  size_t length;
};

// Whether the four bytes at `at` are the type `type`.
inline bool isType(const Head& h, size_t at, const char* type)
{
  return h.at(at) == uint8_t(type[0]) && h.at(at + 1) == uint8_t(type[1]) &&
         h.at(at + 2) == uint8_t(type[2]) && h.at(at + 3) == uint8_t(type[3]);
}

// The picture an ISO file's 'ftyp' box names by its major brand (HEIF or
// AVIF); null for any other.
const char* pictureBrandKind(const Head& h);

// Whether the first bytes show one of the pictures or movies the slots open
// (typeOfBytes gives a type): the kinds without a signature of their own
// are taken for a kind not read only when no other kind is seen.
bool showsTypeRead(const Head& h);

}  // namespace kvsniff
