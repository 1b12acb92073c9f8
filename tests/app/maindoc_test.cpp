// The browser over folder trees made at test time on the scripted backend:
// subfolder lists, pages of 32, selection, the parent folder and damaged
// files.
#include "app/maindoc.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sys/stat.h>

#include "app/appevents.h"
#include "app/filerefs.h"
#include "app/playback.h"
#include "app/startup.h"
#include "document/engineapi.h"
#include "document/startworld.h"
#include "document/treefile.h"
#include "engine/render.h"
#include "engine/treemanage.h"
#include "engine/world.h"
#include "foundation/dirlist.h"
#include "foundation/iodata.h"
#include "foundation/modifierkeys.h"
#include "imaging/windowport.h"
#include "tests/app/app_fixture.h"
#include "ui/uiset.h"

namespace maindoc_test {

namespace {

namespace fs = std::filesystem;

std::string sampleTree()
{
  std::ifstream in(std::string(KV_SOURCE_DIR) + "/tests/fixtures/trees/one_component.kovr",
                   std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string fileName(int k)
{
  char name[32];
  std::snprintf(name, sizeof name, "t%03d.kovr", k);
  return name;
}

struct BrowserTest : AppFixture
{
  void SetUp() override
  {
    AppFixture::SetUp();
    world = startTestWorld();
    previousAlert = SetAlertSoundProc([](bool) { ++alerts; });
    alerts = 0;
    tree = sampleTree();
    ASSERT_FALSE(tree.empty());
    DoGeneralCommand(int32_t(fourcc("new ")), nullptr);
    browser = static_cast<IB_MainDoc*>(gCurDoc);
    ASSERT_NE(browser, nullptr);
  }
  void TearDown() override
  {
    gopt = 0;
    AppFixture::TearDown();
    SetAlertSoundProc(previousAlert);
    endTestWorld(world.get());
  }
  void trees(const std::string& folder, int count)
  {
    for (int k = 0; k < count; ++k)
      tmp.write(folder + "/" + fileName(k), tree);
  }
  int16_t command(int32_t c) { return IB_MainDoc_Command(browser, c, nullptr); }
  // Two trees shown, the second selected and read into the preview
  // document: the members it holds (0 when it was not read).
  int16_t secondTreeRead()
  {
    trees("s", 2);
    browser->ShowFolder(tmp.root());
    command(52);
    if (!browser->FinishDrawingForTests() || browser->previewValid != 1)
      return 0;
    return browser->PreviewDocument().tree.count;
  }
  std::string itemName(int16_t item) { return pascalText(browser->set->Getuitem(item)->name); }

  TempFolder tmp;
  std::unique_ptr<KovrelinWorld> world;
  IB_MainDoc* browser = nullptr;
  std::string tree;
  AlertSoundProc previousAlert = nullptr;
  static inline int alerts = 0;
};

TEST_F(BrowserTest, EmptyFolderListsNothingAndPagesDoNothing)
{
  browser->ShowFolder(tmp.root());
  EXPECT_EQ(browser->subfolderCount, 0);
  EXPECT_EQ(browser->emptyPageText, "This folder holds no trees.");
  EXPECT_EQ(browser->filesOnPage, 0);
  EXPECT_EQ(itemName(kItemFileName), "");
  EXPECT_EQ(itemName(kItemFirstSubfolder), "");
  EXPECT_EQ(command(93), 0);
  EXPECT_EQ(command(94), 0);
  EXPECT_EQ(alerts, 0);
  EXPECT_EQ(browser->firstFile, 0);
}

TEST_F(BrowserTest, AFolderOfTreesNamedAtStartIsShownAsItsParentsSubfolder)
{
  trees("outer/a", 1);
  trees("outer/trees", 3);
  browser->ShowTreeFolder(tmp.ref("outer/trees"));
  ASSERT_EQ(browser->subfolderCount, 2);
  EXPECT_EQ(itemName(int16_t(kItemFirstSubfolder + browser->selectedSubfolder)), "trees");
  EXPECT_EQ(browser->filesOnPage, 3);
  // A folder that lists subfolders with trees is shown as it is.
  browser->ShowTreeFolder(tmp.ref("outer"));
  EXPECT_EQ(browser->selectedSubfolder, 0);
  EXPECT_EQ(itemName(kItemFirstSubfolder), "a");
  // A folder without trees also.
  tmp.write("empty/notes.txt", "x");
  browser->ShowTreeFolder(tmp.ref("empty"));
  EXPECT_EQ(browser->subfolderCount, 0);
}

TEST_F(BrowserTest, SubfoldersWithTreesAreListedAndTheFirstShown)
{
  trees("b", 2);
  trees("a", 1);
  tmp.write("c/notes.txt", "x");
  browser->ShowFolder(tmp.root());
  ASSERT_EQ(browser->subfolderCount, 2);
  EXPECT_EQ(itemName(kItemFirstSubfolder), "a");
  EXPECT_EQ(itemName(kItemFirstSubfolder + 1), "b");
  EXPECT_EQ(itemName(kItemFirstSubfolder + 2), "");
  EXPECT_EQ(browser->filesOnPage, 1);
  EXPECT_EQ(itemName(kItemFileName), fileName(0));
  EXPECT_EQ(command(96), 0);
  EXPECT_EQ(browser->filesOnPage, 2);
  EXPECT_EQ(browser->selectedSubfolder, 1);
  EXPECT_EQ(browser->highlightedSubfolder, 1);
  EXPECT_EQ(browser->set->Getuitem(kItemFirstSubfolder + 1)->color2.red, 60);
  EXPECT_EQ(browser->set->Getuitem(kItemFirstSubfolder)->color2.red, 204);
  // Past the list: nothing.
  EXPECT_EQ(command(97), 0);
  EXPECT_EQ(browser->selectedSubfolder, 1);
}

TEST_F(BrowserTest, SubfolderOfSubfoldersIsEntered)
{
  trees("outer/inner", 3);
  browser->ShowFolder(tmp.root());
  ASSERT_EQ(browser->subfolderCount, 1);
  EXPECT_EQ(browser->filesOnPage, 0);
  command(95);
  EXPECT_EQ(browser->shownFolder, tmp.ref("outer"));
  EXPECT_EQ(browser->topFolder, tmp.root());
  ASSERT_EQ(browser->subfolderCount, 1);
  EXPECT_EQ(itemName(kItemFirstSubfolder), "inner");
  EXPECT_EQ(browser->filesOnPage, 3);
}

TEST_F(BrowserTest, PagesOf32)
{
  struct Case
  {
    int files;
    int secondPage;
    int beepsAfterTwoNexts;
  };
  for (Case c : {Case{32, 0, 1}, Case{33, 1, 1}, Case{10, 10, 2}}) {
    SCOPED_TRACE(c.files);
    TempFolder folder;
    for (int k = 0; k < c.files; ++k)
      folder.write("s/" + fileName(k), tree);
    browser->ShowFolder(folder.root());
    alerts = 0;
    EXPECT_EQ(browser->filesOnPage, std::min(c.files, 32));
    command(93);
    EXPECT_EQ(browser->filesOnPage, c.secondPage);
    command(93);
    EXPECT_EQ(alerts, c.beepsAfterTwoNexts);
    command(94);
    command(94);
    command(94);
    EXPECT_EQ(browser->firstFile, 0);
    EXPECT_EQ(browser->filesOnPage, std::min(c.files, 32));
  }
}

TEST_F(BrowserTest, SecondPageHoldsTheFilesFrom32On)
{
  trees("s", 40);
  browser->ShowFolder(tmp.root());
  command(93);
  EXPECT_EQ(browser->firstFile, 32);
  ASSERT_EQ(browser->filesOnPage, 8);
  EXPECT_EQ(browser->pageFiles[0].name, fileName(32));
  EXPECT_EQ(itemName(kItemFileName), fileName(32));
}

// Where a folder's other files lie among its trees t000.kovr, t001.kovr, ...
enum class Others
{
  before,
  between,
  after
};

// Other file k: a picture listed before the trees, after tree k, or after
// the trees.
std::string otherName(Others place, int k)
{
  char name[32];
  const char first = place == Others::before ? 'a' : place == Others::between ? 't' : 'z';
  std::snprintf(name, sizeof name, "%c%03d.png", first, k);
  return name;
}

TEST_F(BrowserTest, PagesCountTreesWhateverOtherFilesLieBetween)
{
  struct Case
  {
    int trees, others;
    std::string presses;  // n next page, p previous page
    int first, count, beeps;
  };
  const Case cases[] = {
      {40, 40, "n", 32, 8, 0},    {40, 40, "np", 0, 32, 0},
      {40, 40, "nn", 32, 8, 1},  // a short page: a beep, the page stays
      {36, 1, "n", 32, 4, 0},    // as the examples' Gallery: a movie among 36 trees
      {64, 64, "n", 32, 32, 0},   {64, 64, "nn", 64, 0, 0},  // one empty page after a full one
      {64, 64, "nnn", 64, 0, 1},  {64, 64, "nnp", 32, 32, 0},
      {64, 64, "nnpp", 0, 32, 0}, {64, 64, "nnppp", 0, 32, 0},
  };
  const std::pair<Others, std::string> places[] = {
      {Others::before, "before"}, {Others::between, "between"}, {Others::after, "after"}};
  for (const auto& [place, placeName] : places)
    for (const Case& c : cases) {
      const std::string shown =
          placeName + "_" + std::to_string(c.trees) + "_" + std::to_string(c.others);
      SCOPED_TRACE(shown + ", presses " + c.presses);
      if (!kvfs::isFolder(tmp.ref(shown))) {
        trees(shown + "/s", c.trees);
        for (int k = 0; k < c.others; ++k)
          tmp.write(shown + "/s/" + otherName(place, k), "not a tree");
      }
      browser->ShowFolder(tmp.ref(shown));
      alerts = 0;
      for (char press : c.presses)
        command(press == 'n' ? 93 : 94);
      std::vector<std::string> names, expected;
      for (int16_t k = 0; k < browser->filesOnPage; ++k)
        names.push_back(browser->pageFiles[k].name);
      for (int k = c.first; k < c.first + c.count; ++k)
        expected.push_back(fileName(k));
      EXPECT_EQ(names, expected);
      EXPECT_EQ(browser->firstFile, c.first);
      EXPECT_EQ(itemName(kItemFileName), c.count > 0 ? fileName(c.first) : "");
      EXPECT_EQ(alerts, c.beeps);
    }
}

TEST_F(BrowserTest, ThePreviewSetsThePixelScaleThatToolsAndSoundsTakeForIt)
{
  EXPECT_EQ(browser->previewBox, kBrowserPreviewRect);
  trees("p", 2);
  browser->ShowFolder(tmp.root());
  command(52);  // the second tree: selecting renders its preview
  ASSERT_TRUE(browser->FinishDrawingForTests());
  ASSERT_EQ(browser->previewValid, 1);
  sfuncSystem* doc = &browser->PreviewDocument();
  const double previewed = doc->yPixelScale;
  doc->yPixelScale = 0;
  Kovrelin_SetBrowserPreviewMetrics(doc);
  EXPECT_EQ(doc->yPixelScale, previewed);
}

TEST_F(BrowserTest, SelectingReadsIntoThePreviewDocumentAndTheSameThumbnailDoesNothing)
{
  trees("s", 3);
  browser->ShowFolder(tmp.root());
  EXPECT_EQ(browser->selectedFile, 0);
  EXPECT_EQ(browser->previewValid, 0);  // rendered on the next draw only
  command(53);
  EXPECT_EQ(browser->selectedFile, 2);
  EXPECT_EQ(browser->previewValid, 0);  // read as the main loop runs
  ASSERT_TRUE(browser->FinishDrawingForTests());
  EXPECT_EQ(browser->previewValid, 1);
  EXPECT_GT(browser->PreviewDocument().tree.count, 0);
  EXPECT_EQ(pascalText(gAppInfos.paramString), fileName(2));
  EXPECT_EQ(itemName(kItemFileName), fileName(2));
  // The same thumbnail again, even with option: nothing at all.
  browser->previewValid = 7;
  gopt = 1;
  command(53);
  EXPECT_EQ(browser->previewValid, 7);
  gopt = 0;
  // An empty place of the page keeps the tree named as the selected one.
  command(60);
  EXPECT_EQ(browser->selectedFile, 2);
  EXPECT_EQ(browser->previewValid, 7);
  EXPECT_EQ(itemName(kItemFileName), fileName(2));
  // A folder change resets the selection without rendering.
  command(51 + 1);
  command(95);
  EXPECT_EQ(browser->selectedFile, 0);
}

// The preview's clock of a play that a click (or, without a place to
// click, the space bar) stops: it comes at the play's first reading of the
// clock; each reading moves on by 100 ms, so that the tree's 24 s would
// take 240 frames.
struct StoppingClock
{
  static inline int readings = 0;
  static inline double now = 0;
  static inline std::optional<kvui::Point> click;
  static double read()
  {
    if (readings++ > 0)
      return now += 100;
    if (click) {
      kvui::script::mouse(*click, true);
      kvui::script::mouse(*click, false);
    } else {
      kvui::script::key(kvui::kKeySpace, ' ', true);
      kvui::script::key(kvui::kKeySpace, ' ', false);
    }
    return now += 100;
  }
};

// Where a click at the centre of the window's box lands, global.
kvui::Point centreOf(const IB_MainDoc* window, const Rect& box)
{
  const kvui::Rect content = kvui::windowContent(window->window);
  return kvui::Point{content.top + (box.top + box.bottom) / 2,
                     content.left + (box.left + box.right) / 2};
}

// A click or a key during a play stops it and does nothing else: on the
// preview it renders nothing full screen, on a thumbnail it selects
// nothing, on Play it plays nothing again.
TEST_F(BrowserTest, TheClickOrKeyThatStopsAPlayDoesNothingElse)
{
  trees("s", 3);
  browser->ShowFolder(tmp.root());
  command(52);
  ASSERT_TRUE(browser->FinishDrawingForTests());
  ASSERT_EQ(browser->previewValid, 1);
  Kovrelin_setPreviewClock(StoppingClock::read);
  auto centre = [&](const Rect& box) { return centreOf(browser, box); };
  struct Case
  {
    const char* name;
    std::optional<kvui::Point> click;  // none: the space bar
  };
  const Case cases[] = {
      {"the preview", centre(browser->previewBox)},
      {"another thumbnail", centre(browser->thumbnailBoxes[0])},
      {"Play", centre(browser->set->GetuitemBox(kItemPlay))},
      {"the space bar", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StoppingClock::readings = 0;
    world->screenRender = 0;
    StoppingClock::click = c.click;
    // Played inside a handler, as a click on Play plays it.
    kvui::postTask([this] { command(90); });
    kvui::pump();
    EXPECT_FALSE(Playback_isPlaying());
    EXPECT_LE(StoppingClock::readings, 4);  // ended by the click, not by the animation
    // The stop ended with the play: nothing waits, and the next play starts.
    EXPECT_FALSE(kvui::commandWaiting());
    EXPECT_EQ(gKVabort.commandPending.load(), 0);
    const int readings = StoppingClock::readings;
    // What the click or key left for the loop's top runs; Escape follows,
    // which would end a full-screen render were one made.
    kvui::script::key(kvui::kKeyEscape, 27, true);
    kvui::script::key(kvui::kKeyEscape, 27, false);
    kvui::postTopLevelCommand([] { kvui::quitApplicationLoop(); });
    kvui::runApplicationLoop();
    // The quit posted here comes after the held command, which leaves the
    // end of the wait to it.
    gKVabort.commandPending.store(0);
    EXPECT_EQ(world->screenRender, 0);  // no full-screen render
    EXPECT_EQ(StoppingClock::readings, readings);
    EXPECT_EQ(browser->selectedFile, 1);
    EXPECT_EQ(itemName(kItemFileName), fileName(1));
  }
  Kovrelin_setPreviewClock(nullptr);
}

bool playLit(const IB_MainDoc* window)
{
  return window->set->Getuitem(kItemPlay)->editing != 0;
}

// The preview's clock of a play in one window during which another window
// is clicked (at the play's first reading of the clock). Each reading
// notes which window plays; the other window's play ends by itself, the
// clock leaping past its end.
struct OtherWindowClock
{
  static inline const IB_MainDoc* first = nullptr;
  static inline const IB_MainDoc* other = nullptr;
  static inline kvui::Point click;
  static inline int readings = 0;
  static inline int otherReadings = 0;
  // While the other window played, its Play alone was lit.
  static inline bool otherLitAlone = false;
  static inline double now = 0;
  static double read()
  {
    if (Playback_playsIn(other)) {
      ++otherReadings;
      otherLitAlone = playLit(other) && !playLit(first);
      return now += 1e6;
    }
    if (readings++ == 0) {
      kvui::script::mouse(click, true);
      kvui::script::mouse(click, false);
    }
    return now += 100;
  }
};

// A click in a window while another one plays ends that play and does in
// its own window what it does there: its Play plays its own tree (one play
// at a time, the first window's ended first), its thumbnail selects that
// tree and plays nothing, its Open says why it cannot open the tree once
// the play has ended, never inside it.
TEST_F(BrowserTest, AClickInAnotherWindowDuringAPlayEndsItAndActsThere)
{
  trees("s", 3);
  browser->ShowFolder(tmp.root());
  command(52);
  DoGeneralCommand(int32_t(fourcc("new ")), nullptr);
  auto* other = static_cast<IB_MainDoc*>(gCurDoc);
  ASSERT_NE(other, browser);
  other->ShowFolder(tmp.root());
  IB_MainDoc_Command(other, 53, nullptr);
  ASSERT_TRUE(browser->FinishDrawingForTests());
  ASSERT_TRUE(other->FinishDrawingForTests());
  ASSERT_EQ(browser->previewValid, 1);
  ASSERT_EQ(other->previewValid, 1);
  struct Case
  {
    const char* name;
    Rect box;
    int16_t selectedThere;
    bool playsThere;
    const char* alert;  // what the other window says once the play is over
  };
  const Case cases[] = {
      {"Open", other->set->GetuitemBox(kItemOpenInEditor), 2, false,
       "Kovrelin is not running: the tree cannot be opened in it."},
      {"Play", other->set->GetuitemBox(kItemPlay), 2, true, nullptr},
      {"a thumbnail", other->thumbnailBoxes[0], 0, false, nullptr},
  };
  Kovrelin_setPreviewClock(OtherWindowClock::read);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OtherWindowClock::first = browser;
    OtherWindowClock::other = other;
    OtherWindowClock::click = centreOf(other, c.box);
    OtherWindowClock::readings = 0;
    OtherWindowClock::otherReadings = 0;
    OtherWindowClock::otherLitAlone = false;
    gAlertTexts.clear();
    kvui::postTask([this] { command(90); });
    kvui::pump();
    EXPECT_FALSE(Playback_isPlaying());
    EXPECT_LE(OtherWindowClock::readings, 4);  // ended by the click
    EXPECT_EQ(OtherWindowClock::otherReadings, 0);
    EXPECT_TRUE(gAlertTexts.empty()) << "an alert inside the play";
    const int readings = OtherWindowClock::readings;
    // What the click asked of the other window runs once the play is over.
    kvui::runApplicationLoop();
    EXPECT_EQ(gAlertTexts,
              c.alert ? std::vector<std::string>{c.alert} : std::vector<std::string>{});
    EXPECT_EQ(OtherWindowClock::otherReadings > 0, c.playsThere);
    EXPECT_EQ(OtherWindowClock::otherLitAlone, c.playsThere);
    EXPECT_EQ(OtherWindowClock::readings, readings);  // the first window played no more
    EXPECT_FALSE(Playback_isPlaying());
    EXPECT_FALSE(playLit(browser));
    EXPECT_FALSE(playLit(other));
    EXPECT_EQ(browser->selectedFile, 1);
    EXPECT_EQ(other->selectedFile, c.selectedThere);
    ASSERT_TRUE(other->FinishDrawingForTests());
  }
  Kovrelin_setPreviewClock(nullptr);
}

// Render to Screen asked while the selected tree is still being read runs
// once it is read; another tree selected meanwhile drops it: the render was
// asked of a tree no longer selected. Escape is held, so that each render
// stops at once.
TEST_F(BrowserTest, ACommandAskedWhileItsTreeIsReadRunsOnceItIsReadOnItAlone)
{
  trees("s", 3);
  browser->ShowFolder(tmp.root());
  browser->Draw();
  ASSERT_TRUE(browser->FinishDrawingForTests());
  KV_setKeyDown(kKeyCodeEscape, true);
  struct Case
  {
    const char* name;
    std::vector<int32_t> commands;
    int renders;
  };
  const Case cases[] = {
      {"asked, then read", {52, int32_t(fourcc("rndS"))}, 1},
      {"asked, then another tree selected", {51, int32_t(fourcc("rndS")), 53}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    world->screenRender = 0;
    gAlertTexts.clear();
    for (int32_t each : c.commands)
      command(each);
    EXPECT_EQ(world->screenRender, 0);  // not while the tree is read
    ASSERT_TRUE(browser->FinishDrawingForTests());
    kvui::runApplicationLoop();
    EXPECT_EQ(world->screenRender, c.renders);
    EXPECT_TRUE(gAlertTexts.empty());
  }
  KV_setKeyDown(kKeyCodeEscape, false);
}

// Pixels of the preview box in the window's shown picture that are not the
// window's background.
int previewPixelsDrawn(IB_MainDoc* browser)
{
  kvui::Surface shown = kvui::script::shownPixels(browser->window);
  const Rect box = browser->previewBox;
  const uint8_t* corner = shown.pixels + box.top * shown.rowBytes + box.left * 4;
  int drawn = 0;
  for (int y = box.top + 4; y < box.bottom - 4 && y < shown.height; ++y)
    for (int x = box.left + 4; x < box.right - 4 && x < shown.width; ++x) {
      const uint8_t* p = shown.pixels + y * shown.rowBytes + x * 4;
      drawn += std::memcmp(p, corner, 3) != 0;
    }
  return drawn;
}

// The preview's clock of a play during which the window is resized (at the
// second reading; the space bar stops the play at the sixth): each reading
// notes what the window's preview document holds.
struct ResizingClock
{
  static inline IB_MainDoc* browser = nullptr;
  static inline int readings = 0;
  static inline double now = 0;
  static inline int16_t fewestMembers = 0;
  static inline int16_t previewValid = 1;
  static double read()
  {
    ++readings;
    fewestMembers = std::min(fewestMembers, browser->PreviewDocument().tree.count);
    previewValid = std::min(previewValid, browser->previewValid);
    if (readings == 2) {
      const kvui::Rect content = kvui::windowContent(browser->window);
      kvui::script::resize(browser->window, content.right - content.left + 40,
                           content.bottom - content.top + 40);
    }
    if (readings == 6) {
      kvui::script::key(kvui::kKeySpace, ' ', true);
      kvui::script::key(kvui::kKeySpace, ' ', false);
    }
    return now += 100;
  }
};

// The window resized while a play runs is drawn as the play goes on, but
// the tree it plays is not read again under it; once the play is over the
// preview is drawn again at the new size.
TEST_F(BrowserTest, AResizeDuringAPlayLeavesThePlayedTreeAlone)
{
  const int16_t members = secondTreeRead();
  ASSERT_GT(members, 0);
  const Rect before = browser->portRect;
  ResizingClock::browser = browser;
  ResizingClock::readings = 0;
  ResizingClock::now = 0;
  ResizingClock::fewestMembers = members;
  ResizingClock::previewValid = 1;
  Kovrelin_setPreviewClock(ResizingClock::read);
  kvui::postTask([this] { command(90); });
  kvui::pump();
  Kovrelin_setPreviewClock(nullptr);
  EXPECT_FALSE(Playback_isPlaying());
  // What the key that stopped the play left for the loop's top runs.
  kvui::runApplicationLoop();
  gKVabort.commandPending.store(0);
  EXPECT_GE(ResizingClock::readings, 6);
  EXPECT_FALSE(browser->portRect == before);
  EXPECT_EQ(ResizingClock::fewestMembers, members);
  EXPECT_EQ(ResizingClock::previewValid, 1);
  // Drawn again once the play is over.
  browser->Draw();
  ASSERT_TRUE(browser->FinishDrawingForTests());
  EXPECT_EQ(browser->previewValid, 1);
  EXPECT_EQ(browser->PreviewDocument().tree.count, members);
  EXPECT_GT(previewPixelsDrawn(browser), 1000);
}

// A full-screen render answers the windows as it goes: a resize that comes
// meanwhile (a window manager's tiling, a screen plugged in) is drawn with
// what is on screen, but the tree it renders is neither read again nor
// freed under it, and the window takes its new size once the render is
// over, without ending the render's wait for a click.
TEST_F(BrowserTest, AResizeDuringARenderLeavesTheRenderedTreeAlone)
{
  const int16_t members = secondTreeRead();
  ASSERT_GT(members, 0);
  const Rect layoutBefore = browser->set->layoutRect;
  kvui::script::setScreens({kvui::Screen{kvui::Rect{0, 0, 240, 320}}});
  // Taken by the render's first look at the events; the click ends the
  // wait for one after it.
  const kvui::Rect content = kvui::windowContent(browser->window);
  kvui::script::resize(browser->window, content.right - content.left + 60,
                       content.bottom - content.top + 60);
  kvui::script::mouse(kvui::Point{40, 40}, true);
  kvui::script::mouse(kvui::Point{40, 40}, false);
  // Run from here rather than from a handler: what it leaves is seen before
  // a pump draws the window again.
  command(int32_t(fourcc("rndS")));
  EXPECT_EQ(world->screenRender, 1);
  EXPECT_EQ(gAppInfos.aborted, 0);
  EXPECT_EQ(browser->PreviewDocument().tree.count, members);
  EXPECT_EQ(browser->previewValid, 1);
  // The new size taken once the render was over.
  EXPECT_FALSE(browser->set->layoutRect == layoutBefore);
  EXPECT_TRUE(browser->set->layoutRect == browser->portRect);
  kvui::runApplicationLoop();
  browser->Draw();
  ASSERT_TRUE(browser->FinishDrawingForTests());
  EXPECT_EQ(browser->previewValid, 1);
  EXPECT_EQ(browser->PreviewDocument().tree.count, members);
  EXPECT_GT(previewPixelsDrawn(browser), 1000);
}

// Pixels of the box in the window's shown picture that are the grey 85 of
// a refused tree's label box.
int refusedGreyPixels(IB_MainDoc* browser, const Rect& box)
{
  kvui::Surface shown = kvui::script::shownPixels(browser->window);
  EXPECT_NE(shown.pixels, nullptr);
  int grey = 0;
  for (int y = box.top; y < box.bottom && y < shown.height; ++y)
    for (int x = box.left; x < box.right && x < shown.width; ++x) {
      const uint8_t* p = shown.pixels + y * shown.rowBytes + x * 4;
      grey += p[0] == 85 && p[1] == 85 && p[2] == 85;
    }
  return grey;
}

int halfOf(const Rect& box)
{
  return (box.bottom - box.top) * (box.right - box.left) / 2;
}

// A file the reader refuses is selected as any other: its preview is the
// grey box of its label, as its thumbnail is, never the tree shown before;
// Play and Render to Screen say why it cannot be shown.
TEST_F(BrowserTest, DamagedFilesAreSelectedWithALabelledPreviewAndRefusedWithTheirReason)
{
  trees("s", 1);
  struct Case
  {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {{"cut.kovr", tree.substr(0, tree.size() / 2)},
                        {"noise.kovr", std::string("\x00\x2a not a tree at all \xff\x17", 23)},
                        {"empty.kovr", ""}};
  for (const Case& c : cases)
    tmp.write(std::string("s/") + c.name, c.bytes);
  browser->ShowFolder(tmp.root());
  ASSERT_EQ(browser->filesOnPage, 4);
  const int16_t good = 3;  // t000.kovr lists after the three damaged ones
  ASSERT_EQ(browser->pageFiles[good].name, fileName(0));
  for (int16_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(browser->pageFiles[k].name);
    command(51 + good);
    browser->Draw();
    ASSERT_TRUE(browser->FinishDrawingForTests());
    ASSERT_EQ(browser->previewValid, 1);
    ASSERT_GT(previewPixelsDrawn(browser), 1000);  // the good tree's picture
    gAlertTexts.clear();
    command(51 + k);
    EXPECT_EQ(browser->selectedFile, k);
    EXPECT_EQ(browser->previewValid, 0);
    EXPECT_EQ(itemName(kItemFileName), browser->pageFiles[k].name);
    // Not the previous tree's picture while it is read: the box as the
    // layout draws it; once it is refused, its label.
    EXPECT_LT(previewPixelsDrawn(browser), 200);
    ASSERT_TRUE(browser->FinishDrawingForTests());
    EXPECT_EQ(browser->previewValid, 0);
    EXPECT_FALSE(browser->previewFailure.empty());
    EXPECT_GT(refusedGreyPixels(browser, browser->previewBox), halfOf(browser->previewBox));
    browser->redrawNeeded = 1;
    browser->Draw();
    EXPECT_GT(refusedGreyPixels(browser, browser->previewBox), halfOf(browser->previewBox));
    // Play and the full-screen render say why instead.
    const size_t windows = kvui::windows().size();
    command(90);
    command(int32_t(fourcc("rndS")));
    EXPECT_EQ(kvui::windows().size(), windows);
    ASSERT_EQ(gAlertTexts.size(), 2u);
    EXPECT_NE(gAlertTexts[0].find(browser->pageFiles[k].name), std::string::npos);
    EXPECT_NE(gAlertTexts[0].find(browser->previewFailure), std::string::npos);
  }
  // Its thumbnail is grey 85 behind the label that says why.
  const Rect box = browser->thumbnailBoxes[1];
  EXPECT_GT(refusedGreyPixels(browser, box), halfOf(box));
}

// A page without trees names none: Play, the preview (Render to Screen),
// Open and Send to Plodex act on nothing and say why.
TEST_F(BrowserTest, WithoutATreeNamedTheCommandsSayWhy)
{
  browser->ShowFolder(tmp.root());
  const size_t windows = kvui::windows().size();
  for (int32_t c : {90, int32_t(fourcc("rndS")), int32_t(fourcc("open")), 91}) {
    gAlertTexts.clear();
    EXPECT_EQ(command(c), 0);
    EXPECT_EQ(gAlertTexts, std::vector<std::string>{"No tree is selected: this page holds none."})
        << c;
  }
  EXPECT_EQ(kvui::windows().size(), windows);
  EXPECT_EQ(world->screenRender, 0);
}

TEST_F(BrowserTest, ParentFolderAtTheTopAsksAndACancelKeepsTheFolder)
{
  trees("s", 1);
  browser->ShowFolder(tmp.root());
  kvui::script::ChooserAnswer cancel;
  cancel.cancel = true;
  kvui::script::chooserAnswer(cancel);
  const int32_t runs = kvui::script::lastChooser().runs;
  command(92);
  EXPECT_EQ(kvui::script::lastChooser().runs, runs + 1);
  EXPECT_EQ(pascalText(gIOdata.prompt), "Set directory to browse...");
  EXPECT_EQ(browser->shownFolder, tmp.root());

  TempFolder other;
  other.write("t/" + fileName(0), tree);
  other.write("u/" + fileName(0), tree);
  kvui::script::ChooserAnswer choose;
  choose.paths = {other.root().path()};
  kvui::script::chooserAnswer(choose);
  command(int32_t(fourcc("broi")));
  EXPECT_EQ(browser->shownFolder, other.root());
  EXPECT_EQ(browser->topFolder, other.root());
  EXPECT_EQ(browser->subfolderCount, 2);
}

// The folder dialog chooses `folder` (a cancel without one) for the next
// Browse directory.
void answerChooser(const FileRef& folder)
{
  kvui::script::ChooserAnswer answer;
  answer.cancel = folder.empty();
  if (!folder.empty())
    answer.paths = {folder.path()};
  kvui::script::chooserAnswer(answer);
}

TEST_F(BrowserTest, BrowseDirectoryShowsAFolderOfTreesAsTheCommandLineDoes)
{
  trees("Catalog/f40", 2);
  trees("Catalog/f41", 5);
  trees("Catalog/f41/deeper", 1);  // its own subfolders do not hide its trees
  trees("Catalog/f42", 1);
  tmp.write("bare/notes.txt", "x");
  struct Case
  {
    const char* chosen;
    const char* shown;
    int16_t subfolder;
    int16_t files;
  };
  for (const Case& c : {Case{"Catalog/f41", "Catalog", 1, 5}, Case{"Catalog/f42", "Catalog", 2, 1},
                        Case{"Catalog", "Catalog", 0, 2}, Case{"bare", "bare", 0, 0}}) {
    SCOPED_TRACE(c.chosen);
    browser->ShowFolder(tmp.ref("Catalog/f40"));
    answerChooser(tmp.ref(c.chosen));
    command(int32_t(fourcc("broi")));
    EXPECT_EQ(browser->shownFolder, tmp.ref(c.shown));
    EXPECT_EQ(browser->topFolder, tmp.ref(c.shown));
    EXPECT_EQ(browser->selectedSubfolder, c.subfolder);
    EXPECT_EQ(browser->filesOnPage, c.files);
    EXPECT_EQ(browser->selectedFile, 0);
    EXPECT_EQ(itemName(kItemFileName), c.files > 0 ? fileName(0) : "");
    // Only the listed subfolder is marked, none in a folder without trees.
    for (int16_t k = 0; k < kBrowserSubfolders; ++k)
      EXPECT_EQ(browser->set->Getuitem(int16_t(kItemFirstSubfolder + k))->color2.red,
                c.files > 0 && k == c.subfolder ? 60 : 204);
    // The whole window is drawn again at once.
    EXPECT_EQ(browser->redrawNeeded, 1);
    kvui::Rect invalid;
    ASSERT_TRUE(kvui::updateRect(browser->window, &invalid));
    EXPECT_EQ(RectFromUI(invalid), browser->portRect);
    browser->Draw();
    ASSERT_TRUE(browser->FinishDrawingForTests());
    EXPECT_EQ(browser->previewValid, c.files > 0 ? 1 : 0);
  }
}

TEST_F(BrowserTest, ACancelledFolderDialogChangesNothing)
{
  trees("a", 2);
  trees("b", 40);
  browser->ShowFolder(tmp.root());
  command(96);  // b
  command(93);  // its second page
  command(53);  // its third file there
  ASSERT_TRUE(browser->FinishDrawingForTests());
  ASSERT_EQ(browser->previewValid, 1);
  const FileRef selected = browser->pageFiles[2];
  answerChooser(FileRef{});
  // Nothing is read again: the preview stays valid at once.
  for (int32_t c : {int32_t(fourcc("broi")), int32_t(92)}) {
    command(c);
    EXPECT_EQ(browser->shownFolder, tmp.root());
    EXPECT_EQ(browser->selectedSubfolder, 1);
    EXPECT_EQ(browser->firstFile, 32);
    EXPECT_EQ(browser->selectedFile, 2);
    EXPECT_EQ(browser->pageFiles[2], selected);
    EXPECT_EQ(browser->previewValid, 1);
  }
}

TEST_F(BrowserTest, MoreSubfoldersThanButtonsAreShownByTheLastButton)
{
  for (int k = 0; k < 30; ++k)
    trees('s' + fileName(k).substr(1, 3), 1);
  browser->ShowFolder(tmp.root());
  EXPECT_EQ(browser->subfolderCount, 21);
  EXPECT_EQ(itemName(kItemFirstSubfolder + 20), "s020");
  EXPECT_EQ(itemName(kItemFirstSubfolder + 21), kMoreFoldersName);
  command(116);  // the next nine, the first of them opened
  EXPECT_EQ(browser->subfolderCount, 9);
  EXPECT_EQ(itemName(kItemFirstSubfolder), "s021");
  EXPECT_EQ(itemName(kItemFirstSubfolder + 9), "");
  EXPECT_EQ(itemName(kItemFirstSubfolder + 21), kMoreFoldersName);
  EXPECT_EQ(browser->selectedSubfolder, 0);
  EXPECT_EQ(browser->filesOnPage, 1);
  EXPECT_EQ(browser->set->Getuitem(kItemFirstSubfolder + 21)->color2.red, 204);
  command(116);  // after the last ones: the first again
  EXPECT_EQ(itemName(kItemFirstSubfolder), "s000");
  // A folder of trees named past the first buttons is found in its group.
  browser->ShowTreeFolder(tmp.ref("s025"));
  EXPECT_EQ(itemName(int16_t(kItemFirstSubfolder + browser->selectedSubfolder)), "s025");
  EXPECT_EQ(browser->filesOnPage, 1);
}

TEST_F(BrowserTest, ParentFolderTellsNestedFoldersOfTheSameNameApart)
{
  trees("same/same/inner", 1);
  browser->ShowFolder(tmp.ref("same"));
  command(95);  // "same" holds only a subfolder: entered
  ASSERT_EQ(browser->shownFolder, tmp.ref("same/same"));
  const int32_t runs = kvui::script::lastChooser().runs;
  command(92);
  EXPECT_EQ(kvui::script::lastChooser().runs, runs);
  EXPECT_EQ(browser->shownFolder, tmp.ref("same"));
  EXPECT_EQ(browser->subfolderCount, 1);
}

// The record a file reference table or a message hands over: the name
// cut to 63 bytes.
frefinfos recordOf(const FileRef& file)
{
  frefinfos record;
  record.type = fourcc("qjKv");
  record.parent = file.parentRef();
  const std::string name = file.name.substr(0, 63);
  record.name[0] = uint8_t(name.size());
  std::memcpy(record.name + 1, name.data(), name.size());
  return record;
}

TEST_F(BrowserTest, OfsrShowsTheFileInItsFolder)
{
  const std::string longName = std::string(65, 'n') + ".kovr";  // 70 bytes
  ASSERT_EQ(longName.size(), 70u);
  trees("top/a", 2);
  trees("top/b", 40);
  tmp.write("top/b/" + longName, tree);
  tmp.write("top/b/" + std::string(66, 'n') + ".kovr", tree);  // same first 63 bytes, later
  struct Case
  {
    std::string file;
    int16_t subfolder;
    int16_t firstFile;
    int16_t selected;
  };
  for (const Case& c :
       {Case{"top/a/" + fileName(1), 0, 0,
             1},  // the two long names list first: t035 is at position 37
        Case{"top/b/" + fileName(35), 1, 32, 5}, Case{"top/b/" + longName, 1, 0, 0}}) {
    SCOPED_TRACE(c.file);
    browser->ShowFolder(tmp.root());
    browser->previewValid = 0;
    frefinfos record = recordOf(tmp.ref(c.file));
    EXPECT_EQ(command(int32_t(fourcc("ofsr"))), kEdocNotHandled);  // without a record
    IB_MainDoc_Command(browser, int32_t(fourcc("ofsr")), &record);
    EXPECT_EQ(browser->shownFolder, tmp.ref("top"));
    EXPECT_EQ(browser->topFolder, tmp.ref("top"));
    EXPECT_EQ(browser->selectedSubfolder, c.subfolder);
    EXPECT_EQ(browser->firstFile, c.firstFile);
    EXPECT_EQ(browser->selectedFile, c.selected);
    EXPECT_EQ(browser->pageFiles[browser->selectedFile], tmp.ref(c.file));
    ASSERT_TRUE(browser->FinishDrawingForTests());
    EXPECT_EQ(browser->previewValid, 1);
    EXPECT_EQ(itemName(kItemFileName), tmp.ref(c.file).name);  // whole: drawn ellipsized
  }
}

TEST_F(BrowserTest, OfsrOfAMissingFileChangesNothing)
{
  trees("s", 3);
  browser->ShowFolder(tmp.root());
  command(52);
  frefinfos record = recordOf(tmp.ref("s/gone.kovr"));
  IB_MainDoc_Command(browser, int32_t(fourcc("ofsr")), &record);
  frefinfos short63 = recordOf(tmp.ref("s/t0"));  // a short name is never a prefix
  IB_MainDoc_Command(browser, int32_t(fourcc("ofsr")), &short63);
  EXPECT_EQ(browser->shownFolder, tmp.root());
  EXPECT_EQ(browser->selectedFile, 1);
  EXPECT_TRUE(gAlertTexts.empty());
}

TEST_F(BrowserTest, OfsrFindsTheFilesPageAmongOtherFiles)
{
  trees("top/s", 40);
  for (int k = 0; k < 40; ++k)
    tmp.write("top/s/" + otherName(Others::between, k), "not a tree");
  frefinfos record = recordOf(tmp.ref("top/s/" + fileName(35)));
  IB_MainDoc_Command(browser, int32_t(fourcc("ofsr")), &record);
  EXPECT_EQ(browser->firstFile, 32);
  EXPECT_EQ(browser->selectedFile, 3);
  EXPECT_EQ(browser->pageFiles[browser->selectedFile], tmp.ref("top/s/" + fileName(35)));
}

// The subfolder buttons as the user sees them: the names of the group shown
// and which button carries the highlight colour (-1: none).
struct Buttons
{
  std::string first, last;
  int highlighted = -1;
};

Buttons buttonsOf(IB_MainDoc* browser)
{
  Buttons b;
  auto name = [&](int k) {
    return pascalText(browser->set->Getuitem(int16_t(kItemFirstSubfolder + k))->name);
  };
  b.first = name(0);
  b.last = name(browser->subfolderCount - 1);
  for (int k = 0; k < kBrowserSubfolders; ++k)
    if (browser->set->Getuitem(int16_t(kItemFirstSubfolder + k))->color2.red == 60)
      b.highlighted = k;
  return b;
}

std::string folderName(int k)
{
  char name[32];
  std::snprintf(name, sizeof name, "Folder %02d", k + 1);
  return name;
}

// A file from outside is shown in its folder wherever that folder lies
// among the shown folder's subfolders: the group of buttons that holds it,
// that button highlighted, the page that holds the file, the file
// selected and rendered; whatever the browser showed before and whichever
// way the file came.
TEST_F(BrowserTest, AFileFromOutsideIsShownInItsFoldersGroupOnItsPage)
{
  // Each subfolder holds 34 trees (links of one): the file opened, t033,
  // is on the second page.
  constexpr int kTrees = 34;
  const std::string opened = fileName(kTrees - 1);
  auto layout = [&](int subfolders) {
    const std::string top = "many" + std::to_string(subfolders);
    for (int k = 0; k < subfolders; ++k) {
      const std::string folder = top + "/" + folderName(k) + "/";
      tmp.write(folder + fileName(0), tree);
      for (int t = 1; t < kTrees; ++t)
        fs::create_hard_link(tmp.ref(folder + fileName(0)).path(),
                             tmp.ref(folder + fileName(t)).path());
    }
    return top;
  };
  struct Route
  {
    const char* what;
    void (*open)(const FileRef& file, IB_MainDoc* browser);
  };
  const Route routes[] = {
      {"command line",
       [](const FileRef& file, IB_MainDoc* b) {
         b->ShowFolder(FileRef::fromPath(file.parentRef().parent).parentRef());
         KVapp_OpenDocuments({file.path()});
         AEOpenDocument({file.path()});
       }},
      {"hand-over to a browser on another group and page",
       [](const FileRef& file, IB_MainDoc* b) {
         b->ShowFolder(FileRef::fromPath(file.parentRef().parent));
         IB_MainDoc_Command(b, 116, nullptr);  // the last button
         IB_MainDoc_Command(b, 93, nullptr);
         HandleOpenDoc({file.path()});
       }},
      {"a sibling's record",
       [](const FileRef& file, IB_MainDoc*) {
         frefinfos record;
         ASSERT_TRUE(App_FSSpec2frefinfos(file, &record));
         std::vector<uint8_t> payload = {'r', 's', 'f', 'o'};
         const std::vector<uint8_t> bytes = AE_serializeRecord(record);
         payload.insert(payload.end(), bytes.begin(), bytes.end());
         OpcodeFileHandler(payload.data(), payload.size());
       }},
  };
  struct Case
  {
    int subfolders, position;  // the file's folder, from 0
    Buttons expected;
  };
  const Case cases[] = {
      {5, 0, {"Folder 01", "Folder 05", 0}},    {5, 4, {"Folder 01", "Folder 05", 4}},
      {21, 0, {"Folder 01", "Folder 21", 0}},   {21, 20, {"Folder 01", "Folder 21", 20}},
      {22, 0, {"Folder 01", "Folder 22", 0}},   {22, 20, {"Folder 01", "Folder 22", 20}},
      {22, 21, {"Folder 01", "Folder 22", 21}},  // 22 buttons: no "More folders…"
      {30, 0, {"Folder 01", "Folder 21", 0}},   {30, 20, {"Folder 01", "Folder 21", 20}},
      {30, 21, {"Folder 22", "Folder 30", 0}},  {30, 29, {"Folder 22", "Folder 30", 8}},
      {60, 0, {"Folder 01", "Folder 21", 0}},   {60, 20, {"Folder 01", "Folder 21", 20}},
      {60, 21, {"Folder 22", "Folder 42", 0}},  {60, 59, {"Folder 43", "Folder 60", 17}},
  };
  std::map<int, std::string> tops;
  for (const Case& c : cases) {
    if (!tops.count(c.subfolders))
      tops[c.subfolders] = layout(c.subfolders);
    const FileRef file = tmp.ref(tops[c.subfolders] + "/" + folderName(c.position) + "/" + opened);
    for (const Route& route : routes) {
      SCOPED_TRACE(std::string(route.what) + ": " + file.parentRef().name + " of " +
                   std::to_string(c.subfolders));
      gAlertTexts.clear();
      route.open(file, browser);
      const Buttons shown = buttonsOf(browser);
      EXPECT_EQ(shown.first, c.expected.first);
      EXPECT_EQ(shown.last, c.expected.last);
      EXPECT_EQ(shown.highlighted, c.expected.highlighted);
      EXPECT_EQ(itemName(int16_t(kItemFirstSubfolder + browser->selectedSubfolder)),
                folderName(c.position));
      EXPECT_EQ(browser->shownFolder, tmp.ref(tops[c.subfolders]));
      EXPECT_EQ(browser->firstFile, 32);
      EXPECT_EQ(browser->filesOnPage, 2);
      ASSERT_EQ(browser->selectedFile, 1);
      EXPECT_EQ(browser->pageFiles[browser->selectedFile], file);
      EXPECT_EQ(itemName(kItemFileName), opened);
      ASSERT_TRUE(browser->FinishDrawingForTests());
      EXPECT_EQ(browser->previewValid, 1);
      EXPECT_TRUE(gAlertTexts.empty());
    }
  }
}

// Listings of made-up folders: every folder named "big" holds trees
// t000000.kovr ... t099999.kovr, whatever the disk holds, and its
// "vanishing.kovr" goes from the disk while it is walked; the walks are
// counted.
constexpr int kBigFolderTrees = 100000;
int gListings = 0;

std::string bigName(int k)
{
  char name[32];
  std::snprintf(name, sizeof name, "t%06d.kovr", k);
  return name;
}

std::vector<FileRef> listBigFolder(const FileRef& folder)
{
  ++gListings;
  if (folder.name != "big")
    return Browser_ListTrees(folder);
  std::error_code ec;
  fs::remove(folder.child("vanishing.kovr").path(), ec);
  std::vector<FileRef> trees;
  trees.reserve(kBigFolderTrees);
  for (int k = 0; k < kBigFolderTrees; ++k)
    trees.push_back(folder.child(bigName(k)));
  return trees;
}

struct BigFolderTest : BrowserTest
{
  void SetUp() override
  {
    BrowserTest::SetUp();
    previousLister = Browser_SetTreeListProc(listBigFolder);
    gListings = 0;
  }
  void TearDown() override
  {
    Browser_SetTreeListProc(previousLister);
    BrowserTest::TearDown();
  }
  BrowserTreeListProc previousLister = nullptr;
};

// Pages cut from one listing of 100,000 trees: page k starts with tree 32k
// near the start, the middle and the end; the file's page is found with one
// listing, and paging from there walks the folder no more. The last page
// is full, so one empty page follows it, then a beep.
TEST_F(BigFolderTest, PagesOfAHundredThousandTreesComeFromOneListing)
{
  for (int k : {0, 50000, kBigFolderTrees - 1})
    tmp.write("top/big/" + bigName(k), tree);
  auto pageNames = [&]() {
    std::vector<std::string> names;
    for (int16_t k = 0; k < browser->filesOnPage; ++k)
      names.push_back(browser->pageFiles[k].name);
    return names;
  };
  auto expectPage = [&](int32_t first, int count) {
    std::vector<std::string> expected;
    for (int k = first; k < first + count; ++k)
      expected.push_back(bigName(k));
    EXPECT_EQ(browser->firstFile, first);
    EXPECT_EQ(pageNames(), expected);
  };
  struct Case
  {
    int tree;
    std::string presses;  // n next page, p previous page
    int32_t first;
    int count, beeps;
  };
  const Case cases[] = {
      {0, "", 0, 32, 0},
      {0, "n", 32, 32, 0},
      {0, "nnp", 32, 32, 0},
      {50000, "", 49984, 32, 0},  // page 1562
      {50000, "n", 50016, 32, 0},
      {kBigFolderTrees - 1, "", 99968, 32, 0},  // page 3124, the last
      {kBigFolderTrees - 1, "p", 99936, 32, 0},
      {kBigFolderTrees - 1, "n", 100000, 0, 0},
      {kBigFolderTrees - 1, "nn", 100000, 0, 1},
      {kBigFolderTrees - 1, "nnp", 99968, 32, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(bigName(c.tree) + ", presses " + c.presses);
    frefinfos record = recordOf(tmp.ref("top/big/" + bigName(c.tree)));
    gListings = 0;
    IB_MainDoc_Command(browser, int32_t(fourcc("ofsr")), &record);
    EXPECT_EQ(gListings, 1);
    EXPECT_EQ(browser->pageFiles[browser->selectedFile].name, bigName(c.tree));
    alerts = 0;
    for (char press : c.presses)
      command(press == 'n' ? 93 : 94);
    expectPage(c.first, c.count);
    EXPECT_EQ(alerts, c.beeps);
    EXPECT_EQ(gListings, 1);
  }
  // Entering the folder lists it once too.
  browser->ShowFolder(tmp.ref("top"));
  EXPECT_EQ(gListings, 2);
  expectPage(0, 32);
}

// A file that cannot be shown after all (its folder's listing does not hold
// it, or it went before the listing) is named in one alert, and no other
// tree takes its place: the browser stays as it was.
TEST_F(BigFolderTest, AFileItsFolderDoesNotListIsNamedAndNothingElseShown)
{
  trees("top/s", 40);
  tmp.write("top/big/unlisted.kovr", tree);
  browser->ShowFolder(tmp.ref("top"));
  command(95 + 1);  // "s"
  command(93);
  command(53);
  struct Case
  {
    std::string file;
    std::string alert;
  };
  const Case cases[] = {
      {"top/big/unlisted.kovr",
       "\xE2\x80\x9Cunlisted.kovr\xE2\x80\x9D cannot be shown: its folder does not list it "
       "among its trees."},
      {"top/big/vanishing.kovr",
       "\xE2\x80\x9Cvanishing.kovr\xE2\x80\x9D cannot be shown: the file cannot be found."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    gAlertTexts.clear();
    frefinfos record = recordOf(tmp.write(c.file, tree));
    IB_MainDoc_Command(browser, int32_t(fourcc("ofsr")), &record);
    EXPECT_EQ(gAlertTexts, std::vector<std::string>{c.alert});
    EXPECT_EQ(browser->shownFolder, tmp.ref("top"));
    EXPECT_EQ(browser->subfolders[browser->selectedSubfolder], tmp.ref("top/s"));
    EXPECT_EQ(browser->firstFile, 32);
    EXPECT_EQ(browser->selectedFile, 2);
    EXPECT_EQ(browser->pageFiles[browser->selectedFile], tmp.ref("top/s/" + fileName(34)));
  }
}

TEST_F(BrowserTest, OptionRedrawRewritesReadableTreesAndLeavesDamagedOnes)
{
  trees("s", 1);
  const std::string damaged = "not a tree at all";
  tmp.write("s/zz.kovr", damaged);
  // A name longer than a record's 63 bytes is written under that name.
  const std::string longName = std::string(100, 'L') + ".kovr";
  fs::copy_file(tmp.ref("s/" + fileName(0)).path(), tmp.ref("s/" + longName).path());
  struct stat before;
  ASSERT_EQ(::stat(tmp.ref("s/" + longName).path().c_str(), &before), 0);
  browser->ShowFolder(tmp.root());
  gopt = 1;  // the folder's button clicked with Alt held
  command(95);
  gopt = 0;
  browser->Draw();
  ASSERT_TRUE(browser->FinishDrawingForTests());
  std::ifstream in(tmp.ref("s/zz.kovr").path(), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), damaged);
  struct stat after;
  ASSERT_EQ(::stat(tmp.ref("s/" + longName).path().c_str(), &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino);
  // The rewritten trees still read, and no temporary file is left behind.
  for (const std::string& name : {fileName(0), longName}) {
    sfuncSystem doc{};
    arb_Init(&doc);
    EXPECT_EQ(arb_READ(&doc, tmp.ref("s/" + name), true, true, nullptr), kTreeReadOK) << name;
    arb_Clear(&doc, true, true);
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(tmp.ref("s").path()), fs::directory_iterator{}),
            3);
}

// Each kind of file, written by the re-listing (its folder's button
// clicked with Alt held) and by the preferences: the mode, the links and
// the file replaced or kept.
TEST_F(BrowserTest, WritersKeepModesAndLinksAndLeaveReadOnlyFilesAlone)
{
  enum class Writer
  {
    relisting,
    preferences,
  };
  enum class Kind
  {
    plain,
    link,
    linkToLink,
  };
  struct Case
  {
    const char* name;
    Kind kind;
    uint32_t mode;
    bool written;
  };
  const Case cases[] = {
      {"regular 600", Kind::plain, 0600, true},
      {"regular 640", Kind::plain, 0640, true},
      {"read-only 444", Kind::plain, 0444, false},
      {"symbolic link to a 644 file", Kind::link, 0644, true},
      {"link to a link to a 600 file", Kind::linkToLink, 0600, true},
  };
  for (Writer writer : {Writer::relisting, Writer::preferences})
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message()
                   << c.name << (writer == Writer::relisting ? ", re-listing" : ", preferences"));
      const FileRef place = writer == Writer::relisting ? tmp.ref("s/tree.kovr") : KVprefs_File();
      const FileRef real = place.parentRef().parentRef().child("store").child(place.name);
      const FileRef file = c.kind == Kind::plain ? place : real;
      fs::create_directories(place.parent);
      fs::create_directories(real.parent);
      std::ofstream(file.path(), std::ios::binary) << tree;
      ASSERT_EQ(::chmod(file.path().c_str(), c.mode), 0);
      if (c.kind == Kind::link)
        fs::create_symlink("../store/" + place.name, place.path());
      // The link between lies beside the file: in the listed folder it
      // would be a tree of its own (a tree of any name is one).
      if (c.kind == Kind::linkToLink) {
        fs::create_symlink(place.name, real.path() + ".link");
        fs::create_symlink("../store/" + place.name + ".link", place.path());
      }
      struct stat before;
      ASSERT_EQ(::stat(file.path().c_str(), &before), 0);
      gAlertTexts.clear();

      if (writer == Writer::relisting) {
        browser->ShowFolder(tmp.root());
        gopt = 1;  // the folder's button clicked with Alt held
        command(95);
        gopt = 0;
        browser->Draw();
        ASSERT_TRUE(browser->FinishDrawingForTests());
        kvui::runApplicationLoop();  // the alert waits for the loop's top
        EXPECT_EQ(gAlertTexts,
                  c.written ? std::vector<std::string>{}
                            : std::vector<std::string>{"The tree was not updated: the file is "
                                                       "read-only."});
      } else {
        EXPECT_EQ(WritePreferences(), c.written ? 0 : fLckdErr);
      }

      struct stat after;
      ASSERT_EQ(::stat(file.path().c_str(), &after), 0);
      EXPECT_EQ(after.st_mode & 07777, c.mode);
      EXPECT_EQ(after.st_ino != before.st_ino, c.written);
      if (!c.written) {
        EXPECT_EQ(TempFolder::read(file), tree);
      } else if (writer == Writer::preferences) {
        EXPECT_EQ(TempFolder::read(file).substr(0, 4), "KVP1");
      }
      EXPECT_EQ(fs::is_symlink(fs::symlink_status(place.path())), c.kind != Kind::plain);
      if (c.kind == Kind::linkToLink) {
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(real.path() + ".link")));
      }
      // Nothing but the file (and its links) in either folder.
      EXPECT_EQ(std::distance(fs::directory_iterator(place.parent), {}), 1);
      if (c.kind != Kind::plain) {
        EXPECT_EQ(std::distance(fs::directory_iterator(real.parent), {}),
                  c.kind == Kind::linkToLink ? 2 : 1);
      }
      ::chmod(file.path().c_str(), 0644);
      fs::remove_all(place.parent);
      fs::remove_all(real.parent);
    }
}

// A re-listing that cannot write says so once, at its end, with how many
// trees were not updated and why; the trees stay byte for byte.
TEST_F(BrowserTest, AReListingThatCannotWriteSaysItOnce)
{
  trees("s", 3);
  const std::string damaged = "not a tree at all";
  tmp.write("s/zz.kovr", damaged);
  browser->ShowFolder(tmp.root());
  struct Case
  {
    kvfs::WriteFault fault;
    const char* reason;
  };
  const Case cases[] = {
      {kvfs::WriteFault::noSpace, "the disk is full"},
      {kvfs::WriteFault::permissionDenied, "the folder is not writable"},
      {kvfs::WriteFault::shortWrite, "only part of the file could be written"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    gAlertTexts.clear();
    kvfs::setWriteFaultForTests(c.fault);
    gopt = 1;  // the folder's button clicked with Alt held
    command(95);
    gopt = 0;
    browser->Draw();
    ASSERT_TRUE(browser->FinishDrawingForTests());
    kvfs::setWriteFaultForTests(kvfs::WriteFault::none);
    kvui::runApplicationLoop();
    EXPECT_EQ(gAlertTexts,
              std::vector<std::string>{"4 of the 4 trees were not updated: " +
                                       std::string(c.reason) + " (3), it is not a tree file (1)."});
    for (int k = 0; k < 3; ++k)
      EXPECT_EQ(TempFolder::read(tmp.ref("s/" + fileName(k))), tree);
    EXPECT_EQ(TempFolder::read(tmp.ref("s/zz.kovr")), damaged);
    EXPECT_EQ(std::distance(fs::directory_iterator(tmp.ref("s").path()), {}), 4);
  }
}

// A folder that cannot be read, named to the browser or on the command
// line, is said with the system's reason and the browser stays where it
// was; a path inside it is refused with that reason, not as missing. As an
// ordinary user: root reads folders of mode 000.
TEST_F(BrowserTest, AFolderThatCannotBeReadIsRefusedWithItsReason)
{
  trees("s", 1);
  ASSERT_EQ(::chmod(tmp.root().path().c_str(), 0755), 0);
  browser->ShowFolder(tmp.root());
  const FileRef closed = tmp.folder("closed");
  tmp.write("closed/t.kovr", tree);
  ASSERT_EQ(::chmod(closed.path().c_str(), 0), 0);
  const std::string reason = " cannot be opened: permission denied.";
  const bool held = RunAsOrdinaryUser([&] {
    gAlertTexts.clear();
    browser->ShowTreeFolder(closed);
    KVapp_OpenDocuments({closed.path(), closed.child("t.kovr").path()});
    return browser->shownFolder == tmp.root() && browser->filesOnPage == 1 &&
           gAlertTexts ==
               std::vector<std::string>{Browser_QuotedName(closed.path()) + reason,
                                        Browser_QuotedName(closed.path()) + reason,
                                        Browser_QuotedName(closed.child("t.kovr").path()) + reason};
  });
  ::chmod(closed.path().c_str(), 0755);
  EXPECT_TRUE(held);
}

TEST_F(BrowserTest, SiblingsThatDoNotRunAreSaidInAnAlert)
{
  trees("s", 1);
  browser->ShowFolder(tmp.root());
  command(int32_t(fourcc("open")));
  command(91);
  ASSERT_EQ(gAlertTexts.size(), 2u);
  EXPECT_EQ(gAlertTexts[0], "Kovrelin is not running: the tree cannot be opened in it.");
  EXPECT_EQ(gAlertTexts[1], "Plodex is not running: the tree cannot be sent to it.");
}

TEST_F(BrowserTest, MessageBandDarkensTheBottom32PixelsUnderWhiteText)
{
  browser->ShowFolder(tmp.root());
  browser->Draw();
  SetPString(gAppInfos.paramString, "Rendering");
  gAppInfos.paramStringFlag = 1;
  gAppInfos.paramStringNumber = 42;
  EXPECT_EQ(command(504), 0);
  EXPECT_EQ(pascalText(gAppInfos.paramString), "Rendering");  // length restored
  gAppInfos.paramStringFlag = 0;

  kvui::Surface shown = kvui::script::shownPixels(browser->window);
  ASSERT_NE(shown.pixels, nullptr);
  const Rect port = browser->portRect;
  auto pixel = [&](int x, int y) { return shown.pixels + y * shown.rowBytes + x * 4; };
  auto colour = [&](int x, int y) {
    const uint8_t* p = pixel(x, y);
    return std::max({p[0], p[1], p[2]});
  };
  // The background (48, 48, 52) at half: 26 at most; above the band as it was.
  EXPECT_LE(colour(port.left + 2, port.bottom - 2), 27);
  EXPECT_LE(colour(port.left + 2, port.bottom - 31), 27);
  EXPECT_GE(colour(port.left + 2, port.bottom - 33), 50);
  int white = 0;
  for (int y = port.bottom - 32; y < port.bottom; ++y)
    for (int x = port.left; x < port.right && x < shown.width; ++x) {
      const uint8_t* p = pixel(x, y);
      white += p[0] > 230 && p[1] > 230 && p[2] > 230;
    }
  EXPECT_GT(white, 40);
}

// Every way a name reaches the browser, for names a record's 63 bytes hold
// and names they do not: the file named is the one selected and shown. A
// sender that keeps only the 63 bytes (an older sibling, a search for a
// name a record stored) gets the first file those bytes may stand for.
TEST_F(BrowserTest, EveryRouteSelectsTheFileOfTheWholeName)
{
  std::string shared;
  while (shared.size() < 90)
    shared += "Long name shared by two trees ";
  shared.resize(90);
  const std::string first = shared + " - first ripples.kovr";
  const std::string second = shared + " - second hexagons.kovr";
  const std::string accented =
      std::string(62, 'e') + "\xC3\xA9x.kovr";  // byte 63 inside the e-acute
  struct Name
  {
    const char* what;
    std::string name;
    std::string stored;      // what a sender of 63 bytes keeps
    std::string fromStored;  // the file that gets
  };
  const std::vector<Name> names = {
      {"10 bytes", "tree1.kovr", "tree1.kovr", "tree1.kovr"},
      {"63 bytes", std::string(58, 'a') + ".kovr", std::string(58, 'a') + ".kovr",
       std::string(58, 'a') + ".kovr"},
      {"64 bytes", std::string(59, 'b') + ".kovr", std::string(59, 'b') + ".kov",
       std::string(59, 'b') + ".kovr"},
      {"200 bytes", std::string(195, 'c') + ".kovr", std::string(63, 'c'),
       std::string(195, 'c') + ".kovr"},
      {"255 bytes", std::string(250, 'd') + ".kovr", std::string(63, 'd'),
       std::string(250, 'd') + ".kovr"},
      {"the first of two sharing 90 bytes", first, shared.substr(0, 63), first},
      {"the second of two sharing 90 bytes", second, shared.substr(0, 63), first},
      {"UTF-8 cut inside a character", accented, accented.substr(0, 63), accented},
      {"UTF-8 cut at a character boundary", accented, std::string(62, 'e'), accented},
  };
  for (const Name& n : names)
    tmp.write("top/s/" + n.name, tree);
  tmp.folder("elsewhere");
  App_AddtoDirlist(tmp.ref("top/s"));

  // The routes: the command line (and a second start's hand-over, which
  // takes the same path), a sibling's 'opcf' with the record as this
  // program sends it, the same from a sender of 63 bytes, and the search
  // through the directory history for a file not where it was.
  auto selected = [&]() {
    const int16_t k = browser->selectedFile;
    return k >= 0 && k < browser->filesOnPage ? browser->pageFiles[k].name : std::string("(none)");
  };
  auto handOver = [&](const frefinfos& record) {
    std::vector<uint8_t> payload = {'r', 's', 'f', 'o'};
    const std::vector<uint8_t> bytes = AE_serializeRecord(record);
    payload.insert(payload.end(), bytes.begin(), bytes.end());
    OpcodeFileHandler(payload.data(), payload.size());
  };
  auto searched = [&](const std::string& name) {
    gIOdata.typeList[0] = kTreeFileType;
    gIOdata.typeCount = 1;
    FileRef spec = tmp.ref("elsewhere/" + name), found;
    return App_resolveSFile(&spec, tmp.ref("elsewhere"), &found, 1, 2) ? found.name
                                                                       : std::string("(none)");
  };
  for (const Name& n : names) {
    SCOPED_TRACE(n.what);
    const FileRef file = tmp.ref("top/s/" + n.name);
    browser->ShowFolder(tmp.ref("elsewhere"));
    AEOpenDocument({file.path()});
    EXPECT_EQ(selected(), n.name) << "command line";
    EXPECT_EQ(itemName(kItemFileName), n.name);
    ASSERT_TRUE(browser->FinishDrawingForTests());
    EXPECT_EQ(browser->previewValid, 1);

    browser->ShowFolder(tmp.ref("elsewhere"));
    frefinfos record;
    ASSERT_TRUE(App_FSSpec2frefinfos(file, &record));
    handOver(record);
    EXPECT_EQ(selected(), n.name) << "hand-over";

    browser->ShowFolder(tmp.ref("elsewhere"));
    frefinfos kept;
    kept.type = kTreeFileType;
    kept.parent = file.parentRef();
    SetPString(kept.name, n.stored.c_str());
    handOver(kept);
    EXPECT_EQ(selected(), n.fromStored) << "hand-over from a sender of 63 bytes";

    EXPECT_EQ(searched(n.name), n.name) << "directory history";
    EXPECT_EQ(searched(n.stored), n.fromStored) << "directory history, name of 63 bytes";
  }
  gAppInfos.directoryHistoryCount = 0;
}

// The ways a file comes from outside: named on the command line, handed
// over by a second start (D-Bus Open) and a sibling's record.
void openFromOutside(const FileRef& file, int route)
{
  switch (route) {
    case 0:
      KVapp_OpenDocuments({file.path()});
      AEOpenDocument({file.path()});
      return;
    case 1:
      HandleOpenDoc({file.path()});
      return;
    default: {
      frefinfos record = recordOf(file);
      IB_MainDoc_Command(gCurDoc, int32_t(fourcc("ofsr")), &record);
    }
  }
}

// A copy of a tree under any name is a tree by its bytes: listed, and shown
// from outside as itself; random bytes with a tree's name keep their label;
// other files are not listed.
TEST_F(BrowserTest, ATreeOfAnyNameIsATree)
{
  for (const char* name : {"UPPER.KOVR", "Mixed.Kovr", "noext", "normal.kovr"})
    tmp.write(std::string("top/odd/") + name, tree);
  std::string random(20000, '\0');
  uint32_t state = 1;
  for (char& b : random)
    b = char((state = state * 1103515245u + 12345u) >> 24);
  tmp.write("top/odd/fake.kovr", random);
  tmp.write("top/odd/notes.txt", "notes\n");
  tmp.write("top/odd/README", "read me\n");
  browser->ShowFolder(tmp.ref("top"));
  ASSERT_EQ(browser->subfolderCount, 1);
  std::vector<std::string> listed;
  for (int16_t k = 0; k < browser->filesOnPage; ++k)
    listed.push_back(browser->pageFiles[k].name);
  EXPECT_EQ(listed, (std::vector<std::string>{"Mixed.Kovr", "UPPER.KOVR", "fake.kovr", "noext",
                                              "normal.kovr"}));
  for (const char* name : {"UPPER.KOVR", "Mixed.Kovr", "noext"})
    for (int route = 0; route < 3; ++route) {
      SCOPED_TRACE(std::string(name) + ", route " + std::to_string(route));
      browser->ShowFolder(tmp.root());
      gAlertTexts.clear();
      const FileRef file = tmp.ref(std::string("top/odd/") + name);
      openFromOutside(file, route);
      EXPECT_TRUE(gAlertTexts.empty()) << (gAlertTexts.empty() ? "" : gAlertTexts[0]);
      ASSERT_LT(browser->selectedFile, browser->filesOnPage);
      EXPECT_EQ(browser->pageFiles[browser->selectedFile], file);
      ASSERT_TRUE(browser->FinishDrawingForTests());
      EXPECT_EQ(browser->previewValid, 1);
    }
  // Random bytes named as a tree: shown as what they are.
  gAlertTexts.clear();
  openFromOutside(tmp.ref("top/odd/fake.kovr"), 2);
  EXPECT_EQ(browser->pageFiles[browser->selectedFile], tmp.ref("top/odd/fake.kovr"));
  ASSERT_TRUE(browser->FinishDrawingForTests());
  EXPECT_EQ(browser->previewValid, 0);
  EXPECT_EQ(browser->previewFailure, "it is not a tree file");
  // A text without extension is still no tree.
  gAlertTexts.clear();
  openFromOutside(tmp.ref("top/odd/README"), 2);
  EXPECT_EQ(gAlertTexts, std::vector<std::string>{
                             "\xE2\x80\x9CREADME\xE2\x80\x9D is not a Kovrelin tree file."});

  // 300 text files without extension and one tree: one thumbnail.
  for (int k = 0; k < 300; ++k)
    tmp.write("texts/many/note" + std::to_string(k), std::string(100 + k * 100, 'n'));
  tmp.write("texts/many/picture", tree);
  browser->ShowFolder(tmp.ref("texts"));
  EXPECT_EQ(browser->filesOnPage, 1);
  EXPECT_EQ(browser->pageFiles[0].name, "picture");
}

// Every subfolder of a folder is listed however many it holds: 5,000, past
// the 4,096 the buttons once stopped at. "More folders…" reaches the last
// and then wraps to the first group; a tree in any of them is shown from
// outside as itself.
TEST_F(BrowserTest, EverySubfolderIsReachedHoweverMany)
{
  constexpr int kFolders = 5000;
  auto name = [](int k) {
    char text[16];
    std::snprintf(text, sizeof text, "d%04d", k);
    return std::string(text);
  };
  const FileRef first = tmp.write("many/" + name(0) + "/t.kovr", tree);
  for (int k = 1; k < kFolders; ++k) {
    fs::create_directory(tmp.ref("many/" + name(k)).path());
    fs::create_hard_link(first.path(), tmp.ref("many/" + name(k) + "/t.kovr").path());
  }
  EXPECT_EQ(Browser_ListSubfolders(tmp.ref("many")).size(), size_t(kFolders));
  browser->ShowFolder(tmp.ref("many"));
  EXPECT_EQ(itemName(kItemFirstSubfolder), name(0));
  int presses = 0;
  while (itemName(kItemFirstSubfolder) != name(kFolders - kFolders % 21) && presses < 1000) {
    command(116);
    ++presses;
  }
  EXPECT_EQ(presses, kFolders / 21);
  EXPECT_EQ(browser->subfolderCount, kFolders % 21);
  EXPECT_EQ(itemName(int16_t(kItemFirstSubfolder + browser->subfolderCount - 1)),
            name(kFolders - 1));
  command(int32_t(95 + browser->subfolderCount - 1));
  EXPECT_EQ(browser->pageFiles[0], tmp.ref("many/" + name(kFolders - 1) + "/t.kovr"));
  command(116);  // after the last group: the first again
  EXPECT_EQ(itemName(kItemFirstSubfolder), name(0));

  for (int k : {4500, kFolders - 1})
    for (int route = 0; route < 3; ++route) {
      SCOPED_TRACE(name(k) + ", route " + std::to_string(route));
      browser->ShowFolder(tmp.root());
      gAlertTexts.clear();
      const FileRef file = tmp.ref("many/" + name(k) + "/t.kovr");
      openFromOutside(file, route);
      EXPECT_TRUE(gAlertTexts.empty()) << (gAlertTexts.empty() ? "" : gAlertTexts[0]);
      EXPECT_EQ(browser->shownFolder, tmp.ref("many"));
      EXPECT_EQ(itemName(int16_t(kItemFirstSubfolder + browser->selectedSubfolder)), name(k));
      EXPECT_EQ(buttonsOf(browser).highlighted, browser->selectedSubfolder);
      EXPECT_EQ(browser->pageFiles[browser->selectedFile], file);
      ASSERT_TRUE(browser->FinishDrawingForTests());
      EXPECT_EQ(browser->previewValid, 1);
    }
}

// Links to folders are subfolders like the folders themselves, unless they
// lead back up (the loop check): no subfolder button leads to a blank page.
TEST_F(BrowserTest, LinkedSubfoldersAreFollowedUnlessTheyLeadBackUp)
{
  trees("top/real", 2);
  trees("top/deep/only", 1);
  trees("top/deeper/a/b", 1);
  fs::create_directory_symlink(tmp.ref("top/real").path(), tmp.ref("top/linked").path());
  fs::create_directory_symlink(tmp.ref("top").path(), tmp.ref("top/up").path());
  fs::create_directory(tmp.ref("top/loopy").path());
  fs::create_directory_symlink(tmp.ref("top").path(), tmp.ref("top/loopy/back").path());
  fs::create_directory_symlink(tmp.ref("top/real").path(), tmp.ref("top/real/self").path());
  EXPECT_EQ(Browser_ListSubfolders(tmp.ref("top")),
            (std::vector<std::string>{"deep", "linked", "real"}));
  EXPECT_EQ(Browser_ListSubfolders(tmp.ref("top/loopy")), std::vector<std::string>{});
  EXPECT_EQ(Browser_ListSubfolders(tmp.ref("top/linked")), std::vector<std::string>{});

  browser->ShowFolder(tmp.ref("top"));
  EXPECT_EQ(browser->filesOnPage, 0);  // "deep" holds its trees one level down
  command(96);                         // "linked"
  EXPECT_EQ(browser->filesOnPage, 2);
  EXPECT_EQ(browser->pageFiles[0], tmp.ref("top/linked/" + fileName(0)));
  command(95);  // "deep": entered, its subfolder's trees shown
  EXPECT_EQ(browser->shownFolder, tmp.ref("top/deep"));
  EXPECT_EQ(browser->filesOnPage, 1);

  // A tree named through a link back to its own folder is shown from there.
  gAlertTexts.clear();
  openFromOutside(tmp.ref("top/real/self/" + fileName(1)), 2);
  EXPECT_TRUE(gAlertTexts.empty()) << (gAlertTexts.empty() ? "" : gAlertTexts[0]);
  const FileRef real = FileRef::fromPath(fs::canonical(tmp.ref("top/real").path()).string());
  EXPECT_EQ(browser->pageFiles[browser->selectedFile], real.child(fileName(1)));
}

// A page without trees says why in a line of its own.
TEST_F(BrowserTest, APageWithoutTreesSaysWhy)
{
  struct Case
  {
    std::string shown;
    std::string presses;  // n next page
    std::string text;
  };
  trees("deep/outer/inner", 1);
  trees("own", 1);
  trees("paged/s", 32);
  tmp.folder("empty");
  tmp.folder("far/a/b");
  trees("far/a/b/c", 1);
  const Case cases[] = {
      {"empty", "", "This folder holds no trees."},
      {"far", "", "No trees in this folder or in the two levels of folders below it."},
      {"deep", "",
       "The trees of \xE2\x80\x9Couter\xE2\x80\x9D are in its subfolders: click "
       "\xE2\x80\x9Couter\xE2\x80\x9D to see them."},
      {"paged", "", ""},
      {"paged", "n", "No more trees in \xE2\x80\x9Cs\xE2\x80\x9D."},
      {"own", "", "The trees of this folder are shown from the folder that holds it."},
      {"gone", "", "This folder cannot be read: " + App_FileFailureText(fnfErr, false) + "."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown + " " + c.presses);
    browser->ShowFolder(tmp.ref(c.shown));
    for (char press : c.presses)
      command(press == 'n' ? 93 : 94);
    EXPECT_EQ(browser->emptyPageText, c.text);
    // Drawn in the thumbnails' place without a fault.
    browser->Draw();
  }
}

TEST_F(BrowserTest, UnknownCommandIsNotHandled)
{
  EXPECT_EQ(command(int32_t(fourcc("zzzz"))), kEdocNotHandled);
}

}  // namespace

}  // namespace maindoc_test
