// Kept apart from the rest of the window layer: Xlib's private header, which
// holds the request buffer, defines min and max as macros.
#include "platform/xlost.h"

#include <X11/Xlibint.h>

namespace kvx11 {

// No answer will come any more, and code that waits for the server to be
// done with a request would otherwise wait for good, polling at full speed.
// cairo does so before it draws into a shared-memory image again (the
// double buffer of a window, a large picture on its way to the server): it
// reads events until the request that last used the image is answered, and
// Xlib's reading returns at once on a dead connection.
//
// Xlib finds the connection dead when its buffer is full and must be sent,
// and leaves the buffer full: the next request then finds no room, and
// Xlib hands the caller no place to write it, which Xrender's calls (cairo
// drawing a dialog in the middle of a repaint) write to all the same. An
// empty buffer always has room.
int forgetRequests(Display* display)
{
  display->last_request_read = display->request;
  display->bufptr = display->buffer;
  return 0;
}

}  // namespace kvx11
