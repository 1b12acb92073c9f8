#include "app/browserreader.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <utility>

#include "platform/threadstart.h"

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<int64_t> gStuckAfterMs{400};

// A reader: tasks run one after the other, in the order they were given
// (an urgent one before those waiting), on a thread of the lane's. When the
// task under way has run longer than the stuck time while others wait (a
// call on a disk that does not answer), the lane hands the waiting tasks
// to a new thread and leaves the old one to end once its call returns: a
// request never waits behind a read stuck in a call. A task left behind
// still hands back its answer; the work it belongs to drops it when no
// longer wanted.
class Lane
{
public:
  void push(std::function<void()> task, bool urgent)
  {
    std::unique_lock<std::mutex> hold(lock_);
    if (urgent)
      tasks_.push_front(std::move(task));
    else
      tasks_.push_back(std::move(task));
    if (!workerAlive_ && !startWorker()) {
      // No thread to spare: the tasks run here, counted as under way.
      runInPlace(hold);
      return;
    }
    const bool behindOne = running_;
    hold.unlock();
    wake_.notify_all();
    if (behindOne)
      watchLanes();
  }

  bool waitIdle(std::chrono::milliseconds timeout)
  {
    std::unique_lock<std::mutex> hold(lock_);
    return idle_.wait_for(hold, timeout, [this] { return idleLocked(); });
  }

  // Hands the waiting tasks to a new thread when the task under way has
  // been stuck since `since`; true while tasks wait behind a running one
  // (the lane wants looking at again).
  bool relieve(Clock::time_point now)
  {
    std::unique_lock<std::mutex> hold(lock_);
    if (!running_ || tasks_.empty())
      return false;
    const auto stuckAfter = std::chrono::milliseconds(gStuckAfterMs.load());
    if (now - since_ < stuckAfter || leftBehind_ >= kMostLeftBehind)
      return true;
    // The running task's thread ends once its call returns; its task
    // counts as left behind until then.
    if (!startWorker())
      return true;
    ++leftBehind_;
    running_ = false;
    hold.unlock();
    wake_.notify_all();
    return false;
  }

private:
  // At most this many threads left in a call at once; past it, tasks wait.
  static constexpr int kMostLeftBehind = 16;

  bool idleLocked() const
  {
    return !running_ && leftBehind_ == 0 && inPlace_ == 0 && tasks_.empty();
  }

  // Starts a thread that serves the lane from now on (lock_ held, so that
  // the thread finds itself the lane's once it looks).
  bool startWorker()
  {
    const uint64_t id = worker_ + 1;
    if (!kvsys::startDetachedThread([this, id] { work(id); }))
      return false;
    worker_ = id;
    workerAlive_ = true;
    return true;
  }

  void runInPlace(std::unique_lock<std::mutex>& hold)
  {
    while (!tasks_.empty()) {
      std::function<void()> task = std::move(tasks_.front());
      tasks_.pop_front();
      ++inPlace_;
      hold.unlock();
      task();
      hold.lock();
      --inPlace_;
    }
    if (idleLocked())
      idle_.notify_all();
  }

  void work(uint64_t id)
  {
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
      wake_.wait(hold, [&] { return worker_ != id || !tasks_.empty(); });
      if (worker_ != id)
        return;
      std::function<void()> task = std::move(tasks_.front());
      tasks_.pop_front();
      running_ = true;
      since_ = Clock::now();
      const bool othersWait = !tasks_.empty();
      hold.unlock();
      if (othersWait)
        watchLanes();
      task();
      task = nullptr;
      hold.lock();
      if (worker_ != id) {
        // Left behind while in the task: another thread serves the lane.
        --leftBehind_;
        if (idleLocked())
          idle_.notify_all();
        return;
      }
      running_ = false;
      if (idleLocked())
        idle_.notify_all();
    }
  }

  static void watchLanes();

  std::mutex lock_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<std::function<void()>> tasks_;
  uint64_t worker_ = 0;  // the thread that serves the lane
  bool workerAlive_ = false;
  bool running_ = false;     // the serving thread is in a task
  Clock::time_point since_;  // since when
  int leftBehind_ = 0;       // threads in a task the lane no longer waits for
  int inPlace_ = 0;          // tasks run on the threads that pushed them
};

// The ordered reader and the readers beside it, taken in turn. They live as
// long as the program: a quit never waits for their threads, which the
// process's end stops wherever they are.
constexpr size_t kReadersAside = 4;

struct Lanes
{
  Lane ordered;
  std::array<Lane, kReadersAside> aside;
  Lane looks;
};

Lanes& lanes()
{
  static Lanes* all = new Lanes;
  return *all;
}

// One thread looks, while a task runs, at whether tasks wait behind one
// stuck in a call, and relieves its lane.
struct LaneWatch
{
  std::mutex lock;
  std::condition_variable wake;
  bool asked = false;
  bool started = false;
};

LaneWatch& laneWatch()
{
  static LaneWatch* watch = new LaneWatch;
  return *watch;
}

bool relieveAll()
{
  const auto now = Clock::now();
  bool again = lanes().ordered.relieve(now);
  for (Lane& lane : lanes().aside)
    again = lane.relieve(now) || again;
  again = lanes().looks.relieve(now) || again;
  return again;
}

void watchLoop()
{
  LaneWatch& watch = laneWatch();
  std::unique_lock<std::mutex> hold(watch.lock);
  for (;;) {
    watch.wake.wait(hold, [&] { return watch.asked; });
    watch.asked = false;
    // Looked at a few times a stuck time while anything waits.
    do {
      const auto step = std::chrono::milliseconds(std::max<int64_t>(gStuckAfterMs.load() / 4, 10));
      watch.wake.wait_for(hold, step);
      hold.unlock();
      const bool again = relieveAll();
      hold.lock();
      if (!again && !watch.asked)
        break;
      watch.asked = false;
    } while (true);
  }
}

void Lane::watchLanes()
{
  LaneWatch& watch = laneWatch();
  {
    const std::lock_guard<std::mutex> hold(watch.lock);
    watch.asked = true;
    if (!watch.started)
      watch.started = kvsys::startDetachedThread(watchLoop);
  }
  watch.wake.notify_one();
}

std::atomic<size_t> gNextAside{0};

bool gReadsInPlace = false;

}  // namespace

void Browser_Read(std::function<void()> task, bool urgent)
{
  lanes().ordered.push(std::move(task), urgent);
}

void Browser_ReadAside(std::function<void()> task, bool urgent)
{
  lanes().aside[gNextAside++ % kReadersAside].push(std::move(task), urgent);
}

void Browser_Look(std::function<void()> task)
{
  lanes().looks.push(std::move(task), false);
}

bool Browser_ReaderIdle(std::chrono::milliseconds timeout)
{
  const auto end = Clock::now() + timeout;
  const auto left = [&] {
    return std::max(std::chrono::milliseconds(0),
                    std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()));
  };
  bool idle = lanes().ordered.waitIdle(left());
  for (Lane& lane : lanes().aside)
    idle = lane.waitIdle(left()) && idle;
  idle = lanes().looks.waitIdle(left()) && idle;
  return idle;
}

std::chrono::milliseconds Browser_SetStuckAfter(std::chrono::milliseconds after)
{
  return std::chrono::milliseconds(gStuckAfterMs.exchange(after.count()));
}

bool Browser_SetReadsInPlace(bool inPlace)
{
  return std::exchange(gReadsInPlace, inPlace);
}

bool Browser_ReadsInPlace()
{
  return gReadsInPlace;
}
