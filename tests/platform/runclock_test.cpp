#include "platform/runclock.h"

#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace runclock_test {

namespace {

using namespace std::chrono_literals;

constexpr int64_t kMs = 1'000'000;

// The clocks shifted for a test, as long as the object lives.
struct ShiftedClocks
{
  ~ShiftedClocks() { kvsys::shiftClocksForTests(0, 0); }
};

// A thread's look after a wait of its own: time the process was kept from
// running (the steady clock goes on, the thread neither ran nor waited for
// a processor) counts no more than the wait asked; time it waited for a
// processor (a busy machine) counts whole; so does a wait as asked. Where
// the kernel keeps no account of the thread's time, a wake far later than
// asked counts the wait asked, as a stop.
TEST(RunClock, CountsTheTimeTheProcessRanOrCouldRun)
{
  struct Case
  {
    const char* what;
    int64_t steadyJump;
    int64_t activeJump;
    bool known;
    int64_t atLeast, atMost;  // counted at the look, beside the 20 ms waited
  };
  const Case cases[] = {
      {"a wait as asked", 0, 0, true, 0, 60 * kMs},
      {"a 10 s stop", 10'000 * kMs, 0, true, 0, 60 * kMs},
      {"10 s kept from a processor", 10'000 * kMs, 10'000 * kMs, true, 10'000 * kMs, 10'060 * kMs},
      {"a 10 s stop, no account kept", 10'000 * kMs, 0, false, 0, 60 * kMs},
      {"a wait as asked, no account kept", 0, 0, false, 0, 60 * kMs},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ShiftedClocks shifted;
    kvsys::shiftClocksForTests(0, 0, c.known);
    kvsys::RunClock run;
    std::this_thread::sleep_for(20ms);
    kvsys::shiftClocksForTests(c.steadyJump, c.activeJump, c.known);
    const int64_t counted = run.look(20 * kMs);
    EXPECT_GE(counted, c.atLeast + 15 * kMs);
    EXPECT_LE(counted, c.atMost + 20 * kMs + 100 * kMs);
  }
}

// An event seen first at a look (a grace set, a call begun) is placed in
// the look's count as the count ran: from the look before on, the time the
// process did not run at the end. Before a stop, it has the wait counted
// after it; after the stop, nothing.
TEST(RunClock, PlacesAnEventInTheTimeCounted)
{
  const ShiftedClocks shifted;
  kvsys::RunClock run;
  const int64_t before = run.steadyAtLook();
  kvsys::shiftClocksForTests(10'000 * kMs, 0);  // stopped for 10 s just after the look
  run.look(200 * kMs);
  EXPECT_LE(run.counted(), 200 * kMs + 60 * kMs);
  EXPECT_GE(run.countedSince(before + 10 * kMs), run.counted() - 10 * kMs - kMs);
  EXPECT_EQ(run.countedSince(before + 9'000 * kMs), 0);
  EXPECT_EQ(run.countedSince(run.steadyAtLook()), 0);
}

// A real stop of a process (SIGSTOP, as a laptop closed stops it): a
// child counts 1 s of its own running in looks of 50 ms, stopped for 2 s
// meanwhile; it ends no sooner than 1 s of its running, the stop left out.
TEST(RunClock, AStopOfTheProcessIsLeftOut)
{
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    kvsys::RunClock run;
    [[maybe_unused]] const ssize_t told = ::write(ready[1], "r", 1);
    while (run.counted() < 1000 * kMs) {
      std::this_thread::sleep_for(50ms);
      run.look(50 * kMs);
    }
    _exit(0);
  }
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  const auto started = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(200ms);
  ::kill(child, SIGSTOP);
  std::this_thread::sleep_for(2s);
  ::kill(child, SIGCONT);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_GE(std::chrono::steady_clock::now() - started, 2s + 900ms);
  ::close(ready[0]);
  ::close(ready[1]);
}

}  // namespace

}  // namespace runclock_test
