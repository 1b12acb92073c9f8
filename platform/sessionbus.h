// Whether the session bus answers: joining a bus that takes the connection
// but never answers would otherwise hold the start for ever, since neither
// GLib's shared bus connection nor the libraries that use it (settings,
// accessibility) bound their wait.
#pragma once

#include <chrono>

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

// Points this process (and the programs it starts) at no session bus, so
// that nothing in it waits on a silent one: GIO, settings and the
// accessibility bridge then go on as without a bus.
void forgetSessionBus();

}  // namespace kvipc
