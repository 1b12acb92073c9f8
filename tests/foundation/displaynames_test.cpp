// Names from the disk as the program shows them: valid UTF-8 on one line,
// as GLib's display names show bytes that are not UTF-8.
#include "foundation/displaynames.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <string>

namespace displaynames_test {

namespace {

const std::string kLineEnd = "\xE2\x86\xB5";  // U+21B5
const std::string kMark = "\xEF\xBF\xBD";     // U+FFFD

TEST(DisplayName, LineEndsAndControlsBecomeMarksAndOtherBytesShowAsGLibShowsThem)
{
  struct Case
  {
    std::string name;
    std::string shown;
  };
  const Case cases[] = {
      {"plain.kovr", "plain.kovr"},
      {"caf\xC3\xA9 \xE2\x80\x9Cq\xE2\x80\x9D", "caf\xC3\xA9 \xE2\x80\x9Cq\xE2\x80\x9D"},
      {"two\nlines", "two" + kLineEnd + "lines"},
      {"dos\r\nend", "dos" + kLineEnd + kLineEnd + "end"},
      {"v\x0B"
       "f\x0C",
       "v" + kLineEnd + "f" + kLineEnd},
      {"next\xC2\x85line", "next" + kLineEnd + "line"},
      {"ls\xE2\x80\xA8ps\xE2\x80\xA9", "ls" + kLineEnd + "ps" + kLineEnd},
      {"tab\there", "tab" + kMark + "here"},
      {"bell\a esc\x1B del\x7F", "bell" + kMark + " esc" + kMark + " del" + kMark},
      {"csi\xC2\x9B", "csi" + kMark},
      // Latin-1 and UTF-16 bytes: one mark a byte, as GLib shows them.
      {"caf\xE9", "caf" + kMark},
      {"\xFF\xFE", kMark + kMark},
      {"cut\xE2\x82", "cut" + kMark + kMark},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(xFile_DisplayName(c.name), c.shown);
  }
}

// Whatever byte a name holds, what is shown is valid UTF-8 without a
// control character, and a name without control characters is shown
// exactly as GLib's display name.
TEST(DisplayName, EveryByteGivesOneLineOfValidText)
{
  for (int byte = 1; byte < 256; ++byte) {
    const std::string name = std::string("a") + char(byte) + "z";
    SCOPED_TRACE(byte);
    const std::string shown = xFile_DisplayName(name);
    ASSERT_TRUE(g_utf8_validate(shown.c_str(), gssize(shown.size()), nullptr));
    for (const gchar* p = shown.c_str(); *p; p = g_utf8_next_char(p)) {
      const gunichar c = g_utf8_get_char(p);
      EXPECT_FALSE(g_unichar_iscntrl(c) || c == 0x2028 || c == 0x2029) << c;
    }
    if (byte >= 0x20 && byte != 0x7F) {
      gchar* glib = g_filename_display_name(name.c_str());
      EXPECT_EQ(shown, glib);
      g_free(glib);
    }
  }
}

// As a Pascal string the shown name is cut at a character boundary: a
// name of Latin-1 bytes grows to three bytes a character.
TEST(DisplayName, APascalNameIsCutBetweenCharacters)
{
  Str255 out;
  xFile_DisplayPName("a" + std::string(100, '\xE9'), out);
  ASSERT_EQ(out[0], 1 + 84 * 3);
  std::string expected = "a";
  for (int k = 0; k < 84; ++k)
    expected += kMark;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(out + 1), out[0]), expected);
  xFile_DisplayPName("two\nlines", out);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(out + 1), out[0]),
            "two" + kLineEnd + "lines");
}

}  // namespace

}  // namespace displaynames_test
