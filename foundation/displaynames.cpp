#include "foundation/displaynames.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

void xFile_DisplayPName(std::string_view name, Str255 out)
{
  const std::string shown = xFile_DisplayName(name);
  size_t length = std::min<size_t>(shown.size(), 255);
  // Not inside a character: back to the start of the one cut.
  if (length < shown.size())
    while (length > 0 && (uint8_t(shown[length]) & 0xC0) == 0x80)
      --length;
  std::memcpy(out + 1, shown.data(), length);
  out[0] = uint8_t(length);
}
