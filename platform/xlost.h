// What the window layer does to Xlib's connection once the display is lost
// and the program goes on to end its session: nothing written is sent, and
// nothing asked is waited for.
#pragma once

#include <X11/Xlib.h>

namespace kvx11 {

// Every request sent counts as answered, and the requests written and not
// yet sent are dropped. Runs at the loss and after every request from then
// on (XSetAfterFunction).
int forgetRequests(Display* display);

}  // namespace kvx11
