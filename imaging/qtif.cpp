#include "imaging/qtif.h"

#include <cstring>

#include "foundation/types.h"
#include "platform/sniff.h"

namespace kvqtif {

namespace {

uint64_t bigEndian(const uint8_t* p, int bytes)
{
  uint64_t value = 0;
  for (int i = 0; i < bytes; ++i)
    value = value << 8 | p[i];
  return value;
}

// The atom at `at`: its header's and its whole length. A stored size of 0
// runs to the end of the file; 1 means a 64-bit size follows the type. False
// when the header or the atom does not fit in the bytes left.
bool atomAt(const uint8_t* data, size_t size, size_t at, size_t* header, uint64_t* length)
{
  const size_t left = size - at;
  if (left < 8)
    return false;
  *header = 8;
  *length = bigEndian(data + at, 4);
  if (*length == 0) {
    *length = left;
  } else if (*length == 1) {
    if (left < 16)
      return false;
    *header = 16;
    *length = bigEndian(data + at + 8, 8);
  }
  return *length >= *header && *length <= left;
}

}  // namespace

bool looksLikeQuickTimeImage(const uint8_t* data, size_t size)
{
  return data != nullptr && kvsniff::typeOfBytes(data, size) == fourcc("qtif");
}

bool findImageData(const uint8_t* data, size_t size, size_t* offset, size_t* length)
{
  size_t at = 0;
  for (int atom = 0; atom < kMaxAtoms && data != nullptr && at < size; ++atom) {
    size_t header = 0;
    uint64_t atomLength = 0;
    if (!atomAt(data, size, at, &header, &atomLength))
      return false;
    if (std::memcmp(data + at + 4, "idat", 4) == 0) {
      *offset = at + header;
      *length = size_t(atomLength) - header;
      return true;
    }
    at += size_t(atomLength);
  }
  return false;
}

bool read(const uint8_t* data, size_t size, kvimg::Pixels* out, std::string* why)
{
  size_t offset = 0, length = 0;
  if (!findImageData(data, size, &offset, &length) ||
      // A QuickTime image inside would reach the image library's own reader.
      looksLikeQuickTimeImage(data + offset, length)) {
    if (why != nullptr)
      *why = "no picture data in the QuickTime image";
    return false;
  }
  return kvimg::decodeBytes(data + offset, length, out, why);
}

}  // namespace kvqtif
