// What the user asked last is what a browser window shows, whatever order
// the answers come back in: an answer to an older request is dropped, for
// every kind of request; the question for a remembered folder that has
// gone waits for every named item to be answered; a disk that does not
// answer holds only its own requests, and a folder's listing leaves alone
// what lies on another disk.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "app/appevents.h"
#include "app/browserlisting.h"
#include "app/browserlooks.h"
#include "app/browserreader.h"
#include "app/filerefs.h"
#include "app/maindoc.h"
#include "app/startup.h"
#include "foundation/iodata.h"
#include "tests/app/app_fixture.h"
#include "tests/platform/tempfolder.h"

namespace browser_requests_test {

namespace {

using namespace std::chrono_literals;

// A gate that tasks wait at until it opens, counting those that came.
struct Gate
{
  std::mutex lock;
  std::condition_variable changed;
  int arrived = 0;
  bool open = false;

  void Pass()
  {
    std::unique_lock<std::mutex> hold(lock);
    ++arrived;
    changed.notify_all();
    changed.wait(hold, [this] { return open; });
  }
  bool AwaitArrived(int count, std::chrono::seconds limit = 30s)
  {
    std::unique_lock<std::mutex> hold(lock);
    return changed.wait_for(hold, limit, [&] { return arrived >= count; });
  }
  int Arrived()
  {
    const std::lock_guard<std::mutex> hold(lock);
    return arrived;
  }
  void Open()
  {
    {
      const std::lock_guard<std::mutex> hold(lock);
      open = true;
    }
    changed.notify_all();
  }
};

// Sets the reader's stuck time for the test's length.
struct StuckAfter
{
  explicit StuckAfter(std::chrono::milliseconds after) : before(Browser_SetStuckAfter(after)) {}
  ~StuckAfter() { Browser_SetStuckAfter(before); }
  std::chrono::milliseconds before;
};

// ---- What a listing looks at -----------------------------------------------------------

// A link to a folder on another disk is listed as a subfolder without
// being looked into (that disk may not answer), and a move into it reads
// the disk it leads to; a link to another disk named as a tree counts as
// a tree.
TEST(BrowserDisks, AListingLeavesAloneWhatLiesOnAnotherDisk)
{
  TempFolder tmp;
  tmp.write("top/own/t.kovr", "tree");
  std::filesystem::create_directory_symlink("/proc", tmp.ref("top/elsewhere").path());
  std::filesystem::create_symlink("/proc/version", tmp.ref("top/far.kovr").path());
  tmp.folder("named/one");
  std::filesystem::create_directory_symlink("/proc", tmp.ref("named/one/elsewhere").path());
  std::filesystem::create_directory_symlink("./own/../own", tmp.ref("top/near").path());
  std::map<std::string, std::string> linksTo;
  EXPECT_EQ(Browser_ListSubfolders(tmp.ref("top"), {}, &linksTo),
            (std::vector<std::string>{"elsewhere", "near", "own"}));
  EXPECT_EQ(linksTo["elsewhere"], "/proc");
  EXPECT_EQ(linksTo["near"], tmp.ref("top/own").path());
  EXPECT_TRUE(Browser_HoldsOwnTrees(tmp.ref("top")));
  EXPECT_TRUE(Browser_HoldsFolders(tmp.ref("named/one")));

  BrowserFolder folder;
  BrowserFolder_Show(folder, tmp.ref("top"));
  EXPECT_EQ(folder.PlaceOf("elsewhere"), FileRef::fromPath("/proc"));
  EXPECT_EQ(folder.PlaceOf("near"), tmp.ref("top/own"));
  EXPECT_EQ(folder.PlaceOf("own"), tmp.ref("top/own"));
  EXPECT_NE(Browser_DiskOfPlace(folder.PlaceOf("elsewhere")),
            Browser_DiskOfPlace(folder.PlaceOf("own")));
}

// ---- The reader's disks -----------------------------------------------------------------

// However many requests wait on a disk that does not answer, it holds at
// most its bound of threads, and a request for another disk is served at
// once; with every disk's threads together at the bound of all, a disk
// none of whose requests is stuck is still served.
TEST(BrowserReaderDisks, ADiskHeldPastItsBoundHoldsOnlyItsOwnRequests)
{
  const StuckAfter stuck(20ms);
  Gate held;
  auto holdOn = [&](const std::string& disk, int requests) {
    for (int k = 0; k < requests; ++k)
      Browser_ReadOn(disk, [&] { held.Pass(); });
  };
  auto servedAtOnce = [](const std::string& disk) {
    auto served = std::make_shared<Gate>();
    served->Open();
    Browser_ReadOn(disk, [served] { served->Pass(); });
    Browser_LookOn(disk, [served] { served->Pass(); });
    return served->AwaitArrived(2, 5s);
  };

  // One disk: its own running thread and the bound of threads left behind.
  holdOn("held disk", kBrowserStuckPerDisk + 8);
  ASSERT_TRUE(held.AwaitArrived(kBrowserStuckPerDisk + 1));
  EXPECT_TRUE(servedAtOnce("other disk"));
  EXPECT_EQ(held.Arrived(), kBrowserStuckPerDisk + 1);

  // Enough disks held for the bound of all.
  constexpr int kDisks = kBrowserStuckInAll / kBrowserStuckPerDisk + 1;
  for (int d = 1; d < kDisks; ++d)
    holdOn("held disk " + std::to_string(d), kBrowserStuckPerDisk + 2);
  ASSERT_TRUE(held.AwaitArrived(kBrowserStuckInAll + kDisks));
  EXPECT_TRUE(servedAtOnce("a disk that answers"));
  EXPECT_EQ(held.Arrived(), kBrowserStuckInAll + kDisks);

  held.Open();
  EXPECT_TRUE(Browser_ReaderIdle(30s));
}

// A request that waits or runs for the stuck time says so once, while it
// has not ended.
TEST(BrowserReaderDisks, ALongRequestIsToldOnce)
{
  const StuckAfter stuck(20ms);
  Gate held;
  std::atomic<int> told{0};
  Gate toldGate;
  toldGate.Open();
  Browser_ReadOn(
      "slow disk", [&] { held.Pass(); }, false,
      [&] {
        ++told;
        toldGate.Pass();
      });
  Browser_ReadOn(
      "slow disk", [] {}, false,
      [&] {
        ++told;
        toldGate.Pass();
      });
  EXPECT_TRUE(toldGate.AwaitArrived(2, 10s));
  held.Open();
  EXPECT_TRUE(Browser_ReaderIdle(30s));
  EXPECT_EQ(told, 2);
}

// What can wait (the looks beside a named folder) runs once the disk's reads
// are done, one task at a time, and one of them that holds the disk holds
// no read: it is never relieved by another thread that would take a call.
TEST(BrowserReaderDisks, WhatCanWaitGivesWayToTheDisksReads)
{
  const StuckAfter stuck(20ms);
  const std::string disk = "disk with looks that can wait";
  Gate reading;
  Browser_ReadOn(disk, [&] { reading.Pass(); });
  ASSERT_TRUE(reading.AwaitArrived(1));
  auto later = std::make_shared<Gate>();
  for (int k = 0; k < 3; ++k)
    Browser_LookLaterOn(disk, [later, disk](const std::string& walked) {
      EXPECT_EQ(walked, disk);
      later->Pass();
    });
  EXPECT_FALSE(later->AwaitArrived(1, 1s));
  reading.Open();
  ASSERT_TRUE(later->AwaitArrived(1));

  auto served = std::make_shared<Gate>();
  served->Open();
  Browser_ReadOn(disk, [served] { served->Pass(); });
  Browser_ReadAsideOn(disk, [served] { served->Pass(); });
  Browser_LookOn(disk, [served] { served->Pass(); });
  EXPECT_TRUE(served->AwaitArrived(3, 5s));
  EXPECT_EQ(later->Arrived(), 1);
  later->Open();
  EXPECT_TRUE(Browser_ReaderIdle(30s));
  EXPECT_EQ(later->Arrived(), 3);
}

// ---- Requests of a window ---------------------------------------------------------------

std::string sampleTree()
{
  std::ifstream in(std::string(KV_SOURCE_DIR) + "/tests/fixtures/trees/one_component.kovr",
                   std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A tree lister that holds the reader inside the listing of one folder
// until released, as a disk that no longer answers holds it.
struct HeldListing
{
  Gate gate;
  std::string folder;
};
HeldListing* gHeld = nullptr;

std::vector<FileRef> listHolding(const FileRef& folder)
{
  if (gHeld != nullptr && folder.path() == gHeld->folder)
    gHeld->gate.Pass();
  return Browser_ListTrees(folder);
}

constexpr int32_t kFirstSubfolder = 95;
constexpr int32_t kMoreFolders = kFirstSubfolder + kBrowserFolderButtons - 1;

struct BrowserRequestsTest : AppFixture
{
  void SetUp() override
  {
    AppFixture::SetUp();
    IB_MainDoc::FolderReadsInPlace(false);
    world = startTestWorld();
    tree = sampleTree();
    ASSERT_FALSE(tree.empty());
    // root: b/two, far/one, m/s00..s29, near/x, each with trees.
    for (const char* folder : {"b/two", "far/one", "near/x"})
      for (int k = 0; k < 3; ++k)
        tmp.write(std::string(folder) + "/t" + std::to_string(k) + ".kovr", tree);
    for (int k = 0; k < 30; ++k)
      tmp.write("m/s" + std::string(k < 10 ? "0" : "") + std::to_string(k) + "/t.kovr", tree);
    gHeld = &held;
    previousLister = Browser_SetTreeListProc(listHolding);
  }
  void TearDown() override
  {
    held.gate.Open();
    ASSERT_TRUE(Browser_ReaderIdle(30s));
    settle();
    AppFixture::TearDown();
    Browser_SetTreeListProc(previousLister);
    gHeld = nullptr;
    IB_MainDoc::FolderReadsInPlace(true);
    endTestWorld(world.get());
  }
  // The window, showing m (entered from the root, the top folder).
  void openOnM()
  {
    DoGeneralCommand(int32_t(fourcc("new ")), nullptr);
    browser = static_cast<IB_MainDoc*>(gCurDoc);
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(browser->FinishFolderReadForTests());
    browser->ShowFolder(tmp.root());
    ASSERT_TRUE(browser->FinishFolderReadForTests());
    ASSERT_EQ(browser->subfolderCount, 4);
    IB_MainDoc_Command(browser, kFirstSubfolder + 2, nullptr);
    ASSERT_TRUE(browser->FinishFolderReadForTests());
    ASSERT_EQ(browser->shownFolder, tmp.ref("m"));
  }
  // Runs the main loop, its top-level commands too, until `done`.
  static bool pumpUntil(const std::function<bool()>& done, std::chrono::seconds limit = 30s)
  {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() >= end)
        return false;
      kvui::waitForThreadPost(20);
      kvui::pump();
      kvui::runApplicationLoop();
    }
    return true;
  }
  // Nothing is read or looked at any more, and every answer is in: found
  // so twice, with the application loop run between, since an answer
  // handed on as a command of the loop's top runs only there.
  bool settle()
  {
    bool quietBefore = false;
    return pumpUntil([&] {
      const bool quiet =
          Browser_LooksUnderWay() == 0 && Browser_ReaderIdle(0ms) && !kvui::waitForThreadPost(0);
      return std::exchange(quietBefore, quiet) && quiet;
    });
  }
  std::string fileNameItem()
  {
    Str255 name;
    browser->set->GetuitemName(kItemFileName, name);
    return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
  }
  std::string selectedSubfolderName() const
  {
    return browser->subfolders[browser->selectedSubfolder].name;
  }
  frefinfos recordOf(const FileRef& file)
  {
    frefinfos record;
    EXPECT_TRUE(App_FSSpec2frefinfos(file, &record));
    return record;
  }

  TempFolder tmp;
  std::unique_ptr<KovrelinWorld> world;
  std::string tree;
  HeldListing held;
  BrowserTreeListProc previousLister = nullptr;
  IB_MainDoc* browser = nullptr;
};

// A kind of request, made of the window showing m, and what the window
// shows once it is taken.
struct RequestKind
{
  const char* what;
  std::function<void(BrowserRequestsTest&)> ask;
  const char* shown;     // the shown folder, under the root
  const char* selected;  // the selected subfolder's name
};

// Where each kind of request goes, and whose listing of trees holds it.
struct HeldKind
{
  RequestKind kind;
  const char* heldListing;
};

std::vector<HeldKind> requestKinds()
{
  auto command = [](int32_t c) {
    return [c](BrowserRequestsTest& t) { IB_MainDoc_Command(t.browser, c, nullptr); };
  };
  return {
      {{"a folder handed over",
        [](BrowserRequestsTest& t) { KVapp_OpenDocuments({t.tmp.ref("far").path()}); }, "far",
        "one"},
       "far"},
      {{"a file handed over",
        [](BrowserRequestsTest& t) { AEOpenDocument({t.tmp.ref("far/one/t1.kovr").path()}); },
        "far", "one"},
       "far/one"},
      {{"a subfolder clicked", command(kFirstSubfolder + 1), "m", "s01"}, "m/s01"},
      {{"the parent folder", command(92), "", "b"}, "b"},
      {{"More folders", command(kMoreFolders), "m", "s21"}, "m/s21"},
      {{"the folder dialog",
        [](BrowserRequestsTest& t) {
          kvui::script::ChooserAnswer choose;
          choose.paths = {t.tmp.ref("far").path()};
          kvui::script::chooserAnswer(choose);
          IB_MainDoc_Command(t.browser, int32_t(fourcc("broi")), nullptr);
        },
        "far", "one"},
       "far"},
      {{"a file shown from the menu",
        [](BrowserRequestsTest& t) {
          frefinfos record = t.recordOf(t.tmp.ref("far/one/t2.kovr"));
          IB_MainDoc_Command(t.browser, int32_t(fourcc("ofsr")), &record);
        },
        "far", "one"},
       "far/one"},
  };
}

// Each kind of request, asked while an older look at a named item is held
// (a far disk): once the older look is answered, it is dropped and the
// window keeps what the newer request showed.
TEST_F(BrowserRequestsTest, AnOlderLookAnsweredLastIsDropped)
{
  const StuckAfter stuck(50ms);
  for (const HeldKind& k : requestKinds()) {
    SCOPED_TRACE(k.kind.what);
    openOnM();
    Gate look;
    bool olderUsed = false;
    Browser_LookAtEach<int>(
        Browser_NewRequest(), {tmp.ref("near")},
        [&](const FileRef&) {
          look.Pass();
          return 1;
        },
        [&](std::vector<int>, BrowserRequest request) {
          olderUsed = true;
          browser->ShowTreeFolder(tmp.ref("near"), request);
        });
    ASSERT_TRUE(look.AwaitArrived(1));
    k.kind.ask(*this);
    ASSERT_TRUE(pumpUntil([&] { return Browser_LooksUnderWay() == 0; }));
    ASSERT_TRUE(browser->FinishFolderReadForTests());
    look.Open();
    ASSERT_TRUE(settle());
    EXPECT_FALSE(olderUsed);
    EXPECT_EQ(browser->shownFolder, tmp.ref(k.kind.shown));
    EXPECT_EQ(selectedSubfolderName(), k.kind.selected);
    IB_MainDoc_Command(browser, int32_t(fourcc("clos")), nullptr);
  }
}

// Each kind of request held in its read (a far disk), then a local folder
// handed over: the local one is shown, and the older answer, once it
// comes, is dropped.
TEST_F(BrowserRequestsTest, AnOlderReadAnsweredLastIsDropped)
{
  const StuckAfter stuck(50ms);
  for (const HeldKind& k : requestKinds()) {
    SCOPED_TRACE(k.kind.what);
    openOnM();
    held.gate.arrived = 0;
    held.gate.open = false;
    held.folder = tmp.ref(k.heldListing).path();
    k.kind.ask(*this);
    ASSERT_TRUE(pumpUntil([&] { return held.gate.Arrived() > 0; }));
    KVapp_OpenDocuments({tmp.ref("near").path()});
    ASSERT_TRUE(pumpUntil([&] { return browser->shownFolder == tmp.ref("near"); }));
    held.gate.Open();
    ASSERT_TRUE(settle());
    EXPECT_EQ(browser->shownFolder, tmp.ref("near"));
    EXPECT_EQ(selectedSubfolderName(), "x");
    EXPECT_EQ(browser->pageFiles[0], tmp.ref("near/x/t0.kovr"));
    IB_MainDoc_Command(browser, int32_t(fourcc("clos")), nullptr);
    held.folder.clear();
  }
}

// Clicks on a subfolder that is a link to a disk that does not answer wait
// on that disk alone: a local subfolder clicked after twenty of them is
// shown at once, and stays shown once that disk answers.
TEST_F(BrowserRequestsTest, ClicksOnALinkToAHeldDiskHoldOnlyThatDisk)
{
  std::filesystem::create_directory_symlink("/proc", tmp.ref("b/elsewhere").path());
  openOnM();
  browser->ShowFolder(tmp.ref("b"));
  ASSERT_TRUE(browser->FinishFolderReadForTests());
  ASSERT_EQ(selectedSubfolderName(), "elsewhere");
  Gate disk;
  Browser_ReadOn(Browser_DiskOfPlace(FileRef::fromPath("/proc")), [&] { disk.Pass(); });
  ASSERT_TRUE(disk.AwaitArrived(1));
  for (int click = 0; click < 20; ++click)
    IB_MainDoc_Command(browser, kFirstSubfolder + 0, nullptr);
  IB_MainDoc_Command(browser, kFirstSubfolder + 1, nullptr);
  ASSERT_TRUE(browser->FinishFolderReadForTests(5000));
  EXPECT_EQ(selectedSubfolderName(), "two");
  disk.Open();
  ASSERT_TRUE(settle());
  EXPECT_EQ(browser->shownFolder, tmp.ref("b"));
  EXPECT_EQ(selectedSubfolderName(), "two");
  EXPECT_EQ(browser->pageFiles[0], tmp.ref("b/two/t0.kovr"));
}

// With the remembered folder gone, the question waits for every named item
// to be answered, however long a look takes and whatever reads go past it;
// it is not asked when a named folder is shown.
TEST_F(BrowserRequestsTest, TheGoneFolderQuestionWaitsForEveryNamedItem)
{
  const StuckAfter stuck(50ms);
  const struct
  {
    const char* what;
    const char* named;
    int questions;
  } cases[] = {
      {"a named folder shown", "near", 0},
      {"a named folder missing", "missing", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    gPrefs.lastFolder = tmp.ref("gone");
    const int32_t asked = kvui::script::lastChooser().runs;
    Gate look;
    const FileRef named = tmp.ref(c.named);
    Browser_LookAtEach<bool>(
        Browser_NewRequest(), {named},
        [&](const FileRef& item) {
          look.Pass();
          return kvfs::isFolder(item);
        },
        [&](std::vector<bool> folder, BrowserRequest request) {
          if (folder[0])
            static_cast<IB_MainDoc*>(gCurDoc)->ShowTreeFolder(named, request);
        });
    ASSERT_TRUE(look.AwaitArrived(1));
    DoGeneralCommand(int32_t(fourcc("new ")), nullptr);
    browser = static_cast<IB_MainDoc*>(gCurDoc);
    ASSERT_TRUE(browser->FinishFolderReadForTests());
    // A look handed over after the held one is answered first.
    Gate later;
    later.Open();
    Browser_LookOn(Browser_DiskOfPlace(tmp.root()), [&] { later.Pass(); });
    ASSERT_TRUE(later.AwaitArrived(1));
    ASSERT_TRUE(pumpUntil([] { return !kvui::waitForThreadPost(0); }));
    kvui::runApplicationLoop();
    EXPECT_EQ(kvui::script::lastChooser().runs, asked);
    look.Open();
    ASSERT_TRUE(settle());
    EXPECT_EQ(kvui::script::lastChooser().runs, asked + c.questions);
    EXPECT_EQ(browser->shownFolder == named, c.questions == 0);
    IB_MainDoc_Command(browser, int32_t(fourcc("clos")), nullptr);
  }
}

// A click on a subfolder gone since the listing is refused and the page
// stays: the file name's line, "Reading..." while the click was read,
// names the selected tree again.
TEST_F(BrowserRequestsTest, ARefusedSubfolderLeavesTheNameLineAsItWas)
{
  openOnM();
  ASSERT_EQ(fileNameItem(), "t.kovr");
  std::filesystem::remove_all(tmp.ref("m/s03").path());
  IB_MainDoc_Command(browser, kFirstSubfolder + 3, nullptr);
  ASSERT_TRUE(browser->FinishFolderReadForTests());
  ASSERT_TRUE(settle());
  EXPECT_EQ(selectedSubfolderName(), "s00");
  EXPECT_EQ(fileNameItem(), "t.kovr");
}

// A read found long just as it ends (the lanes look at it on their own
// thread): the window, once it shows the folder, names its tree, never the
// folder it no longer waits for.
TEST_F(BrowserRequestsTest, AReadFoundLongAsItEndsLeavesNoWordOfIt)
{
  openOnM();
  const StuckAfter stuck(1ms);
  for (int k = 0; k < 300; ++k) {
    IB_MainDoc_Command(browser, kFirstSubfolder + 1 + k % 2, nullptr);
    ASSERT_TRUE(browser->FinishFolderReadForTests());
    ASSERT_TRUE(settle());
    ASSERT_EQ(fileNameItem(), "t.kovr") << "read " << k;
  }
}

// A cancelled folder dialog leaves the file name's line as it was, asked
// by Browse directory or by the parent folder at the top; a read that
// takes long names the folder it waits for.
TEST_F(BrowserRequestsTest, TheNameLineSaysWhatTheWindowWaitsFor)
{
  openOnM();
  IB_MainDoc_Command(browser, 94, nullptr);
  browser->ShowFolder(tmp.ref("near"));
  ASSERT_TRUE(browser->FinishFolderReadForTests());
  ASSERT_EQ(fileNameItem(), "t0.kovr");
  for (int32_t command : {int32_t(fourcc("broi")), int32_t(92)}) {
    SCOPED_TRACE(command);
    IB_MainDoc_Command(browser, command, nullptr);
    // The parent folder's move reads on the reader first: its answer (the
    // question, cancelled) is awaited, not only a moment with nothing to do.
    ASSERT_TRUE(browser->FinishFolderReadForTests());
    ASSERT_TRUE(settle());
    EXPECT_EQ(fileNameItem(), "t0.kovr");
  }

  const StuckAfter stuck(50ms);
  held.folder = tmp.ref("b/two").path();
  browser->ShowFolder(tmp.ref("b"));
  EXPECT_EQ(fileNameItem(), "Reading\xE2\x80\xA6");
  EXPECT_TRUE(pumpUntil([&] {
    return fileNameItem() ==
           "Reading \xE2\x80\x9C"
           "b\xE2\x80\x9D\xE2\x80\xA6";
  }));
  held.gate.Open();
  ASSERT_TRUE(browser->FinishFolderReadForTests());
  EXPECT_EQ(fileNameItem(), "t0.kovr");
}

}  // namespace

}  // namespace browser_requests_test
