#include "app/prefs.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <random>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "document/videoformats.h"
#include "foundation/appshell.h"
#include "platform/quitwatch.h"
#include "platform/replace.h"
#include "platform/runclock.h"
#include "platform/sanitizers.h"
#include "platform/threadstart.h"
#include "tests/platform/tempfolder.h"
#include "tests/support/fardisk.h"

namespace prefs_test {

namespace {

std::vector<uint8_t> fileBytes(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void put16(std::vector<uint8_t>& b, size_t at, int16_t v)
{
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(uint16_t(v) >> 8);
}

// CRC-32 as zlib computes it, bit by bit.
uint32_t testCrc32(const uint8_t* bytes, size_t n)
{
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i)
    for (int bit = 0; bit < 8; ++bit) {
      const bool low = ((crc ^ (bytes[i] >> bit)) & 1u) != 0;
      crc = (crc >> 1) ^ (low ? 0xEDB88320u : 0u);
    }
  return ~crc;
}

// Offsets of the layout documented beside the reader.
constexpr size_t kBounds = 4, kPicture = 12, kRender = 20;
constexpr size_t kFrameRate = kRender + 16;
constexpr size_t kVideoFormat = kFrameRate + 8 + 4;
constexpr size_t kTransposition = kVideoFormat + 4 + 4;

struct PrefsTest : testing::Test
{
  void SetUp() override
  {
    setenv("XDG_CONFIG_HOME", tmp.root().path().c_str(), 1);
    ASSERT_TRUE(KVprefs_ChooseFolder());
    KVprefs_Defaults(&defaults);
    KVprefs_Defaults(&gPrefs);
  }
  void TearDown() override
  {
    unsetenv("XDG_CONFIG_HOME");
    gAppInfos.preferencesFolder = FileRef{};
    KVprefs_TakeSetAside();
  }

  // A file of the moved window on a folder that exists.
  AppPrefs moved()
  {
    AppPrefs p = defaults;
    p.windowBounds = Rect{100, 120, 500, 900};
    p.pictureSize = Rect{0, 0, 240, 320};
    p.render.frameRate = 30.0;
    p.render.sound.transposition = -5;
    p.lastFolder = tmp.root();
    return p;
  }

  TempFolder tmp;
  AppPrefs defaults;
};

// A file the program wrote before its files ended with a checksum: the
// window moved to 130, 90 on a bare display, the folder shown
// /tmp/kovrelin-prefs-fixture/Trees.
std::vector<uint8_t> fileWithoutChecksum()
{
  return fileBytes(std::string(KV_SOURCE_DIR) + "/tests/fixtures/prefs/without_checksum.prefs");
}

std::vector<uint8_t> firstBytes(const std::vector<uint8_t>& bytes, size_t n)
{
  return std::vector<uint8_t>(bytes.begin(), bytes.begin() + std::ptrdiff_t(n));
}

// Every file is read whole or not at all: a whole file gives its fields
// (checked: a value out of its range keeps its default); one cut short or
// damaged anywhere is set aside holding its bytes as they were, said on
// standard error, and the defaults stand.
TEST_F(PrefsTest, AFileIsReadWholeOrSetAside)
{
  const AppPrefs good = moved();
  const std::vector<uint8_t> full = KVprefs_Serialise(good);
  const std::vector<uint8_t> older = fileWithoutChecksum();
  ASSERT_GT(older.size(), 3000u);
  enum Outcome
  {
    kNoFile,
    kRead,
    kSetAside,
  };
  struct Case
  {
    const char* name;
    std::function<std::vector<uint8_t>()> bytes;  // empty function: no file
    Outcome outcome;
    std::function<void(const AppPrefs&)> check;  // of a file read
  };
  auto readsGood = [&](const AppPrefs& p) {
    EXPECT_EQ(p.windowBounds, good.windowBounds);
    EXPECT_EQ(p.pictureSize, good.pictureSize);
    EXPECT_EQ(p.render.frameRate, 30.0);
    EXPECT_EQ(p.render.sound.transposition, -5);
    EXPECT_EQ(p.lastFolder, good.lastFolder);
  };
  auto flipped = [&](size_t at) {
    std::vector<uint8_t> b = full;
    b[at] ^= 0x10;
    return b;
  };
  std::mt19937 random(7);
  const Case cases[] = {
      {"no file", nullptr, kNoFile, nullptr},
      {"whole file", [&] { return full; }, kRead, readsGood},
      {"whole file without the checksum", [&] { return older; }, kRead,
       [&](const AppPrefs& p) {
         EXPECT_EQ(p.windowBounds, (Rect{90, 130, 570, 770}));
         EXPECT_EQ(p.pictureSize, defaults.pictureSize);
         EXPECT_EQ(p.lastFolder, FileRef::fromPath("/tmp/kovrelin-prefs-fixture/Trees"));
       }},
      // The record whole, its checksum lost: whole as a file without one.
      {"cut just before the checksum",
       [&] { return firstBytes(full, full.size() - kPrefsChecksumSize); }, kRead, readsGood},
      {"cut at 100 bytes", [&] { return firstBytes(older, 100); }, kSetAside, nullptr},
      {"cut at 3,000 bytes", [&] { return firstBytes(older, 3000); }, kSetAside, nullptr},
      {"cut in the folder", [&] { return firstBytes(older, older.size() - 3); }, kSetAside,
       nullptr},
      {"cut in the checksum", [&] { return firstBytes(full, full.size() - 1); }, kSetAside,
       nullptr},
      {"a byte of the bounds changed", [&] { return flipped(kBounds + 1); }, kSetAside, nullptr},
      {"a byte of the sound table changed", [&] { return flipped(kTransposition + 600); },
       kSetAside, nullptr},
      {"a byte of the checksum changed", [&] { return flipped(full.size() - 2); }, kSetAside,
       nullptr},
      {"a byte added",
       [&] {
         std::vector<uint8_t> b = full;
         b.push_back(0);
         return b;
       },
       kSetAside, nullptr},
      {"KVP1 then random bytes",
       [&] {
         std::vector<uint8_t> b(full.size());
         for (uint8_t& x : b)
           x = uint8_t(random());
         std::memcpy(b.data(), "KVP1", 4);
         return b;
       },
       kSetAside, nullptr},
      {"values out of their ranges",
       [&] {
         std::vector<uint8_t> b = firstBytes(full, full.size() - kPrefsChecksumSize);
         put16(b, kBounds, 32001);              // beyond +-32000
         put16(b, kPicture + 4, 20000);         // a picture 20000 high
         std::memset(&b[kFrameRate], 0xFF, 8);  // NaN
         put16(b, kVideoFormat, kVideoFormatCount);
         put16(b, kTransposition, 37);
         return b;
       },
       kRead,
       [&](const AppPrefs& p) {
         EXPECT_EQ(p.windowBounds, defaults.windowBounds);
         EXPECT_EQ(p.pictureSize, defaults.pictureSize);
         EXPECT_EQ(p.render.frameRate, defaults.render.frameRate);
         EXPECT_EQ(p.render.videoFormat, defaults.render.videoFormat);
         EXPECT_EQ(p.render.sound.transposition, defaults.render.sound.transposition);
         EXPECT_EQ(p.lastFolder, good.lastFolder);  // the fields after them still count
       }},
  };
  const FileRef file = KVprefs_File();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(file.parent);
    std::vector<uint8_t> bytes;
    if (c.bytes) {
      bytes = c.bytes();
      writeBytes(file.path(), bytes);
    }
    KVprefs_Defaults(&gPrefs);
    testing::internal::CaptureStderr();
    EXPECT_EQ(ReadPreferences(), c.outcome == kRead);
    const std::string said = testing::internal::GetCapturedStderr();
    const FileRef aside = KVprefs_TakeSetAside();
    if (c.outcome == kRead) {
      c.check(gPrefs);
      EXPECT_TRUE(aside.empty());
      EXPECT_EQ(said, "");
      continue;
    }
    EXPECT_EQ(gPrefs.windowBounds, defaults.windowBounds);
    EXPECT_EQ(gPrefs.pictureSize, defaults.pictureSize);
    EXPECT_EQ(gPrefs.render.frameRate, defaults.render.frameRate);
    EXPECT_EQ(gPrefs.lastFolder, defaults.lastFolder);
    if (c.outcome == kNoFile) {
      EXPECT_TRUE(aside.empty());
      continue;
    }
    EXPECT_EQ(aside.name, "kovrelin-browser.prefs.old");
    EXPECT_EQ(fileBytes(aside.path()), bytes);
    EXPECT_FALSE(std::filesystem::exists(file.path()));
    EXPECT_NE(said.find("set aside as " + aside.path()), std::string::npos) << said;
  }
}

// Files that are no preferences file, met at two starts in a row: each is
// set aside under a name of its own, the earlier one kept, and said.
TEST_F(PrefsTest, UnreadableFilesAreSetAsideWithoutLosingAnEarlierOne)
{
  const std::string path = KVprefs_File().path();
  const std::vector<std::vector<uint8_t>> files = {
      {},                                          // empty
      std::vector<uint8_t>(5344, 0),               // the old in-memory layout
      {'K', 'V', 'P', '2', 1, 2, 3, 4},            // another version's
      {0x9B, 0x17, 0xE0, 0x42, 0x00, 0xFF, 0x3C},  // random bytes
  };
  std::vector<std::string> names = {"kovrelin-browser.prefs.old"};
  for (size_t n = 1; n < files.size(); ++n)
    names.push_back("kovrelin-browser.prefs.old." + std::to_string(n));
  for (size_t n = 0; n < files.size(); ++n) {
    SCOPED_TRACE(n);
    writeBytes(path, files[n]);
    KVprefs_Defaults(&gPrefs);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(ReadPreferences());
    const std::string said = testing::internal::GetCapturedStderr();
    const FileRef aside = KVprefs_TakeSetAside();
    EXPECT_EQ(aside.name, names[n]);
    EXPECT_TRUE(KVprefs_TakeSetAside().empty());  // told once
    EXPECT_NE(said.find("set aside as " + aside.path()), std::string::npos) << said;
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(gPrefs.windowBounds, defaults.windowBounds);
    for (size_t k = 0; k <= n; ++k)
      EXPECT_EQ(fileBytes(KVprefs_File().parentRef().child(names[k]).path()), files[k]);
  }
  ASSERT_EQ(WritePreferences(), 0);
  EXPECT_EQ(std::memcmp(fileBytes(path).data(), "KVP1", 4), 0);
}

// What the program writes ends with the CRC-32 of the record before it, as
// zlib computes it ("123456789" gives CBF43926), and reads back the same.
TEST_F(PrefsTest, TheFileEndsWithTheChecksumOfItsRecord)
{
  const std::vector<uint8_t> bytes = KVprefs_Serialise(moved());
  ASSERT_GT(bytes.size(), kPrefsChecksumSize);
  const size_t record = bytes.size() - kPrefsChecksumSize;
  uint32_t stored = 0;  // little-endian
  for (size_t i = 0; i < kPrefsChecksumSize; ++i)
    stored |= uint32_t(bytes[record + i]) << (8 * i);
  EXPECT_EQ(stored, testCrc32(bytes.data(), record));
  const uint8_t check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  EXPECT_EQ(testCrc32(check, sizeof check), 0xCBF43926u);
  AppPrefs again;
  KVprefs_Defaults(&again);
  ASSERT_TRUE(KVprefs_Parse(bytes.data(), bytes.size(), &again));
  EXPECT_EQ(KVprefs_Serialise(again), bytes);
}

// A file that cannot be set aside (its folder became read-only since the
// start) is left whole, and no preferences are written over it.
TEST_F(PrefsTest, AFileThatCannotBeSetAsideIsNeverWrittenOver)
{
  const FileRef file = KVprefs_File();
  writeBytes(file.path(), {'K', 'V', 'P', '2'});
  ASSERT_EQ(::chmod(tmp.root().path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(file.parent.c_str(), 0555), 0);
  EXPECT_TRUE(RunAsOrdinaryUser([&] {
    ::chmod(file.path().c_str(), 0666);
    return !ReadPreferences() && KVprefs_File().empty() && WritePreferences() == dirNFErr;
  }));
  ::chmod(file.parent.c_str(), 0755);
  EXPECT_EQ(fileBytes(file.path()), (std::vector<uint8_t>{'K', 'V', 'P', '2'}));
}

// No usable folder: the program says so once and writes nothing, in the
// current folder least of all.
TEST_F(PrefsTest, WithoutAUsableFolderNothingIsWritten)
{
  const FileRef here = tmp.folder("here");
  const FileRef users = tmp.write("here/kovrelin-browser.prefs", "the user's own file");
  const FileRef plainFile = tmp.write("a file");
  const FileRef missingHome = tmp.ref("gone");
  struct Case
  {
    const char* name;
    FileRef config;
    std::string said;
  };
  const Case cases[] = {
      {"the home folder missing", missingHome.child(".config"),
       missingHome.path() + " does not exist"},
      {"XDG_CONFIG_HOME a file", plainFile, plainFile.path() + " is not a folder"},
  };
  const std::string cwd = std::filesystem::current_path().string();
  ASSERT_EQ(::chdir(here.path().c_str()), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setenv("XDG_CONFIG_HOME", c.config.path().c_str(), 1);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(KVprefs_ChooseFolder());
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "kovrelin-browser: no folder for the preferences (" + c.said +
                  "); the settings will not be kept\n");
    EXPECT_TRUE(KVprefs_File().empty());
    EXPECT_FALSE(ReadPreferences());
    EXPECT_EQ(WritePreferences(), dirNFErr);
    EXPECT_EQ(TempFolder::read(users), "the user's own file");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(here.path()),
                            std::filesystem::directory_iterator{}),
              1);
    EXPECT_FALSE(kvfs::exists(missingHome));
    EXPECT_EQ(TempFolder::read(plainFile), "");
  }
  ASSERT_EQ(::chdir(cwd.c_str()), 0);
}

TEST_F(PrefsTest, BoundsAndFolderComeBackAfterARestart)
{
  gPrefs = moved();
  std::filesystem::remove_all(KVprefs_File().parent);  // the folder is made when missing
  ASSERT_EQ(WritePreferences(), 0);
  InitPreferencesnGlobals();
  EXPECT_EQ(gPrefs.windowBounds, (Rect{100, 120, 500, 900}));
  EXPECT_EQ(gPrefs.lastFolder, tmp.root());
  // A folder that is gone by the next start is kept: the browser asks for
  // another one.
  const FileRef gone = tmp.ref("gone");
  std::filesystem::create_directory(gone.path());
  gPrefs.lastFolder = gone;
  ASSERT_EQ(WritePreferences(), 0);
  std::filesystem::remove(gone.path());
  InitPreferencesnGlobals();
  EXPECT_EQ(gPrefs.lastFolder, gone);
}

// A folder or a pipe in the file's place is said with its reason at once,
// never waited on, and left as it is; the defaults are used.
TEST_F(PrefsTest, AFolderOrAPipeInTheFilesPlaceIsSaidAtOnce)
{
  const FileRef file = KVprefs_File();
  struct Case
  {
    const char* name;
    std::function<void()> make;
    std::string reason;
  };
  const Case cases[] = {
      {"folder", [&] { std::filesystem::create_directories(file.path()); },
       "it is a folder, not a file"},
      {"pipe", [&] { ASSERT_EQ(::mkfifo(file.path().c_str(), 0600), 0); },
       "it is a pipe or a device, not a file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(file.parent);
    std::filesystem::create_directories(file.parent);
    c.make();
    bool read = true;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(FinishesWithoutWaitingOn(file, [&] { read = ReadPreferences(); }));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "kovrelin-browser: the preferences in " +
                                                          file.path() + " cannot be read (" +
                                                          c.reason + "); the defaults are used\n");
    EXPECT_FALSE(read);
    EXPECT_TRUE(KVprefs_TakeSetAside().empty());
    EXPECT_TRUE(std::filesystem::exists(file.path()));
  }
}

TEST_F(PrefsTest, AWriteThatCannotBeMadeGivesItsReason)
{
  // The preferences folder's place is taken by a file.
  std::filesystem::remove_all(KVprefs_File().parent);
  writeBytes(KVprefs_File().parent, {1});
  EXPECT_EQ(WritePreferences(), dirNFErr);
  // A folder or a pipe in the file's place.
  std::filesystem::remove_all(KVprefs_File().parent);
  std::filesystem::create_directories(KVprefs_File().path());
  EXPECT_EQ(WritePreferences(), notAFileErr);
  std::filesystem::remove(KVprefs_File().path());
  ASSERT_EQ(::mkfifo(KVprefs_File().path().c_str(), 0600), 0);
  EXPECT_EQ(WritePreferences(), kvfs::kSpecialFileErr);
  // A home folder gone since the start is not made again: a folder on the
  // way is missing.
  gAppInfos.preferencesFolder = tmp.ref("home/.config/kovrelin");
  EXPECT_EQ(WritePreferences(), dirNFErr);
  EXPECT_FALSE(std::filesystem::exists(tmp.ref("home").path()));
}

TEST_F(PrefsTest, AFullDiskKeepsTheOldFileWhole)
{
  gPrefs = moved();
  ASSERT_EQ(WritePreferences(), 0);
  const std::vector<uint8_t> before = fileBytes(KVprefs_File().path());
  gPrefs.windowBounds = Rect{1, 2, 300, 400};
  kvfs::setWriteFaultForTests(kvfs::WriteFault::noSpace);
  const OSErr err = WritePreferences();
  kvfs::setWriteFaultForTests(kvfs::WriteFault::none);
  EXPECT_EQ(err, dskFulErr);
  EXPECT_EQ(fileBytes(KVprefs_File().path()), before);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(KVprefs_File().parent),
                          std::filesystem::directory_iterator{}),
            1);
}

// The names in the preferences folder other than the file itself: none
// once a write has ended, however it ended.
std::vector<std::string> othersInFolder()
{
  std::vector<std::string> others;
  for (const auto& item : std::filesystem::directory_iterator(KVprefs_File().parent))
    if (item.path().filename() != KVprefs_File().name)
      others.push_back(item.path().filename().string());
  return others;
}

// A temporary file's name as another machine's process of this one's
// number gives it to the preferences: the pattern, another place.
std::string foreignTemporary()
{
  const std::string place =
      kvfs::temporaryPlace() == "0123456789ab" ? "ba9876543210" : "0123456789ab";
  std::string name(".");
  name.append(KVprefs_File().name).append(".kv").append(std::to_string(::getpid()));
  return name.append("-0-").append(place);
}

// A disk that answers, however slowly, is waited for: each call answering
// within its bound, the file is written whole, its steps in order (a first
// write finds the folder missing, and makes it), with no other file left.
TEST_F(PrefsTest, ASlowDiskIsWaitedForWhileEachCallAnswers)
{
  using namespace std::chrono_literals;
  std::vector<PrefsWriteStep> steps;
  KVprefs_SetWriteSeamForTests([&](PrefsWriteStep step) {
    steps.push_back(step);
    std::this_thread::sleep_for(150ms);  // each call a network share's time
  });
  gPrefs = moved();
  const PrefsWriteOutcome outcome = KVprefs_WriteWithin(PrefsWriteBounds{1s, 20s});
  KVprefs_SetWriteSeamForTests(nullptr);
  EXPECT_TRUE(outcome.finished);
  EXPECT_EQ(outcome.err, 0);
  EXPECT_EQ(fileBytes(KVprefs_File().path()), KVprefs_Serialise(gPrefs));
  EXPECT_EQ(steps, (std::vector<PrefsWriteStep>{PrefsWriteStep::newFile, PrefsWriteStep::folder,
                                                PrefsWriteStep::newFile, PrefsWriteStep::contents,
                                                PrefsWriteStep::replacement}));
  EXPECT_TRUE(othersInFolder().empty());
}

// The preferences on a disk far away, every request to it 100 ms late:
// each call answers within its bound of 1 s, though a step of many calls
// takes longer, and the write is waited for: the file whole, the folder
// made, no other file beside it.
TEST_F(PrefsTest, AFarDiskIsWaitedForWhileEachCallAnswers)
{
  using namespace std::chrono_literals;
  TempFolder farWork;
  FarDisk far(farWork, 100);
  if (!far.mounted())
    GTEST_SKIP() << far.why();
  setenv("XDG_CONFIG_HOME", (far.path() + "/config").c_str(), 1);
  ASSERT_TRUE(KVprefs_ChooseFolder());
  std::vector<std::chrono::steady_clock::time_point> stepBegan;
  KVprefs_SetWriteSeamForTests(
      [&](PrefsWriteStep) { stepBegan.push_back(std::chrono::steady_clock::now()); });
  gPrefs = moved();
  const PrefsWriteBounds bounds{1s, 120s};
  const PrefsWriteOutcome outcome = KVprefs_WriteWithin(bounds);
  const auto ended = std::chrono::steady_clock::now();
  KVprefs_SetWriteSeamForTests(nullptr);
  EXPECT_TRUE(outcome.finished) << KVprefs_GivenUpText(outcome, bounds);
  EXPECT_EQ(outcome.err, 0);
  EXPECT_EQ(fileBytes(KVprefs_File().path()), KVprefs_Serialise(gPrefs));
  EXPECT_TRUE(othersInFolder().empty());
  // A bound on a step would have given it up.
  ASSERT_EQ(stepBegan.size(), 5u);
  stepBegan.push_back(ended);
  std::chrono::steady_clock::duration longest{};
  for (size_t k = 1; k < stepBegan.size(); ++k)
    longest = std::max(longest, stepBegan[k] - stepBegan[k - 1]);
  EXPECT_GT(longest, bounds.call);
}

// Time the process did not run (a stop, as a laptop's sleep stops it) is
// not the disk's, and a busy machine still tells a call held by the disk
// from one that answered: the waiter finds 10 s gone while a call is under
// way, beyond the call's bound. Stopped: the write is
// waited for and finishes whole. Kept from a processor (the time counts)
// with the writer ready to run (its call answered: it runs on here): the
// same. Kept from a processor with the writer waiting in its call: given
// up as a call the disk did not answer.
TEST_F(PrefsTest, TimeTheProcessDidNotRunIsNotHeldAgainstTheDisk)
{
  using namespace std::chrono_literals;
  struct Case
  {
    const char* what;
    bool stopped;      // else kept from a processor
    bool writerWaits;  // in its call, else ready to run
    bool finished;
  };
  const Case cases[] = {
      {"stopped, the writer waiting in its call", true, true, true},
      {"kept from a processor, the writer ready to run", false, false, true},
      {"kept from a processor, the writer waiting in its call", false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::mutex mutex;
    std::condition_variable changed;
    bool held = false, letGo = false, left = false;
    KVprefs_SetWriteSeamForTests([&](PrefsWriteStep step) {
      if (step != PrefsWriteStep::contents)
        return;
      std::unique_lock<std::mutex> lock(mutex);
      held = true;
      changed.notify_all();
      if (c.writerWaits) {
        changed.wait(lock, [&] { return letGo; });
      } else {
        // Ready to run all along: a call answered, the thread not yet run.
        while (!letGo) {
          lock.unlock();
          lock.lock();
        }
      }
      left = true;
      changed.notify_all();
    });
    gPrefs = moved();
    PrefsWriteOutcome outcome;
    // The call's bound well above the second the test holds the call for
    // in real time (a loaded machine's looks come late), well below the
    // 10 s the clocks jump.
    std::thread quit([&] { outcome = KVprefs_WriteWithin(PrefsWriteBounds{4s, 60s}); });
    {
      std::unique_lock<std::mutex> lock(mutex);
      ASSERT_TRUE(changed.wait_for(lock, 20s, [&] { return held; }));
    }
    kvsys::shiftClocksForTests(int64_t(10'000'000'000), c.stopped ? 0 : int64_t(10'000'000'000));
    // The waiter looks at the call on the clock after the jump (it looks
    // every quarter of a second).
    std::this_thread::sleep_for(1s);
    {
      const std::lock_guard<std::mutex> lock(mutex);
      letGo = true;
      changed.notify_all();
    }
    quit.join();
    {
      std::unique_lock<std::mutex> lock(mutex);
      ASSERT_TRUE(changed.wait_for(lock, 20s, [&] { return left; }));
    }
    KVprefs_SetWriteSeamForTests(nullptr);
    kvsys::shiftClocksForTests(0, 0);
    EXPECT_EQ(outcome.finished, c.finished) << KVprefs_GivenUpText(outcome, {4s, 60s});
    if (c.finished) {
      EXPECT_EQ(outcome.err, 0);
      EXPECT_EQ(fileBytes(KVprefs_File().path()), KVprefs_Serialise(gPrefs));
    } else {
      EXPECT_TRUE(outcome.stalled);
      EXPECT_EQ(outcome.heldAt, PrefsWriteStep::contents);
    }
    // The writer given up goes no further: nothing of its is left.
    const auto settled = std::chrono::steady_clock::now() + 20s;
    while (!othersInFolder().empty() && std::chrono::steady_clock::now() < settled)
      std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(othersInFolder().empty());
  }
}

// A call that does not answer is given up at its bound, whichever step it
// is in, with words true to it; this process's temporary file goes, at
// once or once the held call returns, another machine's of the same
// name stays, and the file is the old one whole (or, for a rename given
// up under way, either whole). A disk that answers each call too slowly
// for the whole's bound is given up too, and said so.
TEST_F(PrefsTest, AWriteGivenUpSaysWhyAndLeavesNoTemporaryFile)
{
  using namespace std::chrono_literals;
  struct Case
  {
    PrefsWriteStep heldAt;
    bool stalled;  // else every step answers after 1 s
    const char* said;
  };
  const Case cases[] = {
      {PrefsWriteStep::newFile, true,
       "could not be saved to %: the disk did not answer within 0.3 s as the new file was "
       "made; the preferences saved before are kept"},
      {PrefsWriteStep::contents, true,
       "could not be saved to %: the disk did not answer within 0.3 s as the new file was "
       "written; the preferences saved before are kept"},
      {PrefsWriteStep::replacement, true,
       "may not have been saved to %: the disk did not answer within 0.3 s as the new file took "
       "the old one's place; the file holds the preferences saved before, or these"},
      {PrefsWriteStep::contents, false,
       "could not be saved to %: the disk answered, too slowly for the write to finish within "
       "1.5 s, as the new file was written; the preferences saved before are kept"},
  };
  // Temporary files under a name, as where the file system makes no
  // unnamed ones: the case where one could be left.
  kvfs::setReplaceSeamForTests({.namedTemporaries = true});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said);
    gPrefs = moved();
    ASSERT_EQ(WritePreferences(), 0);
    // Another machine's write of the same name in a folder both share, by
    // a process of this one's number: never this process's to remove.
    const std::string foreign = foreignTemporary();
    writeBytes(KVprefs_File().parentRef().child(foreign).path(), {7});
    const std::vector<uint8_t> before = fileBytes(KVprefs_File().path());
    gPrefs.windowBounds = Rect{1, 2, 300, 400};
    const std::vector<uint8_t> after = KVprefs_Serialise(gPrefs);

    std::mutex mutex;
    std::condition_variable changed;
    bool letGo = false, heldStepDone = false;
    KVprefs_SetWriteSeamForTests([&](PrefsWriteStep step) {
      std::unique_lock<std::mutex> lock(mutex);
      if (!c.stalled)
        changed.wait_for(lock, 1s, [&] { return letGo; });
      else if (step == c.heldAt)
        changed.wait(lock, [&] { return letGo; });
      heldStepDone = heldStepDone || step == c.heldAt;
      changed.notify_all();
    });
    const PrefsWriteBounds bounds =
        c.stalled ? PrefsWriteBounds{300ms, 20s} : PrefsWriteBounds{1500ms, 1500ms};
    const int threadsBefore = kvsys::runningThreadsForTests();
    const auto asked = std::chrono::steady_clock::now();
    const PrefsWriteOutcome outcome = KVprefs_WriteWithin(bounds);
    const auto waited = std::chrono::steady_clock::now() - asked;
    EXPECT_FALSE(outcome.finished);
    EXPECT_EQ(outcome.stalled, c.stalled);
    EXPECT_EQ(outcome.heldAt, c.heldAt);
    EXPECT_GE(waited, c.stalled ? bounds.call : bounds.whole);
    EXPECT_LT(waited, 5s);
    std::string said = c.said;
    said.replace(said.find('%'), 1, KVprefs_File().path());
    const std::string text = KVprefs_GivenUpText(outcome, bounds);
    EXPECT_NE(text.find(said), std::string::npos) << text;
    // Nothing of this process's is left beside the file as the wait ends,
    // the writer still held in its call: a process that ends now leaves
    // nothing either.
    EXPECT_EQ(othersInFolder(), std::vector<std::string>{foreign});

    // The held call returns: the writer goes no further than removing
    // what it made, and ends.
    {
      std::unique_lock<std::mutex> lock(mutex);
      letGo = true;
      changed.notify_all();
      EXPECT_TRUE(changed.wait_for(lock, 20s, [&] { return heldStepDone; }));
    }
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (kvsys::runningThreadsForTests() > threadsBefore &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(10ms);
    EXPECT_EQ(othersInFolder(), std::vector<std::string>{foreign});
    const std::vector<uint8_t> now = fileBytes(KVprefs_File().path());
    if (c.heldAt == PrefsWriteStep::replacement)
      EXPECT_TRUE(now == before || now == after);
    else
      EXPECT_EQ(now, before);
    KVprefs_SetWriteSeamForTests(nullptr);
    std::filesystem::remove(KVprefs_File().parentRef().child(foreign).path());
  }
  kvfs::setReplaceSeamForTests({});
}

// A first run (no preferences saved before) never says that earlier ones
// are kept: a write given up before or during the rename says what the
// file then holds, none before.
TEST_F(PrefsTest, AFirstRunNeverSaysPreferencesSavedBeforeAreKept)
{
  using namespace std::chrono_literals;
  struct Case
  {
    PrefsWriteStep heldAt;
    const char* said;
  };
  const Case cases[] = {
      {PrefsWriteStep::newFile,
       "the preferences could not be saved to %: the disk did not answer within 0.3 s as the new "
       "file was made"},
      {PrefsWriteStep::folder,
       "the preferences could not be saved to %: the disk did not answer within 0.3 s as their "
       "folder was made"},
      {PrefsWriteStep::replacement,
       "the preferences may not have been saved to %: the disk did not answer within 0.3 s as the "
       "new file took the old one's place; the file holds these, whole, if the disk finishes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.heldAt));
    std::filesystem::remove_all(KVprefs_File().parent);
    ASSERT_TRUE(KVprefs_ChooseFolder());
    ASSERT_FALSE(ReadPreferences());
    std::mutex mutex;
    std::condition_variable changed;
    bool letGo = false, done = false;
    KVprefs_SetWriteSeamForTests([&](PrefsWriteStep step) {
      if (step != c.heldAt)
        return;
      std::unique_lock<std::mutex> lock(mutex);
      changed.wait(lock, [&] { return letGo; });
      done = true;
      changed.notify_all();
    });
    const PrefsWriteBounds bounds{300ms, 20s};
    const PrefsWriteOutcome outcome = KVprefs_WriteWithin(bounds);
    EXPECT_FALSE(outcome.finished);
    EXPECT_FALSE(outcome.savedBefore);
    std::string said = c.said;
    said.replace(said.find('%'), 1, KVprefs_File().path());
    EXPECT_EQ(KVprefs_GivenUpText(outcome, bounds), said);
    std::unique_lock<std::mutex> lock(mutex);
    letGo = true;
    changed.notify_all();
    EXPECT_TRUE(changed.wait_for(lock, 20s, [&] { return done; }));
    lock.unlock();
    KVprefs_SetWriteSeamForTests(nullptr);
  }
}

// A far disk that answers until the preferences' rename and then holds
// every call (a server gone just after it): the calls after the rename
// are bounded as every other, the write given up within the call's bound
// and said as a disk that did not answer; once the disk answers again,
// the file is the new one whole.
TEST_F(PrefsTest, ADiskThatStopsAnsweringAfterTheRenameIsGivenUpAtTheCallsBound)
{
  using namespace std::chrono_literals;
  TempFolder farWork;
  FarDisk far(farWork, 0);
  if (!far.mounted())
    GTEST_SKIP() << far.why();
  setenv("XDG_CONFIG_HOME", (far.path() + "/config").c_str(), 1);
  ASSERT_TRUE(KVprefs_ChooseFolder());
  gPrefs = moved();
  ASSERT_EQ(WritePreferences(), 0);
  gPrefs.windowBounds = Rect{1, 2, 300, 400};
  ASSERT_TRUE(far.control("hang_after_rename=" + KVprefs_File().name));
  const PrefsWriteBounds bounds{1s, 60s};
  const auto asked = std::chrono::steady_clock::now();
  const PrefsWriteOutcome outcome = KVprefs_WriteWithin(bounds);
  const auto waited = std::chrono::steady_clock::now() - asked;
  EXPECT_TRUE(far.control("mode=serve"));
  EXPECT_FALSE(outcome.finished);
  EXPECT_TRUE(outcome.stalled);
  EXPECT_EQ(outcome.heldAt, PrefsWriteStep::replacement);
  // The call's bound, then the removal's look at what is left: one more.
  EXPECT_LT(waited, 4s);
  EXPECT_EQ(KVprefs_GivenUpText(outcome, bounds),
            "the preferences may not have been saved to " + KVprefs_File().path() +
                ": the disk did not answer within 1 s as the new file took the old one's place; "
                "the file holds the preferences saved before, or these if the disk finishes, each "
                "whole");
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (fileBytes(KVprefs_File().path()) != KVprefs_Serialise(gPrefs) &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(20ms);
  EXPECT_EQ(fileBytes(KVprefs_File().path()), KVprefs_Serialise(gPrefs));
  EXPECT_TRUE(othersInFolder().empty());
}

// The quit's last resort ends the process during the write (here its
// grace is shorter than the write's bounds, the disk holding a call): the
// write is said on standard error as the call that did not answer, this
// process's temporary file is removed, and the next start reads the
// words, says them and removes their note.
TEST_F(PrefsTest, AWriteTheLastResortEndsIsSaidNowAndAtTheNextStart)
{
#if defined(KV_THREAD_SANITIZER)
  GTEST_SKIP() << "the child starts threads after the fork, which ThreadSanitizer refuses";
#endif
  using namespace std::chrono_literals;
  gPrefs = moved();
  ASSERT_EQ(WritePreferences(), 0);
  const std::vector<uint8_t> before = fileBytes(KVprefs_File().path());
  const std::string said = tmp.ref("said.txt").path();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int out = ::open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ::dup2(out, 2);
    kvquit::start();
    kvfs::setReplaceSeamForTests({.namedTemporaries = true});
    KVprefs_SetWriteSeamForTests([](PrefsWriteStep step) {
      if (step == PrefsWriteStep::contents)
        ::pause();
    });
    gPrefs.windowBounds = Rect{1, 2, 300, 400};
    kvquit::endWithin(700ms, 0);
    KVprefs_WriteWithin(PrefsWriteBounds{60s, 60s});
    _exit(3);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  std::ifstream saidFile(said);
  const std::string text((std::istreambuf_iterator<char>(saidFile)), {});
  const std::string expected = "kovrelin-browser: the preferences could not be saved to " +
                               KVprefs_File().path() +
                               ": the program had to end after the disk had not answered for ";
  EXPECT_EQ(text.rfind(expected, 0), 0u) << text;
  EXPECT_NE(text.find(" s as the new file was written; the preferences saved before are kept\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(othersInFolder(), std::vector<std::string>{"kovrelin-browser.unsaved"});
  EXPECT_EQ(fileBytes(KVprefs_File().path()), before);
  KVprefs_Defaults(&gPrefs);
  EXPECT_TRUE(ReadPreferences());
  const std::string words = KVprefs_TakeLastQuitWords();
  EXPECT_EQ(words.rfind("the program had to end after the disk had not answered for ", 0), 0u)
      << words;
  EXPECT_NE(words.find(" s as the new file was written"), std::string::npos) << words;
  EXPECT_TRUE(KVprefs_TakeLastQuitWords().empty());
  EXPECT_TRUE(othersInFolder().empty());
}

// A temporary file a writer left when its process was killed (the
// program's pattern and this machine's place, its process gone) is
// removed by the next process's write.
TEST_F(PrefsTest, ATemporaryFileOfAKilledWriterGoesAtTheNextWrite)
{
  const pid_t gone = fork();
  ASSERT_GE(gone, 0);
  if (gone == 0)
    _exit(0);
  ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
  gPrefs = moved();
  // Built by appending: gcc 12 at -O3 warns falsely (-Wrestrict) of a
  // chain of + that starts from a literal.
  std::string leftover(".");
  leftover.append(KVprefs_File().name).append(".kv").append(std::to_string(gone)).append("-0-");
  leftover.append(kvfs::temporaryPlace());
  writeBytes(KVprefs_File().parentRef().child(leftover).path(), {1, 2, 3});
  ASSERT_EQ(othersInFolder(), std::vector<std::string>{leftover});
  ASSERT_EQ(KVprefs_WriteWithin(kPrefsWriteBounds).err, 0);
  EXPECT_TRUE(othersInFolder().empty());
  EXPECT_EQ(fileBytes(KVprefs_File().path()), KVprefs_Serialise(gPrefs));
}

}  // namespace

}  // namespace prefs_test
