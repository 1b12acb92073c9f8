#include "platform/threadstart.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <thread>
#include <unistd.h>

#include "tests/support/await.h"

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

// Work stopped while a call blocks (a read of a pipe nobody writes, as a
// read on a disk that does not answer): the caller gets the stop at once,
// what it shares with the work is let go before the work can see it left,
// and the work ends by itself once the read is answered, its flag raised,
// owning what it uses until then.
TEST(ThreadStart, AStopLeavesWorkHeldInACallToEndByItself)
{
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  struct Seen
  {
    std::atomic<bool> inRead{false};
    std::atomic<bool> readEnded{false};
    std::atomic<bool> stopRaised{false};
    std::atomic<bool> whenLeftRan{false};
  };
  const auto seen = std::make_shared<Seen>();
  auto owned = std::make_shared<int>(0);  // what only the work holds once left
  const std::weak_ptr<int> ownedWatch = owned;
  bool readEndedAtLeaving = true;
  const int readEnd = fds[0];
  const kvsys::RunEnd end = kvsys::runLeavable(
      [seen, owned, readEnd](const std::atomic<bool>& stop) {
        seen->inRead = true;
        char byte = 0;
        EXPECT_EQ(read(readEnd, &byte, 1), 1);
        seen->readEnded = true;
        seen->stopRaised = stop.load();
      },
      [seen, owned] { seen->whenLeftRan = true; }, [&seen] { return seen->inRead.load(); },
      std::chrono::milliseconds(1), [&] { readEndedAtLeaving = seen->readEnded.load(); });
  owned.reset();
  EXPECT_EQ(end, kvsys::RunEnd::left);
  EXPECT_FALSE(readEndedAtLeaving);
  EXPECT_FALSE(seen->readEnded.load());
  EXPECT_FALSE(seen->whenLeftRan.load());
  EXPECT_FALSE(ownedWatch.expired());

  ASSERT_EQ(write(fds[1], "x", 1), 1);
  EXPECT_TRUE(awaitTrue([&] { return seen->whenLeftRan.load(); })) << "the work left never ended";
  EXPECT_TRUE(seen->readEnded.load());
  EXPECT_TRUE(seen->stopRaised.load());
  EXPECT_TRUE(awaitTrue([&] { return ownedWatch.expired(); }))
      << "the work left keeps what it used";
  close(fds[0]);
  close(fds[1]);
}

// Work that is not stopped ends while the caller waits (or on the
// caller's thread when none can be had): what it made is the caller's, and
// nothing is let go.
TEST(ThreadStart, LeavableWorkNotStoppedIsTheCallers)
{
  const struct
  {
    int refused;
    kvsys::RunEnd end;
  } cases[] = {{0, kvsys::RunEnd::ended}, {1, kvsys::RunEnd::inPlace}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.refused << " starts refused");
    kvsys::refuseThreadStartsForTests(c.refused);
    std::thread::id ranOn;
    bool let = false;
    bool stopSeen = true;
    const kvsys::RunEnd end = kvsys::runLeavable(
        [&](const std::atomic<bool>& stop) {
          ranOn = std::this_thread::get_id();
          stopSeen = stop.load();
        },
        [&] { let = true; }, [] { return false; }, std::chrono::milliseconds(1),
        [&] { let = true; });
    kvsys::refuseThreadStartsForTests(0);
    EXPECT_EQ(end, c.end);
    EXPECT_EQ(ranOn == std::this_thread::get_id(), c.end == kvsys::RunEnd::inPlace);
    EXPECT_FALSE(stopSeen);
    EXPECT_FALSE(let);
  }
}

}  // namespace
