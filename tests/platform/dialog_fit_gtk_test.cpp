// Dialogs on a real display (skipped without one) open no larger than the
// screen's work area and wholly on it: the program's own dialogs placed
// partly off the screen or larger than it, and a toolkit dialog that asks
// for more than the screen holds.
// GoogleTest before GTK's X11 headers, whose macros clash with its names.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include <gtk/gtk.h>

#include "platform/clock.h"
#include "platform/ui.h"
#include "platform/ui_gtk_pvt.h"

namespace dialog_fit_gtk_test {

namespace {

using namespace kvui;

struct DialogFit : testing::Test
{
  void SetUp() override
  {
    if (!startGtk())
      GTEST_SKIP() << "no display";
    area = screens().front().workArea;
  }
  void TearDown() override { stop(); }
  Rect area;
};

void pumpFor(double ms)
{
  const double end = kvclock::milliseconds() + ms;
  while (kvclock::milliseconds() < end) {
    pump();
    kvclock::sleepMilliseconds(5);
  }
}

::testing::AssertionResult onArea(const Rect& r, const Rect& area)
{
  if (r.left >= area.left && r.top >= area.top && r.right <= area.right &&
      r.bottom <= area.bottom && r.right > r.left && r.bottom > r.top)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "(" << r.left << "," << r.top << ")-(" << r.right << "," << r.bottom
         << ") is not on the work area (" << area.left << "," << area.top << ")-(" << area.right
         << "," << area.bottom << ")";
}

TEST_F(DialogFit, TheProgramsDialogsOpenWhollyOnTheWorkArea)
{
  const int32_t width = area.right - area.left, height = area.bottom - area.top;
  struct Case
  {
    const char* what;
    Rect asked;  // top, left, bottom, right
  } cases[] = {
      {"above and left of the screen",
       Rect{area.top - 150, area.left - 200, area.top + 150, area.left + 200}},
      {"past the bottom right",
       Rect{area.bottom - 100, area.right - 100, area.bottom + 200, area.right + 300}},
      {"larger than the screen",
       Rect{area.top - 50, area.left - 50, area.top + height + 150, area.left + width + 150}},
  };
  for (const Case& c : cases) {
    WindowRef w = newWindow(WindowKind::modal, c.asked, c.what);
    ASSERT_NE(w, nullptr);
    showWindow(w);
    pumpFor(400);
    EXPECT_TRUE(onArea(windowContent(w), area)) << c.what;
    disposeWindow(w);
  }
  // One that fits stays where it was put.
  const Rect fits{area.top + 40, area.left + 30, area.top + 140, area.left + 230};
  WindowRef w = newWindow(WindowKind::modal, fits, "fits");
  showWindow(w);
  pumpFor(400);
  const Rect shown = windowContent(w);
  EXPECT_EQ(shown.left, fits.left);
  EXPECT_EQ(shown.top, fits.top);
  disposeWindow(w);
}

// Where the toolkit dialog shows, read half a second after it is mapped
// (once any move has been made); the dialog is then answered, or after 10 s
// whatever it did.
struct Shown
{
  GtkWidget* dialog = nullptr;
  int ticks = 0, mappedTicks = 0;
  Rect at;
};

gboolean readAndClose(gpointer data)
{
  auto* shown = static_cast<Shown*>(data);
  GdkWindow* top = gtk_widget_get_window(shown->dialog);
  const bool mapped = top && gtk_widget_get_mapped(shown->dialog);
  shown->mappedTicks += mapped ? 1 : 0;
  if (++shown->ticks < 100 && shown->mappedTicks < 5)
    return G_SOURCE_CONTINUE;
  if (mapped) {
    int x = 0, y = 0;
    gdk_window_get_origin(top, &x, &y);
    shown->at = Rect{y, x, y + gdk_window_get_height(top), x + gdk_window_get_width(top)};
  }
  gtk_dialog_response(GTK_DIALOG(shown->dialog), GTK_RESPONSE_CANCEL);
  return G_SOURCE_REMOVE;
}

TEST_F(DialogFit, AToolkitDialogAskingForMoreThanTheScreenIsCutDownOntoIt)
{
  GtkWidget* dialog =
      gtk_file_chooser_dialog_new("too large", nullptr, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER,
                                  "_Cancel", GTK_RESPONSE_CANCEL, nullptr);
  const int32_t width = area.right - area.left, height = area.bottom - area.top;
  gtk_window_set_default_size(GTK_WINDOW(dialog), width + 400, height + 300);
  gtk_window_move(GTK_WINDOW(dialog), area.left - 200, area.top - 150);
  Shown shown;
  shown.dialog = dialog;
  g_timeout_add(100, readAndClose, &shown);
  EXPECT_EQ(detail::gtkRunDialog(GTK_DIALOG(dialog)), GTK_RESPONSE_CANCEL);
  gtk_widget_destroy(dialog);
  EXPECT_TRUE(onArea(shown.at, area));
}

}  // namespace

}  // namespace dialog_fit_gtk_test
