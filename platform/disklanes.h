// Work on files kept apart per disk: each disk's tasks run in turn on a
// thread of its own, so that a disk that no longer answers (a network
// share whose server is gone) holds only its own tasks, never another
// disk's nor the thread that hands them over.
//
// A task that has run longer than the stuck time while others of its disk
// wait behind it (a call on a disk that does not answer, or a path that
// leads through a link to another disk) is left to its thread, and a new
// thread takes the tasks after it, once tend() is called; each disk leaves
// at most `stuckPerDisk` threads so, its tasks then waiting for one of them
// to return. A thread left behind takes the disk's tasks again once its
// call returns, if no other thread serves them; one with nothing to do for
// `idleEnd` ends.
//
// Where the system has no thread to spare, the tasks wait and tend() tries
// again: a task never runs on the thread that hands it over, which may be
// one that must not wait on a disk.
//
// Any thread. A task may outlive the DiskLanes (a thread left in a call
// runs its task to the end): it holds what it uses.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace kvsys {

class DiskLanes
{
public:
  struct Bounds
  {
    std::chrono::milliseconds stuckAfter{2000};
    int stuckPerDisk = 4;
    std::chrono::milliseconds idleEnd{10000};
  };

  explicit DiskLanes(Bounds bounds);
  // close(); never waits for a thread.
  ~DiskLanes();
  DiskLanes(const DiskLanes&) = delete;
  DiskLanes& operator=(const DiskLanes&) = delete;

  // Runs `task` on the disk's thread, after the tasks handed over before it
  // for that disk. `disk` is any name (kvfs::diskOfPath's, say).
  void run(const std::string& disk, std::function<void()> task);
  // Hands the tasks of each disk whose thread is stuck past the stuck time
  // to a new thread (within the disk's bound), and starts a thread for a
  // disk that has none (one was refused): true while tasks wait. Called
  // every so often while it says true.
  bool tend();
  // Drops the tasks waiting; the threads end once their task under way
  // returns. Never waits.
  void close();

private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace kvsys
