// The lanes of a device's calls. Each job runs on a thread of the lanes,
// the jobs of one key (a stream) in the order asked and never two of them
// at once, so that a call that never returns (a sound server that takes
// the connection and never answers) holds only its own lane.
//
// Each new use of the device looks afresh (lookAfresh): a lane whose call
// under way has gone unanswered for the bound is left to its thread with
// the jobs of that call's key, and the lane's other jobs, and every job
// asked later, go to a fresh thread. A call counts as unanswered only for
// the time its thread could have run (its waits for a processor on a busy
// machine are left out) and only while its thread waits in it: a thread
// ready to run had its answer. At most `mostLeft` lanes are left at once;
// past that nothing is left, and the caller is told. A left lane's thread
// ends once its own jobs are done; an idle lane's thread sleeps.
//
// Nothing here waits on a lane's thread. Any thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace kvaudio {

// How long a thread of this process (its kernel id) has waited for a
// processor since it started, in nanoseconds; 0 where the kernel keeps no
// such account. A bound on a device counts the time less this wait: time a
// busy machine kept the thread from running is no time the device had to
// answer it in.
int64_t waitedForProcessorNs(int thread);
// The calling thread's kernel id.
int threadId();

class DeviceLanes
{
public:
  // The jobs of one key run in order; null is no key (a job of its own).
  using Key = const void*;

  // `threadEnd` (when given) runs on each lane's thread as it ends: what
  // the calls kept for that thread (a library's thread-local data) goes
  // with it.
  DeviceLanes(std::chrono::milliseconds bound, int mostLeft,
              std::function<void()> threadEnd = nullptr);
  DeviceLanes(const DeviceLanes&) = delete;
  DeviceLanes& operator=(const DeviceLanes&) = delete;

  // Queues `job` behind the jobs of `key` asked before it; false when no
  // thread could be had for it (the job is then dropped).
  bool post(Key key, std::function<void()> job);

  enum class Look
  {
    same,   // no call has gone unanswered: the lane goes on
    fresh,  // the lane was left to its call: a fresh thread takes the rest
    full,   // a call has gone unanswered, but `mostLeft` lanes are left
  };
  Look lookAfresh();

  // Whether a job of `key` (its own call, or one before it on its lane)
  // waits on a call that has gone unanswered for the bound.
  bool unanswered(Key key) const;
  // The lanes left to a call that has not returned.
  int leftLanes() const;
  // Whether no lane runs or holds a job, left ones included.
  bool idle() const;

private:
  struct Lane;
  struct State;
  // A lane's thread, and its start: false when no thread could be had.
  static void serve(const std::shared_ptr<State>& state, const std::shared_ptr<Lane>& lane);
  static bool startLane(const std::shared_ptr<State>& state, const std::shared_ptr<Lane>& lane);
  std::shared_ptr<State> state_;
};

}  // namespace kvaudio
