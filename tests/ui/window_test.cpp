#include <algorithm>
#include <gtest/gtest.h>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "foundation/appshell.h"
#include "foundation/modifierkeys.h"
#include "imaging/qzbitmaps.h"
#include "platform/ui.h"
#include "ui/registry.h"
#include "ui/twindow.h"
#include "ui/uilib.h"
#include "ui/uiset.h"

namespace window_test {

namespace {

std::vector<std::pair<int32_t, bool>> gCommands;  // command, data was null
std::vector<int16_t> gAnswers;                    // answers of the callback, in turn

int16_t recordCommand(Edoc*, int32_t command, void* data)
{
  gCommands.emplace_back(command, data == nullptr);
  if (gAnswers.empty())
    return 0;
  int16_t a = gAnswers.front();
  gAnswers.erase(gAnswers.begin());
  return a;
}

struct TestWindow : TWindow
{
  explicit TestWindow(Rect r, int32_t windowClass = kDocumentWindowClass)
      : TWindow(windowClass, 0, &r, 0, false)
  {
    callback = recordCommand;
    OpenContext();
    Show();
  }
  void CallbackDraw() override { ++draws; }
  int32_t Act(Point where) override
  {
    acts.push_back(where);
    dblAtAct.push_back(gdbl);
    if (trackInAct) {
      Point p;
      while (true) {
        bool held = PortButtonCallBack(&p);
        tracked.emplace_back(held, p);
        if (!held)
          break;
      }
    }
    return 0;
  }
  void ResizeUI(Rect r) override { resized.push_back(r); }

  int draws = 0;
  bool trackInAct = false;
  std::vector<Point> acts;
  std::vector<uint8_t> dblAtAct;
  std::vector<std::pair<bool, Point>> tracked;
  std::vector<Rect> resized;
};

// The pixel (x, y) of the window's surface as red, green, blue.
std::vector<int> pixel(kvui::WindowRef w, int x, int y)
{
  kvui::Surface s = kvui::windowSurface(w);
  const uint8_t* p = s.pixels + y * s.rowBytes + x * 4;
  return {p[2], p[1], p[0]};
}

void fillBlack(TestWindow& w)
{
  QZ_ContextSetRGBFillColor(w.context, 0, 0, 0, 1);
  QZ_ContextFillRect(w.context, QZ_RectFromRect(w.portRect));
}

struct WindowTest : testing::Test
{
  void SetUp() override
  {
    kvui::startScripted();
    initAppGlobals(nullptr, 0, fourcc("Qjpr"));
    gCommands.clear();
    gAnswers.clear();
  }
  void TearDown() override
  {
    SetGWorld(nullptr, nullptr);
    kvui::stop();
  }
};

TEST_F(WindowTest, TitlesRegistryAndCurrentDocument)
{
  TestWindow a(Rect{100, 100, 300, 400});
  TestWindow b(Rect{100, 500, 300, 800});
  EXPECT_EQ(kvui::windowTitle(a.window), "Untitled 1");
  EXPECT_EQ(kvui::windowTitle(b.window), "Untitled 2");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.title + 1), b.title[0]), "Untitled 2");
  EXPECT_EQ(gDocRegistry[0], &a);
  EXPECT_EQ(gDocRegistry[1], &b);
  EXPECT_EQ(gCurDoc, &b);
  EXPECT_EQ(a.portRect, (Rect{0, 0, 200, 300}));
  EXPECT_EQ(a.minWidth, 300);

  kvui::script::mouse({150, 150}, true);
  kvui::script::mouse({150, 150}, false);
  kvui::pump();
  EXPECT_EQ(gCurDoc, &a);  // a click makes it current

  TestWindow floating(Rect{50, 50, 90, 90}, kFloatingWindowClass);
  EXPECT_EQ(kvui::windowKind(floating.window), kvui::WindowKind::floating);
  EXPECT_FALSE(App_IsRegistered(&floating));  // not a document
  EXPECT_EQ(gDocRegistry.size(), 2u);
  EXPECT_EQ(gCurDoc, &a);
  EXPECT_EQ(kvui::windowTitle(floating.window), "");
}

TEST_F(WindowTest, KeysModifiersAndClicks)
{
  TestWindow w(Rect{100, 100, 300, 400});
  kvui::pump();
  auto key = [&](int16_t what, int16_t code, uint32_t ch) {
    kvui::Event e;
    e.what = what;
    e.keyCode = code;
    e.character = ch;
    e.window = w.window;
    return w.HandleEvent(e);
  };
  for (int16_t code : {kvui::kKeyF12, kvui::kKeyF13, kvui::kKeyF14, kvui::kKeyF15})
    EXPECT_EQ(key(kvui::keyDown, code, 0x10), 0);
  EXPECT_EQ(key(kvui::autoKey, kvui::kKeySpace, ' '), kvui::kEventNotHandled);
  EXPECT_EQ(key(kvui::keyDown, kvui::kKeySpace, ' '), 0);
  EXPECT_EQ(key(kvui::autoKey, 0, 'a'), 0);  // other repeats go on
  EXPECT_EQ(key(kvui::keyUp, 0, 'a'), kvui::kEventNotHandled);
  std::vector<std::pair<int32_t, bool>> expected = {{111, true}, {105, true}, {107, true},
                                                    {113, true}, {' ', true}, {'a', true}};
  EXPECT_EQ(gCommands, expected);

  // Modifiers through the layer, then a double click sets gdbl before Act.
  kvui::script::modifiers(kvui::cmdKey | kvui::optionKey);
  kvui::pump();
  EXPECT_EQ(gcmd, 1);
  EXPECT_EQ(gopt, 1);
  EXPECT_EQ(gshift, 0);
  EXPECT_EQ(gctrl, 0);
  kvui::script::modifiers(kvui::shiftKey | kvui::controlKey);
  kvui::pump();
  EXPECT_EQ(gcmd, 0);
  EXPECT_EQ(gshift, 1);
  EXPECT_EQ(gctrl, 1);
  for (int i = 0; i < 2; ++i) {
    kvui::script::mouse({120, 130}, true);
    kvui::script::mouse({120, 130}, false);
  }
  kvui::pump();
  ASSERT_EQ(w.acts.size(), 2u);
  EXPECT_EQ(w.acts[0], (Point{20, 30}));
  EXPECT_EQ(w.dblAtAct, (std::vector<uint8_t>{0, 1}));
}

TEST_F(WindowTest, PortButtonCallBackTracksDrawsAndFlushes)
{
  TestWindow w(Rect{100, 100, 300, 400});
  w.trackInAct = true;
  kvui::pump();
  kvui::script::clearRecords();
  w.draws = 0;
  kvui::script::mouse({105, 110}, true);  // (10, 5) in the window
  kvui::script::mouse({106, 112}, true);
  kvui::script::mouse({109, 120}, true);
  kvui::script::mouse({109, 121}, false);
  kvui::pump();
  std::vector<std::pair<bool, Point>> expected = {
      {true, {6, 12}}, {true, {9, 20}}, {false, {9, 21}}};
  EXPECT_EQ(w.tracked, expected);
  EXPECT_EQ(w.draws, 3);
  EXPECT_EQ(kvui::script::flushes().size(), 3u);
}

TEST_F(WindowTest, StatusTextSelectionAndFade)
{
  TestWindow w(Rect{100, 100, 200, 300});
  fillBlack(w);
  Str255 text = {2, 'O', 'K'};
  kvui::script::clearRecords();
  w.TextDisplay(text, normalcolor{255, 0, 0, 200}, normalcolor{255, 255, 255, 255});
  EXPECT_EQ(kvui::script::flushes().size(), 1u);
  EXPECT_EQ(pixel(w.window, 2, 74), (std::vector<int>{0, 0, 200}));
  EXPECT_EQ(pixel(w.window, 197, 99), (std::vector<int>{0, 0, 200}));
  EXPECT_EQ(pixel(w.window, 1, 80), (std::vector<int>{0, 0, 0}));    // left of the band
  EXPECT_EQ(pixel(w.window, 198, 80), (std::vector<int>{0, 0, 0}));  // right of it
  EXPECT_EQ(pixel(w.window, 100, 73), (std::vector<int>{0, 0, 0}));  // above it
  int textPixels = 0;
  for (int x = 2; x < 198; ++x)
    for (int y = 74; y < 100; ++y)
      textPixels += pixel(w.window, x, y)[0] > 128;
  EXPECT_GT(textPixels, 20);

  fillBlack(w);
  w.DrawSelectionRect(Rect{10, 10, 50, 90});
  QZ_ContextFlush(w.context);
  EXPECT_EQ(pixel(w.window, 11, 10), (std::vector<int>{0, 255, 191}));
  EXPECT_EQ(pixel(w.window, 15, 10), (std::vector<int>{0, 0, 0}));  // the dash's gap
  EXPECT_EQ(pixel(w.window, 19, 10), (std::vector<int>{0, 255, 191}));

  fillBlack(w);
  kvui::script::clearRecords();
  w.FadeUI(255);
  EXPECT_EQ(kvui::script::flushes().size(), 6u);
  EXPECT_NEAR(pixel(w.window, 50, 50)[1], 191, 2);
}

TEST_F(WindowTest, RubberBands)
{
  TestWindow w(Rect{100, 100, 200, 300});
  fillBlack(w);
  QZ_ContextFlush(w.context);
  kvui::Surface s = kvui::windowSurface(w.window);
  std::vector<uint8_t> before(s.pixels, s.pixels + s.rowBytes * s.height);

  Rect r;
  kvui::script::mouse({110, 110}, true);
  kvui::pump();
  kvui::script::mouse({120, 125}, true);
  kvui::script::mouse({130, 140}, true);
  kvui::script::mouse({130, 140}, false);
  EXPECT_TRUE(w.CreateWindowRect(&r, Point{10, 10}, nullptr));
  EXPECT_EQ(r, (Rect{10, 10, 30, 40}));
  EXPECT_EQ(std::vector<uint8_t>(s.pixels, s.pixels + s.rowBytes * s.height), before);

  kvui::script::mouse({110, 110}, true);
  kvui::script::mouse({111, 112}, true);
  kvui::script::mouse({111, 112}, false);
  kvui::pump();
  EXPECT_FALSE(w.CreateWindowRect(&r, Point{10, 10}, nullptr));

  kvui::script::mouse({130, 140}, true);
  kvui::script::mouse({110, 110}, true);
  kvui::script::mouse({110, 110}, false);
  kvui::pump();
  Rect clip{0, 0, 50, 50};
  EXPECT_TRUE(w.CreateWindowLine(&r, Point{30, 40}, &clip));
  EXPECT_EQ(r, (Rect{10, 10, 30, 40}));  // the end with the smaller h first
  EXPECT_EQ(std::vector<uint8_t>(s.pixels, s.pixels + s.rowBytes * s.height), before);
}

TEST_F(WindowTest, ResizeSnapsToTheMinimumAndReopensTheContext)
{
  TestWindow w(Rect{100, 100, 300, 400});
  kvui::pump();
  CGContextRef before = w.context;
  kvui::script::resize(w.window, 500, 100);
  kvui::pump();
  EXPECT_EQ(w.portRect, (Rect{0, 0, 200, 500}));  // height raised to 200
  ASSERT_FALSE(w.resized.empty());
  EXPECT_EQ(w.resized.back(), (Rect{0, 0, 200, 500}));
  EXPECT_NE(w.context, nullptr);
  (void)before;
  // The context draws on the new pixels.
  QZ_ContextSetRGBFillColor(w.context, 1, 1, 1, 1);
  QZ_ContextFillRect(w.context, QZRect{450, 150, 10, 10});
  QZ_ContextFlush(w.context);
  EXPECT_EQ(pixel(w.window, 455, 155), (std::vector<int>{255, 255, 255}));
}

TEST_F(WindowTest, WindowsAreFittedOnTheWorkArea)
{
  struct Case
  {
    const char* what;
    Rect bounds;
    int32_t minWidth, minHeight;
    Rect placed;
  };
  const Case cases[] = {
      {"on screen: kept", Rect{40, 40, 520, 680}, 640, 440, Rect{40, 40, 520, 680}},
      {"larger than the screen", Rect{0, 0, 3000, 3000}, 640, 440, Rect{0, 0, 1024, 1280}},
      {"larger, far up and left", Rect{-1976, -1720, 1024, 1280}, 1, 1, Rect{0, 0, 1024, 1280}},
      {"far off, below the minimum", Rect{-30000, -30000, -29990, -29990}, 640, 440,
       Rect{0, 0, 440, 640}},
      {"past the bottom right", Rect{900, 1000, 1100, 1400}, 1, 1, Rect{824, 880, 1024, 1280}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TWindow_FitOnWorkArea(c.bounds, c.minWidth, c.minHeight), c.placed) << c.what;

  // The work area of the screen that holds the top-left; a minimum larger
  // than the work area wins, from the area's top-left.
  kvui::script::setScreens({{kvui::Rect{0, 0, 600, 800}, 32, kvui::Rect{30, 0, 600, 800}},
                            {kvui::Rect{0, 800, 1024, 2080}, 32}});
  EXPECT_EQ(TWindow_FitOnWorkArea(Rect{0, 100, 3000, 3000}, 1, 1), (Rect{30, 0, 600, 800}));
  EXPECT_EQ(TWindow_FitOnWorkArea(Rect{0, 100, 3000, 3000}, 900, 700), (Rect{30, 0, 730, 900}));
  EXPECT_EQ(TWindow_FitOnWorkArea(Rect{500, 1000, 1700, 1500}, 1, 1), (Rect{0, 1000, 1024, 1500}));

  // A window made from bounds larger than the screen.
  kvui::script::setScreens({{kvui::Rect{0, 0, 1024, 1280}, 32}});
  TestWindow big(Rect{0, 0, 3000, 3000});
  EXPECT_EQ(kvui::windowContent(big.window), (kvui::Rect{0, 0, 1024, 1280}));
}

TEST_F(WindowTest, WindowsAreFittedWithTheirFrameOnAScreen)
{
  // A main screen and a taller one to its right, tops level.
  kvui::script::setScreens(
      {{kvui::Rect{0, 0, 1024, 1280}, 32}, {kvui::Rect{0, 1280, 1200, 2880}, 32}});
  const kvui::FrameExtents frame{20, 1, 4, 3};
  struct Case
  {
    const char* what;
    Rect bounds;
    Rect placed;  // the inside
  };
  const Case cases[] = {
      {"saved at 0,0 without a frame", Rect{0, 0, 480, 640}, Rect{20, 1, 500, 641}},
      {"far up and left", Rect{-900, -500, -420, 140}, Rect{20, 1, 500, 641}},
      {"room for the frame: kept", Rect{20, 1, 500, 641}, Rect{20, 1, 500, 641}},
      {"past the bottom right", Rect{900, 1000, 1380, 1640}, Rect{540, 1280 - 3 - 640, 1020, 1277}},
      {"at the top of the second screen", Rect{0, 1400, 480, 2040}, Rect{20, 1400, 500, 2040}},
      {"above the second screen: onto it", Rect{-100, 1400, 380, 2040}, Rect{20, 1400, 500, 2040}},
      {"near the second's bottom, below the main's", Rect{1100, 1500, 1180, 1600},
       Rect{1100, 1500, 1180, 1600}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TWindow_FitOnWorkArea(c.bounds, 1, 1, frame), c.placed) << c.what;
  // A frame and inside larger than the screen: the frame fits, the inside
  // shrinks.
  EXPECT_EQ(TWindow_FitOnWorkArea(Rect{0, 0, 3000, 3000}, 1, 1, frame), (Rect{20, 1, 1020, 1277}));

  // The window layer's frame: none for a borderless window.
  kvui::script::setFrameTop(19);
  EXPECT_EQ(TWindow_FrameOf(kvui::WindowKind::document).top, 19);
  EXPECT_EQ(TWindow_FrameOf(kvui::WindowKind::borderless).top, 0);
  TestWindow atTop(Rect{0, 300, 200, 700});
  EXPECT_EQ(kvui::windowContent(atTop.window).top, 19);
}

TEST_F(WindowTest, FullScreenModeCoversTheScreenAndEnds)
{
  TestWindow w(Rect{100, 100, 300, 400});
  w.BeginFullScreen();
  EXPECT_EQ(w.fullScreenState, 2);
  EXPECT_TRUE(kvui::isFullScreen(w.window));
  EXPECT_EQ(w.portRect, (Rect{0, 0, 1024, 1280}));
  EXPECT_EQ(w.resized.back(), (Rect{0, 0, 1024, 1280}));
  ASSERT_NE(w.context, nullptr);
  QZ_ContextFillRect(w.context, QZRect{1270, 1000, 5, 5});  // the new pixels
  w.EndFullScreen();
  EXPECT_FALSE(kvui::isFullScreen(w.window));
  EXPECT_EQ(kvui::windowContent(w.window), (kvui::Rect{100, 100, 300, 400}));
  EXPECT_EQ(w.portRect, (Rect{0, 0, 200, 300}));
  auto* other = new TestWindow(Rect{100, 100, 300, 400});
  other->BeginFullScreen();
  delete other;  // ends the mode with the window
  EXPECT_EQ(kvui::windows().size(), 1u);
}

// The desktop's close request names one window, whatever keys are held
// (Alt of Alt+F4 is no wish to close every document).
TEST_F(WindowTest, CloseRequestClosesItsWindowOnly)
{
  auto* a = new TestWindow(Rect{100, 100, 200, 200});
  auto* b = new TestWindow(Rect{100, 300, 200, 400});
  auto* c = new TestWindow(Rect{100, 500, 200, 600});
  for (uint16_t held : {uint16_t(kvui::optionKey), uint16_t(0)}) {
    TestWindow* asked = held ? a : b;
    gCommands.clear();
    gAnswers = {0};
    kvui::script::windowEvent(asked->window, kvui::windowClose, 0, held);
    kvui::pump();
    ASSERT_EQ(gCommands.size(), 1u) << held;
    EXPECT_EQ(gCommands[0].first, int32_t(fourcc("clos")));
  }
  EXPECT_EQ(gDocRegistry[0], nullptr);
  EXPECT_EQ(gDocRegistry[1], nullptr);
  EXPECT_EQ(gDocRegistry[2], c);

  // Closing every document stays with Quit: each is asked in turn, and a
  // refusal stops the walk.
  auto* d = new TestWindow(Rect{300, 100, 400, 200});
  auto* f = new TestWindow(Rect{300, 300, 400, 400});
  gCommands.clear();
  gAnswers = {0, 9};
  EXPECT_EQ(App_CloseAllDoc(), 2);
  EXPECT_EQ(gCommands.size(), 2u);  // c is not asked after f refused
  EXPECT_EQ(gDocRegistry[0], nullptr);
  EXPECT_EQ(gDocRegistry[1], f);
  EXPECT_EQ(gDocRegistry[2], c);
  f->callback = nullptr;
  EXPECT_EQ(f->Close(), kEdocNotHandled);

  static int quits;
  quits = 0;
  gAppInfos.commandHandler = [](int32_t command, void*) -> int16_t {
    quits += command == int32_t(fourcc("quit"));
    return 0;
  };
  kvui::Event e;
  e.what = kvui::commandEvt;
  e.message = fourcc("quit");
  EXPECT_EQ(a->HandleEvent(e), 0);
  EXPECT_EQ(quits, 1);
  e.message = fourcc("swin");
  EXPECT_EQ(a->HandleEvent(e), kvui::kEventNotHandled);
  for (TestWindow* w : {a, b, c, d, f})
    delete w;
  EXPECT_EQ(gCurDoc, nullptr);  // a deleted document is not left current
  EXPECT_TRUE(kvui::windows().empty());
}

// Documents past any fixed count are kept like the first ones: each found
// in its slot, closed by its close request in any order, its slot taken
// again by a later document, and asked in slot order by a close of all.
TEST_F(WindowTest, TheRegistryKeepsAnyNumberOfDocuments)
{
  std::vector<TestWindow*> docs;
  auto open = [&docs](int count) {
    for (int k = 0; k < count; ++k)
      docs.push_back(new TestWindow(Rect{100, 100, 200, 200}));
  };
  open(40);
  ASSERT_EQ(gDocRegistry, std::vector<Edoc*>(docs.begin(), docs.end()));
  EXPECT_EQ(gCurDoc, docs[39]);

  const std::vector<size_t> closed = {0, 39, 33, 5, 32, 17, 36};
  for (size_t k : closed) {
    gCommands.clear();
    kvui::script::windowEvent(docs[k]->window, kvui::windowClose);
    kvui::pump();
    EXPECT_EQ(gCommands.size(), 1u) << k;
    EXPECT_FALSE(App_IsRegistered(docs[k])) << k;
  }
  for (size_t k = 0; k < 40; ++k) {
    const bool isClosed = std::find(closed.begin(), closed.end(), k) != closed.end();
    EXPECT_EQ(gDocRegistry[k], isClosed ? nullptr : docs[k]) << k;
  }
  // A click in a window far down the slots makes its document current.
  kvui::selectWindow(docs[35]->window);
  kvui::script::mouse({150, 150}, true);
  kvui::script::mouse({150, 150}, false);
  kvui::pump();
  EXPECT_EQ(gCurDoc, docs[35]);

  // The emptied slots are taken again, lowest first, then a new one.
  open(8);
  const size_t taken[] = {0, 5, 17, 32, 33, 36, 39, 40};
  ASSERT_EQ(gDocRegistry.size(), 41u);
  for (size_t j = 0; j < std::size(taken); ++j)
    EXPECT_EQ(gDocRegistry[taken[j]], docs[40 + j]) << taken[j];

  // A document deleted without its close leaves its slot empty.
  delete docs[35];
  docs[35] = nullptr;
  EXPECT_EQ(gDocRegistry[35], nullptr);

  // Close all asks in slot order and stops at the first refusal, here
  // slot 37: slots 0 to 36 answered and emptied, the rest still asked next.
  gCommands.clear();
  gAnswers.assign(36, 0);  // slot 35 is empty and not asked
  gAnswers.push_back(9);
  EXPECT_EQ(App_CloseAllDoc(), 2);
  EXPECT_EQ(gCommands.size(), 37u);
  for (size_t k = 0; k < gDocRegistry.size(); ++k)
    EXPECT_EQ(gDocRegistry[k] != nullptr, k >= 37) << k;
  gCommands.clear();
  EXPECT_EQ(App_CloseAllDoc(), 0);
  EXPECT_EQ(gCommands.size(), 4u);
  for (Edoc* doc : gDocRegistry)
    EXPECT_EQ(doc, nullptr);

  for (TestWindow* w : docs)
    delete w;
  EXPECT_EQ(gCurDoc, nullptr);
  EXPECT_TRUE(kvui::windows().empty());
}

// Work held for a window runs only on that window: another window made at
// the same address after it was deleted, or the same window registered
// again, does not match the ticket the work took.
TEST_F(WindowTest, ATicketMatchesOnlyTheRegistrationItWasTakenOf)
{
  alignas(TestWindow) unsigned char storage[sizeof(TestWindow)];
  auto* first = new (storage) TestWindow(Rect{100, 100, 200, 200});
  const DocTicket firstTicket = App_TicketOf(first);
  EXPECT_TRUE(App_IsRegistered(firstTicket));
  first->~TestWindow();
  EXPECT_FALSE(App_IsRegistered(firstTicket));

  auto* second = new (storage) TestWindow(Rect{100, 100, 200, 200});
  ASSERT_EQ(static_cast<const Edoc*>(second), firstTicket.doc);
  EXPECT_TRUE(App_IsRegistered(static_cast<const Edoc*>(second)));
  EXPECT_FALSE(App_IsRegistered(firstTicket));
  const DocTicket secondTicket = App_TicketOf(second);
  EXPECT_TRUE(App_IsRegistered(secondTicket));

  App_UnRegisterDoc(second);
  EXPECT_EQ(App_TicketOf(second).registration, 0u);
  App_RegisterDoc(second);
  EXPECT_FALSE(App_IsRegistered(secondTicket));
  EXPECT_TRUE(App_IsRegistered(App_TicketOf(second)));
  second->~TestWindow();
  EXPECT_FALSE(App_IsRegistered(DocTicket{}));
}

// Single-document mode keeps its one document in slot 0, however many come.
TEST_F(WindowTest, SingleDocumentModeKeepsItsDocumentInSlotZero)
{
  initAppGlobals(nullptr, 1, fourcc("Qjpr"));
  TestWindow a(Rect{100, 100, 200, 200});
  TestWindow b(Rect{100, 300, 200, 400});
  EXPECT_EQ(gDocRegistry, std::vector<Edoc*>{&b});
  gAnswers = {0};
  kvui::script::windowEvent(b.window, kvui::windowClose);
  kvui::pump();
  EXPECT_EQ(gDocRegistry, std::vector<Edoc*>{nullptr});
  EXPECT_EQ(gCurDoc, nullptr);
}

TEST_F(WindowTest, ACallbackMayDeleteTheWindowItCloses)
{
  auto* w = new TestWindow(Rect{100, 100, 200, 200});
  w->callback = [](Edoc* doc, int32_t command, void*) -> int16_t {
    if (command == int32_t(fourcc("clos")))
      delete doc;
    return 0;
  };
  kvui::script::windowEvent(w->window, kvui::windowClose);
  kvui::pump();
  EXPECT_TRUE(kvui::windows().empty());
  EXPECT_EQ(gDocRegistry[0], nullptr);
  EXPECT_EQ(gCurDoc, nullptr);
}

TEST_F(WindowTest, RefreshMakesTheFocusedItemTheHitItem)
{
  TestWindow w(Rect{100, 100, 300, 400});
  w.set = new uiset;
  w.set->CreateEmpty(4, 1, &w);
  e_uiallinfos info;
  for (int16_t i = 0; i < 2; ++i) {
    defaultuitem(&info, kUIEditText, 10, int16_t(10 + 30 * i), 100, 20);
    uiset::Newuitem(i, &w.set->items[i], &info);
    ++w.set->count;
  }
  w.set->hit = -1;
  w.set->focused = -1;  // nothing focused: the hit item stays
  const int draws = w.draws;
  w.Refresh();
  EXPECT_EQ(w.set->hit, -1);
  EXPECT_EQ(w.draws, draws + 1);
  w.set->focused = 1;
  w.Refresh();
  EXPECT_EQ(w.set->hit, 1);
  EXPECT_EQ(w.draws, draws + 2);
  w.set->focused = 7;  // no such item
  w.set->hit = 0;
  w.Refresh();
  EXPECT_EQ(w.set->hit, 0);
}

TEST_F(WindowTest, AWindowThatCannotBeMadeAlerts)
{
  static std::string alerted;
  AlertDialogProc old = SetAlertDialogProc([](int16_t id, int16_t, ConstStringPtr text) -> int16_t {
    alerted =
        std::to_string(id) + " " + std::string(reinterpret_cast<const char*>(text + 1), text[0]);
    return 1;
  });
  kvui::stop();
  Rect r{0, 0, 10, 10};
  TWindow w(kDocumentWindowClass, 0, &r, 0, false);
  EXPECT_EQ(w.window, nullptr);
  EXPECT_EQ(alerted, "1059 Can't create Window");
  SetAlertDialogProc(old);
}

}  // namespace

}  // namespace window_test
