// The browser's folders read on its reader, away from the main thread: a
// move returns at once and says "Reading..." until its folder is read; an
// answer no longer wanted (a newer folder asked meanwhile, the window
// closed) is dropped; a walk no longer wanted stops.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "app/browserlisting.h"
#include "app/browserreader.h"
#include "app/maindoc.h"
#include "platform/ui.h"
#include "tests/app/app_fixture.h"
#include "tests/platform/tempfolder.h"

namespace browser_reading_test {

namespace {

std::string sampleTree()
{
  std::ifstream in(std::string(KV_SOURCE_DIR) + "/tests/fixtures/trees/one_component.kovr",
                   std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A tree lister that holds the reader inside the listing of one folder
// until released, as a slow disk holds it; the others are listed at once.
struct HeldListing
{
  std::mutex lock;
  std::condition_variable wake;
  std::string heldFolder;
  bool held = false;  // the reader is inside the held folder's listing
  bool released = false;
  std::atomic<int> listings{0};  // tree listings made, held or not
};
HeldListing* gHeld = nullptr;

std::vector<FileRef> listHolding(const FileRef& folder)
{
  if (gHeld != nullptr)
    ++gHeld->listings;
  if (gHeld != nullptr && folder.path() == gHeld->heldFolder) {
    std::unique_lock<std::mutex> hold(gHeld->lock);
    gHeld->held = true;
    gHeld->wake.notify_all();
    gHeld->wake.wait(hold, [] { return gHeld->released; });
  }
  return Browser_ListTrees(folder);
}

struct BrowserReadingTest : AppFixture
{
  void SetUp() override
  {
    AppFixture::SetUp();
    IB_MainDoc::FolderReadsInPlace(false);
    world = startTestWorld();
    tree = sampleTree();
    ASSERT_FALSE(tree.empty());
    for (const char* folder : {"a/one", "b/two"})
      for (int k = 0; k < 3; ++k)
        tmp.write(std::string(folder) + "/t" + std::to_string(k) + ".kovr", tree);
    gHeld = &held;
    previousLister = Browser_SetTreeListProc(listHolding);
    DoGeneralCommand(int32_t(fourcc("new ")), nullptr);
    browser = static_cast<IB_MainDoc*>(gCurDoc);
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(browser->FinishFolderReadForTests());
  }
  void TearDown() override
  {
    release();
    ASSERT_TRUE(Browser_ReaderIdle(std::chrono::seconds(30)));
    AppFixture::TearDown();
    Browser_SetTreeListProc(previousLister);
    gHeld = nullptr;
    IB_MainDoc::FolderReadsInPlace(true);
    endTestWorld(world.get());
  }
  // Holds the reader in the listing of `folder`'s trees once it gets there.
  void holdIn(const std::string& folder) { held.heldFolder = tmp.ref(folder).path(); }
  bool awaitHeld()
  {
    std::unique_lock<std::mutex> hold(held.lock);
    return held.wake.wait_for(hold, std::chrono::seconds(30), [&] { return held.held; });
  }
  void release()
  {
    {
      const std::lock_guard<std::mutex> hold(held.lock);
      held.released = true;
    }
    held.wake.notify_all();
  }
  std::string fileNameItem()
  {
    Str255 name;
    browser->set->GetuitemName(kItemFileName, name);
    return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
  }

  TempFolder tmp;
  std::unique_ptr<KovrelinWorld> world;
  std::string tree;
  HeldListing held;
  BrowserTreeListProc previousLister = nullptr;
  IB_MainDoc* browser = nullptr;
};

// A folder whose listing the disk holds: the move returns at once, the
// window says it reads, and once read the folder is shown.
TEST_F(BrowserReadingTest, AFolderHeldByTheDiskIsReadWhileTheWindowAnswers)
{
  holdIn("a/one");
  browser->ShowFolder(tmp.ref("a"));
  ASSERT_TRUE(awaitHeld());
  EXPECT_EQ(fileNameItem(), "Reading\xE2\x80\xA6");
  // The window answers meanwhile: a page turn is taken at once.
  IB_MainDoc_Command(browser, 93, nullptr);
  release();
  ASSERT_TRUE(browser->FinishFolderReadForTests());
  EXPECT_EQ(browser->shownFolder, tmp.ref("a"));
  ASSERT_EQ(browser->filesOnPage, 3);
  EXPECT_EQ(browser->pageFiles[0], tmp.ref("a/one/t0.kovr"));
  EXPECT_EQ(fileNameItem(), "t0.kovr");
}

// While a folder is read its page stays blank, however often the window
// is drawn: the page before is not read and rendered again beside the
// read. The folder's own page is drawn once read.
TEST_F(BrowserReadingTest, ThePageBeforeIsNotDrawnAgainWhileAFolderIsRead)
{
  browser->ShowFolder(tmp.ref("b"));
  ASSERT_TRUE(browser->FinishDrawingForTests());
  ASSERT_TRUE(browser->DrawingStartedForTests());
  holdIn("a/one");
  browser->ShowFolder(tmp.ref("a"));
  ASSERT_TRUE(awaitHeld());
  for (int k = 0; k < 3; ++k) {
    kvui::invalidate(browser->window, nullptr);
    kvui::pump();
  }
  EXPECT_FALSE(browser->DrawingStartedForTests());
  release();
  ASSERT_TRUE(browser->FinishDrawingForTests());
  EXPECT_TRUE(browser->DrawingStartedForTests());
  EXPECT_EQ(browser->pageFiles[0], tmp.ref("a/one/t0.kovr"));
}

// Another folder asked while the first is read: the first one's answer is
// dropped, whichever ends first, and the second is shown; so is a folder
// asked after a window closed during its read: nothing is taken.
TEST_F(BrowserReadingTest, AnAnswerNoLongerWantedIsDropped)
{
  holdIn("a/one");
  browser->ShowFolder(tmp.ref("a"));
  ASSERT_TRUE(awaitHeld());
  browser->ShowFolder(tmp.ref("b"));
  release();
  ASSERT_TRUE(browser->FinishFolderReadForTests());
  ASSERT_TRUE(Browser_ReaderIdle(std::chrono::seconds(30)));
  for (int k = 0; k < 10; ++k)
    kvui::pump();
  EXPECT_EQ(browser->shownFolder, tmp.ref("b"));
  ASSERT_EQ(browser->filesOnPage, 3);
  EXPECT_EQ(browser->pageFiles[0], tmp.ref("b/two/t0.kovr"));

  {
    const std::lock_guard<std::mutex> hold(held.lock);
    held.held = false;
    held.released = false;
  }
  holdIn("a/one");
  browser->ShowFolder(tmp.ref("a"));
  ASSERT_TRUE(awaitHeld());
  IB_MainDoc_Command(browser, int32_t(fourcc("clos")), nullptr);
  release();
  ASSERT_TRUE(Browser_ReaderIdle(std::chrono::seconds(30)));
  for (int k = 0; k < 10; ++k)
    kvui::pump();
  EXPECT_EQ(gCurDoc, nullptr);
}

// A folder asked while the reader is stuck in a call on another (a disk
// that no longer answers) is read at once by another thread; the stuck
// read's answer, when it comes, is dropped.
TEST_F(BrowserReadingTest, ARequestNeverWaitsBehindAStuckRead)
{
  const auto before = Browser_SetStuckAfter(std::chrono::milliseconds(100));
  holdIn("a/one");
  browser->ShowFolder(tmp.ref("a"));
  ASSERT_TRUE(awaitHeld());
  browser->ShowFolder(tmp.ref("b"));
  const bool read = browser->FinishFolderReadForTests(20000);
  release();
  ASSERT_TRUE(read);
  EXPECT_EQ(browser->shownFolder, tmp.ref("b"));
  ASSERT_TRUE(Browser_ReaderIdle(std::chrono::seconds(30)));
  for (int k = 0; k < 10; ++k)
    kvui::pump();
  EXPECT_EQ(browser->shownFolder, tmp.ref("b"));
  Browser_SetStuckAfter(before);
}

// A subfolder clicked while another click's folder is read means the
// subfolder its button showed, not the one the arriving folder puts at
// that place: d0 and d3 hold their trees one level down, so entering d0
// lists d0's own subfolders on the buttons.
TEST_F(BrowserReadingTest, AClickDuringAReadMeansWhatItsButtonShowed)
{
  for (int d = 0; d < 4; ++d)
    for (int x = 0; x < 4; ++x)
      tmp.write("c/d" + std::to_string(d) + "/d" + std::to_string(d) + "_x" + std::to_string(x) +
                    "/t.kovr",
                tree);
  browser->ShowFolder(tmp.ref("c"));
  ASSERT_TRUE(browser->FinishFolderReadForTests());
  ASSERT_EQ(browser->subfolderCount, 4);
  holdIn("c/d0/d0_x0");
  constexpr int32_t kFirstSubfolderCommand = 95;
  IB_MainDoc_Command(browser, kFirstSubfolderCommand + 0, nullptr);
  ASSERT_TRUE(awaitHeld());
  IB_MainDoc_Command(browser, kFirstSubfolderCommand + 3, nullptr);
  release();
  ASSERT_TRUE(browser->FinishFolderReadForTests());
  ASSERT_TRUE(Browser_ReaderIdle(std::chrono::seconds(30)));
  for (int k = 0; k < 10; ++k)
    kvui::pump();
  EXPECT_EQ(browser->shownFolder, tmp.ref("c/d3"));
  EXPECT_EQ(browser->pageFiles[0], tmp.ref("c/d3/d3_x0/t.kovr"));
}

// Presses of "More folders..." while the group before is read each go one
// group on, and those made during one read are read as one move: only the
// group they end at has its trees listed.
TEST_F(BrowserReadingTest, ABurstOfMoreFoldersGoesAsManyGroupsOnAndListsTheLast)
{
  char name[16];
  for (int k = 0; k < 100; ++k) {
    std::snprintf(name, sizeof name, "m/s%02d/t.kovr", k);
    tmp.write(name, tree);
  }
  browser->ShowFolder(tmp.ref("m"));
  ASSERT_TRUE(browser->FinishFolderReadForTests());
  // Groups of 21 buttons beside "More folders...": s00, s21, s42, s63, s84.
  constexpr int32_t kMoreFoldersCommand = 95 + kBrowserFolderButtons - 1;
  holdIn("m/s21");
  IB_MainDoc_Command(browser, kMoreFoldersCommand, nullptr);
  ASSERT_TRUE(awaitHeld());
  held.listings = 0;
  for (int press = 0; press < 3; ++press)
    IB_MainDoc_Command(browser, kMoreFoldersCommand, nullptr);
  release();
  for (int k = 0; k < 100 && !browser->pageFiles[0].path().ends_with("s84/t.kovr"); ++k) {
    ASSERT_TRUE(browser->FinishFolderReadForTests());
    kvui::pump();
  }
  ASSERT_TRUE(Browser_ReaderIdle(std::chrono::seconds(30)));
  EXPECT_EQ(browser->pageFiles[0], tmp.ref("m/s84/t.kovr"));
  // After the held listing of s21, s84's alone.
  EXPECT_EQ(held.listings, 1);
}

// A walk no longer wanted stops between two items: the subfolders of a
// folder are not all looked into once its stop is raised.
TEST_F(BrowserReadingTest, AWalkStopsOnceNoLongerWanted)
{
  for (int k = 0; k < 40; ++k)
    tmp.write("many/s" + std::to_string(100 + k) + "/t.kovr", tree);
  std::atomic<bool> stop{false};
  {
    const BrowserWalksStop walks(&stop);
    EXPECT_EQ(Browser_ListSubfolders(tmp.ref("many")).size(), 40u);
    stop = true;
    EXPECT_TRUE(Browser_ListSubfolders(tmp.ref("many")).empty());
  }
  EXPECT_EQ(Browser_ListSubfolders(tmp.ref("many")).size(), 40u);
}

}  // namespace

}  // namespace browser_reading_test
