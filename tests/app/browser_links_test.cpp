// Links to another disk, and the reader's lanes: a task for a path goes to
// the lanes of the disk the path's links end on, each link read on the
// lanes of the disk it lies on, and a folder's listing never follows a link
// onto another disk. The other disk is held in a real kernel call: every
// walk that looks at a part of it waits in the open of a pipe no one
// writes to, until the test lets it go.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "app/browserfolder.h"
#include "app/browserlisting.h"
#include "app/browserreader.h"
#include "platform/disks.h"
#include "platform/pathwalk.h"
#include "tests/platform/tempfolder.h"

namespace browser_links_test {

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Waits up to `limit` for `done`, looking every few milliseconds.
template <class Done>
bool awaitUntil(Done done, std::chrono::milliseconds limit = 10s)
{
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end)
      return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

// Sets the reader's stuck time for the test's length: a lane held on
// purpose keeps its tasks behind it.
class StuckAfter
{
public:
  explicit StuckAfter(std::chrono::milliseconds after) : before_(Browser_SetStuckAfter(after)) {}
  ~StuckAfter() { Browser_SetStuckAfter(before_); }

private:
  std::chrono::milliseconds before_;
};

// A pipe that no one writes to: a thread that opens it for reading waits in
// the kernel until Release opens it for writing.
class HeldPipe
{
public:
  explicit HeldPipe(std::string path) : path_(std::move(path)) { ::mkfifo(path_.c_str(), 0600); }
  ~HeldPipe() { Release(); }
  HeldPipe(const HeldPipe&) = delete;
  HeldPipe& operator=(const HeldPipe&) = delete;

  // Waits in the kernel while the pipe is held.
  void WaitIfHeld()
  {
    if (!held_.load())
      return;
    ++waiting_;
    const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0)
      ::close(fd);
    --waiting_;
  }
  void Hold() { held_ = true; }
  // Lets every waiting thread go; true once none waits.
  bool Release()
  {
    held_ = false;
    return awaitUntil([&] {
      const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0)
        ::close(fd);
      return waiting_.load() == 0;
    });
  }
  int Waiting() const { return waiting_.load(); }

private:
  std::string path_;
  std::atomic<bool> held_{false};
  std::atomic<int> waiting_{0};
};

// Another disk than the temporary folder's: a tmpfs mounted in it where
// the test may mount one (as root), else a folder on /dev/shm where that
// is another disk. Each walk that looks at a part of it waits on the pipe
// while it is held.
class OtherDisk
{
public:
  explicit OtherDisk(const TempFolder& tmp) : pipe_(tmp.ref("pipe").path())
  {
    const std::string mounted = tmp.folder("other").path();
    if (::geteuid() == 0 && ::mount("kvtest", mounted.c_str(), "tmpfs", 0, "size=1m") == 0) {
      root_ = mounted;
      mounted_ = true;
    } else {
      std::string pattern = "/dev/shm/kvtestXXXXXX";
      if (::mkdtemp(pattern.data()))
        root_ = pattern;
    }
    if (root_.empty() || kvfs::diskOfPath(root_).empty() ||
        kvfs::diskOfPath(root_) == kvfs::diskOfPath(tmp.root().path())) {
      root_.clear();
      return;
    }
    fs::create_directories(root_ + "/trees");
    places_.push_back(root_);
    kvfs::setWalkSeamForTests([this](const std::string& folder, const std::string& part) {
      const std::string path = folder == "/" ? "/" + part : folder + "/" + part;
      if (onTheDisk(path))
        pipe_.WaitIfHeld();
    });
  }
  ~OtherDisk()
  {
    pipe_.Release();
    kvfs::setWalkSeamForTests({});
    for (size_t k = 1; k < places_.size(); ++k)
      ::umount2(places_[k].c_str(), MNT_DETACH);
    std::error_code ec;
    if (mounted_)
      ::umount2(root_.c_str(), MNT_DETACH);
    else if (!root_.empty())
      fs::remove_all(root_, ec);
  }
  OtherDisk(const OtherDisk&) = delete;
  OtherDisk& operator=(const OtherDisk&) = delete;

  bool Usable() const { return !root_.empty(); }
  const std::string& Root() const { return root_; }
  // The disk mounted again at `at` (a bind mount): false where the test may
  // not mount.
  bool BindAt(const std::string& at)
  {
    fs::create_directories(at);
    if (::geteuid() != 0 || ::mount(root_.c_str(), at.c_str(), nullptr, MS_BIND, nullptr) != 0)
      return false;
    const std::lock_guard hold(lock_);
    places_.push_back(at);
    return true;
  }
  HeldPipe& Pipe() { return pipe_; }
  // How many times a walk has looked at its "trees".
  int Looked() const { return looked_.load(); }

private:
  // The path is on the disk (at its mount or one of its binds); a look at
  // its "trees" is counted.
  bool onTheDisk(const std::string& path)
  {
    const std::lock_guard hold(lock_);
    for (const std::string& place : places_) {
      if (path == place + "/trees")
        ++looked_;
      if (path == place || path.starts_with(place + "/"))
        return true;
    }
    return false;
  }

  HeldPipe pipe_;
  std::atomic<int> looked_{0};
  std::string root_;
  bool mounted_ = false;
  std::mutex lock_;
  std::vector<std::string> places_;  // the root, then the binds
};

// The ways a path of the local disk leads onto the other disk.
struct Way
{
  const char* what;
  const char* through;  // the path to the other disk's "trees", in the temporary folder
  bool bound;           // needs the other disk bound in the temporary folder
};

const Way kWays[] = {
    {"a link", "link/trees", false},
    {"a link to a link", "linked/trees", false},
    {"a link into a bind mount", "bindlink/trees", true},
    {"a bind mount", "bound/trees", true},
};

class BrowserLinksTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    if (!other.Usable())
      GTEST_SKIP() << "no disk beside the temporary folder's to hold";
    tmp.folder("local");
    fs::create_directory_symlink(other.Root(), tmp.ref("link").path());
    fs::create_directory_symlink(tmp.ref("link").path(), tmp.ref("linked").path());
    bound = other.BindAt(tmp.ref("bound").path());
    if (bound)
      fs::create_directory_symlink(tmp.ref("bound").path(), tmp.ref("bindlink").path());
  }

  // A task for `place`, handed to its disk's ordered lane, that raises
  // `ran` once it runs.
  static void readOn(const FileRef& place, const std::shared_ptr<std::atomic<int>>& ran)
  {
    Browser_ReadOn(Browser_DiskOfPlace(place), [ran] { ++*ran; });
  }

  TempFolder tmp;
  OtherDisk other{tmp};
  bool bound = false;
};

// Twenty tasks through the way wait on the other disk, held while their
// walks look at it; a task for a local folder, handed over after them, is
// served at once, by each kind of lane; once the disk answers, the twenty
// run.
TEST_F(BrowserLinksTest, AWalkHeldOnTheOtherDiskHoldsNoLocalTask)
{
  const StuckAfter stuck(50ms);
  for (const Way& way : kWays) {
    SCOPED_TRACE(way.what);
    if (way.bound && !bound)
      continue;
    other.Pipe().Hold();
    auto far = std::make_shared<std::atomic<int>>(0);
    for (int k = 0; k < 20; ++k)
      readOn(tmp.ref(way.through), far);
    ASSERT_TRUE(awaitUntil([&] { return other.Pipe().Waiting() > 0; }));
    auto local = std::make_shared<std::atomic<int>>(0);
    const std::string localDisk = Browser_DiskOfPlace(tmp.ref("local"));
    Browser_ReadOn(localDisk, [local] { ++*local; });
    Browser_ReadAsideOn(localDisk, [local] { ++*local; });
    Browser_LookOn(localDisk, [local] { ++*local; });
    EXPECT_TRUE(awaitUntil([&] { return local->load() == 3; }));
    EXPECT_EQ(far->load(), 0);
    ASSERT_TRUE(other.Pipe().Release());
    EXPECT_TRUE(awaitUntil([&] { return far->load() == 20; }, 20s));
  }
}

// A task through the way runs on the lanes of the other disk: behind a task
// held there in the kernel, while a local task runs.
TEST_F(BrowserLinksTest, ATaskThroughALinkRunsOnTheDiskTheLinkLeadsTo)
{
  const StuckAfter stuck(1h);
  const std::string otherDisk = kvfs::diskOfPath(other.Root());
  for (const Way& way : kWays) {
    SCOPED_TRACE(way.what);
    if (way.bound && !bound)
      continue;
    HeldPipe lane(tmp.ref(std::string("lane") + std::to_string(&way - kWays)).path());
    lane.Hold();
    Browser_ReadOn(otherDisk, [&lane] { lane.WaitIfHeld(); });
    ASSERT_TRUE(awaitUntil([&] { return lane.Waiting() == 1; }));
    auto far = std::make_shared<std::atomic<int>>(0);
    const int looked = other.Looked();
    readOn(tmp.ref(way.through), far);
    // Its walk ends once it has looked at "trees" on the other disk; a
    // local task handed over then runs, and the task through the way has
    // not.
    ASSERT_TRUE(awaitUntil([&] { return other.Looked() > looked; }));
    auto local = std::make_shared<std::atomic<int>>(0);
    readOn(tmp.ref("local"), local);
    EXPECT_TRUE(awaitUntil([&] { return local->load() == 1; }));
    EXPECT_EQ(far->load(), 0);
    ASSERT_TRUE(lane.Release());
    EXPECT_TRUE(awaitUntil([&] { return far->load() == 1; }));
  }
}

// A path is walked once for the tasks that ask for it while it is walked,
// and not again a moment later; once a disk is mounted at its end, it is
// walked again.
TEST_F(BrowserLinksTest, APathIsWalkedOnceForTheTasksThatAskForIt)
{
  const StuckAfter stuck(50ms);
  const FileRef place = tmp.ref(kWays[0].through);
  const int looked = other.Looked();
  other.Pipe().Hold();
  auto ran = std::make_shared<std::atomic<int>>(0);
  for (int k = 0; k < 5; ++k)
    readOn(place, ran);
  ASSERT_TRUE(awaitUntil([&] { return other.Pipe().Waiting() > 0; }));
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(other.Pipe().Waiting(), 1) << "more than one walk of the path";
  ASSERT_TRUE(other.Pipe().Release());
  ASSERT_TRUE(awaitUntil([&] { return ran->load() == 5; }));
  EXPECT_EQ(other.Looked(), looked + 1);
  readOn(place, ran);
  ASSERT_TRUE(awaitUntil([&] { return ran->load() == 6; }));
  EXPECT_EQ(other.Looked(), looked + 1) << "walked again a moment later";
  const std::string end = other.Root() + "/trees";
  if (::geteuid() != 0 || ::mount("kvtest", end.c_str(), "tmpfs", 0, "size=1m") != 0)
    return;
  readOn(place, ran);
  const bool walked = awaitUntil([&] { return ran->load() == 7; });
  ::umount2(end.c_str(), MNT_DETACH);
  ASSERT_TRUE(walked);
  EXPECT_EQ(other.Looked(), looked + 2) << "not walked again once a disk was mounted at its end";
}

// A folder's listing reads its own disk alone: a link to the other disk,
// and a link to such a link, are subfolders listed without a look (their
// place walked as far as the folder's disk), a link named as a tree counts
// as a tree, while every walk onto the other disk is held.
TEST_F(BrowserLinksTest, AListingNeverFollowsALinkOntoAnotherDisk)
{
  tmp.write("browse/sub/t.kovr", "tree");
  tmp.write("browse/own.kovr", "tree");
  fs::create_directory_symlink(other.Root() + "/trees", tmp.ref("browse/Z far").path());
  fs::create_directory_symlink(tmp.ref("browse/Z far").path(), tmp.ref("browse/Y").path());
  fs::create_symlink(other.Root() + "/t.kovr", tmp.ref("browse/x.kovr").path());
  other.Pipe().Hold();

  struct Listed
  {
    std::vector<std::string> subfolders;
    std::map<std::string, std::string> linksTo;
    std::set<std::string> elsewhere;
    std::vector<FileRef> trees;
  };
  auto listing = std::async(std::launch::async, [&] {
    Listed listed;
    listed.subfolders =
        Browser_ListSubfolders(tmp.ref("browse"), {}, &listed.linksTo, &listed.elsewhere);
    listed.trees = Browser_ListTrees(tmp.ref("browse"));
    return listed;
  });
  const bool answered = listing.wait_for(10s) == std::future_status::ready;
  ASSERT_TRUE(other.Pipe().Release());
  ASSERT_TRUE(answered) << "the listing waited on the other disk";
  const Listed listed = listing.get();
  EXPECT_EQ(listed.subfolders, (std::vector<std::string>{"Y", "Z far", "sub"}));
  EXPECT_EQ(listed.elsewhere, (std::set<std::string>{"Y", "Z far"}));
  EXPECT_EQ(listed.linksTo.at("Z far"), other.Root() + "/trees");
  EXPECT_EQ(listed.linksTo.at("Y"), other.Root() + "/trees");
  EXPECT_EQ(listed.trees,
            (std::vector<FileRef>{tmp.ref("browse/own.kovr"), tmp.ref("browse/x.kovr")}));
}

// A folder named by the user is shown with its own trees before any
// subfolder beside it is looked into, each of those listed in its place;
// looked into later, one without trees (itself or a level below) loses its
// button, the named one staying selected.
TEST(BrowserNamedFolder, ANamedFolderComesBeforeItsSiblings)
{
  TempFolder tmp;
  for (const char* tree : {"parent/B/t.kovr", "parent/M/t.kovr", "parent/D/deeper/t.kovr"})
    tmp.write(tree, "tree");
  tmp.folder("parent/C");
  tmp.write("parent/M/u.kovr", "tree");
  BrowserFolder folder;
  const BrowserFolderMove move = BrowserFolder_ShowNamed(folder, tmp.ref("parent/M"));
  EXPECT_FALSE(move.unchanged);
  EXPECT_EQ(folder.shown, tmp.ref("parent"));
  EXPECT_EQ(folder.listed, (std::vector<std::string>{"B", "C", "D", "M"}));
  EXPECT_EQ(folder.unlooked, (std::vector<std::string>{"B", "C", "D"}));
  EXPECT_EQ(folder.Button(folder.selected).name, "M");
  EXPECT_EQ(folder.trees.Count(), 2);

  EXPECT_FALSE(BrowserFolder_TakeLooked(folder, tmp.ref("elsewhere"), "C", false));
  for (const std::string& name : std::vector<std::string>(folder.unlooked))
    BrowserFolder_TakeLooked(folder, folder.shown, name,
                             Browser_SubfolderHoldsTrees(folder.shown, name));
  EXPECT_EQ(folder.listed, (std::vector<std::string>{"B", "D", "M"}));
  EXPECT_TRUE(folder.unlooked.empty());
  EXPECT_EQ(folder.Button(folder.selected).name, "M");
  EXPECT_EQ(folder.trees.Count(), 2);
  EXPECT_FALSE(BrowserFolder_TakeLooked(folder, folder.shown, "B", true));
}

// Beside many siblings, the named folder's button is in the group and place
// a fresh listing of the parent shows it in: at once when every sibling
// holds trees, and once the looks are in (answering in any order) when some
// hold none.
TEST(BrowserNamedFolder, ANamedFolderIsInTheGroupAFreshListingShows)
{
  struct Case
  {
    const char* what;
    std::set<int> withoutTrees;
  };
  const Case cases[] = {
      {"every sibling holds trees", {}},
      {"five before it hold none", {3, 10, 20, 41, 49}},
      {"some after it hold none", {51, 60, 79}},
      {"some on either side hold none", {0, 22, 48, 70, 71}},
  };
  constexpr int kSiblings = 80;
  constexpr int kNamed = 50;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder tmp;
    char name[8];
    for (int k = 0; k < kSiblings; ++k) {
      std::snprintf(name, sizeof name, "d%02d", k);
      if (c.withoutTrees.contains(k))
        tmp.write(std::string("parent/") + name + "/notes.txt", "no tree");
      else
        tmp.write(std::string("parent/") + name + "/t.kovr", "tree");
    }
    std::snprintf(name, sizeof name, "d%02d", kNamed);
    const FileRef named = tmp.ref(std::string("parent/") + name);
    BrowserFolder fresh;
    BrowserFolder_Show(fresh, tmp.ref("parent"));
    BrowserFolder_OpenSubfolder(fresh, name);
    ASSERT_EQ(fresh.Button(fresh.selected), named);

    BrowserFolder folder;
    BrowserFolder_ShowNamed(folder, named);
    EXPECT_EQ(folder.Button(folder.selected), named);
    if (c.withoutTrees.empty()) {
      EXPECT_EQ(folder.firstListed, fresh.firstListed);
      EXPECT_EQ(folder.selected, fresh.selected);
    }
    // The answers come in any order: here the last first.
    const std::vector<std::string> looks(folder.unlooked.rbegin(), folder.unlooked.rend());
    for (const std::string& sibling : looks)
      BrowserFolder_TakeLooked(folder, folder.shown, sibling,
                               Browser_SubfolderHoldsTrees(folder.shown, sibling));
    EXPECT_EQ(folder.listed, fresh.listed);
    EXPECT_EQ(folder.firstListed, fresh.firstListed);
    EXPECT_EQ(folder.selected, fresh.selected);
    EXPECT_EQ(folder.Button(folder.selected), named);
  }
}

// A sibling clicked before its look answers is looked into by the click: one
// without trees is dropped and said, the named folder staying selected with
// its page; one with trees opens.
TEST(BrowserNamedFolder, ASiblingClickedBeforeItsLookIsLookedInto)
{
  TempFolder tmp;
  for (const char* tree : {"parent/B/t.kovr", "parent/M/t.kovr"})
    tmp.write(tree, "tree");
  tmp.folder("parent/C");
  BrowserFolder folder;
  BrowserFolder_ShowNamed(folder, tmp.ref("parent/M"));
  ASSERT_EQ(folder.listed, (std::vector<std::string>{"B", "C", "M"}));

  const BrowserFolderMove refused = BrowserFolder_OpenSubfolder(folder, "C");
  EXPECT_TRUE(refused.pageKept);
  EXPECT_NE(refused.alert.find("holds no trees"), std::string::npos) << refused.alert;
  EXPECT_EQ(folder.listed, (std::vector<std::string>{"B", "M"}));
  EXPECT_EQ(folder.Button(folder.selected).name, "M");
  EXPECT_EQ(folder.unlooked, (std::vector<std::string>{"B"}));
  EXPECT_FALSE(BrowserFolder_TakeLooked(folder, folder.shown, "C", false));

  const BrowserFolderMove opened = BrowserFolder_OpenSubfolder(folder, "B");
  EXPECT_TRUE(opened.alert.empty());
  EXPECT_EQ(folder.Button(folder.selected).name, "B");
  EXPECT_EQ(folder.trees.Count(), 1);
  EXPECT_TRUE(folder.unlooked.empty());
}

}  // namespace

}  // namespace browser_links_test
