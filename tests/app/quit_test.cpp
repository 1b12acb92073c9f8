#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <mutex>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "app/prefs.h"
#include "app/startup.h"
#include "foundation/appshell.h"
#include "platform/quitwatch.h"
#include "platform/sanitizers.h"
#include "platform/ui.h"
#include "platform/ui_pvt.h"
#include "tests/platform/tempfolder.h"

namespace quit_test {

namespace {

using namespace std::chrono_literals;

std::vector<uint8_t> fileBytes(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A window shown on the scripted backend and preferences in a folder of
// the test's own. The grace the quit sets for the process's end is
// withdrawn after each test, however it ends.
struct QuitTest : testing::Test
{
  void SetUp() override
  {
    kvui::startScripted();
    window = kvui::newWindow(kvui::WindowKind::document, kvui::Rect{40, 40, 240, 340}, "Browser");
    kvui::showWindow(window);
    setenv("XDG_CONFIG_HOME", config.root().path().c_str(), 1);
    ASSERT_TRUE(KVprefs_ChooseFolder());
    KVprefs_Defaults(&gPrefs);
    gPrefs.windowBounds = Rect{100, 120, 500, 900};
    gPrefs.lastFolder = config.root();
  }
  void TearDown() override
  {
    kvquit::cancelEnd();
    KVprefs_SetWriteSeamForTests(nullptr);
    kvui::stop();
    unsetenv("XDG_CONFIG_HOME");
    gAppInfos.preferencesFolder = FileRef{};
  }

  // Whether the window is on screen, as the writing thread sees it (the
  // layer's own questions answer on the main thread only, which waits
  // meanwhile).
  bool shownToWriter() const { return window->visible; }

  TempFolder config;
  kvui::WindowRef window = nullptr;
};

// At a quit the window goes first: every step of the preferences' write
// (a first one: the folder made too), each a slow disk's time, runs with
// it gone, and the write is whole.
TEST_F(QuitTest, TheWindowGoesBeforeThePreferencesAreWritten)
{
  std::vector<bool> shownAtStep;
  KVprefs_SetWriteSeamForTests([&](PrefsWriteStep) {
    shownAtStep.push_back(shownToWriter());
    std::this_thread::sleep_for(150ms);
  });
  EXPECT_EQ(KVapp_WithdrawThenSave(0, PrefsWriteBounds{1s, 20s}), "");
  EXPECT_EQ(shownAtStep, std::vector<bool>(5, false));
  EXPECT_EQ(fileBytes(KVprefs_File().path()), KVprefs_Serialise(gPrefs));
}

// A disk that stops answering during the write: the window is gone, the
// write given up at its bound, and what is said is true to it (a first
// run: no preferences saved before are said to be kept).
TEST_F(QuitTest, AWriteHeldByTheDiskIsGivenUpWithTheWindowGone)
{
  std::mutex mutex;
  std::condition_variable changed;
  bool held = false, shownWhenHeld = true, letGo = false, answered = false;
  KVprefs_SetWriteSeamForTests([&](PrefsWriteStep step) {
    if (step != PrefsWriteStep::contents)
      return;
    std::unique_lock<std::mutex> lock(mutex);
    held = true;
    shownWhenHeld = shownToWriter();
    changed.wait(lock, [&] { return letGo; });
    answered = true;
    changed.notify_all();
  });
  const auto asked = std::chrono::steady_clock::now();
  const std::string said = KVapp_WithdrawThenSave(0, PrefsWriteBounds{300ms, 20s});
  EXPECT_LT(std::chrono::steady_clock::now() - asked, 5s);
  EXPECT_EQ(said, "the preferences could not be saved to " + KVprefs_File().path() +
                      ": the disk did not answer within 0.3 s as the new file was written");
  EXPECT_FALSE(std::filesystem::exists(KVprefs_File().path()));
  std::unique_lock<std::mutex> lock(mutex);
  EXPECT_TRUE(held);
  EXPECT_FALSE(shownWhenHeld);
  // The writer is out of the seam, whose state lives on this stack.
  letGo = true;
  changed.notify_all();
  EXPECT_TRUE(changed.wait_for(lock, 20s, [&] { return answered; }));
}

// A stop of the process during the quit's write (SIGSTOP, as a laptop
// closed stops it) is held against nothing: the write, each call answering
// within its bound, takes longer than the quit's last resort in the time
// of the clock on the wall, and finishes whole all the same.
TEST_F(QuitTest, AStopDuringTheWriteIsHeldAgainstNothing)
{
#if defined(KV_THREAD_SANITIZER)
  GTEST_SKIP() << "the child starts threads after the fork, which ThreadSanitizer refuses";
#endif
  int writing[2];
  ASSERT_EQ(pipe(writing), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    kvquit::start();
    KVprefs_SetWriteSeamForTests([&](PrefsWriteStep) {
      [[maybe_unused]] const ssize_t told = ::write(writing[1], "w", 1);
      std::this_thread::sleep_for(300ms);
    });
    // Five steps (a first write), 1.5 s; its last resort 2 s + 2.2 s after
    // it begins, in the time it runs.
    KVapp_WithdrawThenSave(0, PrefsWriteBounds{1s, 2s});
    const bool whole = fileBytes(KVprefs_File().path()) == KVprefs_Serialise(gPrefs);
    _exit(whole ? 5 : 6);
  }
  // Only the child writes: a child that ends before its first step gives
  // the read an end, not a wait for good.
  ::close(writing[1]);
  char step = 0;
  ASSERT_EQ(::read(writing[0], &step, 1), 1);
  ASSERT_EQ(::kill(child, SIGSTOP), 0);
  std::this_thread::sleep_for(5s);
  ASSERT_EQ(::kill(child, SIGCONT), 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 5) << "status " << status;
  EXPECT_EQ(fileBytes(KVprefs_File().path()), KVprefs_Serialise(gPrefs));
  ::close(writing[0]);
}

}  // namespace

}  // namespace quit_test
