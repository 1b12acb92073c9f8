// How long a disk call has gone unanswered.
//
// A caller that gives a write up when its disk stops answering bounds one
// call, never how many calls a step needs: a far disk answers each request
// slowly, and a call by path is a request for each part of the path. The
// layer's calls of a replacement and of a walk, on a thread watched so,
// mark when each began and ended; the caller's own calls are marked with
// diskCall. A thread that waits with no answer, a call begun or ended, for
// longer than the bound is held by its disk: a call the layer did not
// mark counts so too.
//
// Any thread: a watched thread marks, one other thread waits on it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/runclock.h"

namespace kvfs {

// What a watched thread tells of its disk calls, on the steady clock.
struct DiskCallClock
{
  std::atomic<int64_t> callBeganNs{0};  // 0 between two calls
  std::atomic<uint64_t> callsDone{0};
  // When the last call began or ended (0 before the first).
  std::atomic<int64_t> lastMarkNs{0};
  // The watched thread's id (0 while none is watched).
  std::atomic<int> thread{0};
};
// Watches this thread's calls with the clock (empty: no longer).
void watchDiskCalls(std::shared_ptr<DiskCallClock> clock);
// The steady clock in the clock's nanoseconds.
int64_t diskCallClockNow();

// Marks one call of the caller's own on the watched thread.
class DiskCallMark
{
public:
  DiskCallMark();
  ~DiskCallMark();
  DiskCallMark(const DiskCallMark&) = delete;
  DiskCallMark& operator=(const DiskCallMark&) = delete;
};
template <class Call>
auto diskCall(Call&& call) -> decltype(call())
{
  const DiskCallMark mark;
  return call();
}

// The view of a thread that waits on a watched thread's calls, bounded:
// `call` the longest the watched thread may wait on its disk with no
// answer, `whole` the longest the wait may last. Both count the time the
// process ran (kvsys::RunClock): a stop, a machine asleep, count for
// neither. A wait that finds the bound passed while the watched thread is
// ready to run (its call answered, a busy machine keeping it from a
// processor) is no stall: the thread had its answer.
class DiskCallWatch
{
public:
  enum class Verdict
  {
    going,
    stalled,  // the watched thread waited on its disk with no answer for `call`
    tooLong,  // its calls answered, and the wait has lasted `whole`
  };

  // From now, on the waiting thread.
  DiskCallWatch(std::shared_ptr<DiskCallClock> calls, int64_t callNs, int64_t wholeNs);
  // After each wake of the waiting thread, which waited at most `askedNs`
  // (less when woken by the watched thread).
  Verdict look(int64_t askedNs);
  // The time the process ran since the wait began, as of the last look.
  int64_t waitedNs() const { return run_.counted(); }
  // For how long the watched thread had waited on its disk with no
  // answer at the last look (0 while it ran), and how many calls it had
  // made; any thread may ask.
  int64_t unansweredNs() const { return unanswered_.load(); }
  uint64_t callsDone() const { return calls_->callsDone.load(); }

private:
  std::shared_ptr<DiskCallClock> calls_;
  int64_t callNs_;
  int64_t wholeNs_;
  kvsys::RunClock run_;
  int64_t seenMarkNs_ = -1;
  int64_t quietSinceNs_ = 0;  // counted time of the last call's start or end
  std::atomic<int64_t> unanswered_{0};
};

// Whether the thread of this process waits (in a call, on a lock), rather
// than runs or is ready to run; true for one that has ended.
bool threadWaits(int thread);

}  // namespace kvfs
