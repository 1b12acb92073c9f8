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

// The system leaves room for 6 more threads, 2 beside a reserve of 4, on
// top of those the program's earlier tests left running (a watchdog's):
// the system's room is what is left beside the threads that run.
void roomForTwoBesideTheReserve()
{
  kvsys::refuseThreadStartsForTests(1, 6 + kvsys::runningThreadsForTests());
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
  roomForTwoBesideTheReserve();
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

// The program's processes (its decoders) take their room in the count its
// threads share: a process held fills a place a thread would have taken,
// and its place is free again once it is given back.
TEST(ThreadStart, TheProgramsProcessesShareTheRoomOfItsThreads)
{
  struct PlentyAfter
  {
    ~PlentyAfter() { kvsys::leaveRoomForLibraryThreads(0); }
  } plentyAfter;
  roomForTwoBesideTheReserve();
  ASSERT_TRUE(kvsys::leaveRoomForLibraryThreads(4));

  std::mutex gate;
  std::unique_lock<std::mutex> held(gate);
  const auto waitAtTheGate = [&] { const std::lock_guard<std::mutex> pass(gate); };
  ASSERT_TRUE(kvsys::takeProcessRoom());
  std::thread first, second;
  EXPECT_TRUE(kvsys::startThread(first, waitAtTheGate));
  EXPECT_FALSE(kvsys::takeProcessRoom());
  EXPECT_FALSE(kvsys::startThread(second, waitAtTheGate));
  kvsys::giveBackProcessRoom();
  EXPECT_TRUE(kvsys::startThread(second, waitAtTheGate));
  held.unlock();
  first.join();
  second.join();
  EXPECT_TRUE(kvsys::takeProcessRoom());
  EXPECT_TRUE(kvsys::takeProcessRoom());
  kvsys::giveBackProcessRoom();
  kvsys::giveBackProcessRoom();

  // Processes waiting for room have the places that come free kept for
  // them, first come first: neither a thread nor a process out of line,
  // nor one later in line, takes the one place before the first.
  held.lock();
  EXPECT_TRUE(kvsys::startThread(first, waitAtTheGate));
  {
    kvsys::ProcessWaitingForRoom firstInLine;
    kvsys::ProcessWaitingForRoom secondInLine;
    EXPECT_FALSE(kvsys::startThread(second, waitAtTheGate));
    EXPECT_FALSE(kvsys::takeProcessRoom());
    EXPECT_FALSE(secondInLine.take());
    EXPECT_TRUE(firstInLine.take());
    kvsys::giveBackProcessRoom();
  }
  EXPECT_TRUE(kvsys::startThread(second, waitAtTheGate));
  held.unlock();
  first.join();
  second.join();
}

// Why a start has too little room: the user's limit itself below what the
// program needs (its threads running and the libraries' reserve), or the
// user's other programs taking the rest; without a limit, neither is said.
TEST(ThreadStart, AShortRoomNamesTheLimitOrTheOtherPrograms)
{
  const struct
  {
    long limit;
    int running, room, reserve;
    bool limitTooLow;
    long needed, takenByOthers;
  } cases[] = {
      {6, 1, 5, 7, true, 8, 0},    // the limit is all there is, and too low
      {8, 1, 5, 7, false, 8, 2},   // enough alone; others take 2
      {12, 1, 6, 7, false, 8, 5},  // a session's bus and more beside it
      {100, 3, 0, 7, false, 10, 97}, {7, 1, 0, 7, true, 8, 6},  // both: the limit is named first
      {-1, 1, 0, 7, false, 0, 0},  // no limit: the system refuses for its own reasons
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "limit " << c.limit << ", room " << c.room);
    const kvsys::RoomShortfall got = kvsys::roomShortfall(c.limit, c.running, c.room, c.reserve);
    EXPECT_EQ(got.limitTooLow, c.limitTooLow);
    EXPECT_EQ(got.needed, c.needed);
    EXPECT_EQ(got.takenByOthers, c.takenByOthers);
  }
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
