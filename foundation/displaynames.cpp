#include "foundation/displaynames.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <glib.h>

namespace {

// U+21B5, downwards arrow with corner leftwards.
constexpr const char* kLineEndMark = "\xE2\x86\xB5";
// U+FFFD, the replacement character.
constexpr const char* kControlMark = "\xEF\xBF\xBD";

bool endsLine(gunichar c)
{
  return c == 0x0A || c == 0x0B || c == 0x0C || c == 0x0D || c == 0x85 || c == 0x2028 ||
         c == 0x2029;
}

// C0 and C1 control characters and DEL.
bool isControl(gunichar c)
{
  return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

}  // namespace

std::string xFile_DisplayName(std::string_view name)
{
  const std::string bytes(name);
  gchar* valid = g_filename_display_name(bytes.c_str());
  std::string shown;
  shown.reserve(bytes.size());
  for (const gchar* p = valid; *p; p = g_utf8_next_char(p)) {
    const gunichar c = g_utf8_get_char(p);
    if (endsLine(c))
      shown += kLineEndMark;
    else if (isControl(c))
      shown += kControlMark;
    else
      shown.append(p, size_t(g_utf8_next_char(p) - p));
  }
  g_free(valid);
  return shown;
}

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
