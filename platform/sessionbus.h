// Whether the session bus answers: joining a bus that takes the connection
// but never answers would otherwise hold the start for ever, since neither
// GLib's shared bus connection nor the libraries that use it (settings,
// accessibility) bound their wait.
#pragma once

#include <chrono>

typedef struct _GAppLaunchContext GAppLaunchContext;

namespace kvipc {

enum class BusAnswer
{
  answers,  // a connection was made and greeted within the bound
  absent,   // no session bus: nothing to join, as refused at once
  silent,   // no answer within the bound
  // No thread to spare for the probe (a user's limit on processes): GLib's
  // own connection, which needs a thread of its own and ends the program
  // when it gets none, is not to be tried either.
  untried,
};

// Tries a connection of its own to the session bus on a helper thread and
// waits at most `bound` for its greeting. A silent bus's attempt is
// cancelled and left to end on its own.
BusAnswer probeSessionBus(std::chrono::milliseconds bound);

// This run's session bus, settled before anything joins it: GTK's start
// (its accessibility bridge), GIO's first file (its gvfs module) and the
// settings would each wait for good on a bus that takes the connection but
// never answers. The first call probes the bus (a few seconds at most);
// where it does not answer, or cannot be tried, it points this process at
// no session bus and leaves off what would wait on one (the accessibility
// bridge, GIO's remote file systems and volume monitors) for this process
// alone, and says so once on standard error. Where the bus answers, or
// there is none, nothing is changed. Later calls return the first answer.
// Called before GTK starts, on the main thread.
BusAnswer settleSessionBus();

// Gives the programs this process starts (a launch through GIO) the
// environment the user started it with, not the switches that
// settleSessionBus set for this process alone.
void giveUserEnvironment(GAppLaunchContext* context);

}  // namespace kvipc
