/*
 * Reads KV_NOISE_LANES anew on each call and matches it exactly, so an unset or unrecognised value
 * allows every width.
 */
#include "noise/lane_choice.h"

#include <cstdlib>
#include <cstring>

namespace kvnoise {

bool lanesAllowed(LaneWidth width)
{
  const char* asked = std::getenv("KV_NOISE_LANES");
  if (asked == nullptr)
    return true;
  if (std::strcmp(asked, "plain") == 0)
    return width == LaneWidth::plain;
  if (std::strcmp(asked, "avx2") == 0)
    return width != LaneWidth::avx512;
  return true;
}

}  // namespace kvnoise
