#include "platform/threadstart.h"

#include <atomic>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace {

// A refused start runs nothing and leaves the thread as it was; the
// refusals a test asks for are counted down, then threads start again.
TEST(ThreadStart, RefusedStartsRunNothingUntilTheyRunOut)
{
  std::atomic<int> ran{0};
  kvsys::refuseThreadStartsForTests(2);
  std::thread plain;
  std::jthread joining;
  EXPECT_FALSE(kvsys::startThread(plain, [&] { ++ran; }));
  EXPECT_FALSE(plain.joinable());
  EXPECT_FALSE(kvsys::startDetachedThread([&] { ++ran; }));
  EXPECT_TRUE(kvsys::startThread(joining, [&] { ++ran; }));
  EXPECT_TRUE(kvsys::startThread(plain, [&] { ++ran; }));
  plain.join();
  joining.join();
  EXPECT_EQ(ran.load(), 2);
}

// The room the system leaves at the start, less the libraries' reserve, is
// what the program's own threads get at once; with no room for the reserve
// the start is refused.
TEST(ThreadStart, TheProgramsThreadsKeepOutOfTheLibrariesRoom)
{
  // Plenty of room again at the end, however the test ends: no count kept.
  struct PlentyAfter
  {
    ~PlentyAfter() { kvsys::leaveRoomForLibraryThreads(0); }
  } plentyAfter;
  kvsys::refuseThreadStartsForTests(1, 3);  // room for 3 more threads
  EXPECT_FALSE(kvsys::leaveRoomForLibraryThreads(4));
  kvsys::refuseThreadStartsForTests(1, 6);  // room for 6: 2 beside the reserve
  ASSERT_TRUE(kvsys::leaveRoomForLibraryThreads(4));

  std::mutex gate;
  std::unique_lock<std::mutex> held(gate);
  const auto waitAtTheGate = [&] { const std::lock_guard<std::mutex> pass(gate); };
  std::thread first, second, third;
  EXPECT_TRUE(kvsys::startThread(first, waitAtTheGate));
  EXPECT_TRUE(kvsys::startThread(second, waitAtTheGate));
  EXPECT_FALSE(kvsys::startThread(third, waitAtTheGate));
  held.unlock();
  first.join();
  second.join();
  EXPECT_TRUE(kvsys::startThread(third, waitAtTheGate));  // their room is free again
  third.join();
}

// Work run while the caller answers: on another thread, the caller's
// answer called meanwhile and raising the stop the work looks at; without
// a thread the work runs on the caller's, unanswered.
TEST(ThreadStart, WorkRunsAwayWhileTheCallerAnswersUntilItStops)
{
  std::atomic<bool> stop{false};
  std::thread::id ranOn;
  int answers = 0;
  const bool away = kvsys::runAnswering(
      [&] {
        ranOn = std::this_thread::get_id();
        while (!stop.load())
          std::this_thread::yield();
      },
      [&] { return ++answers == 3; }, stop, std::chrono::milliseconds(1));
  EXPECT_TRUE(away);
  EXPECT_NE(ranOn, std::this_thread::get_id());
  EXPECT_GE(answers, 3);

  ranOn = std::thread::id();
  answers = 0;
  kvsys::refuseThreadStartsForTests(1);
  EXPECT_FALSE(kvsys::runAnswering([&] { ranOn = std::this_thread::get_id(); },
                                   [&] { return ++answers > 0; }, stop,
                                   std::chrono::milliseconds(1)));
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  EXPECT_EQ(answers, 0);
}

}  // namespace
