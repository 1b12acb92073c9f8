// The part of the window layer both backends share: window records and
// surfaces, the event queue and its dispatch to handlers, the mouse and key
// state, tracking, modal loops and the high-level event queue.

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <mutex>
#include <thread>
#include <utility>

#include "platform/clock.h"
#include "platform/displaynames.h"
#include "platform/quitwatch.h"
#include "platform/resources.h"
#include "platform/ui_pvt.h"

namespace kvui {

namespace {

struct ModalFrame
{
  Window* window = nullptr;
  ModalStep step = nullptr;
  void* user = nullptr;
  int32_t result = kEventNotHandled;
};

// Program code waiting for the toolkit's dispatch to return: input
// records, and tasks that run as handlers of their own.
struct Posted
{
  std::function<void()> run;
  bool handler = false;
};

struct State
{
  bool started = false;
  std::thread::id uiThread;
  detail::Backend backend;
  std::vector<Window*> windows;  // front to back
  std::deque<Event> queue;
  std::deque<HighLevelEvent> highLevel;
  Point mouse;
  bool button = false;
  uint64_t presses = 0;
  uint64_t keyPresses = 0;      // keys other than modifiers going down
  Window* keyWindow = nullptr;  // the window the last key went down in
  uint16_t modifiers = 0;
  uint8_t keys[16] = {};
  KeyObserver keyObserver = nullptr;
  ButtonObserver buttonObserver = nullptr;
  int16_t cursor = kCursorArrow;
  ClickCounter clicks;
  Window* pressWindow = nullptr;  // the window that got the last mouse down
  // Tracking: input only updates the state and these marks.
  int tracking = 0;
  bool trackMoved = false, trackReleased = false;
  // A modal loop ran inside the tracking (an alert asked by code the
  // tracking's wait ran): the press it tracked has ended unreleased.
  bool trackTakenOver = false;
  bool releasePending = false;  // a kept release, delivered at the next pump
  // Mouse input that came after the tracked press was released but before
  // the tracking saw it (a posted task pumped a burst of clicks): kept in
  // order and replayed once the tracking has ended, so that no click of a
  // quick burst is lost or taken for the tracked one.
  struct MouseInput
  {
    Window* target;
    Point where;
    bool button;
    uint16_t modifiers;
  };
  std::deque<MouseInput> afterTracking;
  bool replayingMouse = false;
  std::vector<ModalFrame*> modal;
  std::deque<Posted> posted;
  // Commands for the loop's top, in order; `held` marks those held while an
  // operation runs below their handler, which waits for them.
  struct TopLevel
  {
    std::function<void()> command;
    bool held = false;
  };
  std::deque<TopLevel> topLevel;
  int32_t heldWaiting = 0;  // held commands not yet started
  int32_t depth = 0;        // handlers running on the stack
  // The window event the innermost handler was handed; null for a posted
  // task or a command.
  const Event* inHand = nullptr;
  std::string activationToken;
  // The backend waits for input: what a toolkit callback posts meanwhile
  // (a D-Bus request, a menu's choice) ends the wait, which may have no
  // timeout.
  bool inWait = false;
  // A window went since the last wait: the memory it and its program held
  // goes back to the system before the next one.
  bool windowGone = false;
  uint64_t memoryGivenBack = 0;  // times it was, for the tests
};

State& S()
{
  static State state;
  return state;
}

bool allowed()
{
  return S().started && std::this_thread::get_id() == S().uiThread;
}

bool known(Window* w)
{
  auto& ws = S().windows;
  return w && std::find(ws.begin(), ws.end(), w) != ws.end();
}

bool usable(Window* w)
{
  return allowed() && known(w);
}

bool contains(const Rect& r, Point p)
{
  return p.h >= r.left && p.h < r.right && p.v >= r.top && p.v < r.bottom;
}

Point toLocal(const Window* w, Point global)
{
  return Point{global.v - w->content.top, global.h - w->content.left};
}

Event makeEvent(int16_t what, Window* w, uint16_t modifiers)
{
  Event e;
  e.what = what;
  e.when = kvclock::ticks();
  e.window = w;
  e.where = S().mouse;
  if (w)
    e.local = toLocal(w, e.where);
  e.modifiers = modifiers;
  return e;
}

// Counts a handler for the life of the object, and keeps the event it was
// handed (none for a posted task or a command) as the one in hand.
class HandlerScope
{
public:
  explicit HandlerScope(const Event* event = nullptr) : outer_(S().inHand)
  {
    ++S().depth;
    S().inHand = event;
  }
  ~HandlerScope()
  {
    --S().depth;
    S().inHand = outer_;
  }
  HandlerScope(const HandlerScope&) = delete;
  HandlerScope& operator=(const HandlerScope&) = delete;

private:
  const Event* outer_;
};

int32_t runStep(ModalFrame* frame, const Event& e)
{
  HandlerScope handler(&e);
  return frame->step(e, frame->user);
}

// Hands an event to the modal loop, the window's handler or the queue.
void deliver(const Event& e)
{
  State& s = S();
  if (!s.modal.empty()) {
    ModalFrame* top = s.modal.back();
    bool forModal = e.window == top->window ||
                    (e.window == nullptr && (e.what == keyDown || e.what == autoKey ||
                                             e.what == keyUp || e.what == modifiersChanged));
    if (forModal) {
      if (top->result == kEventNotHandled)
        top->result = runStep(top, e);
      return;
    }
    if (e.what == mouseDown) {
      detail::backend()->beep();
      return;
    }
  }
  Window* w = e.window;
  if (w && known(w) && w->handler) {
    HandlerScope handler(&e);
    w->handler(w, e, w->handlerUser);
    return;
  }
  s.queue.push_back(e);
}

Window* keyTarget(Window* target)
{
  State& s = S();
  if (target && known(target))
    return target;
  if (!s.modal.empty())
    return s.modal.back()->window;
  for (Window* w : s.windows)
    if (w->visible)
      return w;
  return nullptr;
}

// The modifier keys and their bits; the layer keeps them from each event's
// modifiers.
constexpr struct
{
  uint16_t bit;
  int32_t code;
} kModifierKeys[] = {{cmdKey, kKeyCommand},
                     {shiftKey, kKeyShift},
                     {optionKey, kKeyOption},
                     {controlKey, kKeyControl}};

void setKeyBit(int32_t code, bool down)
{
  if (code < 0 || code > 127)
    return;
  uint8_t bit = uint8_t(1u << (code % 8));
  if (down)
    S().keys[code / 8] |= bit;
  else
    S().keys[code / 8] &= uint8_t(~bit);
}

// The keys (but the modifiers) held when the window they went down in goes:
// their releases will reach no window of ours, so they are released here.
// A tap that closes a window is otherwise held for good.
void releaseKeysOf(Window* w)
{
  State& s = S();
  if (w != s.keyWindow)
    return;
  s.keyWindow = nullptr;
  for (int32_t code = 0; code < 128; ++code) {
    const bool modifier = std::any_of(std::begin(kModifierKeys), std::end(kModifierKeys),
                                      [&](const auto& k) { return k.code == code; });
    if (modifier || !isKeyDown(code))
      continue;
    setKeyBit(code, false);
    if (s.keyObserver)
      s.keyObserver(code, false);
  }
}

// Update events for every visible window with something invalid.
void deliverUpdates()
{
  std::vector<Window*> ws = S().windows;
  for (Window* w : ws) {
    if (!known(w) || !w->visible || !w->invalid)
      continue;
    if (!w->handler) {
      bool queued = std::any_of(S().queue.begin(), S().queue.end(), [&](const Event& e) {
        return e.what == updateEvt && e.window == w;
      });
      if (!queued)
        S().queue.push_back(makeEvent(updateEvt, w, S().modifiers));
      continue;
    }
    deliver(makeEvent(updateEvt, w, S().modifiers));
    // The handler redraws the whole content; what it did not validate is
    // taken as drawn, so that no window asks again forever.
    if (known(w))
      w->invalid = false;
  }
}

// Runs what toolkit callbacks recorded and the posted tasks, in order;
// true when there was any.
// Runs what was posted, in order. A key going down ends the run: what
// follows (its release) waits for the next step, so that code polling the
// key map between two steps sees every tap down at least once.
bool runPosted()
{
  State& s = S();
  bool ran = false;
  const uint64_t keyPresses = s.keyPresses;
  while (!s.posted.empty() && s.keyPresses == keyPresses) {
    Posted p = std::move(s.posted.front());
    s.posted.pop_front();
    ran = true;
    if (p.handler) {
      HandlerScope handler;
      p.run();
    } else {
      p.run();
    }
  }
  return ran;
}

// Code posted from other threads, waiting for the main thread.
struct ThreadPosts
{
  std::mutex lock;
  std::condition_variable arrived;
  std::deque<std::function<void()>> tasks;
  std::atomic<void (*)()> wake{nullptr};
};

// Never freed: what a worker posts as the program ends (a document it
// read, holding inputs) is dropped unrun, never destroyed after the static
// objects it would reach.
ThreadPosts& T()
{
  static ThreadPosts* posts = new ThreadPosts;
  return *posts;
}

bool threadPostsWaiting()
{
  ThreadPosts& t = T();
  const std::lock_guard<std::mutex> hold(t.lock);
  return !t.tasks.empty();
}

// Moves what other threads posted behind the posted tasks; true when any.
bool takeThreadPosts()
{
  ThreadPosts& t = T();
  std::deque<std::function<void()>> tasks;
  {
    const std::lock_guard<std::mutex> hold(t.lock);
    tasks.swap(t.tasks);
  }
  for (auto& task : tasks)
    S().posted.push_back(Posted{std::move(task), true});
  return !tasks.empty();
}

// Returns to the system the pages the allocator keeps of what was freed:
// glibc's malloc keeps them for later allocations, so that the windows a
// user closed would go on counting in the program's resident memory (the
// surfaces, page buffers and caches of a hundred closed browsers, hundreds
// of megabytes). Freed blocks stay free for reuse; only their pages go.
void giveBackFreedMemory()
{
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
  ++S().memoryGivenBack;
}

// The backend's input step, then what its callbacks recorded. What was
// recorded earlier (inside a toolkit loop of its own, a file chooser or a
// menu) runs first, without waiting.
// Code posted from threads runs after the backend looked for input once
// (without waiting while such code waits): a chain of steps, each posting
// the next, leaves room for the user between two of them.
bool processInput(bool wait, int32_t timeoutMs)
{
  if (!S().posted.empty())
    return runPosted();
  State& s = S();
  const bool waiting = wait && !threadPostsWaiting();
  // Once the windows closed and whatever their close asked has run (the
  // program idles), what they held is given back, once for any number of
  // them (a Close All).
  if (waiting && s.windowGone) {
    s.windowGone = false;
    giveBackFreedMemory();
  }
  s.inWait = waiting;
  bool got = s.backend.processInput(waiting, timeoutMs);
  s.inWait = false;
  takeThreadPosts();
  return runPosted() || got;
}

void clampRect(const Window* w, Rect* r)
{
  r->top = std::clamp(r->top, 0, w->height);
  r->bottom = std::clamp(r->bottom, r->top, w->height);
  r->left = std::clamp(r->left, 0, w->width);
  r->right = std::clamp(r->right, r->left, w->width);
}

}  // namespace

// ---- Application activation and loop ----------------------------------------------------

namespace {

struct AppLoopState
{
  bool running = false;
  bool quit = false;
  bool active = false;
  bool deactivatePending = false;
  ActivationObserver observer = nullptr;
  SessionEndObserver sessionObserver = nullptr;
  SessionEnd sessionEnd = SessionEnd::none;
};

AppLoopState& L()
{
  static AppLoopState state;
  return state;
}

// Once the session ends, or a quit is asked for (an end signal noted as it
// came, the user's quit held by a handler's wait), nothing waits for the
// user any more: the program's quit is held until the loops that wait for
// input have returned.
bool quitUnderWay()
{
  return L().sessionEnd != SessionEnd::none || kvquit::requested();
}

// A focus that leaves one window is a deactivation only when no other of
// our windows takes it before the input is settled.
void noteActivation(bool active)
{
  AppLoopState& l = L();
  if (!active) {
    l.deactivatePending = l.active;
    return;
  }
  l.deactivatePending = false;
  if (l.active)
    return;
  l.active = true;
  if (l.observer)
    l.observer(true);
}

void settleActivation()
{
  AppLoopState& l = L();
  if (!l.deactivatePending)
    return;
  l.deactivatePending = false;
  l.active = false;
  if (l.observer)
    l.observer(false);
}

}  // namespace

int16_t ClickCounter::press(uint32_t ticks, Point where, uint32_t maxTicks, int32_t maxDistance)
{
  bool near = std::abs(where.h - lastWhere.h) <= maxDistance &&
              std::abs(where.v - lastWhere.v) <= maxDistance;
  if (count > 0 && ticks - lastTicks <= maxTicks && near)
    count = int16_t(std::min<int32_t>(count + 1, 32000));
  else
    count = 1;
  lastTicks = ticks;
  lastWhere = where;
  return count;
}

namespace detail {

void start(const Backend& b)
{
  stop();
  State& s = S();
  s = State();
  L() = AppLoopState();
  s.backend = b;
  s.uiThread = std::this_thread::get_id();
  s.started = true;
  T().wake.store(b.wake);
}

const Backend* backend()
{
  return S().started ? &S().backend : nullptr;
}

Window* windowAt(Point where)
{
  for (Window* w : S().windows)
    if (w->visible && contains(w->content, where))
      return w;
  return nullptr;
}

void resizeSurfaces(Window* w, int32_t width, int32_t height)
{
  width = std::clamp(width, 1, 16384);
  height = std::clamp(height, 1, 16384);
  auto remake = [&](std::vector<uint8_t>& pixels, bool fillColour) {
    std::vector<uint8_t> fresh(size_t(width) * height * 4, 0);
    if (fillColour)
      for (size_t i = 0; i < fresh.size(); i += 4) {
        fresh[i] = w->contentColor[2];
        fresh[i + 1] = w->contentColor[1];
        fresh[i + 2] = w->contentColor[0];
        fresh[i + 3] = 255;
      }
    int32_t rows = std::min(height, w->height), cols = std::min(width, w->width);
    for (int32_t y = 0; y < rows; ++y)
      std::memcpy(&fresh[size_t(y) * width * 4], &pixels[size_t(y) * w->width * 4],
                  size_t(cols) * 4);
    pixels.swap(fresh);
  };
  remake(w->backing, false);
  remake(w->shown, true);
  w->width = width;
  w->height = height;
  ++w->generation;
}

void fillShown(Window* w)
{
  for (size_t i = 0; i < w->shown.size(); i += 4) {
    w->shown[i] = w->contentColor[2];
    w->shown[i + 1] = w->contentColor[1];
    w->shown[i + 2] = w->contentColor[0];
    w->shown[i + 3] = 255;
  }
}

void inputMouse(Window* target, Point where, bool button, uint16_t modifiers)
{
  State& s = S();
  const bool trackedPressOver = s.tracking > 0 && (s.trackReleased || s.trackTakenOver);
  if (trackedPressOver || (!s.afterTracking.empty() && !s.replayingMouse)) {
    s.afterTracking.push_back({target, where, button, modifiers});
    return;
  }
  bool moved = !(where == s.mouse);
  bool pressed = button && !s.button, released = !button && s.button;
  s.mouse = where;
  s.modifiers = modifiers;
  s.button = button;
  if (pressed)
    ++s.presses;
  if ((pressed || released) && s.buttonObserver)
    s.buttonObserver(button);
  if (s.tracking > 0) {
    s.trackMoved |= moved;
    s.trackReleased |= released;
    if (pressed)
      s.trackReleased = false;
    return;
  }
  if (pressed) {
    Window* w = target && known(target) ? target : windowAt(where);
    s.pressWindow = w;
    Event e = makeEvent(mouseDown, w, modifiers);
    e.clicks =
        s.clicks.press(e.when, where, s.backend.doubleClickTicks, s.backend.doubleClickDistance);
    deliver(e);
  } else if (released) {
    Window* w = known(s.pressWindow) ? s.pressWindow : windowAt(where);
    s.pressWindow = nullptr;
    deliver(makeEvent(mouseUp, w, modifiers));
  } else if (moved) {
    Window* w = button && known(s.pressWindow) ? s.pressWindow : windowAt(where);
    if (target && known(target))
      w = target;
    deliver(makeEvent(mouseMoved, w, modifiers));
  }
}

// Replays the oldest mouse input kept after a tracked press ended, unless
// a tracking still has to see that press's end.
bool replayMouseAfterTracking()
{
  State& s = S();
  if (s.afterTracking.empty() || (s.tracking > 0 && (s.trackReleased || s.trackTakenOver)))
    return false;
  State::MouseInput input = s.afterTracking.front();
  s.afterTracking.pop_front();
  if (input.target && !known(input.target))
    input.target = nullptr;
  s.replayingMouse = true;
  inputMouse(input.target, input.where, input.button, input.modifiers);
  s.replayingMouse = false;
  return true;
}

void inputPointer(Window* target, Point where, bool buttonHeld, uint16_t modifiers)
{
  inputMouse(target, where, buttonHeld && S().button, modifiers);
}

uint64_t memoryGivenBackCount()
{
  return S().memoryGivenBack;
}

void settlePointer()
{
  State& s = S();
  Point where;
  bool button = false;
  if (!allowed() || !s.backend.pointerState || quitUnderWay() ||
      !s.backend.pointerState(&where, &button))
    return;
  if (s.button && !button)
    inputMouse(nullptr, where, false, s.modifiers);
  else
    s.mouse = where;
}

void inputKey(Window* target, int32_t keyCode, uint32_t character, bool down, bool repeat,
              uint16_t modifiers)
{
  State& s = S();
  s.modifiers = modifiers;
  bool wasDown = isKeyDown(keyCode);
  if (down && !wasDown && !repeat)
    ++s.keyPresses;
  setKeyBit(keyCode, down);
  if (s.keyObserver && down != wasDown)
    s.keyObserver(keyCode, down);
  Event e = makeEvent(down ? (repeat || wasDown ? autoKey : keyDown) : keyUp, keyTarget(target),
                      modifiers);
  if (down)
    s.keyWindow = e.window;
  e.keyCode = int16_t(keyCode);
  e.character = character;
  if (s.tracking > 0) {
    s.queue.push_back(e);
    return;
  }
  deliver(e);
}

void inputModifiers(Window* target, uint16_t modifiers)
{
  State& s = S();
  for (const auto& k : kModifierKeys) {
    bool down = (modifiers & k.bit) != 0;
    if (down != isKeyDown(k.code)) {
      setKeyBit(k.code, down);
      if (s.keyObserver)
        s.keyObserver(k.code, down);
    }
  }
  if (modifiers == s.modifiers)
    return;
  s.modifiers = modifiers;
  Event e = makeEvent(modifiersChanged, keyTarget(target), modifiers);
  if (s.tracking > 0)
    return;
  deliver(e);
}

void inputWindowEvent(Window* target, int16_t what, uint32_t message, uint16_t modifiers)
{
  if (!known(target))
    return;
  Event e = makeEvent(what, target, modifiers);
  e.message = message;
  deliver(e);
}

void inputWindowLost(Window* target, int32_t barHeight)
{
  if (!known(target))
    return;
  // The bar went with the toplevel: its place counts as content now, so
  // that the window is still told to stand where it stood.
  target->content.top -= barHeight;
  // No modifier of the moment counts: the window is gone, whatever keys
  // are held.
  inputWindowEvent(target, windowClose, 0, 0);
}

void inputBounds(Window* target, Rect content, bool resizeDone)
{
  if (!known(target))
    return;
  int32_t width = content.right - content.left, height = content.bottom - content.top;
  bool sized = width != target->width || height != target->height;
  bool changed = sized || !(content == target->content);
  target->content = content;
  if (sized) {
    resizeSurfaces(target, width, height);
    invalidate(target, nullptr);
  }
  if (changed)
    deliver(makeEvent(windowBoundsChanged, target, S().modifiers));
  // A resize the user ended; sizes that did not change are no resize.
  if (resizeDone && sized && known(target))
    deliver(makeEvent(windowResizeDone, target, S().modifiers));
}

void inputActivate(Window* target, bool active)
{
  if (!known(target))
    return;
  // A window that loses the focus hears no more of the keyboard: a key
  // held then is let go elsewhere (Alt of Alt+Tab), so none counts as held
  // any longer; the next event in the program's windows says again what is.
  if (!active)
    inputModifiers(target, 0);
  if (!known(target))
    return;
  noteActivation(active);
  deliver(makeEvent(activateEvt, target, uint16_t(S().modifiers | (active ? activeFlag : 0))));
}

void inputSessionEnd(SessionEnd why)
{
  AppLoopState& l = L();
  if (!allowed() || why == SessionEnd::none || l.sessionEnd != SessionEnd::none)
    return;
  l.sessionEnd = why;
  if (!l.sessionObserver) {
    quitApplicationLoop();
    return;
  }
  HandlerScope handler;
  l.sessionObserver(why);
}

}  // namespace detail

// ---- Start-up -----------------------------------------------------------------

void stop()
{
  State& s = S();
  if (!s.started || std::this_thread::get_id() != s.uiThread)
    return;
  while (!s.windows.empty())
    disposeWindow(s.windows.front());
  if (s.backend.stop)
    s.backend.stop();
  s.posted.clear();
  s.topLevel.clear();
  s.heldWaiting = 0;
  s.started = false;
  T().wake.store(nullptr);
  // What the workers posted and nobody will run is let go now, while what
  // it holds can still be freed.
  std::deque<std::function<void()>> unrun;
  {
    const std::lock_guard<std::mutex> hold(T().lock);
    unrun.swap(T().tasks);
  }
}

bool isStarted()
{
  return S().started;
}

bool isScriptedBackend()
{
  return S().started && S().backend.scripted;
}

bool onUIThread()
{
  return allowed();
}

std::vector<Screen> screens()
{
  if (!allowed())
    return {};
  std::vector<Screen> list = S().backend.screens();
  for (Screen& screen : list)
    if (screen.workArea.right <= screen.workArea.left ||
        screen.workArea.bottom <= screen.workArea.top)
      screen.workArea = screen.bounds;
  return list;
}

// ---- Windows ------------------------------------------------------------------

WindowRef newWindow(WindowKind kind, Rect content, const std::string& title)
{
  if (!allowed())
    return nullptr;
  auto* w = new Window;
  w->kind = kind;
  w->title = xText_ShownLine(title);
  w->content = content;
  detail::resizeSurfaces(w, content.right - content.left, content.bottom - content.top);
  w->content.bottom = content.top + w->height;
  w->content.right = content.left + w->width;
  if (!S().backend.createWindow(w)) {
    delete w;
    return nullptr;
  }
  S().windows.insert(S().windows.begin(), w);
  return w;
}

void disposeWindow(WindowRef w)
{
  if (!usable(w))
    return;
  State& s = S();
  releaseKeysOf(w);
  s.backend.destroyWindow(w);
  s.windows.erase(std::find(s.windows.begin(), s.windows.end(), w));
  std::erase_if(s.queue, [&](const Event& e) { return e.window == w; });
  if (s.pressWindow == w)
    s.pressWindow = nullptr;
  delete w;
  s.windowGone = true;
}

std::vector<WindowRef> windows()
{
  return allowed() ? S().windows : std::vector<WindowRef>{};
}

WindowKind windowKind(WindowRef w)
{
  return usable(w) ? w->kind : WindowKind::document;
}

void showWindow(WindowRef w)
{
  if (!usable(w) || w->visible)
    return;
  w->visible = true;
  S().backend.showWindow(w, true);
  invalidate(w, nullptr);
}

void hideWindow(WindowRef w)
{
  if (!usable(w) || !w->visible)
    return;
  w->visible = false;
  S().backend.showWindow(w, false);
}

bool isWindowVisible(WindowRef w)
{
  return usable(w) && w->visible;
}

void selectWindow(WindowRef w)
{
  if (!usable(w))
    return;
  auto& ws = S().windows;
  Window* previous = ws.front();
  ws.erase(std::find(ws.begin(), ws.end(), w));
  ws.insert(ws.begin(), w);
  S().backend.raiseWindow(w, S().activationToken);
  if (previous != w) {
    detail::inputActivate(previous, false);
    detail::inputActivate(w, true);
  }
}

void setActivationToken(const std::string& token)
{
  S().activationToken = token;
}

WindowRef frontWindow()
{
  if (!allowed())
    return nullptr;
  for (Window* w : S().windows)
    if (w->visible)
      return w;
  return nullptr;
}

void setWindowTitle(WindowRef w, const std::string& title)
{
  if (!usable(w))
    return;
  // The title reaches the window manager and the accessibility bus.
  w->title = xText_ShownLine(title);
  S().backend.setTitle(w);
}

std::string windowTitle(WindowRef w)
{
  return usable(w) ? w->title : std::string();
}

void describeContent(WindowRef w, const std::string& name, const std::string& description)
{
  if (!usable(w))
    return;
  w->contentName = xText_ShownLine(name);
  w->contentDescription = xText_ShownLine(description);
  if (S().backend.describeContent)
    S().backend.describeContent(w);
}

std::string contentName(WindowRef w)
{
  return usable(w) ? w->contentName : std::string();
}

std::string contentDescription(WindowRef w)
{
  return usable(w) ? w->contentDescription : std::string();
}

Rect windowContent(WindowRef w)
{
  return usable(w) ? w->content : Rect{};
}

int32_t titleBarHeight()
{
  const int32_t measured = frameExtents().top;
  return measured > 0 ? measured : kTitleBarHeight;
}

FrameExtents frameExtents()
{
  return allowed() ? S().backend.frameExtents() : FrameExtents{};
}

void moveWindow(WindowRef w, int32_t left, int32_t top)
{
  if (!usable(w))
    return;
  w->content = Rect{top, left, top + w->height, left + w->width};
  S().backend.placeWindow(w);
}

void sizeWindow(WindowRef w, int32_t width, int32_t height)
{
  if (!usable(w))
    return;
  width = std::max(width, 1);
  height = std::max(height, 1);
  if (width == w->width && height == w->height)
    return;
  detail::resizeSurfaces(w, width, height);
  w->content.bottom = w->content.top + w->height;
  w->content.right = w->content.left + w->width;
  S().backend.placeWindow(w);
  invalidate(w, nullptr);
}

void setMinimumSize(WindowRef w, int32_t width, int32_t height)
{
  if (!usable(w))
    return;
  w->minWidth = std::max(width, 1);
  w->minHeight = std::max(height, 1);
  S().backend.setMinimumSize(w);
}

void setFullScreen(WindowRef w, bool on)
{
  if (!usable(w) || w->fullScreen == on)
    return;
  Rect target = w->windowedContent;
  if (on) {
    std::vector<Screen> list = S().backend.screens();
    if (list.empty())
      return;
    Point corner{w->content.top, w->content.left};
    target = list[0].bounds;
    for (const Screen& screen : list)
      if (contains(screen.bounds, corner)) {
        target = screen.bounds;
        break;
      }
    w->windowedContent = w->content;
  }
  w->fullScreen = on;
  w->content = target;
  detail::resizeSurfaces(w, target.right - target.left, target.bottom - target.top);
  S().backend.setFullScreen(w, on);
  invalidate(w, nullptr);
}

bool isFullScreen(WindowRef w)
{
  return usable(w) && w->fullScreen;
}

void setContentColor(WindowRef w, uint8_t red, uint8_t green, uint8_t blue)
{
  if (!usable(w))
    return;
  w->contentColor[0] = red;
  w->contentColor[1] = green;
  w->contentColor[2] = blue;
}

void setEventHandler(WindowRef w, EventHandler handler, void* user)
{
  if (!usable(w))
    return;
  w->handler = handler;
  w->handlerUser = user;
}

void setRefCon(WindowRef w, void* value)
{
  if (usable(w))
    w->refCon = value;
}

void* refCon(WindowRef w)
{
  return usable(w) ? w->refCon : nullptr;
}

Surface windowSurface(WindowRef w)
{
  if (!usable(w))
    return {};
  return Surface{w->backing.data(), w->width * 4, w->width, w->height, w->generation};
}

void invalidate(WindowRef w, const Rect* r)
{
  if (!usable(w))
    return;
  Rect add = r ? *r : Rect{0, 0, w->height, w->width};
  clampRect(w, &add);
  if (add.bottom <= add.top || add.right <= add.left)
    return;
  if (!w->invalid) {
    w->invalidRect = add;
    w->invalid = true;
    return;
  }
  Rect& u = w->invalidRect;
  u = Rect{std::min(u.top, add.top), std::min(u.left, add.left), std::max(u.bottom, add.bottom),
           std::max(u.right, add.right)};
}

void validate(WindowRef w, const Rect* r)
{
  if (!usable(w) || !w->invalid)
    return;
  if (!r) {
    w->invalid = false;
    return;
  }
  // A bounding box only loses what a validated rectangle covers whole.
  const Rect& u = w->invalidRect;
  if (r->top <= u.top && r->left <= u.left && r->bottom >= u.bottom && r->right >= u.right)
    w->invalid = false;
}

bool updateRect(WindowRef w, Rect* out)
{
  if (!usable(w) || !w->invalid)
    return false;
  if (out)
    *out = w->invalidRect;
  return true;
}

void beginUpdate(WindowRef w)
{
  if (usable(w))
    w->updating = true;
}

void endUpdate(WindowRef w)
{
  if (!usable(w))
    return;
  w->updating = false;
  w->invalid = false;
}

void flush(WindowRef w, Rect r)
{
  if (!usable(w))
    return;
  clampRect(w, &r);
  if (r.bottom <= r.top || r.right <= r.left)
    return;
  for (int32_t y = r.top; y < r.bottom; ++y) {
    size_t at = (size_t(y) * w->width + r.left) * 4;
    std::memcpy(&w->shown[at], &w->backing[at], size_t(r.right - r.left) * 4);
  }
  S().backend.flush(w, r);
}

// ---- Events --------------------------------------------------------------------

void pump()
{
  if (!allowed())
    return;
  State& s = S();
  if (s.releasePending && !s.button) {
    s.releasePending = false;
    Window* w = known(s.pressWindow) ? s.pressWindow : detail::windowAt(s.mouse);
    s.pressWindow = nullptr;
    deliver(makeEvent(mouseUp, w, s.modifiers));
  }
  while (detail::replayMouseAfterTracking()) {
  }
  // Bounded so that a backend that keeps finding input cannot hold the
  // caller forever; a key going down ends the batch (see runPosted).
  const uint64_t keyPresses = s.keyPresses;
  for (int i = 0; i < 10000 && s.keyPresses == keyPresses && processInput(false, 0); ++i) {
  }
  deliverUpdates();
}

bool nextEvent(uint32_t mask, Event* out)
{
  if (out)
    *out = Event{};
  if (!allowed())
    return false;
  pump();
  auto& q = S().queue;
  for (auto it = q.begin(); it != q.end(); ++it) {
    if (it->what >= 0 && it->what < 32 && (mask & eventMask(it->what))) {
      if (out)
        *out = *it;
      q.erase(it);
      return true;
    }
  }
  return false;
}

void flushEvents(uint32_t mask)
{
  if (!allowed())
    return;
  std::erase_if(S().queue, [&](const Event& e) {
    return e.what >= 0 && e.what < 32 && (mask & eventMask(e.what));
  });
}

void postHighLevelEvent(const HighLevelEvent& event)
{
  if (allowed())
    S().highLevel.push_back(event);
}

bool peekHighLevelEvent(HighLevelEvent* out)
{
  if (!allowed() || S().highLevel.empty())
    return false;
  if (out)
    *out = S().highLevel.front();
  return true;
}

bool takeHighLevelEvent(HighLevelEvent* out)
{
  if (!peekHighLevelEvent(out))
    return false;
  S().highLevel.pop_front();
  return true;
}

// The answer of a modal loop the session's end ends: the step gets the
// Escape key, which every dialog of the program takes as its Cancel; a step
// that does not end on it ends as a loop that could not run.
int32_t cancelModal(ModalFrame* frame)
{
  Event e = makeEvent(keyDown, frame->window, 0);
  e.keyCode = int16_t(kKeyEscape);
  e.character = 27;
  const int32_t answer = runStep(frame, e);
  return answer != kEventNotHandled ? answer : kModalScriptSpent;
}

int32_t runModalLoop(WindowRef modal, ModalStep step, void* user)
{
  if (!usable(modal) || !step)
    return kModalScriptSpent;
  State& s = S();
  ModalFrame frame{modal, step, user, kEventNotHandled};
  s.modal.push_back(&frame);
  // A press being tracked (a button held, whose wait ran the code that
  // asks this) would keep every click and key from the modal window: the
  // modal window takes the input, and the press ends, released nowhere.
  const int tracked = std::exchange(s.tracking, 0);
  constexpr uint32_t kIdleTicks = 6;
  uint32_t lastIdle = kvclock::ticks();
  while (frame.result == kEventNotHandled) {
    if (quitUnderWay()) {
      frame.result = cancelModal(&frame);
      break;
    }
    // Clicks kept after a tracked press's release come first: the modal
    // window takes them, as it takes what comes after.
    bool got =
        detail::replayMouseAfterTracking() || processInput(true, 1000 * int32_t(kIdleTicks) / 60);
    deliverUpdates();
    if (frame.result != kEventNotHandled || !known(modal))
      break;
    if (quitUnderWay())
      continue;  // cancelled at the top
    if (!got || kvclock::ticks() - lastIdle >= kIdleTicks) {
      frame.result = runStep(&frame, makeEvent(nullEvent, modal, s.modifiers));
      lastIdle = kvclock::ticks();
      if (frame.result == kEventNotHandled && !got && s.backend.scripted) {
        // Nothing left to play: the loop can never end by itself.
        frame.result = kModalScriptSpent;
      }
    }
  }
  s.modal.pop_back();
  detail::settlePointer();
  s.tracking = tracked;
  if (tracked > 0)
    s.trackTakenOver = true;
  return known(modal) || frame.result != kEventNotHandled ? frame.result : kModalScriptSpent;
}

WindowRef modalWindow()
{
  if (!allowed() || S().modal.empty())
    return nullptr;
  return S().modal.back()->window;
}

// ---- Mouse and keys --------------------------------------------------------------

Point mouseLocation()
{
  return allowed() ? S().mouse : Point{};
}

bool isButtonDown()
{
  return allowed() && S().button;
}

uint64_t pressCount()
{
  return allowed() ? S().presses : 0;
}

uint64_t keyPressCount()
{
  return allowed() ? S().keyPresses : 0;
}

uint16_t currentModifiers()
{
  return allowed() ? S().modifiers : 0;
}

void keyMap(uint8_t out[16])
{
  if (allowed())
    std::memcpy(out, S().keys, 16);
  else
    std::memset(out, 0, 16);
}

bool isKeyDown(int32_t code)
{
  if (!allowed() || code < 0 || code > 127)
    return false;
  return (S().keys[code / 8] >> (code % 8)) & 1;
}

TrackResult trackMouse(Point* where, int32_t timeoutTicks, bool keepRelease)
{
  if (!allowed()) {
    if (where)
      *where = Point{};
    return TrackResult::released;
  }
  State& s = S();
  TrackResult result = TrackResult::released;
  bool takenOver = false;
  if (s.button) {
    ++s.tracking;
    s.trackMoved = s.trackReleased = s.trackTakenOver = false;
    uint32_t start = kvclock::ticks();
    while (true) {
      int32_t waitMs = 1000 / 60;
      bool got = detail::replayMouseAfterTracking() || processInput(true, waitMs);
      if (std::exchange(s.trackTakenOver, false)) {
        takenOver = true;
        result = TrackResult::released;
        break;
      }
      if (s.trackReleased || !s.button) {
        result = TrackResult::released;
        break;
      }
      if (s.trackMoved) {
        result = TrackResult::moved;
        break;
      }
      if (quitUnderWay()) {
        result = TrackResult::released;
        break;
      }
      if (timeoutTicks > 0 && kvclock::ticks() - start >= uint32_t(timeoutTicks)) {
        result = TrackResult::timedOut;
        break;
      }
      if (!got && s.backend.scripted) {
        // A spent script lets the button go.
        detail::inputMouse(nullptr, s.mouse, false, s.modifiers);
        result = TrackResult::released;
        break;
      }
    }
    --s.tracking;
    if (result == TrackResult::released) {
      if (keepRelease && !takenOver)
        s.releasePending = true;
      else
        s.pressWindow = nullptr;
    }
  }
  if (where)
    *where = takenOver ? kNowhere : s.mouse;
  return result;
}

void setKeyObserver(KeyObserver observer)
{
  if (allowed())
    S().keyObserver = observer;
}

void setButtonObserver(ButtonObserver observer)
{
  if (allowed())
    S().buttonObserver = observer;
}

// ---- Cursors, sound, clipboard -------------------------------------------------------

std::string detail::cursorShape(int16_t id)
{
  if (id == kCursorArrow)
    return "default";
  kvres::Resource r;
  if (kvres::getResource(kResCursor, id, &r) && !r.data.empty())
    return std::string(r.data.begin(), r.data.end());
  if (id == kCursorBusy)
    return "wait";
  if (id == kCursorDrag)
    return "grabbing";
  return {};
}

bool setCursor(int16_t id)
{
  if (!allowed())
    return false;
  if (!S().backend.setCursor(id))
    return false;
  S().cursor = id;
  return true;
}

int16_t currentCursor()
{
  return allowed() ? S().cursor : kCursorArrow;
}

void beep()
{
  if (allowed())
    S().backend.beep();
}

void setClipboard(const std::vector<ClipBlock>& blocks)
{
  if (allowed())
    S().backend.setClipboard(blocks);
}

bool clipboardBlock(const std::string& mimeType, std::vector<uint8_t>* out)
{
  if (out)
    out->clear();
  return allowed() && S().backend.clipboardBlock(mimeType, out);
}

// ---- Application loop -------------------------------------------------------------------

namespace {

// The commands held for the loop's top, in order, each as a handler.
// A post made inside the backend's wait (by a toolkit callback) ends it.
void endWaitForPost()
{
  State& s = S();
  if (s.inWait && s.backend.wake) {
    s.inWait = false;
    s.backend.wake();
  }
}

// Whether the loop has work of its own before it may wait for input: posts,
// a kept release, an update for a window that draws itself, a command.
bool workWaiting()
{
  const State& s = S();
  if (!s.posted.empty() || s.releasePending || !s.afterTracking.empty() ||
      (s.depth == 0 && !s.topLevel.empty()))
    return true;
  return std::any_of(s.windows.begin(), s.windows.end(),
                     [](const Window* w) { return w->visible && w->invalid && w->handler; });
}

bool runTopLevelCommands()
{
  State& s = S();
  bool ran = false;
  while (s.depth == 0 && !s.topLevel.empty() && !L().quit) {
    std::function<void()> command = std::move(s.topLevel.front().command);
    if (s.topLevel.front().held)
      --s.heldWaiting;
    s.topLevel.pop_front();
    ran = true;
    HandlerScope handler;
    command();
  }
  return ran;
}

}  // namespace

void postTask(std::function<void()> task)
{
  if (!task)
    return;
  if (!allowed()) {
    task();
    return;
  }
  S().posted.push_back(Posted{std::move(task), true});
  endWaitForPost();
}

void detail::postInput(std::function<void()> record)
{
  if (allowed() && record) {
    S().posted.push_back(Posted{std::move(record), false});
    endWaitForPost();
  }
}

void postFromThread(std::function<void()> task)
{
  if (!task)
    return;
  ThreadPosts& t = T();
  {
    const std::lock_guard<std::mutex> hold(t.lock);
    t.tasks.push_back(std::move(task));
  }
  t.arrived.notify_all();
  if (void (*wake)() = t.wake.load())
    wake();
}

bool waitForThreadPost(int32_t timeoutMs)
{
  ThreadPosts& t = T();
  std::unique_lock<std::mutex> hold(t.lock);
  return t.arrived.wait_for(hold, std::chrono::milliseconds(std::max(timeoutMs, 0)),
                            [&] { return !t.tasks.empty(); });
}

int32_t dispatchDepth()
{
  return allowed() ? S().depth : 0;
}

const Event* eventInHand()
{
  return allowed() ? S().inHand : nullptr;
}

void postTopLevelCommand(std::function<void()> command)
{
  if (allowed() && command)
    S().topLevel.push_back(State::TopLevel{std::move(command), false});
}

void holdTopLevelCommand(std::function<void()> command)
{
  if (!allowed() || !command)
    return;
  S().topLevel.push_back(State::TopLevel{std::move(command), true});
  ++S().heldWaiting;
}

bool commandWaiting()
{
  return allowed() && S().heldWaiting > 0;
}

bool runApplicationLoop()
{
  if (!allowed() || L().running)
    return false;
  AppLoopState& l = L();
  l.running = true;
  // A session that ended before the loop began (a signal while a start-up
  // alert waited for its click) ends the loop at once: its end is told only
  // once, and no later signal would end it. So does a quit asked for before
  // it (Ctrl+Q handled while the start pumped its events): its windows are
  // closed already, and nothing would ask again.
  l.quit = l.quit || l.sessionEnd != SessionEnd::none;
  bool spent = false;
  while (!l.quit) {
    // Waits for input with no timeout while nothing is left to do: an idle
    // program sleeps until the toolkit, a thread's post or a timer of its
    // own wakes it.
    bool got = processInput(true, workWaiting() ? 0 : detail::kWaitForever);
    pump();
    settleActivation();
    got = runTopLevelCommands() || got;
    if (!got && S().backend.scripted && !l.quit) {
      spent = true;
      break;
    }
  }
  l.running = false;
  // The quit is spent: a later loop (the tests run several) waits anew.
  l.quit = false;
  return !spent;
}

void quitApplicationLoop()
{
  if (allowed())
    L().quit = true;
}

bool isApplicationLoopRunning()
{
  return L().running;
}

bool isApplicationLoopEnding()
{
  return L().running && L().quit;
}

void setActivationObserver(ActivationObserver observer)
{
  L().observer = observer;
}

void setSessionEndObserver(SessionEndObserver observer)
{
  L().sessionObserver = observer;
}

SessionEnd sessionEnd()
{
  return L().sessionEnd;
}

bool isApplicationActive()
{
  settleActivation();
  return L().active;
}

}  // namespace kvui
