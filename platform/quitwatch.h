// A quit always wins. The end signals (SIGTERM, SIGHUP, SIGINT), the loss
// of the display and the user's quit taken while a handler waits are noted
// here the moment they come, whatever the main thread is doing: anything
// that waits (for the decoder process, for a movie's bytes, for the user)
// waits through waitReadable or checks requested(), and gives up when a
// quit is asked for.
//
// The end signals are heard by a thread of their own (hearEndSignals),
// which alone blocks them and takes them as they come. Every other thread
// lets them in, with a handler that passes each on to the hearing thread
// at once: a signal sent to the process (which the kernel gives to the
// main thread first, a thread that never waits on a disk) and one sent to
// any thread alone (tgkill) are heard alike. A thread that makes a call a
// disk may hold for good on the main thread keeps them out meanwhile
// (EndSignalsElsewhere), so that the kernel gives the process's to
// another. A thread that blocks them itself (GLib's worker blocks every
// signal, SDL's threads the end signals) keeps one sent to it alone
// pending, which the kernel tells no other thread of: the hearing thread
// finds it when it next hears a signal.
//
// As a last resort, a watchdog thread (without a thread to spare, a timer
// and its SIGALRM) ends the process kQuitGrace after the first end signal,
// or when the grace a quit under way set itself (endWithin) has passed, if
// the program has not ended by itself by then; the preferences on disk are
// then as last written, since they are only ever replaced whole. The
// watchdog counts the time the process ran (kvsys::RunClock): a stop, a
// machine asleep, count for nothing (the timer counts them). Whoever ends
// the process so shuts the display's connection first (exitNow): a thread
// the kernel holds in a call may keep the process, never a window on
// screen.
//
// Any thread; noteEndSignal and exitNow are safe inside a signal handler.
#pragma once

#include <atomic>
#include <chrono>
#include <signal.h>

namespace kvquit {

// How long the program has to end by itself after an end signal: well
// within the 3 s a quit may take, whatever any thread waits for.
inline constexpr std::chrono::milliseconds kQuitGrace{1500};

// Starts the watchdog (its thread, or its timer) and the wake-up pipe;
// later calls in the same process do nothing.
// Called at start-up, before the end signals are watched.
void start();

// The end signals: SIGTERM, SIGHUP and SIGINT.
//
// Blocks them in the calling thread, and so in every thread it starts from
// then on (the libraries' threads too, which start with their creator's
// mask): called first thing in main, so that no thread starts with them
// let in before they are heard.
void blockEndSignals();

// The name of the thread that hears them.
inline constexpr char kHearingThreadName[] = "end signals";

// Called with each end signal, on the thread that hears them.
using EndSignalHeard = void (*)(int signal);
// Hears the end signals on a thread of its own, which blocks them and
// calls `heard` with each, and lets them in everywhere else: the calling
// thread lets them in from then on, and so does every thread it starts
// (the libraries' too), the watchdog first (started here). Each thread
// that lets them in passes what it is given on to the hearing thread at
// once. The thread waits on the signals alone, with no timeout, so that an
// idle program does not wake for it. A signal pending on a thread that
// blocks it (given to it alone) is heard, once for each thread and signal,
// when the hearing thread next hears a signal and looks at every thread's
// pending signals.
// Called on the main thread before the libraries start threads, once a
// process; a process forked later starts with the signals unblocked
// again. False when no thread could be had: the signals are then let in
// again, left to a handler of the caller's, and the watchdog not started.
bool hearEndSignals(EndSignalHeard heard);

// While one lives, the calling thread keeps the end signals out: one sent
// to the process goes to another thread, never to this one held in a call
// on a disk that does not answer (the main thread reading the preferences
// at the start); one sent to this thread alone waits until it goes. No
// thread is to be started meanwhile (it would keep them out too).
class EndSignalsElsewhere
{
public:
  EndSignalsElsewhere();
  ~EndSignalsElsewhere();
  EndSignalsElsewhere(const EndSignalsElsewhere&) = delete;
  EndSignalsElsewhere& operator=(const EndSignalsElsewhere&) = delete;

private:
  sigset_t before_;
};

// An end signal came (from a signal handler: async-signal-safe). Marks the
// quit as asked for, wakes every waitReadable, and sets the watchdog going:
// the process ends with status 0 kQuitGrace from now, at the latest,
// unless a quit under way has set its own grace (endWithin), which holds.
void noteEndSignal();
// A quit is under way, its windows withdrawn: the process ends with
// `status` `grace` from now unless it has ended by itself before. It
// replaces any grace set before, an end signal's too: the thread that
// calls it is not held, and what it still does (the preferences' write on
// a slow disk) shows nothing; a later end signal does not shorten it.
void endWithin(std::chrono::milliseconds grace, int status);
// Withdraws the grace endWithin set (the quit waits for the user now, who
// is no disk); an end signal's still holds, and one that comes later sets
// its own.
void cancelEnd();
// What the watchdog does before it ends the process (null: nothing): on
// its thread, once; it must return, soon (the process is ended after it
// whatever the threads it waits for do). Tells what a quit under way
// leaves undone (a write of the preferences) and tidies what it can. The
// grace timer, in a signal handler, runs none.
void setLastWords(void (*say)());
// Ends the process at once with `status`, without running any handler
// that could wait; the display's connection (setDisplayFd) is shut first,
// so that the server takes the windows away whatever thread keeps the
// process (async-signal-safe).
[[noreturn]] void exitNow(int status);
// The display is gone: marks the quit as asked for and wakes every wait,
// without the watchdog (the program ends as Quit does).
void noteDisplayLost();
// The user asked to quit (Quit, or the close of the last window) while a
// handler runs a wait of its own, which holds the command until it
// returns: marks the quit as asked for and wakes every wait, so that the
// wait ends at once, without the watchdog.
void noteQuitAsked();

// Whether a quit was asked for since start.
bool requested();
// The same as a flag a render stops on between two rows (renderjob::cancel):
// set from the signal handler, long before the main loop hears of the quit.
const std::atomic<bool>& requestedFlag();

// The display's connection, watched by waitReadable for a hang-up and shut
// by exitNow; -1 for none.
void setDisplayFd(int fd);

enum class Wait
{
  ready,     // fd can be read (or is at its end or broken: a read will say)
  timedOut,  // the deadline passed first
  quit,      // a quit was asked for, or the display went away
};

// Waits until `fd` can be read, the deadline passes or a quit is asked for.
Wait waitReadable(int fd, std::chrono::steady_clock::time_point deadline);

// For tests: forgets a quit request (the watchdog stays disarmed unless an
// end signal came).
void resetForTesting();

}  // namespace kvquit
