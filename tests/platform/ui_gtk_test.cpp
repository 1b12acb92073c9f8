// The GTK backend on a real display (skipped without one): screens, a
// window's surface shown by a flush, input synthesised through GDK, the
// clipboard and the cursor.
// GoogleTest before X11, whose macros (None, Bool) clash with its names.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include <X11/extensions/XInput2.h>
#include <X11/extensions/Xrender.h>
#include <array>
#include <csignal>
#include <cstdlib>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/clock.h"
#include "platform/screenpixel.h"
#include "platform/ui.h"
#include "platform/ui_pvt.h"

namespace ui_gtk_test {

namespace {

using namespace kvui;

struct GtkUI : testing::Test
{
  void SetUp() override
  {
    if (!startGtk())
      GTEST_SKIP() << "no display";
  }
  void TearDown() override { stop(); }
};

// Pumps for up to `ms` milliseconds of the steady clock.
void pumpFor(double ms)
{
  double end = kvclock::milliseconds() + ms;
  while (kvclock::milliseconds() < end) {
    pump();
    kvclock::sleepMilliseconds(5);
  }
}

TEST_F(GtkUI, ScreensWindowsAndFlush)
{
  auto list = screens();
  ASSERT_FALSE(list.empty());
  EXPECT_TRUE(list[0].depth == 24 || list[0].depth == 32);
  EXPECT_GT(list[0].bounds.right, list[0].bounds.left);

  WindowRef w = newWindow(WindowKind::document, Rect{60, 70, 160, 270}, "gtk test");
  ASSERT_NE(w, nullptr);
  showWindow(w);
  pumpFor(300);
  EXPECT_TRUE(isWindowVisible(w));
  Surface s = windowSurface(w);
  EXPECT_EQ(s.width, 200);
  EXPECT_EQ(s.height, 100);
  for (int i = 0; i < s.rowBytes * s.height; i += 4) {
    s.pixels[i] = 255;  // opaque blue
    s.pixels[i + 3] = 255;
  }
  flush(w, Rect{0, 0, 100, 200});

  // What the screen shows: read it back from the root window. The X server
  // may place and paint the window a little later on a loaded machine, so
  // wait (bounded) until the flushed colour shows rather than reading once.
  GdkWindow* root = gdk_get_default_root_window();
  auto screenPixel = [&] {
    Rect c = windowContent(w);
    std::array<int, 3> rgb{-1, -1, -1};
    if (GdkPixbuf* shot = gdk_pixbuf_get_from_window(root, c.left + 10, c.top + 10, 1, 1)) {
      const guchar* px = gdk_pixbuf_get_pixels(shot);
      rgb = {px[0], px[1], px[2]};
      g_object_unref(shot);
    }
    return rgb;
  };
  const std::array<int, 3> blue{0, 0, 255};
  double deadline = kvclock::milliseconds() + 10000;
  while (screenPixel() != blue && kvclock::milliseconds() < deadline)
    pumpFor(20);
  EXPECT_EQ(screenPixel(), blue);

  EXPECT_TRUE(setCursor(kCursorBusy));
  EXPECT_FALSE(setCursor(12345));
  EXPECT_EQ(currentCursor(), kCursorBusy);
  // The server answers a change of full screen in its own time: a loaded
  // machine may take longer than a moment.
  const auto pumpUntilWidth = [&](int32_t width) {
    const double until = kvclock::milliseconds() + 10000;
    while (windowSurface(w).width != width && kvclock::milliseconds() < until)
      pumpFor(20);
  };
  setFullScreen(w, true);
  pumpUntilWidth(list[0].bounds.right - list[0].bounds.left);
  EXPECT_EQ(windowContent(w), list[0].bounds);
  EXPECT_EQ(windowSurface(w).width, list[0].bounds.right - list[0].bounds.left);
  setFullScreen(w, false);
  pumpUntilWidth(200);
  EXPECT_EQ(windowSurface(w).width, 200);
  sizeWindow(w, 120, 80);
  EXPECT_EQ(windowSurface(w).width, 120);
  disposeWindow(w);
  EXPECT_TRUE(windows().empty());
}

TEST_F(GtkUI, ScreenPixelsAreReadFromTheRootWindow)
{
  WindowRef w = newWindow(WindowKind::document, Rect{80, 90, 140, 190}, "pixel test");
  ASSERT_NE(w, nullptr);
  showWindow(w);
  pumpFor(200);
  Surface s = windowSurface(w);
  for (int i = 0; i < s.rowBytes * s.height; i += 4) {
    s.pixels[i] = 0;  // opaque (32, 160, 0): blue, green, red, alpha
    s.pixels[i + 1] = 160;
    s.pixels[i + 2] = 32;
    s.pixels[i + 3] = 255;
  }
  flush(w, Rect{0, 0, 60, 100});
  const Rect c = windowContent(w);
  uint8_t rgb[3] = {0, 0, 0};
  // The server paints the window when it can: wait, bounded, for the colour.
  const double end = kvclock::milliseconds() + 3000;
  bool shown = false;
  while (!shown && kvclock::milliseconds() < end) {
    pumpFor(20);
    flush(w, Rect{0, 0, 60, 100});
    shown = readScreenPixel(Point{c.top + 20, c.left + 30}, rgb) && rgb[0] == 32 && rgb[1] == 160 &&
            rgb[2] == 0;
  }
  EXPECT_TRUE(shown) << int(rgb[0]) << "," << int(rgb[1]) << "," << int(rgb[2]);
  EXPECT_FALSE(readScreenPixel(Point{-1, 5}, rgb));
  EXPECT_FALSE(readScreenPixel(Point{5, 100000}, rgb));
  disposeWindow(w);
}

TEST(ScriptedScreen, CannotBeRead)
{
  startScripted();
  uint8_t rgb[3];
  EXPECT_FALSE(readScreenPixel(Point{1, 1}, rgb));
  stop();
}

// The desktop's close request names its window alone: the Alt held for
// Alt+F4 is the shortcut's, not the option key of a click.
TEST_F(GtkUI, ACloseRequestCarriesNoModifiers)
{
  WindowRef w = newWindow(WindowKind::document, Rect{60, 70, 160, 270}, "close request");
  static std::vector<Event> closes;
  closes.clear();
  setEventHandler(
      w,
      [](WindowRef, const Event& e, void*) {
        if (e.what == windowClose)
          closes.push_back(e);
        return int32_t(0);
      },
      nullptr);
  showWindow(w);
  pumpFor(200);
  detail::inputModifiers(w, optionKey);
  ASSERT_EQ(currentModifiers(), optionKey);
  GtkWidget* toplevel = nullptr;
  GList* list = gtk_window_list_toplevels();
  for (GList* l = list; l; l = l->next)
    if (g_strcmp0(gtk_window_get_title(GTK_WINDOW(l->data)), "close request") == 0)
      toplevel = GTK_WIDGET(l->data);
  g_list_free(list);
  ASSERT_NE(toplevel, nullptr);
  GdkEvent* request = gdk_event_new(GDK_DELETE);
  request->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(toplevel)));
  gtk_main_do_event(request);
  gdk_event_free(request);
  pumpFor(100);
  ASSERT_EQ(closes.size(), 1u);
  EXPECT_EQ(closes[0].modifiers, 0);
  EXPECT_TRUE(isWindowVisible(w));  // the program decides whether it goes
  disposeWindow(w);
}

// The content's drawing area of the toplevel titled `title`.
GtkWidget* contentArea(const char* title)
{
  GtkWidget* area = nullptr;
  GList* list = gtk_window_list_toplevels();
  for (GList* l = list; l; l = l->next)
    if (g_strcmp0(gtk_window_get_title(GTK_WINDOW(l->data)), title) == 0)
      area = gtk_bin_get_child(GTK_BIN(l->data));
  g_list_free(list);
  return area;
}

// An event of `type` on the area at its point (x, y), with `state`.
void sendPointerEvent(GtkWidget* area, GdkEventType type, double x, double y, guint state)
{
  GdkWindow* window = gtk_widget_get_window(area);
  int originX = 0, originY = 0;
  gdk_window_get_origin(window, &originX, &originY);
  GdkEvent* e = gdk_event_new(type);
  e->any.window = GDK_WINDOW(g_object_ref(window));
  gdk_event_set_device(
      e, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_window_get_display(window))));
  if (type == GDK_LEAVE_NOTIFY) {
    e->crossing.x = x;
    e->crossing.y = y;
    e->crossing.x_root = originX + x;
    e->crossing.y_root = originY + y;
    e->crossing.mode = GDK_CROSSING_NORMAL;
    e->crossing.state = state;
  } else {
    e->button.x = x;
    e->button.y = y;
    e->button.x_root = originX + x;
    e->button.y_root = originY + y;
    e->button.button = 1;
    e->button.state = state;
  }
  gtk_widget_event(area, e);
  gdk_event_free(e);
}

// A click with Alt and other keys held, as the window managers that take
// Alt+click for themselves let it through: first a crossing of the
// content's edge that says the button is held and no modifier key is (the
// manager's grab), then the press and release with the keys. The click
// presses once, with its own keys: the option key the write-back is asked
// with is never lost to the crossing.
TEST_F(GtkUI, AModifiedClickLetThroughByAWindowManagerKeepsItsKeys)
{
  WindowRef w = newWindow(WindowKind::document, Rect{60, 70, 160, 270}, "modified click");
  static std::vector<Event> clicks;
  setEventHandler(
      w,
      [](WindowRef, const Event& e, void*) {
        if (e.what == mouseDown || e.what == mouseUp)
          clicks.push_back(e);
        return int32_t(0);
      },
      nullptr);
  showWindow(w);
  pumpFor(200);
  GtkWidget* area = contentArea("modified click");
  ASSERT_NE(area, nullptr);
  const struct
  {
    const char* keys;
    guint state;
    uint16_t modifiers;
  } cases[] = {
      {"Alt", GDK_MOD1_MASK, optionKey},
      {"Shift+Alt", GDK_SHIFT_MASK | GDK_MOD1_MASK, shiftKey | optionKey},
      {"Ctrl+Alt", GDK_CONTROL_MASK | GDK_MOD1_MASK, cmdKey | optionKey},
      {"Super+Alt", GDK_SUPER_MASK | GDK_MOD1_MASK, controlKey | optionKey},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    clicks.clear();
    sendPointerEvent(area, GDK_LEAVE_NOTIFY, 40, 30, GDK_BUTTON1_MASK);
    pumpFor(50);
    sendPointerEvent(area, GDK_BUTTON_PRESS, 40, 30, c.state);
    sendPointerEvent(area, GDK_BUTTON_RELEASE, 40, 30, c.state | GDK_BUTTON1_MASK);
    pumpFor(50);
    ASSERT_EQ(clicks.size(), 2u);
    EXPECT_EQ(clicks[0].what, mouseDown);
    EXPECT_EQ(clicks[0].modifiers, c.modifiers);
    EXPECT_EQ(clicks[0].local, (Point{30, 40}));
    EXPECT_EQ(clicks[1].what, mouseUp);
  }
  disposeWindow(w);
}

TEST_F(GtkUI, ClipboardRoundTrip)
{
  setClipboard({{"application/pdf", {'%', 'P', 'D', 'F'}}, {"image/png", {1, 2, 3}}});
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(clipboardBlock("application/pdf", &bytes));
  EXPECT_EQ(bytes, (std::vector<uint8_t>{'%', 'P', 'D', 'F'}));
  ASSERT_TRUE(clipboardBlock("image/png", &bytes));
  EXPECT_EQ(bytes.size(), 3u);
  EXPECT_FALSE(clipboardBlock("text/x-none", &bytes));
}

// The display lost in the middle of drawing and of a pointer query, in a
// process of its own whose connection is cut from this side, as the end of
// the server cuts it: the drawing that meets the cut returns (cairo waits
// for the server to release the image it drew last, an answer that never
// comes), GDK's pointer query survives its failure, and the layer ends the
// session. Exits 0 when all of that held; an alarm ends a child stuck in a
// loop.
[[noreturn]] void loseTheDisplayWhileDrawing()
{
  ::alarm(20);
  std::signal(SIGPIPE, SIG_IGN);  // as GIO has it in the program
  if (!startGtk())
    std::exit(3);
  WindowRef w = newWindow(WindowKind::document, Rect{0, 0, 600, 800}, "display loss");
  showWindow(w);
  pumpFor(300);
  Surface s = windowSurface(w);
  std::fill(s.pixels, s.pixels + s.rowBytes * s.height, uint8_t(0x80));
  flush(w, Rect{0, 0, 600, 800});
  GdkDisplay* display = gdk_display_get_default();
  ::shutdown(ConnectionNumber(gdk_x11_display_get_xdisplay(display)), SHUT_RDWR);
  flush(w, Rect{0, 0, 600, 800});
  flush(w, Rect{0, 0, 300, 400});
  // GDK frees the button mask of its pointer queries, of one that failed
  // too, whatever its stack held there: a query that fails leaves a mask
  // that may be freed.
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
  Display* xdisplay = gdk_x11_display_get_xdisplay(display);
  ::Window root = 0, child = 0;
  double rootX = 0, rootY = 0, x = 0, y = 0;
  XIButtonState buttons{4, reinterpret_cast<unsigned char*>(&root) + 1};
  XIModifierState mods{};
  XIGroupState group{};
  if (XIQueryPointer(xdisplay, gdk_x11_device_get_id(pointer), DefaultRootWindow(xdisplay), &root,
                     &child, &rootX, &rootY, &x, &y, &buttons, &mods, &group))
    std::exit(4);
  std::free(buttons.mask);
  gint atX = 0, atY = 0;
  gdk_window_get_device_position(gdk_get_default_root_window(), pointer, &atX, &atY, nullptr);
  pumpFor(100);
  std::exit(sessionEnd() == SessionEnd::displayLost ? 0 : 1);
}

// The display lost just before a repaint of many scaled pictures (as a
// dialog's icons are, through Xrender), which writes more requests than
// Xlib's buffer holds: Xlib finds the loss when the full buffer must be
// sent, and the requests after it still find room.
[[noreturn]] void loseTheDisplayBeforeABurstOfDrawing()
{
  ::alarm(20);
  std::signal(SIGPIPE, SIG_IGN);
  if (!startGtk())
    std::exit(3);
  Display* display = gdk_x11_display_get_xdisplay(gdk_display_get_default());
  const ::Window root = DefaultRootWindow(display);
  const Picture picture = XRenderCreatePicture(
      display, root, XRenderFindVisualFormat(display, DefaultVisual(display, 0)), 0, nullptr);
  XSync(display, False);
  ::shutdown(ConnectionNumber(display), SHUT_RDWR);
  XTransform scale = {
      {{XDoubleToFixed(2), 0, 0}, {0, XDoubleToFixed(2), 0}, {0, 0, XDoubleToFixed(1)}}};
  for (int k = 0; k < 2000; ++k)
    XRenderSetPictureTransform(display, picture, &scale);
  pumpFor(100);
  std::exit(sessionEnd() == SessionEnd::displayLost ? 0 : 1);
}

TEST(GtkDisplayLossDeathTest, DrawingAndPointerQueriesEndOnALostDisplay)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  if (!std::getenv("DISPLAY"))
    GTEST_SKIP() << "no display";
  EXPECT_EXIT(loseTheDisplayWhileDrawing(), ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(loseTheDisplayBeforeABurstOfDrawing(), ::testing::ExitedWithCode(0), "");
}

}  // namespace

}  // namespace ui_gtk_test
