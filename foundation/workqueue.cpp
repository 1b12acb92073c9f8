/*
 * One worker thread drains a mutex-guarded deque: push adds a task and signals waiting_, run takes
 * the front one and calls it with the lock released, and waitIdle judges idleness from running_,
 * inPlace_ and the deque together.
 */
#include "foundation/workqueue.h"

#include <utility>

#include "platform/threadstart.h"

WorkQueue::~WorkQueue()
{
  {
    // Setting the flag under the lock keeps the worker from missing it between testing its
    // condition and going to sleep.
    const std::lock_guard<std::mutex> hold(lock_);
    ending_ = true;
    tasks_.clear();
  }
  waiting_.notify_all();
  if (thread_.joinable())
    thread_.join();
}

void WorkQueue::push(std::function<void()> task, bool urgent)
{
  std::unique_lock<std::mutex> hold(lock_);
  if (!thread_.joinable() && !kvsys::startThread(thread_, [this] { run(); })) {
    // No thread to spare: the task runs here, counted as under way.
    ++inPlace_;
    hold.unlock();
    task();
    hold.lock();
    if (--inPlace_ == 0 && !running_ && tasks_.empty())
      idle_.notify_all();
    return;
  }
  if (urgent)
    tasks_.push_front(std::move(task));
  else
    tasks_.push_back(std::move(task));
  hold.unlock();
  waiting_.notify_one();
}

bool WorkQueue::waitIdle(std::chrono::milliseconds timeout)
{
  std::unique_lock<std::mutex> hold(lock_);
  return idle_.wait_for(hold, timeout,
                        [this] { return !running_ && inPlace_ == 0 && tasks_.empty(); });
}

void WorkQueue::run()
{
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock<std::mutex> hold(lock_);
      // Cleared only once the lock is held again, in the same hold that signals idle_, so a waiter
      // sees both settled.
      running_ = false;
      if (tasks_.empty() && inPlace_ == 0)
        idle_.notify_all();
      waiting_.wait(hold, [this] { return ending_ || !tasks_.empty(); });
      if (ending_)
        return;
      task = std::move(tasks_.front());
      tasks_.pop_front();
      running_ = true;
    }
    task();
  }
}
