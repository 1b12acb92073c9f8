#include "platform/disklanes.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/threadstart.h"

namespace disklanes_test {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Long enough for any task under a sanitizer: only a fault reaches it.
constexpr std::chrono::milliseconds kBound = 10s;

// Calls on a disk that does not answer: each waits until the gate opens.
struct Gate
{
  std::mutex lock;
  std::condition_variable changed;
  int entered = 0;
  int left = 0;
  bool open = false;

  std::function<void()> task()
  {
    return [this] {
      std::unique_lock<std::mutex> hold(lock);
      ++entered;
      changed.notify_all();
      changed.wait_for(hold, kBound, [&] { return open; });
      ++left;
      changed.notify_all();
    };
  }
  bool await(const int Gate::*count, int reached)
  {
    std::unique_lock<std::mutex> hold(lock);
    return changed.wait_for(hold, kBound, [&] { return this->*count >= reached; });
  }
  int now(const int Gate::*count)
  {
    const std::lock_guard<std::mutex> hold(lock);
    return this->*count;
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

// Whether `done` holds within the bound, calling `step` (a tend) between
// looks.
bool within(
    const std::function<bool()>& done, const std::function<void()>& step = [] {})
{
  const Clock::time_point end = Clock::now() + kBound;
  while (!done()) {
    if (Clock::now() > end)
      return false;
    step();
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

}  // namespace

// A disk whose call hangs holds its own tasks, never another disk's; its
// tasks run once it answers again.
TEST(DiskLanes, ADiskThatHangsHoldsOnlyItsOwnTasks)
{
  Gate gate;
  std::atomic<int> nearRan{0}, farRan{0};
  kvsys::DiskLanes lanes({.stuckAfter = kBound * 10, .stuckPerDisk = 4, .idleEnd = 1s});
  lanes.run("far", gate.task());
  ASSERT_TRUE(gate.await(&Gate::entered, 1));
  lanes.run("far", [&] { ++farRan; });
  for (int k = 0; k < 3; ++k)
    lanes.run("near", [&] { ++nearRan; });
  EXPECT_TRUE(within([&] { return nearRan == 3; }));
  EXPECT_EQ(farRan, 0);
  gate.release();
  EXPECT_TRUE(within([&] { return farRan == 1; }));
}

// The tasks behind one stuck past the stuck time go to a new thread when
// the lanes are tended, until the disk's bound of threads left in a call
// is reached; the last waits for one of them to return.
TEST(DiskLanes, TasksBehindAStuckOneGoToAnotherThreadWithinTheBound)
{
  Gate gate;
  std::atomic<int> lastRan{0};
  kvsys::DiskLanes lanes({.stuckAfter = 50ms, .stuckPerDisk = 1, .idleEnd = 1s});
  lanes.run("far", gate.task());
  lanes.run("far", gate.task());
  lanes.run("far", [&] { ++lastRan; });
  ASSERT_TRUE(gate.await(&Gate::entered, 1));
  const auto tend = [&] { lanes.tend(); };
  EXPECT_TRUE(within([&] { return gate.now(&Gate::entered) == 2; }, tend));
  const Clock::time_point end = Clock::now() + 300ms;
  while (Clock::now() < end) {
    lanes.tend();
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_EQ(lastRan, 0) << "a disk left more threads in calls than its bound";
  gate.release();
  EXPECT_TRUE(within([&] { return lastRan == 1; }, tend));
  EXPECT_TRUE(gate.await(&Gate::left, 2));
}

// Without a thread to spare a task waits, never running on the thread that
// hands it over; a tend starts its thread.
TEST(DiskLanes, ATaskRefusedAThreadRunsOnceTended)
{
  std::atomic<bool> ran{false};
  std::thread::id ranOn;
  kvsys::DiskLanes lanes({.stuckAfter = 1s, .stuckPerDisk = 1, .idleEnd = 1s});
  kvsys::refuseThreadStartsForTests(1);
  lanes.run("disk", [&] {
    ranOn = std::this_thread::get_id();
    ran = true;
  });
  EXPECT_FALSE(ran);
  EXPECT_TRUE(lanes.tend());
  EXPECT_TRUE(within([&] { return ran.load(); }));
  EXPECT_NE(ranOn, std::this_thread::get_id());
}

// A close drops the tasks waiting and returns at once, a task stuck in a
// call left to its thread.
TEST(DiskLanes, ACloseDropsTheWaitingTasksWithoutWaiting)
{
  Gate gate;
  std::atomic<int> droppedRan{0};
  auto lanes = std::make_unique<kvsys::DiskLanes>(
      kvsys::DiskLanes::Bounds{.stuckAfter = 1s, .stuckPerDisk = 1, .idleEnd = 1s});
  lanes->run("far", gate.task());
  lanes->run("far", [&] { ++droppedRan; });
  ASSERT_TRUE(gate.await(&Gate::entered, 1));
  const Clock::time_point asked = Clock::now();
  lanes.reset();
  EXPECT_LT(Clock::now() - asked, 1s);
  gate.release();
  ASSERT_TRUE(gate.await(&Gate::left, 1));
  EXPECT_EQ(droppedRan, 0);
}

}  // namespace disklanes_test
