// The file chooser and pop-up menu services of the window layer: the calls
// the program makes, handed to the backend that runs the dialog.

#include <algorithm>
#include <vector>

#include "platform/ui_pvt.h"

namespace kvui {

namespace {

// The choosers that are up, innermost last.
std::vector<Chooser*> gChoosersUp;

}  // namespace

namespace detail {

// The event is null for messages that carry none, such as kChooserStart; a request without a
// routine ignores them all.
void chooserMessage(Chooser* c, int16_t message, const Event* event)
{
  if (c->request.eventProc)
    c->request.eventProc(message, c, event, c->request.eventUser);
}

void fitCustomPixels(Chooser* c)
{
  // An inverted rectangle counts as empty. A 200 by 50 area takes 200 * 50 * 4 = 40000 bytes,
  // zeroed, so a new size discards what was drawn.
  int32_t width = std::clamp(c->customRect.right - c->customRect.left, 0, 4096);
  int32_t height = std::clamp(c->customRect.bottom - c->customRect.top, 0, 4096);
  c->customPixels.assign(size_t(width) * size_t(height) * 4, 0);
}

}  // namespace detail

bool runChooser(const ChooserRequest& request, ChooserReply* reply)
{
  const detail::Backend* b = detail::backend();
  if (!onUIThread() || !b || !b->runChooser)
    return false;
  Chooser chooser;
  chooser.request = request;
  if (!chooser.request.parent)
    chooser.request.parent = frontWindow();
  chooser.saveName = request.saveName;
  ChooserReply answer;
  // Listed before the backend runs, because code that runs while the dialog is up may call
  // answerChooser. The record lives on this stack frame, so its pointer is dead once this returns.
  gChoosersUp.push_back(&chooser);
  bool chosen = b->runChooser(&chooser, &answer);
  std::erase(gChoosersUp, &chooser);
  // The button may have been released inside the dialog, unseen by the window layer, so its mouse
  // state is read afresh.
  detail::settlePointer();
  // A cancelled chooser leaves the caller's reply untouched.
  if (chosen && reply)
    *reply = answer;
  return chosen;
}

bool answerChooser(const std::vector<std::string>& paths)
{
  if (!onUIThread() || gChoosersUp.empty())
    return false;
  Chooser* chooser = gChoosersUp.back();
  // The answer is stored before the dialog is ended, since the GTK backend looks at it as soon as
  // its dialog run returns. There, empty paths count as a cancel.
  chooser->answered = true;
  chooser->answeredPaths = paths;
  if (chooser->endForAnswer)
    chooser->endForAnswer(chooser);
  return true;
}

Rect chooserCustomRect(Chooser* chooser)
{
  return chooser ? chooser->customRect : Rect{};
}

void setChooserCustomRect(Chooser* chooser, Rect r)
{
  if (!chooser)
    return;
  chooser->customRect = r;
  detail::fitCustomPixels(chooser);
}

void chooserShowFolder(Chooser* chooser, const std::string& path)
{
  if (!chooser)
    return;
  chooser->shownFolder = path;
  if (chooser->showFolder)
    chooser->showFolder(chooser, path);
}

void chooserSelectItem(Chooser* chooser, const std::string& path)
{
  if (!chooser)
    return;
  chooser->selectedItem = path;
  if (chooser->selectItem)
    chooser->selectItem(chooser, path);
}

std::vector<std::string> chooserSelection(Chooser* chooser)
{
  return chooser ? chooser->selection : std::vector<std::string>{};
}

std::string chooserSaveName(Chooser* chooser)
{
  if (!chooser)
    return {};
  // While the dialog is up the backend reads its name field, which the user may have edited;
  // otherwise the last name set stands.
  return chooser->saveNameNow ? chooser->saveNameNow(chooser) : chooser->saveName;
}

void setChooserSaveName(Chooser* chooser, const std::string& name)
{
  if (!chooser)
    return;
  chooser->saveName = name;
  if (chooser->setSaveName)
    chooser->setSaveName(chooser, name);
}

Surface chooserCustomSurface(Chooser* chooser)
{
  if (!chooser || chooser->customPixels.empty())
    return {};
  int32_t width = chooser->customRect.right - chooser->customRect.left;
  int32_t height = chooser->customRect.bottom - chooser->customRect.top;
  // The surface borrows customPixels: a later setChooserCustomRect may reallocate them, so fetch
  // it again after one.
  return Surface{chooser->customPixels.data(), width * 4, width, height, 0};
}

int32_t popUpMenu(const std::vector<MenuEntry>& entries, Point where,
                  const MenuPlacement& placement)
{
  const detail::Backend* b = detail::backend();
  if (!onUIThread() || !b || !b->popUpMenu || entries.empty())
    return 0;
  int32_t chosen = b->popUpMenu(entries, where, placement);
  detail::settlePointer();
  // Entries count from 1, and 0 means no choice: with three entries, 3 passes while 4 or -1
  // becomes 0.
  return chosen >= 1 && chosen <= int32_t(entries.size()) ? chosen : 0;
}

}  // namespace kvui
