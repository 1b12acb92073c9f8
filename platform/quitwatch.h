// A quit always wins. The end signals (SIGTERM, SIGHUP, SIGINT), the loss
// of the display and the user's quit taken while a handler waits are noted
// here the moment they come, whatever the main thread is doing: anything
// that waits (for the decoder process, for a movie's bytes, for the user)
// waits through waitReadable or checks requested(), and gives up when a
// quit is asked for.
//
// The end signals are heard by a thread of their own (hearEndSignals),
// never by a thread that may be held in a call on a disk that does not
// answer: a signal given to such a thread would wait there until that call
// returns, which may be never. Every other thread blocks them, from the
// start of main on (blockEndSignals), so that a signal sent to the process
// goes to the hearing thread; one sent to another thread alone (tgkill)
// stays pending on that thread, where the hearing thread finds it.
//
// As a last resort, a watchdog thread (without a thread to spare, a timer
// and its SIGALRM) ends the process kQuitGrace after the first end signal,
// or when the grace a quit under way set itself (endWithin) has passed, if
// the program has not ended by itself by then; the preferences on disk are
// then as last written, since they are only ever replaced whole. Whoever
// ends the process so shuts the display's connection first (exitNow): a
// thread the kernel holds in a call may keep the process, never a window
// on screen.
//
// Any thread; noteEndSignal and exitNow are safe inside a signal handler.
#pragma once

#include <atomic>
#include <chrono>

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
// mask): called first thing in main, before any thread starts.
void blockEndSignals();

// Called with each end signal, on the thread that hears them.
using EndSignalHeard = void (*)(int signal);
// Blocks the end signals in the calling thread, and so in every thread it
// starts from then on, and hears them on a thread of its own, which calls
// `heard` with each (and starts the watchdog first): a signal sent to the
// process, or to the hearing thread, at once; one a thread that lets them
// in is given (started before they were blocked) is passed on at once. The
// thread waits on the signals alone, with no timeout, so that an idle
// program does not wake for it: one sent to a single thread that blocks
// it stays pending there, which the kernel tells no other thread of, and
// is heard (once for each thread and signal) when the hearing thread next
// hears a signal and looks at every thread's pending signals.
// Called on the main thread before any other thread starts, once a
// process; a thread started before still passes the signals it is given
// on to the hearing thread, and a process forked later starts with them
// unblocked again. False when no thread could be had: the signals are then
// unblocked again, left to a handler of the caller's.
bool hearEndSignals(EndSignalHeard heard);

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
