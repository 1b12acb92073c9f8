#include "platform/audio.h"

#include <SDL.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/devicelanes.h"
#include "platform/soundserver.h"
#include "platform/threadstart.h"

namespace kvaudio {

namespace {

using Clock = std::chrono::steady_clock;

int64_t ticksNow()
{
  return Clock::now().time_since_epoch().count();
}

// What the device lanes answered for a stream's device.
enum class Answer
{
  waiting,  // not yet
  device,   // a device opened
  none,     // none opened
  tooLate,  // none in time: the stream gave up waiting (a device coming
            // later is closed unused)
  held,     // none asked: its server does not answer, or calls to the
            // device that have not returned hold SDL's audio or as many
            // lanes as may be left
};

}  // namespace

struct Stream
{
  bool manual = false;  // of the manual backend: no device lanes, no SDL
  StreamRequest request;
  // Its jobs went to the device lanes (the last one lets it go).
  bool onLanes = false;
  std::atomic<int32_t> framesPerCallback{0};
  std::atomic<int32_t> channels{0};

  // The device's answer, published under answerLock by its lane
  // (or by a wait giving up on it) and read without it.
  std::mutex answerLock;
  std::condition_variable answered;
  std::atomic<Answer> answer{Answer::waiting};
  std::atomic<SDL_AudioDeviceID> device{0};

  std::atomic<bool> running{false};
  // Raised by the device's callback while it is in it, for a stop to know
  // when the callback has left it.
  std::atomic<bool> inCallback{false};
  std::atomic<bool> closed{false};              // let go: its device is no longer wanted
  std::atomic<bool> deviceGone{false};          // its driver lost the device
  mutable std::atomic<bool> seenSilent{false};  // found not answering while it ran
  std::atomic<int64_t> startedAt{0};            // ticks of the last start
  std::atomic<int64_t> answeredAt{0};           // ticks of the device's answer
  std::atomic<int64_t> lastDeviceCall{0};
  std::atomic<int> deviceThread{0};  // SDL's audio thread of its device
  // The last call of the device a look at the stream saw, and its audio
  // thread's wait for a processor then.
  mutable std::atomic<int64_t> silenceFrom{0};
  mutable std::atomic<int64_t> waitedAtSilenceFrom{0};

  std::atomic<uint64_t> guarded{0};  // output samples the guard changed
  std::thread pacer;                 // the null output's thread
  std::vector<float> scratch;        // the null output's samples
};

namespace {

std::mutex gLock;
bool gManual = false;
Stream* gLatestManual = nullptr;
// A manual stream's callback runs under this lock, as SDL runs a device's
// under the device lock: a stop or a close waits for the call under way.
std::mutex gManualCallback;

// Returns once no manual callback is under way.
void awaitManualCallback()
{
  const std::lock_guard callbackDone(gManualCallback);
}

// ---- The device lanes -----------------------------------------------------------------
//
// Every SDL audio call runs on the device lanes, a stream's in the order
// asked, so that a call held by a sound server that does not answer holds
// nothing else: the threads that ask wait on it at most a bound, a
// window's thread never. Each new stream looks afresh: a call that has
// gone unanswered for kDeviceAnswerBound is left to its thread, and a
// fresh one serves the next (at most kMostLeftLanes left at once). The
// lanes live as long as the process (a thread may be inside SDL at the
// exit) and sleep while nothing is asked.

constexpr int kMostLeftLanes = 4;

DeviceLanes& lanes()
{
  // SDL keeps per-thread data (its error text) for threads it did not start.
  static auto* const lanes =
      new DeviceLanes(kDeviceAnswerBound, kMostLeftLanes, [] { SDL_TLSCleanup(); });
  return *lanes;
}

// Runs `ask` on a lane and waits for its answer at most `bound`; `fallback`
// when none came in time.
template <typename T>
T askDeviceLanes(std::function<T()> ask, T fallback, std::chrono::milliseconds bound)
{
  struct Reply
  {
    std::mutex lock;
    std::condition_variable came;
    bool done = false;
    T value;
  };
  auto reply = std::make_shared<Reply>();
  const bool posted = lanes().post(nullptr, [reply, ask = std::move(ask)] {
    T value = ask();
    std::lock_guard lock(reply->lock);
    reply->value = std::move(value);
    reply->done = true;
    reply->came.notify_all();
  });
  if (!posted)
    return fallback;
  std::unique_lock lock(reply->lock);
  if (!reply->came.wait_for(lock, bound, [&] { return reply->done; }))
    return fallback;
  return std::move(reply->value);
}

// ---- SDL's audio, on the device lanes only --------------------------------------------
//
// A lane left to a call may come back from SDL while a fresh one calls it:
// what is kept of SDL's audio is guarded, and SDL's audio is started afresh
// only while no other call of it is under way and no device is open (a
// start under a call still held in the driver would pull its state from
// under it).

struct SdlAudio
{
  std::mutex lock;
  bool ready = false;       // SDL's audio started
  bool lookAgain = true;    // start it afresh before the next open
  bool restarting = false;  // a lane starts it afresh now
  int openDevices = 0;      // devices open now
  int callsUnderWay = 0;    // calls of SDL's audio under way on the lanes
  bool saidNoOutput = false;
  bool saidLanesFull = false;
};
SdlAudio gSdl;

void sayNoOutputOnce(const std::string& why)
{
  {
    const std::lock_guard hold(gSdl.lock);
    if (gSdl.saidNoOutput)
      return;
    gSdl.saidNoOutput = true;
  }
  std::fprintf(stderr, "kovrelin-browser: no audio output (%s): sound plays silently\n",
               why.c_str());
}

// Says once, until a lane is left again, that the calls to the sound device
// left to their threads are as many as may be.
void sayLanesFull(bool full)
{
  {
    const std::lock_guard hold(gSdl.lock);
    if (gSdl.saidLanesFull == full)
      return;
    gSdl.saidLanesFull = full;
  }
  if (full)
    std::fprintf(stderr,
                 "kovrelin-browser: %d calls to the sound device have not returned: no more is "
                 "asked of it until one does; sound plays silently\n",
                 kMostLeftLanes);
}

void askToLookAgain()
{
  const std::lock_guard hold(gSdl.lock);
  gSdl.lookAgain = true;
}

enum class SdlState
{
  ready,
  none,  // SDL's audio does not run: no driver found
  held,  // a lane starts it afresh in a call that has not returned
};

// One call of SDL's audio, entered for the entry's life: SDL's audio started
// afresh first where that was asked and nothing else is in it (a sound
// server that came, or came back, is found).
class SdlEntry
{
public:
  SdlEntry() : state_(enter()) {}
  ~SdlEntry()
  {
    if (state_ == SdlState::ready) {
      const std::lock_guard hold(gSdl.lock);
      --gSdl.callsUnderWay;
    }
  }
  SdlEntry(const SdlEntry&) = delete;
  SdlEntry& operator=(const SdlEntry&) = delete;

  SdlState state() const { return state_; }
  bool restarted() const { return restarted_; }

private:
  SdlState enter()
  {
    std::unique_lock hold(gSdl.lock);
    if (gSdl.restarting)
      return SdlState::held;
    if ((!gSdl.ready || gSdl.lookAgain) && gSdl.openDevices == 0 && gSdl.callsUnderWay == 0) {
      gSdl.restarting = true;
      const bool wasReady = gSdl.ready;
      hold.unlock();
      if (wasReady)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
      const bool ready = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
      const std::string why = ready ? std::string() : SDL_GetError();
      hold.lock();
      gSdl.ready = ready;
      gSdl.lookAgain = false;
      gSdl.restarting = false;
      restarted_ = true;
      if (!ready) {
        hold.unlock();
        sayNoOutputOnce(why);
        return SdlState::none;
      }
    }
    if (!gSdl.ready)
      return SdlState::none;
    ++gSdl.callsUnderWay;
    return SdlState::ready;
  }

  bool restarted_ = false;
  SdlState state_;
};

// Runs the stream's callback on `frames` frames; an output stream's samples
// then pass the guard.
void runCallback(Stream* s, float* samples, int32_t frames)
{
  s->request.callback(samples, frames, s->request.user);
  if (s->request.capture || frames <= 0)
    return;
  const size_t count = size_t(frames) * size_t(s->channels.load(std::memory_order_relaxed));
  if (const uint32_t changed = guardSamples(samples, count))
    s->guarded.fetch_add(changed, std::memory_order_relaxed);
}

// SDL's audio thread. The stream's callback runs only while the stream
// runs: a stop lowers `running`, then waits while `inCallback` is up, so
// that once it returns no call is under way or to come (both flags
// sequentially consistent: one of the two sees the other's store). A device
// its driver lost is still called at its pace, with nothing heard.
void sdlCallback(void* user, Uint8* bytes, int length)
{
  auto* s = static_cast<Stream*>(user);
  s->lastDeviceCall.store(ticksNow(), std::memory_order_relaxed);
  if (s->deviceThread.load(std::memory_order_relaxed) == 0)
    s->deviceThread.store(threadId(), std::memory_order_relaxed);
  if (SDL_GetAudioDeviceStatus(s->device.load(std::memory_order_relaxed)) == SDL_AUDIO_STOPPED)
    s->deviceGone.store(true, std::memory_order_relaxed);
  s->inCallback.store(true);
  if (s->running.load()) {
    const int32_t frameBytes = int32_t(sizeof(float)) * s->channels.load(std::memory_order_relaxed);
    runCallback(s, reinterpret_cast<float*>(bytes), length / frameBytes);
  } else {
    std::fill_n(bytes, size_t(std::max(length, 0)), Uint8(0));
  }
  s->inCallback.store(false);
}

// What an open found: the device (0 for none), and SDL's audio.
struct Opened
{
  SDL_AudioDeviceID id = 0;
  SdlState sdl = SdlState::none;
  bool restarted = false;  // SDL's audio was started afresh for it
};

// Opens the stream's device into `have`.
Opened openSdlDevice(Stream* s, SDL_AudioSpec* have)
{
  const SdlEntry entry;
  Opened opened{0, entry.state(), entry.restarted()};
  if (entry.state() != SdlState::ready)
    return opened;
  const StreamRequest& r = s->request;
  SDL_AudioSpec want{};
  want.freq = r.rate;
  want.format = AUDIO_F32SYS;
  want.channels = Uint8(r.deviceChannels ? 0 : r.channels);
  want.samples = Uint16(std::clamp(r.framesPerCallback, 64, 8192));
  want.callback = sdlCallback;
  want.userdata = s;
  const char* name = nullptr;
  if (r.device > 0)
    name = SDL_GetAudioDeviceName(r.device - 1, r.capture ? 1 : 0);
  // No allowed changes but the device's own channel count when asked: SDL
  // converts rate, format and channels for the device.
  const int allowed = r.deviceChannels ? SDL_AUDIO_ALLOW_CHANNELS_CHANGE : 0;
  opened.id = SDL_OpenAudioDevice(name, r.capture ? 1 : 0, &want, have, allowed);
  if (opened.id != 0) {
    const std::lock_guard hold(gSdl.lock);
    ++gSdl.openDevices;
  }
  return opened;
}

// Closes a device that opened; `lookAgain`: SDL's audio is started afresh
// before the next open (its server may have gone, hung or been replaced).
void closeSdlDevice(SDL_AudioDeviceID id, bool lookAgain)
{
  {
    const SdlEntry entry;
    SDL_CloseAudioDevice(id);
  }
  const std::lock_guard hold(gSdl.lock);
  --gSdl.openDevices;
  gSdl.lookAgain = gSdl.lookAgain || lookAgain;
}

// Publishes the device's answer for the stream, unless it gave up waiting
// or was let go meanwhile: then false.
bool answerStream(Stream* s, const Opened& opened, const SDL_AudioSpec& have)
{
  bool wanted = false;
  {
    std::lock_guard lock(s->answerLock);
    wanted = s->answer.load() == Answer::waiting && !s->closed.load();
    if (wanted && opened.id != 0) {
      if (s->request.deviceChannels)
        s->channels.store(have.channels);
      s->framesPerCallback.store(have.samples);
      s->device.store(opened.id);
      s->answeredAt.store(ticksNow());
    }
    if (wanted)
      s->answer.store(opened.id != 0                 ? Answer::device
                      : opened.sdl == SdlState::held ? Answer::held
                                                     : Answer::none);
  }
  s->answered.notify_all();
  return wanted;
}

// A lane's open: a device that does not open is looked for once more with
// SDL's audio started afresh (a server restarted since the last start),
// unless it was just started or another device is open.
void openDevice(Stream* s)
{
  if (s->closed.load())
    return;  // let go before its turn: no one wants its device
  SDL_AudioSpec have{};
  if (lookAtSoundServer(kDeviceAnswerBound) == ServerLook::notAnswers) {
    // Not handed to SDL, which would wait on it for good: the next open
    // looks again.
    askToLookAgain();
    sayNoOutputOnce("the sound server does not answer");
    answerStream(s, Opened{0, SdlState::held, false}, have);
    return;
  }
  Opened opened = openSdlDevice(s, &have);
  if (opened.id == 0 && opened.sdl == SdlState::ready && !opened.restarted) {
    askToLookAgain();
    opened = openSdlDevice(s, &have);
  }
  if (opened.id == 0 && opened.sdl != SdlState::held) {
    askToLookAgain();
    sayNoOutputOnce(SDL_GetError());
  } else if (opened.id != 0) {
    const std::lock_guard hold(gSdl.lock);
    gSdl.lookAgain = false;
    gSdl.saidNoOutput = false;  // a later loss is said again
  }
  if (!answerStream(s, opened, have) && opened.id != 0)
    closeSdlDevice(opened.id, true);  // answered too late, or let go meanwhile
}

void startDevice(Stream* s)
{
  if (const SDL_AudioDeviceID id = s->device.load(); id != 0 && s->running.load()) {
    const SdlEntry entry;
    SDL_PauseAudioDevice(id, 0);
  }
}

void pauseDevice(Stream* s)
{
  if (const SDL_AudioDeviceID id = s->device.load(); id != 0 && !s->running.load()) {
    const SdlEntry entry;
    SDL_PauseAudioDevice(id, 1);
  }
}

// The stream's last job: its device closed, the stream deleted (no other job
// of it follows, and its owner let it go). A device that went away, stopped
// answering or never answered in time: its server may have gone, hung or
// been replaced, and the next open looks for it afresh.
void closeDevice(Stream* s)
{
  const Answer answer = s->answer.load();
  const bool lookAgain = s->deviceGone.load() || s->seenSilent.load() ||
                         answer == Answer::tooLate || answer == Answer::held;
  if (const SDL_AudioDeviceID id = s->device.load(); id != 0)
    closeSdlDevice(id, lookAgain);
  else if (lookAgain)
    askToLookAgain();
  delete s;
}

// Queues a job of the stream on its lane; false when no thread could be
// had for it.
bool postDeviceJob(Stream* s, void (*job)(Stream*))
{
  return lanes().post(s, [s, job] { job(s); });
}

// ---- Waiting for the answer ----------------------------------------------------------------

// How often a wait for a device's answer looks at its lane's call.
constexpr std::chrono::milliseconds kAnswerLookEvery{50};

// Gives up on a device whose open has gone unanswered (its lane's call
// waits in it for the bound, counted in time the lane could run): the
// stream plays on the null output, and a device opening later is closed
// unused.
Answer settleAnswer(Stream* s)
{
  std::lock_guard lock(s->answerLock);
  if (s->answer.load() == Answer::waiting && lanes().unanswered(s))
    s->answer.store(Answer::tooLate);
  return s->answer.load();
}

// Waits for the device's answer until its open has gone unanswered, or
// until `until` says to stop waiting; returns what came.
template <typename Until>
Answer waitForAnswer(Stream* s, Until until)
{
  for (;;) {
    {
      std::unique_lock lock(s->answerLock);
      if (s->answered.wait_for(lock, kAnswerLookEvery,
                               [&] { return s->answer.load() != Answer::waiting || until(); }))
        break;
    }
    if (settleAnswer(s) != Answer::waiting)
      break;
  }
  return settleAnswer(s);
}

// Wakes a wait for the stream's answer, to look at its stop.
void wakeAnswerWait(Stream* s)
{
  {
    const std::lock_guard lock(s->answerLock);
  }
  s->answered.notify_all();
}

bool onNullOutput(Answer answer)
{
  return answer == Answer::none || answer == Answer::tooLate || answer == Answer::held;
}

// The null output's thread: once no device answered, calls the callback at
// the device's pace while the stream runs.
void pace(Stream* s)
{
  const Answer answer =
      waitForAnswer(s, [s] { return !s->running.load(std::memory_order_acquire); });
  if (!onNullOutput(answer))
    return;
  const int32_t frames = s->framesPerCallback.load();
  const auto period =
      std::chrono::duration<double>(double(frames) / double(std::max(s->request.rate, 1)));
  auto next = Clock::now();
  while (s->running.load(std::memory_order_acquire)) {
    runCallback(s, s->scratch.data(), frames);
    next += std::chrono::duration_cast<Clock::duration>(period);
    std::this_thread::sleep_until(next);
  }
}

// Whether a device that opened has asked for no sound for kDeviceAnswerBound
// while its stream ran (its server hangs), counted in time its audio
// thread could have run: the thread's waits for a processor since its last
// call, as the looks at the stream see them, are left out (a busy machine
// kept it from running, not its server).
bool deviceSilent(const Stream* s)
{
  if (!s->running.load())
    return false;
  const int64_t since = std::max({s->startedAt.load(), s->answeredAt.load(),
                                  s->lastDeviceCall.load(std::memory_order_relaxed)});
  const int thread = s->deviceThread.load(std::memory_order_relaxed);
  const int64_t waited = thread != 0 ? waitedForProcessorNs(thread) : 0;
  if (s->silenceFrom.exchange(since) != since)
    s->waitedAtSilenceFrom.store(waited);
  const int64_t keptFromRunning = std::max<int64_t>(waited - s->waitedAtSilenceFrom.load(), 0);
  const auto bound = std::chrono::duration_cast<Clock::duration>(kDeviceAnswerBound).count();
  return ticksNow() - since - keptFromRunning > bound;
}

}  // namespace

Stream* openStream(const StreamRequest& request)
{
  if (!request.callback || request.channels < 1 || request.channels > 8 || request.rate < 1)
    return nullptr;
  auto* s = new Stream;
  s->request = request;
  s->channels.store(request.channels);
  s->framesPerCallback.store(std::clamp(request.framesPerCallback, 1, 8192));
  s->scratch.assign(size_t(s->framesPerCallback.load()) * size_t(request.channels), 0.0f);
  std::lock_guard lock(gLock);
  if (gManual) {
    s->manual = true;
    s->answer.store(Answer::device);
    gLatestManual = s;
    return s;
  }
  // Each stream looks afresh: a call that has gone unanswered is left to
  // its thread, and this one's open goes to a fresh lane.
  const bool full = lanes().lookAfresh() == DeviceLanes::Look::full;
  sayLanesFull(full);
  if (full) {
    s->answer.store(Answer::held);
  } else if (postDeviceJob(s, openDevice)) {
    s->onLanes = true;
  } else {
    std::fprintf(stderr,
                 "kovrelin-browser: no thread to open the audio device: sound plays "
                 "silently\n");
    s->answer.store(Answer::none);
  }
  return s;
}

DeviceState awaitStreamAnswer(Stream* s)
{
  // A net for a lane that never gets a processor: its answer is not known.
  constexpr auto kNet = 4 * kDeviceAnswerBound;
  if (s) {
    const auto giveUpAt = Clock::now() + kNet;
    waitForAnswer(s, [&] { return Clock::now() >= giveUpAt; });
  }
  return streamDeviceState(s);
}

bool startStream(Stream* s)
{
  if (!s)
    return false;
  if (s->running.exchange(true))
    return true;
  s->startedAt.store(ticksNow());
  if (s->manual)
    return true;
  if (s->onLanes)
    postDeviceJob(s, startDevice);
  const Answer answer = s->answer.load();
  if (answer == Answer::device)
    return true;
  // Waiting for the device, or none came: the pacer plays the null output
  // once none came in time.
  if (!kvsys::startThread(s->pacer, [s] { pace(s); }) && answer != Answer::waiting)
    s->running.store(false);  // no thread to spare: nothing would call the callback
  return s->running.load();
}

void stopStream(Stream* s)
{
  if (!s || !s->running.exchange(false))
    return;
  if (s->manual) {
    awaitManualCallback();
    return;
  }
  wakeAnswerWait(s);
  if (s->pacer.joinable())
    s->pacer.join();
  // A call of the device under way is in our callback, never in the device:
  // it ends at once.
  while (s->inCallback.load())
    std::this_thread::yield();
  if (s->onLanes)
    postDeviceJob(s, pauseDevice);
}

void closeStream(Stream* s)
{
  if (!s)
    return;
  stopStream(s);
  if (s->manual) {
    {
      std::lock_guard lock(gLock);
      if (gLatestManual == s)
        gLatestManual = nullptr;
    }
    awaitManualCallback();  // gone from gLatestManual: no later call finds it
    delete s;
    return;
  }
  s->closed.store(true);
  // Its jobs run in order: the close, last, deletes it.
  if (!s->onLanes || !postDeviceJob(s, closeDevice))
    delete s;  // nothing asked of a lane, or no lane: no device either
}

DeviceState streamDeviceState(const Stream* s)
{
  if (!s)
    return DeviceState::none;
  switch (s->answer.load()) {
    case Answer::waiting:
      return lanes().unanswered(s) ? DeviceState::notAnswering : DeviceState::opening;
    case Answer::none:
      return DeviceState::none;
    case Answer::tooLate:
    case Answer::held:
      return DeviceState::notAnswering;
    case Answer::device:
      break;
  }
  if (s->manual)
    return DeviceState::playing;
  if (s->deviceGone.load(std::memory_order_relaxed))
    return DeviceState::gone;
  if (deviceSilent(s)) {
    s->seenSilent.store(true);
    return DeviceState::notAnswering;
  }
  return DeviceState::playing;
}

bool awaitDeviceWork(std::chrono::milliseconds bound)
{
  // Every lane, those left to a call included: a stream's close may be on
  // one left behind its open that came back late.
  const auto giveUpAt = Clock::now() + bound;
  while (!lanes().idle()) {
    if (Clock::now() >= giveUpAt)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

uint64_t streamGuardedSamples(const Stream* s)
{
  return s ? s->guarded.load(std::memory_order_relaxed) : 0;
}

uint32_t guardSamples(float* samples, size_t count)
{
  uint32_t changed = 0;
  for (size_t i = 0; i < count; ++i) {
    const float v = samples[i];
    if (v >= -1.0f && v <= 1.0f)
      continue;  // NaN fails both comparisons
    samples[i] = v > 1.0f ? 1.0f : (v < -1.0f ? -1.0f : 0.0f);
    ++changed;
  }
  return changed;
}

bool isStreamRunning(const Stream* s)
{
  return s && s->running.load(std::memory_order_acquire);
}

Backend streamBackend(const Stream* s)
{
  if (!s)
    return Backend::null;
  if (s->manual)
    return Backend::manual;
  return s->answer.load() == Answer::device ? Backend::sdl : Backend::null;
}

int32_t streamFramesPerCallback(const Stream* s)
{
  return s ? s->framesPerCallback.load() : 0;
}

int32_t streamChannels(const Stream* s)
{
  return s ? s->channels.load() : 0;
}

bool isStreamDeviceAlive(const Stream* s)
{
  if (!s)
    return false;
  if (streamBackend(s) == Backend::sdl)
    return !s->deviceGone.load(std::memory_order_relaxed);
  return s->manual || !s->request.capture;
}

std::vector<Device> devices(bool capture)
{
  {
    std::lock_guard lock(gLock);
    if (gManual)
      return {};
  }
  return askDeviceLanes<std::vector<Device>>(
      [capture] {
        std::vector<Device> list;
        const SdlEntry entry;
        if (entry.state() != SdlState::ready)
          return list;
        const int count = SDL_GetNumAudioDevices(capture ? 1 : 0);
        for (int i = 0; i < count; ++i) {
          Device d;
          if (const char* name = SDL_GetAudioDeviceName(i, capture ? 1 : 0))
            d.name = name;
          SDL_AudioSpec spec{};
          if (SDL_GetAudioDeviceSpec(i, capture ? 1 : 0, &spec) == 0)
            d.channels = spec.channels;
          list.push_back(d);
        }
        return list;
      },
      {}, kDeviceAnswerBound);
}

void useManualBackend(bool on)
{
  std::lock_guard lock(gLock);
  gManual = on;
}

bool manualRender(float* samples, int32_t frames)
{
  const std::lock_guard callback(gManualCallback);
  Stream* s = nullptr;
  {
    std::lock_guard lock(gLock);
    s = gLatestManual;
  }
  if (!s || !s->running.load(std::memory_order_acquire) || frames < 0)
    return false;
  runCallback(s, samples, frames);
  return true;
}

}  // namespace kvaudio
