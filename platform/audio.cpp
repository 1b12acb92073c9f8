#include "platform/audio.h"

#include <SDL.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/threadstart.h"

namespace kvaudio {

namespace {

using Clock = std::chrono::steady_clock;

int64_t ticksNow()
{
  return Clock::now().time_since_epoch().count();
}

// What the device thread answered for a stream's device.
enum class Answer
{
  waiting,  // not yet
  device,   // a device opened
  none,     // none opened
  tooLate,  // none in time: the stream gave up waiting (a device coming
            // later is closed unused)
};

}  // namespace

struct Stream
{
  bool manual = false;  // of the manual backend: no device thread, no SDL
  StreamRequest request;
  Clock::time_point openedAt;
  std::atomic<int32_t> framesPerCallback{0};
  std::atomic<int32_t> channels{0};

  // The device's answer, published under answerLock by the device thread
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

// ---- The device thread -----------------------------------------------------------------
//
// One thread runs every SDL audio call, in the order asked, so that a call
// held by a sound server that does not answer holds nothing else: the
// threads that ask wait on it at most a bound, a window's thread never. It
// lives as long as the process (its state is never destroyed: it may be
// inside SDL at the exit) and sleeps while nothing is asked.

class DeviceThread
{
public:
  // Queues `job`; false when no thread could be had for it (the job is then
  // dropped).
  bool post(std::function<void()> job)
  {
    std::lock_guard lock(lock_);
    if (!started_) {
      if (!kvsys::startDetachedThread([this] { run(); }))
        return false;
      started_ = true;
    }
    jobs_.push_back(std::move(job));
    wake_.notify_one();
    return true;
  }

private:
  void run()
  {
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock lock(lock_);
        wake_.wait(lock, [this] { return !jobs_.empty(); });
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
      job();
    }
  }

  std::mutex lock_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  bool started_ = false;
};

DeviceThread& deviceThread()
{
  static auto* const thread = new DeviceThread;
  return *thread;
}

// Runs `ask` on the device thread and waits for its answer at most `bound`;
// false (and `fallback` kept) when none came in time.
template <typename T>
T askDeviceThread(std::function<T()> ask, T fallback, std::chrono::milliseconds bound)
{
  struct Reply
  {
    std::mutex lock;
    std::condition_variable came;
    bool done = false;
    T value;
  };
  auto reply = std::make_shared<Reply>();
  const bool posted = deviceThread().post([reply, ask = std::move(ask)] {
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

// ---- SDL's audio, on the device thread only -------------------------------------------

struct SdlAudio
{
  bool ready = false;     // SDL's audio started
  bool lookAgain = true;  // start it afresh before the next open
  int openDevices = 0;    // devices open now
  bool saidNoOutput = false;
};
SdlAudio gSdl;

void sayNoOutputOnce(const char* why)
{
  if (gSdl.saidNoOutput)
    return;
  gSdl.saidNoOutput = true;
  std::fprintf(stderr, "kovrelin-browser: no audio output (%s): sound plays silently\n", why);
}

// Starts SDL's audio afresh: the drivers are looked for again (a sound
// server that came since is found). Only while no device is open.
void restartSdl()
{
  if (gSdl.ready)
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  gSdl.ready = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  gSdl.lookAgain = false;
  if (!gSdl.ready)
    sayNoOutputOnce(SDL_GetError());
}

// Whether SDL's audio runs, started (afresh when asked) where no device is
// open.
bool sdlReady()
{
  if ((!gSdl.ready || gSdl.lookAgain) && gSdl.openDevices == 0)
    restartSdl();
  return gSdl.ready;
}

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

// Opens the stream's device into `have`; 0 when none opens.
SDL_AudioDeviceID openSdlDevice(Stream* s, SDL_AudioSpec* have)
{
  if (!sdlReady())
    return 0;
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
  const SDL_AudioDeviceID id = SDL_OpenAudioDevice(name, r.capture ? 1 : 0, &want, have, allowed);
  if (id != 0)
    ++gSdl.openDevices;
  return id;
}

void closeSdlDevice(SDL_AudioDeviceID id)
{
  SDL_CloseAudioDevice(id);
  --gSdl.openDevices;
}

// Publishes the device's answer for the stream, unless it gave up waiting
// or was let go meanwhile: then false.
bool answerStream(Stream* s, SDL_AudioDeviceID id, const SDL_AudioSpec& have)
{
  bool wanted = false;
  {
    std::lock_guard lock(s->answerLock);
    wanted = s->answer.load() == Answer::waiting && !s->closed.load();
    if (wanted && id != 0) {
      if (s->request.deviceChannels)
        s->channels.store(have.channels);
      s->framesPerCallback.store(have.samples);
      s->device.store(id);
      s->answeredAt.store(ticksNow());
    }
    if (wanted)
      s->answer.store(id != 0 ? Answer::device : Answer::none);
  }
  s->answered.notify_all();
  return wanted;
}

// The device thread's open: a device that does not open is looked for once
// more with SDL's audio started afresh (a server restarted since the last
// start), unless it was just started or another device is open.
void openDevice(Stream* s)
{
  if (s->closed.load())
    return;  // let go before its turn: no one wants its device
  const bool wasFresh = !gSdl.ready || gSdl.lookAgain;
  SDL_AudioSpec have{};
  SDL_AudioDeviceID id = openSdlDevice(s, &have);
  if (id == 0 && !wasFresh && gSdl.openDevices == 0) {
    gSdl.lookAgain = true;
    id = openSdlDevice(s, &have);
  }
  gSdl.lookAgain = id == 0;
  if (id == 0)
    sayNoOutputOnce(SDL_GetError());
  else
    gSdl.saidNoOutput = false;  // a later loss is said again
  if (!answerStream(s, id, have) && id != 0)
    closeSdlDevice(id);  // answered too late, or let go meanwhile
}

void startDevice(Stream* s)
{
  if (const SDL_AudioDeviceID id = s->device.load(); id != 0 && s->running.load())
    SDL_PauseAudioDevice(id, 0);
}

void pauseDevice(Stream* s)
{
  if (const SDL_AudioDeviceID id = s->device.load(); id != 0 && !s->running.load())
    SDL_PauseAudioDevice(id, 1);
}

// The stream's last job: its device closed, the stream deleted (no other job
// of it follows, and its owner let it go).
void closeDevice(Stream* s)
{
  if (const SDL_AudioDeviceID id = s->device.load(); id != 0) {
    closeSdlDevice(id);
    // A device lost or silent: its server may have gone or restarted.
    if (s->deviceGone.load() || s->seenSilent.load())
      gSdl.lookAgain = true;
  }
  delete s;
}

// Queues a job of the stream on the device thread; false when there is no
// device thread.
bool postDeviceJob(Stream* s, void (*job)(Stream*))
{
  return deviceThread().post([s, job] { job(s); });
}

// ---- Waiting for the answer ----------------------------------------------------------------

Clock::time_point answerDeadline(const Stream* s)
{
  return s->openedAt + kDeviceAnswerBound;
}

// Gives up on a device that has not answered by its deadline: the stream
// plays on the null output, and a device opening later is closed unused.
Answer settleAnswer(Stream* s)
{
  std::lock_guard lock(s->answerLock);
  if (s->answer.load() == Answer::waiting && Clock::now() >= answerDeadline(s))
    s->answer.store(Answer::tooLate);
  return s->answer.load();
}

// Waits for the device's answer until its deadline, or until `until` says
// to stop waiting; returns what came.
template <typename Until>
Answer waitForAnswer(Stream* s, Until until)
{
  {
    std::unique_lock lock(s->answerLock);
    s->answered.wait_until(lock, answerDeadline(s),
                           [&] { return s->answer.load() != Answer::waiting || until(); });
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
  return answer == Answer::none || answer == Answer::tooLate;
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
// while its stream ran (its server hangs).
bool deviceSilent(const Stream* s)
{
  if (!s->running.load())
    return false;
  const int64_t since = std::max({s->startedAt.load(), s->answeredAt.load(),
                                  s->lastDeviceCall.load(std::memory_order_relaxed)});
  const auto bound = std::chrono::duration_cast<Clock::duration>(kDeviceAnswerBound).count();
  return ticksNow() - since > bound;
}

}  // namespace

Stream* openStream(const StreamRequest& request)
{
  if (!request.callback || request.channels < 1 || request.channels > 8 || request.rate < 1)
    return nullptr;
  auto* s = new Stream;
  s->request = request;
  s->openedAt = Clock::now();
  s->channels.store(request.channels);
  s->framesPerCallback.store(std::clamp(request.framesPerCallback, 1, 8192));
  s->scratch.assign(size_t(s->framesPerCallback.load()) * size_t(request.channels), 0.0f);
  std::lock_guard lock(gLock);
  if (gManual) {
    s->manual = true;
    s->answer.store(Answer::device);
    gLatestManual = s;
  } else if (!postDeviceJob(s, openDevice)) {
    std::fprintf(stderr,
                 "kovrelin-browser: no thread to open the audio device: sound plays "
                 "silently\n");
    s->answer.store(Answer::none);
  }
  return s;
}

DeviceState awaitStreamAnswer(Stream* s)
{
  if (s)
    waitForAnswer(s, [] { return false; });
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
  if (!postDeviceJob(s, closeDevice))
    delete s;  // no device thread: no device either
}

DeviceState streamDeviceState(const Stream* s)
{
  if (!s)
    return DeviceState::none;
  switch (s->answer.load()) {
    case Answer::waiting:
      return Clock::now() < answerDeadline(s) ? DeviceState::opening : DeviceState::notAnswering;
    case Answer::none:
      return DeviceState::none;
    case Answer::tooLate:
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
  return askDeviceThread<bool>([] { return true; }, false, bound);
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
  return askDeviceThread<std::vector<Device>>(
      [capture] {
        std::vector<Device> list;
        if (!sdlReady())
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
