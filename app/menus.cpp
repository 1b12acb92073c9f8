/*
 * Builds the menu bar and keeps commandTable, which ties a command to its menu item.
 * GetMenusOpInfos copies a row of the fixed definitions into currentCommand and currentText;
 * InstallMenus and RebuildMenu create the menus from there and enter the items that have a command
 * in the table. Afterwards the table is searched both ways: from a command to its item, to rename,
 * check or enable it, and from an item to its command. A command is therefore found only once its
 * menu has been installed. For the window menu, a browser is named after the folder it shows.
 */
#include "app/menus.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/maindoc.h"
#include "foundation/appshell.h"
#include "foundation/pstrings.h"
#include "platform/displaynames.h"
#include "platform/menubar.h"
#include "platform/resources.h"
#include "ui/registry.h"

AppMenus gMenu;

namespace {

constexpr uint8_t kCheckMark = 18;

// The row with item 0 stands for the menu itself and its text is the title. Its count must match
// the rows that follow, because the builders loop up to it: {2, 0, 6, "File"} makes them ask for
// items 1 to 6. On an item's row, command 0 marks a line that cannot be chosen.
struct MenuDefinition
{
  int16_t menu;
  int16_t item;
  int32_t command;  // item 0: the number of items
  const char* text;
};

// The menus the program builds, byte for byte. \xE2\x80\xA6 is the ellipsis
// U+2026; "/X" gives the command key Ctrl+X.
constexpr MenuDefinition kMenuDefinitions[] = {
    {2, 0, 6, "File"},
    {2, 1, int32_t(fourcc("new ")), "New Browser"},
    {2, 2, 0, "-"},
    {2, 3, int32_t(fourcc("open")), "Open in Kovrelin\xE2\x80\xA6 /O"},
    {2, 4, 91, "Send to Plodex /L"},
    {2, 5, 0, "-"},
    {2, 6, int32_t(fourcc("broi")), "Browse directory"},
    {3, 0, 6, "Edit"},
    {3, 1, int32_t(fourcc("undo")), "Undo /Z"},
    {3, 2, 0, "-"},
    {3, 3, int32_t(fourcc("cut ")), "Cut /X"},
    {3, 4, int32_t(fourcc("copy")), "Copy /C"},
    {3, 5, int32_t(fourcc("past")), "Paste /V"},
    {3, 6, int32_t(fourcc("clea")), "Clear "},
    {4, 0, 4, "Render"},
    {4, 1, int32_t(fourcc("rndS")), "Render to Screen"},
    {4, 2, 0, "-"},
    {4, 3, int32_t(fourcc("rndr")), "Render Pict\xE2\x80\xA6"},
    {4, 4, int32_t(fourcc("rndM")), "Render Movie\xE2\x80\xA6"},
};

std::string textOf(ConstStringPtr p)
{
  return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

// Cuts to 63 characters so that text and length byte fit a 64-byte Str63, whatever length the
// source has.
void copyCut63(StringPtr out, ConstStringPtr text)
{
  uint8_t n = std::min<uint8_t>(text[0], 63);
  out[0] = n;
  std::memcpy(out + 1, text + 1, n);
}

// The browsers that are open, in registry order.
std::vector<const IB_MainDoc*> openBrowsers()
{
  std::vector<const IB_MainDoc*> list;
  for (Edoc* doc : gDocRegistry)
    if (const auto* browser = dynamic_cast<const IB_MainDoc*>(doc))
      list.push_back(browser);
  return list;
}

// A browser's entry in the window menu: the name of the folder it shows, or
// its whole path when another browser shows a folder of the same name, as
// the buttons show names. Other windows keep their title (an empty answer).
std::string browserMenuName(kvui::WindowRef window)
{
  const auto browsers = openBrowsers();
  const auto self = std::find_if(browsers.begin(), browsers.end(),
                                 [&](const IB_MainDoc* b) { return b->window == window; });
  if (self == browsers.end() || (*self)->shownFolder.empty())
    return {};
  const FileRef& folder = (*self)->shownFolder;
  // Two browsers on the same folder don't count as a clash, since the path would not tell them
  // apart either. A folder with an empty name is shown by its path too.
  const bool nameShared = std::any_of(browsers.begin(), browsers.end(), [&](const IB_MainDoc* b) {
    return b != *self && b->shownFolder.name == folder.name && !(b->shownFolder == folder);
  });
  return xFile_DisplayName(nameShared || folder.name.empty() ? folder.path() : folder.name);
}

}  // namespace

// The answer is left in members that the next call overwrites, so callers copy what they need
// first. Without a matching row the result is still true, with command 0 and an empty text.
bool AppMenus::GetMenusOpInfos(int16_t menuID, int16_t item)
{
  reserved = 0;
  currentCommand = 0;
  currentText[0] = 0;
  for (const MenuDefinition& d : kMenuDefinitions) {
    if (d.menu == menuID && d.item == item) {
      currentCommand = d.command;
      SetPString(currentText, d.text);
      break;
    }
  }
  return true;
}

void AppMenus::AppMenusInit()
{
  gAppInfos.fileRecordCount = 0;
  gAppInfos.recentMenuID = 0;
  for (frefinfos& r : gAppInfos.fileRecords) {
    r.state = 0;
    r.name[0] = 0;
  }
}

void AppMenus::InstallMenus(int16_t last)
{
  lastMenuID = last;
  AppMenusInit();
  std::vector<std::string> application;
  kvres::Resource menu;
  if (kvres::getResource(kResMenu, kAppMenuResourceID, &menu))
    application = kvres::parseStringList(menu.data);
  if (!application.empty() && kvmenu::newMenu(kAppMenuResourceID, application[0])) {
    // String 0 is the title, so string i becomes item i. These items get their commands straight
    // from the menu bar calls and are not entered in commandTable.
    for (size_t i = 1; i < application.size(); ++i)
      kvmenu::appendItem(kAppMenuResourceID, application[i]);
    kvmenu::insertMenu(kAppMenuResourceID);
    kvmenu::setItemCommand(kAppMenuResourceID, 1, fourcc("abou"));
    // The old system gave the application menu its Quit item.
    int16_t quit = kvmenu::itemCount(kAppMenuResourceID);
    if (quit > 1)
      kvmenu::setItemCommand(kAppMenuResourceID, quit, fourcc("quit"));
    menus[1] = true;
  }
  // The id also indexes menus[], hence the second bound. A menu that cannot be created costs a
  // beep and the others are still built.
  for (int16_t id = 2; id <= last && id < kAppMenuSlots; ++id) {
    GetMenusOpInfos(id, 0);
    int16_t count = int16_t(currentCommand);
    if (!kvmenu::newMenu(id, textOf(currentText))) {
      PlayAlertSound();
      continue;
    }
    menus[id] = true;
    InstallMenuItems(id, count);
    kvmenu::insertMenu(id);
  }
  kvmenu::insertWindowMenu();
  kvmenu::setWindowNamer(browserMenuName);
  kvmenu::drawMenuBar();
}

void AppMenus::InstallMenuItems(int16_t menuID, int16_t count)
{
  for (int16_t item = 1; item <= count; ++item) {
    GetMenusOpInfos(menuID, item);
    int32_t command = currentCommand;
    Str63 text;
    std::memcpy(text, currentText, sizeof text);
    // Appended before AddToCmdTable, which sets the command on the item by its number.
    kvmenu::appendItem(menuID, textOf(text));
    AddToCmdTable(command, item, menuID, text);
    if (command == 0)
      kvmenu::enableItem(menuID, item, false);
  }
}

// Reads entry.command, so a new entry must have its command filled in before this is called.
void AppMenus::SetEntry(AppMenuCmd& entry, int16_t item, int16_t menuID, ConstStringPtr text)
{
  entry.item = item;
  entry.menu = menuID;
  copyCut63(entry.name, text);
  kvmenu::setItemCommand(menuID, item, uint32_t(entry.command));
}

void AppMenus::AddToCmdTable(int32_t command, int16_t item, int16_t menuID, ConstStringPtr text)
{
  if (command <= 0)
    return;
  // A command has one entry here: adding it again for another item moves the entry there, and
  // lookups by command then find the later item.
  for (int16_t i = 0; i < commandCount; ++i) {
    if (commandTable[i].command == command) {
      SetEntry(commandTable[i], item, menuID, text);
      return;
    }
  }
  // With the table full, the item still sends its command, but lookups in the table won't find it.
  if (commandCount + 1 > kCmdTableLimit) {
    PlayAlertSound();
    PlayAlertSound();
    PlayAlertSound();
    kvmenu::setItemCommand(menuID, item, uint32_t(command));
    return;
  }
  AppMenuCmd& entry = commandTable[commandCount++];
  entry.command = command;
  SetEntry(entry, item, menuID, text);
}

// Builds the menu anew from the definitions, so an item text changed by UpdateMenuName goes back
// to the defined one. A menu id without a definition is only deleted.
void AppMenus::RebuildMenu(int16_t menuID)
{
  kvmenu::deleteMenu(menuID);
  GetMenusOpInfos(menuID, 0);
  int16_t count = int16_t(currentCommand);
  if (currentText[0] == 0)
    return;
  if (!kvmenu::newMenu(menuID, textOf(currentText))) {
    PlayAlertSound();
    return;
  }
  for (int16_t item = 1; item <= count; ++item) {
    GetMenusOpInfos(menuID, item);
    int32_t command = currentCommand;
    Str63 text;
    std::memcpy(text, currentText, sizeof text);
    kvmenu::appendItem(menuID, textOf(text));
    if (!UpdateCmdTable(command, item, menuID, text))
      AddToCmdTable(command, item, menuID, text);
    if (command == 0)
      kvmenu::enableItem(menuID, item, false);
  }
  // Back in its place: before the next menu id, else at the end (before
  // the window menu).
  int16_t before = 0;
  // Finds the smallest id above this one: with 2 and 4 left in the bar, menu 3 goes before 4.
  for (int16_t id : kvmenu::barMenus())
    if (id > menuID && (before == 0 || id < before))
      before = id;
  if (before == 0)
    before = kvmenu::kWindowMenuID;
  kvmenu::insertMenu(menuID, before);
  menus[menuID] = true;
}

const AppMenuCmd* AppMenus::GetOpcodeEntry(int32_t command) const
{
  for (int16_t i = 0; i < commandCount; ++i)
    if (commandTable[i].command == command)
      return &commandTable[i];
  return nullptr;
}

// A miss returns 0 and leaves currentCommand as it was.
int32_t AppMenus::GetMenusOpcode(int16_t menuID, int16_t item)
{
  for (int16_t i = 0; i < commandCount; ++i) {
    if (commandTable[i].menu == menuID && commandTable[i].item == item) {
      currentCommand = commandTable[i].command;
      return currentCommand;
    }
  }
  return 0;
}

// The buffer must hold the length byte and up to 63 characters.
void AppMenus::GetOpcodeName(int32_t command, StringPtr out) const
{
  if (const AppMenuCmd* entry = GetOpcodeEntry(command))
    std::memcpy(out, entry->name, size_t(entry->name[0]) + 1);
  else
    SetPString(out, "Unfound");
}

// Finds the entry by its place instead of its command, and changes the table alone: unlike
// SetEntry, it doesn't pass the new command to the menu bar.
void AppMenus::UpdateOpTable(int32_t command, int16_t item, int16_t menuID, ConstStringPtr text)
{
  for (int16_t i = 0; i < commandCount; ++i) {
    AppMenuCmd& entry = commandTable[i];
    if (entry.menu == menuID && entry.item == item) {
      entry.command = command;
      copyCut63(entry.name, text);
      return;
    }
  }
}

bool AppMenus::UpdateCmdTable(int32_t command, int16_t item, int16_t menuID, ConstStringPtr text)
{
  for (int16_t i = 0; i < commandCount; ++i) {
    if (commandTable[i].command == command) {
      SetEntry(commandTable[i], item, menuID, text);
      return true;
    }
  }
  return false;
}

// Only the displayed text changes; GetOpcodeName keeps giving the name stored in the table.
void AppMenus::UpdateMenuName(int32_t command, ConstStringPtr text)
{
  if (const AppMenuCmd* entry = GetOpcodeEntry(command))
    kvmenu::setItemText(entry->menu, entry->item, textOf(text));
}

void AppMenus::UpdateMenuCheck(int32_t command, bool on)
{
  if (const AppMenuCmd* entry = GetOpcodeEntry(command))
    kvmenu::setItemMark(entry->menu, entry->item, on ? kCheckMark : 0);
}

void AppMenus::UpdateMenuFlag(int32_t command, bool on)
{
  const AppMenuCmd* entry = GetOpcodeEntry(command);
  if (!entry)
    return;
  // Disabling passes on whatever item number the entry holds, while enabling requires one from 1
  // up.
  if (!on)
    kvmenu::enableItem(entry->menu, entry->item, false);
  else if (entry->item >= 1)
    kvmenu::enableItem(entry->menu, entry->item, true);
}
