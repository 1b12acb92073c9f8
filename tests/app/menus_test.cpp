/*
 * Drives the application's menus and checks them from two sides: what the menu bar shows, read
 * through kvmenu, and the command table in gMenu that ties each command code to a menu, an item
 * and a name. Changes go in through gMenu by command code and are read back by menu and item
 * number. Choices go the other way: a chosen item or pressed key must end in a command that opens
 * a browser or quits. The last tests follow the Window menu as browsers open and change folder.
 */
#include <algorithm>

#include "app/maindoc.h"
#include "tests/app/app_fixture.h"

namespace menus_test {

namespace {

using MenusTest = AppFixture;

TEST_F(MenusTest, TheBarHoldsTheApplicationFileEditAndWindowMenus)
{
  // The whole list is compared, so an added, missing or reordered menu fails here.
  EXPECT_EQ(kvmenu::barMenus(), (std::vector<int16_t>{kAppMenuResourceID, kFileMenuID, kEditMenuID,
                                                      kvmenu::kWindowMenuID}));
  EXPECT_FALSE(kvmenu::menuExists(kRenderMenuID));
  EXPECT_EQ(kvmenu::menuTitle(kAppMenuResourceID), "Kovrelin Browser");
  EXPECT_EQ(kvmenu::itemText(kAppMenuResourceID, 1), "About Kovrelin Browser\xE2\x80\xA6");
  EXPECT_EQ(kvmenu::itemCommand(kAppMenuResourceID, 1), fourcc("abou"));
  // Items are numbered from 1, so the count is also the number of the last item.
  int16_t quit = kvmenu::itemCount(kAppMenuResourceID);
  EXPECT_EQ(kvmenu::itemText(kAppMenuResourceID, quit), "Quit");
  EXPECT_EQ(kvmenu::itemKey(kAppMenuResourceID, quit), 'Q');
  EXPECT_EQ(kvmenu::itemCommand(kAppMenuResourceID, quit), fourcc("quit"));

  // A command of 0 marks a separator, and a key of 0 an item without a command key.
  struct Item
  {
    int16_t menu, item;
    const char* text;
    uint32_t command;
    char key;
  };
  const Item items[] = {
      {2, 1, "New Browser", fourcc("new "), 0},
      {2, 2, "-", 0, 0},
      {2, 3, "Open in Kovrelin\xE2\x80\xA6", fourcc("open"), 'O'},
      {2, 4, "Send to Plodex", 91, 'L'},
      {2, 6, "Browse directory", fourcc("broi"), 0},
      {3, 1, "Undo", fourcc("undo"), 'Z'},
      {3, 5, "Paste", fourcc("past"), 'V'},
      {3, 6, "Clear", fourcc("clea"), 0},
  };
  for (const Item& it : items) {
    SCOPED_TRACE(it.text);
    EXPECT_EQ(kvmenu::itemText(it.menu, it.item), it.text);
    EXPECT_EQ(kvmenu::itemCommand(it.menu, it.item), it.command);
    EXPECT_EQ(kvmenu::itemKey(it.menu, it.item), it.key);
    if (it.command == 0) {
      EXPECT_TRUE(kvmenu::isSeparator(it.menu, it.item));
      EXPECT_FALSE(kvmenu::isItemEnabled(it.menu, it.item));
    }
  }
  // The Render definitions are there though their menu is not.
  gMenu.GetMenusOpInfos(kRenderMenuID, 3);
  EXPECT_EQ(gMenu.currentCommand, int32_t(fourcc("rndr")));
  EXPECT_EQ(pascalText(gMenu.currentText), "Render Pict\xE2\x80\xA6");
  // A place with no definition must clear both fields; otherwise the Render answer just read would
  // still stand there.
  gMenu.GetMenusOpInfos(9, 1);
  EXPECT_EQ(gMenu.currentCommand, 0);
  EXPECT_EQ(gMenu.currentText[0], 0);
}

TEST_F(MenusTest, ACommandDefinedTwiceKeepsOneEntryAtItsLastPlace)
{
  int16_t before = gMenu.commandCount;
  Str255 text;
  SetPString(text, "Again");
  // "new " already stands at item 1 of the File menu. Adding it again moves that entry to Edit
  // item 4 and renames it, so the count stays the same.
  gMenu.AddToCmdTable(int32_t(fourcc("new ")), 4, kEditMenuID, text);
  EXPECT_EQ(gMenu.commandCount, before);
  const AppMenuCmd* entry = gMenu.GetOpcodeEntry(int32_t(fourcc("new ")));
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->menu, kEditMenuID);
  EXPECT_EQ(entry->item, 4);
  EXPECT_EQ(pascalText(entry->name), "Again");
  EXPECT_EQ(gMenu.GetMenusOpcode(kEditMenuID, 4), int32_t(fourcc("new ")));
  Str255 name;
  gMenu.GetOpcodeName(int32_t(fourcc("zzzz")), name);
  EXPECT_EQ(pascalText(name), "Unfound");
}

TEST_F(MenusTest, The128thEntryBeepsThrice)
{
  Str255 text;
  SetPString(text, "x");
  // The code grows with the count, so each pass adds a new command. A repeated code would only
  // replace its entry, and the loop would never end.
  while (gMenu.commandCount < kCmdTableLimit)
    gMenu.AddToCmdTable(1000 + gMenu.commandCount, 1, kFileMenuID, text);
  // The beep counter keeps running, so only the difference is checked.
  int32_t beeps = kvui::script::beeps();
  gMenu.AddToCmdTable(5000, 1, kFileMenuID, text);
  EXPECT_EQ(kvui::script::beeps(), beeps + 3);
  EXPECT_EQ(gMenu.commandCount, kCmdTableLimit);
  EXPECT_EQ(gMenu.GetOpcodeEntry(5000), nullptr);
}

TEST_F(MenusTest, ChecksNamesAndFlagsReachTheMenus)
{
  gMenu.UpdateMenuCheck(int32_t(fourcc("broi")), true);
  EXPECT_EQ(kvmenu::itemMark(kFileMenuID, 6), kvmenu::kCheckMark);
  gMenu.UpdateMenuCheck(int32_t(fourcc("broi")), false);
  EXPECT_EQ(kvmenu::itemMark(kFileMenuID, 6), 0);
  Str255 text;
  SetPString(text, "Browse folder");
  gMenu.UpdateMenuName(int32_t(fourcc("broi")), text);
  EXPECT_EQ(kvmenu::itemText(kFileMenuID, 6), "Browse folder");
  gMenu.UpdateMenuFlag(int32_t(fourcc("broi")), false);
  EXPECT_FALSE(kvmenu::isItemEnabled(kFileMenuID, 6));
  // Rebuilding goes back to the defined text, so the new name is lost, while the menu keeps its
  // second place in the bar.
  gMenu.RebuildMenu(kFileMenuID);
  EXPECT_EQ(kvmenu::barMenus()[1], kFileMenuID);
  EXPECT_EQ(kvmenu::itemText(kFileMenuID, 6), "Browse directory");
}

TEST_F(MenusTest, ChoicesAndCommandKeysBecomeCommands)
{
  EXPECT_TRUE(kvmenu::chooseItem(kFileMenuID, 1));  // New Browser
  ASSERT_NE(gCurDoc, nullptr);
  // Taken before the quit, which leaves gCurDoc null; afterwards it is only compared with the open
  // windows.
  kvui::WindowRef window = static_cast<TWindow*>(gCurDoc)->window;
  EXPECT_EQ(kvmenu::itemCount(kvmenu::kWindowMenuID), 1);
  EXPECT_EQ(kvmenu::itemText(kvmenu::kWindowMenuID, 1),
            static_cast<IB_MainDoc*>(gCurDoc)->shownFolder.name);
  EXPECT_EQ(kvui::windowTitle(window), "Kovrelin Browser");
  EXPECT_FALSE(kvmenu::chooseItem(kFileMenuID, 2));  // a separator
  EXPECT_FALSE(kvmenu::pressCommandKey('Z'));        // Undo is disabled
  // A lower-case q must match the item's key 'Q'.
  EXPECT_TRUE(kvmenu::pressCommandKey('q'));
  EXPECT_EQ(gCurDoc, nullptr);
  EXPECT_EQ(gDocRegistry[0], nullptr);
  EXPECT_TRUE(std::find(kvui::windows().begin(), kvui::windows().end(), window) ==
              kvui::windows().end());
}

// Each browser is listed by the folder it shows; folders of the same name
// in different places by their paths.
TEST_F(MenusTest, TheWindowMenuNamesEachBrowserByItsFolder)
{
  TempFolder tmp;
  // The files are there only to make their folders, two of which are named Blends.
  for (const char* folder : {"Blends/x", "Sound/x", "Other/Blends/x"})
    tmp.write(folder);
  IB_MainDoc* browsers[2];
  for (IB_MainDoc*& browser : browsers) {
    ASSERT_TRUE(kvmenu::chooseItem(kFileMenuID, 1));  // New Browser
    browser = static_cast<IB_MainDoc*>(gCurDoc);
    ASSERT_NE(browser, nullptr);
  }
  auto entries = [] {
    std::vector<std::string> names;
    for (int16_t k = 1; k <= kvmenu::itemCount(kvmenu::kWindowMenuID); ++k)
      names.push_back(kvmenu::itemText(kvmenu::kWindowMenuID, k));
    // Sorted, so the checks don't depend on the order of the menu.
    std::sort(names.begin(), names.end());
    return names;
  };
  browsers[0]->ShowFolder(tmp.ref("Blends"));
  browsers[1]->ShowFolder(tmp.ref("Sound"));
  EXPECT_EQ(entries(), (std::vector<std::string>{"Blends", "Sound"}));
  // Only the second browser moves, yet both entries must change from name to path, since both
  // folders are now called Blends.
  browsers[1]->ShowFolder(tmp.ref("Other/Blends"));
  EXPECT_EQ(entries(),
            (std::vector<std::string>{tmp.ref("Blends").path(), tmp.ref("Other/Blends").path()}));
  for (IB_MainDoc* browser : browsers)
    EXPECT_EQ(kvui::windowTitle(browser->window), "Kovrelin Browser");
}

// Every browser has its entry by its folder, however many are open.
TEST_F(MenusTest, TheWindowMenuNamesEveryBrowser)
{
  constexpr int kBrowsers = 34;
  for (int k = 0; k < kBrowsers; ++k)
    ASSERT_TRUE(kvmenu::chooseItem(kFileMenuID, 1));  // New Browser
  // New browsers are expected to show the same folder, so one name serves for all. Sharing one
  // place, they keep the plain name instead of a path.
  const std::string folder = static_cast<IB_MainDoc*>(gCurDoc)->shownFolder.name;
  ASSERT_FALSE(folder.empty());
  ASSERT_EQ(kvmenu::itemCount(kvmenu::kWindowMenuID), kBrowsers);
  for (int16_t k = 1; k <= kBrowsers; ++k)
    EXPECT_EQ(kvmenu::itemText(kvmenu::kWindowMenuID, k), folder) << k;
}

}  // namespace

}  // namespace menus_test
