// The GTK 3 backend: one GtkWindow with a drawing area per window, whose
// "draw" shows the pixels last flushed; GDK events become the layer's input
// (old key codes, modifier bits, presses counted by the layer with GTK's
// double-click time and distance).

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <gdk/gdkx.h>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "platform/ipc.h"
#include "platform/menubar_pvt.h"
#include "platform/quitwatch.h"
#include "platform/ui_gtk_pvt.h"
#include "platform/ui_pvt.h"
#include "platform/xlost.h"

namespace kvui {

namespace {

struct Native
{
  Window* owner = nullptr;
  GtkWidget* window = nullptr;
  GtkWidget* area = nullptr;
};

// Input handled since start: a wait for input ends when it moves.
uint64_t gInputCount = 0;
// Set by Xlib's handler when the connection to the display is lost.
bool gDisplayGone = false;
// Whether the session's end was seen (before the layer is told, which
// waits for the outermost toolkit dispatch to return).
bool gEndSeen = false;
int16_t gCursorId = kCursorArrow;

Native* nativeOf(Window* w)
{
  return static_cast<Native*>(w->native);
}

// What a GTK callback saw, handed to the layer once GTK's dispatch has
// returned: the program's handlers never run inside a GTK callback.
void record(std::function<void()> input)
{
  ++gInputCount;
  detail::postInput(std::move(input));
}

// ---- Key and modifier tables -------------------------------------------------------

struct KeyEntry
{
  uint32_t keyval;
  int16_t code;
};

// The old virtual key codes of the keys that are not letters.
constexpr KeyEntry kKeyTable[] = {
    {GDK_KEY_Return, 36},      {GDK_KEY_Tab, 48},          {GDK_KEY_ISO_Left_Tab, 48},
    {GDK_KEY_space, 49},       {GDK_KEY_grave, 50},        {GDK_KEY_BackSpace, 51},
    {GDK_KEY_Escape, 53},      {GDK_KEY_Control_L, 55},    {GDK_KEY_Control_R, 55},
    {GDK_KEY_Shift_L, 56},     {GDK_KEY_Caps_Lock, 57},    {GDK_KEY_Alt_L, 58},
    {GDK_KEY_Super_L, 59},     {GDK_KEY_Shift_R, 60},      {GDK_KEY_Alt_R, 61},
    {GDK_KEY_Super_R, 62},     {GDK_KEY_F17, 64},          {GDK_KEY_KP_Decimal, 65},
    {GDK_KEY_KP_Multiply, 67}, {GDK_KEY_KP_Add, 69},       {GDK_KEY_Num_Lock, 71},
    {GDK_KEY_KP_Divide, 75},   {GDK_KEY_KP_Enter, 76},     {GDK_KEY_KP_Subtract, 78},
    {GDK_KEY_F18, 79},         {GDK_KEY_F19, 80},          {GDK_KEY_KP_Equal, 81},
    {GDK_KEY_KP_0, 82},        {GDK_KEY_KP_1, 83},         {GDK_KEY_KP_2, 84},
    {GDK_KEY_KP_3, 85},        {GDK_KEY_KP_4, 86},         {GDK_KEY_KP_5, 87},
    {GDK_KEY_KP_6, 88},        {GDK_KEY_KP_7, 89},         {GDK_KEY_F20, 90},
    {GDK_KEY_KP_8, 91},        {GDK_KEY_KP_9, 92},         {GDK_KEY_F5, 96},
    {GDK_KEY_F6, 97},          {GDK_KEY_F7, 98},           {GDK_KEY_F3, 99},
    {GDK_KEY_F8, 100},         {GDK_KEY_F9, 101},          {GDK_KEY_F11, 103},
    {GDK_KEY_F13, 105},        {GDK_KEY_F16, 106},         {GDK_KEY_F14, 107},
    {GDK_KEY_F10, 109},        {GDK_KEY_F12, 111},         {GDK_KEY_F15, 113},
    {GDK_KEY_Help, 114},       {GDK_KEY_Insert, 114},      {GDK_KEY_Home, 115},
    {GDK_KEY_Page_Up, 116},    {GDK_KEY_Delete, 117},      {GDK_KEY_F4, 118},
    {GDK_KEY_End, 119},        {GDK_KEY_F2, 120},          {GDK_KEY_Page_Down, 121},
    {GDK_KEY_F1, 122},         {GDK_KEY_Left, 123},        {GDK_KEY_Right, 124},
    {GDK_KEY_Down, 125},       {GDK_KEY_Up, 126},          {GDK_KEY_minus, 27},
    {GDK_KEY_equal, 24},       {GDK_KEY_bracketright, 30}, {GDK_KEY_bracketleft, 33},
    {GDK_KEY_apostrophe, 39},  {GDK_KEY_semicolon, 41},    {GDK_KEY_backslash, 42},
    {GDK_KEY_comma, 43},       {GDK_KEY_slash, 44},        {GDK_KEY_period, 47},
    {GDK_KEY_KP_Home, 89},     {GDK_KEY_KP_Up, 91},        {GDK_KEY_KP_Page_Up, 92},
    {GDK_KEY_KP_Left, 86},     {GDK_KEY_KP_Begin, 87},     {GDK_KEY_KP_Right, 88},
    {GDK_KEY_KP_End, 83},      {GDK_KEY_KP_Down, 84},      {GDK_KEY_KP_Page_Down, 85},
    {GDK_KEY_KP_Insert, 82},   {GDK_KEY_KP_Delete, 65},
};

// Letters a..z and digits 0..9 on the old keyboard.
constexpr int16_t kLetterCodes[26] = {0,  11, 8,  2,  14, 3, 5,  4,  34, 38, 40, 37, 46,
                                      45, 31, 35, 12, 15, 1, 17, 32, 9,  13, 7,  16, 6};
constexpr int16_t kDigitCodes[10] = {29, 18, 19, 20, 21, 23, 22, 26, 28, 25};

// The characters of keys that carry no printable one, as the old keyboard
// gave them.
uint32_t characterOf(uint32_t keyval)
{
  switch (keyval) {
    case GDK_KEY_Return:
      return 13;
    case GDK_KEY_KP_Enter:
      return 3;
    case GDK_KEY_BackSpace:
      return 8;
    case GDK_KEY_Tab:
    case GDK_KEY_ISO_Left_Tab:
      return 9;
    case GDK_KEY_Escape:
      return 27;
    case GDK_KEY_Left:
      return 28;
    case GDK_KEY_Right:
      return 29;
    case GDK_KEY_Up:
      return 30;
    case GDK_KEY_Down:
      return 31;
    case GDK_KEY_Delete:
      return 127;
    case GDK_KEY_Home:
      return 1;
    case GDK_KEY_End:
      return 4;
    case GDK_KEY_Page_Up:
      return 11;
    case GDK_KEY_Page_Down:
      return 12;
    default:
      return gdk_keyval_to_unicode(keyval);
  }
}

// The modifier bit a modifier key itself stands for (0 for other keys).
uint16_t modifierOfKey(uint32_t keyval)
{
  switch (keyval) {
    case GDK_KEY_Control_L:
    case GDK_KEY_Control_R:
      return cmdKey;
    case GDK_KEY_Shift_L:
    case GDK_KEY_Shift_R:
      return shiftKey;
    case GDK_KEY_Alt_L:
    case GDK_KEY_Alt_R:
      return optionKey;
    case GDK_KEY_Super_L:
    case GDK_KEY_Super_R:
      return controlKey;
    default:
      return 0;
  }
}

// ---- Screens and windows -------------------------------------------------------------

std::vector<Screen> gtkScreens()
{
  std::vector<Screen> list;
  GdkDisplay* display = gdk_display_get_default();
  if (!display)
    return list;
  GdkScreen* screen = gdk_display_get_default_screen(display);
  int16_t depth = int16_t(gdk_visual_get_depth(gdk_screen_get_system_visual(screen)));
  GdkMonitor* primary = gdk_display_get_primary_monitor(display);
  int n = gdk_display_get_n_monitors(display);
  for (int i = 0; i < n; ++i) {
    GdkMonitor* m = gdk_display_get_monitor(display, i);
    GdkRectangle g, a;
    gdk_monitor_get_geometry(m, &g);
    gdk_monitor_get_workarea(m, &a);
    Screen s{Rect{g.y, g.x, g.y + g.height, g.x + g.width}, depth,
             Rect{a.y, a.x, a.y + a.height, a.x + a.width}};
    if (m == primary)
      list.insert(list.begin(), s);
    else
      list.push_back(s);
  }
  return list;
}

void paintShown(Window* w, cairo_t* cr)
{
  cairo_surface_t* shown = cairo_image_surface_create_for_data(w->shown.data(), CAIRO_FORMAT_ARGB32,
                                                               w->width, w->height, w->width * 4);
  cairo_set_source_surface(cr, shown, 0, 0);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_surface_destroy(shown);
}

gboolean onDraw(GtkWidget*, cairo_t* cr, gpointer data)
{
  paintShown(static_cast<Window*>(data), cr);
  return TRUE;
}

Point rootPoint(double x, double y)
{
  return Point{int32_t(y), int32_t(x)};
}

gboolean onButton(GtkWidget*, GdkEventButton* e, gpointer data)
{
  // GTK's own double and triple presses are left out: the layer counts.
  if (e->button != 1 || (e->type != GDK_BUTTON_PRESS && e->type != GDK_BUTTON_RELEASE))
    return TRUE;
  record([w = static_cast<Window*>(data), where = rootPoint(e->x_root, e->y_root),
          down = e->type == GDK_BUTTON_PRESS,
          mods = modifiersOfGdkState(e->state)] { detail::inputMouse(w, where, down, mods); });
  return TRUE;
}

// A pointer position for `target` (null: the window under it).
void recordPointer(Window* target, double xRoot, double yRoot, guint state)
{
  bool button = (state & GDK_BUTTON1_MASK) != 0;
  record([target, where = rootPoint(xRoot, yRoot), button, mods = modifiersOfGdkState(state)] {
    detail::inputPointer(target, where, button, mods);
  });
}

gboolean onMotion(GtkWidget*, GdkEventMotion* e, gpointer data)
{
  // During a press the implicit grab keeps the events with the pressed
  // window, outside it too.
  bool button = (e->state & GDK_BUTTON1_MASK) != 0;
  recordPointer(button ? static_cast<Window*>(data) : nullptr, e->x_root, e->y_root, e->state);
  return TRUE;
}

// The pointer left the content (for the desktop, another window or the menu
// bar): the window learns where it went, as from a move, so that a
// highlight under the pointer goes even when no move inside came first.
// The crossings of a grab (a dialog or menu opening or closing) are no
// move of the pointer and are left out.
gboolean onLeave(GtkWidget*, GdkEventCrossing* e, gpointer data)
{
  if (e->mode == GDK_CROSSING_NORMAL)
    recordPointer(static_cast<Window*>(data), e->x_root, e->y_root, e->state);
  return FALSE;
}

gboolean onKey(GtkWidget*, GdkEventKey* e, gpointer data)
{
  auto* w = static_cast<Window*>(data);
  bool down = e->type == GDK_KEY_PRESS;
  uint16_t mods = modifiersOfGdkState(e->state);
  if (uint16_t bit = modifierOfKey(e->keyval)) {
    // The state GDK gives is the one before this key.
    uint16_t now = down ? uint16_t(mods | bit) : uint16_t(mods & ~bit);
    record([w, now] { detail::inputModifiers(w, now); });
    return TRUE;
  }
  int32_t code = keyCodeOfKeyval(e->keyval);
  if (code < 0)
    return TRUE;
  record([w, code, character = characterOf(e->keyval), down, mods] {
    detail::inputKey(w, code, character, down, false, mods);
  });
  return TRUE;
}

// Whether the widgets above a window's content (its menu bar) take the key:
// a command key that one of its items answers (Ctrl+Q).
bool topWidgetTakesKey(Window* w, GdkEventKey* e);

// The window behind a pop-up that has the keyboard otherwise: the frontmost
// shown one that takes it (the one the pop-up was opened from, whose menu
// bar holds the command keys); null when there is none.
Window* keyboardWindowBehind(Window* popup)
{
  for (WindowRef w : windows())
    if (w != popup && w->visible && w->kind != WindowKind::borderless && nativeOf(w))
      return w;
  return nullptr;
}

// A pop-up declines the keyboard, yet the X server hands it the keys when
// the focus follows the pointer (no window manager, the focus gone back to
// the root after a window that had it closed) and the pointer is over it.
// The menu bar of the window behind it then answers the command keys, as
// it does when that window has the keyboard (Ctrl+Q during a full-screen
// render); the other keys are the pop-up's own, so that a key that closes
// it is let go with it (its release reaches no window).
gboolean onPopupKey(GtkWidget* widget, GdkEventKey* e, gpointer data)
{
  Window* behind = keyboardWindowBehind(static_cast<Window*>(data));
  if (behind && topWidgetTakesKey(behind, e))
    return TRUE;
  return onKey(widget, e, data);
}

// The toplevel is destroyed by GTK itself only when its native window was
// destroyed from outside (the program's own destruction disconnects this
// first): the window keeps its record without widgets (every operation
// below then does nothing) and is closed as by its close box.
void onNativeDestroyed(GtkWidget*, gpointer data)
{
  auto* w = static_cast<Window*>(data);
  // Measured before the toplevel's children (the bar above the content) go.
  const int32_t bar = detail::gtkTopWidgetHeight(w);
  delete nativeOf(w);
  w->native = nullptr;
  record([w, bar] { detail::inputWindowLost(w, bar); });
}

// The desktop's close request (its close button, its shortcut) names this
// window alone: the modifiers held then are the shortcut's (Alt of Alt+F4),
// so none is handed on.
gboolean onDelete(GtkWidget*, GdkEvent*, gpointer data)
{
  record([w = static_cast<Window*>(data)] { detail::inputWindowEvent(w, windowClose, 0, 0); });
  return TRUE;  // the program decides whether the window goes
}

void reportBounds(Window* w, bool resizeDone)
{
  Native* n = nativeOf(w);
  GdkWindow* gw = n ? gtk_widget_get_window(n->area) : nullptr;
  if (!gw)
    return;
  int x = 0, y = 0;
  gdk_window_get_origin(gw, &x, &y);
  int width = gtk_widget_get_allocated_width(n->area);
  int height = gtk_widget_get_allocated_height(n->area);
  if (width <= 1 && height <= 1)
    return;
  record([w, content = Rect{y, x, y + height, x + width}, resizeDone] {
    detail::inputBounds(w, content, resizeDone);
  });
}

// The frame a window manager put round the last of our framed windows it
// framed; all 0 until one is seen.
FrameExtents gMeasuredFrame;
// How the window manager said it will frame a new window, asked once.
std::optional<FrameExtents> gAskedFrame;

void measureFrame(Window* w)
{
  Native* n = nativeOf(w);
  GdkWindow* top = n ? gtk_widget_get_window(n->window) : nullptr;
  if (!top || w->kind == WindowKind::borderless || w->kind == WindowKind::fullScreen)
    return;
  GdkRectangle frame{};
  int x = 0, y = 0;
  gdk_window_get_frame_extents(top, &frame);
  gdk_window_get_origin(top, &x, &y);
  if (y - frame.y <= 0)
    return;
  const int right = x + gdk_window_get_width(top), bottom = y + gdk_window_get_height(top);
  gMeasuredFrame = FrameExtents{y - frame.y, std::max(x - frame.x, 0),
                                std::max(frame.y + frame.height - bottom, 0),
                                std::max(frame.x + frame.width - right, 0)};
}

// The window manager's _NET_FRAME_EXTENTS on the window (left, right, top,
// bottom); false while it has set none.
bool readFrameExtents(Display* x, ::Window window, Atom property, FrameExtents* out)
{
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const bool read = XGetWindowProperty(x, window, property, 0, 4, False, XA_CARDINAL, &type,
                                       &format, &count, &after, &data) == Success &&
                    type == XA_CARDINAL && format == 32 && count == 4;
  if (read) {
    const auto* sides = reinterpret_cast<const long*>(data);
    *out = FrameExtents{int32_t(sides[2]), int32_t(sides[0]), int32_t(sides[3]), int32_t(sides[1])};
  }
  if (data)
    XFree(data);
  return read;
}

// Asks the window manager how it will frame a new window before any of ours
// is shown (_NET_REQUEST_FRAME_EXTENTS on an unmapped window of our own,
// answered on it); false when it does not take the question or gives no
// answer within half a second.
bool askFrameExtents(FrameExtents* out)
{
  GdkDisplay* display = gdk_display_get_default();
  if (!display || !GDK_IS_X11_DISPLAY(display))
    return false;
  GdkScreen* screen = gdk_display_get_default_screen(display);
  if (!gdk_x11_screen_supports_net_wm_hint(
          screen, gdk_atom_intern_static_string("_NET_REQUEST_FRAME_EXTENTS")))
    return false;
  Display* x = gdk_x11_display_get_xdisplay(display);
  const ::Window root = gdk_x11_window_get_xid(gdk_screen_get_root_window(screen));
  const Atom property = gdk_x11_get_xatom_by_name_for_display(display, "_NET_FRAME_EXTENTS");
  gdk_x11_display_error_trap_push(display);
  const ::Window probe = XCreateSimpleWindow(x, root, 0, 0, 640, 480, 0, 0, 0);
  XEvent request{};
  request.xclient.type = ClientMessage;
  request.xclient.window = probe;
  request.xclient.message_type =
      gdk_x11_get_xatom_by_name_for_display(display, "_NET_REQUEST_FRAME_EXTENTS");
  request.xclient.format = 32;
  XSendEvent(x, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &request);
  XFlush(x);
  bool answered = false;
  for (int k = 0; k < 50 && !answered; ++k) {
    answered = readFrameExtents(x, probe, property, out);
    if (!answered)
      g_usleep(10000);
  }
  XDestroyWindow(x, probe);
  XFlush(x);
  gdk_x11_display_error_trap_pop_ignored(display);
  return answered;
}

bool windowManagerRuns()
{
  GdkDisplay* display = gdk_display_get_default();
  if (!display || !GDK_IS_X11_DISPLAY(display))
    return true;  // Wayland: the compositor frames every window
  const char* name =
      gdk_x11_screen_get_window_manager_name(gdk_display_get_default_screen(display));
  return name && std::strcmp(name, "unknown") != 0;
}

// A margin that holds a usual title bar and border, for a window manager
// that does not say how it frames.
constexpr FrameExtents kUsualFrame{kTitleBarHeight + 8, 8, 8, 8};

FrameExtents gtkFrameExtents()
{
  if (gMeasuredFrame.top > 0)
    return gMeasuredFrame;
  if (!windowManagerRuns())
    return FrameExtents{};
  if (!gAskedFrame) {
    FrameExtents asked;
    gAskedFrame = askFrameExtents(&asked) ? asked : kUsualFrame;
  }
  return *gAskedFrame;
}

// ---- Keeping windows on the screen ----------------------------------------------------

// The work area of the monitor nearest the middle of `r` (global), else of
// the primary monitor; empty when the display has none.
GdkRectangle workAreaAround(const GdkRectangle& r)
{
  GdkRectangle area{};
  GdkDisplay* display = gdk_display_get_default();
  if (!display)
    return area;
  GdkMonitor* monitor =
      gdk_display_get_monitor_at_point(display, r.x + r.width / 2, r.y + r.height / 2);
  if (!monitor)
    monitor = gdk_display_get_primary_monitor(display);
  if (monitor)
    gdk_monitor_get_workarea(monitor, &area);
  return area;
}

// The inside `r` of a window (global) cut down to the room the work area
// leaves inside `frame`, and moved so that the frame lies wholly on the
// area; unchanged when the display has no monitor.
GdkRectangle fittedOnWorkArea(GdkRectangle r, const FrameExtents& frame)
{
  const GdkRectangle area = workAreaAround(r);
  if (area.width <= 0 || area.height <= 0)
    return r;
  const int left = area.x + frame.left, top = area.y + frame.top;
  const int roomWidth = std::max(1, area.width - frame.left - frame.right);
  const int roomHeight = std::max(1, area.height - frame.top - frame.bottom);
  r.width = std::min(r.width, roomWidth);
  r.height = std::min(r.height, roomHeight);
  r.x = std::clamp(r.x, left, left + roomWidth - r.width);
  r.y = std::clamp(r.y, top, top + roomHeight - r.height);
  return r;
}

bool sameRectangle(const GdkRectangle& a, const GdkRectangle& b)
{
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// The frame the window manager put round a shown toplevel: the outer
// rectangle less the inside; the usual one for a new window while it has
// none.
FrameExtents frameOf(GdkWindow* top)
{
  GdkRectangle outer{};
  int x = 0, y = 0;
  gdk_window_get_frame_extents(top, &outer);
  gdk_window_get_origin(top, &x, &y);
  const int right = x + gdk_window_get_width(top), bottom = y + gdk_window_get_height(top);
  const FrameExtents frame{std::max(y - outer.y, 0), std::max(x - outer.x, 0),
                           std::max(outer.y + outer.height - bottom, 0),
                           std::max(outer.x + outer.width - right, 0)};
  return frame.top > 0 || !windowManagerRuns() ? frame : gtkFrameExtents();
}

// Once a toolkit dialog shows, it is moved (and cut down) onto the work area
// when its frame reaches past it: GTK centres a dialog on its parent even
// where that puts it partly off the screen.
gboolean onDialogMapped(GtkWidget* widget, GdkEvent*, gpointer)
{
  GdkWindow* top = gtk_widget_get_window(widget);
  if (!top)
    return FALSE;
  GdkRectangle inside{};
  gdk_window_get_origin(top, &inside.x, &inside.y);
  inside.width = gdk_window_get_width(top);
  inside.height = gdk_window_get_height(top);
  const FrameExtents frame = frameOf(top);
  const GdkRectangle fitted = fittedOnWorkArea(inside, frame);
  if (sameRectangle(fitted, inside))
    return FALSE;
  GtkWindow* window = GTK_WINDOW(widget);
  if (fitted.width != inside.width || fitted.height != inside.height)
    gtk_window_resize(window, fitted.width, fitted.height);
  // A dialog's gravity is the north-west corner: a move places its frame.
  gtk_window_move(window, fitted.x - frame.left, fitted.y - frame.top);
  return FALSE;
}

// A toolkit dialog (the file and font choosers) opens no larger than the
// work area of the screen it opens on, frame included: GTK sizes its file
// chooser from the font and from the size it was last left at, more than a
// small screen holds. The limit is a hint GTK itself keeps to, with or
// without a window manager.
void keepDialogOnWorkArea(GtkWindow* dialog)
{
  // Once for a dialog that is run again (a chooser whose accept named no
  // file).
  if (g_object_get_data(G_OBJECT(dialog), "kv-kept-on-work-area"))
    return;
  g_object_set_data(G_OBJECT(dialog), "kv-kept-on-work-area", GINT_TO_POINTER(1));
  GdkRectangle around{0, 0, 1, 1};
  GtkWindow* parent = gtk_window_get_transient_for(dialog);
  if (GdkWindow* parentTop = parent ? gtk_widget_get_window(GTK_WIDGET(parent)) : nullptr)
    gdk_window_get_frame_extents(parentTop, &around);
  const FrameExtents frame = gtkFrameExtents();
  const GdkRectangle area = workAreaAround(around);
  if (area.width > 0 && area.height > 0) {
    GdkGeometry limit{};
    limit.max_width = std::max(1, area.width - frame.left - frame.right);
    limit.max_height = std::max(1, area.height - frame.top - frame.bottom);
    gtk_window_set_geometry_hints(dialog, nullptr, &limit, GDK_HINT_MAX_SIZE);
  }
  g_signal_connect(dialog, "map-event", G_CALLBACK(onDialogMapped), nullptr);
}

gboolean onConfigure(GtkWidget*, GdkEventConfigure*, gpointer data)
{
  measureFrame(static_cast<Window*>(data));
  reportBounds(static_cast<Window*>(data), false);
  return FALSE;
}

void onSizeAllocate(GtkWidget*, GdkRectangle*, gpointer data)
{
  reportBounds(static_cast<Window*>(data), true);
}

gboolean onFocus(GtkWidget*, GdkEventFocus* e, gpointer data)
{
  record([w = static_cast<Window*>(data), in = e->in != 0] { detail::inputActivate(w, in); });
  return FALSE;
}

GdkCursor* cursorFor(int16_t id)
{
  std::string name = detail::cursorShape(id);
  GdkDisplay* display = gdk_display_get_default();
  GdkCursor* c = gdk_cursor_new_from_name(display, name.empty() ? "default" : name.c_str());
  return c ? c : gdk_cursor_new_from_name(display, "default");
}

void applyCursor(Window* w)
{
  Native* n = nativeOf(w);
  GdkWindow* gw = n ? gtk_widget_get_window(n->area) : nullptr;
  if (!gw)
    return;
  GdkCursor* c = cursorFor(gCursorId);
  gdk_window_set_cursor(gw, c);
  if (c)
    g_object_unref(c);
}

void onRealize(GtkWidget*, gpointer data)
{
  applyCursor(static_cast<Window*>(data));
}

// A dialog stays above the window that was in front when it opened.
void makeTransientForFront(Window* dialog, GtkWindow* win)
{
  for (WindowRef other : windows()) {
    if (other == dialog || !other->visible || !nativeOf(other))
      continue;
    gtk_window_set_transient_for(win, GTK_WINDOW(nativeOf(other)->window));
    return;
  }
}

// ---- The program's icon ------------------------------------------------------------

// The icon files the build draws (packaging/make_icons), named after the
// application id, by size: beside the program in a build folder
// (packaging/icons/SIZExSIZE/ID.png), in the prefix's hicolor theme when
// installed (share/icons/hicolor/SIZExSIZE/apps/ID.png).
std::vector<std::string> programIconFiles(const std::string& id, int size)
{
  std::vector<std::string> files;
  gchar* exe = g_file_read_link("/proc/self/exe", nullptr);
  if (!exe)
    return files;
  gchar* folder = g_path_get_dirname(exe);
  const std::string sized = std::to_string(size) + "x" + std::to_string(size);
  files.push_back(std::string(folder) + "/packaging/icons/" + sized + "/" + id + ".png");
  files.push_back(std::string(folder) + "/../share/icons/hicolor/" + sized + "/apps/" + id +
                  ".png");
  g_free(folder);
  g_free(exe);
  return files;
}

// Every window of the program shows its own icon (the window manager's
// _NET_WM_ICON: the title bar, the panel, the window switcher), read once
// from the files the build drew; where none is found, the icon of that
// name in the desktop's theme.
void setProgramIconOnce()
{
  static bool done = false;
  if (std::exchange(done, true))
    return;
  GApplication* application = g_application_get_default();
  const char* id = application ? g_application_get_application_id(application) : nullptr;
  if (!id)
    return;
  GList* icons = nullptr;
  for (int size : {16, 24, 32, 48, 64, 128})
    for (const std::string& file : programIconFiles(id, size))
      if (GdkPixbuf* icon = gdk_pixbuf_new_from_file(file.c_str(), nullptr)) {
        icons = g_list_append(icons, icon);
        break;
      }
  if (icons)
    gtk_window_set_default_icon_list(icons);
  else
    gtk_window_set_default_icon_name(id);
  g_list_free_full(icons, g_object_unref);
}

bool gtkCreateWindow(Window* w)
{
  setProgramIconOnce();
  auto* n = new Native;
  n->owner = w;
  n->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* win = GTK_WINDOW(n->window);
  gtk_window_set_title(win, w->title.c_str());
  // A move names where the inside goes, as the layer's positions do: a
  // window manager keeps its frame outside that point instead of putting
  // the frame's corner there (and the inside a title bar lower).
  gtk_window_set_gravity(win, GDK_GRAVITY_STATIC);
  switch (w->kind) {
    case WindowKind::document:
      break;
    case WindowKind::modal:
      gtk_window_set_type_hint(win, GDK_WINDOW_TYPE_HINT_DIALOG);
      gtk_window_set_modal(win, TRUE);
      makeTransientForFront(w, win);
      break;
    case WindowKind::floating:
      gtk_window_set_type_hint(win, GDK_WINDOW_TYPE_HINT_UTILITY);
      gtk_window_set_keep_above(win, TRUE);
      break;
    case WindowKind::borderless:
      // A pop-up (the full-screen render, a colour chart) is never typed
      // into: the keys stay with the window the user was in, whose menu bar
      // takes the command keys (Ctrl+Q during a render), under a window
      // manager as on a bare server. Its clicks still come to it.
      gtk_window_set_decorated(win, FALSE);
      gtk_window_set_accept_focus(win, FALSE);
      break;
    case WindowKind::fullScreen:
      gtk_window_set_decorated(win, FALSE);
      gtk_window_fullscreen(win);
      break;
  }
  n->area = gtk_drawing_area_new();
  gtk_widget_add_events(n->area, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                                     GDK_POINTER_MOTION_MASK | GDK_LEAVE_NOTIFY_MASK |
                                     GDK_STRUCTURE_MASK);
  gtk_widget_add_events(n->window, GDK_KEY_PRESS_MASK | GDK_KEY_RELEASE_MASK |
                                       GDK_FOCUS_CHANGE_MASK | GDK_STRUCTURE_MASK);
  gtk_container_add(GTK_CONTAINER(n->window), n->area);
  gtk_window_set_default_size(win, w->width, w->height);
  gtk_window_move(win, w->content.left, w->content.top);
  g_signal_connect(n->area, "draw", G_CALLBACK(onDraw), w);
  g_signal_connect(n->area, "button-press-event", G_CALLBACK(onButton), w);
  g_signal_connect(n->area, "button-release-event", G_CALLBACK(onButton), w);
  g_signal_connect(n->area, "motion-notify-event", G_CALLBACK(onMotion), w);
  g_signal_connect(n->area, "leave-notify-event", G_CALLBACK(onLeave), w);
  g_signal_connect(n->area, "size-allocate", G_CALLBACK(onSizeAllocate), w);
  g_signal_connect(n->area, "realize", G_CALLBACK(onRealize), w);
  const GCallback keyHandler =
      w->kind == WindowKind::borderless ? G_CALLBACK(onPopupKey) : G_CALLBACK(onKey);
  g_signal_connect(n->window, "key-press-event", keyHandler, w);
  g_signal_connect(n->window, "key-release-event", keyHandler, w);
  g_signal_connect(n->window, "delete-event", G_CALLBACK(onDelete), w);
  g_signal_connect(n->window, "configure-event", G_CALLBACK(onConfigure), w);
  g_signal_connect(n->window, "focus-in-event", G_CALLBACK(onFocus), w);
  g_signal_connect(n->window, "focus-out-event", G_CALLBACK(onFocus), w);
  g_signal_connect(n->window, "destroy", G_CALLBACK(onNativeDestroyed), w);
  gtk_widget_show(n->area);
  w->native = n;
  return true;
}

void gtkDestroyWindow(Window* w)
{
  Native* n = nativeOf(w);
  if (!n)
    return;
  g_signal_handlers_disconnect_by_data(n->area, w);
  g_signal_handlers_disconnect_by_data(n->window, w);
  gtk_widget_destroy(n->window);
  delete n;
  w->native = nullptr;
}

// The height of a menu bar above the content: the toplevel is that much
// taller than the content and starts that much higher.
int32_t topExtra(Window* w)
{
  return detail::gtkTopWidgetHeight(w);
}

// Where a window's toplevel (its menu bar included) goes when it shows: where
// the layer put it, except that a dialog of the program's own (an alert, a
// settings dialog) lies wholly on the work area, frame included, cut down
// when it is larger. The layer learns where it went, as from a window
// manager's move, once it shows.
GdkRectangle placeOnShow(Window* w)
{
  const int32_t extra = topExtra(w);
  const GdkRectangle asked{w->content.left, w->content.top - extra, w->width, w->height + extra};
  if (w->kind != WindowKind::modal)
    return asked;
  const GdkRectangle fitted = fittedOnWorkArea(asked, gtkFrameExtents());
  if (fitted.width != asked.width || fitted.height != asked.height)
    gtk_window_resize(GTK_WINDOW(nativeOf(w)->window), fitted.width, fitted.height);
  return fitted;
}

void gtkShowWindow(Window* w, bool show)
{
  Native* n = nativeOf(w);
  if (!n)
    return;
  if (show) {
    detail::fillShown(w);
    const GdkRectangle place = placeOnShow(w);
    gtk_widget_show(n->window);
    gtk_window_move(GTK_WINDOW(n->window), place.x, place.y);
  } else {
    gtk_widget_hide(n->window);
  }
}

// A request from the desktop carries the token of the launch the user made:
// with it the window manager weighs that launch rather than this program's
// last input, and the desktop's launch feedback ends.
void gtkRaiseWindow(Window* w, const std::string& activationToken)
{
  Native* n = nativeOf(w);
  if (!n)
    return;
  if (!activationToken.empty())
    gtk_window_set_startup_id(GTK_WINDOW(n->window), activationToken.c_str());
  gtk_window_present(GTK_WINDOW(n->window));
}

}  // namespace

// GDK takes the startup id out of the environment when it starts.
std::string launchToken()
{
  GdkDisplay* display = gdk_display_get_default();
  const char* token = display && GDK_IS_X11_DISPLAY(display)
                          ? gdk_x11_display_get_startup_notification_id(display)
                          : g_getenv("XDG_ACTIVATION_TOKEN");
  return token ? token : "";
}

namespace {

void gtkSetTitle(Window* w)
{
  if (Native* n = nativeOf(w))
    gtk_window_set_title(GTK_WINDOW(n->window), w->title.c_str());
}

// The drawing area is what a screen reader finds of the content: it takes
// the content's name and description, and a modal window so described is
// an alert.
void gtkDescribeContent(Window* w)
{
  Native* n = nativeOf(w);
  if (!n)
    return;
  AtkObject* area = gtk_widget_get_accessible(n->area);
  atk_object_set_name(area, w->contentName.c_str());
  atk_object_set_description(area, w->contentDescription.c_str());
  if (w->kind == WindowKind::modal)
    atk_object_set_role(gtk_widget_get_accessible(n->window), ATK_ROLE_ALERT);
}

void gtkPlaceWindow(Window* w)
{
  Native* n = nativeOf(w);
  if (!n)
    return;
  GtkWindow* win = GTK_WINDOW(n->window);
  gtk_window_move(win, w->content.left, w->content.top - topExtra(w));
  gtk_window_resize(win, w->width, w->height + topExtra(w));
}

void gtkSetMinimumSize(Window* w)
{
  Native* n = nativeOf(w);
  if (!n)
    return;
  GdkGeometry g{};
  g.min_width = w->minWidth;
  g.min_height = w->minHeight + topExtra(w);
  gtk_window_set_geometry_hints(GTK_WINDOW(n->window), nullptr, &g, GDK_HINT_MIN_SIZE);
}

void gtkSetFullScreen(Window* w, bool on)
{
  Native* n = nativeOf(w);
  if (!n)
    return;
  GtkWindow* win = GTK_WINDOW(n->window);
  if (on)
    gtk_window_fullscreen(win);
  else
    gtk_window_unfullscreen(win);
  // Placed by hand too: without a window manager nobody acts on the request.
  gtkPlaceWindow(w);
}

void gtkFlush(Window* w, Rect r)
{
  Native* n = nativeOf(w);
  GdkWindow* gw = n && !gDisplayGone ? gtk_widget_get_window(n->area) : nullptr;
  if (!gw || !gtk_widget_get_mapped(n->area))
    return;
  cairo_rectangle_int_t area{r.left, r.top, r.right - r.left, r.bottom - r.top};
  cairo_region_t* region = cairo_region_create_rectangle(&area);
  // A window destroyed from outside is gone from the server before GDK
  // hears of it: drawing into it then must not end the program, as GDK
  // ends it on an X error nobody expected.
  GdkDisplay* display = gdk_window_get_display(gw);
  const bool x11 = GDK_IS_X11_DISPLAY(display);
  if (x11)
    gdk_x11_display_error_trap_push(display);
  GdkDrawingContext* dc = gdk_window_begin_draw_frame(gw, region);
  cairo_t* cr = gdk_drawing_context_get_cairo_context(dc);
  paintShown(w, cr);
  gdk_window_end_draw_frame(gw, dc);
  cairo_region_destroy(region);
  gdk_display_flush(display);
  if (x11)
    gdk_x11_display_error_trap_pop_ignored(display);
  // Painted again in GTK's next frame: what is drawn before the server has
  // mapped the window (the first pictures, right after it is shown) is
  // otherwise lost.
  gtk_widget_queue_draw_area(n->area, area.x, area.y, area.width, area.height);
}

void gtkBeep()
{
  if (GdkDisplay* d = gdk_display_get_default())
    gdk_display_beep(d);
}

bool gtkSetCursor(int16_t id)
{
  if (detail::cursorShape(id).empty())
    return false;
  gCursorId = id;
  for (WindowRef w : windows())
    applyCursor(w);
  gdk_display_flush(gdk_display_get_default());
  return true;
}

gboolean onWaitOver(gpointer flag)
{
  *static_cast<bool*>(flag) = true;
  return G_SOURCE_REMOVE;
}

void endSession(SessionEnd why);

// Called from any thread: the main loop's wait ends as for input.
void gtkWake()
{
  g_idle_add(
      [](gpointer) -> gboolean {
        ++gInputCount;
        return G_SOURCE_REMOVE;
      },
      nullptr);
}

bool gtkProcessInput(bool wait, int32_t timeoutMs)
{
  // Once the display is gone the toolkit runs no more: its own timers would
  // query a server that is not there (GDK then frees pointer state it never
  // got). The session ends instead, from here rather than from inside Xlib.
  if (gDisplayGone) {
    if (!gEndSeen) {
      endSession(SessionEnd::displayLost);
      return true;
    }
    // The session's end runs from the loop's next turn.
    if (wait)
      g_usleep(gulong(timeoutMs >= 1 ? timeoutMs : 100) * 1000);
    return false;
  }
  uint64_t before = gInputCount;
  if (!wait || timeoutMs == 0) {
    if (!gtk_events_pending())
      return false;
    gtk_main_iteration_do(FALSE);
    return true;
  }
  // Without a timeout the wait ends only for what comes: input, a post
  // from a thread (gtkWake) or the display's loss. GLib's own sources
  // (GTK's timers) run meanwhile, as in any GTK program.
  bool over = false;
  const guint source =
      timeoutMs == detail::kWaitForever ? 0 : g_timeout_add(guint(timeoutMs), onWaitOver, &over);
  while (!over && gInputCount == before && !gDisplayGone)
    gtk_main_iteration_do(TRUE);
  if (source != 0 && !over)
    g_source_remove(source);
  return gInputCount != before;
}

// The pointer as the X server has it, which a grab never hides.
bool gtkPointerState(Point* where, bool* button)
{
  if (gDisplayGone)
    return false;
  GdkDisplay* display = gdk_display_get_default();
  GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!pointer)
    return false;
  GdkWindow* root = gdk_screen_get_root_window(gdk_display_get_default_screen(display));
  gint x = 0, y = 0;
  GdkModifierType state{};
  gdk_window_get_device_position(root, pointer, &x, &y, &state);
  *where = Point{y, x};
  *button = (state & GDK_BUTTON1_MASK) != 0;
  return true;
}

// ---- Clipboard --------------------------------------------------------------------------

struct ClipOffer
{
  std::vector<ClipBlock> blocks;
};

void clipGet(GtkClipboard*, GtkSelectionData* sel, guint info, gpointer data)
{
  auto* offer = static_cast<ClipOffer*>(data);
  if (info >= offer->blocks.size())
    return;
  const ClipBlock& b = offer->blocks[info];
  gtk_selection_data_set(sel, gtk_selection_data_get_target(sel), 8, b.bytes.data(),
                         int(b.bytes.size()));
}

void clipClear(GtkClipboard*, gpointer data)
{
  delete static_cast<ClipOffer*>(data);
}

void gtkSetClipboard(const std::vector<ClipBlock>& blocks)
{
  GtkClipboard* cb = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  if (blocks.empty()) {
    gtk_clipboard_clear(cb);
    return;
  }
  std::vector<GtkTargetEntry> targets;
  for (size_t i = 0; i < blocks.size(); ++i)
    targets.push_back(GtkTargetEntry{const_cast<gchar*>(blocks[i].mimeType.c_str()), 0, guint(i)});
  auto* offer = new ClipOffer{blocks};
  // The entries' names are copied by GTK before the call returns.
  if (!gtk_clipboard_set_with_data(cb, targets.data(), guint(targets.size()), clipGet, clipClear,
                                   offer))
    delete offer;
  gtk_clipboard_set_can_store(cb, nullptr, 0);
}

bool gtkClipboardBlock(const std::string& mimeType, std::vector<uint8_t>* out)
{
  // Its wait would run the toolkit on a display that is gone.
  if (gDisplayGone)
    return false;
  GtkClipboard* cb = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  GtkSelectionData* sel =
      gtk_clipboard_wait_for_contents(cb, gdk_atom_intern(mimeType.c_str(), FALSE));
  if (!sel)
    return false;
  int length = gtk_selection_data_get_length(sel);
  bool ok = length >= 0;
  if (ok && out) {
    const guchar* data = gtk_selection_data_get_data(sel);
    out->assign(data, data + length);
  }
  gtk_selection_data_free(sel);
  return ok;
}

void gtkStop()
{
  while (!gDisplayGone && gtk_events_pending())
    gtk_main_iteration_do(FALSE);
}

// ---- The end of the session ---------------------------------------------------------

// The toolkit loops waiting for the user, innermost last.
std::vector<std::function<void()>*> gNativeWaits;

// Ends every toolkit loop that waits for the user, innermost first: its
// end is recorded until the loops have returned.
void endSession(SessionEnd why)
{
  gEndSeen = true;
  record([why] { detail::inputSessionEnd(why); });
  const std::vector<std::function<void()>*> waits = gNativeWaits;
  for (auto it = waits.rbegin(); it != waits.rend(); ++it)
    (**it)();
}

// GLib's signal sources run in the main loop, never in a signal handler;
// inside a native dialog, in the dialog's own loop.
gboolean onEndSignal(gpointer why)
{
  endSession(static_cast<SessionEnd>(GPOINTER_TO_INT(why)));
  return G_SOURCE_CONTINUE;
}

constexpr struct
{
  int signal;
  SessionEnd why;
} kEndSignals[] = {{SIGTERM, SessionEnd::terminated},
                   {SIGHUP, SessionEnd::hungUp},
                   {SIGINT, SessionEnd::interrupted}};

// The handlers the end signals had before they ended the process at once.
struct sigaction gSavedEndSignals[std::size(kEndSignals)];
// Read by the thread that hears the signals, written on the main thread.
std::atomic<bool> gEndingAtOnce{false};
// The end signals are heard on a thread of their own (else by handlers).
bool gHeardOnThread = false;

void exitAtOnce(int)
{
  ::_exit(0);
}

void endAtOnceOnEndSignals()
{
  struct sigaction ending = {};
  ending.sa_handler = exitAtOnce;
  sigemptyset(&ending.sa_mask);
  for (size_t k = 0; k < std::size(kEndSignals); ++k)
    sigaction(kEndSignals[k].signal, &ending, &gSavedEndSignals[k]);
}

gboolean onEndSignalOnce(gpointer why)
{
  onEndSignal(why);
  return G_SOURCE_REMOVE;
}

// On the thread that hears the end signals, whatever the main thread is
// held in: the bus name goes first (a start from now on shows its own
// window), the quit is noted for every wait and for the watchdog, and the
// main loop is asked to end the session.
void onEndSignalHeard(int signal)
{
  if (gEndingAtOnce.load())
    ::_exit(0);
  kvipc::releaseNameAtOnce();
  kvquit::noteEndSignal();
  for (const auto& s : kEndSignals)
    if (s.signal == signal)
      g_idle_add(onEndSignalOnce, GINT_TO_POINTER(int(s.why)));
}

// GLib's own handlers, which ours pass each end signal on to.
struct sigaction gGlibEndSignals[std::size(kEndSignals)];

// Without a thread to hear them: notes the signal for whatever waits (and
// for the watchdog), at once, then lets GLib's handler hand it to the main
// loop.
void noteAndPassOn(int signal, siginfo_t* info, void* context)
{
  kvquit::noteEndSignal();
  for (size_t k = 0; k < std::size(kEndSignals); ++k) {
    if (kEndSignals[k].signal != signal)
      continue;
    const struct sigaction& glib = gGlibEndSignals[k];
    if ((glib.sa_flags & SA_SIGINFO) != 0 && glib.sa_sigaction != nullptr)
      glib.sa_sigaction(signal, info, context);
    else if (glib.sa_handler != SIG_DFL && glib.sa_handler != SIG_IGN && glib.sa_handler != nullptr)
      glib.sa_handler(signal);
  }
}

// Called before GTK starts a thread of its own: the signals are then
// blocked in every thread but the one that hears them.
void watchEndSignals()
{
  static bool watching = false;
  if (watching)
    return;
  watching = true;
  gHeardOnThread = kvquit::hearEndSignals(onEndSignalHeard);
  if (gHeardOnThread)
    return;
  kvquit::start();
  for (const auto& s : kEndSignals)
    g_unix_signal_add(s.signal, onEndSignal, GINT_TO_POINTER(int(s.why)));
  struct sigaction noting = {};
  noting.sa_sigaction = noteAndPassOn;
  noting.sa_flags = SA_SIGINFO | SA_RESTART;
  sigemptyset(&noting.sa_mask);
  for (size_t k = 0; k < std::size(kEndSignals); ++k)
    sigaction(kEndSignals[k].signal, &noting, &gGlibEndSignals[k]);
  // GLib's handlers, just installed, wait until the signals end the
  // process at once no more.
  if (gEndingAtOnce.load())
    endAtOnceOnEndSignals();
}

// The X connection is lost (the server ended): GDK's own handler would end
// the process at once. Ours records the end of the session and returns;
// the exit handler then returns too, which leaves Xlib's connection marked
// dead (every later call fails at once) and lets the program end as Quit
// does.
int onDisplayLost(Display*)
{
  // No toolkit call inside Xlib's handler: the loops end from the main loop
  // (gtkProcessInput), or from a native dialog's loop at its next source.
  gDisplayGone = true;
  kvquit::noteDisplayLost();
  g_idle_add(
      [](gpointer) -> gboolean {
        endSession(SessionEnd::displayLost);
        return G_SOURCE_REMOVE;
      },
      nullptr);
  return 0;
}

void keepRunningAfterDisplayLoss(Display* display, void*)
{
  kvx11::forgetRequests(display);
  XSetAfterFunction(display, kvx11::forgetRequests);
}

void watchDisplayLoss()
{
  GdkDisplay* display = gdk_display_get_default();
  if (!display || !GDK_IS_X11_DISPLAY(display))
    return;
  XSetIOErrorHandler(onDisplayLost);
  kvquit::setDisplayFd(ConnectionNumber(gdk_x11_display_get_xdisplay(display)));
  XSetIOErrorExitHandler(gdk_x11_display_get_xdisplay(display), keepRunningAfterDisplayLoss,
                         nullptr);
}

}  // namespace

void setEndSignalsEndAtOnce(bool atOnce)
{
  if (atOnce == gEndingAtOnce.load())
    return;
  gEndingAtOnce.store(atOnce);
  // The thread that hears the signals reads the flag itself.
  if (gHeardOnThread)
    return;
  if (atOnce) {
    endAtOnceOnEndSignals();
    return;
  }
  for (size_t k = 0; k < std::size(kEndSignals); ++k)
    sigaction(kEndSignals[k].signal, &gSavedEndSignals[k], nullptr);
}

detail::NativeWait::NativeWait(std::function<void()> cancel) : cancel_(std::move(cancel))
{
  gNativeWaits.push_back(&cancel_);
}

detail::NativeWait::~NativeWait()
{
  std::erase(gNativeWaits, &cancel_);
}

bool detail::NativeWait::sessionEnding()
{
  return gEndSeen || gDisplayGone || sessionEnd() != SessionEnd::none || kvquit::requested();
}

GtkWindow* detail::gtkToplevel(Window* w)
{
  Native* n = w ? nativeOf(w) : nullptr;
  return n ? GTK_WINDOW(n->window) : nullptr;
}

namespace {

// How a dialog run by runDialogCalling ended.
struct DialogRun
{
  gint response = GTK_RESPONSE_NONE;
  bool over = false;
};

void onDialogResponse(GtkDialog*, gint response, gpointer data)
{
  auto* run = static_cast<DialogRun*>(data);
  run->response = response;
  run->over = true;
}

// The window's close button answers as gtk_dialog_run's does, the dialog
// kept for its caller to destroy.
gboolean onDialogDelete(GtkWidget*, GdkEvent*, gpointer data)
{
  auto* run = static_cast<DialogRun*>(data);
  run->response = GTK_RESPONSE_DELETE_EVENT;
  run->over = true;
  return TRUE;
}

void onDialogUnmap(GtkWidget*, gpointer data)
{
  static_cast<DialogRun*>(data)->over = true;
}

// gtk_dialog_run's loop, calling `between` after each step of the toolkit.
gint runDialogCalling(GtkDialog* dialog, const std::function<void()>& between)
{
  DialogRun run;
  g_object_ref(dialog);
  const gulong handlers[] = {
      g_signal_connect(dialog, "response", G_CALLBACK(onDialogResponse), &run),
      g_signal_connect(dialog, "delete-event", G_CALLBACK(onDialogDelete), &run),
      g_signal_connect(dialog, "unmap", G_CALLBACK(onDialogUnmap), &run)};
  gtk_window_present(GTK_WINDOW(dialog));
  while (!run.over && !gDisplayGone) {
    gtk_main_iteration_do(TRUE);
    if (!run.over)
      between();
  }
  for (gulong handler : handlers)
    g_signal_handler_disconnect(dialog, handler);
  g_object_unref(dialog);
  return run.over ? run.response : GTK_RESPONSE_CANCEL;
}

}  // namespace

gint detail::gtkRunDialog(GtkDialog* dialog, const std::function<void()>& between)
{
  if (NativeWait::sessionEnding())
    return GTK_RESPONSE_CANCEL;
  keepDialogOnWorkArea(GTK_WINDOW(dialog));
  NativeWait wait([dialog] { gtk_dialog_response(dialog, GTK_RESPONSE_CANCEL); });
  return between ? runDialogCalling(dialog, between) : gtk_dialog_run(dialog);
}

int32_t keyCodeOfKeyval(uint32_t keyval)
{
  uint32_t lower = gdk_keyval_to_lower(keyval);
  if (lower >= GDK_KEY_a && lower <= GDK_KEY_z)
    return kLetterCodes[lower - GDK_KEY_a];
  if (keyval >= GDK_KEY_0 && keyval <= GDK_KEY_9)
    return kDigitCodes[keyval - GDK_KEY_0];
  for (const KeyEntry& e : kKeyTable)
    if (e.keyval == keyval)
      return e.code;
  return -1;
}

uint16_t modifiersOfGdkState(uint32_t state)
{
  uint16_t m = 0;
  if (state & GDK_CONTROL_MASK)
    m |= cmdKey;
  if (state & GDK_SHIFT_MASK)
    m |= shiftKey;
  if (state & GDK_LOCK_MASK)
    m |= alphaLock;
  if (state & GDK_MOD1_MASK)
    m |= optionKey;
  if (state & (GDK_SUPER_MASK | GDK_MOD4_MASK))
    m |= controlKey;
  return m;
}

bool startGtk()
{
  // The accessibility bridge is left as the desktop set it (NO_AT_BRIDGE
  // is the user's, or the program's own for a run whose session bus does
  // not answer: kvipc::settleSessionBus, before this): GTK names the menus,
  // alerts and file chooser to a screen reader by itself.
  detail::placeUserDataFolder();
  watchEndSignals();
  if (!gtk_init_check(nullptr, nullptr))
    return false;
  detail::Backend b;
  b.scripted = false;
  gint clickMs = 400, distance = 5;
  g_object_get(gtk_settings_get_default(), "gtk-double-click-time", &clickMs,
               "gtk-double-click-distance", &distance, nullptr);
  b.doubleClickTicks = uint32_t(std::max(clickMs, 1)) * 60 / 1000;
  b.doubleClickDistance = distance;
  b.screens = gtkScreens;
  b.createWindow = gtkCreateWindow;
  b.destroyWindow = gtkDestroyWindow;
  b.showWindow = gtkShowWindow;
  b.raiseWindow = gtkRaiseWindow;
  b.setTitle = gtkSetTitle;
  b.describeContent = gtkDescribeContent;
  b.placeWindow = gtkPlaceWindow;
  b.setMinimumSize = gtkSetMinimumSize;
  b.setFullScreen = gtkSetFullScreen;
  b.frameExtents = gtkFrameExtents;
  b.flush = gtkFlush;
  b.beep = gtkBeep;
  b.setCursor = gtkSetCursor;
  b.processInput = gtkProcessInput;
  b.wake = gtkWake;
  b.pointerState = gtkPointerState;
  b.setClipboard = gtkSetClipboard;
  b.clipboardBlock = gtkClipboardBlock;
  b.stop = gtkStop;
  b.runChooser = detail::gtkRunChooser;
  b.popUpMenu = detail::gtkPopUpMenu;
  detail::start(b);
  gEndSeen = false;
  gDisplayGone = false;
  gMeasuredFrame = FrameExtents{};
  gAskedFrame.reset();
  watchDisplayLoss();
  return true;
}

void withdrawEveryWindow()
{
  if (!isStarted())
    return;
  for (WindowRef w : windows())
    hideWindow(w);
  GdkDisplay* display = gdk_display_get_default();
  if (!display || gDisplayGone || isScriptedBackend())
    return;
  // A window the server has lost already (destroyed from outside) is no
  // error to end the program on.
  const bool x11 = GDK_IS_X11_DISPLAY(display);
  if (x11)
    gdk_x11_display_error_trap_push(display);
  // The toolkit's own windows too: a dialog, a chooser, a menu.
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* t = toplevels; t; t = t->next)
    gtk_widget_hide(GTK_WIDGET(t->data));
  g_list_free(toplevels);
  // The server has unmapped them once it answers.
  gdk_display_sync(display);
  if (x11)
    gdk_x11_display_error_trap_pop_ignored(display);
}

void closeDisplay()
{
  GdkDisplay* display = gdk_display_get_default();
  if (!display || isStarted() || gDisplayGone || !GDK_IS_X11_DISPLAY(display))
    return;
  // Once the server has done what was asked (the windows destroyed), the
  // connection is shut: GTK's own close warns of its cleanup at this
  // point, and nothing of the toolkit runs after it anyway. A later call
  // of Xlib would find it lost, which the program's handler takes quietly.
  Display* x = gdk_x11_display_get_xdisplay(display);
  XSync(x, False);
  kvquit::setDisplayFd(-1);
  gDisplayGone = true;
  ::shutdown(ConnectionNumber(x), SHUT_RDWR);
}

// ---- Widgets above the content (menu bars) -----------------------------------------------

namespace {

struct TopWidget
{
  Window* window = nullptr;
  GtkWidget* widget = nullptr;
  detail::TopKeyFilter filter = nullptr;
};
std::vector<TopWidget> gTopWidgets;

TopWidget* topWidgetOf(Window* w)
{
  for (TopWidget& t : gTopWidgets)
    if (t.window == w)
      return &t;
  return nullptr;
}

void onTopWidgetDestroy(GtkWidget* widget, gpointer)
{
  std::erase_if(gTopWidgets, [&](const TopWidget& t) { return t.widget == widget; });
}

bool topWidgetTakesKey(Window* w, GdkEventKey* e)
{
  TopWidget* t = topWidgetOf(w);
  return t && t->filter && t->filter(e, t->window);
}

gboolean onTopKey(GtkWidget*, GdkEventKey* e, gpointer data)
{
  return topWidgetTakesKey(static_cast<Window*>(data), e) ? TRUE : FALSE;
}

}  // namespace

bool detail::gtkAttachTopWidget(Window* w, void* widget, void* accelGroup, TopKeyFilter filter)
{
  Native* n = nativeOf(w);
  if (!n || topWidgetOf(w))
    return false;
  GtkWidget* top = static_cast<GtkWidget*>(widget);
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  g_object_ref(n->area);
  gtk_container_remove(GTK_CONTAINER(n->window), n->area);
  gtk_box_pack_start(GTK_BOX(box), top, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), n->area, TRUE, TRUE, 0);
  g_object_unref(n->area);
  gtk_container_add(GTK_CONTAINER(n->window), box);
  gtk_widget_show_all(box);
  if (accelGroup)
    gtk_window_add_accel_group(GTK_WINDOW(n->window), static_cast<GtkAccelGroup*>(accelGroup));
  gTopWidgets.push_back(TopWidget{w, top, filter});
  g_signal_connect(top, "destroy", G_CALLBACK(onTopWidgetDestroy), nullptr);
  // The filter and the bar's own keys (F10) come before the layer's key
  // handler, which takes every key: it is connected again after them.
  g_signal_connect(n->window, "key-press-event", G_CALLBACK(onTopKey), w);
  g_signal_handlers_disconnect_by_func(n->window, reinterpret_cast<gpointer>(onKey), w);
  g_signal_connect(n->window, "key-press-event", G_CALLBACK(onKey), w);
  g_signal_connect(n->window, "key-release-event", G_CALLBACK(onKey), w);
  // The window keeps its top: the content starts below the bar, and the
  // toplevel grows when what is left is below the content's minimum size.
  Rect content = w->content;
  content.top += gtkTopWidgetHeight(w);
  content.bottom = std::max(content.bottom, content.top + w->minHeight);
  detail::inputBounds(w, content, false);
  gtkSetMinimumSize(w);
  gtkPlaceWindow(w);
  return true;
}

int32_t detail::gtkTopWidgetHeight(Window* w)
{
  TopWidget* t = topWidgetOf(w);
  if (!t || !gtk_widget_get_visible(t->widget))
    return 0;
  gint minimum = 0, natural = 0;
  gtk_widget_get_preferred_height(t->widget, &minimum, &natural);
  return std::max(minimum, natural);
}

}  // namespace kvui

// ---- A lost display in the middle of a pointer query -------------------------------------

// GDK frees the button mask of every XInput pointer query, the queries
// that failed too, whose mask was never set: a display lost while a GTK
// timer asks where the pointer is (a tooltip's, a menu's) ends the program
// on freeing a pointer it never got. The query of the same name here stands
// in for libXi's (the program's own symbols come first) and hands it an
// empty mask first, so that a failed query leaves a mask that may be freed.
extern "C" Bool XIQueryPointer(Display* display, int device, ::Window window, ::Window* root,
                               ::Window* child, double* rootX, double* rootY, double* windowX,
                               double* windowY, XIButtonState* buttons, XIModifierState* mods,
                               XIGroupState* group)
{
  using Query = Bool (*)(Display*, int, ::Window, ::Window*, ::Window*, double*, double*, double*,
                         double*, XIButtonState*, XIModifierState*, XIGroupState*);
  static const auto libraryQuery = reinterpret_cast<Query>(dlsym(RTLD_NEXT, "XIQueryPointer"));
  if (buttons) {
    buttons->mask_len = 0;
    buttons->mask = nullptr;
  }
  return libraryQuery && libraryQuery(display, device, window, root, child, rootX, rootY, windowX,
                                      windowY, buttons, mods, group);
}
