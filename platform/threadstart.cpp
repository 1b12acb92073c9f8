#include "platform/threadstart.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <new>
#include <sys/resource.h>
#include <system_error>
#include <utility>
#include <vector>

namespace kvsys {

namespace {

// Room beyond the libraries' reserve past which the program's own threads
// are not counted.
constexpr int kPlentyOfRoom = 32;

std::atomic<int> gStartsBeforeRefusals{0};
std::atomic<int> gRefusalsLeft{0};
// The program's threads running (started here, their body not ended) and
// its processes not yet reaped, and how many may run at once.
std::atomic<int> gRunning{0};
std::atomic<int> gRoom{INT_MAX};
// The processes that wait for room, first come first: as many places are
// kept for them as they come free, out of reach of the threads and of the
// processes that do not wait; each takes a place only beyond those kept
// for the ones before it.
std::mutex gLineLock;
std::deque<uint64_t> gLine;
uint64_t gNextTicket = 0;
std::atomic<int> gProcessesWaiting{0};

// Takes room for one more of the program's threads or processes, leaving
// `kept` places free.
bool takeRoom(int kept)
{
  if (gRunning.fetch_add(1) + kept < gRoom.load())
    return true;
  gRunning.fetch_sub(1);
  return false;
}

// Takes one from `counter` if it is above 0.
bool takeOne(std::atomic<int>& counter)
{
  int left = counter.load();
  while (left > 0 && !counter.compare_exchange_weak(left, left - 1)) {
  }
  return left > 0;
}

// Whether a test asked for this start to be refused.
bool refusedForTests()
{
  return !takeOne(gStartsBeforeRefusals) && takeOne(gRefusalsLeft);
}

// Starts the thread unless the system (or a test) refuses it.
template <class Thread, class Body>
bool launch(Thread& thread, Body&& body)
{
  if (refusedForTests())
    return false;
  try {
    thread = Thread(std::forward<Body>(body));
    return true;
  } catch (const std::system_error&) {
    return false;  // EAGAIN at the process limit, or too little memory
  } catch (const std::bad_alloc&) {
    return false;  // no memory for the thread's own state
  }
}

// Starts one of the program's threads, counted while its body runs.
template <class Thread>
bool start(Thread& thread, std::function<void()>&& body)
{
  if (!takeRoom(gProcessesWaiting.load()))
    return false;
  // The thread takes its creator's signal mask: the end signals let in
  // (kvquit::hearEndSignals), so that one sent to it alone is heard.
  const bool started = launch(thread, [body = std::move(body)] {
    body();
    gRunning.fetch_sub(1);
  });
  if (!started)
    gRunning.fetch_sub(1);
  return started;
}

// How many threads, up to `most`, the system lets run at once beside those
// running: each one started waits until no more will be. Returns once the
// system no longer counts them.
int threadsThatCanRunAtOnce(int most)
{
  const int before = threadsOfThisProcess();
  std::mutex lock;
  std::condition_variable released;
  bool letGo = false;
  std::vector<std::thread> started(static_cast<size_t>(most));
  int running = 0;
  while (running < most && launch(started[size_t(running)], [&] {
           std::unique_lock<std::mutex> held(lock);
           released.wait(held, [&] { return letGo; });
         }))
    ++running;
  {
    const std::lock_guard<std::mutex> hold(lock);
    letGo = true;
  }
  released.notify_all();
  for (int k = 0; k < running; ++k)
    started[size_t(k)].join();
  for (int waits = 0; waits < 1000 && threadsOfThisProcess() > before; ++waits)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return running;
}

}  // namespace

// The threads of this process the system counts: a thread joined is
// counted a moment longer, until the system has let it go.
int threadsOfThisProcess()
{
  std::error_code ignored;
  int count = 0;
  for (std::filesystem::directory_iterator task("/proc/self/task", ignored), end; task != end;
       task.increment(ignored))
    ++count;
  return count;
}

bool startThread(std::thread& thread, std::function<void()> body)
{
  return start(thread, std::move(body));
}

bool startThread(std::jthread& thread, std::function<void()> body)
{
  return start(thread, std::move(body));
}

bool startDetachedThread(std::function<void()> body)
{
  std::thread thread;
  if (!start(thread, std::move(body)))
    return false;
  thread.detach();
  return true;
}

bool runAnswering(const std::function<void()>& work, const std::function<bool()>& answer,
                  std::atomic<bool>& stop, std::chrono::milliseconds interval)
{
  std::mutex lock;
  std::condition_variable doneSignal;
  bool done = false;
  std::thread working;
  if (!startThread(working, [&] {
        work();
        const std::lock_guard<std::mutex> hold(lock);
        done = true;
        doneSignal.notify_one();
      })) {
    work();
    return false;
  }
  for (std::unique_lock<std::mutex> held(lock);
       !doneSignal.wait_for(held, interval, [&] { return done; });) {
    held.unlock();
    if (answer())
      stop.store(true);
    held.lock();
  }
  working.join();
  return true;
}

namespace {

// A work run by runLeavable, shared by its thread and the caller: whoever
// of the two comes last to its end decides what becomes of what it made.
struct Leavable
{
  enum Phase
  {
    running,
    ended,
    left,
  };
  std::function<void(const std::atomic<bool>&)> work;
  std::function<void()> whenLeft;
  std::atomic<bool> stop{false};
  std::mutex lock;
  std::condition_variable endedSignal;
  Phase phase = running;
};

}  // namespace

RunEnd runLeavable(std::function<void(const std::atomic<bool>& stop)> work,
                   std::function<void()> whenLeft, const std::function<bool()>& answer,
                   std::chrono::milliseconds interval, const std::function<void()>& leaving)
{
  auto run = std::make_shared<Leavable>();
  run->work = std::move(work);
  run->whenLeft = std::move(whenLeft);
  if (!startDetachedThread([run] {
        run->work(run->stop);
        bool wasLeft = false;
        {
          const std::lock_guard<std::mutex> hold(run->lock);
          wasLeft = run->phase == Leavable::left;
          run->phase = wasLeft ? Leavable::left : Leavable::ended;
          run->endedSignal.notify_one();
        }
        if (wasLeft && run->whenLeft)
          run->whenLeft();
      })) {
    run->work(run->stop);
    return RunEnd::inPlace;
  }
  std::unique_lock<std::mutex> held(run->lock);
  while (!run->endedSignal.wait_for(held, interval,
                                    [&run] { return run->phase == Leavable::ended; })) {
    held.unlock();
    const bool stop = answer();
    held.lock();
    if (stop && run->phase == Leavable::running) {
      run->stop.store(true);
      if (leaving)
        leaving();
      run->phase = Leavable::left;
      return RunEnd::left;
    }
  }
  return RunEnd::ended;
}

bool takeProcessRoom()
{
  return takeRoom(gProcessesWaiting.load());
}

void giveBackProcessRoom()
{
  gRunning.fetch_sub(1);
}

ProcessWaitingForRoom::ProcessWaitingForRoom()
{
  const std::lock_guard<std::mutex> hold(gLineLock);
  ticket_ = gNextTicket++;
  gLine.push_back(ticket_);
  gProcessesWaiting.store(int(gLine.size()));
}

ProcessWaitingForRoom::~ProcessWaitingForRoom()
{
  const std::lock_guard<std::mutex> hold(gLineLock);
  std::erase(gLine, ticket_);
  gProcessesWaiting.store(int(gLine.size()));
}

bool ProcessWaitingForRoom::take()
{
  const std::lock_guard<std::mutex> hold(gLineLock);
  const auto before = std::find(gLine.begin(), gLine.end(), ticket_) - gLine.begin();
  return takeRoom(int(before));
}

bool leaveRoomForLibraryThreads(int reserve, int* measured)
{
  const int room = threadsThatCanRunAtOnce(reserve + kPlentyOfRoom);
  if (measured != nullptr)
    *measured = room;
  if (room < reserve)
    return false;
  gRoom.store(room < reserve + kPlentyOfRoom ? room - reserve : INT_MAX);
  return true;
}

long processLimit()
{
  rlimit limit{};
  if (getrlimit(RLIMIT_NPROC, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
    return -1;
  return long(limit.rlim_cur);
}

RoomShortfall roomShortfall(long limit, int running, int room, int reserve)
{
  RoomShortfall shortfall;
  if (limit < 0)
    return shortfall;
  shortfall.needed = long(running) + reserve;
  shortfall.limitTooLow = limit < shortfall.needed;
  shortfall.takenByOthers = std::max(0L, limit - running - room);
  return shortfall;
}

void refuseThreadStartsForTests(int count, int after)
{
  gStartsBeforeRefusals.store(after);
  gRefusalsLeft.store(count);
}

int runningThreadsForTests()
{
  return gRunning.load();
}

}  // namespace kvsys
