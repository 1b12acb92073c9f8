#include "platform/soundserver.h"

#include <cstdlib>
#include <dlfcn.h>
#include <mutex>
#include <pulse/context.h>
#include <pulse/mainloop.h>
#include <string>

#include "platform/asciicase.h"
#include "platform/devicelanes.h"
#include "platform/runclock.h"

namespace kvaudio {

namespace {

// How long one wait of the look's loop lasts at most: the look's bound is
// counted between them.
constexpr int kPollMicroseconds = 50'000;

// The part of libpulse the look uses, loaded once.
struct Pulse
{
  bool loaded = false;
  decltype(&pa_mainloop_new) mainloopNew = nullptr;
  decltype(&pa_mainloop_get_api) mainloopApi = nullptr;
  decltype(&pa_mainloop_prepare) prepare = nullptr;
  decltype(&pa_mainloop_poll) poll = nullptr;
  decltype(&pa_mainloop_dispatch) dispatch = nullptr;
  decltype(&pa_mainloop_free) mainloopFree = nullptr;
  decltype(&pa_context_new) contextNew = nullptr;
  decltype(&pa_context_connect) connect = nullptr;
  decltype(&pa_context_get_state) state = nullptr;
  decltype(&pa_context_disconnect) disconnect = nullptr;
  decltype(&pa_context_unref) unref = nullptr;
};

template <typename Function>
bool find(void* library, const char* name, Function* function)
{
  *function = reinterpret_cast<Function>(dlsym(library, name));
  return *function != nullptr;
}

const Pulse& pulse()
{
  static Pulse loaded;
  static std::once_flag once;
  std::call_once(once, [] {
    void* library = dlopen("libpulse.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!library)
      return;
    Pulse p;
    p.loaded = find(library, "pa_mainloop_new", &p.mainloopNew) &&
               find(library, "pa_mainloop_get_api", &p.mainloopApi) &&
               find(library, "pa_mainloop_prepare", &p.prepare) &&
               find(library, "pa_mainloop_poll", &p.poll) &&
               find(library, "pa_mainloop_dispatch", &p.dispatch) &&
               find(library, "pa_mainloop_free", &p.mainloopFree) &&
               find(library, "pa_context_new", &p.contextNew) &&
               find(library, "pa_context_connect", &p.connect) &&
               find(library, "pa_context_get_state", &p.state) &&
               find(library, "pa_context_disconnect", &p.disconnect) &&
               find(library, "pa_context_unref", &p.unref);
    if (p.loaded)
      loaded = p;
  });
  return loaded;
}

// Whether SDL may take a PulseAudio server: no driver named, or one of the
// drivers named is PulseAudio's.
bool sdlMayUsePulse()
{
  const char* named = std::getenv("SDL_AUDIODRIVER");
  if (named == nullptr || *named == '\0')
    return true;
  std::string drivers(named);
  for (char& c : drivers)
    c = kvtext::asciiLower(c);
  return drivers.find("pulse") != std::string::npos;
}

// The time the calling thread could have run since `startNs`: the steady
// time less its waits for a processor since `waitedAtStart`.
int64_t ranSince(int64_t startNs, int thread, int64_t waitedAtStart)
{
  const int64_t waited = waitedForProcessorNs(thread) - waitedAtStart;
  return kvsys::steadyNowNs() - startNs - (waited > 0 ? waited : 0);
}

// Connects to the server and runs the look's own loop until the server
// has answered, refused, or let the bound pass.
ServerLook connectBounded(const Pulse& p, int64_t boundNs)
{
  pa_mainloop* loop = p.mainloopNew();
  if (!loop)
    return ServerLook::none;
  pa_context* context = p.contextNew(p.mainloopApi(loop), "kovrelin-browser");
  ServerLook look = ServerLook::none;
  if (context && p.connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
    const int self = threadId();
    const int64_t waitedAtStart = waitedForProcessorNs(self);
    const int64_t startNs = kvsys::steadyNowNs();
    for (look = ServerLook::notAnswers; ranSince(startNs, self, waitedAtStart) < boundNs;) {
      const pa_context_state_t state = p.state(context);
      if (state == PA_CONTEXT_READY) {
        look = ServerLook::answers;
        break;
      }
      if (!PA_CONTEXT_IS_GOOD(state)) {
        look = ServerLook::none;
        break;
      }
      if (p.prepare(loop, kPollMicroseconds) < 0 || p.poll(loop) < 0 || p.dispatch(loop) < 0) {
        look = ServerLook::none;
        break;
      }
    }
  }
  if (context) {
    p.disconnect(context);
    p.unref(context);
  }
  p.mainloopFree(loop);
  return look;
}

}  // namespace

ServerLook lookAtSoundServer(std::chrono::milliseconds bound)
{
  if (!sdlMayUsePulse())
    return ServerLook::none;
  const Pulse& p = pulse();
  if (!p.loaded)
    return ServerLook::none;
  return connectBounded(p, std::chrono::nanoseconds(bound).count());
}

}  // namespace kvaudio
