/*
 * Checks the pop-up menus built from string lists, file references, colours, names, resources and
 * favourite folders, and the font-size lookup. The fixture writes a small resource file, opens it
 * as the application's store and starts the scripted backend with the mouse at a known point. A
 * test queues a choice first, because the menu call consumes it and returns at once; with none
 * queued the call returns 0. The entries and position are then read from the backend's record of
 * the last menu shown.
 */
#include "ui/popupmenus.h"

#include <gtest/gtest.h>
#include <string>

#include "../platform/tempfolder.h"
#include "foundation/iodata.h"
#include "imaging/ports.h"
#include "platform/resources.h"
#include "platform/ui.h"
#include "ui/porttext.h"

namespace popupmenus_test {

namespace {

using kvui::script::lastMenu;
using kvui::script::lastMenuRecord;
using kvui::script::menuChoice;

constexpr int16_t kList = 300, kColours = 301, kTwenty = 302;

class PopUpMenus : public ::testing::Test
{
protected:
  void SetUp() override
  {
    kvres::Store s;
    // The leading "3" is an ordinary string in the list. A negative count skips it, so -3 shows
    // "one" to "three", while a positive count starts with it.
    s.put({kResStringList, kList, "", kvres::makeStringList({"3", "one", "two", "three", "four"})});
    s.put({kResStringList, kColours, "", kvres::makeStringList({"Colour "})});
    std::vector<std::string> twenty;
    for (int i = 1; i <= 20; ++i)
      twenty.push_back('s' + std::to_string(i));
    s.put({kResStringList, kTwenty, "", kvres::makeStringList(twenty)});
    s.put({kResFontSize, 500, "", {0, 4, 0, 18}});
    // These resources carry no data; the menu needs only their IDs and names.
    s.put({fourcc("Mode"), 7, "Seven", {}});
    s.put({fourcc("Mode"), 9, "Nine", {}});
    std::string path = tmp.ref("app.rsrc").path();
    ASSERT_TRUE(kvres::writeStoreFile(path, s, nullptr));
    ASSERT_TRUE(kvres::openApplicationStore(path));
    kvui::startScripted();
    kvui::script::mouse({100, 200}, false);
    kvui::pump();
  }
  void TearDown() override
  {
    kvui::stop();
    kvres::closeAllStores();
  }
  TempFolder tmp;
};

std::vector<std::string> texts()
{
  std::vector<std::string> out;
  for (const kvui::MenuEntry& e : lastMenu())
    out.push_back(e.text);
  return out;
}

TEST_F(PopUpMenus, StringListItemsChecksAndDisabledEntries)
{
  menuChoice(2);
  // Bit 0 stands for the first item in both masks: 0b101 checks items 1 and 3, and 0b010 disables
  // item 2. The scripted choice of item 2 is still returned.
  EXPECT_EQ(DoPopUpDirectMenu(kList, -3, 0, 0b101, 0b010), 2);
  EXPECT_EQ(texts(), (std::vector<std::string>{"one", "two", "three"}));
  EXPECT_TRUE(lastMenu()[0].checked);
  EXPECT_FALSE(lastMenu()[1].checked);
  EXPECT_TRUE(lastMenu()[2].checked);
  EXPECT_TRUE(lastMenu()[0].enabled);
  EXPECT_FALSE(lastMenu()[1].enabled);
  EXPECT_EQ(lastMenuRecord().placement.underMouse, 1);
  EXPECT_EQ(lastMenuRecord().placement.fontSize, kPopUpMenuSize);

  // A positive count starts at the first string; a count past the list is
  // held to it; nothing chosen gives 0.
  EXPECT_EQ(DoPopUpDirectMenu(kList, 2, 0, 0, 0), 0);
  EXPECT_EQ(texts(), (std::vector<std::string>{"3", "one"}));
  DoPopUpDirectMenu(kList, 40, 0, 0, 0);
  EXPECT_EQ(lastMenu().size(), 5u);
  // The record keeps the previous menu when none is shown, so the counter is what proves that no
  // menu appeared.
  int32_t shown = lastMenuRecord().shown;
  EXPECT_EQ(DoPopUpDirectMenu(999, 3, 0, 0, 0), 0);  // no list: no menu
  EXPECT_EQ(lastMenuRecord().shown, shown);
}

TEST_F(PopUpMenus, SpecListHoldsAtMost32Items)
{
  std::vector<FileRef> refs;
  for (int i = 0; i < 20; ++i)
    refs.push_back(tmp.write('f' + std::to_string(i) + ".kovr"));
  menuChoice(25);
  // The 20 strings come first and leave room for 12 of the 20 references, f0 to f11. Choices count
  // across both groups, so 25 is the fifth reference, f4.
  EXPECT_EQ(DoPopUpDirectMenuSpecList(kTwenty, 20, 130, 1u << 20, 1u << 20, refs.data(), 20), 25);
  ASSERT_EQ(lastMenu().size(), 32u);
  EXPECT_EQ(lastMenu()[19].text, "s20");
  EXPECT_EQ(lastMenu()[20].text, "f0.kovr");
  EXPECT_EQ(lastMenu()[31].text, "f11.kovr");
  EXPECT_TRUE(lastMenu()[20].checked);  // bit 20 checks item 21
  EXPECT_TRUE(lastMenu()[20].enabled);  // references are never disabled
  // Only the low seven bits of 130 pick the item under the mouse, giving 2.
  EXPECT_EQ(lastMenuRecord().placement.underMouse, 130 & 127);
  EXPECT_EQ(lastMenuRecord().where, (kvui::Point{112, 204}));
}

TEST_F(PopUpMenus, ColourNameAndResourceMenus)
{
  normalcolor colours[3] = {{0, 255, 0, 0}, {0, 1, 2, 3}, {0, 0, 128, 255}};
  menuChoice(3);
  EXPECT_EQ(DoColorPopUpDirectMenu(kColours, 3, 2, colours), 3);
  EXPECT_EQ(texts(), (std::vector<std::string>{"Colour 1", "Colour 2", "Colour 3"}));
  EXPECT_TRUE(lastMenu()[1].coloured);
  // Multiplying by 257 widens a byte to 16 bits, so that 255 would become 65535.
  EXPECT_EQ(int(lastMenu()[1].red) * 257, 257);
  EXPECT_EQ(int(lastMenu()[2].green) * 257, 128 * 257);
  EXPECT_EQ(lastMenu()[2].blue, 255);
  // The menu opens 2 up and 4 to the right of the mouse at (100, 200); DoResPopMenu below applies
  // the same offset to the point it is given.
  EXPECT_EQ(lastMenuRecord().where, (kvui::Point{98, 204}));

  // Pascal strings in rows of 64 bytes, length first. The literals are split because a hex escape
  // would otherwise swallow the letters that follow it.
  const unsigned char names[2][64] = {
      "\x03"
      "abc",
      "\x02"
      "de"};
  menuChoice(1);
  EXPECT_EQ(DoPopUpDirectMenuNameList(1, 0, names, 2), 1);
  EXPECT_EQ(texts(), (std::vector<std::string>{"abc", "de"}));

  unsigned char chosen[256] = {};
  menuChoice(2);
  // Returns the ID of the chosen resource, 9, not its position 2, and writes its name as a Pascal
  // string.
  EXPECT_EQ(DoResPopMenu(Point{50, 60}, fourcc("Mode"), chosen), 9);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(chosen + 1), chosen[0]), "Nine");
  EXPECT_EQ(lastMenuRecord().where, (kvui::Point{48, 64}));
  EXPECT_EQ(DoResPopMenu(Point{50, 60}, fourcc("Mode"), chosen), 0);
}

TEST_F(PopUpMenus, FavouriteFoldersAndFontSize)
{
  SetUpNavUserDatas(&gIOdata, 0, fourcc("KOVR"), fourcc("TEXT"));
  // Slot 0 is left alone and appears as the application directory. The count has to be raised by
  // hand to include this entry.
  gIOdata.favourites[1] = tmp.folder("Pictures");
  gIOdata.favouriteCount = 2;
  menuChoice(2);
  EXPECT_EQ(PopUpFavoriteDir(Point{10, 10}), 2);
  EXPECT_EQ(texts(), (std::vector<std::string>{"Application directory", "Pictures"}));

  std::vector<uint8_t> pixels(16 * 16 * 4);
  // The port draws into the vector's memory with rows of 16 x 4 = 64 bytes, so the vector must
  // outlive it.
  CGrafPtr port = NewPixelPort(pixels.data(), 64, Rect{0, 0, 16, 16}, 32, fourcc("BGRA"));
  SetGWorld(port, nullptr);
  // Resource 500 exists, so its font 4 and size 18 win over the arguments; 501 does not, so font 1
  // and size 9 apply.
  SetFontAndSize(500, 1, 9);
  EXPECT_EQ(GetPortTextStyle(port).font, 4);
  EXPECT_EQ(GetPortTextStyle(port).size, 18);
  SetFontAndSize(501, 1, 9);
  EXPECT_EQ(GetPortTextStyle(port).font, 1);
  EXPECT_EQ(GetPortTextStyle(port).size, 9);
  // The port stops being current before its text style and the port itself are released, so
  // nothing keeps pointing at it.
  SetGWorld(nullptr, nullptr);
  ForgetPortTextStyle(port);
  DisposePixelPort(port);
}

}  // namespace

}  // namespace popupmenus_test
