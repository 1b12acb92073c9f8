// What the window layer's core shares with its backends: the window record,
// the backend's operations and the input calls through which a backend
// reports what the user did.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/ui.h"

namespace kvui {

struct Window
{
  WindowKind kind = WindowKind::document;
  std::string title;
  // What a screen reader is told of the content the program draws (shown
  // forms): its name and its description.
  std::string contentName, contentDescription;
  Rect content;  // global
  bool visible = false;
  EventHandler handler = nullptr;
  void* handlerUser = nullptr;
  void* refCon = nullptr;
  int32_t minWidth = 1, minHeight = 1;
  uint8_t contentColor[3] = {255, 255, 255};
  // Backing pixels (drawn by the program) and the pixels the screen shows
  // (what was flushed), both premultiplied in cairo's order.
  std::vector<uint8_t> backing;
  std::vector<uint8_t> shown;
  int32_t width = 0, height = 0;
  uint32_t generation = 0;
  bool invalid = false;
  Rect invalidRect;  // local bounding box of the update region
  bool updating = false;
  bool fullScreen = false;
  Rect windowedContent;    // the content before full-screen mode
  void* native = nullptr;  // the backend's own record
};

// A running file chooser: the request, what the event routine set and
// the backend's own record.
struct Chooser
{
  ChooserRequest request;
  Rect customRect;
  std::vector<uint8_t> customPixels;
  std::vector<std::string> selection;
  std::string saveName;
  std::string shownFolder, selectedItem;
  void* native = nullptr;
  // Backend operations while it runs (null in the scripted backend).
  void (*showFolder)(Chooser* c, const std::string& path) = nullptr;
  void (*selectItem)(Chooser* c, const std::string& path) = nullptr;
  void (*setSaveName)(Chooser* c, const std::string& name) = nullptr;
  std::string (*saveNameNow)(Chooser* c) = nullptr;
  // Set by answerChooser: the items it chose, and the backend's way to end
  // the dialog's loop at once (null: the backend looks at `answered`).
  bool answered = false;
  std::vector<std::string> answeredPaths;
  void (*endForAnswer)(Chooser* c) = nullptr;
};

namespace detail {

// Sends a message to the chooser's event routine, if any.
void chooserMessage(Chooser* c, int16_t message, const Event* event);
// Makes the custom area's pixels fit its rectangle.
void fitCustomPixels(Chooser* c);
// The GTK backend's chooser and pop-up menu.
bool gtkRunChooser(Chooser* c, ChooserReply* reply);
int32_t gtkPopUpMenu(const std::vector<MenuEntry>& entries, Point where,
                     const MenuPlacement& placement);

// The desktop cursor name of a cursor id: "default" for the arrow, else the
// shape the store's cursor resource of that id names, else the built-in busy
// and drag shapes; "" when there is none.
std::string cursorShape(int16_t id);

// processInput's timeout for a wait that ends only when something comes.
inline constexpr int32_t kWaitForever = -1;

struct Backend
{
  bool scripted = false;
  uint32_t doubleClickTicks = 30;
  int32_t doubleClickDistance = 4;
  std::vector<Screen> (*screens)() = nullptr;
  bool (*createWindow)(Window* w) = nullptr;
  void (*destroyWindow)(Window* w) = nullptr;
  void (*showWindow)(Window* w, bool show) = nullptr;
  // Brings the window forward, de-minimized, with the activation token of
  // the request from outside it answers ("" for none).
  void (*raiseWindow)(Window* w, const std::string& activationToken) = nullptr;
  void (*setTitle)(Window* w) = nullptr;
  // Hands w->contentName and contentDescription to the accessibility layer
  // (null: kept only).
  void (*describeContent)(Window* w) = nullptr;
  void (*placeWindow)(Window* w) = nullptr;  // content rectangle or size changed
  void (*setMinimumSize)(Window* w) = nullptr;
  void (*setFullScreen)(Window* w, bool on) = nullptr;  // after the core set w->content
  // The frame a window manager puts round a framed window (see
  // kvui::frameExtents); all 0 without a manager.
  FrameExtents (*frameExtents)() = nullptr;
  void (*flush)(Window* w, Rect r) = nullptr;  // shows r of w->shown
  void (*beep)() = nullptr;
  bool (*setCursor)(int16_t id) = nullptr;
  // Handles what the user did, through the input calls below. With wait,
  // blocks up to timeoutMs for something (kWaitForever: until something
  // comes); false when nothing came.
  bool (*processInput)(bool wait, int32_t timeoutMs) = nullptr;
  // Ends processInput's wait from any thread (null: it does not wait).
  void (*wake)() = nullptr;
  // Where the pointer is now and whether its button is down, as the display
  // has them (null: the input tells all).
  bool (*pointerState)(Point* where, bool* button) = nullptr;
  void (*setClipboard)(const std::vector<ClipBlock>& blocks) = nullptr;
  bool (*clipboardBlock)(const std::string& mimeType, std::vector<uint8_t>* out) = nullptr;
  void (*stop)() = nullptr;
  bool (*runChooser)(Chooser* chooser, ChooserReply* reply) = nullptr;
  int32_t (*popUpMenu)(const std::vector<MenuEntry>& entries, Point where,
                       const MenuPlacement& placement) = nullptr;
};

// Installs a backend on the calling thread (it becomes the UI thread).
void start(const Backend& backend);
const Backend* backend();

// The window under a global point, front to back among the visible ones.
Window* windowAt(Point where);
// Makes the surfaces width x height, keeping what fits.
void resizeSurfaces(Window* w, int32_t width, int32_t height);
void fillShown(Window* w);

// Queues what a toolkit callback recorded (a call of the input functions
// below): it runs once the toolkit's dispatch has returned, from the
// layer's pump, waits and loops, in order with the posted tasks.
void postInput(std::function<void()> record);

// Input from the backend. `target`: the window the backend delivers to (null:
// the one under the mouse, or the front window for keys).
void inputMouse(Window* target, Point where, bool button, uint16_t modifiers);
// Where the pointer is, from a motion or a crossing of a window's edge: a
// button it finds up ends a press the layer holds (its release went
// elsewhere), but one it finds held starts none. Only the button's own
// event presses: a window manager that takes a modified click for itself
// (Alt+click to move a window) and lets it go on sends a crossing with the
// button held and the modifier keys left out before the press itself.
void inputPointer(Window* target, Point where, bool buttonHeld, uint16_t modifiers);
void inputKey(Window* target, int32_t keyCode, uint32_t character, bool down, bool repeat,
              uint16_t modifiers);
void inputModifiers(Window* target, uint16_t modifiers);
void inputWindowEvent(Window* target, int16_t what, uint32_t message, uint16_t modifiers);
// The content now has this global rectangle (moved or resized by the user).
void inputBounds(Window* target, Rect content, bool resizeDone);
void inputActivate(Window* target, bool active);
// The desktop ends the session (the first report counts).
void inputSessionEnd(SessionEnd why);
// A window that grabbed the pointer has gone (a modal dialog, the toolkit's
// file chooser or menu): the grab kept from the layer's input what the
// pointer did meanwhile, so the pointer is taken from the display. A
// button the layer still holds down but that is up goes up (a release, as
// the input would have given it), and the pointer is where the display
// says; a pointer that only seems elsewhere moves without an event, so
// that an item under a pointer that did not move does not light.
void settlePointer();
// How many times the layer gave the memory of closed windows back to the
// system: once at the first wait for input after one or more windows went.
uint64_t memoryGivenBackCount();
// The window's native window was destroyed from outside the program, with
// the bar of `barHeight` above its content: the bar's place becomes part
// of the content (the window still stands where it stood), and the window
// is told to close, as by its close box.
void inputWindowLost(Window* target, int32_t barHeight);

}  // namespace detail
}  // namespace kvui
