// The scripted backend: plays what a test queued (mouse samples, keys,
// ticks, window events, resizes) one step per call for input, keeps the
// screen and the clipboard in memory and records flushes and beeps. It runs
// on the scripted clock, so nothing waits and nothing hangs.

#include <algorithm>
#include <chrono>
#include <deque>
#include <map>
#include <variant>

#include "platform/clock.h"
#include "platform/ui_pvt.h"

namespace kvui {

namespace {

// Plays queued input one step per processInput call into the window layer's detail::input
// functions, while the backend callbacks keep what the program showed in one shared Script.
// startScripted comes first: it replaces that Script, then installs the callbacks. The queuing
// functions in script drop their call unless scriptReady holds. Choosers and menus take answers
// from queues of their own, so their order against the steps is not kept, but opening one plays
// the grabbed samples at the front of the step queue.
struct MouseStep
{
  Point where;
  bool button;
  uint16_t modifiers;
};
// Changes only what pointerState reports; no window gets an event from it.
struct GrabbedMouseStep
{
  Point where;
  bool button;
};
struct KeyStep
{
  int32_t code;
  uint32_t character;
  bool down, repeat;
  uint16_t modifiers;
};
struct ModifierStep
{
  uint16_t modifiers;
};
struct TickStep
{
  int32_t ticks;
};
struct WindowStep
{
  WindowRef window;
  int16_t what;
  uint32_t message;
  uint16_t modifiers;
};
struct ResizeStep
{
  WindowRef window;
  int32_t width, height;
};
struct ItemStep
{
  int32_t item;
};
struct DesktopMoveStep
{
  // topLeft is where the content's corner goes, not the frame's; the size is kept.
  WindowRef window;
  Point topLeft;
};
using Step = std::variant<MouseStep, GrabbedMouseStep, KeyStep, ModifierStep, TickStep, WindowStep,
                          ResizeStep, ItemStep, DesktopMoveStep>;

struct Script
{
  // Rect runs top, left, bottom, right, so this screen is 1280 wide and 1024 high.
  std::vector<Screen> screens{Screen{Rect{0, 0, 1024, 1280}, 32}};
  std::deque<Step> steps;
  std::deque<script::DialogAnswer> answers;
  std::vector<script::Flush> flushes;
  int32_t beeps = 0;
  std::map<std::string, std::vector<uint8_t>> clipboard;
  std::deque<script::ChooserAnswer> chooserAnswers;
  script::ChooserRecord chooser;
  std::deque<int32_t> menuChoices;
  std::vector<MenuEntry> menu;
  script::MenuRecord menuRecord;
  script::ItemLocator itemLocator = nullptr;
  int32_t frameTop = 0;  // the title bar of the window manager played
  // The display's pointer: where the samples played, grabbed ones
  // included, put it.
  Point pointer;
  bool button = false;
};

// One Script lives for the whole process. startScripted assigns over it, so references handed out
// by lastChooser or flushes stay valid but show the new contents.
Script& T()
{
  static Script s;
  return s;
}

// Looks w up by address without reading through it, so it can be asked about a window destroyed
// since its step was queued.
bool liveWindow(WindowRef w)
{
  for (WindowRef known : windows())
    if (known == w)
      return true;
  return false;
}

void playMouse(Point where, bool button, uint16_t modifiers)
{
  // Stored before the event goes out, so that a handler asking pointerState already sees this
  // sample.
  T().pointer = where;
  T().button = button;
  detail::inputMouse(nullptr, where, button, modifiers);
}

// A press of the item at its centre: the release is played next, so that
// an item tracking the press sees it come up.
void pressItemOfFrontDialog(int32_t item)
{
  WindowRef w = modalWindow();
  if (!w)
    w = frontWindow();
  Point local;
  // Without a window, a locator or a located item, the step is used up with no effect.
  if (!w || !T().itemLocator || !T().itemLocator(w, item, &local))
    return;
  const Rect content = windowContent(w);
  // From content to screen coordinates, vertical first: content at top 100, left 200 and a local
  // point of v 20, h 30 give v 120, h 230.
  const Point where{content.top + local.v, content.left + local.h};
  const uint16_t modifiers = currentModifiers();
  // Queued before the press is played, because a tracking loop inside playMouse may call
  // processInput before it returns.
  T().steps.push_front(MouseStep{where, false, modifiers});
  playMouse(where, true, modifiers);
}

// Runs the one branch that fits the step's type. A type added to Step without a branch here would
// be consumed silently.
void play(const Step& step)
{
  if (auto* m = std::get_if<MouseStep>(&step)) {
    playMouse(m->where, m->button, m->modifiers);
  } else if (auto* g = std::get_if<GrabbedMouseStep>(&step)) {
    T().pointer = g->where;
    T().button = g->button;
  } else if (auto* k = std::get_if<KeyStep>(&step)) {
    detail::inputKey(nullptr, k->code, k->character, k->down, k->repeat, k->modifiers);
  } else if (auto* mod = std::get_if<ModifierStep>(&step)) {
    detail::inputModifiers(nullptr, mod->modifiers);
  } else if (auto* t = std::get_if<TickStep>(&step)) {
    kvclock::advanceTicks(t->ticks);
  } else if (auto* w = std::get_if<WindowStep>(&step)) {
    // Checked when played, not when queued: earlier steps may have closed the window.
    if (liveWindow(w->window))
      detail::inputWindowEvent(w->window, w->what, w->message, w->modifiers);
  } else if (auto* r = std::get_if<ResizeStep>(&step)) {
    if (liveWindow(r->window)) {
      Rect c = windowContent(r->window);
      // The top left stays put and each side is at least 1: content at left 50 with width 300 ends
      // at right 350, and a width of 0 ends at 51.
      c.bottom = c.top + std::max(r->height, 1);
      c.right = c.left + std::max(r->width, 1);
      detail::inputBounds(r->window, c, true);
    }
  } else if (auto* i = std::get_if<ItemStep>(&step)) {
    pressItemOfFrontDialog(i->item);
  } else if (auto* d = std::get_if<DesktopMoveStep>(&step)) {
    if (liveWindow(d->window)) {
      const Rect c = windowContent(d->window);
      // Keeps the size: content 40, 10, 240, 310 moved to v 100, h 50 becomes 100, 50, 300, 350.
      detail::inputBounds(d->window,
                          Rect{d->topLeft.v, d->topLeft.h, d->topLeft.v + c.bottom - c.top,
                               d->topLeft.h + c.right - c.left},
                          false);
    }
  }
}

bool processInput(bool, int32_t)
{
  if (T().steps.empty())
    return false;
  // Copied and removed before it plays, since playing may push a release to the front or come back
  // here for the next step.
  Step step = T().steps.front();
  T().steps.pop_front();
  play(step);
  return true;
}

bool pointerState(Point* where, bool* button)
{
  *where = T().pointer;
  *button = T().button;
  return true;
}

// A chooser or menu holds the pointer's grab while it is up: what the
// pointer does meanwhile reaches only the display.
void playGrabbedSteps()
{
  // Stops at the first step of another kind: of grabbed, grabbed, key, grabbed, two are played and
  // the key waits for processInput.
  while (!T().steps.empty() && std::holds_alternative<GrabbedMouseStep>(T().steps.front())) {
    Step step = T().steps.front();
    T().steps.pop_front();
    play(step);
  }
}

std::vector<Screen> scriptedScreens()
{
  return T().screens;
}

bool createWindow(Window*)
{
  return true;
}

// A destroyed window's flushes stay on record, unowned, so that a test can
// still count what a window showed before it closed; the address may be
// reused by the next window.
void destroyWindow(Window* w)
{
  for (script::Flush& f : T().flushes)
    if (f.window == w)
      f.window = nullptr;
}

void showWindow(Window* w, bool show)
{
  if (show)
    detail::fillShown(w);
}

void noOp(Window*) {}

FrameExtents scriptedFrameExtents()
{
  return FrameExtents{T().frameTop, 0, 0, 0};
}

void fullScreenNoOp(Window*, bool) {}

void recordFlush(Window* w, Rect r)
{
  T().flushes.push_back(script::Flush{w, r});
}

void recordBeep()
{
  ++T().beeps;
}

bool knownCursor(int16_t id)
{
  return !detail::cursorShape(id).empty();
}

void storeClipboard(const std::vector<ClipBlock>& blocks)
{
  // A store replaces the whole clipboard, so no type of an earlier copy lingers. Of two blocks
  // with one type, the later wins.
  T().clipboard.clear();
  for (const ClipBlock& b : blocks)
    T().clipboard[b.mimeType] = b.bytes;
}

bool readClipboard(const std::string& mimeType, std::vector<uint8_t>* out)
{
  auto it = T().clipboard.find(mimeType);
  if (it == T().clipboard.end())
    return false;
  // A null out only asks whether the type is there.
  if (out)
    *out = it->second;
  return true;
}

// Only the clock is given back; the Script keeps its records.
void stopScripted()
{
  kvclock::useScripted(false);
}

bool scriptReady()
{
  return isScriptedBackend() && onUIThread();
}

// The chooser stays up for `ms`, the program's windows answered (their
// updates, posted code and what other threads post), unless code answers it
// first.
void stayUp(Chooser* c, int32_t ms)
{
  // Real time, not the scripted clock, since other threads post in real time. With ms at 0 the
  // loop is never entered.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!c->answered && std::chrono::steady_clock::now() < end) {
    pump();
    if (!c->answered)
      waitForThreadPost(10);
  }
}

// The custom area is negotiated twice (the empty proposal, then the
// answer's), the dialog starts, the answer's items become the selection,
// the area is updated and, when asked, clicked; then the answer is given.
bool scriptedChooser(Chooser* c, ChooserReply* reply)
{
  playGrabbedSteps();
  script::ChooserRecord& record = T().chooser;
  // The count is carried over the reset below, which clears everything else of the previous run.
  int32_t runs = record.runs + 1;
  record = script::ChooserRecord{};
  record.request = c->request;
  record.runs = runs;
  script::ChooserAnswer answer;
  // With no answer queued, the chooser still sends its messages and then cancels.
  answer.cancel = true;
  if (!T().chooserAnswers.empty()) {
    answer = T().chooserAnswers.front();
    T().chooserAnswers.pop_front();
  }
  auto send = [&](int16_t message, const Event* event) {
    // Recorded before it is delivered, so the code handling a message finds it in lastChooser.
    record.messages.push_back(message);
    detail::chooserMessage(c, message, event);
  };
  send(kChooserCustomize, nullptr);
  if (!(answer.proposal == Rect{})) {
    c->customRect = answer.proposal;
    send(kChooserCustomize, nullptr);
  }
  send(kChooserStart, nullptr);
  if (c->request.kind != ChooserKind::save) {
    c->selection = answer.paths;
    send(kChooserSelectionChanged, nullptr);
  }
  // An empty name leaves the save name the chooser already has.
  if (c->request.kind == ChooserKind::save && !answer.name.empty())
    c->saveName = answer.name;
  Event update;
  update.what = updateEvt;
  send(kChooserEvent, &update);
  // A negative coordinate means no click.
  if (answer.click.v >= 0 && answer.click.h >= 0) {
    Event down;
    down.what = mouseDown;
    down.local = answer.click;
    down.where = answer.click;
    send(kChooserEvent, &down);
  }
  stayUp(c, answer.upMs);
  // Copied after the wait, so the record includes what the program changed while the chooser was
  // up.
  record.shownFolder = c->shownFolder;
  record.selectedItem = c->selectedItem;
  record.customRect = c->customRect;
  record.customPixels = c->customPixels;
  record.answeredByCode = c->answered;
  // An answer from code beats the scripted one, even a cancel. It fills only the paths, and no
  // paths count as cancelled.
  if (c->answered) {
    reply->paths = c->answeredPaths;
    return !reply->paths.empty();
  }
  if (answer.cancel)
    return false;
  reply->paths = answer.paths;
  reply->folder = answer.folder;
  // Taken from the chooser, so a name changed by the program while it was up beats the scripted
  // one.
  reply->name = c->saveName;
  return true;
}

int32_t scriptedMenu(const std::vector<MenuEntry>& entries, Point where,
                     const MenuPlacement& placement)
{
  playGrabbedSteps();
  T().menu = entries;
  T().menuRecord.where = where;
  T().menuRecord.placement = placement;
  ++T().menuRecord.shown;
  // No queued choice returns 0. A queued one is returned as it is, not checked against the
  // entries.
  if (T().menuChoices.empty())
    return 0;
  int32_t choice = T().menuChoices.front();
  T().menuChoices.pop_front();
  return choice;
}

}  // namespace

void startScripted()
{
  // Drops all earlier steps, answers, records and the item locator, so a test sets these up after
  // this call.
  T() = Script();
  // Ticks start well above zero so that differences with earlier times
  // never wrap.
  kvclock::useScripted(true, 3600);
  detail::Backend b;
  b.scripted = true;
  b.doubleClickTicks = 30;
  b.doubleClickDistance = 4;
  b.screens = scriptedScreens;
  b.createWindow = createWindow;
  b.destroyWindow = destroyWindow;
  b.showWindow = showWindow;
  b.raiseWindow = [](Window*, const std::string&) {};
  b.setTitle = noOp;
  b.placeWindow = noOp;
  b.setMinimumSize = noOp;
  b.setFullScreen = fullScreenNoOp;
  b.frameExtents = scriptedFrameExtents;
  b.flush = recordFlush;
  b.beep = recordBeep;
  b.setCursor = knownCursor;
  b.processInput = processInput;
  b.pointerState = pointerState;
  b.setClipboard = storeClipboard;
  b.clipboardBlock = readClipboard;
  b.stop = stopScripted;
  b.runChooser = scriptedChooser;
  b.popUpMenu = scriptedMenu;
  // Comes last, when the Script, the clock and the callbacks are all in place.
  detail::start(b);
}

namespace script {

void setScreens(const std::vector<Screen>& list)
{
  // An empty list is ignored, so there is always a screen.
  if (scriptReady() && !list.empty())
    T().screens = list;
}

void mouse(Point where, bool button, uint16_t modifiers)
{
  if (scriptReady())
    T().steps.push_back(MouseStep{where, button, modifiers});
}

void grabbedMouse(Point where, bool button)
{
  if (scriptReady())
    T().steps.push_back(GrabbedMouseStep{where, button});
}

void key(int32_t keyCode, uint32_t character, bool down, uint16_t modifiers, bool repeat)
{
  // KeyStep holds repeat before modifiers, the reverse of the parameters here.
  if (scriptReady())
    T().steps.push_back(KeyStep{keyCode, character, down, repeat, modifiers});
}

void modifiers(uint16_t value)
{
  if (scriptReady())
    T().steps.push_back(ModifierStep{value});
}

void ticks(int32_t n)
{
  if (scriptReady())
    T().steps.push_back(TickStep{n});
}

void windowEvent(WindowRef window, int16_t what, uint32_t message, uint16_t modifiers)
{
  if (scriptReady())
    T().steps.push_back(WindowStep{window, what, message, modifiers});
}

void resize(WindowRef window, int32_t width, int32_t height)
{
  if (scriptReady())
    T().steps.push_back(ResizeStep{window, width, height});
}

void setFrameTop(int32_t titleBar)
{
  // Takes effect at once, not as a queued step.
  if (scriptReady())
    T().frameTop = std::max(titleBar, 0);
}

void desktopMove(WindowRef window, Point topLeft)
{
  if (scriptReady())
    T().steps.push_back(DesktopMoveStep{window, topLeft});
}

void dialogAnswer(const DialogAnswer& answer)
{
  if (scriptReady())
    T().answers.push_back(answer);
}

// Uses up one answer per successful call, oldest first, even when out is null.
bool takeDialogAnswer(DialogAnswer* out)
{
  if (!scriptReady() || T().answers.empty())
    return false;
  if (out)
    *out = T().answers.front();
  T().answers.pop_front();
  return true;
}

void chooserAnswer(const ChooserAnswer& answer)
{
  if (scriptReady())
    T().chooserAnswers.push_back(answer);
}

const ChooserRecord& lastChooser()
{
  return T().chooser;
}

void menuChoice(int32_t entry)
{
  if (scriptReady())
    T().menuChoices.push_back(entry);
}

const std::vector<MenuEntry>& lastMenu()
{
  return T().menu;
}

const MenuRecord& lastMenuRecord()
{
  return T().menuRecord;
}

void setItemLocator(ItemLocator locator)
{
  T().itemLocator = locator;
}

void pressItem(int32_t item)
{
  if (scriptReady())
    T().steps.push_back(ItemStep{item});
}

// Counts input steps only, not waiting dialog, chooser or menu answers.
size_t pending()
{
  return scriptReady() ? T().steps.size() : 0;
}

const std::vector<Flush>& flushes()
{
  return T().flushes;
}

int32_t beeps()
{
  return T().beeps;
}

Surface shownPixels(WindowRef window)
{
  if (!scriptReady() || !liveWindow(window))
    return {};
  // Four bytes a pixel: a window 300 wide has rows of 1200 bytes.
  return Surface{window->shown.data(), window->width * 4, window->width, window->height,
                 window->generation};
}

// The chooser and menu records, the clipboard and the queues stay.
void clearRecords()
{
  T().flushes.clear();
  T().beeps = 0;
}

}  // namespace script

}  // namespace kvui
