#include <chrono>
#include <gdk/gdk.h>
#include <gtest/gtest.h>
#include <iterator>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/quitwatch.h"
#include "platform/ui.h"
#include "platform/ui_pvt.h"

namespace ui_layer_test {

namespace {

using namespace kvui;

struct Recorder
{
  std::vector<Event> events;
  int32_t answer = kEventNotHandled;
};

int32_t record(WindowRef, const Event& e, void* user)
{
  auto* r = static_cast<Recorder*>(user);
  r->events.push_back(e);
  return r->answer;
}

struct ScriptedUI : testing::Test
{
  void SetUp() override { startScripted(); }
  void TearDown() override { stop(); }

  WindowRef window(Rect content, Recorder* rec = nullptr)
  {
    WindowRef w = newWindow(WindowKind::document, content, "test");
    if (rec)
      setEventHandler(w, record, rec);
    showWindow(w);
    return w;
  }
};

TEST_F(ScriptedUI, EventsGoToHandlersOrQueueWithLocalPointsAndClicks)
{
  Recorder rec;
  WindowRef a = window(Rect{100, 100, 300, 400}, &rec);
  WindowRef b = window(Rect{500, 600, 600, 700});
  pump();
  ASSERT_EQ(rec.events.size(), 1u);  // the first update
  EXPECT_EQ(rec.events[0].what, updateEvt);
  rec.events.clear();

  script::mouse(Point{110, 120}, true, cmdKey);
  script::mouse(Point{110, 120}, false);
  script::mouse(Point{111, 121}, true);  // close in time and place: a double click
  script::mouse(Point{111, 121}, false);
  script::mouse(Point{550, 650}, true);  // window b has no handler: it queues
  script::mouse(Point{550, 650}, false);
  pump();
  ASSERT_EQ(rec.events.size(), 4u);
  EXPECT_EQ(rec.events[0].what, mouseDown);
  EXPECT_EQ(rec.events[0].window, a);
  EXPECT_EQ(rec.events[0].local, (Point{10, 20}));
  EXPECT_EQ(rec.events[0].modifiers, cmdKey);
  EXPECT_EQ(rec.events[0].clicks, 1);
  EXPECT_EQ(rec.events[1].what, mouseUp);
  EXPECT_EQ(rec.events[2].clicks, 2);

  Event e;
  ASSERT_TRUE(nextEvent(eventMask(mouseUp), &e));  // the mask picks the up past the down
  EXPECT_EQ(e.window, b);
  EXPECT_EQ(e.local, (Point{50, 50}));
  ASSERT_TRUE(nextEvent(everyEvent, &e));
  EXPECT_EQ(e.what, updateEvt);
  ASSERT_TRUE(nextEvent(everyEvent, &e));
  EXPECT_EQ(e.what, mouseDown);
  ASSERT_TRUE(nextEvent(everyEvent, &e));  // still invalid: asks again
  EXPECT_EQ(e.what, updateEvt);
  beginUpdate(b);
  endUpdate(b);
  EXPECT_FALSE(nextEvent(everyEvent, &e));
  EXPECT_EQ(e.what, nullEvent);
}

// A pointer report (a motion, a crossing of the window's edge) moves the
// pointer and may end a press whose release went elsewhere, but never
// presses: a window manager that lets a Shift+Alt click through sends a
// crossing with the button held and no modifier keys before the press, and
// the click then comes with its own keys.
TEST_F(ScriptedUI, APointerReportNeverPresses)
{
  Recorder rec;
  window(Rect{100, 100, 300, 400}, &rec);
  pump();
  rec.events.clear();

  detail::inputPointer(nullptr, Point{110, 120}, true, 0);
  detail::inputMouse(nullptr, Point{110, 120}, true, shiftKey | optionKey);
  detail::inputPointer(nullptr, Point{112, 122}, true, shiftKey | optionKey);
  detail::inputPointer(nullptr, Point{112, 122}, false, shiftKey | optionKey);
  pump();
  const struct
  {
    int16_t what;
    uint16_t modifiers;
  } expected[] = {
      {mouseMoved, 0},
      {mouseDown, shiftKey | optionKey},
      {mouseMoved, shiftKey | optionKey},
      {mouseUp, shiftKey | optionKey},  // the release the report found
  };
  ASSERT_EQ(rec.events.size(), std::size(expected));
  for (size_t k = 0; k < rec.events.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(rec.events[k].what, expected[k].what);
    EXPECT_EQ(rec.events[k].modifiers, expected[k].modifiers);
  }
  EXPECT_FALSE(isButtonDown());
}

// The memory of closed windows goes back to the system once the program
// idles: one give-back at the first wait after any number of windows
// went, none at the waits that follow.
TEST_F(ScriptedUI, ClosedWindowsMemoryIsGivenBackOnceAtTheNextWait)
{
  WindowRef a = window(Rect{100, 100, 300, 400});
  WindowRef b = window(Rect{100, 500, 300, 800});
  pump();
  const uint64_t before = detail::memoryGivenBackCount();
  postTask([a, b] {
    disposeWindow(a);
    disposeWindow(b);
  });
  for (int i = 0; i < 3; ++i)
    script::ticks(1);
  runApplicationLoop();  // until the script is spent
  EXPECT_EQ(detail::memoryGivenBackCount(), before + 1);
}

// What a handler saw of the dispatch: its depth, and whether the command it
// held had run before it returned.
struct Nesting
{
  int32_t handlerDepth = -1, taskDepth = -1, commandDepth = -1;
  bool waitingInside = false, ranInside = false, ran = false;
  // A plain post: whether it made a command waiting, and whether it ran.
  bool waitingForPlain = false, plainRan = false;
};
Nesting gNesting;

int32_t holdACommand(WindowRef, const Event& e, void*)
{
  if (e.what != mouseDown)
    return kEventNotHandled;
  gNesting.handlerDepth = dispatchDepth();
  postTopLevelCommand([] { gNesting.plainRan = true; });
  gNesting.waitingForPlain = commandWaiting();
  holdTopLevelCommand([] {
    gNesting.ran = true;
    gNesting.commandDepth = dispatchDepth();
    quitApplicationLoop();
  });
  pump();  // a wait inside the handler: the command is not run there
  gNesting.waitingInside = commandWaiting();
  gNesting.ranInside = gNesting.ran;
  return 0;
}

TEST_F(ScriptedUI, PostedTasksRunAsHandlersAndHeldCommandsRunAtTheLoopsTop)
{
  gNesting = Nesting{};
  postTask([] { gNesting.taskDepth = dispatchDepth(); });
  EXPECT_EQ(gNesting.taskDepth, -1);  // not before the layer's own pump
  pump();
  EXPECT_EQ(gNesting.taskDepth, 1);
  EXPECT_EQ(dispatchDepth(), 0);

  WindowRef w = window(Rect{100, 100, 300, 400});
  setEventHandler(w, holdACommand, nullptr);
  script::mouse(Point{150, 150}, true);
  script::mouse(Point{150, 150}, false);
  EXPECT_TRUE(runApplicationLoop());  // the held command quits it
  EXPECT_EQ(gNesting.handlerDepth, 1);
  EXPECT_FALSE(gNesting.waitingForPlain);
  EXPECT_TRUE(gNesting.plainRan);
  EXPECT_TRUE(gNesting.waitingInside);
  EXPECT_FALSE(gNesting.ranInside);
  EXPECT_TRUE(gNesting.ran);
  EXPECT_EQ(gNesting.commandDepth, 1);
  EXPECT_FALSE(commandWaiting());
}

TEST(ClickCounter, CountsByTimeAndDistance)
{
  struct Case
  {
    uint32_t ticks;
    Point where;
    int16_t count;
  } cases[] = {
      {100, {10, 10}, 1}, {110, {12, 13}, 2}, {139, {14, 14}, 3},  // within 30 ticks, 4 pixels
      {170, {14, 14}, 1},                                          // too late
      {171, {14, 19}, 1},                                          // too far
      {172, {14, 19}, 2},
  };
  ClickCounter counter;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ticks);
    EXPECT_EQ(counter.press(c.ticks, c.where, 30, 4), c.count);
  }
}

TEST_F(ScriptedUI, KeysAutoKeyKeyMapAndObservers)
{
  static std::vector<std::pair<int32_t, bool>> seen;
  seen.clear();
  setKeyObserver([](int32_t code, bool down) { seen.emplace_back(code, down); });
  Recorder rec;
  WindowRef w = window(Rect{0, 0, 100, 100}, &rec);
  pump();
  rec.events.clear();
  const uint64_t keyPresses = keyPressCount();
  script::key(kKeySpace, ' ', true);
  script::key(kKeySpace, ' ', true);  // a press of a held key repeats it
  script::key(kKeySpace, ' ', false);
  script::modifiers(shiftKey | optionKey);
  // A key going down ends the pump's batch: code that polls the key map
  // between two pumps sees a tap down.
  pump();
  EXPECT_EQ(rec.events.size(), 1u);
  EXPECT_TRUE(isKeyDown(kKeySpace));
  EXPECT_EQ(keyPressCount(), keyPresses + 1);
  pump();
  EXPECT_EQ(keyPressCount(), keyPresses + 1);  // the repeat is no new press
  ASSERT_EQ(rec.events.size(), 4u);
  EXPECT_EQ(rec.events[0].what, keyDown);
  EXPECT_EQ(rec.events[0].window, w);
  EXPECT_EQ(rec.events[0].keyCode, kKeySpace);
  EXPECT_EQ(rec.events[1].what, autoKey);
  EXPECT_EQ(rec.events[2].what, keyUp);
  EXPECT_EQ(rec.events[3].what, modifiersChanged);
  EXPECT_EQ(rec.events[3].modifiers, shiftKey | optionKey);
  EXPECT_TRUE(isKeyDown(kKeyShift));
  EXPECT_TRUE(isKeyDown(kKeyOption));
  EXPECT_FALSE(isKeyDown(kKeySpace));
  uint8_t map[16];
  keyMap(map);
  EXPECT_EQ(map[kKeyShift / 8], (1 << (kKeyShift % 8)) | (1 << (kKeyOption % 8)));
  // Observers see changes only, not repeats.
  std::vector<std::pair<int32_t, bool>> expected = {
      {kKeySpace, true}, {kKeySpace, false}, {kKeyShift, true}, {kKeyOption, true}};
  EXPECT_EQ(seen, expected);
}

// A key that closes the window it went down in has its release go to no
// window of ours: the layer releases it, or it stays held (a stuck Escape
// would stop every later render).
TEST_F(ScriptedUI, KeysHeldInAWindowThatGoesAreReleased)
{
  static std::vector<std::pair<int32_t, bool>> seen;
  seen.clear();
  setKeyObserver([](int32_t code, bool down) { seen.emplace_back(code, down); });
  Recorder back, front;
  window(Rect{0, 0, 100, 100}, &back);
  WindowRef popup = window(Rect{0, 0, 50, 50}, &front);
  script::key(kKeyEscape, 27, true);
  script::modifiers(shiftKey);
  pump();
  pump();
  ASSERT_TRUE(isKeyDown(kKeyEscape));
  disposeWindow(popup);
  EXPECT_FALSE(isKeyDown(kKeyEscape));
  EXPECT_TRUE(isKeyDown(kKeyShift));  // modifiers follow each event's state
  std::vector<std::pair<int32_t, bool>> expected = {
      {kKeyEscape, true}, {kKeyShift, true}, {kKeyEscape, false}};
  EXPECT_EQ(seen, expected);
  setKeyObserver(nullptr);
}

TEST_F(ScriptedUI, TrackingMovesReleasesTimesOutAndASpentScriptLetsGo)
{
  static std::vector<bool> buttons;
  buttons.clear();
  setButtonObserver([](bool down) { buttons.push_back(down); });
  Recorder rec;
  window(Rect{0, 0, 100, 100}, &rec);
  script::mouse(Point{5, 10}, true);
  pump();
  Point p;
  script::mouse(Point{6, 12}, true);
  EXPECT_EQ(trackMouse(&p), TrackResult::moved);
  EXPECT_EQ(p, (Point{6, 12}));
  script::ticks(30);
  script::ticks(30);
  EXPECT_EQ(trackMouse(&p, 45), TrackResult::timedOut);
  script::mouse(Point{6, 12}, false);
  EXPECT_EQ(trackMouse(&p, 0, true), TrackResult::released);
  size_t before = rec.events.size();
  pump();  // the kept release arrives as an event
  ASSERT_EQ(rec.events.size(), before + 1);
  EXPECT_EQ(rec.events.back().what, mouseUp);

  script::mouse(Point{5, 10}, true);
  pump();
  EXPECT_TRUE(isButtonDown());
  EXPECT_EQ(trackMouse(&p), TrackResult::released);  // nothing queued
  EXPECT_FALSE(isButtonDown());
  EXPECT_EQ(buttons, (std::vector<bool>{true, false, true, false}));
}

// A posted task that pumps while a press is tracked (a render's own pump)
// may take in a burst of clicks: the tracking ends at the first release and
// the clicks after it arrive afterwards, in order, none lost.
TEST_F(ScriptedUI, ClicksPumpedAfterATrackedReleaseArriveAfterTheTracking)
{
  Recorder rec;
  window(Rect{0, 0, 100, 100}, &rec);
  script::mouse(Point{5, 10}, true);
  pump();
  postTask([] { pump(); });
  script::mouse(Point{5, 10}, false);
  script::mouse(Point{5, 10}, true);
  script::mouse(Point{7, 10}, true);
  script::mouse(Point{7, 10}, false);
  Point p;
  EXPECT_EQ(trackMouse(&p, 0, true), TrackResult::released);
  EXPECT_EQ(p, (Point{5, 10}));
  EXPECT_FALSE(isButtonDown());
  pump();
  std::vector<Event> mouse;
  std::copy_if(rec.events.begin(), rec.events.end(), std::back_inserter(mouse), [](const Event& e) {
    return e.what == mouseDown || e.what == mouseUp || e.what == mouseMoved;
  });
  std::vector<int16_t> whats;
  for (const Event& e : mouse)
    whats.push_back(e.what);
  EXPECT_EQ(whats, (std::vector<int16_t>{mouseDown, mouseUp, mouseDown, mouseMoved, mouseUp}));
  ASSERT_EQ(mouse.size(), 5u);
  EXPECT_EQ(mouse[2].clicks, 2);
  EXPECT_EQ(pressCount(), 2u);
}

// An alert asked by code that a tracked press's wait runs (a folder
// refused as its button is still held) takes the clicks and keys: the
// user can answer it, and the press ends released inside no window, so
// that the button it began on does not act again. So too where the code
// first took in the clicks (a pump), which the tracking then kept.
TEST_F(ScriptedUI, AModalLoopRunWhileAPressIsTrackedTakesTheInput)
{
  for (const bool pumpedFirst : {false, true}) {
    SCOPED_TRACE(pumpedFirst ? "the clicks pumped before the question" : "the question first");
    stop();
    startScripted();
    window(Rect{0, 0, 100, 100});
    WindowRef dialog = newWindow(WindowKind::modal, Rect{200, 200, 300, 300}, "alert");
    showWindow(dialog);
    script::mouse(Point{5, 10}, true);
    pump();
    int32_t answer = 0;
    postTask([&] {
      if (pumpedFirst)
        pump();
      answer = runModalLoop(
          dialog,
          [](const Event& e, void* alert) -> int32_t {
            return e.what == mouseUp && e.window == alert ? 1 : kEventNotHandled;
          },
          dialog);
    });
    script::mouse(Point{5, 10}, false);
    script::mouse(Point{250, 250}, true);
    script::mouse(Point{250, 250}, false);
    Point where;
    EXPECT_EQ(trackMouse(&where, 0, true), TrackResult::released);
    EXPECT_EQ(answer, 1);
    EXPECT_FALSE(isButtonDown());
    if (!pumpedFirst) {
      EXPECT_EQ(where, kNowhere);
    }
  }
}

TEST_F(ScriptedUI, ModalLoopBeepsElsewhereIdlesAndFailsWhenTheScriptIsSpent)
{
  WindowRef doc = window(Rect{0, 0, 100, 100});
  WindowRef dialog = newWindow(WindowKind::modal, Rect{200, 200, 300, 300}, "dialog");
  showWindow(dialog);
  struct Seen
  {
    int idles = 0;
    std::vector<int16_t> kinds;
  } seen;
  auto step = [](const Event& e, void* user) -> int32_t {
    auto* s = static_cast<Seen*>(user);
    if (e.what == nullEvent) {
      ++s->idles;
      return kEventNotHandled;
    }
    s->kinds.push_back(e.what);
    return e.what == keyDown && e.character == '\r' ? 1 : kEventNotHandled;
  };
  script::mouse(Point{50, 50}, true);  // on the document: refused
  script::mouse(Point{50, 50}, false);
  for (int i = 0; i < 4; ++i)
    script::ticks(3);
  script::mouse(Point{250, 250}, true);
  script::mouse(Point{250, 250}, false);
  script::key(36, '\r', true);
  EXPECT_EQ(runModalLoop(dialog, step, &seen), 1);
  EXPECT_EQ(script::beeps(), 1);
  EXPECT_GE(seen.idles, 2);  // 12 ticks passed
  EXPECT_EQ(seen.kinds, (std::vector<int16_t>{mouseDown, mouseUp, keyDown}));
  validate(doc, nullptr);
  validate(dialog, nullptr);
  Event e;
  while (nextEvent(everyEvent, &e))
    EXPECT_NE(e.what, mouseDown) << "the refused click must not reach the document";

  EXPECT_EQ(runModalLoop(dialog, step, &seen), kModalScriptSpent);
}

// A window that grabs the pointer (a modal dialog, the file chooser, a
// pop-up menu) keeps from the input what the pointer does while it is up:
// the release of the click that opened it, and where the pointer went.
// Once it goes, the click has ended (the button up, its window told by a
// mouse up) and the pointer is where the display has it; a pointer that
// only seemed elsewhere gets no event of its own.
TEST_F(ScriptedUI, WhatAGrabKeptFromThePointerIsTakenWhenTheModalWindowGoes)
{
  const struct
  {
    const char* name;
    void (*run)();
  } modals[] = {
      {"modal loop",
       [] {
         WindowRef dialog = newWindow(WindowKind::modal, Rect{200, 200, 300, 300}, "dialog");
         showWindow(dialog);
         script::key(36, '\r', true);
         auto endOnReturn = [](const Event& e, void*) -> int32_t {
           return e.what == keyDown ? 1 : kEventNotHandled;
         };
         EXPECT_EQ(runModalLoop(dialog, endOnReturn, nullptr), 1);
         disposeWindow(dialog);
       }},
      {"file chooser",
       [] {
         script::ChooserAnswer answer;
         answer.paths = {"/tmp"};
         script::chooserAnswer(answer);
         ChooserRequest request;
         request.kind = ChooserKind::folder;
         ChooserReply reply;
         EXPECT_TRUE(runChooser(request, &reply));
       }},
      {"pop-up menu",
       [] {
         script::menuChoice(1);
         MenuEntry one;
         one.text = "One";
         EXPECT_EQ(popUpMenu({one}, Point{60, 60}), 1);
       }},
  };
  const Point press{50, 50}, after{420, 400};
  for (const auto& modal : modals) {
    SCOPED_TRACE(modal.name);
    Recorder rec;
    WindowRef doc = window(Rect{0, 0, 100, 100}, &rec);
    script::mouse(press, true);
    pump();
    ASSERT_TRUE(isButtonDown());
    script::grabbedMouse(after, false);
    modal.run();
    EXPECT_FALSE(isButtonDown());
    EXPECT_EQ(mouseLocation(), after);
    ASSERT_FALSE(rec.events.empty());
    EXPECT_EQ(rec.events.back().what, mouseUp);

    // Released as the input says, but the pointer seen elsewhere.
    script::mouse(press, true);
    script::mouse(press, false);
    pump();
    const size_t seen = rec.events.size();
    script::grabbedMouse(after, false);
    modal.run();
    EXPECT_EQ(mouseLocation(), after);
    EXPECT_EQ(rec.events.size(), seen);
    disposeWindow(doc);
  }
}

TEST_F(ScriptedUI, SurfacesFlushAndResize)
{
  Recorder rec;
  WindowRef w = window(Rect{10, 20, 40, 60}, &rec);
  setContentColor(w, 0, 0, 255);
  Surface s = windowSurface(w);
  ASSERT_EQ(s.width, 40);
  ASSERT_EQ(s.height, 30);
  ASSERT_EQ(s.rowBytes, 160);
  s.pixels[0] = 7;
  s.pixels[5 * s.rowBytes + 4] = 9;
  EXPECT_EQ(script::shownPixels(w).pixels[0], 255);  // drawn, not shown
  flush(w, Rect{0, 0, 1, 1});
  Surface shown = script::shownPixels(w);
  EXPECT_EQ(shown.pixels[0], 7);
  EXPECT_EQ(shown.pixels[5 * shown.rowBytes + 4], 255);
  ASSERT_EQ(script::flushes().size(), 1u);
  EXPECT_EQ(script::flushes()[0].rect, (Rect{0, 0, 1, 1}));
  flush(w, Rect{-5, -5, 500, 500});  // cut to the window
  EXPECT_EQ(script::flushes()[1].rect, (Rect{0, 0, 30, 40}));

  pump();
  rec.events.clear();
  script::resize(w, 80, 50);
  pump();
  Surface bigger = windowSurface(w);
  EXPECT_EQ(bigger.width, 80);
  EXPECT_NE(bigger.generation, s.generation);
  EXPECT_EQ(bigger.pixels[5 * bigger.rowBytes + 4], 9);  // what fits is kept
  EXPECT_EQ(windowContent(w), (Rect{10, 20, 60, 100}));
  std::vector<int16_t> kinds;
  for (const Event& e : rec.events)
    kinds.push_back(e.what);
  EXPECT_EQ(kinds, (std::vector<int16_t>{windowBoundsChanged, windowResizeDone, updateEvt}));
}

TEST_F(ScriptedUI, UpdateRegionGrowsAndValidates)
{
  WindowRef w = window(Rect{0, 0, 100, 200});
  validate(w, nullptr);
  Rect u;
  EXPECT_FALSE(updateRect(w, &u));
  Rect a{10, 10, 20, 20}, b{50, 5, 60, 15};
  invalidate(w, &a);
  invalidate(w, &b);
  ASSERT_TRUE(updateRect(w, &u));
  EXPECT_EQ(u, (Rect{10, 5, 60, 20}));
  validate(w, &a);  // covers part only
  EXPECT_TRUE(updateRect(w, nullptr));
  beginUpdate(w);
  endUpdate(w);
  EXPECT_FALSE(updateRect(w, nullptr));
}

TEST_F(ScriptedUI, HighLevelEventsCursorsAndClipboard)
{
  EXPECT_FALSE(peekHighLevelEvent(nullptr));
  postHighLevelEvent({0x61657674 /* aevt */, 0x6F646F63 /* odoc */, {"/tmp/a.qjkv"}});
  HighLevelEvent h;
  ASSERT_TRUE(peekHighLevelEvent(&h));
  EXPECT_TRUE(peekHighLevelEvent(&h));
  ASSERT_TRUE(takeHighLevelEvent(&h));
  EXPECT_EQ(h.eventID, 0x6F646F63u);
  EXPECT_EQ(h.paths.at(0), "/tmp/a.qjkv");
  EXPECT_FALSE(takeHighLevelEvent(&h));

  EXPECT_TRUE(setCursor(kCursorBusy));
  EXPECT_FALSE(setCursor(999));
  EXPECT_EQ(currentCursor(), kCursorBusy);
  EXPECT_TRUE(setCursor(kCursorDrag));

  setClipboard({{"image/png", {1, 2, 3}}, {"application/pdf", {4}}});
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(clipboardBlock("image/png", &bytes));
  EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_FALSE(clipboardBlock("text/plain", &bytes));
  EXPECT_TRUE(bytes.empty());
}

TEST_F(ScriptedUI, ScreensDefaultAndScripted)
{
  auto list = screens();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].bounds, (Rect{0, 0, 1024, 1280}));
  EXPECT_EQ(list[0].depth, 32);
  EXPECT_EQ(list[0].workArea, list[0].bounds);  // no desktop panels told
  script::setScreens({{Rect{0, 0, 768, 1024}, 24}, {Rect{0, 1024, 600, 1824}, 32}});
  EXPECT_EQ(screens().at(1).bounds.left, 1024);
}

struct SessionEnds
{
  std::vector<SessionEnd> told;
  std::vector<int32_t> depths;
};
SessionEnds gSessionEnds;

void noteSessionEnd(SessionEnd why)
{
  gSessionEnds.told.push_back(why);
  gSessionEnds.depths.push_back(dispatchDepth());
  quitApplicationLoop();
}

TEST_F(ScriptedUI, TheEndOfTheSessionIsToldOnceAsAHandler)
{
  // Without an observer the application loop just ends.
  postTask([] { detail::inputSessionEnd(SessionEnd::terminated); });
  EXPECT_TRUE(runApplicationLoop());
  EXPECT_EQ(sessionEnd(), SessionEnd::terminated);

  startScripted();
  EXPECT_EQ(sessionEnd(), SessionEnd::none);
  gSessionEnds = SessionEnds{};
  setSessionEndObserver(noteSessionEnd);
  // As the backend reports it: recorded in a toolkit callback, told once
  // the dispatch has returned.
  detail::postInput([] {
    detail::inputSessionEnd(SessionEnd::hungUp);
    detail::inputSessionEnd(SessionEnd::terminated);  // the end is under way
  });
  EXPECT_TRUE(runApplicationLoop());
  EXPECT_EQ(gSessionEnds.told, std::vector<SessionEnd>{SessionEnd::hungUp});
  EXPECT_EQ(gSessionEnds.depths, std::vector<int32_t>{1});  // a handler of its own
  EXPECT_EQ(sessionEnd(), SessionEnd::hungUp);

  // An end that came before the loop began (a signal while a start-up
  // alert waited) ends the loop at once, though its quit came earlier.
  startScripted();
  gSessionEnds = SessionEnds{};
  setSessionEndObserver(noteSessionEnd);
  detail::inputSessionEnd(SessionEnd::terminated);
  for (int i = 0; i < 5; ++i)
    script::ticks(6);  // input the loop would otherwise go on handling
  EXPECT_TRUE(runApplicationLoop());
  EXPECT_GT(script::pending(), 0u);
  EXPECT_EQ(gSessionEnds.told, std::vector<SessionEnd>{SessionEnd::terminated});
}

// A quit handled while the start pumped its events, before the loop ran
// (Ctrl+Q as the window first showed), ends the loop as soon as it begins;
// the loop after that one waits anew.
TEST_F(ScriptedUI, AQuitAskedBeforeTheLoopBeganEndsItAtOnce)
{
  quitApplicationLoop();
  for (int i = 0; i < 5; ++i)
    script::ticks(6);
  EXPECT_TRUE(runApplicationLoop());
  EXPECT_GT(script::pending(), 0u);
  EXPECT_FALSE(runApplicationLoop());  // the script ran out: no quit
  EXPECT_EQ(script::pending(), 0u);
}

TEST_F(ScriptedUI, TheEndOfTheSessionEndsModalLoopsAsACancelAndTracking)
{
  auto cancelOnEscape = [](const Event& e, void*) -> int32_t {
    return e.what == keyDown && e.keyCode == kKeyEscape && e.character == 27 ? 2 : kEventNotHandled;
  };
  auto never = [](const Event&, void*) -> int32_t { return kEventNotHandled; };
  for (SessionEnd why : {SessionEnd::terminated, SessionEnd::hungUp, SessionEnd::interrupted,
                         SessionEnd::displayLost}) {
    SCOPED_TRACE(int(why));
    startScripted();
    WindowRef dialog = newWindow(WindowKind::modal, Rect{200, 200, 300, 300}, "dialog");
    showWindow(dialog);
    setSessionEndObserver([](SessionEnd) {});
    for (int i = 0; i < 20; ++i)
      script::ticks(6);  // input the loops would otherwise wait through
    // Reported while the loop waits: the dialog's Cancel answers.
    detail::postInput([why] { detail::inputSessionEnd(why); });
    EXPECT_EQ(runModalLoop(dialog, cancelOnEscape, nullptr), 2);
    // A loop begun after the end, whose step ignores the Cancel key.
    EXPECT_EQ(runModalLoop(dialog, never, nullptr), kModalScriptSpent);
    EXPECT_GT(script::pending(), 0u);
    script::mouse(Point{250, 250}, true);
    pump();
    Point where;
    EXPECT_EQ(trackMouse(&where, 0), TrackResult::released);
  }
}

// A quit asked for (the user's Quit held while a handler waits) ends what
// waits for the user as the session's end does, before the session ends.
TEST_F(ScriptedUI, AQuitAskedForEndsModalLoopsAsACancelAndTracking)
{
  kvquit::start();
  auto cancelOnEscape = [](const Event& e, void*) -> int32_t {
    return e.what == keyDown && e.keyCode == kKeyEscape ? 2 : kEventNotHandled;
  };
  WindowRef dialog = newWindow(WindowKind::modal, Rect{200, 200, 300, 300}, "dialog");
  showWindow(dialog);
  for (int i = 0; i < 20; ++i)
    script::ticks(6);  // input the loop would otherwise wait through
  postTask([] { kvquit::noteQuitAsked(); });
  EXPECT_EQ(runModalLoop(dialog, cancelOnEscape, nullptr), 2);
  EXPECT_GT(script::pending(), 0u);
  EXPECT_EQ(sessionEnd(), SessionEnd::none);
  script::mouse(Point{250, 250}, true);
  pump();
  Point where;
  EXPECT_EQ(trackMouse(&where, 0), TrackResult::released);
  kvquit::resetForTesting();
}

TEST_F(ScriptedUI, CallsFromAnotherThreadAreRefused)
{
  WindowRef w = window(Rect{0, 0, 50, 50});
  bool refusedAll = false;
  std::thread worker([&] {
    refusedAll = !onUIThread() &&
                 newWindow(WindowKind::document, Rect{0, 0, 9, 9}, "x") == nullptr &&
                 windowSurface(w).pixels == nullptr && !setCursor(kCursorBusy) &&
                 screens().empty() && windows().empty();
    flush(w, Rect{0, 0, 50, 50});
    beep();
  });
  worker.join();
  EXPECT_TRUE(refusedAll);
  EXPECT_TRUE(script::flushes().empty());
  EXPECT_EQ(script::beeps(), 0);
  EXPECT_EQ(windows().size(), 1u);
}

// Code posted from other threads waits for the main thread's next pump and
// runs there, each thread's in the order it posted it; a wait for it ends
// as soon as one arrives.
TEST_F(ScriptedUI, CodePostedFromOtherThreadsRunsOnTheMainThreadInOrder)
{
  constexpr int kThreads = 3, kEach = 300;
  const std::thread::id mainThread = std::this_thread::get_id();
  std::vector<std::vector<int>> ran(kThreads);
  int offTheMainThread = 0;
  EXPECT_FALSE(waitForThreadPost(20));
  std::vector<std::thread> posters;
  for (int t = 0; t < kThreads; ++t)
    posters.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i)
        postFromThread([&, t, i] {
          offTheMainThread += std::this_thread::get_id() != mainThread;
          ran[size_t(t)].push_back(i);
        });
    });
  for (std::thread& poster : posters)
    poster.join();
  for (const std::vector<int>& own : ran)
    EXPECT_TRUE(own.empty());  // nothing before the main thread pumps
  EXPECT_TRUE(waitForThreadPost(0));
  pump();
  EXPECT_EQ(offTheMainThread, 0);
  std::vector<int> inOrder(kEach);
  for (int i = 0; i < kEach; ++i)
    inOrder[size_t(i)] = i;
  for (const std::vector<int>& own : ran)
    EXPECT_EQ(own, inOrder);

  bool late = false;
  std::thread poster([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    postFromThread([&] { late = true; });
  });
  const auto asked = std::chrono::steady_clock::now();
  EXPECT_TRUE(waitForThreadPost(20000));
  EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(10));
  poster.join();
  EXPECT_FALSE(late);  // the wait runs nothing
  pump();
  EXPECT_TRUE(late);
}

TEST(GtkTables, KeyCodesAndModifiers)
{
  struct Case
  {
    uint32_t keyval;
    int32_t code;
  } cases[] = {
      {GDK_KEY_a, 0},        {GDK_KEY_A, 0},           {GDK_KEY_s, 1},
      {GDK_KEY_z, 6},        {GDK_KEY_q, 12},          {GDK_KEY_1, 18},
      {GDK_KEY_0, 29},       {GDK_KEY_Return, 36},     {GDK_KEY_Tab, 48},
      {GDK_KEY_space, 49},   {GDK_KEY_period, 47},     {GDK_KEY_BackSpace, 51},
      {GDK_KEY_Escape, 53},  {GDK_KEY_Control_L, 55},  {GDK_KEY_Control_R, 55},
      {GDK_KEY_Shift_L, 56}, {GDK_KEY_Alt_L, 58},      {GDK_KEY_Super_L, 59},
      {GDK_KEY_F1, 122},     {GDK_KEY_F12, 111},       {GDK_KEY_F13, 105},
      {GDK_KEY_F14, 107},    {GDK_KEY_F15, 113},       {GDK_KEY_Left, 123},
      {GDK_KEY_Right, 124},  {GDK_KEY_Down, 125},      {GDK_KEY_Up, 126},
      {GDK_KEY_KP_0, 82},    {GDK_KEY_KP_Enter, 76},   {GDK_KEY_Delete, 117},
      {GDK_KEY_Home, 115},   {GDK_KEY_Page_Down, 121}, {GDK_KEY_dead_acute, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keyval);
    EXPECT_EQ(keyCodeOfKeyval(c.keyval), c.code);
  }
  // Alt is the option key alone or with the others: the window managers
  // that take Alt+click for a move leave Shift+Alt+click (and most of them
  // Ctrl+Alt+click) to the program, which reads the option key of it.
  const struct
  {
    uint32_t state;
    uint16_t modifiers;
  } states[] = {
      {GDK_CONTROL_MASK, cmdKey},
      {GDK_SHIFT_MASK, shiftKey},
      {GDK_SUPER_MASK, controlKey},
      {GDK_MOD4_MASK, controlKey},
      {GDK_LOCK_MASK, alphaLock},
      {GDK_MOD1_MASK, optionKey},
      {GDK_SHIFT_MASK | GDK_MOD1_MASK, shiftKey | optionKey},
      {GDK_CONTROL_MASK | GDK_MOD1_MASK, cmdKey | optionKey},
      {GDK_CONTROL_MASK | GDK_SHIFT_MASK | GDK_MOD1_MASK, cmdKey | shiftKey | optionKey},
      {GDK_SUPER_MASK | GDK_MOD1_MASK, controlKey | optionKey},
      {GDK_BUTTON1_MASK | GDK_SHIFT_MASK | GDK_MOD1_MASK, shiftKey | optionKey},
  };
  for (const auto& c : states) {
    SCOPED_TRACE(c.state);
    EXPECT_EQ(modifiersOfGdkState(c.state), c.modifiers);
  }
}

}  // namespace

}  // namespace ui_layer_test
