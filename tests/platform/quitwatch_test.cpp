#include "platform/quitwatch.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <pthread.h>
#include <string>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/threadstart.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A child that ends on its own: the display's connection an earlier test
// of this process opened is this process's, which the child's end must not
// shut (the program forks only to run another program).
pid_t forkLeavingTheDisplay()
{
  const pid_t child = fork();
  if (child == 0)
    kvquit::setDisplayFd(-1);
  return child;
}

// What a child held by a call that never returns does: reads a pipe no
// one writes, for good; exits with 3 where it could make no pipe, with 2
// should the read ever return.
[[noreturn]] void holdInAReadForGood()
{
  int never[2];
  if (pipe(never) != 0)
    _exit(3);
  char byte;
  [[maybe_unused]] const ssize_t n = ::read(never[0], &byte, 1);
  _exit(2);
}

// The code the child exited with, once it has ended; -1 when a signal
// ended it, -2 when it was no child to wait for.
int exitCodeOf(pid_t child)
{
  int status = 0;
  if (waitpid(child, &status, 0) != child)
    return -2;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Pipe
{
  int read = -1;
  int write = -1;
  Pipe()
  {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) == 0) {
      read = ends[0];
      write = ends[1];
    }
  }
  ~Pipe()
  {
    ::close(read);
    ::close(write);
  }
};

class QuitWatchTest : public testing::Test
{
protected:
  void SetUp() override
  {
    kvquit::start();
    kvquit::resetForTesting();
  }
  void TearDown() override { kvquit::resetForTesting(); }
};

TEST_F(QuitWatchTest, WaitEndsWithDataTheDeadlineOrAQuit)
{
  Pipe idle;
  EXPECT_EQ(kvquit::waitReadable(idle.read, Clock::now() + 50ms), kvquit::Wait::timedOut);

  Pipe fed;
  ASSERT_EQ(::write(fed.write, "x", 1), 1);
  EXPECT_EQ(kvquit::waitReadable(fed.read, Clock::now() + 5s), kvquit::Wait::ready);

  Pipe closed;
  ::close(closed.write);
  closed.write = -1;
  EXPECT_EQ(kvquit::waitReadable(closed.read, Clock::now() + 5s), kvquit::Wait::ready)
      << "a writer gone is for the read to report";

  kvquit::noteDisplayLost();
  const auto before = Clock::now();
  EXPECT_EQ(kvquit::waitReadable(idle.read, Clock::now() + 5s), kvquit::Wait::quit);
  EXPECT_LT(Clock::now() - before, 1s);
  EXPECT_TRUE(kvquit::requested());
}

TEST_F(QuitWatchTest, AQuitFromAnotherThreadEndsAWaitAtOnce)
{
  Pipe idle;
  const auto before = Clock::now();
  std::thread quitter([] {
    std::this_thread::sleep_for(100ms);
    kvquit::noteDisplayLost();
  });
  EXPECT_EQ(kvquit::waitReadable(idle.read, Clock::now() + 10s), kvquit::Wait::quit);
  quitter.join();
  EXPECT_LT(Clock::now() - before, 2s);
}

// A process held in a read that never returns still ends, with status 0,
// within the grace after SIGTERM: by the watchdog's thread, or by its timer
// where no thread could be started.
TEST(QuitWatchdog, EndsAProcessHeldInABlockingRead)
{
  for (bool withThread : {true, false}) {
    SCOPED_TRACE(withThread ? "watchdog thread" : "no thread to spare");
    Pipe started;
    const pid_t child = forkLeavingTheDisplay();
    ASSERT_GE(child, 0);
    if (child == 0) {
      kvsys::refuseThreadStartsForTests(withThread ? 0 : 1);
      kvquit::start();
      struct sigaction noting = {};
      noting.sa_handler = [](int) { kvquit::noteEndSignal(); };
      noting.sa_flags = SA_RESTART;  // the read goes on after the handler
      sigaction(SIGTERM, &noting, nullptr);
      [[maybe_unused]] const ssize_t told = ::write(started.write, "s", 1);
      holdInAReadForGood();
    }
    ::close(started.write);  // a child that died before it started reads as the end
    started.write = -1;
    char byte;
    ASSERT_EQ(::read(started.read, &byte, 1), 1);
    const auto signalled = Clock::now();
    ASSERT_EQ(kill(child, SIGTERM), 0);
    EXPECT_EQ(exitCodeOf(child), 0);
    const auto took = Clock::now() - signalled;
    EXPECT_GE(took, kvquit::kQuitGrace - 100ms);
    EXPECT_LT(took, 5s);
  }
}

// The grace a quit under way sets ends a process held in a read with the
// status it names, by the watchdog's thread or its timer; a grace withdrawn
// no longer ends it, and one set again counts from then.
TEST(QuitWatchdog, AQuitsGraceEndsTheProcessWithItsStatus)
{
  struct Case
  {
    bool withThread;
    bool withdrawnFirst;
  };
  for (const Case c :
       {Case{true, false}, Case{false, false}, Case{true, true}, Case{false, true}}) {
    SCOPED_TRACE(std::string(c.withThread ? "watchdog thread" : "no thread to spare") +
                 (c.withdrawnFirst ? ", a grace withdrawn first" : ""));
    const pid_t child = forkLeavingTheDisplay();
    ASSERT_GE(child, 0);
    if (child == 0) {
      kvsys::refuseThreadStartsForTests(c.withThread ? 0 : 1);
      kvquit::start();
      if (c.withdrawnFirst) {
        kvquit::endWithin(100ms, 7);
        kvquit::cancelEnd();
        std::this_thread::sleep_for(300ms);  // past the withdrawn grace
      }
      kvquit::endWithin(200ms, 9);
      holdInAReadForGood();
    }
    const auto started = Clock::now();
    EXPECT_EQ(exitCodeOf(child), 9);
    EXPECT_GE(Clock::now() - started, c.withdrawnFirst ? 450ms : 150ms);
    EXPECT_LT(Clock::now() - started, 3s);
  }
}

// With the end signals heard on a thread of their own, a signal sent to
// the process while the main thread is held in a call (a read, which the
// handler that passes the signal on interrupts and which goes on after
// it) reaches it: the hearing thread is told, and the watchdog ends the
// process with status 0. A process the held one forks gets the signals
// unblocked.
TEST(QuitWatchdog, EndSignalsAreHeardWhateverTheMainThreadIsHeldIn)
{
  for (int endSignal : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(endSignal == SIGTERM ? "SIGTERM" : "SIGHUP");
    Pipe heard;
    const pid_t child = forkLeavingTheDisplay();
    ASSERT_GE(child, 0);
    if (child == 0) {
      static int tellFd = -1;
      tellFd = heard.write;
      const bool hearing = kvquit::hearEndSignals([](int signal) {
        const char told = char(signal);
        [[maybe_unused]] const ssize_t n = ::write(tellFd, &told, 1);
        kvquit::noteEndSignal();
      });
      if (!hearing)
        _exit(4);
      const pid_t grandchild = fork();
      if (grandchild == 0) {
        sigset_t blocked;
        pthread_sigmask(SIG_BLOCK, nullptr, &blocked);
        _exit(sigismember(&blocked, SIGTERM) ? 5 : 0);
      }
      int grandchildStatus = 0;
      if (waitpid(grandchild, &grandchildStatus, 0) != grandchild || grandchildStatus != 0)
        _exit(6);
      const char ready = 'r';
      [[maybe_unused]] const ssize_t told = ::write(heard.write, &ready, 1);
      holdInAReadForGood();
    }
    ::close(heard.write);  // a child that died early reads as the end
    heard.write = -1;
    char byte = 0;
    ASSERT_EQ(::read(heard.read, &byte, 1), 1);
    ASSERT_EQ(byte, 'r');
    const auto signalled = Clock::now();
    ASSERT_EQ(kill(child, endSignal), 0);
    ASSERT_EQ(::read(heard.read, &byte, 1), 1);
    EXPECT_EQ(byte, char(endSignal));
    EXPECT_EQ(exitCodeOf(child), 0);
    EXPECT_LT(Clock::now() - signalled, kvquit::kQuitGrace + 1s);
  }
}

// The thread that hears the end signals, by its name; 0 when none does
// (yet).
pid_t hearingThread()
{
  std::error_code ignored;
  for (std::filesystem::directory_iterator task("/proc/self/task", ignored), end; task != end;
       task.increment(ignored)) {
    std::ifstream comm(task->path() / "comm");
    std::string name;
    if (std::getline(comm, name) && name == kvquit::kHearingThreadName)
      return pid_t(std::stoi(task->path().filename().string()));
  }
  return 0;
}

// How often a thread of this process has run again since it started.
uint64_t switchesOf(pid_t thread)
{
  std::ifstream status("/proc/self/task/" + std::to_string(thread) + "/status");
  uint64_t n = 0;
  for (std::string line; std::getline(status, line);)
    if (line.find("ctxt_switches:") != std::string::npos)
      n += std::stoull(line.substr(line.find(':') + 1));
  return n;
}

// The hearing thread waits on the signals alone: with none coming it does
// not run at all, however long it waits.
TEST(QuitWatchdog, TheHearingThreadSleepsWhileNoSignalComes)
{
  const pid_t child = forkLeavingTheDisplay();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (!kvquit::hearEndSignals([](int) { _exit(9); }))
      _exit(4);
    pid_t hearer = 0;
    for (const auto bound = Clock::now() + 10s; hearer == 0; hearer = hearingThread())
      if (Clock::now() > bound)
        _exit(5);
    const uint64_t before = switchesOf(hearer);
    std::this_thread::sleep_for(2s);  // four looks of a thread that polled every 0.5 s
    const uint64_t woke = switchesOf(hearer) - before;
    _exit(woke == 0 ? 0 : int(10 + std::min<uint64_t>(woke, 100)));
  }
  EXPECT_EQ(exitCodeOf(child), 0) << "10 + the hearing thread's wakeups, or a failure below 10";
}

// An end signal sent to one thread alone (tgkill) is heard at once,
// whichever thread it is given to, held in a call meanwhile: the main
// thread, a worker of the program's, a thread a library starts (with its
// creator's mask), one started before the signals were blocked. One given
// to a thread that blocks them itself (as GLib's worker blocks every
// signal) stays pending there, which the kernel tells no other thread of:
// it is heard as soon as the hearing thread hears a signal again (here
// one sent to the process).
TEST(QuitWatchdog, AnEndSignalSentToAnyThreadAloneIsHeard)
{
  enum class Target
  {
    mainThread,
    worker,
    libraryThread,
    startedBeforeTheyWereBlocked,
    threadBlockingThem,
  };
  for (const Target target : {Target::mainThread, Target::worker, Target::libraryThread,
                              Target::startedBeforeTheyWereBlocked, Target::threadBlockingThem}) {
    SCOPED_TRACE(int(target));
    Pipe told;
    const pid_t child = forkLeavingTheDisplay();
    ASSERT_GE(child, 0);
    if (child == 0) {
      static int tellFd = -1;
      tellFd = told.write;
      int never[2];
      if (pipe(never) != 0)
        _exit(3);
      // The thread says where it is only once the signals are heard: a
      // signal given to it before would end the child.
      std::atomic<bool> hearing{false};
      const auto heldInARead = [&] {
        while (!hearing.load())
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const pid_t tid = pid_t(::syscall(SYS_gettid));
        [[maybe_unused]] const ssize_t n = ::write(told.write, &tid, sizeof tid);
        char byte;
        [[maybe_unused]] const ssize_t got = ::read(never[0], &byte, 1);
      };
      std::thread held;
      if (target == Target::startedBeforeTheyWereBlocked)
        held = std::thread(heldInARead);
      kvquit::blockEndSignals();
      if (!kvquit::hearEndSignals([](int signal) {
            const char heard = char(signal);
            [[maybe_unused]] const ssize_t n = ::write(tellFd, &heard, 1);
          }))
        _exit(4);
      hearing = true;
      if (target == Target::worker && !kvsys::startThread(held, heldInARead))
        _exit(5);
      if (target == Target::libraryThread)
        held = std::thread(heldInARead);
      if (target == Target::threadBlockingThem)
        held = std::thread([&] {
          sigset_t every;
          sigfillset(&every);
          pthread_sigmask(SIG_BLOCK, &every, nullptr);
          heldInARead();
        });
      if (target == Target::mainThread)
        heldInARead();
      held.join();
      _exit(2);
    }
    ::close(told.write);  // a child that died early reads as the end
    told.write = -1;
    pid_t tid = 0;
    ASSERT_EQ(::read(told.read, &tid, sizeof tid), ssize_t(sizeof tid));
    ASSERT_EQ(::syscall(SYS_tgkill, child, tid, SIGTERM), 0);
    std::string expected(1, char(SIGTERM));
    if (target == Target::threadBlockingThem) {
      ASSERT_EQ(kill(child, SIGINT), 0);
      expected = std::string(1, char(SIGINT)) + char(SIGTERM);
    }
    std::string heard;
    char byte = 0;
    while (heard.size() < expected.size() &&
           kvquit::waitReadable(told.read, Clock::now() + 10s) == kvquit::Wait::ready &&
           ::read(told.read, &byte, 1) == 1)
      heard += byte;
    ::kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_EQ(heard, expected);
  }
}

// While the main thread keeps the end signals out (EndSignalsElsewhere,
// around a call a disk may hold for good), one sent to the process is
// heard all the same, by way of another thread; once the main thread lets
// them in again, one sent to it alone is heard at once.
TEST(QuitWatchdog, AnEndSignalGoesElsewhereWhileTheMainThreadKeepsThemOut)
{
  Pipe told;
  Pipe letIn;
  const pid_t child = forkLeavingTheDisplay();
  ASSERT_GE(child, 0);
  if (child == 0) {
    static int tellFd = -1;
    tellFd = told.write;
    if (!kvquit::hearEndSignals([](int signal) {
          const char heard = char(signal);
          [[maybe_unused]] const ssize_t n = ::write(tellFd, &heard, 1);
        }))
      _exit(4);
    const pid_t tid = pid_t(::syscall(SYS_gettid));
    char byte;
    {
      const kvquit::EndSignalsElsewhere elsewhere;
      sigset_t mask;
      pthread_sigmask(SIG_BLOCK, nullptr, &mask);
      if (!sigismember(&mask, SIGTERM))
        _exit(6);
      [[maybe_unused]] const ssize_t n = ::write(told.write, &tid, sizeof tid);
      [[maybe_unused]] const ssize_t got = ::read(letIn.read, &byte, 1);
    }
    [[maybe_unused]] const ssize_t n = ::write(told.write, &tid, sizeof tid);
    [[maybe_unused]] const ssize_t got = ::read(letIn.read, &byte, 1);
    _exit(2);
  }
  std::string heard;
  char byte = 0;
  auto hear = [&] {
    if (kvquit::waitReadable(told.read, Clock::now() + 10s) == kvquit::Wait::ready &&
        ::read(told.read, &byte, 1) == 1)
      heard += byte;
  };
  pid_t tid = 0;
  ASSERT_EQ(::read(told.read, &tid, sizeof tid), ssize_t(sizeof tid));
  ASSERT_EQ(kill(child, SIGTERM), 0);
  hear();
  EXPECT_EQ(heard, std::string(1, char(SIGTERM)));
  ASSERT_EQ(::write(letIn.write, "g", 1), 1);
  ASSERT_EQ(::read(told.read, &tid, sizeof tid), ssize_t(sizeof tid));
  ASSERT_EQ(::syscall(SYS_tgkill, child, tid, SIGHUP), 0);
  hear();
  ::kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  EXPECT_EQ(heard, std::string(1, char(SIGTERM)) + char(SIGHUP));
}

// The last resort leaves out the time the process did not run: a process
// held in a read, stopped (SIGSTOP, as a laptop closed stops it) for 2 s
// just after its grace was set, ends no sooner than its grace of running
// after the stop, by a quit's grace and by an end signal's.
TEST(QuitWatchdog, TheLastResortLeavesOutTimeTheProcessWasStopped)
{
  for (bool byQuit : {true, false}) {
    SCOPED_TRACE(byQuit ? "a quit's grace" : "an end signal's grace");
    Pipe graceSet;
    const pid_t child = forkLeavingTheDisplay();
    ASSERT_GE(child, 0);
    if (child == 0) {
      kvquit::start();
      if (byQuit)
        kvquit::endWithin(1s, 9);
      else
        kvquit::noteEndSignal();
      [[maybe_unused]] const ssize_t told = ::write(graceSet.write, "s", 1);
      holdInAReadForGood();
    }
    char byte = 0;
    ASSERT_EQ(::read(graceSet.read, &byte, 1), 1);
    ASSERT_EQ(kill(child, SIGSTOP), 0);
    const auto stopped = Clock::now();
    std::this_thread::sleep_for(2s);
    ASSERT_EQ(kill(child, SIGCONT), 0);
    const auto continued = Clock::now();
    EXPECT_EQ(exitCodeOf(child), byQuit ? 9 : 0);
    const auto grace = byQuit ? std::chrono::milliseconds(1000) : kvquit::kQuitGrace;
    EXPECT_GE(Clock::now() - continued, grace - 300ms);
    EXPECT_GE(Clock::now() - stopped, 2s + grace - 300ms);
  }
}

// The last resort says its last words (setLastWords) before it ends the
// process, on the watchdog's thread.
TEST(QuitWatchdog, TheLastResortSaysItsLastWordsFirst)
{
  Pipe words;
  const pid_t child = forkLeavingTheDisplay();
  ASSERT_GE(child, 0);
  if (child == 0) {
    static int wordsFd = -1;
    wordsFd = words.write;
    kvquit::start();
    kvquit::setLastWords([] { [[maybe_unused]] const ssize_t n = ::write(wordsFd, "bye", 3); });
    kvquit::endWithin(200ms, 8);
    holdInAReadForGood();
  }
  ::close(words.write);
  words.write = -1;
  EXPECT_EQ(exitCodeOf(child), 8);
  char said[8] = {};
  EXPECT_EQ(::read(words.read, said, sizeof said), 3);
  EXPECT_STREQ(said, "bye");
}

// A quit under way keeps its own grace over an end signal's, the one that
// came before it and any that come after: its windows are gone, and what
// it still does (the preferences written on a slow disk) is left to end.
TEST(QuitWatchdog, AQuitUnderWayKeepsItsGraceOverEndSignals)
{
  const pid_t child = forkLeavingTheDisplay();
  ASSERT_GE(child, 0);
  if (child == 0) {
    kvquit::start();
    kvquit::noteEndSignal();
    kvquit::endWithin(kvquit::kQuitGrace + 1s, 7);
    kvquit::noteEndSignal();
    holdInAReadForGood();
  }
  const auto started = Clock::now();
  EXPECT_EQ(exitCodeOf(child), 7);
  EXPECT_GE(Clock::now() - started, kvquit::kQuitGrace + 900ms);
}

// The process that ends so shuts the display's connection first: the
// server sees it end even while the connection is held elsewhere (here by
// a process the child forked; in the program, by a thread the kernel holds
// in a call, which keeps the process).
TEST(QuitWatchdog, EndingNowShutsTheDisplayConnection)
{
  int display[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, display), 0);
  Pipe keeperGone;
  const pid_t child = forkLeavingTheDisplay();
  ASSERT_GE(child, 0);
  if (child == 0) {
    kvquit::setDisplayFd(display[0]);
    if (fork() == 0) {  // holds the connection until the test ends
      ::close(keeperGone.write);
      char byte;
      [[maybe_unused]] const ssize_t n = ::read(keeperGone.read, &byte, 1);
      _exit(0);
    }
    kvquit::exitNow(6);
  }
  ::close(display[0]);
  EXPECT_EQ(exitCodeOf(child), 6);
  char byte;
  EXPECT_EQ(::read(display[1], &byte, 1), 0) << "the server would still see the connection";
  ::close(display[1]);
  ::close(keeperGone.write);  // the keeper ends
  keeperGone.write = -1;
}

}  // namespace
