// A thread of its own that runs tasks one after the other, in the order
// they were given (an urgent task before the others waiting): work the main
// thread hands off so that it never waits for it. A task that the work it
// belongs to no longer wants checks that itself (a cancel flag it holds)
// and ends at once.
//
// The thread starts with the first task. Where the system has no thread to
// spare (a user's limit on processes), a task runs in place, on the thread
// that pushes it, before push returns; the next push tries to start the
// thread again. A task that hands its result back through the main loop
// (kvui::postFromThread) therefore works either way.
//
// Any thread may push; the tasks run on the queue's thread, one at a time,
// except those run in place: pushed from two threads without a thread to
// spare, or while the thread starts, two tasks may run at once (the
// program pushes from the main thread only). The queue's end waits for the
// task under way and drops those still waiting.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class WorkQueue
{
public:
  WorkQueue() = default;
  ~WorkQueue();
  WorkQueue(const WorkQueue&) = delete;
  WorkQueue& operator=(const WorkQueue&) = delete;

  void push(std::function<void()> task, bool urgent = false);
  // Waits up to `timeout` until no task runs or waits: false when one still
  // does then.
  bool waitIdle(std::chrono::milliseconds timeout);

private:
  void run();

  std::mutex lock_;
  std::condition_variable waiting_;
  std::deque<std::function<void()>> tasks_;
  bool ending_ = false;
  bool running_ = false;  // a task is under way on the queue's thread
  int inPlace_ = 0;       // tasks under way on the threads that pushed them
  std::condition_variable idle_;
  std::thread thread_;
};
