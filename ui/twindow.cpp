/*
 * Makes a window with its port and item set, fits it on a screen, and turns the window layer's
 * events into calls of the virtual operations and the command callback. MiscInit installs the
 * dispatch function with the object as its user pointer; events then arrive in HandleEvent, which
 * filters them by eventMask and passes keys and commands to their own handlers. Where the layout
 * must follow a new size, portRect is refreshed first and ResizeUI called after. Document windows
 * also maintain gCurDoc and the registry: they enter on creation and leave on an agreed close or
 * on destruction.
 */
#include "ui/twindow.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "foundation/appshell.h"
#include "foundation/modifierkeys.h"
#include "foundation/pstrings.h"
#include "imaging/windowplacement.h"
#include "imaging/windowport.h"
#include "ui/registry.h"
#include "ui/uilayout.h"
#include "ui/uilib.h"
#include "ui/uiset.h"

namespace {

constexpr uint32_t kFullScreenAttributes =
    0x0A200000;                                       // in-window menu, standard handler, no shadow
constexpr uint32_t kDocumentAttributes = 0x0A000000;  // in-window menu, standard handler
constexpr uint32_t kStandardHandlerAttribute = 0x02000000;
constexpr int16_t kAlertDialogID = 1059;

kvui::WindowKind kindOfClass(int32_t windowClass, bool fullScreen)
{
  if (fullScreen)
    return kvui::WindowKind::fullScreen;
  switch (windowClass) {
    case kDocumentWindowClass:
      return kvui::WindowKind::document;
    case kModalWindowClass:
      return kvui::WindowKind::modal;
    case kFloatingWindowClass:
      return kvui::WindowKind::floating;
    default:
      return kvui::WindowKind::borderless;
  }
}

// The user pointer is the TWindow that MiscInit gave to setEventHandler, so the object must
// outlive the window's events.
int32_t dispatch(kvui::WindowRef, const kvui::Event& event, void* user)
{
  return static_cast<TWindow*>(user)->HandleEvent(event);
}

bool isFunctionKey(int32_t code)
{
  return code == kvui::kKeyF12 || code == kvui::kKeyF13 || code == kvui::kKeyF14 ||
         code == kvui::kKeyF15;
}

// Makes a port current for the life of the object.
class CurrentPort
{
public:
  explicit CurrentPort(CGrafPtr port)
  {
    GetGWorld(&saved_, &device_);
    SetGWorld(port, nullptr);
  }
  ~CurrentPort() { SetGWorld(saved_, device_); }
  CurrentPort(const CurrentPort&) = delete;
  CurrentPort& operator=(const CurrentPort&) = delete;

private:
  CGrafPtr saved_ = nullptr;
  GDHandle device_ = nullptr;
};

}  // namespace

namespace {

// Both sides must be positive before they are multiplied: two rectangles apart in both directions
// have two negative sides, whose product would look like an area.
int64_t overlap(const kvui::Rect& a, const Rect& b)
{
  const int64_t width = std::min<int32_t>(a.right, b.right) - std::max<int32_t>(a.left, b.left);
  const int64_t height = std::min<int32_t>(a.bottom, b.bottom) - std::max<int32_t>(a.top, b.top);
  return width > 0 && height > 0 ? width * height : 0;
}

// The screen that holds the rectangle's top-left, else the one it overlaps
// most, else the main one.
const kvui::Screen& screenOf(const std::vector<kvui::Screen>& list, const Rect& r)
{
  // The right and bottom edges are exclusive, so a point on the border of two adjoining screens
  // belongs to one of them only.
  for (const kvui::Screen& screen : list) {
    const kvui::Rect& b = screen.bounds;
    if (r.left >= b.left && r.left < b.right && r.top >= b.top && r.top < b.bottom)
      return screen;
  }
  // The list must not be empty; TWindow_FitOnWorkArea returns before this call when it is. The
  // strict comparison keeps the earlier screen on a tie, and the first one when nothing overlaps.
  const kvui::Screen* most = &list.front();
  for (const kvui::Screen& screen : list)
    if (overlap(screen.bounds, r) > overlap(most->bounds, r))
      most = &screen;
  return *most;
}

}  // namespace

kvui::FrameExtents TWindow_FrameOf(kvui::WindowKind kind)
{
  const bool framed = kind != kvui::WindowKind::borderless && kind != kvui::WindowKind::fullScreen;
  return framed ? kvui::frameExtents() : kvui::FrameExtents{};
}

Rect TWindow_FitOnWorkArea(const Rect& r, int32_t minWidth, int32_t minHeight,
                           const kvui::FrameExtents& frame)
{
  std::vector<kvui::Screen> list = kvui::screens();
  if (list.empty())
    return r;
  // Where the inside may lie so that the frame round it is on the work
  // area too.
  kvui::Rect area = screenOf(list, r).workArea;
  // With a work area of 0 to 1080 and a frame of 30 above and none below, the inside may lie from
  // 30 to 1080. A window 1200 high is then cut to 1050 and its top set to 30.
  area.top += frame.top;
  area.left += frame.left;
  area.bottom = std::max(area.top, area.bottom - frame.bottom);
  area.right = std::max(area.left, area.right - frame.right);
  const int32_t areaWidth = area.right - area.left, areaHeight = area.bottom - area.top;
  // The minimum is applied last and wins over the work area, so a window may still reach past the
  // right or bottom edge.
  const int32_t width = std::max(std::min<int32_t>(RectWidth(r), areaWidth), minWidth);
  const int32_t height = std::max(std::min<int32_t>(RectHeight(r), areaHeight), minHeight);
  // The inner max keeps the upper limit from falling below the lower one when the window is wider
  // than the area; std::clamp needs them in order.
  const int32_t left =
      std::clamp<int32_t>(r.left, area.left, std::max(area.left, area.right - width));
  const int32_t top =
      std::clamp<int32_t>(r.top, area.top, std::max(area.top, area.bottom - height));
  return Rect{int16_t(top), int16_t(left), int16_t(top + height), int16_t(left + width)};
}

TWindow::TWindow(int32_t windowClass, uint32_t attributes, const Rect* bounds, int16_t layoutID,
                 bool fullScreen)
{
  Rect r = bounds ? *bounds : Rect{};
  if (fullScreen) {
    // Taken from the rectangle asked for, before the main screen's replaces it: a window asked for
    // at 800 by 600 keeps that as its minimum until a layout sets its own.
    minWidth = int16_t(RectWidth(r));
    minHeight = int16_t(RectHeight(r));
    fullScreenState = 1;
    if (GDHandle main = GetMainDevice())
      r = main->gdRect;
    attributes = kFullScreenAttributes;
  } else {
    // Never larger than the screen's work area: a window saved on a larger
    // screen comes back whole, with its title bar and controls on screen.
    r = TWindow_FitOnWorkArea(r, 1, 1, TWindow_FrameOf(kindOfClass(windowClass, false)));
    minWidth = int16_t(RectWidth(r));
    minHeight = int16_t(RectHeight(r));
    attributes |=
        windowClass == kDocumentWindowClass ? kDocumentAttributes : kStandardHandlerAttribute;
  }
  (void)attributes;  // the window layer gives every window the standard handling
  isDocument = windowClass == kDocumentWindowClass ? 1 : 0;
  window = kvui::newWindow(kindOfClass(windowClass, fullScreen), RectToUI(r), "");
  // A failed window skips MiscInit, so it gets no port, index, title or item set and is never
  // registered. The update region is made on both paths.
  if (!window) {
    Str255 text;
    SetPString(text, "Can't create Window");
    do_AlertUser_dlog(kAlertDialogID, 0, text);
    updateRegion = new Region;
    return;
  }
  if (isDocument)
    gCurDoc = this;
  // Taken before MiscInit, which puts the number in a document's title.
  windowIndex = gUILib.windowCounter++;
  // A null bounds is passed on as null, not as the empty rectangle in r, so that MiscInit leaves
  // the size and position alone.
  MiscInit(layoutID, bounds ? &r : nullptr);
  updateRegion = new Region;
}

// Runs inside the constructor, so a virtual function called on the window meanwhile reaches
// TWindow's version, not a derived class's.
void TWindow::MiscInit(int16_t layoutID, const Rect* bounds)
{
  port = NewWindowPort(window);
  SetGWorld(port, nullptr);
  kvui::setEventHandler(window, dispatch, this);
  kvui::setRefCon(window, this);
  flags[0] = 1;
  flags[1] = 0;
  if (isDocument) {
    char text[32];
    std::snprintf(text, sizeof text, "Untitled %d", int(windowIndex));
    SetPString(title, text);
    folder = gAppInfos.applicationFolder;
    kvui::setWindowTitle(window, text);
  }
  // Read before any sizing, because the layout's design size becomes the minimum below.
  if (layoutID > 0)
    ReadItemSet(layoutID);
  int16_t width = bounds ? RectWidth(*bounds) : 0;
  int16_t height = bounds ? RectHeight(*bounds) : 0;
  if (set && bounds) {
    // The window is never smaller than the layout was designed for.
    SetEditorContentColor(window, set->colors[0]);
    minWidth = set->designWidth;
    minHeight = set->designHeight;
    // A window asked for at 400 by 700 with a 640 by 480 design becomes 640 by 700: each side is
    // raised on its own.
    width = std::max(width, set->designWidth);
    height = std::max(height, set->designHeight);
    set->layoutRect = Rect{0, 0, height, width};
  }
  if (fullScreenState == 0 && bounds) {
    // Grown to the layout's design size, the window must still lie on the
    // work area.
    const Rect placed =
        TWindow_FitOnWorkArea(Rect{bounds->top, bounds->left, int16_t(bounds->top + height),
                                   int16_t(bounds->left + width)},
                              minWidth, minHeight, TWindow_FrameOf(kvui::windowKind(window)));
    kvui::moveWindow(window, placed.left, placed.top);
    kvui::sizeWindow(window, RectWidth(placed), RectHeight(placed));
  }
  kvui::setMinimumSize(window, minWidth, minHeight);
  RefreshPortRect();
  findQDtoHipointOffset();
  // Comes last, so the registry receives a document whose title, item set and size are already
  // settled.
  if (isDocument)
    App_RegisterDoc(this);
}

// The item set of layout "UI_" + id; a layout that cannot be read leaves the
// window without one, told by the alert naming the file and the reason,
// then by the alert sound twice.
void TWindow::ReadItemSet(int16_t layoutID)
{
  auto* items = new uiset;
  std::string why;
  if (items->Create(layoutID, this, &why)) {
    // The member stays null until the layout has been read in full, so a failed read leaves
    // nothing half made behind it.
    set = items;
    return;
  }
  delete items;
  UI_AlertUnreadableLayout(layoutID, why);
  PlayAlertSound();
  PlayAlertSound();
}

// The order matters: the item set is killed while the window still exists, the registry and
// gCurDoc let go of the object, and the window itself is disposed of last.
TWindow::~TWindow()
{
  ClosePort();
  if (set) {
    set->Killuiset();
    delete set;
  }
  set = nullptr;
  delete updateRegion;
  updateRegion = nullptr;
  // A deleted document must be neither current nor registered.
  if (gCurDoc == this)
    gCurDoc = nullptr;
  App_ForgetDoc(this);
  // Full-screen mode is left directly and not through EndFullScreen, which would refresh the port
  // rectangle and lay out again although the port and item set are already gone.
  if (fullScreenState == 2)
    kvui::setFullScreen(static_cast<kvui::WindowRef>(fullScreenContext), false);
  if (window)
    kvui::disposeWindow(window);
  window = nullptr;
}

// The focused item, when there is one, becomes the hit item before the
// owner's drawing callback runs.
void TWindow::Refresh()
{
  if (set && set->Getuitem(set->focused))
    set->hit = set->focused;
  CallbackDraw();
}

void TWindow::Draw()
{
  RefreshPortRect();
}

// A plain window does nothing with a click yet reports it as handled; derived windows override
// this, as they do the empty ResizeUI and Idle.
int32_t TWindow::Act(Point)
{
  return 0;
}

int16_t TWindow::Key(uint32_t character)
{
  // The item set gets the key first; a key it does not use goes to the
  // command callback.
  if (set && set->Key(int8_t(character)))
    return 0;
  if (callback)
    return callback(this, int32_t(character), nullptr);
  return 0;
}

void TWindow::ResizeUI(Rect) {}

void TWindow::Idle(Point) {}

int16_t TWindow::Open()
{
  return 2;
}

void TWindow::Show()
{
  kvui::showWindow(window);
  RefreshPortRect();
}

bool TWindow::IsVisible() const
{
  return kvui::isWindowVisible(window);
}

int16_t TWindow::Close()
{
  if (!callback)
    return kEdocNotHandled;
  // The callback may delete the window when it agrees: past the call only
  // the object's address is used.
  const bool document = isDocument != 0;
  Edoc* self = this;
  int16_t result = callback(this, int32_t(fourcc("clos")), nullptr);
  // A non-zero answer means the document stays open, so its slot and gCurDoc are left alone. Had
  // the callback deleted the window, the destructor would already have emptied the slot.
  if (document && result == 0) {
    App_UnRegisterDoc(self);
    if (gAppInfos.singleDocument)
      gCurDoc = nullptr;
  }
  return result;
}

void TWindow::MoveTopLeftOfContentTo(int16_t h, int16_t v)
{
  kvui::moveWindow(window, h, v);
  RefreshPortRect();
}

void TWindow::SetContentSize(int16_t width, int16_t height)
{
  kvui::sizeWindow(window, width, height);
  RefreshPortRect();
}

void TWindow::InvalidateArea(const Rect* r)
{
  // A null rectangle stands for the whole window, here and in ValidateArea.
  if (r) {
    kvui::Rect u = RectToUI(*r);
    kvui::invalidate(window, &u);
  } else {
    kvui::invalidate(window, nullptr);
  }
}

void TWindow::ValidateArea(const Rect* r)
{
  if (r) {
    kvui::Rect u = RectToUI(*r);
    kvui::validate(window, &u);
  } else {
    kvui::validate(window, nullptr);
  }
}

void TWindow::BeginFullScreen()
{
  // A second call does nothing, so fullScreenContext keeps the window the mode was entered with
  // until it is left.
  if (!window || fullScreenState == 2)
    return;
  fullScreenState = 2;
  fullScreenContext = window;
  kvui::setFullScreen(window, true);
  // With portRect brought up to date here, a later bounds event carrying the same rectangle finds
  // no change and does not lay out a second time.
  RefreshPortRect();
  ResizeUI(portRect);
}

void TWindow::EndFullScreen()
{
  if (fullScreenState != 2)
    return;
  kvui::setFullScreen(static_cast<kvui::WindowRef>(fullScreenContext), false);
  fullScreenState = 0;
  fullScreenContext = nullptr;
  RefreshPortRect();
  ResizeUI(portRect);
}

void TWindow::RegisterForEvents(uint32_t mask)
{
  // All bits are set at first, so this has an effect only for events that UnregisterForEvents took
  // out.
  eventMask |= mask;
}

void TWindow::UnregisterForEvents(uint32_t mask)
{
  eventMask &= ~mask;
}

// Moves the point up by the vertical content offset, so with an offset of 22 a v of 130 becomes
// 108. Documents get this for every mouse event, other windows only when the mouse moves.
Point TWindow::MousePoint(const kvui::Event& event) const
{
  Point local = PointFromUI(event.local);
  if (isDocument || event.what == kvui::mouseMoved)
    local.v = int16_t(local.v - int16_t(contentOffset[1]));
  return local;
}

int32_t TWindow::HandleKeyboard(const kvui::Event& event)
{
  // Idle, Key and the callback below may draw, and must do so in this window's port.
  CurrentPort current(port);
  gAppInfos.lastEventKind = uint32_t(event.what);
  Point mouse = PointFromUI(event.local);
  switch (event.what) {
    case kvui::keyDown:
    case kvui::autoKey:
      // These keys skip the item set and Key: the callback gets the key code itself, where other
      // keys arrive as a character.
      if (isFunctionKey(event.keyCode))
        return callback ? callback(this, event.keyCode, nullptr) : kEdocNotHandled;
      // Holding the space bar acts once: the first press goes on to Key, its repeats are declined.
      if (event.what == kvui::autoKey && event.keyCode == kvui::kKeySpace)
        return kEdocNotHandled;
      // Set before Idle and Key run, so both can rely on it for this key.
      gcmd = kvui::isKeyDown(kvui::kKeyCommand) ? 1 : 0;
      if (set)
        Idle(mouse);
      return Key(event.character);
    case kvui::modifiersChanged:
      // Stored first, so that Idle already sees the new modifiers.
      storeModifierKeys(event.modifiers);
      if (set)
        Idle(mouse);
      return kEdocNotHandled;
    default:  // key up
      if (set)
        Idle(mouse);
      return kEdocNotHandled;
  }
}

int32_t TWindow::HandleCommand(uint32_t command)
{
  if (command == fourcc("swin"))
    return kEdocNotHandled;
  // Goes through Close and not straight to the callback, since Close also takes an agreeing
  // document out of the registry.
  if (command == fourcc("clos"))
    return Close();
  // Quit belongs to the application, so it goes to the common handler, whose answer is not passed
  // on, and does not make this document current.
  if (command == fourcc("quit")) {
    if (!gAppInfos.commandHandler)
      return kEdocNotHandled;
    gAppInfos.commandHandler(int32_t(command), nullptr);
    return 0;
  }
  if (command == 0)
    return kEdocNotHandled;
  // Done before the callback runs, so that a command acting on gCurDoc acts on the document it was
  // sent to.
  if (isDocument)
    gCurDoc = this;
  return callback ? callback(this, int32_t(command), nullptr) : kEdocNotHandled;
}

void TWindow::ResizeCompleted()
{
  RefreshPortRect();
  int32_t width = RectWidth(portRect), height = RectHeight(portRect);
  // With a minimum of 640 by 480, a window dragged to 500 by 600 is set to 640 by 600. portRect is
  // then read again, so ResizeUI runs once, with the corrected size.
  if (width < minWidth || height < minHeight) {
    kvui::sizeWindow(window, std::max<int32_t>(width, minWidth),
                     std::max<int32_t>(height, minHeight));
    RefreshPortRect();
  }
  ResizeUI(portRect);
}

int32_t TWindow::HandleEvent(const kvui::Event& event)
{
  // The mask has 32 bits, one for each event kind, so a kind outside 0 to 31 is turned away before
  // its bit is looked up.
  if (event.what < 0 || event.what >= 32 || !(eventMask & kvui::eventMask(event.what)))
    return kEdocNotHandled;
  switch (event.what) {
    case kvui::keyDown:
    case kvui::autoKey:
    case kvui::keyUp:
    case kvui::modifiersChanged:
      return HandleKeyboard(event);
    case kvui::mouseMoved:
    case kvui::mouseUp:
      // Idle only watches the mouse here; the event is still reported as not handled.
      Idle(MousePoint(event));
      return kEdocNotHandled;
    case kvui::mouseDown: {
      CurrentPort current(port);
      // The current document, the modifiers and the double-click flag are all set before Act,
      // which may read them. A third quick click also counts as double.
      if (isDocument)
        gCurDoc = this;
      storeModifierKeys(event.modifiers);
      gdbl = event.clicks > 1 ? 1 : 0;
      return Act(MousePoint(event));
    }
    default:
      break;
  }
  // Keyboard events record their kind in HandleKeyboard, and mouse events have returned above
  // without changing it.
  gAppInfos.lastEventKind = uint32_t(event.what);
  switch (event.what) {
    case kvui::activateEvt:
      // Deactivation arrives as the same event without the flag and leaves gCurDoc as it was, so a
      // document stays current while another kind of window is in front.
      if (event.modifiers & kvui::activeFlag) {
        if (isDocument)
          gCurDoc = this;
      }
      return 0;
    case kvui::updateEvt:
      Draw();
      // Follows Draw, so areas invalidated during the drawing are cleared as well and do not bring
      // another update.
      kvui::validate(window, nullptr);
      return 0;
    case kvui::windowClose:
      // The desktop's close request (its close button, Alt+F4) names this
      // window alone: the keys held are those of its shortcut, not a wish
      // to close every document, which stays with Quit.
      return Close();
    case kvui::windowBoundsChanged: {
      Rect before = portRect;
      RefreshPortRect();
      // Bounds events that leave the port rectangle unchanged cause no new layout.
      if (!(portRect == before))
        ResizeUI(portRect);
      return 0;
    }
    case kvui::windowResizeDone:
      ResizeCompleted();
      return 0;
    case kvui::commandEvt:
      return HandleCommand(event.message);
    default:
      return kEdocNotHandled;
  }
}
