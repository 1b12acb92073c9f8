// A picture made smaller in the decoder, so that only the size a slot uses
// leaves it: each pixel of the result is the mean of the source pixels its
// area covers (partly covered ones in part), channel by channel. Reads the
// source a row at a time and keeps one row of sums: no copy of the whole
// picture is made.
#pragma once

#include <cstdint>

#include "platform/stillimage.h"

namespace kvdecoder {

// The picture at exactly width x height, each no larger than the source's
// own side; false (nothing made) for a size out of range.
bool scaleDown(const kvimg::Pixels& source, int32_t width, int32_t height, kvimg::Pixels* out);

}  // namespace kvdecoder
