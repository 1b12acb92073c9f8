#include "platform/displaynames.h"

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

// Valid UTF-8 (from g_utf8_make_valid or a display name) on one line.
std::string oneLine(const gchar* valid)
{
  std::string shown;
  for (const gchar* p = valid; *p; p = g_utf8_next_char(p)) {
    const gunichar c = g_utf8_get_char(p);
    if (endsLine(c))
      shown += kLineEndMark;
    else if (isControl(c))
      shown += kControlMark;
    else
      shown.append(p, size_t(g_utf8_next_char(p) - p));
  }
  return shown;
}

}  // namespace

std::string xFile_DisplayName(std::string_view name)
{
  const std::string bytes(name);
  gchar* valid = g_filename_display_name(bytes.c_str());
  std::string shown = oneLine(valid);
  g_free(valid);
  return shown;
}

std::string xText_ShownLine(std::string_view text)
{
  const std::string bytes(text);
  gchar* valid = g_utf8_make_valid(bytes.c_str(), -1);
  std::string shown = oneLine(valid);
  g_free(valid);
  return shown;
}
