#include "platform/disklanes.h"

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/threadstart.h"

namespace kvsys {

namespace {

using Clock = std::chrono::steady_clock;

// One disk's tasks and the thread that serves them.
struct Lane
{
  std::condition_variable wake;
  std::deque<std::function<void()>> tasks;
  uint64_t server = 0;  // the thread that serves the lane; 0 for none
  bool busy = false;    // the server is in a task
  Clock::time_point busySince;
  int leftBehind = 0;  // threads in a task the lane no longer waits for
};

}  // namespace

struct DiskLanes::State : std::enable_shared_from_this<DiskLanes::State>
{
  explicit State(Bounds b) : bounds(b) {}

  // Under `lock`: a new thread serves the lane (none when the system
  // refuses one: tend tries again).
  void startServer(Lane& lane)
  {
    const uint64_t id = ++lastThread;
    if (startDetachedThread([self = shared_from_this(), &lane, id] { self->serve(lane, id); })) {
      lane.server = id;
      lane.busy = false;
    }
  }

  void serve(Lane& lane, uint64_t id)
  {
    std::unique_lock<std::mutex> hold(lock);
    for (;;) {
      const bool woken = lane.wake.wait_for(
          hold, bounds.idleEnd, [&] { return closed || lane.server != id || !lane.tasks.empty(); });
      if (closed || lane.server != id)
        return;
      if (!woken) {
        lane.server = 0;  // the next task starts a thread again
        return;
      }
      std::function<void()> task = std::move(lane.tasks.front());
      lane.tasks.pop_front();
      lane.busy = true;
      lane.busySince = Clock::now();
      hold.unlock();
      task();
      task = nullptr;
      hold.lock();
      if (lane.server != id) {
        // Left behind while in the task: it serves the lane again only when
        // no other thread does.
        --lane.leftBehind;
        if (closed || lane.server != 0)
          return;
        lane.server = id;
      }
      lane.busy = false;
    }
  }

  const Bounds bounds;
  std::mutex lock;
  bool closed = false;
  uint64_t lastThread = 0;
  std::map<std::string, std::unique_ptr<Lane>> lanes;  // never erased while the state lives
};

DiskLanes::DiskLanes(Bounds bounds) : state_(std::make_shared<State>(bounds)) {}

DiskLanes::~DiskLanes()
{
  close();
}

void DiskLanes::run(const std::string& disk, std::function<void()> task)
{
  const std::lock_guard<std::mutex> hold(state_->lock);
  if (state_->closed)
    return;
  std::unique_ptr<Lane>& slot = state_->lanes[disk];
  if (!slot)
    slot = std::make_unique<Lane>();
  slot->tasks.push_back(std::move(task));
  if (slot->server == 0)
    state_->startServer(*slot);
  else
    slot->wake.notify_one();
}

bool DiskLanes::tend()
{
  const std::lock_guard<std::mutex> hold(state_->lock);
  if (state_->closed)
    return false;
  const Clock::time_point now = Clock::now();
  bool waiting = false;
  for (auto& [disk, lane] : state_->lanes) {
    if (lane->tasks.empty())
      continue;
    waiting = true;
    if (lane->server == 0) {
      state_->startServer(*lane);
    } else if (lane->busy && now - lane->busySince >= state_->bounds.stuckAfter &&
               lane->leftBehind < state_->bounds.stuckPerDisk) {
      ++lane->leftBehind;
      lane->server = 0;
      state_->startServer(*lane);
    }
  }
  return waiting;
}

void DiskLanes::close()
{
  // Destroyed once the lock is let go: a task's captures may do anything.
  std::vector<std::function<void()>> dropped;
  {
    const std::lock_guard<std::mutex> hold(state_->lock);
    state_->closed = true;
    for (auto& [disk, lane] : state_->lanes) {
      for (std::function<void()>& task : lane->tasks)
        dropped.push_back(std::move(task));
      lane->tasks.clear();
      lane->wake.notify_all();
    }
  }
}

}  // namespace kvsys
