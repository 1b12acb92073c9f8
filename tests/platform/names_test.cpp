// Names reach every library in their one shown form, and checks of names
// fold case alike under every locale.
#include <glib.h>
#include <gtest/gtest.h>
#include <string>

#include "platform/asciicase.h"
#include "platform/displaynames.h"
#include "platform/menubar.h"
#include "platform/sniff.h"
#include "platform/ui.h"
#include "tests/support/turkish_locale.h"

namespace names_test {

namespace {

const std::string kLineEnd = "\xE2\x86\xB5";  // U+21B5
const std::string kMark = "\xEF\xBF\xBD";     // U+FFFD

// Valid UTF-8 without a control character: what GTK's labels and the
// accessibility bus (libdbus aborts on anything else) take.
bool isShownForm(const std::string& text)
{
  if (!g_utf8_validate(text.c_str(), gssize(text.size()), nullptr))
    return false;
  for (const gchar* p = text.c_str(); *p; p = g_utf8_next_char(p))
    if (g_unichar_iscntrl(g_utf8_get_char(p)))
      return false;
  return true;
}

// A folder name of bytes that are not UTF-8 and a line break, shown as
// the buttons show it.
const std::string kBadName = "caf\xE9\nlist\xFF";
const std::string kBadShown = "caf" + kMark + kLineEnd + "list" + kMark;

TEST(ShownLine, ShowsTextAsNamesAreShownAndLeavesAShownTextAsItIs)
{
  struct Case
  {
    std::string text, shown;
  };
  const Case cases[] = {
      {"Render to Screen", "Render to Screen"},
      {kBadName, kBadShown},
      {"tab\there\r\n", "tab" + kMark + "here" + kLineEnd + kLineEnd},
      {"\xE2\x80\x9C\xD7\xA2\xD7\xA6\xD7\x99\xD7\x9D\xE2\x80\x9D",
       "\xE2\x80\x9C\xD7\xA2\xD7\xA6\xD7\x99\xD7\x9D\xE2\x80\x9D"},
      {std::string("cut\0after", 9), "cut"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(xText_ShownLine(c.text), c.shown);
    EXPECT_EQ(xText_ShownLine(c.shown), c.shown);
  }
  EXPECT_EQ(xFile_DisplayName(kBadName), kBadShown);
}

// What the program hands the menus and the window titles, whatever bytes
// it holds, is kept and handed on in the shown form.
TEST(ShownLine, MenusAndWindowTitlesKeepTheShownForm)
{
  kvmenu::clear();
  constexpr int16_t kMenu = 300;
  ASSERT_TRUE(kvmenu::newMenu(kMenu, "Folders " + kBadName));
  ASSERT_TRUE(kvmenu::appendItem(kMenu, kBadName + " /O"));
  ASSERT_TRUE(kvmenu::appendItem(kMenu, "second"));
  kvmenu::setItemText(kMenu, 2, "two\nlines");
  EXPECT_EQ(kvmenu::menuTitle(kMenu), "Folders " + kBadShown);
  EXPECT_EQ(kvmenu::itemText(kMenu, 1), kBadShown);
  EXPECT_EQ(kvmenu::itemKey(kMenu, 1), 'O');
  EXPECT_EQ(kvmenu::itemText(kMenu, 2), "two" + kLineEnd + "lines");
  kvmenu::clear();

  kvui::startScripted();
  kvui::WindowRef window =
      kvui::newWindow(kvui::WindowKind::document, kvui::Rect{40, 40, 140, 240}, kBadName);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(kvui::windowTitle(window), kBadShown);
  kvui::setWindowTitle(window, "\xD7\xA2\xD7\xA6\xD7\x99\xD7\x9D\x01");
  EXPECT_EQ(kvui::windowTitle(window), "\xD7\xA2\xD7\xA6\xD7\x99\xD7\x9D" + kMark);
  EXPECT_TRUE(isShownForm(kvui::windowTitle(window)));
  kvui::disposeWindow(window);
  kvui::stop();
}

// Under a Turkish locale the C library folds 'I' to the dotless capital:
// the checks of names and extensions and the menus' command keys fold
// ASCII letters alone, and answer as under any other locale.
TEST(NameCase, ChecksOfNamesAnswerAlikeUnderATurkishLocale)
{
  const TurkishLocale turkish;
  if (!turkish.why().empty())
    GTEST_SKIP() << turkish.why();
  for (const char* name : {"CLIP.AVI", "Clip.Avi", "clip.avi", "HOLIDAY.DIVX", "RAW.IVF"})
    EXPECT_TRUE(kvsniff::nameSaysMovie(name)) << name;
  for (const char* name : {"PICTURE.TIF", "LIST.PDF", "IMAGE.GIF", "AVI"})
    EXPECT_FALSE(kvsniff::nameSaysMovie(name)) << name;
  EXPECT_TRUE(kvtext::endsWithIgnoringAsciiCase("PICTURE.TIFF", ".tiff"));
  EXPECT_TRUE(kvtext::equalsIgnoringAsciiCase("MOVIE", "movie"));
  // Beyond ASCII nothing is folded: no name is taken for another.
  EXPECT_FALSE(kvtext::equalsIgnoringAsciiCase("\xC4\xB0", "i"));

  kvmenu::clear();
  static uint32_t chosen = 0;
  kvmenu::setCommandHandler([](uint32_t command, int16_t) { chosen = command; });
  constexpr int16_t kMenu = 300;
  ASSERT_TRUE(kvmenu::newMenu(kMenu, "Items"));
  ASSERT_TRUE(kvmenu::insertMenu(kMenu));
  ASSERT_TRUE(kvmenu::appendItem(kMenu, "Info /i"));
  kvmenu::setItemCommand(kMenu, 1, 77);
  EXPECT_EQ(kvmenu::itemKey(kMenu, 1), 'I');
  EXPECT_TRUE(kvmenu::pressCommandKey('i'));
  EXPECT_EQ(chosen, 77u);
  kvmenu::clear();
}

}  // namespace

}  // namespace names_test
