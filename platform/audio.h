// Audio devices: one interface for playing and capturing float samples
// through a callback, with three implementations:
//  - SDL2 audio (the real one): the device runs the callback on SDL's audio
//    thread, SDL converting rate and format for the device;
//  - the null output, used when no device answers (no sound card, no sound
//    server, one that does not answer): a thread of ours calls the callback
//    at real-time pace and the samples go nowhere; the program says so once
//    on standard error;
//  - the manual backend, for tests only: nothing runs by itself, the test
//    calls the open stream's callback with frame counts it chooses.
//
// Nothing of SDL runs on the caller's thread: starting SDL's audio, opening,
// starting, pausing and closing a device are done on the device lanes
// (platform/devicelanes.h), a stream's in order, so that a sound server
// that hangs (a stopped daemon) holds only the thread of its call. A
// stream is opened at once, waiting for its device's answer
// (DeviceState::opening); an open whose call has gone unanswered for
// kDeviceAnswerBound, counted in time its thread could have run, is no
// device for that stream, which then plays on the null output, and a
// device that answers later is closed unused. Each new stream looks
// afresh: a call that has gone unanswered is left to its thread (at most a
// few at once, said on standard error when the bound is reached) and a
// fresh thread serves the next. Before each open, the sound server SDL
// would connect to is looked at on its own, bounded (platform/soundserver.h):
// one that takes the connection and never answers is never handed to SDL,
// which would wait on it for good under its own lock. SDL's audio is
// started afresh (its drivers looked for again) before an open that
// follows one that found no device, or a device that went away, stopped
// answering or never answered, and an open that finds none is tried once
// more so: a sound server that comes late, comes back or is replaced is
// used.
//
// Samples are 32-bit floats, interleaved when there are two channels (left
// first). A stream is opened stopped; the callback runs only between start
// and stop, never after close returns. Whatever an output callback leaves
// passes the output guard (guardSamples) before the device sees it.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kvaudio {

// Fills `frames` frames of `samples` (output) or reads them (capture).
// Runs on the audio thread: it must not allocate or block.
using Callback = void (*)(float* samples, int32_t frames, void* user);

struct StreamRequest
{
  bool capture = false;
  int32_t rate = 44100;
  int32_t channels = 2;
  int32_t framesPerCallback = 1024;
  int32_t device = 0;  // 1-based index in the device list; 0: the default device
  Callback callback = nullptr;
  void* user = nullptr;
  // Capture: open the device with its own channel count (SDL's default count,
  // SDL_AUDIO_CHANNELS, when the driver does not say); `channels` then only
  // serves the null and manual backends. streamChannels tells what came.
  bool deviceChannels = false;
};

enum class Backend
{
  sdl,
  null,
  manual,
};

// Where a stream's sound goes.
enum class DeviceState
{
  opening,       // its device has not answered yet
  playing,       // a device takes it (a manual stream too)
  none,          // no device opened: heard nowhere
  notAnswering,  // its device did not answer in time, or has stopped taking
                 // sound for as long (a server that hangs): heard nowhere
  gone,          // its device went away while it ran: heard nowhere
};
// How long a device may take to open, or to ask for sound while its stream
// runs, before it counts as not answering: time its thread could have run
// (a busy machine's waits for a processor are left out).
inline constexpr std::chrono::milliseconds kDeviceAnswerBound{1500};

struct Stream;

// Opens a stream without waiting for its device: with the SDL backend the
// device is opened on the device lanes, and one that cannot be opened
// gives the null output (said once on standard error). Null only for a
// request without callback or with a channel count outside 1..8.
Stream* openStream(const StreamRequest& request);
// Waits until the stream's device has answered or its open has gone
// unanswered (and at most four times kDeviceAnswerBound), and returns what
// it found. For
// callers that may wait (a recording's set-up, a tool): a window's thread
// never waits on a device.
DeviceState awaitStreamAnswer(Stream* stream);
// Whether the stream runs: false for none, and for the null output when no
// thread can be started to pace it (a user's limit on processes). A stream
// still waiting for its device runs once it answers, on the device or on
// the null output.
bool startStream(Stream* stream);
// Stops the callback; when this returns the callback is not running. Never
// waits on the device (it waits only for a call of the callback under way).
void stopStream(Stream* stream);
// Stops the stream and lets it go; its device is closed behind it, on the
// device lanes.
void closeStream(Stream* stream);
bool isStreamRunning(const Stream* stream);
Backend streamBackend(const Stream* stream);
// Where the stream's sound goes now.
DeviceState streamDeviceState(const Stream* stream);
// The output samples the guard changed since the stream opened.
uint64_t streamGuardedSamples(const Stream* stream);
// What the device gave: its frames per callback, channels and rate.
int32_t streamFramesPerCallback(const Stream* stream);
// The channels of the callback's frames.
int32_t streamChannels(const Stream* stream);
// Whether the stream's device is there: an SDL device its driver still has
// (playing or paused), a manual stream, or the null output (an output
// stream still waiting for its device plays there meanwhile); the null
// stand-in of a capture device is not.
bool isStreamDeviceAlive(const Stream* stream);
// Waits until the device lanes have done what was asked of them so far
// (the last device closed; not the calls left to their threads), at most
// `bound`; false when they had not. For programs
// that end after a play (a tool writing SDL's disk driver's file): a
// window's thread never waits on the device lanes.
bool awaitDeviceWork(std::chrono::milliseconds bound);

// The output guard, where samples leave the program (the device callback
// and every audio-file writer): a sample above 1 becomes 1, below -1
// becomes -1 (infinities included), and NaN becomes 0 (silence), so that no
// value outside [-1, 1] reaches a device or a file. Returns how many
// samples it changed. Allocates nothing: safe on the audio thread.
uint32_t guardSamples(float* samples, size_t count);

struct Device
{
  std::string name;
  int32_t channels = 0;  // 0 when the driver does not say
};
// The devices SDL lists (none with the null or manual backend, or when the
// device lanes do not answer within kDeviceAnswerBound). For callers
// that may wait, as awaitStreamAnswer.
std::vector<Device> devices(bool capture);

// The manual backend: while on, every stream opened is a manual one.
void useManualBackend(bool on);
// Calls the callback of the most recently opened manual stream once with
// `frames` frames into `samples` (frames x channels floats) when it is
// started; false when no started manual stream exists.
bool manualRender(float* samples, int32_t frames);

}  // namespace kvaudio
