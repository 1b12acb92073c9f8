// How long the program keeps the desktop clipboard: GTK answers other
// programs' requests for what the program put there while its main loop
// runs, and only until another program takes the clipboard.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include "platform/clipboard.h"
#include "platform/ui.h"

namespace kvui {

namespace {

// Asks the X server who owns the clipboard: GDK's own answer is what it last
// noted, and it misses the loss of a selection that it has served once. The
// owner must be one of the program's own windows: GDK also knows the windows
// of programs it has answered, and the X server gives a later program the
// same window numbers once such a program has gone.
bool holdsClipboard()
{
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr || !GDK_IS_X11_DISPLAY(display))
    return gdk_selection_owner_get(GDK_SELECTION_CLIPBOARD) != nullptr;
  const ::Window owner = XGetSelectionOwner(
      GDK_DISPLAY_XDISPLAY(display), gdk_x11_get_xatom_by_name_for_display(display, "CLIPBOARD"));
  if (owner == None)
    return false;
  GdkWindow* window = gdk_x11_window_lookup_for_display(display, owner);
  return window != nullptr && gdk_window_get_window_type(window) != GDK_WINDOW_FOREIGN;
}

gboolean onTimeLimit(gpointer over)
{
  *static_cast<bool*>(over) = true;
  return G_SOURCE_REMOVE;
}

}  // namespace

bool clipboardHeld()
{
  return isStarted() && !isScriptedBackend() && onUIThread() && holdsClipboard();
}

bool serveClipboard(int32_t timeoutMs)
{
  if (!clipboardHeld())
    return false;
  bool over = false;
  const guint timer = timeoutMs > 0 ? g_timeout_add(guint(timeoutMs), onTimeLimit, &over) : 0;
  while (!over && holdsClipboard())
    gtk_main_iteration_do(TRUE);
  if (timer != 0 && !over)
    g_source_remove(timer);
  return !holdsClipboard();
}

}  // namespace kvui
