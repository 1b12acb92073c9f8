#include "foundation/workqueue.h"

#include <chrono>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/threadstart.h"

namespace {

using namespace std::chrono_literals;

// Tasks run in the order given, on the queue's thread, or, where the
// system refused that thread, on the thread that pushed them, before push
// returns; a later push starts the thread after all.
TEST(WorkQueue, RunsItsTasksInOrderWithOrWithoutAThread)
{
  for (int refused : {0, 1, 3}) {
    SCOPED_TRACE(testing::Message() << refused << " starts refused");
    kvsys::refuseThreadStartsForTests(refused);
    std::mutex lock;
    std::vector<int> order;
    std::vector<std::thread::id> ranOn;
    WorkQueue queue;
    for (int k = 0; k < 5; ++k)
      queue.push([&, k] {
        const std::lock_guard<std::mutex> hold(lock);
        order.push_back(k);
        ranOn.push_back(std::this_thread::get_id());
      });
    ASSERT_TRUE(queue.waitIdle(60s));
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
    for (int k = 0; k < 5; ++k)
      EXPECT_EQ(ranOn[size_t(k)] == std::this_thread::get_id(), k < refused) << k;
  }
}

// waitIdle waits for a task under way in place, on the thread that pushed
// it, as for one on the queue's thread.
TEST(WorkQueue, TasksRunInPlaceCountAsUnderWay)
{
  kvsys::refuseThreadStartsForTests(1);
  WorkQueue queue;
  std::mutex gate;
  std::unique_lock<std::mutex> held(gate);
  std::thread pusher([&] { queue.push([&] { const std::lock_guard<std::mutex> pass(gate); }); });
  // The pusher is held in its own task until the gate opens.
  while (queue.waitIdle(0ms))
    std::this_thread::yield();
  EXPECT_FALSE(queue.waitIdle(20ms));
  held.unlock();
  EXPECT_TRUE(queue.waitIdle(60s));
  pusher.join();
}

}  // namespace
