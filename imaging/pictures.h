// Pictures (PICT version 2 data without the file header, imaging/pict.h)
// made from decoded pixels, and the pixels of such a picture. The picture functions
// that work on off-screen buffers are declared in imaging/offworld.h.
#pragma once

#include <cstdint>

#include "imaging/offworld.h"
#include "platform/stillimage.h"

// A picture of the pixels, framed at (0, 0); the alpha bytes are kept as the
// picture's pad bytes. Null for an empty picture, one wider than
// kvpict::kMaxWriteWidth (the widest pixel map a PICT can describe) or too
// large for a handle.
PicHandle KVpict_FromPixels(const kvimg::Pixels& pixels);
// The picture's pixels (pad bytes as alpha, 255 where the picture keeps
// none); false for a handle that holds no valid picture.
bool KVpict_ToPixels(PicHandle pict, kvimg::Pixels* out);
