// The colour shown at a point of the screen, whoever drew it. On an X11
// display the root window can be read; elsewhere (Wayland, no display, the
// scripted backend) nothing can, and callers fall back on the pixels of the
// program's own windows. Main thread only.
#pragma once

#include <cstdint>

#include "platform/ui.h"

namespace kvui {

// The red, green and blue of the screen pixel at a global point, read from
// the X11 root window; false when the screen cannot be read there.
bool readScreenPixel(Point where, uint8_t rgb[3]);

}  // namespace kvui
