// Starting a thread where the system may refuse one: a user's limit on
// processes (RLIMIT_NPROC) counts every thread, and std::thread throws once
// it is reached. Every thread of the program is started here; a caller told
// false goes on without it, doing the work in place or with fewer threads,
// and never ends the program for it.
//
// The libraries the program uses start threads of their own and end the
// program when the system refuses one (GLib's workers, pango's font
// threads). At start-up, leaveRoomForLibraryThreads measures the room the
// system leaves and keeps the program's own threads out of the part those
// need. The same limit counts processes: the program's own (its decoders)
// take their room in the same count as its threads.
//
// Any thread.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>

namespace kvsys {

// Starts `thread` running `body`; false when the system refuses a thread,
// or when the program's own threads fill the room they were left, `thread`
// then left as it was. `thread` must not be running already.
bool startThread(std::thread& thread, std::function<void()> body);
bool startThread(std::jthread& thread, std::function<void()> body);
// Starts `body` on a thread of its own that nobody joins.
bool startDetachedThread(std::function<void()> body);

// Runs `work` on a thread of its own while the calling thread calls
// `answer` every `interval` (a window answered meanwhile); each time
// `answer` says true, `stop` is raised, for `work` to end soon. The window
// stays answered after a stop, until `work` has ended. Returns once `work`
// has ended: true; false when no thread could be had and `work` ran on
// the calling thread, `answer` not called. Only for work that makes no
// call on a disk (runLeavable is for that).
bool runAnswering(const std::function<void()>& work, const std::function<bool()>& answer,
                  std::atomic<bool>& stop, std::chrono::milliseconds interval);

// What became of the work runLeavable ran.
enum class RunEnd
{
  ended,    // it ended while the caller waited: what it made is the caller's
  left,     // a stop left it running: what it makes is dropped
  inPlace,  // no thread could be had: it ran on the calling thread
};

// Runs `work` on a thread of its own while the calling thread calls
// `answer` every `interval` (a window answered meanwhile). Once `answer`
// says true, the flag handed to `work` is raised, for it to end soon, and
// this returns at once without waiting for it: `work` may be held in a
// call on a disk that does not answer, for good. `leaving` (when given)
// then runs on the calling thread before `work` can see it left, to let go
// of what the caller shares with it; `work` must own, by shared ownership,
// all it still uses, never the caller's stack. Once a work left has ended,
// `whenLeft` (when given) runs on its thread, for what only it still
// holds. Without a thread, `work` runs here, the flag never raised and
// `answer` not called.
RunEnd runLeavable(std::function<void(const std::atomic<bool>& stop)> work,
                   std::function<void()> whenLeft, const std::function<bool()>& answer,
                   std::chrono::milliseconds interval,
                   const std::function<void()>& leaving = nullptr);

// Takes room for one process of the program's own (a decoder) in the
// count its threads share: false when that room is full (the process is
// then not to be started). Once the process has ended and been reaped, its
// room is given back with giveBackProcessRoom.
bool takeProcessRoom();
void giveBackProcessRoom();
// While one lives, a process waits in line for room: the places that come
// free are kept for the processes in line, first come first, and threads
// (which can run in place; a process cannot) and processes not in line
// start only beyond them.
class ProcessWaitingForRoom
{
public:
  ProcessWaitingForRoom();
  ~ProcessWaitingForRoom();
  ProcessWaitingForRoom(const ProcessWaitingForRoom&) = delete;
  ProcessWaitingForRoom& operator=(const ProcessWaitingForRoom&) = delete;
  // Takes room for the process once a place is free beyond those kept for
  // the processes before it in line: true, the place then held by the
  // caller (given back with giveBackProcessRoom).
  bool take();

private:
  uint64_t ticket_ = 0;
};

// Measures how many threads the system lets this process run at once now,
// beside those running, and from then on keeps the threads and processes
// started by the program to that many less `reserve`, the room left to the
// libraries' threads; where the room is plenty, they are not counted. False,
// and nothing kept, when there is no room even for the reserve. *measured,
// when given, receives the room measured (at most reserve and some more).
bool leaveRoomForLibraryThreads(int reserve, int* measured = nullptr);
// The user's limit on processes (RLIMIT_NPROC, which counts every thread);
// -1 for none.
long processLimit();
// The threads this process runs now.
int threadsOfThisProcess();

// Why a start found less room than `reserve` (the room measured beside the
// `running` threads of this process), under the user's limit on processes
// `limit` (-1 for none): the limit itself is below the `needed` the
// program takes, or the user's other programs take `takenByOthers` of it.
struct RoomShortfall
{
  bool limitTooLow = false;
  long needed = 0;
  long takenByOthers = 0;
};
RoomShortfall roomShortfall(long limit, int running, int room, int reserve);

// For tests: after the next `after` starts, `count` starts in this process
// are refused, as the system refuses them at the limit.
void refuseThreadStartsForTests(int count, int after = 0);
// For tests: the threads started through this layer that still run (those
// earlier tests of the process left running, such as a watchdog's).
int runningThreadsForTests();

}  // namespace kvsys
