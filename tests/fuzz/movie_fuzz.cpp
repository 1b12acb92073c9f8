// Fuzz target for the movie path of the input slots: every input is a file
// that a slot opens as a movie at the render size; its first frame is shown
// when it opens, then the frames at a few movie times (looping and not),
// and its clock is read, as a document's movie inputs follow the animation
// (FFmpeg under our track choice, time scales, frame counts, sizes and
// strides). A damaged movie must be refused, never a crash, a sanitizer
// report or a hang.
#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>

#include "document/inputmedia.h"
#include "engine/docslots.h"
#include "tests/fuzz/fuzz_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const FileRef file = kvfuzz::writeInput("input.mov", data, size);
  if (file.empty())
    return 0;
  KVinputSlot slot{};
  KV_initSlotMedia(&slot);
  if (KV_openSlotMovie(&slot, file, Rect{0, 0, 24, 32}) == 0) {
    int32_t timeScale = 0, duration = 0, rate = 0;
    KV_slotMovieClock(&slot, &timeScale, &duration, &rate);
    const int64_t end = duration;
    const int64_t times[] = {1, end / 2, end - 1, end + timeScale, -5};
    for (int64_t time : times)
      KV_showSlotMovieFrame(&slot, int32_t(std::clamp<int64_t>(time, INT32_MIN, INT32_MAX)));
    slot.movieMode = 1;  // looping
    KV_showSlotMovieFrame(&slot, int32_t(std::min<int64_t>(end + 7, INT32_MAX)));
  }
  KV_closeSlotMovie(&slot);
  KV_freeSlotBuffer(&slot);
  return 0;
}
