// The time a process ran, as one of its threads counts it between its
// waits: the steady clock (which stands still while the machine sleeps)
// less the time the process was kept from running (SIGSTOP, a debugger, a
// freezer). A bound on a disk, or on the end of a quit, counts only this
// time: a laptop closed during a quit holds nothing against the disk, nor
// against the quit.
//
// Time a thread waited for a processor (a machine busy with other work)
// counts: the process could run, and the disk had that time to answer.
// So the count tells a stop from a busy machine: at each look the thread
// reads, beside the steady clock, its own time on a processor and its
// time waiting for one (the kernel's schedstat of the thread); time beyond
// those and the wait it asked for is time it was kept from running. Where
// the kernel keeps no such account, a wake far later than asked counts
// only the wait asked, as a stop.
//
// A RunClock belongs to the thread that made it.
#pragma once

#include <cstdint>

namespace kvsys {

// The steady clock (CLOCK_MONOTONIC), in nanoseconds.
int64_t steadyNowNs();

class RunClock
{
public:
  // Counts from now, on the calling thread.
  RunClock();
  ~RunClock();
  RunClock(const RunClock&) = delete;
  RunClock& operator=(const RunClock&) = delete;

  // Looks again after a wait of the thread's own of at most `askedNs`
  // since the last look (a wait cut short by an event counts up to the
  // event): counts the steady time since the last look, less the time
  // the process was kept from running; the time counted since the start.
  int64_t look(int64_t askedNs);
  // The time counted since the start, as of the last look.
  int64_t counted() const { return counted_; }
  // The steady clock at the last look.
  int64_t steadyAtLook() const { return last_.steadyNs; }
  // How much of the time counted came after the steady instant `stampNs`
  // (an event seen for the first time at the last look, such as the one
  // that ended the thread's wait): the part of the last look's count after
  // it, that count taken to run from the look before on, the time the
  // process did not run at its end; for an instant older than the look
  // before, the steady time between the two besides.
  int64_t countedSince(int64_t stampNs) const;

private:
  // What a look reads.
  struct Sample
  {
    int64_t steadyNs = 0;
    // Time on a processor and time waiting for one, since the thread
    // started; unknown where the kernel keeps no such account.
    int64_t activeNs = 0;
    bool activeKnown = false;
  };
  Sample sample();

  Sample last_;
  int64_t previousSteadyNs_ = 0;
  int64_t lastCountNs_ = 0;
  int64_t counted_ = 0;
  int statFd_ = -1;
};

// For tests: moves the steady clock (steadyNowNs, and so every RunClock
// and the disk calls' marks) by `steadyNs`, and the time on or waiting for
// a processor every RunClock reads by `activeNs` (without the kernel's
// account when `activeKnown` is false), so that a test can stop the
// process, or keep it from a processor, on paper. Shifts of 0 (and
// `activeKnown` true) undo it.
void shiftClocksForTests(int64_t steadyNs, int64_t activeNs, bool activeKnown = true);

}  // namespace kvsys
