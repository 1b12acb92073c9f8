#include "platform/filewatch.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <sys/statfs.h>
#include <thread>
#include <vector>

#include "platform/threadstart.h"
#include "platform/ui.h"
#include "tests/platform/tempfolder.h"

namespace filewatch_test {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr std::chrono::milliseconds kQuiet = 200ms;
constexpr std::chrono::milliseconds kSlowLook = 250ms;
// Long enough for any look, event and post under a sanitizer: only a fault
// reaches it.
constexpr std::chrono::milliseconds kBound = 10s;
// Several quiet times and slow looks: a watch that was to fire has by then.
constexpr std::chrono::milliseconds kNothingWithin = 4 * kQuiet + 2 * kSlowLook;

kvfs::FileStamp stampOf(const FileRef& file)
{
  kvfs::ReadableFile opened;
  return kvfs::openToRead(file.path(), opened) == 0 ? opened.stamp() : kvfs::FileStamp{};
}

std::string contentOf(const FileRef& file)
{
  std::ifstream in(file.path(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Pumps the main loop until `done` holds or `bound` has passed: whether it
// held.
bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds bound)
{
  const Clock::time_point end = Clock::now() + bound;
  while (!done()) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now());
    if (left <= 0ms)
      return false;
    kvui::waitForThreadPost(int32_t(left.count()));
    kvui::pump();
  }
  return true;
}

int stampsTaken()
{
  return kvwatch::countsForTests().stampsTaken;
}

// Waits until the watches have taken `count` stamps in all: whether they did
// within the bound.
bool stampsTakenReach(int count)
{
  const Clock::time_point end = Clock::now() + kBound;
  while (stampsTaken() < count) {
    if (Clock::now() > end)
      return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// How often a watch's `changed` ran, and when it first did.
struct Fired
{
  int count = 0;
  Clock::time_point at;
  std::function<void()> callback()
  {
    return [this] {
      if (count++ == 0)
        at = Clock::now();
    };
  }
};

// A disk that does not answer: a call through the gate waits until it
// opens (or the bound passes).
struct Gate
{
  std::mutex lock;
  std::condition_variable changed;
  int entered = 0;
  bool open = false;

  void pass()
  {
    std::unique_lock<std::mutex> hold(lock);
    ++entered;
    changed.notify_all();
    changed.wait_for(hold, kBound, [&] { return open; });
  }
  bool awaitEntered()
  {
    std::unique_lock<std::mutex> hold(lock);
    return changed.wait_for(hold, kBound, [&] { return entered > 0; });
  }
  void release()
  {
    {
      const std::lock_guard<std::mutex> hold(lock);
      open = true;
    }
    changed.notify_all();
  }
};

// The slow look, or the file monitors, by the test's parameter.
struct FileWatch : testing::TestWithParam<bool>
{
  void SetUp() override
  {
    kvui::startScripted();
    kvui::pump();
    kvwatch::setTimesForTests(kQuiet, kSlowLook);
    kvwatch::setMonitorsForTests(GetParam());
  }
  void TearDown() override
  {
    kvwatch::endAll();
    kvwatch::setStampTakerForTests({});
    kvwatch::setMonitorsForTests(true);
    kvwatch::setTimesForTests(kvwatch::kQuiet, kvwatch::kSlowLook);
    kvui::stop();
  }

  kvwatch::Watch watch(const FileRef& file, Fired& fired)
  {
    return kvwatch::Watch({{file.path(), stampOf(file)}}, fired.callback());
  }

  TempFolder folder;
};

std::string monitorsName(const testing::TestParamInfo<bool>& info)
{
  return info.param ? "Monitors" : "SlowLook";
}

INSTANTIATE_TEST_SUITE_P(Watch, FileWatch, testing::Bool(), monitorsName);

// Each kind of change fires the watch once, and only once the file has been
// still a quiet time; a change made before the watch began counts too.
TEST_P(FileWatch, EachChangeFiresOnceTheFileIsStill)
{
  struct Case
  {
    const char* name;
    bool presentAtRead;
    bool changedBeforeWatch;
    std::function<void(const TempFolder&, const FileRef&)> change;
  };
  const Case cases[] = {
      {"rewritten in place", true, false,
       [](const TempFolder&, const FileRef& f) { std::ofstream(f.path()) << "rewritten longer"; }},
      {"replaced by a rename over it", true, false,
       [](const TempFolder& t, const FileRef& f) {
         const FileRef replacement = t.write("replacement.tmp", "the new bytes");
         std::filesystem::rename(replacement.path(), f.path());
       }},
      {"created where it was missing", false, false,
       [](const TempFolder& t, const FileRef& f) { t.write(f.name, "now here"); }},
      {"removed", true, false,
       [](const TempFolder&, const FileRef& f) { std::filesystem::remove(f.path()); }},
      {"touched", true, false,
       [](const TempFolder&, const FileRef& f) {
         const auto written = std::filesystem::last_write_time(f.path());
         std::filesystem::last_write_time(f.path(), written - std::chrono::hours(1));
       }},
      {"changed between its read and the watch", true, true,
       [](const TempFolder&, const FileRef& f) { std::ofstream(f.path()) << "changed early"; }},
  };
  constexpr size_t kCases = std::size(cases);
  std::vector<FileRef> files;
  std::vector<kvfs::FileStamp> read;
  for (size_t i = 0; i < kCases; ++i) {
    const std::string name = "file" + std::to_string(i);
    files.push_back(cases[i].presentAtRead ? folder.write(name, "as read") : folder.ref(name));
    read.push_back(stampOf(files[i]));
  }
  std::vector<Clock::time_point> changedAt(kCases);
  // Stamped as the change begins: a stamp taken after it could come late on
  // a loaded machine, and the quiet time counts from the change itself.
  const auto change = [&](size_t i) {
    changedAt[i] = Clock::now();
    cases[i].change(folder, files[i]);
  };
  for (size_t i = 0; i < kCases; ++i)
    if (cases[i].changedBeforeWatch)
      change(i);
  std::vector<Fired> fired(kCases);
  std::vector<kvwatch::Watch> watches;
  const int looked = stampsTaken();
  for (size_t i = 0; i < kCases; ++i)
    watches.emplace_back(std::vector<kvwatch::WatchedFile>{{files[i].path(), read[i]}},
                         fired[i].callback());
  ASSERT_TRUE(stampsTakenReach(looked + int(kCases)));  // the changes below come after a look
  for (size_t i = 0; i < kCases; ++i)
    if (!cases[i].changedBeforeWatch)
      change(i);

  const auto allFired = [&] {
    return std::all_of(fired.begin(), fired.end(), [](const Fired& f) { return f.count > 0; });
  };
  EXPECT_TRUE(pumpUntil(allFired, kBound));
  for (size_t i = 0; i < kCases; ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(fired[i].count, 1);
    EXPECT_GE(fired[i].at - changedAt[i], kQuiet);
    EXPECT_FALSE(watches[i].active());
  }
}

// A file written every 100 ms for two seconds fires only once the writes
// have ended (unless the writer itself stalled for a quiet time); where a
// monitor tells of the writes, it is not even read meanwhile.
TEST_P(FileWatch, AFileThatKeepsChangingFiresOnlyAfterItStops)
{
  const FileRef file = folder.write("growing", "x");
  Fired fired;
  const int looked = stampsTaken();
  const kvwatch::Watch watching = watch(file, fired);
  ASSERT_TRUE(stampsTakenReach(looked + 1));
  const int beforeWrites = stampsTaken();
  Clock::time_point lastWrite = Clock::now();
  Clock::duration longestPause{};
  bool firedWhileWritten = false;
  std::string bytes = "x";
  for (int i = 0; i < 20; ++i) {
    std::this_thread::sleep_for(100ms);
    bytes += 'x';
    std::ofstream(file.path()) << bytes;
    longestPause = std::max(longestPause, Clock::now() - lastWrite);
    lastWrite = Clock::now();
    kvui::pump();
    firedWhileWritten = firedWhileWritten || fired.count > 0;
  }
  const int takenWhileWritten = stampsTaken() - beforeWrites;
  if (GetParam()) {
    EXPECT_LT(takenWhileWritten, 3) << "a monitor's events put every look off";
  }
  ASSERT_TRUE(pumpUntil([&] { return fired.count > 0; }, kBound));
  if (firedWhileWritten) {
    EXPECT_GE(longestPause, kQuiet) << "fired while the file was written";
  } else {
    EXPECT_GE(fired.at - lastWrite, kQuiet);
  }
  EXPECT_EQ(fired.count, 1);
}

// A stamp that differs from the one given in any one field is a change.
TEST_P(FileWatch, AStampDifferingInAnyFieldIsAChange)
{
  const kvfs::FileStamp given{10, 20, 30, 40, 50};
  struct Case
  {
    const char* name;
    std::function<void(kvfs::FileStamp&)> alter;
  };
  const Case cases[] = {
      {"device", [](kvfs::FileStamp& s) { ++s.device; }},
      {"inode", [](kvfs::FileStamp& s) { ++s.inode; }},
      {"size", [](kvfs::FileStamp& s) { ++s.size; }},
      {"modification time dated back", [](kvfs::FileStamp& s) { --s.modifiedNs; }},
      {"status change time", [](kvfs::FileStamp& s) { ++s.statusChangedNs; }},
      {"nothing", [](kvfs::FileStamp&) {}},
  };
  constexpr size_t kCases = std::size(cases);
  std::map<std::string, kvfs::FileStamp> now;
  for (const Case& c : cases) {
    kvfs::FileStamp stamp = given;
    c.alter(stamp);
    now[folder.ref(c.name).path()] = stamp;
  }
  kvwatch::setStampTakerForTests([now](const std::string& path) { return now.at(path); });
  std::vector<Fired> fired(kCases);
  std::vector<kvwatch::Watch> watches;
  for (size_t i = 0; i < kCases; ++i)
    watches.emplace_back(
        std::vector<kvwatch::WatchedFile>{{folder.ref(cases[i].name).path(), given}},
        fired[i].callback());
  const auto changedFired = [&] {
    return std::all_of(fired.begin(), fired.end() - 1, [](const Fired& f) { return f.count > 0; });
  };
  EXPECT_TRUE(pumpUntil(changedFired, kBound));
  for (size_t i = 0; i + 1 < kCases; ++i)
    EXPECT_EQ(fired[i].count, 1) << cases[i].name;
  EXPECT_FALSE(pumpUntil([&] { return fired.back().count > 0; }, kNothingWithin));
}

// Changes told to no folder the monitor watches: a file written through
// another hard link in another folder, a linked folder on the path moved to
// another target. The slow look sees them.
TEST_P(FileWatch, ChangesOutOfTheMonitorsSightFire)
{
  const FileRef linked = folder.write("mine/picture", "as read");
  const FileRef otherLink = folder.ref("theirs/picture");
  std::filesystem::create_directories(otherLink.parent);
  std::filesystem::create_hard_link(linked.path(), otherLink.path());
  folder.write("first/picture", "the first target's");
  folder.write("second/picture", "the second target's");
  std::filesystem::create_directory_symlink(folder.ref("first").path(),
                                            folder.ref("current").path());
  const FileRef throughFolderLink = folder.ref("current/picture");

  Fired hardLinkFired, folderLinkFired;
  const int looked = stampsTaken();
  const kvwatch::Watch hardLinkWatch = watch(linked, hardLinkFired);
  const kvwatch::Watch folderLinkWatch = watch(throughFolderLink, folderLinkFired);
  ASSERT_TRUE(stampsTakenReach(looked + 2));

  std::ofstream(otherLink.path()) << "written elsewhere";
  std::filesystem::create_directory_symlink(folder.ref("second").path(),
                                            folder.ref("current.new").path());
  std::filesystem::rename(folder.ref("current.new").path(), folder.ref("current").path());
  EXPECT_TRUE(pumpUntil([&] { return hardLinkFired.count > 0; }, kBound));
  EXPECT_TRUE(pumpUntil([&] { return folderLinkFired.count > 0; }, kBound));
}

// A file on a local disk, of one link and through no symbolic link, whose
// monitor sees every change, is not looked at while nothing happens: the
// module's thread sleeps until its monitor or a folder above tells of
// something. Replaced by a rename, it fires within a quiet time and the
// time a look and a post take, and its folder renamed away fires it too.
TEST_P(FileWatch, AnIdleLocalFileWakesNothingAndItsChangesFirePromptly)
{
  if (!GetParam())
    GTEST_SKIP() << "without a monitor the slow look is the watch";
  struct Case
  {
    const char* name;
    std::function<void(const FileRef&)> change;
  };
  const Case cases[] = {
      {"replaced by a rename",
       [](const FileRef& file) {
         std::ofstream(file.path() + ".new", std::ios::binary) << "a new picture";
         std::filesystem::rename(file.path() + ".new", file.path());
       }},
      {"a folder above renamed away",
       [](const FileRef& file) {
         const std::string above = std::filesystem::path(file.parent).parent_path().string();
         std::filesystem::rename(above, above + ".old");
       }},
  };
  int k = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FileRef file =
        folder.write("case" + std::to_string(k++) + "/above/here/picture", "as read");
    Fired fired;
    const int looked = stampsTaken();
    const kvwatch::Watch watching = watch(file, fired);
    ASSERT_TRUE(stampsTakenReach(looked + 2));  // the first look, and one as its monitor came

    // Settled once a while passes without a wakeup; then none for longer
    // than several slow looks would take.
    int wakeups = kvwatch::countsForTests().moduleWakeups;
    const Clock::time_point settleBound = Clock::now() + kBound;
    for (;;) {
      std::this_thread::sleep_for(kQuiet);
      const int now = kvwatch::countsForTests().moduleWakeups;
      if (now == wakeups)
        break;
      wakeups = now;
      ASSERT_LT(Clock::now(), settleBound) << "the module's thread never settled";
    }
    const kvwatch::Counts before = kvwatch::countsForTests();
    std::this_thread::sleep_for(kNothingWithin);
    const kvwatch::Counts after = kvwatch::countsForTests();
    EXPECT_EQ(after.moduleWakeups, before.moduleWakeups);
    EXPECT_EQ(after.stampsTaken, before.stampsTaken);

    const Clock::time_point changed = Clock::now();
    c.change(file);
    ASSERT_TRUE(pumpUntil([&] { return fired.count > 0; }, kBound));
    EXPECT_LT(fired.at - changed, kQuiet + 3s);
  }
}

// Files saved again every 1.8 quiet times, never still for two quiet times
// in a row: each is read, as a box reads it, after each change and while
// the changes go on, and the last read finds the last bytes. One file has a
// second hard link, so that its monitor's events never put the slow look
// off for good.
TEST_P(FileWatch, AFileSavedEverySecondOrTwoIsReadAfterEachChange)
{
  const FileRef plain = folder.write("plain", "0");
  const FileRef linked = folder.write("linked", "0");
  std::filesystem::create_hard_link(linked.path(), folder.ref("linked.other").path());
  struct Box
  {
    FileRef file;
    std::vector<std::string> reads;
    kvwatch::Watch watch;
    std::function<void()> readAgain;
  };
  Box boxes[] = {{plain, {}, {}, {}}, {linked, {}, {}, {}}};
  for (Box& box : boxes) {
    box.readAgain = [&box] {
      box.reads.push_back(contentOf(box.file));
      box.watch = kvwatch::Watch({{box.file.path(), stampOf(box.file)}}, box.readAgain);
    };
    box.watch = kvwatch::Watch({{box.file.path(), stampOf(box.file)}}, box.readAgain);
  }
  constexpr int kSaves = 8;
  constexpr auto kPeriod = kQuiet * 9 / 5;
  for (int save = 1; save <= kSaves; ++save) {
    pumpUntil([] { return false; }, kPeriod);
    for (const Box& box : boxes)
      std::ofstream(box.file.path()) << save;
  }
  for (Box& box : boxes) {
    SCOPED_TRACE(box.file.name);
    EXPECT_GE(box.reads.size(), 3u) << "not read while it was saved again and again";
    const std::string last = std::to_string(kSaves);
    EXPECT_TRUE(pumpUntil([&] { return !box.reads.empty() && box.reads.back() == last; }, kBound));
  }
}

// A file as read, present or missing, never fires.
TEST_P(FileWatch, FilesAsReadNeverFire)
{
  const FileRef present = folder.write("present", "as read");
  const FileRef missing = folder.ref("missing");
  Fired fired;
  const kvwatch::Watch watching({{present.path(), stampOf(present)}, {missing.path(), {}}},
                                fired.callback());
  EXPECT_FALSE(pumpUntil([&] { return fired.count > 0; }, kNothingWithin));
  EXPECT_TRUE(watching.active());
}

// A file refused for its mode or its owner, watched with the empty stamp
// of a refusal as a box refused so is, fires once a change of its mode, its
// owner or its folder's mode lets it be read: by the monitors (the kernel
// watches no file this user may not read, and a monitor made meanwhile
// tells nothing of it) and by the slow look. The watch's threads are held
// to files' modes as an ordinary user's are, whoever runs the tests; one
// still refused keeps waiting.
TEST_P(FileWatch, AFileRefusedForItsModeFiresOnceItCanBeRead)
{
  const HeldToModes held;  // before the module's thread starts, which it holds too
  constexpr uid_t kOtherUser = 65534;
  const auto mode = [](const std::string& path, mode_t m) {
    return [path, m] { ASSERT_EQ(::chmod(path.c_str(), m), 0); };
  };
  const auto owner = [](const std::string& path, uid_t user) {
    return [path, user] { ASSERT_EQ(::chown(path.c_str(), user, gid_t(-1)), 0); };
  };
  struct Case
  {
    const char* name;
    FileRef file;
    std::function<void()> refuse, allow;
  };
  std::vector<Case> cases;
  const FileRef locked = folder.write("locked", "a tree");
  cases.push_back(
      {"mode 000, then 644", locked, mode(locked.path(), 0), mode(locked.path(), 0644)});
  const FileRef inClosed = folder.write("closed/file", "a tree");
  const std::string closed = inClosed.parentRef().path();
  cases.push_back(
      {"its folder's mode 000, then 755", inClosed, mode(closed, 0), mode(closed, 0755)});
  const FileRef stays = folder.write("stays", "a tree");
  cases.push_back({"mode 000, kept", stays, mode(stays.path(), 0), [] {}});
  if (::geteuid() == 0) {
    const FileRef theirs = folder.write("theirs", "a tree");
    ASSERT_EQ(::chmod(theirs.path().c_str(), 0600), 0);
    cases.push_back({"another user's, mode 600, then this user's", theirs,
                     owner(theirs.path(), kOtherUser), owner(theirs.path(), 0)});
  }
  std::vector<Fired> fired(cases.size());
  std::vector<kvwatch::Watch> watches;
  const int looked = stampsTaken();
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    cases[i].refuse();
    ASSERT_EQ(stampOf(cases[i].file), kvfs::FileStamp{}) << "not refused";
    watches.emplace_back(std::vector<kvwatch::WatchedFile>{{cases[i].file.path(), {}}},
                         fired[i].callback());
  }
  ASSERT_TRUE(stampsTakenReach(looked + int(cases.size())));
  // Past a slow look and a quiet time: a watch that fired for the refusal
  // itself has by now.
  pumpUntil([] { return false; }, kQuiet + kSlowLook);
  for (const Case& c : cases)
    c.allow();
  const auto allowedFired = [&] {
    for (size_t i = 0; i < cases.size(); ++i)
      if (fired[i].count == 0 && cases[i].file.name != "stays")
        return false;
    return true;
  };
  EXPECT_TRUE(pumpUntil(allowedFired, kBound));
  for (size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(fired[i].count, cases[i].file.name == "stays" ? 0 : 1) << cases[i].name;
  ::chmod(stays.path().c_str(), 0644);
}

// A watch of several files that all change fires once.
TEST_P(FileWatch, SeveralChangedFilesFireOnce)
{
  const FileRef first = folder.write("first", "one");
  const FileRef second = folder.write("second", "two");
  Fired fired;
  const kvwatch::Watch watching({{first.path(), stampOf(first)}, {second.path(), stampOf(second)}},
                                fired.callback());
  std::ofstream(first.path()) << "one changed";
  std::ofstream(second.path()) << "two changed";
  ASSERT_TRUE(pumpUntil([&] { return fired.count > 0; }, kBound));
  std::ofstream(first.path()) << "one changed again";
  EXPECT_FALSE(pumpUntil([&] { return fired.count > 1; }, kNothingWithin));
}

// A watch stopped never calls: not when its call was already posted, nor
// for a change after its end; one replaced by another stops too.
TEST_P(FileWatch, AStoppedWatchNeverFires)
{
  const FileRef file = folder.write("file", "as read");
  Fired destroyed, replaced, replacement;
  auto watching = std::make_unique<kvwatch::Watch>(watch(file, destroyed));
  kvwatch::Watch other = watch(file, replaced);
  std::ofstream(file.path()) << "changed once";
  ASSERT_TRUE(kvui::waitForThreadPost(int32_t(kBound.count())));  // a call posted, not run
  watching.reset();
  other = watch(file, replacement);
  kvui::pump();
  std::ofstream(file.path()) << "changed twice";
  EXPECT_TRUE(pumpUntil([&] { return replacement.count > 0; }, kBound));
  EXPECT_EQ(destroyed.count, 0);
  EXPECT_EQ(replaced.count, 0);
}

// As a box does: its call reads the file again and replaces the watch that
// called with one for what it read, which follows the next change.
TEST_P(FileWatch, AWatchReplacedFromItsOwnCallFollowsTheNextChange)
{
  const FileRef file = folder.write("file", "as read");
  int reads = 0;
  kvwatch::Watch watching;
  std::function<void()> readAgain = [&] {
    ++reads;
    watching = kvwatch::Watch({{file.path(), stampOf(file)}}, readAgain);
  };
  watching = kvwatch::Watch({{file.path(), stampOf(file)}}, readAgain);
  std::ofstream(file.path()) << "changed once";
  ASSERT_TRUE(pumpUntil([&] { return reads == 1; }, kBound));
  std::ofstream(file.path()) << "changed twice";
  EXPECT_TRUE(pumpUntil([&] { return reads == 2; }, kBound));
}

// Watches that name one file share its one monitor, and each fires.
TEST_P(FileWatch, WatchesOfOneFileShareOneMonitor)
{
  if (!GetParam())
    GTEST_SKIP() << "no monitors in the slow look";
  const FileRef file = folder.write("shared", "as read");
  const kvwatch::Counts before = kvwatch::countsForTests();
  constexpr int kBoxes = 32;
  std::vector<Fired> fired(kBoxes);
  std::vector<kvwatch::Watch> watches;
  for (Fired& f : fired)
    watches.push_back(watch(file, f));
  std::ofstream(file.path()) << "changed for all";
  EXPECT_TRUE(pumpUntil(
      [&] {
        return std::all_of(fired.begin(), fired.end(), [](const Fired& f) { return f.count > 0; });
      },
      kBound));
  const kvwatch::Counts after = kvwatch::countsForTests();
  EXPECT_EQ(after.monitorsMade - before.monitorsMade, 1);
  EXPECT_EQ(after.monitorsAlive, before.monitorsAlive);  // given up once no watch names the file
}

// The monitor watches the folder of the name; a file behind a symbolic link
// lives elsewhere and is looked at all the same.
TEST_P(FileWatch, AFileBehindALinkIsFollowed)
{
  const FileRef target = folder.write("elsewhere/target", "as read");
  const FileRef link = folder.ref("here/link");
  std::filesystem::create_directories(link.parent);
  std::filesystem::create_symlink(target.path(), link.path());
  Fired fired;
  const int looked = stampsTaken();
  const kvwatch::Watch watching = watch(link, fired);
  ASSERT_TRUE(stampsTakenReach(looked + 1));
  std::ofstream(target.path()) << "changed behind the link";
  EXPECT_TRUE(pumpUntil([&] { return fired.count > 0; }, kBound));
}

// A stamp call that hangs (a disk that does not answer) holds neither a
// watch's end nor the module's end.
TEST_P(FileWatch, AHangingStampCallHoldsNoEnd)
{
  const auto gate = std::make_shared<Gate>();
  kvwatch::setStampTakerForTests([gate](const std::string&) {
    gate->pass();
    return kvfs::FileStamp{};
  });
  const FileRef file = folder.write("file", "as read");
  Fired fired;
  auto watching = std::make_unique<kvwatch::Watch>(watch(file, fired));
  ASSERT_TRUE(gate->awaitEntered());
  const Clock::time_point asked = Clock::now();
  watching.reset();
  kvwatch::endAll();
  EXPECT_LT(Clock::now() - asked, 1s);
  gate->release();
  kvwatch::setStampTakerForTests({});
  EXPECT_FALSE(pumpUntil([&] { return fired.count > 0; }, kNothingWithin));
}

// A disk that does not answer holds only the looks at its own files: a
// file on another disk is followed meanwhile, as is one whose looks share
// the held disk's thread (a path through a link may lead to another disk),
// and the held watches end at once.
TEST_P(FileWatch, ADiskThatHangsHoldsOnlyItsOwnFiles)
{
  struct Case
  {
    const char* name;
    bool sameDisk;  // the held file's stamp names the local file's device
  };
  const Case cases[] = {
      {"on another disk", false},
      {"on the same disk's thread", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FileRef local = folder.write(std::string(c.name) + "/picture", "as read");
    const FileRef held = folder.ref(std::string(c.name) + "/far/picture");
    const std::string heldPath = held.path();
    const auto gate = std::make_shared<Gate>();
    kvwatch::setStampTakerForTests([gate, heldPath](const std::string& path) {
      if (path == heldPath)
        gate->pass();
      return stampOf(FileRef::fromPath(path));
    });
    // Device numbers of no disk here, or the local file's.
    kvfs::FileStamp heldStamp{0xFA0001, 1, 2, 3, 4};
    if (c.sameDisk)
      heldStamp.device = stampOf(local).device;
    Fired heldFired, localFired;
    auto heldWatch = std::make_unique<kvwatch::Watch>(
        std::vector<kvwatch::WatchedFile>{{heldPath, heldStamp}}, heldFired.callback());
    ASSERT_TRUE(gate->awaitEntered());
    const kvwatch::Watch localWatch = watch(local, localFired);
    const FileRef replacement = folder.write(std::string(c.name) + "/picture.new", "replaced");
    std::filesystem::rename(replacement.path(), local.path());
    EXPECT_TRUE(pumpUntil([&] { return localFired.count > 0; }, kBound));

    const Clock::time_point asked = Clock::now();
    heldWatch.reset();
    EXPECT_LT(Clock::now() - asked, 1s);
    gate->release();
    kvwatch::setStampTakerForTests({});
    EXPECT_EQ(heldFired.count, 0);
  }
}

// What stat gives after bytes are written over the file's own, of the same
// length, with its modification time kept (touch -r): only the status
// change time tells of the write.
void writeKeepingTime(const FileRef& file, const std::string& bytes)
{
  const auto written = std::filesystem::last_write_time(file.path());
  std::ofstream(file.path(), std::ios::binary) << bytes;
  std::filesystem::last_write_time(file.path(), written);
}

// A hard link made after the watch began in a folder of its own, and the
// file then written through it (told to that folder alone): the watch
// fires, and a watch of the file as then read follows the next write
// through the link.
TEST_P(FileWatch, AHardLinkMadeLaterIsFollowed)
{
  struct Case
  {
    const char* name;
    std::function<void(const FileRef&, const std::string&)> write;
  };
  const Case cases[] = {
      {"written in place",
       [](const FileRef& f, const std::string& bytes) {
         std::ofstream(f.path(), std::ios::binary) << bytes;
       }},
      {"written in place, its modification time kept", writeKeepingTime},
  };
  int k = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string base = "case" + std::to_string(k++);
    const FileRef file = folder.write(base + "/mine/picture", "version 0");
    Fired fired;
    const int looked = stampsTaken();
    const kvwatch::Watch first = watch(file, fired);
    ASSERT_TRUE(stampsTakenReach(looked + 2));  // its monitor, where it has one, is made

    const FileRef link = folder.ref(base + "/theirs/picture");
    std::filesystem::create_directories(link.parent);
    std::filesystem::create_hard_link(file.path(), link.path());
    c.write(link, "version 1");
    EXPECT_TRUE(pumpUntil([&] { return fired.count > 0; }, kBound));
    EXPECT_EQ(contentOf(file), "version 1");

    Fired again;
    const int lookedAgain = stampsTaken();
    const kvwatch::Watch second = watch(file, again);
    ASSERT_TRUE(stampsTakenReach(lookedAgain + 2));
    c.write(link, "version 2");
    EXPECT_TRUE(pumpUntil([&] { return again.count > 0; }, kBound));
  }
}

// A folder above the file renamed and the path made again with a new file
// (the monitor watches the folder that moved away): the watch fires, and a
// watch of the new file follows its next change.
TEST_P(FileWatch, APathMadeAgainIsFollowed)
{
  struct Case
  {
    const char* name;
    std::string renamed;  // the folder renamed, under the case's own
  };
  const Case cases[] = {
      {"the file's folder", "W/x"},
      {"a folder two levels above", "W"},
  };
  int k = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string base = "case" + std::to_string(k++) + "/";
    const FileRef file = folder.write(base + "W/x/a", "the first picture");
    Fired fired;
    const int looked = stampsTaken();
    const kvwatch::Watch first = watch(file, fired);
    ASSERT_TRUE(stampsTakenReach(looked + 2));

    std::filesystem::rename(folder.ref(base + c.renamed).path(),
                            folder.ref(base + c.renamed + ".old").path());
    folder.write(base + "W/x/a", "the second picture");
    EXPECT_TRUE(pumpUntil([&] { return fired.count > 0; }, kBound));

    Fired again;
    const int lookedAgain = stampsTaken();
    const kvwatch::Watch second = watch(file, again);
    ASSERT_TRUE(stampsTakenReach(lookedAgain + 2));
    std::ofstream(file.path()) << "the third picture";
    EXPECT_TRUE(pumpUntil([&] { return again.count > 0; }, kBound));
  }
}

// Where nothing changes a look is one stat: a file is opened for its stamp
// at its first look only, whether a monitor tells of its changes (a file
// of one link) or not (one of two).
TEST_P(FileWatch, ALookAtAFileAsReadOpensItNoMore)
{
  const FileRef plain = folder.write("plain", "as read");
  const FileRef linked = folder.write("linked", "as read");
  std::filesystem::create_hard_link(linked.path(), folder.ref("linked.other").path());
  const kvwatch::Counts before = kvwatch::countsForTests();
  Fired fired;
  const kvwatch::Watch watching({{plain.path(), stampOf(plain)}, {linked.path(), stampOf(linked)}},
                                fired.callback());
  ASSERT_TRUE(stampsTakenReach(before.stampsTaken + 10));
  EXPECT_LE(kvwatch::countsForTests().filesOpened - before.filesOpened, 2);
  EXPECT_EQ(fired.count, 0);
}

// Without a thread to spare a watch waits; the next watch made starts the
// thread, which serves both.
TEST_P(FileWatch, AWatchMadeWithoutAThreadIsServedOnceOneStarts)
{
  kvwatch::endAll();
  const FileRef first = folder.write("first", "as read");
  const FileRef second = folder.write("second", "as read");
  Fired firstFired, secondFired;
  kvsys::refuseThreadStartsForTests(1);
  const kvwatch::Watch waiting = watch(first, firstFired);
  const kvwatch::Watch starting = watch(second, secondFired);
  std::ofstream(first.path()) << "changed";
  EXPECT_TRUE(pumpUntil([&] { return firstFired.count > 0; }, kBound));
  EXPECT_EQ(secondFired.count, 0);
}

// Whether a monitor can be trusted to tell of every change, from what the
// file system says of the path.
TEST(FileWatchTrust, OnlyAKernelMonitorOnALocalPathOfOneLinkSeesEveryChange)
{
  constexpr int64_t kExt4 = 0xEF53;
  const kvwatch::PathFacts local{kExt4, 1, false};
  struct Case
  {
    const char* name;
    bool monitorWatching;
    kvwatch::PathFacts facts;
    bool sees;
  };
  const auto on = [&](int64_t type) {
    kvwatch::PathFacts facts = local;
    facts.fileSystemType = type;
    return facts;
  };
  const Case cases[] = {
      {"a local file", true, local, true},
      {"a monitor without its watch or a polling one", false, local, false},
      {"FUSE (sshfs, GlusterFS)", true, on(FUSE_SUPER_MAGIC), false},
      {"NFS", true, on(NFS_SUPER_MAGIC), false},
      {"SMB2", true, on(SMB2_SUPER_MAGIC), false},
      {"CIFS, sign-extended", true, on(int64_t(int32_t(CIFS_SUPER_MAGIC))), false},
      {"9p", true, on(V9FS_MAGIC), false},
      {"Ceph", true, on(CEPH_SUPER_MAGIC), false},
      {"Lustre", true, on(0x0BD00BD0), false},
      {"a file system not known", true, kvwatch::PathFacts{std::nullopt, 1, false}, false},
      {"another hard link", true, kvwatch::PathFacts{kExt4, 2, false}, false},
      {"a symbolic link on the path", true, kvwatch::PathFacts{kExt4, 1, true}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(kvwatch::monitorSeesEveryChange(c.monitorWatching, c.facts), c.sees) << c.name;
}

// The facts of real paths: a symbolic link in any component, a second hard
// link, and the file system of the nearest folder that exists.
TEST(FileWatchTrust, PathFactsSeeLinksAnywhereOnThePath)
{
  TempFolder folder;
  const FileRef plain = folder.write("real/sub/picture", "bytes");
  std::filesystem::create_directory_symlink(folder.ref("real").path(), folder.ref("link").path());
  std::filesystem::create_hard_link(plain.path(), folder.ref("real/twin").path());
  const FileRef single = folder.write("real/single", "bytes");
  struct statfs fs;
  ASSERT_EQ(::statfs(folder.root().path().c_str(), &fs), 0);
  struct Case
  {
    std::string path;
    uint64_t links;
    bool throughLink;
  };
  const Case cases[] = {
      {single.path(), 1, false},
      {plain.path(), 2, false},
      {folder.ref("link/single").path(), 1, true},
      {folder.ref("link/sub/missing").path(), 1, true},
      {folder.ref("missing/folder/file").path(), 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const kvwatch::PathFacts facts = kvwatch::pathFactsOf(c.path);
    EXPECT_EQ(facts.links, c.links);
    EXPECT_EQ(facts.throughSymbolicLink, c.throughLink);
    EXPECT_EQ(facts.fileSystemType, int64_t(fs.f_type));
  }
}

}  // namespace

}  // namespace filewatch_test
