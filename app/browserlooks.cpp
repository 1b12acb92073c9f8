/*
 * Numbers requests from one rising counter and counts the looks asked under them, in main-thread
 * state that no lock guards. A look enters the list when begun and leaves it through uncount,
 * whether it ends or is dropped. Whichever look empties the list posts the callbacks that waited
 * for it.
 */
#include "app/browserlooks.h"

#include <algorithm>

namespace {

BrowserRequest gLastRequest = 0;

// The looks under way, and what waits for none to be.
std::vector<std::shared_ptr<BrowserLook>> gLooks;
std::vector<std::function<void()>> gWhenAnswered;

// The answer the main thread hands on, 0 for none.
BrowserRequest gAnswerInHand = 0;

// The item named last, while its look is under way.
FileRef gItemNamed;
BrowserRequest gItemNamedRequest = 0;

// The look is no longer counted; what waited for the last one runs.
void uncount(BrowserLook& look)
{
  // A dropped look still gets here again when its answers come; returning keeps that second call
  // from posting callbacks early.
  if (!look.counted)
    return;
  look.counted = false;
  std::erase_if(gLooks, [&](const std::shared_ptr<BrowserLook>& l) { return l.get() == &look; });
  if (!gLooks.empty())
    return;
  for (std::function<void()>& then : std::exchange(gWhenAnswered, {}))
    kvui::postTopLevelCommand(std::move(then));
}

}  // namespace

BrowserRequest Browser_NewRequest()
{
  return ++gLastRequest;
}

BrowserAnswerInHand::BrowserAnswerInHand(BrowserRequest request)
    : before_(std::exchange(gAnswerInHand, request))
{}

BrowserAnswerInHand::~BrowserAnswerInHand()
{
  gAnswerInHand = before_;
}

BrowserRequest Browser_RequestOfCommand()
{
  // Without an answer in hand, each call takes a fresh number, so one command should ask once and
  // keep it.
  return gAnswerInHand != 0 ? gAnswerInHand : Browser_NewRequest();
}

std::shared_ptr<BrowserLook> Browser_BeginLook(BrowserRequest request)
{
  auto look = std::make_shared<BrowserLook>();
  look->request = request;
  gLooks.push_back(look);
  return look;
}

bool Browser_EndLook(BrowserLook& look)
{
  uncount(look);
  return !look.dropped.load();
}

void Browser_DropLooksBefore(BrowserRequest request)
{
  if (gItemNamedRequest < request)
    Browser_ForgetItemNamed(gItemNamedRequest);
  // Copied first, since uncount erases from gLooks, which would upset a loop over it; the copies
  // also keep each look alive meanwhile.
  std::vector<std::shared_ptr<BrowserLook>> older;
  for (const std::shared_ptr<BrowserLook>& look : gLooks)
    if (look->request < request)
      older.push_back(look);
  for (const std::shared_ptr<BrowserLook>& look : older) {
    look->dropped = true;
    uncount(*look);
  }
}

void Browser_WhenLooksAnswered(std::function<void()> then)
{
  if (gLooks.empty())
    kvui::postTopLevelCommand(std::move(then));
  else
    gWhenAnswered.push_back(std::move(then));
}

int Browser_LooksUnderWay()
{
  return int(gLooks.size());
}

void Browser_NoteItemNamed(const FileRef& item, BrowserRequest request)
{
  gItemNamed = item;
  gItemNamedRequest = request;
}

void Browser_ForgetItemNamed(BrowserRequest request)
{
  // A late end must not wipe a newer note: with request 6 noted, forgetting 4 changes nothing.
  if (request != gItemNamedRequest)
    return;
  gItemNamed = FileRef{};
  gItemNamedRequest = 0;
}

const FileRef& Browser_ItemNamedUnread()
{
  return gItemNamed;
}
