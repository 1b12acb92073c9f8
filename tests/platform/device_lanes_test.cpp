// The device lanes: a call that never returns holds only the jobs of its
// own stream; a call whose thread is kept from a processor is not taken
// for one that is not answered; the lanes left to such calls are bounded.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/devicelanes.h"
#include "tests/support/await.h"

namespace device_lanes_test {

namespace {

using namespace std::chrono_literals;
using kvaudio::DeviceLanes;

constexpr auto kBound = 100ms;

// A call into a server that does not answer until the test opens it.
class Gate
{
public:
  void pass()
  {
    std::unique_lock hold(lock_);
    opened_.wait(hold, [this] { return open_; });
  }
  void open()
  {
    {
      const std::lock_guard hold(lock_);
      open_ = true;
    }
    opened_.notify_all();
  }

private:
  std::mutex lock_;
  std::condition_variable opened_;
  bool open_ = false;
};

// What the jobs did, in order.
class Log
{
public:
  void add(int what)
  {
    const std::lock_guard hold(lock_);
    done_.push_back(what);
  }
  std::vector<int> done()
  {
    const std::lock_guard hold(lock_);
    return done_;
  }
  bool has(int what)
  {
    const std::vector<int> all = done();
    return std::count(all.begin(), all.end(), what) > 0;
  }

private:
  std::mutex lock_;
  std::vector<int> done_;
};

// Stands for a stream: its jobs are one key's.
struct Stream
{
  int id = 0;
};

// A stream whose call never returns until its gate opens: once that call
// has gone unanswered for the bound, it is left.
void holdAStream(DeviceLanes& lanes, const Stream& stream, Gate& gate, Log& log)
{
  ASSERT_TRUE(lanes.post(&stream, [&] {
    gate.pass();
    log.add(stream.id);
  }));
  ASSERT_TRUE(awaitTrue([&] { return lanes.unanswered(&stream); }, 30s));
}

}  // namespace

// A call that never returns is left to its thread once a new stream looks
// afresh: another stream's jobs, asked before and after, run on a fresh
// thread, while the stuck stream's own later jobs wait for its call and
// run in their order once it returns.
TEST(DeviceLanes, ACallThatNeverReturnsHoldsOnlyItsOwnStream)
{
  DeviceLanes lanes(kBound, 4);
  Gate gate;
  Log log;
  const Stream stuck{1}, other{2};
  holdAStream(lanes, stuck, gate, log);
  ASSERT_TRUE(lanes.post(&other, [&] { log.add(20); }));
  ASSERT_TRUE(lanes.post(&stuck, [&] { log.add(10); }));
  EXPECT_TRUE(lanes.unanswered(&other)) << "the other stream's job waits behind the call";
  EXPECT_EQ(lanes.lookAfresh(), DeviceLanes::Look::fresh);
  EXPECT_EQ(lanes.leftLanes(), 1);
  ASSERT_TRUE(lanes.post(&other, [&] { log.add(21); }));
  ASSERT_TRUE(awaitTrue([&] { return log.has(21); }, 30s)) << "the other stream is held";
  EXPECT_EQ(log.done(), (std::vector<int>{20, 21}));
  EXPECT_TRUE(lanes.unanswered(&stuck));
  EXPECT_FALSE(lanes.unanswered(&other));

  gate.open();
  ASSERT_TRUE(awaitTrue([&] { return log.has(10); }, 30s));
  EXPECT_EQ(log.done(), (std::vector<int>{20, 21, 1, 10}));
  EXPECT_TRUE(awaitTrue([&] { return lanes.leftLanes() == 0; }, 30s))
      << "the thread left to the call did not end once it returned";
}

// A call whose thread is ready to run the whole time (its answer came, a
// busy machine keeps it from a processor: here it spins) has not gone
// unanswered, however long it takes: nothing is left, nothing said.
TEST(DeviceLanes, ACallReadyToRunIsNotUnanswered)
{
  DeviceLanes lanes(kBound, 4);
  const Stream busy{1};
  std::atomic<bool> started{false}, stop{false}, ended{false};
  ASSERT_TRUE(lanes.post(&busy, [&] {
    started.store(true);
    while (!stop.load()) {
    }
    ended.store(true);
  }));
  ASSERT_TRUE(awaitTrue([&] { return started.load(); }, 30s));
  std::this_thread::sleep_for(4 * kBound);
  EXPECT_FALSE(lanes.unanswered(&busy));
  EXPECT_EQ(lanes.lookAfresh(), DeviceLanes::Look::same);
  stop.store(true);
  EXPECT_TRUE(awaitTrue([&] { return ended.load(); }, 30s));
}

// At most the bound of lanes are left to calls that do not return: past
// it, the caller is told and nothing more is left; once one of them
// returns, a lane may be left again.
TEST(DeviceLanes, TheLanesLeftAreBounded)
{
  DeviceLanes lanes(kBound, 2);
  Gate gates[3];
  Log log;
  const Stream streams[3] = {{1}, {2}, {3}};
  for (int k = 0; k < 2; ++k) {
    holdAStream(lanes, streams[k], gates[k], log);
    EXPECT_EQ(lanes.lookAfresh(), DeviceLanes::Look::fresh);
  }
  holdAStream(lanes, streams[2], gates[2], log);
  EXPECT_EQ(lanes.lookAfresh(), DeviceLanes::Look::full);
  EXPECT_EQ(lanes.leftLanes(), 2);

  gates[0].open();
  ASSERT_TRUE(awaitTrue([&] { return lanes.leftLanes() == 1; }, 30s));
  EXPECT_EQ(lanes.lookAfresh(), DeviceLanes::Look::fresh);
  gates[1].open();
  gates[2].open();
  EXPECT_TRUE(awaitTrue([&] { return lanes.leftLanes() == 0 && log.done().size() == 3; }, 30s));
}

}  // namespace device_lanes_test
