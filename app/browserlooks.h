// The requests of the user's for what a browser window shows, and the
// looks at what the user named.
//
// Every request (a folder or file handed over by another start or named on
// the command line, a subfolder clicked, the parent folder, "More
// folders...", the folder dialog, a file shown from the menu or another
// program) takes a number, in the order the requests were asked; a window
// takes an answer only while no request newer than it was asked of the
// window or taken by it (IB_MainDoc), whichever thread brings it and
// whenever. Answers come back in any order: a request stuck on a disk that
// does not answer is left to its thread, and those after it are answered
// first.
//
// What the user named is looked at (whether it can be reached, whether it
// is a folder, a tree file) on the reader of its own disk, every item at
// once; the answers are counted, and once every item's has come they are
// used on the main thread together. A look is dropped once a newer request
// is asked (Browser_DropLooksBefore): it stops between two items and its
// answers are never used. What waits for everything named to be answered
// (the question for a remembered folder that has gone) waits for the count
// of looks under way, never for a lane's order.
//
// Main thread, but for the looks' own reads.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "app/browserreader.h"
#include "platform/files.h"
#include "platform/ui.h"

// A request's number: every number is greater than those given before.
// 0 is a window's first folder, older than any request.
using BrowserRequest = uint64_t;
BrowserRequest Browser_NewRequest();

// A look under way at what the user named.
struct BrowserLook
{
  BrowserRequest request = 0;
  // Raised once the look is dropped: its reads stop between two items.
  std::atomic<bool> dropped{false};
  // Still counted among the looks under way.
  bool counted = true;
};

// A look numbered `request` starts, counted until it ends or is dropped.
std::shared_ptr<BrowserLook> Browser_BeginLook(BrowserRequest request);
// The look's answers have come: it is no longer counted. True when they
// are to be used (it was not dropped).
bool Browser_EndLook(BrowserLook& look);
// Drops every look under way asked before `request`, and forgets the item
// named by one (Browser_NoteItemNamed).
void Browser_DropLooksBefore(BrowserRequest request);
// Runs `then` as a top-level command (kvui::postTopLevelCommand) once no
// look is under way: at once when none is.
void Browser_WhenLooksAnswered(std::function<void()> then);
// How many looks are under way.
int Browser_LooksUnderWay();

// While one lives, the main thread hands on the answer to `request` (a
// look's answer sent as a command): a request the command makes of a
// window answers it, not a new one (Browser_RequestOfCommand).
class BrowserAnswerInHand
{
public:
  explicit BrowserAnswerInHand(BrowserRequest request);
  ~BrowserAnswerInHand();
  BrowserAnswerInHand(const BrowserAnswerInHand&) = delete;
  BrowserAnswerInHand& operator=(const BrowserAnswerInHand&) = delete;

private:
  BrowserRequest before_;
};
// The request a window's command is: the answer in hand, else a new one.
BrowserRequest Browser_RequestOfCommand();

// The item the command line or another start named last (`request`'s),
// noted while it is looked at: a quit meanwhile keeps it in the
// preferences. Forgotten once that look ends, or is dropped.
void Browser_NoteItemNamed(const FileRef& item, BrowserRequest request);
void Browser_ForgetItemNamed(BrowserRequest request);
// The item noted and not yet forgotten; empty when none is.
const FileRef& Browser_ItemNamedUnread();

// Looks at each item with `look` on its disk's lane for looks (each item
// at once, on the reader of its own disk), then runs `use` with the
// answers, in the items' order, and the request on the main thread, once
// the application loop is back at its top (never inside an alert or a
// dialog open meanwhile); not when the look was dropped. `look` is not
// called for the items left once it is dropped (their answers stay as
// Answer{} made them). Where reads are in place, everything at once.
template <class Answer>
void Browser_LookAtEach(BrowserRequest request, const std::vector<FileRef>& items,
                        std::function<Answer(const FileRef&)> look,
                        std::function<void(std::vector<Answer>, BrowserRequest)> use)
{
  const std::shared_ptr<BrowserLook> state = Browser_BeginLook(request);
  if (Browser_ReadsInPlace()) {
    std::vector<Answer> answers;
    for (const FileRef& item : items)
      answers.push_back(look(item));
    if (Browser_EndLook(*state))
      use(std::move(answers), request);
    return;
  }
  auto answers = std::make_shared<std::vector<Answer>>(items.size());
  auto finish = [state, answers, use = std::move(use)] {
    kvui::postTopLevelCommand([state, answers, use] {
      if (Browser_EndLook(*state))
        use(std::move(*answers), state->request);
    });
  };
  if (items.empty()) {
    finish();
    return;
  }
  auto left = std::make_shared<std::atomic<size_t>>(items.size());
  for (size_t k = 0; k < items.size(); ++k)
    Browser_LookOn(Browser_DiskOfPlace(items[k]),
                   [state, answers, left, look, finish, k, item = items[k]] {
                     if (!state->dropped.load())
                       (*answers)[k] = look(item);
                     if (--*left == 0)
                       kvui::postFromThread(finish);
                   });
}
