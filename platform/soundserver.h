// A look at the sound server before the audio layer asks SDL for a device.
//
// SDL's sound drivers wait for their server without a bound, and SDL holds
// its audio's own lock while one waits: a server that takes the connection
// and never answers would hold every later open of the process for good,
// and a server started in its place would never be used. So before each
// open, where SDL may use a PulseAudio server (PulseAudio itself or
// PipeWire's server for its clients), the layer connects to that server on
// its own, bounded, with a loop of its own that never waits without a
// timeout: a server that does not answer within the bound is not handed
// to SDL, and the next open looks again.
//
// libpulse is loaded at the first look (SDL loads it the same way): where
// it is missing there is no such server to look at.
#pragma once

#include <chrono>

namespace kvaudio {

enum class ServerLook
{
  answers,     // the server answered: SDL may connect to it
  none,        // no such server to ask (none there, refused, not the driver SDL uses)
  notAnswers,  // the server took the connection and did not answer in time
};

// Looks at the sound server SDL would connect to, at most `bound` of the
// time the calling thread could run (its waits for a processor on a busy
// machine are left out). Any thread; never waits longer.
ServerLook lookAtSoundServer(std::chrono::milliseconds bound);

}  // namespace kvaudio
