#include "foundation/workqueue.h"

#include <utility>

WorkQueue::WorkQueue() : thread_([this] { run(); }) {}

WorkQueue::~WorkQueue()
{
  {
    const std::lock_guard<std::mutex> hold(lock_);
    ending_ = true;
    tasks_.clear();
  }
  waiting_.notify_all();
  thread_.join();
}

void WorkQueue::push(std::function<void()> task, bool urgent)
{
  {
    const std::lock_guard<std::mutex> hold(lock_);
    if (urgent)
      tasks_.push_front(std::move(task));
    else
      tasks_.push_back(std::move(task));
  }
  waiting_.notify_one();
}

bool WorkQueue::waitIdle(std::chrono::milliseconds timeout)
{
  std::unique_lock<std::mutex> hold(lock_);
  return idle_.wait_for(hold, timeout, [this] { return !running_ && tasks_.empty(); });
}

void WorkQueue::run()
{
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock<std::mutex> hold(lock_);
      running_ = false;
      if (tasks_.empty())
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
