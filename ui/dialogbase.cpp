/*
 * Builds a dialog from a window, a port and a set of items, then routes events to that set until
 * an answer ends the modal loop. The constructors open the window and read the set, a placement
 * function shows it, and RunModal runs it. Carbon dialogs also need InstallHandler first, because
 * ModalStep passes their input to the installed handler; polling dialogs go through PollEvent.
 * Both routes meet in the virtual key, idle and Draw, and leave an answer in keyResult. A null
 * `set` marks a dialog whose layout could not be read, so most operations test it.
 */
#include "ui/dialogbase.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "foundation/modifierkeys.h"
#include "foundation/pstrings.h"
#include "imaging/cursorkeys.h"
#include "imaging/ports.h"
#include "imaging/windowplacement.h"
#include "imaging/windowport.h"
#include "ui/twindow.h"
#include "ui/uilayout.h"

namespace {

constexpr int16_t kBoxSide = 32;
// The 32-pixel box plus a gap of 8 between Cancel and OK.
constexpr int16_t kCancelOffset = 40;

// Modal loops that ended with kModalScriptSpent instead of an answer; RunModal adds to it.
int32_t gSpentLoops = 0;

// The live dialogs, so that a test script can press their items.
std::vector<IBbasedlog*>& liveDialogs()
{
  static std::vector<IBbasedlog*> dialogs;
  return dialogs;
}

// Gives the centre of a shown item, vertical coordinate first: a box from top 10 to bottom 30 and
// left 40 to right 100 gives 20, 70. A hidden item ends the search with false.
bool locateItem(kvui::WindowRef window, int32_t item, kvui::Point* local)
{
  for (IBbasedlog* d : liveDialogs()) {
    // The range test must come first: the number is then narrowed to 16 bits and the item pointer
    // is used without a null test.
    if (d->window != window || !d->set || item < 0 || item >= d->set->count)
      continue;
    const uitem* it = d->set->Getuitem(int16_t(item));
    if (it->visibility != kUIShown)
      return false;
    *local =
        kvui::Point{(it->rect.top + it->rect.bottom) / 2, (it->rect.left + it->rect.right) / 2};
    return true;
  }
  return false;
}

kvui::WindowKind kindOfClass(int16_t windowClass)
{
  switch (windowClass) {
    case kModalWindowClass:
      return kvui::WindowKind::modal;
    case kFloatingWindowClass:
      return kvui::WindowKind::floating;
    case kDocumentWindowClass:
      return kvui::WindowKind::document;
    default:
      return kvui::WindowKind::borderless;
  }
}

Rect mainScreen()
{
  GDHandle main = GetMainDevice();
  // Rect runs top, left, bottom, right, so the fallback is 640 wide and 480 high.
  return main ? main->gdRect : Rect{0, 0, 480, 640};
}

Rect insetRect(Rect r, int16_t top, int16_t left, int16_t bottom, int16_t right)
{
  // Positive amounts move each edge inwards; 24, 3, 4, 4 on the fallback screen gives top 24, left
  // 3, bottom 476, right 636.
  return Rect{int16_t(r.top + top), int16_t(r.left + left), int16_t(r.bottom - bottom),
              int16_t(r.right - right)};
}

void moveAndSize(kvui::WindowRef window, Rect r)
{
  kvui::moveWindow(window, r.left, r.top);
  kvui::sizeWindow(window, std::max<int32_t>(RectWidth(r), 1), std::max<int32_t>(RectHeight(r), 1));
}

// Makes a port current for the life of the object.
class CurrentPort
{
public:
  // A null port leaves the current one in place; the destructor still restores what was saved,
  // even if the code in between switched ports.
  explicit CurrentPort(CGrafPtr port)
  {
    GetGWorld(&saved_, &device_);
    if (port)
      SetGWorld(port, nullptr);
  }
  ~CurrentPort() { SetGWorld(saved_, device_); }
  // A copy would restore the saved port a second time, at the wrong moment.
  CurrentPort(const CurrentPort&) = delete;
  CurrentPort& operator=(const CurrentPort&) = delete;

private:
  CGrafPtr saved_ = nullptr;
  GDHandle device_ = nullptr;
};

}  // namespace

// ---- Construction -------------------------------------------------------------

IBbasedlog::IBbasedlog(int16_t id, int16_t mode, bool carbon)
    : carbonMode(carbon ? 1 : 0), windowClass(kModalWindowClass), okMode(mode)
{
  // Registered even if the window fails to open; the destructor removes the entry in either case.
  liveDialogs().push_back(this);
  MakeWindow(kvui::WindowKind::modal, Rect{100, 100, 164, 164});
  // ReadSet runs while the argument is evaluated, so `set` already has its final value when
  // ReportFailure tests it.
  ReportFailure(id, ReadSet(id));
}

IBbasedlog::IBbasedlog(int16_t id, int16_t windowClassIn, int16_t mode, bool fullScreenIn)
    : fullScreen(fullScreenIn ? 1 : 0), carbonMode(1), windowClass(windowClassIn), okMode(mode)
{
  liveDialogs().push_back(this);
  MakeWindow(kindOfClass(windowClassIn), Rect{20, 20, 600, 800});
  const std::string layoutFailure = ReadSet(id);
  if (window && fullScreen) {
    // The window layer's full-screen mode takes the main screen; the dialog
    // then stands on it inset by 24 at the top (the menu bar's room), 3 at
    // the left and 4 at the bottom and right, its set and boxes following.
    fullScreenState = window;
    kvui::setFullScreen(window, true);
    // This also shows the window, so a full-screen dialog is visible before its constructor
    // returns. It has to follow ReadSet, which supplies the set to resize.
    ShowSizeDialog(FullScreenDialogRect(), false, false);
  }
  ReportFailure(id, layoutFailure);
}

void IBbasedlog::MakeWindow(kvui::WindowKind kind, Rect content)
{
  // Each dialog installs the same locator again, which changes nothing after the first.
  kvui::script::setItemLocator(locateItem);
  window = kvui::newWindow(kind, RectToUI(content), "");
  if (!window)
    return;
  port = NewWindowPort(window);
  kvui::setRefCon(window, this);
  // A polling dialog takes its events one at a time; the handler lets the
  // window layer hand it the updates it owes the window as well.
  if (!carbonMode)
    kvui::setEventHandler(window, PollingHandler, this);
}

int32_t IBbasedlog::PollingHandler(kvui::WindowRef, const kvui::Event& event, void* user)
{
  static_cast<IBbasedlog*>(user)->PollEvent(event);
  return 0;
}

std::string IBbasedlog::ReadSet(int16_t id)
{
  if (!window || !port)
    return {};
  std::string why;
  if (controlSet.Create(id, this, &why)) {
    // A non-empty result means failure, so any text left by a successful read is dropped.
    why.clear();
    // Set only on success; `controlSet` itself exists either way.
    set = &controlSet;
    const Rect layout{0, 0, set->designHeight, set->designWidth};
    set->layoutRect = layout;
    // The design size grows by the room the OK mode needs: a height of 200 becomes 248 in mode 1
    // and 208 in mode 0.
    const Rect sized = SetDlogOKCancel(set, layout, okMode);
    kvui::sizeWindow(window, std::max<int32_t>(RectWidth(sized), 1),
                     std::max<int32_t>(RectHeight(sized), 1));
    SetEditorContentColor(window, set->colors[kUIBackground]);
    kvui::setWindowTitle(window,
                         std::string(reinterpret_cast<const char*>(set->name + 1), set->name[0]));
  }
  RefreshPortRect();
  SetGWorld(port, nullptr);
  findQDtoHipointOffset();
  DChangeCursor(kvui::kCursorArrow);
  return why;
}

// The alert cannot report its own failure: it would open itself again.
void IBbasedlog::ReportFailure(int16_t id, const std::string& layoutFailure) const
{
  if ((window && set) || id == kAlertDialogID)
    return;
  // An unreadable layout with a known reason gives two alerts, the detailed one and then the
  // general one. A missing window or port leaves the reason empty and gives only the second.
  if (!layoutFailure.empty())
    UI_AlertUnreadableLayout(id, layoutFailure);
  Str255 text;
  SetPString(text, "Dialog can't be open");
  do_AlertUser_dlog(kAlertDialogID, 0, text);
}

IBbasedlog::~IBbasedlog()
{
  // Teardown reverses construction: the set goes while its port and window still exist, then the
  // port, then the window.
  controlSet.Killuiset();
  set = nullptr;
  if (carbonMode && fullScreen && window)
    kvui::setFullScreen(window, false);
  // A floating Carbon dialog tells the application it has gone.
  if (carbonMode && windowClass == kFloatingWindowClass && gAppInfos.commandHandler)
    gAppInfos.commandHandler(int32_t(fourcc("fact")), nullptr);
  ClosePort();
  if (window)
    kvui::disposeWindow(window);
  window = nullptr;
  std::erase(liveDialogs(), this);
}

// ---- Events -------------------------------------------------------------------

void IBbasedlog::InstallHandler(kvui::EventHandler proc)
{
  // Kept as well as installed, because ModalStep calls it directly during a modal loop.
  handlerProc = proc;
  if (window)
    kvui::setEventHandler(window, proc, this);
}

int32_t IBbasedlog::EventHandlerProc(kvui::WindowRef, const kvui::Event& event, void* user)
{
  return static_cast<IBbasedlog*>(user)->HandleEvent(event);
}

Point IBbasedlog::MouseInPort() const
{
  // GetMouse answers in the coordinates of the current port, so the dialog's port must be current
  // for the call.
  CurrentPort current(port);
  Point p;
  GetMouse(&p);
  return p;
}

int32_t IBbasedlog::HandleEvent(const kvui::Event& event)
{
  // Holds for the whole event, callbacks included, and is undone on every return path.
  CurrentPort current(port);
  const Point local = PointFromUI(event.local);
  switch (event.what) {
    case kvui::mouseMoved:
      idle(local);
      return 0;
    case kvui::windowClose:
      // Closing is left to the callback; nothing here disposes of the window.
      if (set && set->callback)
        set->callback(this, int32_t(fourcc("clos")), nullptr);
      return 0;
    case kvui::mouseDown:
      kvui::selectWindow(window);
      storeModifierKeys(event.modifiers);
      // Stored before the click is passed on, so code handling the click can already read the
      // modifiers and the double-click flag.
      gdbl = event.clicks > 1 ? 1 : 0;
      return mouse(local) ? 0 : kvui::kEventNotHandled;
    case kvui::updateEvt:
      Draw();
      return 0;
    case kvui::keyDown:
      // The character is cut to one signed byte, so 233 arrives as -23; key turns it back to 233
      // for the callback.
      key(int8_t(event.character), &keyResult);
      return 0;
    case kvui::modifiersChanged:
      storeModifierKeys(event.modifiers);
      if (set)
        idle(MouseInPort());
      return 0;
    default:  // key repeats and activation reach the dialog and are let be
      return 0;
  }
}

// Serves as the window's handler and as ModalStep's route for polling dialogs. Unlike HandleEvent
// it accepts key repeats and sends clicks straight to Act, bypassing the virtual mouse.
void IBbasedlog::PollEvent(const kvui::Event& event)
{
  CurrentPort current(port);
  switch (event.what) {
    case kvui::mouseDown:
      storeModifierKeys(event.modifiers);
      gdbl = event.clicks > 1 ? 1 : 0;
      Act(PointFromUI(event.local), &keyResult);
      break;
    case kvui::keyDown:
    case kvui::autoKey:
      key(int8_t(event.character), &keyResult);
      break;
    case kvui::updateEvt:
      Draw();
      break;
    case kvui::nullEvent:
      idle(MouseInPort());
      break;
    default:
      break;
  }
}

int32_t IBbasedlog::ModalStep(const kvui::Event& event, void* user)
{
  auto* dialog = static_cast<IBbasedlog*>(user);
  if (!dialog->carbonMode) {
    dialog->PollEvent(event);
  } else if (event.what == kvui::nullEvent) {
    // The loop's timer: a Carbon dialog gets its idle turn without input.
    if (dialog->set)
      dialog->idle(dialog->MouseInPort());
  } else if (dialog->handlerProc) {
    // The handler's result is dropped; what the loop gets back depends on ModalDone alone. Without
    // an installed handler a Carbon dialog receives only idle turns.
    dialog->handlerProc(dialog->window, event, dialog);
  }
  return dialog->ModalDone() ? 0 : kvui::kEventNotHandled;
}

bool IBbasedlog::RunModal()
{
  // Cleared before the loop so that an earlier run's end does not stop this one.
  modalDone = false;
  if (!window)
    return false;
  if (kvui::runModalLoop(window, ModalStep, this) == kvui::kModalScriptSpent) {
    ++gSpentLoops;
    return false;
  }
  return true;
}

// ---- Virtual operations -------------------------------------------------------------

void IBbasedlog::Refresh()
{
  if (set && set->Getuitem(set->focused)) {
    // CallbackDraw takes no item, so the focused one is marked as hit before the call.
    set->hit = set->focused;
    CallbackDraw();
  }
}

bool IBbasedlog::Act(Point where, int16_t* result)
{
  // A polling dialog ignores the point passed in and reads the mouse again in its own port.
  if (!carbonMode) {
    SetGWorld(port, nullptr);
    GetMouse(&where);
  }
  if (!context)
    OpenContext();
  if (!set)
    return false;
  // Only a release inside a box answers: a press dragged off the OK box is
  // no Cancel.
  int16_t which = 0;
  // True is returned only for the OK and Cancel boxes. A click on an item goes to the set below,
  // returns false and leaves *result as it was.
  if (set->okCancelShown && set->ActokCancel(where, &which) && which != 0) {
    set->hit = -1;
    *result = which;
    return true;
  }
  set->Act(where);
  return false;
}

bool IBbasedlog::key(int8_t character, int16_t* result)
{
  // The result is cleared first, so any later key erases an earlier answer. The return value
  // depends on the mode: in Carbon mode true means the set took the key, in polling mode true
  // means Return, Escape or a key the set did not take.
  constexpr int8_t kReturn = 13, kEscape = 27;
  *result = 0;
  const bool front = window && kvui::frontWindow() == window;
  if (carbonMode) {
    if (!front)
      return false;
    // Return can reach the callback twice: first as 'ok  ', then as plain 13 if the set does not
    // take it. Escape does the same with 'canc' and 27.
    if (character == kReturn) {
      *result = 1;
      if (callback)
        callback(this, int32_t(fourcc("ok  ")), nullptr);
    } else if (character == kEscape) {
      *result = 2;
      if (callback)
        callback(this, int32_t(fourcc("canc")), nullptr);
    }
    if (set && set->Key(character))
      return true;
    if (callback)
      callback(this, int32_t(uint8_t(character)), nullptr);
    return false;
  }
  if (front && (character == kReturn || character == kEscape)) {
    *result = character == kReturn ? 1 : 2;
    return true;
  }
  return !(set && set->Key(character));
}

void IBbasedlog::Draw()
{
  if (set)
    set->owner = this;
  if (!context || !set)
    return;
  if (!carbonMode) {
    // Polling dialogs draw inside an update bracket; Carbon dialogs draw directly.
    kvui::beginUpdate(window);
    const Rect bounds = portRect;
    set->Draw(&bounds);
    kvui::endUpdate(window);
  } else {
    QZ_ContextSetShouldAntialias(context, true);
    const Rect bounds = portRect;
    set->Draw(&bounds);
  }
  FlushContext();
}

void IBbasedlog::idle(Point where)
{
  if (set)
    set->PreHilite(where);
}

bool IBbasedlog::mouse(Point)
{
  return false;
}

void IBbasedlog::DisplayMessage(AppInfos*) {}

void IBbasedlog::DrawFlush(int16_t)
{
  Draw();
}

void IBbasedlog::DrawParamString_double(ConstStringPtr name, double value, int16_t item)
{
  char number[64];
  std::snprintf(number, sizeof number, "%.3f", value);
  const size_t nameLength = std::min<size_t>(name ? name[0] : 0, 255);
  // The name has priority: the number is cut to whatever remains of the 255 bytes. "Gain " with
  // 1.5 becomes "Gain 1.500", length byte 10.
  const size_t numberLength = std::min(std::strlen(number), 255 - nameLength);
  unsigned char* out = gAppInfos.paramString;
  // memmove, because the name may be the parameter string itself.
  if (nameLength)
    std::memmove(out + 1, name + 1, nameLength);
  std::memcpy(out + 1 + nameLength, number, numberLength);
  out[0] = uint8_t(nameLength + numberLength);
  if (set)
    set->SetuitemName(item, out);
}

// ---- Placement ----------------------------------------------------------------------

void IBbasedlog::ShowCenterDialog(bool centre)
{
  if (!window)
    return;
  if (centre) {
    Center32Window(window);
  } else {
    const Rect screen = mainScreen();
    kvui::moveWindow(window, screen.left + 118, screen.top + 128);
  }
  kvui::showWindow(window);
  kvui::selectWindow(window);
  RefreshPortRect();
}

void IBbasedlog::ShowCenterOffsetDialog(int16_t dh, int16_t dv)
{
  if (!window)
    return;
  Center32Window(window);
  // The offset is added to the position read back after centring, so positive values move right
  // and down from the centre.
  const kvui::Rect c = kvui::windowContent(window);
  kvui::moveWindow(window, c.left + dh, c.top + dv);
  kvui::showWindow(window);
  kvui::selectWindow(window);
  RefreshPortRect();
}

void IBbasedlog::ShowSizeDialog(Rect r, bool centre, bool fillScreen)
{
  if (!window)
    return;
  moveAndSize(window, r);
  RefreshPortRect();
  if (set)
    set->ResizeUI(portRect, 1, nullptr);
  if (fillScreen) {
    // Replaces the size from `r`, so with fillScreen the set is resized twice and the screen's
    // size is the one that stays.
    moveAndSize(window, insetRect(mainScreen(), 28, 4, 20, 4));
    RefreshPortRect();
    if (set)
      set->ResizeUI(portRect, 1, nullptr);
  }
  // Boxes are placed for the final size. The returned rectangle is ignored, so the window does not
  // grow here.
  if (set)
    SetDlogOKCancel(set, portRect, okMode);
  if (centre)
    Center32Window(window);
  kvui::showWindow(window);
  kvui::selectWindow(window);
  RefreshPortRect();
}

void IBbasedlog::ShowFullAdaptiveDialog()
{
  ShowSizeDialog(FullScreenDialogRect(), false, false);
}

Rect FullScreenDialogRect()
{
  return insetRect(mainScreen(), 24, 3, 4, 4);
}

// ---- Free functions -------------------------------------------------------------------

Rect SetDlogOKCancel(uiset* set, Rect portRect, int16_t okMode)
{
  // Places the boxes and returns the rectangle the dialog needs. With a port and total box 300
  // wide and 200 high, mode 1 puts OK at top 208, left 268, bottom 240, right 300, Cancel at left
  // 228, and returns a bottom of 248.
  Rect out = portRect;
  if (!set)
    return out;
  const int16_t B = portRect.bottom, R = portRect.right;
  const int16_t LB = set->totalBox.bottom, LR = set->totalBox.right;
  set->okRect = Rect{};
  set->cancelRect = Rect{};
  switch (okMode) {
    case 1:
    case 2:
      // Modes 1 and 2 put OK below the items; the extra 48 is 8 above, 32 for the box and 8 below.
      set->okRect = Rect{int16_t(LB + 8), int16_t(LR - kBoxSide), int16_t(LB + 8 + kBoxSide), LR};
      out.bottom = int16_t(B + 48);
      break;
    case 3:
    case 4:
      // Modes 3 and 4 put OK inside the bottom right corner, 6 from each edge, so the height stays
      // as it is.
      set->okRect = Rect{int16_t(B - 38), int16_t(R - 38), int16_t(B - 6), int16_t(R - 6)};
      out.bottom = B;
      break;
    default:
      out.bottom = int16_t(B + 8);
      break;
  }
  if (okMode == 1 || okMode == 3)
    set->cancelRect = OffsetRect(set->okRect, -kCancelOffset, 0);
  // Zero for any other mode, which keeps Act from testing the boxes.
  set->okCancelShown = okMode >= 1 && okMode <= 4 ? uint8_t(okMode) : 0;
  return out;
}

Rect SetDlogSize(uiset* set, kvui::WindowRef window, Rect portRect, int16_t okMode)
{
  const Rect out = SetDlogOKCancel(set, portRect, okMode);
  if (window)
    kvui::sizeWindow(window, std::max<int32_t>(RectWidth(out), 1),
                     std::max<int32_t>(RectHeight(out), 1));
  return out;
}

void CenterUiSet(uiset* set, Rect r)
{
  if (!set)
    return;
  const Rect box = set->totalBox;
  int32_t dv = (r.top + r.bottom) / 2 - (box.top + box.bottom) / 2;
  int32_t dh = (r.left + r.right) / 2 - (box.left + box.right) / 2;
  // Keeps a margin of 6 at the top and left, so an oversized set overflows at the bottom and
  // right. For a height of 100 and a box of 120, centring gives -10 and this raises it to 6.
  dv = std::max<int32_t>(dv, r.top + 6 - box.top);
  dh = std::max<int32_t>(dh, r.left + 6 - box.left);
  set->Offsetuitems(int16_t(dh), int16_t(dv));
  set->okRect = Rect{int16_t(r.bottom - 40), int16_t(r.right - 40), int16_t(r.bottom - 8),
                     int16_t(r.right - 8)};
  // A mode without Cancel keeps its Cancel box empty.
  const bool withCancel = set->okCancelShown != 2 && set->okCancelShown != 4;
  set->cancelRect = withCancel ? OffsetRect(set->okRect, -kCancelOffset, 0) : Rect{};
}

Rect SetDialogFullscreen(kvui::WindowRef window, normalcolor color)
{
  Rect screen = mainScreen();
  screen.top = int16_t(screen.top + 20);
  if (!window)
    return Rect{};
  moveAndSize(window, screen);
  SetEditorContentColor(window, color);
  // Read back from the window, so the result is the content size it really got, moved to a zero
  // origin.
  const kvui::Rect c = kvui::windowContent(window);
  return Rect{0, 0, int16_t(c.bottom - c.top), int16_t(c.right - c.left)};
}

namespace kvdialog {

int32_t spentLoops()
{
  return gSpentLoops;
}

void resetSpentLoops()
{
  gSpentLoops = 0;
}

}  // namespace kvdialog
