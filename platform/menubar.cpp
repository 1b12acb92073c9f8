// The menu bar's model and the choice of an item, shared by both backends.

#include <algorithm>

#include "platform/asciicase.h"
#include "platform/displaynames.h"
#include "platform/menubar_pvt.h"

namespace kvmenu {

namespace detail {

// The scripted backend's bars: only which windows have one.
void scriptedAttach(kvui::WindowRef window);
bool scriptedHasBar(kvui::WindowRef window);
void scriptedForget();

}  // namespace detail

namespace {

// All three may be null, as they are at first and after clear; callers test each before use.
struct Handlers
{
  CommandHandler command = nullptr;
  AdjustHandler adjust = nullptr;
  WindowNamer namer = nullptr;
};

Handlers& H()
{
  static Handlers handlers;
  return handlers;
}

// False before the window layer has started and under the scripted backend; changes then touch the
// model alone.
bool gtkBars()
{
  return kvui::isStarted() && !kvui::isScriptedBackend();
}

// Items count from 1: item 1 is items[0], and 0, a negative number or one past the end gives null.
// The pointer goes into the menu's vector, so it holds only until items or menus are added or
// removed.
detail::Item* findItem(int16_t menuID, int16_t item)
{
  detail::Menu* m = detail::findMenu(menuID);
  if (!m || item < 1 || item > int16_t(m->items.size()))
    return nullptr;
  return &m->items[size_t(item - 1)];
}

// A command key's letter or digit in upper case, whatever the locale; 0
// for any other character.
char commandKeyOf(char c)
{
  return kvtext::isAsciiLetterOrDigit(c) ? kvtext::asciiUpper(c) : 0;
}

// The item of a text with its metacharacters: "-" a separator, a leading
// "(" disabled, "/X" the command key (the text stops before the blank in
// front of it). The text is kept in its shown form.
detail::Item parseItem(const std::string& text)
{
  detail::Item it;
  std::string t = text;
  if (t == "-") {
    it.separator = true;
    it.enabled = false;
    it.text = t;
    return it;
  }
  if (!t.empty() && t.front() == '(') {
    it.enabled = false;
    t.erase(0, 1);
  }
  size_t slash = t.rfind('/');
  // Only a slash right before the last character marks a key: "Open/O" gives the text "Open" and
  // the key O, while "and/or" stays whole, its last slash being at 3 in a text of 6.
  if (slash != std::string::npos && slash + 2 == t.size() && commandKeyOf(t[slash + 1])) {
    it.key = commandKeyOf(t[slash + 1]);
    t.erase(slash);
  }
  while (!t.empty() && t.back() == ' ')
    t.pop_back();
  it.text = xText_ShownLine(t);
  return it;
}

void sync(int16_t menuID, int16_t item)
{
  if (gtkBars())
    detail::gtkSyncItem(menuID, item);
}

// For changes to the set of menus or items; a change within one item goes through sync.
void rebuild()
{
  if (gtkBars())
    detail::gtkRebuildAll();
}

}  // namespace

namespace detail {

// Kept in order: the menus in the bar first, from left to right, then those created but not
// inserted. insertMenu and insertWindowMenu rely on this when they take the first menu outside the
// bar as the bar's end.
std::vector<Menu>& menus()
{
  static std::vector<Menu> list;
  return list;
}

Menu* findMenu(int16_t id)
{
  for (Menu& m : menus())
    if (m.id == id)
      return &m;
  return nullptr;
}

void adjustMenu(int16_t menuID)
{
  if (H().adjust)
    H().adjust(menuID);
}

// A missing namer or an empty name falls back to the window's title.
std::string windowMenuName(kvui::WindowRef window)
{
  std::string name = H().namer ? H().namer(window) : std::string();
  return name.empty() ? kvui::windowTitle(window) : xText_ShownLine(name);
}

// The Window menu stores no items: they are worked out here at each use, one for each window with
// a menu bar, so item n is the nth window of this list.
std::vector<kvui::WindowRef> windowMenuWindows()
{
  std::vector<kvui::WindowRef> list;
  for (kvui::WindowRef w : kvui::windows())
    if (hasMenuBar(w))
      list.push_back(w);
  return list;
}

}  // namespace detail

void setCommandHandler(CommandHandler handler)
{
  H().command = handler;
}

void setAdjustHandler(AdjustHandler handler)
{
  H().adjust = handler;
}

void setWindowNamer(WindowNamer namer)
{
  H().namer = namer;
}

// An id already in use keeps its place and its state in the bar, and only its title and items
// start afresh. A new menu begins outside the bar, so nothing shown needs rebuilding.
bool newMenu(int16_t id, const std::string& title)
{
  if (id == kWindowMenuID)
    return false;
  if (detail::Menu* m = detail::findMenu(id)) {
    m->title = xText_ShownLine(title);
    m->items.clear();
    rebuild();
    return true;
  }
  detail::menus().push_back(detail::Menu{id, xText_ShownLine(title), {}, false});
  return true;
}

bool insertMenu(int16_t id, int16_t beforeID)
{
  auto& list = detail::menus();
  auto it =
      std::find_if(list.begin(), list.end(), [&](const detail::Menu& m) { return m.id == id; });
  if (it == list.end())
    return false;
  // Copied before the erase, which ends the iterator's validity.
  detail::Menu m = *it;
  list.erase(it);
  m.inBar = true;
  auto before = std::find_if(list.begin(), list.end(), [&](const detail::Menu& x) {
    return x.inBar && x.id == beforeID && beforeID != 0;
  });
  // With 1 and 2 in the bar and 3 outside, inserting 3 before 2 gives 1, 3, 2; a beforeID of 0, or
  // one not in the bar, gives 1, 2, 3.
  if (before == list.end())
    before = std::find_if(list.begin(), list.end(), [](const detail::Menu& x) { return !x.inBar; });
  list.insert(before, m);
  rebuild();
  return true;
}

void deleteMenu(int16_t id)
{
  std::erase_if(detail::menus(), [&](const detail::Menu& m) { return m.id == id; });
  rebuild();
}

bool menuExists(int16_t id)
{
  return detail::findMenu(id) != nullptr;
}

void insertWindowMenu()
{
  auto& list = detail::menus();
  // Taking out an earlier one first keeps the menu single, and a repeated call moves it to the
  // bar's end.
  std::erase_if(list, [](const detail::Menu& m) { return m.id == kWindowMenuID; });
  auto end = std::find_if(list.begin(), list.end(), [](const detail::Menu& x) { return !x.inBar; });
  list.insert(end, detail::Menu{kWindowMenuID, "Window", {}, true});
  rebuild();
}

std::vector<int16_t> barMenus()
{
  std::vector<int16_t> ids;
  for (const detail::Menu& m : detail::menus())
    if (m.inBar)
      ids.push_back(m.id);
  return ids;
}

std::string menuTitle(int16_t id)
{
  detail::Menu* m = detail::findMenu(id);
  return m ? m->title : std::string();
}

// The handlers go too, so they must be set again before menus are used anew.
void clear()
{
  detail::menus().clear();
  H() = Handlers{};
  if (gtkBars())
    detail::gtkForget();
  detail::scriptedForget();
}

bool appendItem(int16_t menuID, const std::string& text)
{
  detail::Menu* m = detail::findMenu(menuID);
  if (!m || menuID == kWindowMenuID)
    return false;
  m->items.push_back(parseItem(text));
  rebuild();
  return true;
}

int16_t itemCount(int16_t menuID)
{
  if (menuID == kWindowMenuID)
    return int16_t(detail::windowMenuWindows().size());
  detail::Menu* m = detail::findMenu(menuID);
  return m ? int16_t(m->items.size()) : 0;
}

void setItemCommand(int16_t menuID, int16_t item, uint32_t command)
{
  if (detail::Item* it = findItem(menuID, item))
    it->command = command;
}

// 0 means no command: such an item cannot be chosen, and findCommand and enableCommand ignore it.
uint32_t itemCommand(int16_t menuID, int16_t item)
{
  detail::Item* it = findItem(menuID, item);
  return it ? it->command : 0;
}

void setItemText(int16_t menuID, int16_t item, const std::string& text)
{
  detail::Item* it = findItem(menuID, item);
  if (!it)
    return;
  // Parsed only to strip the metacharacters: "(Paste/V" sets the text "Paste", while the item's
  // key and enabled state stay as they were.
  detail::Item parsed = parseItem(text);
  it->text = parsed.text;
  sync(menuID, item);
}

std::string itemText(int16_t menuID, int16_t item)
{
  if (menuID == kWindowMenuID) {
    auto list = detail::windowMenuWindows();
    return item >= 1 && item <= int16_t(list.size())
               ? detail::windowMenuName(list[size_t(item - 1)])
               : std::string();
  }
  detail::Item* it = findItem(menuID, item);
  return it ? it->text : std::string();
}

char itemKey(int16_t menuID, int16_t item)
{
  detail::Item* it = findItem(menuID, item);
  return it ? it->key : 0;
}

// A separator stays disabled whatever is asked, and an unchanged state returns before the backend
// is updated.
void enableItem(int16_t menuID, int16_t item, bool enabled)
{
  detail::Item* it = findItem(menuID, item);
  if (!it || it->separator || it->enabled == enabled)
    return;
  it->enabled = enabled;
  sync(menuID, item);
}

bool isItemEnabled(int16_t menuID, int16_t item)
{
  if (menuID == kWindowMenuID)
    return item >= 1 && item <= itemCount(menuID);
  detail::Item* it = findItem(menuID, item);
  return it && it->enabled;
}

bool isSeparator(int16_t menuID, int16_t item)
{
  detail::Item* it = findItem(menuID, item);
  return it && it->separator;
}

void setItemMark(int16_t menuID, int16_t item, uint8_t mark)
{
  detail::Item* it = findItem(menuID, item);
  if (!it || it->mark == mark)
    return;
  it->mark = mark;
  sync(menuID, item);
}

uint8_t itemMark(int16_t menuID, int16_t item)
{
  detail::Item* it = findItem(menuID, item);
  return it ? it->mark : 0;
}

// The first match in list order wins, menus outside the bar included. Either pointer may be null,
// and neither target is written when nothing is found.
bool findCommand(uint32_t command, int16_t* menuID, int16_t* item)
{
  if (command == 0)
    return false;
  for (const detail::Menu& m : detail::menus())
    for (size_t i = 0; i < m.items.size(); ++i)
      if (m.items[i].command == command) {
        if (menuID)
          *menuID = m.id;
        if (item)
          *item = int16_t(i + 1);
        return true;
      }
  return false;
}

// Reaches every item that carries the command, in menus outside the bar as well.
void enableCommand(uint32_t command, bool enabled)
{
  if (command == 0)
    return;
  for (detail::Menu& m : detail::menus())
    for (size_t i = 0; i < m.items.size(); ++i)
      if (m.items[i].command == command)
        enableItem(m.id, int16_t(i + 1), enabled);
}

void attachMenuBar(kvui::WindowRef window)
{
  if (!window || hasMenuBar(window))
    return;
  if (gtkBars())
    detail::gtkAttach(window);
  else
    detail::scriptedAttach(window);
}

bool hasMenuBar(kvui::WindowRef window)
{
  if (!window)
    return false;
  return gtkBars() ? detail::gtkHasBar(window) : detail::scriptedHasBar(window);
}

int32_t menuBarHeight(kvui::WindowRef window)
{
  if (!gtkBars() || !hasMenuBar(window))
    return 0;
  return kvui::detail::gtkTopWidgetHeight(window);
}

void drawMenuBar()
{
  rebuild();
}

// True means the choice was taken, even when no command handler is set.
bool chooseItem(int16_t menuID, int16_t item)
{
  // Comes before the lookup: the adjust handler may enable, disable or replace items, and the
  // choice is judged by the state it leaves.
  detail::adjustMenu(menuID);
  if (menuID == kWindowMenuID) {
    auto list = detail::windowMenuWindows();
    if (item < 1 || item > int16_t(list.size()))
      return false;
    kvui::selectWindow(list[size_t(item - 1)]);
    return true;
  }
  detail::Item* it = findItem(menuID, item);
  if (!it || !it->enabled || it->command == 0)
    return false;
  // The handler may change the menus: the command is read first.
  uint32_t command = it->command;
  if (H().command)
    H().command(command, menuID);
  return true;
}

bool pressCommandKey(char key)
{
  key = commandKeyOf(key);
  if (key == 0)
    return false;
  // Every menu in the bar is brought up to date first, since the key may belong to any of them.
  // barMenus returns a copy of the ids, so the handler may change the menus during this loop.
  for (int16_t id : barMenus())
    detail::adjustMenu(id);
  for (const detail::Menu& m : detail::menus()) {
    if (!m.inBar)
      continue;
    for (size_t i = 0; i < m.items.size(); ++i) {
      const detail::Item& it = m.items[i];
      // A disabled item, or one without a command, is passed over, so a later item with the same
      // key can still answer.
      if (it.key == key && it.enabled && it.command != 0) {
        // Both values are copied because the handler may change the menus and leave m and it
        // dangling; returning right after the call keeps the loops from going on over a changed
        // list.
        uint32_t command = it.command;
        int16_t id = m.id;
        if (H().command)
          H().command(command, id);
        return true;
      }
    }
  }
  return false;
}

}  // namespace kvmenu
