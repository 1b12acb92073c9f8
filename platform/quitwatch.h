// A quit always wins. The end signals (SIGTERM, SIGHUP, SIGINT), the loss
// of the display and the user's quit taken while a handler waits are noted
// here the moment they come, whatever the main thread is doing: anything
// that waits (for the decoder process, for a movie's bytes, for the user)
// waits through waitReadable or checks requested(), and gives up when a
// quit is asked for. As a last resort, a watchdog thread
// (without a thread to spare, a timer and its SIGALRM) ends the process
// kQuitGrace after the first end signal if the program has not ended by
// itself by then; the preferences on disk are then as last written, since
// they are only ever replaced whole.
//
// Any thread; noteEndSignal is safe inside a signal handler.
#pragma once

#include <atomic>
#include <chrono>

namespace kvquit {

// How long the program has to end by itself after an end signal.
inline constexpr std::chrono::milliseconds kQuitGrace{4500};

// Starts the watchdog (its thread, or its timer) and the wake-up pipe;
// later calls in the same process do nothing.
// Called at start-up, before the end signals are watched.
void start();

// An end signal came (from a signal handler: async-signal-safe). Marks the
// quit as asked for, wakes every waitReadable, and sets the watchdog going.
void noteEndSignal();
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

// The display's connection, watched by waitReadable for a hang-up; -1 for
// none.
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
