/*
 * Reads the colour of one screen pixel from the X11 root window through GDK; on failure it returns
 * false and leaves rgb untouched.
 */
#include <gdk/gdk.h>
#include <gdk/gdkx.h>

#include "platform/screenpixel.h"

namespace kvui {

bool readScreenPixel(Point where, uint8_t rgb[3])
{
  if (isScriptedBackend())
    return false;
  GdkDisplay* display = gdk_display_get_default();
  if (!display || !GDK_IS_X11_DISPLAY(display))
    return false;
  GdkWindow* root = gdk_get_default_root_window();
  // The far edges are exclusive: on a root 1920 wide, h runs from 0 to 1919.
  if (!root || where.h < 0 || where.v < 0 || where.h >= gdk_window_get_width(root) ||
      where.v >= gdk_window_get_height(root))
    return false;
  // What the program drew must have reached the server before it is read.
  gdk_display_flush(display);
  GdkPixbuf* pixel = gdk_pixbuf_get_from_window(root, where.h, where.v, 1, 1);
  if (!pixel)
    return false;
  // These bytes belong to the pixbuf, so they are copied out before it is released.
  const guchar* p = gdk_pixbuf_get_pixels(pixel);
  rgb[0] = p[0];
  rgb[1] = p[1];
  rgb[2] = p[2];
  g_object_unref(pixel);
  return true;
}

}  // namespace kvui
